// The text side of the unpacker: the unpacked bytes of a message become wide
// text through the library's code-page and UTF-16 conversions.
#include <cstring>
#include <cwchar>

#include "runtime/DataCompressor.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// Stack room of the unpacking scratch; longer texts take a heap block.
constexpr int kStackScratch = 256;

// Converts `length` unpacked bytes into at most `room` wide characters of
// `out` (null: measures only). Returns the full count, or -1 for bytes that
// are not text of their encoding. Reads nothing past `length`.
int BytesToWide(int encoding, const uint8_t* bytes, int length, wchar_t* out, int room) {
  if (length == 0) return 0;
  if (encoding == 1) {
    const int full = MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), length,
                                         nullptr, 0);
    if (full <= 0) return -1;
    if (out != nullptr && room >= full) {
      MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), length, out, room);
    }
    return full;
  }
  // UTF-16LE: the scratch is suitably aligned (stack array aligned for it,
  // heap blocks always).
  const auto* units = reinterpret_cast<const unsigned short*>(bytes);
  const int count = length / 2;
  // A surrogate without its partner is no text: the conversion would pass it
  // on as a character of its own.
  for (int i = 0; i < count; ++i) {
    if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) return -1;
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return -1;
      ++i;
    }
  }
  const int full = UTF16ToWideChar(units, count, nullptr, 0);
  if (out != nullptr && room >= full) UTF16ToWideChar(units, count, out, room);
  return full;
}

}  // namespace

int CDataCompressor::s_nDeCompress(wchar_t* out, int* capacity, const STRessourceModule& message) {
  if (message.encoding != 1 && message.encoding != 2) {
    *capacity = -1;
    return RESULT_BAD_DATA;
  }
  const int packed = static_cast<int>(message.size);
  const int scratchSize = static_cast<int>(packed * 1.5) + 2;
  alignas(4) uint8_t stackScratch[kStackScratch];
  uint8_t* scratch = stackScratch;
  if (scratchSize > kStackScratch) {
    scratch = static_cast<uint8_t*>(XMALLOC_pNew_(static_cast<size_t>(scratchSize)));
    if (scratch == nullptr) {
      *capacity = -1;
      return RESULT_BAD_DATA;
    }
  }

  CDataCompressor unpacker;
  int bytes = scratchSize;
  int result = unpacker.nDeCompress(scratch, &bytes, message.data, packed);
  if (result == RESULT_CUT) bytes = scratchSize - 1;
  if (result == RESULT_OK || result == RESULT_CUT) {
    const int room = out != nullptr ? *capacity : 0;
    const int full = BytesToWide(static_cast<int>(message.encoding), scratch, bytes, nullptr, 0);
    if (full < 0) {
      result = RESULT_BAD_DATA;
      *capacity = -1;
    } else if (full < room) {
      BytesToWide(static_cast<int>(message.encoding), scratch, bytes, out, room);
      out[full] = L'\0';
      result = RESULT_OK;
      *capacity = full;
    } else {
      // Too long for the caller: convert whole, then keep what fits.
      if (room > 0) {
        auto* whole = static_cast<wchar_t*>(XMALLOC_pNew_(static_cast<size_t>(full) * sizeof(wchar_t)));
        if (whole == nullptr) {
          out[0] = L'\0';
        } else {
          BytesToWide(static_cast<int>(message.encoding), scratch, bytes, whole, full);
          std::wmemcpy(out, whole, static_cast<size_t>(room - 1));
          out[room - 1] = L'\0';
          XMALLOC_Del_(whole);
        }
      }
      result = RESULT_CUT;
      *capacity = full;
    }
  } else {
    *capacity = -1;
  }
  if (scratch != stackScratch) XMALLOC_Del_(scratch);
  return result;
}

wchar_t* CDataCompressor::s_pszDeCompress(const STRessourceModule& message) {
  int capacity = static_cast<int>(message.size * 1.5 + 2);
  auto* text = static_cast<wchar_t*>(XMALLOC_pNew_(static_cast<size_t>(capacity) * sizeof(wchar_t)));
  if (text == nullptr) return nullptr;
  if (s_nDeCompress(text, &capacity, message) != RESULT_OK) {
    XMALLOC_Del_(text);
    return nullptr;
  }
  return text;
}
