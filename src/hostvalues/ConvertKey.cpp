#include "hostvalues/ConvertKey.h"

#include <cstdint>
#include <cstring>

void CConvertKey::__InvertKey(BYTE* bytes, unsigned size) {
  unsigned i = 0;
  for (; size - i >= 4; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word = ~word;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  for (; i < size; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
}
