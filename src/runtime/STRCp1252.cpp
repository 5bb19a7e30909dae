/*
 * Tests and converts characters against Windows-1252 and 7-bit ANSI. The mapping itself comes from
 * ov/Windows1252.h; the single-character functions wrap it, and the tests and conversions of whole
 * texts are built on them. Both whole-text conversions return the size needed when they get no
 * destination, so a caller can count, allocate and call again. The one table built here folds
 * bytes to unaccented capitals and is worked out from ranges of bytes.
 */
#include "runtime/STRCp1252.h"

#include <ov/Windows1252.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Starts from identity, so a byte not named below keeps its value; later steps overwrite earlier
// ones. The runs include both ends and leave gaps on purpose: 0xD7 and 0xF7 are signs, not
// letters, and 0xDF has no single-byte capital. Example: 0xE9 lies in the run 0xE8 to 0xEB and
// becomes 'E'.
constexpr std::array<unsigned char, 256> MakeNoAccentUpper() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  struct Run {
    int first, last;
    char base;
  };
  constexpr Run runs[] = {{0xC0, 0xC5, 'A'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD2, 0xD6, 'O'},
                          {0xD9, 0xDC, 'U'}, {0xE0, 0xE5, 'A'}, {0xE8, 0xEB, 'E'}, {0xEC, 0xEF, 'I'},
                          {0xF2, 0xF6, 'O'}, {0xF9, 0xFC, 'U'}, {0xC7, 0xC7, 'C'}, {0xE7, 0xE7, 'C'},
                          {0xD1, 0xD1, 'N'}, {0xF1, 0xF1, 'N'}, {0xD8, 0xD8, 'O'}, {0xF8, 0xF8, 'O'},
                          {0xDD, 0xDD, 'Y'}, {0xFD, 0xFD, 'Y'}, {0xFF, 0xFF, 'Y'}, {0x9F, 0x9F, 'Y'},
                          {0x8A, 0x8A, 'S'}, {0x9A, 0x9A, 'S'}, {0x8E, 0x8E, 'Z'}, {0x9E, 0x9E, 'Z'}};
  for (const Run& run : runs) {
    for (int c = run.first; c <= run.last; ++c) table[c] = static_cast<unsigned char>(run.base);
  }
  // Letters without a base letter: their capital.
  table[0xE6] = 0xC6;
  table[0x9C] = 0x8C;
  table[0xF0] = 0xD0;
  table[0xFE] = 0xDE;
  return table;
}

// wchar_t is signed on some platforms. As unsigned, a negative value becomes a very large code and
// fails range tests such as < 0x80 instead of passing them.
uint32_t Code(wchar_t ch) { return static_cast<uint32_t>(ch); }

}  // namespace

// The initializer is a constant expression, so the table is ready before any dynamic
// initialization runs. Index it with an unsigned char: a plain char from 0x80 up can be negative.
const std::array<unsigned char, 256> pToNoAccentUpper_Latin1 = MakeNoAccentUpper();

// byte is written only on success; on false the caller's value is untouched.
bool STR_bIsCp1252(wchar_t ch, unsigned char& byte) {
  uint8_t found = 0;
  if (!ov::UnicodeToWindows1252(Code(ch), found)) return false;
  byte = found;
  return true;
}

bool STR_bIsCp1252(wchar_t ch) {
  unsigned char byte = 0;
  return STR_bIsCp1252(ch, byte);
}

bool STR_bIsCp1252(const wchar_t* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (!STR_bIsCp1252(*text)) return false;
  }
  return true;
}

bool STR_bIsServerLatin1(wchar_t ch, unsigned char& byte) {
  if (STR_bIsCp1252(ch, byte)) return true;
  const uint32_t code = Code(ch);
  // Only codes 0x80 to 0x9F whose byte Windows-1252 leaves unassigned pass. U+0081 gives 0x81, but
  // U+0080 is refused, because byte 0x80 already stands for the euro sign.
  if (code < 0x80 || code > 0x9F || ov::IsWindows1252Assigned(static_cast<uint8_t>(code))) return false;
  byte = static_cast<unsigned char>(code);
  return true;
}

bool STR_bIsANSI7(wchar_t ch) { return Code(ch) < 0x80; }
bool STR_bIsANSI7(char ch) { return static_cast<unsigned char>(ch) < 0x80; }

bool STR_bIsANSI7(const wchar_t* text) { return STR_bIsANSI7(text, -1); }
bool STR_bIsANSI7(const char* text) { return STR_bIsANSI7(text, -1); }

// A negative n means no limit. The terminator ends the test even before n characters, so nothing
// after it is looked at.
bool STR_bIsANSI7(const wchar_t* text, int n) {
  if (text == nullptr) return true;
  for (int i = 0; (n < 0 || i < n) && text[i] != 0; ++i) {
    if (!STR_bIsANSI7(text[i])) return false;
  }
  return true;
}

bool STR_bIsANSI7(const char* text, int n) {
  if (text == nullptr) return true;
  for (int i = 0; (n < 0 || i < n) && text[i] != 0; ++i) {
    if (!STR_bIsANSI7(text[i])) return false;
  }
  return true;
}

// *usedDefault is set but never cleared here, so one variable can gather the result over many
// characters; the caller must set it to 0 first.
char STR_ToCP1252(wchar_t ch, char defaultByte, int* usedDefault) {
  unsigned char byte = 0;
  if (STR_bIsCp1252(ch, byte)) return static_cast<char>(byte);
  if (usedDefault != nullptr) *usedDefault = 1;
  return defaultByte;
}

char STR_ToAnsi7(wchar_t ch, char defaultByte) { return STR_bIsANSI7(ch) ? static_cast<char>(ch) : defaultByte; }

wchar_t STR_FromCP1252(unsigned char byte) { return static_cast<wchar_t>(ov::Windows1252ToUnicode(byte)); }

wchar_t STR_FromAnsi7(char byte, wchar_t defaultCharacter) {
  return STR_bIsANSI7(byte) ? static_cast<wchar_t>(byte) : defaultCharacter;
}

int STR_CP1252ToWideChar(const char* source, int length, wchar_t* destination, int count) {
  if (source == nullptr) return 0;
  // With length -1 the terminator counts as a unit and is converted too: "ab" gives 3. With an
  // explicit length no terminator is added.
  size_t units = length >= 0 ? static_cast<size_t>(length) : std::char_traits<char>::length(source) + 1;
  if (destination == nullptr || count <= 0) return static_cast<int>(units);
  // A short destination cuts the text and returns count, where MultiByteToWideChar would fail.
  if (units > static_cast<size_t>(count)) units = static_cast<size_t>(count);
  // Eight bytes at a time: when all are below 0x80, each is its own
  // character and no byte needs the table.
  size_t i = 0;
  for (; i + 8 <= units; i += 8) {
    uint64_t eight = 0;
    // memcpy reads the block from any address. The mask tests the top bit of each byte, so the
    // byte order of the machine does not matter. One byte such as 0xE9 sends all eight through the
    // table.
    std::memcpy(&eight, source + i, 8);
    const bool ascii = (eight & 0x8080808080808080ull) == 0;
    for (size_t j = i; j < i + 8; ++j) {
      const auto byte = static_cast<unsigned char>(source[j]);
      destination[j] = ascii ? static_cast<wchar_t>(byte) : STR_FromCP1252(byte);
    }
  }
  for (; i < units; ++i) destination[i] = STR_FromCP1252(static_cast<unsigned char>(source[i]));
  return static_cast<int>(units);
}

// One loop both counts and writes, so the two calls agree on the length. An empty defaultText
// drops characters that have no byte, though *usedDefault is still set.
int STR_WideCharToCP1252(const wchar_t* source, int length, char* destination, int size,
                         const char* defaultText, int* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = 0;
  if (source == nullptr) return 0;
  size_t units = length >= 0 ? static_cast<size_t>(length) : std::char_traits<wchar_t>::length(source) + 1;
  const char* replacement = defaultText != nullptr ? defaultText : "?";
  size_t replacementLength = std::char_traits<char>::length(replacement);
  bool counting = destination == nullptr || size <= 0;
  size_t room = counting ? 0 : static_cast<size_t>(size);
  size_t written = 0;
  for (size_t i = 0; i < units; ++i) {
    unsigned char byte = 0;
    const char* bytes = reinterpret_cast<const char*>(&byte);
    size_t byteCount = 1;
    if (!STR_bIsCp1252(source[i], byte)) {
      if (usedDefault != nullptr) *usedDefault = 1;
      bytes = replacement;
      byteCount = replacementLength;
    }
    if (!counting) {
      // With 3 of 4 bytes written and a two-byte replacement, only its first byte is copied.
      if (written + byteCount > room) byteCount = room - written;  // cut at the end of the room
      std::char_traits<char>::copy(destination + written, bytes, byteCount);
    }
    written += byteCount;
    // Once the room is full the remaining characters are not read, so *usedDefault says nothing
    // about them.
    if (!counting && written == room) break;
  }
  return static_cast<int>(written);
}
