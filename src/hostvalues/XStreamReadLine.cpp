// The line readers that every stream inherits.
#include <cstdint>
#include <cstring>
#include <string>

#include "hostvalues/XStream.h"

namespace {

// Characters asked per read.
constexpr int kChunk = 80;

}  // namespace

template <typename Char>
int IXStream::_bReadLine(Char* buffer, int capacity, int* truncated, unsigned flags) {
  constexpr uint32_t kSize = sizeof(Char);
  if (truncated != nullptr) *truncated = 0;
  if (buffer == nullptr || capacity < 1) return 0;
  buffer[0] = 0;
  // Moves the stream back over `count` characters read but not taken.
  auto moveBack = [this](int count) {
    return count == 0 || bSeek(-static_cast<int64_t>(count) * kSize, eSEEK_CURRENT);
  };
  int length = 0;
  Char chunk[kChunk + 1];
  for (;;) {
    uint32_t got = 0;
    if (!bRead(chunk, kChunk * kSize, &got)) return 0;
    int n = static_cast<int>(got / kSize);
    // A partial wide character at the end is left in the stream.
    if (got % kSize != 0 && !bSeek(-static_cast<int64_t>(got % kSize), eSEEK_CURRENT)) return 0;
    if (n == 0) return length > 0 ? 1 : 0;
    const bool full = n == kChunk;
    int text = n;     // characters of the chunk before the line end
    int lineEnd = 0;  // characters of the line end
    bool cutBeforeCR = false;
    if ((flags & 1) == 0) {
      const Char* cr = std::char_traits<Char>::find(chunk, n, Char('\r'));
      if (cr != nullptr) {
        text = static_cast<int>(cr - chunk);
        if (text == n - 1 && full) {
          // Whether LF follows is for the next chunk to say.
          cutBeforeCR = true;
        } else {
          lineEnd = text + 1 < n && chunk[text + 1] == Char('\n') ? 2 : 1;
        }
      } else if (const Char* lf = std::char_traits<Char>::find(chunk, n, Char('\n')); lf != nullptr) {
        text = static_cast<int>(lf - chunk);
        lineEnd = 1;
      }
    } else {
      if (full && chunk[n - 1] == Char('\r')) {
        uint32_t more = 0;
        if (!bRead(chunk + n, kSize, &more)) return 0;
        if (more == kSize) {
          text = ++n;
        } else if (more != 0 && !bSeek(-static_cast<int64_t>(more), eSEEK_CURRENT)) {
          return 0;
        }
      }
      for (int i = 0; i + 1 < n; ++i) {
        if (chunk[i] == Char('\r') && chunk[i + 1] == Char('\n')) {
          text = i;
          lineEnd = 2;
          break;
        }
      }
    }
    if (length + text < capacity) {
      std::memcpy(buffer + length, chunk, static_cast<size_t>(text) * kSize);
      length += text;
      buffer[length] = 0;
      if (lineEnd != 0) return moveBack(n - text - lineEnd) ? 1 : 0;
      if (cutBeforeCR) {
        if (!moveBack(1)) return 0;
        continue;
      }
      if (full) continue;
      return 1;
    }
    // The line does not fit: deliver what does, the rest comes next call.
    const int room = capacity - 1 - length;
    std::memcpy(buffer + length, chunk, static_cast<size_t>(room) * kSize);
    length += room;
    buffer[length] = 0;
    if (truncated != nullptr) *truncated = 1;
    return moveBack(n - room) ? 1 : 0;
  }
}

int IXStream::bReadLine(char* buffer, int capacity, int* truncated, unsigned flags) {
  return _bReadLine(buffer, capacity, truncated, flags);
}

int IXStream::bReadLine(wchar_t* buffer, int capacity, int* truncated, unsigned flags) {
  return _bReadLine(buffer, capacity, truncated, flags);
}
