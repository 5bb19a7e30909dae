// Fixed-width decimal fields of the date and duration texts. Each field takes
// exactly its width whatever the value, so a text never outgrows the room
// its form promises: a value below 0 writes zeros and one too wide for the
// field writes nines.
#pragma once

template <class CharT>
CharT* WriteFixedDigits(CharT* out, long long value, int width) {
  long long limit = 1;
  for (int i = 0; i < width; ++i) limit *= 10;
  if (value < 0) value = 0;
  if (value >= limit) value = limit - 1;
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<CharT>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// Copies a NUL-terminated 8-bit literal into a text of either width.
template <class CharT>
CharT* WriteLiteral(CharT* out, const char* literal) {
  while (*literal != 0) *out++ = static_cast<CharT>(*literal++);
  return out;
}
