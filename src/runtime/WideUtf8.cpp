#include "runtime/WideUtf8.h"

#include <algorithm>

#include "runtime/Utf8Sequence.h"

long WideScalarsToUtf8(const wchar_t* text, size_t n, char* out) {
  size_t i = 0;
  size_t used = 0;
  while (i < n) {
    if (n - i >= 8 && EightWideAscii(text + i, out + used)) {
      i += 8;
      used += 8;
      continue;
    }
    // A block that is not all ASCII (or the last, shorter one) goes one
    // character at a time.
    for (const size_t end = std::min(n, i + 8); i < end; ++i) {
      const auto c = static_cast<uint32_t>(text[i]);
      if (c < 0x80) {
        out[used++] = static_cast<char>(c);
      } else if (utf8::IsScalarValue(c)) {
        used += utf8::Encode(c, out + used);
      } else {
        return -1;
      }
    }
  }
  return static_cast<long>(used);
}
