// Packing and unpacking of message texts: round trips, malformed packed data,
// cut outputs and the wide-text conversion of unpacked bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/DataCompressor.h"
#include "messagepacker/DataPacker.h"
#include "runtime/xmalloc.h"

namespace {

// Packed bytes in a block of exactly their size, so that a read past the end
// is caught by the address sanitizer.
class ExactBytes {
 public:
  // An empty vector still gets a one-byte block, so data() points at real memory while size()
  // reports 0.
  explicit ExactBytes(const std::vector<uint8_t>& bytes)
      : size_(bytes.size()), data_(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  const uint8_t* data() const { return data_.get(); }
  int size() const { return static_cast<int>(size_); }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

std::vector<uint8_t> Pack(const std::string& text) {
  return CDataPacker::s_Pack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The two bytes of a pair holding three symbols.
std::vector<uint8_t> Pair(unsigned s1, unsigned s2, unsigned s3) {
  // Three symbols of 0 to 39 form one base-40 number, written as two base-255 digits plus 1 so
  // that neither byte is ever 0. Pair(3, 39, 0) gives 4800 + 1560 = 6360, which is 24 * 255 + 240,
  // so the bytes are 25 and 241.
  unsigned value = s1 * 1600 + s2 * 40 + s3;
  return {static_cast<uint8_t>(value / 255 + 1), static_cast<uint8_t>(value % 255 + 1)};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Unpacked {
  int result;
  int length;
  std::string bytes;
};

// The length goes in as the room and comes back as the full unpacked length, which may exceed what
// was stored.
Unpacked Unpack(const std::vector<uint8_t>& packed, int capacity) {
  ExactBytes in(packed);
  std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1, 0xEE);  // one guard byte past the room
  int length = capacity;
  CDataCompressor unpacker;
  int result = unpacker.nDeCompress(out.data(), &length, in.data(), in.size());
  EXPECT_EQ(out[static_cast<size_t>(capacity)], 0xEE) << "wrote past the room";
  // One place of the room belongs to the terminator: with capacity 11 and length 11, ten bytes are
  // kept. Capacity 0 must not become -1, and a negative length counts as nothing.
  size_t kept = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), capacity > 0 ? capacity - 1 : 0);
  return {result, length, std::string(out.begin(), out.begin() + static_cast<long>(kept))};
}

// The descriptor is built from the pointer of `packed`, so that object has to outlive each use of
// the result. Encoding 1 is read as UTF-8 and 2 as UTF-16; 3 is refused.
STRessourceModule Message(const ExactBytes& packed, uint32_t encoding = 1) {
  return STRessourceModule{1, 0, packed.data(), static_cast<uint32_t>(packed.size()), encoding, 0};
}

TEST(DataCompressorTest, RandomByteStringsComeBack) {
  // The fixed seed repeats the same draws, so the round number in a failure message is enough to
  // find the text again with the same standard library.
  std::mt19937 generator(20240611u);
  std::uniform_int_distribution<int> lengthOf(0, 700);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> textByte(0x20, 0x7E);
  for (int round = 0; round < 400; ++round) {
    std::string text(static_cast<size_t>(lengthOf(generator)), '\0');
    bool textLike = round % 2 == 0;  // half mostly text, half any byte
    for (char& c : text) c = static_cast<char>(textLike && generator() % 10 != 0 ? textByte(generator) : anyByte(generator));
    std::vector<uint8_t> packed = Pack(text);
    ASSERT_LE(packed.size(), 65535u - 7u);
    // The unpacking scratch of the lookups has (int)(1.5 n) + 2 bytes.
    ASSERT_LE(text.size() + 1, static_cast<size_t>(packed.size() * 1.5) + 2) << "round " << round;
    // The room is one more than the text because the terminator takes a place; an empty text is
    // unpacked with capacity 1.
    Unpacked back = Unpack(packed, static_cast<int>(text.size()) + 1);
    ASSERT_EQ(back.result, CDataCompressor::RESULT_OK) << "round " << round;
    ASSERT_EQ(back.length, static_cast<int>(text.size()));
    ASSERT_EQ(back.bytes, text) << "round " << round;
  }
}

TEST(DataCompressorTest, EverySingleByteComesBack) {
  for (int byte = 0; byte < 256; ++byte) {
    // The letters on both sides show that a change of character set made for the middle byte does
    // not spill over to its neighbours.
    std::string text = "a" + std::string(1, static_cast<char>(byte)) + "Z";
    EXPECT_EQ(Unpack(Pack(text), 8).bytes, text) << byte;
  }
}

TEST(DataCompressorTest, HandMadeDataTable) {
  const uint8_t X = 'X';
  // In set 0, symbols from 8 up are characters and lower ones switch sets: 1 and 3 for one symbol,
  // 5 lastingly. In set 3, 38 announces one literal byte and 39 a count byte followed by that
  // many. A lone last byte holds one symbol plus 1, so 16 means symbol 15, the C of set 1, and 41
  // is out of range.
  struct {
    const char* name;
    std::vector<uint8_t> packed;
    int result;
    std::string bytes;
  } cases[] = {
      {"empty", {}, 0, ""},
      {"one-shot set 1 then set 0 again", Pair(1, 8 + 5, 8 + 6), 0, "Aa"},
      {"lasting switch and a lone last byte", Join({Pair(5, 8 + 5, 8 + 6), {8 + 7 + 1}}), 0, "ABC"},
      {"escape drops the rest of its triple", Join({Pair(3, 38, 8), {X}}), 0, "X"},
      {"run of two literal bytes", Join({Pair(3, 39, 0), {2, 0x00, 0x01}, Pair(8, 9, 10)}), 0,
       std::string("\0\x01 ',", 5)},
      {"zero as first byte of a pair", {0x00, 0x05}, 4, ""},
      {"zero as second byte of a pair", Join({Pair(8, 8, 8), {0x05, 0x00}}), 4, "   "},
      {"pair above 63999", {0xFF, 0xFF}, 4, ""},
      {"lone last byte of 0", Join({Pair(8, 8, 8), {0}}), 4, "   "},
      {"lone last byte above 40", {41}, 4, ""},
      {"escape 38 as the last pair", Pair(3, 38, 0), 5, ""},
      {"escape 38 after a switch, last pair", Pair(7, 38, 0), 5, ""},
      {"run without its count", Pair(3, 39, 0), 5, ""},
      {"run cut short", Join({Pair(3, 39, 0), {5, 'a', 'b'}}), 5, ""},
      {"run reaching exactly the end", Join({Pair(3, 39, 0), {2, 'a', 'b'}}), 0, "ab"},
  };
  for (const auto& c : cases) {
    Unpacked back = Unpack(c.packed, 32);
    EXPECT_EQ(back.result, c.result) << c.name;
    // The bytes are compared for successful rows only; after an error the result code alone is
    // checked.
    if (c.result == 0) {
      EXPECT_EQ(back.bytes, c.bytes) << c.name;
    }
  }
}

TEST(DataCompressorTest, EveryCutOfPackedDataStaysInside) {
  // Escapes and runs everywhere: each prefix of the packed bytes must unpack
  // or fail without reading past it.
  std::string text = "ab\x01\x02\x03 cd\x7F" + std::string(40, '\x05') + "e\xC3\xA9";
  std::vector<uint8_t> packed = Pack(text);
  // The loop includes the empty prefix and the whole text. A cut that falls between complete
  // elements is valid packed data, which is why 0 is accepted next to 4 and 5.
  for (size_t cut = 0; cut <= packed.size(); ++cut) {
    std::vector<uint8_t> prefix(packed.begin(), packed.begin() + static_cast<long>(cut));
    // The room of 128 exceeds the 52 bytes of the whole text, so result 2, an output cut for lack
    // of room, would be wrong here.
    int result = Unpack(prefix, 128).result;
    EXPECT_TRUE(result == 0 || result == 4 || result == 5) << "cut at " << cut << " gave " << result;
  }
}

TEST(DataCompressorTest, OutputIsCutAtTheRoom) {
  std::vector<uint8_t> packed = Pack("hello world");
  struct {
    int capacity;
    int result;
    std::string bytes;
  } cases[] = {{12, 0, "hello world"}, {11, 2, "hello worl"}, {3, 2, "he"}, {1, 2, ""}, {0, 2, ""}};
  // The terminator counts against the room: 12 is just enough for eleven letters, 11 stores ten of
  // them, and 1 leaves no place for a letter.
  for (const auto& c : cases) {
    Unpacked back = Unpack(packed, c.capacity);
    EXPECT_EQ(back.result, c.result) << c.capacity;
    EXPECT_EQ(back.length, 11) << "the full length is counted in any case";
    EXPECT_EQ(back.bytes, c.bytes) << c.capacity;
  }
}

TEST(DataCompressorTest, WideTextOfAMessage) {
  ExactBytes packed(Pack("D\xC3\xA9j\xC3\xA0 vu"));  // "Déjà vu"
  wchar_t out[16];
  // The capacity counts wide characters, not packed or UTF-8 bytes: the nine bytes of this text
  // come back as 7, without the terminator.
  int capacity = 16;
  ASSERT_EQ(CDataCompressor::s_nDeCompress(out, &capacity, Message(packed)), 0);
  EXPECT_EQ(capacity, 7);
  EXPECT_STREQ(out, L"D\u00E9j\u00E0 vu");

  // The # pattern makes a write past the fourth place visible: room 4 holds three letters and the
  // terminator, and out[4] must stay untouched.
  wmemset(out, L'#', 16);
  capacity = 4;
  EXPECT_EQ(CDataCompressor::s_nDeCompress(out, &capacity, Message(packed)), 2);
  EXPECT_EQ(capacity, 7) << "the full length";
  EXPECT_STREQ(out, L"D\u00E9j");
  EXPECT_EQ(out[4], L'#');

  // The room is set again because the last call replaced it with the length. Eight places would be
  // enough, so the failure comes from the encoding alone.
  capacity = 8;
  EXPECT_EQ(CDataCompressor::s_nDeCompress(out, &capacity, Message(packed, 3)), 4) << "unknown encoding";
  EXPECT_EQ(capacity, -1);

  // This form allocates the text itself, and the caller frees it with XMALLOC_Del_.
  wchar_t* text = CDataCompressor::s_pszDeCompress(Message(packed));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"D\u00E9j\u00E0 vu");
  XMALLOC_Del_(text);
}

TEST(DataCompressorTest, LongMessageUsesTheHeapScratch) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  ExactBytes packed(Pack(text));
  // The scratch size must pass 256 for this test to reach its case. At one symbol a letter, 300
  // letters take 200 bytes, and 200 * 1.5 + 2 is 302.
  ASSERT_GT(packed.size() * 1.5 + 2, 256);
  std::vector<wchar_t> out(text.size() + 1);
  int capacity = static_cast<int>(out.size());
  ASSERT_EQ(CDataCompressor::s_nDeCompress(out.data(), &capacity, Message(packed)), 0);
  EXPECT_EQ(capacity, 300);
  EXPECT_EQ(std::wstring(out.data()), std::wstring(text.begin(), text.end()));
}

TEST(DataCompressorTest, UnpackedBytesMustBeTheirEncoding) {
  // Packing accepts any bytes, so result 4 comes from the conversion to wide text. The UTF-16 rows
  // put the low byte first: 3D D8 00 DE is the pair D83D DE00, which is U+1F600. They give their
  // length because they contain NUL bytes.
  struct {
    const char* name;
    std::string bytes;
    uint32_t encoding;
    int result;
    std::wstring text;
  } cases[] = {
      {"UTF-8 up to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1, 0, L"a\u00E9\u20AC\U0001F600"},
      {"overlong slash", "\xC0\xAF", 1, 4, L""},
      {"overlong three-byte form", "\xE0\x80\xAF", 1, 4, L""},
      {"sequence cut by the end", "ab\xE2\x82", 1, 4, L""},
      {"sequence cut by another lead byte", "\xE2\x41\x42", 1, 4, L""},
      {"lone continuation byte", "\x80", 1, 4, L""},
      {"encoded surrogate", "\xED\xA0\x80", 1, 4, L""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 1, 4, L""},
      {"UTF-16 with a surrogate pair", std::string("A\0\x3D\xD8\x00\xDE", 6), 2, 0, L"A\U0001F600"},
      {"UTF-16 lone high surrogate", std::string("\x3D\xD8" "A\0", 4), 2, 4, L""},
      {"UTF-16 lone low surrogate", std::string("\x00\xDE", 2), 2, 4, L""},
  };
  for (const auto& c : cases) {
    ExactBytes packed(Pack(c.bytes));
    wchar_t out[16] = {};
    int capacity = 16;
    EXPECT_EQ(CDataCompressor::s_nDeCompress(out, &capacity, Message(packed, c.encoding)), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(std::wstring(out), c.text) << c.name;
    } else {
      EXPECT_EQ(CDataCompressor::s_pszDeCompress(Message(packed, c.encoding)), nullptr) << c.name;
    }
  }
}

TEST(DataCompressorTest, CodeTableHelpers) {
  // Character values start at 8, after the switch symbols, and 0xFFFFFFFF answers that a set lacks
  // the byte or does not exist. The 30 bytes of set 3 end at 37, which leaves 38 and 39 for the
  // escapes.
  EXPECT_EQ(CDataCompressor::_nGetValue('a', 0), 8u + 6u);
  EXPECT_EQ(CDataCompressor::_nGetValue('a', 1), 0xFFFFFFFFu);
  EXPECT_EQ(CDataCompressor::_nGetValue(0x00, 3), 0xFFFFFFFFu) << "set 3 has 30 bytes only";
  EXPECT_EQ(CDataCompressor::_nGetValue('a', 4), 0xFFFFFFFFu);
  // The lasting switch to set 2 is 4 + 2. For a set outside the table the answer is 8, which is no
  // switch symbol but the first character value.
  EXPECT_EQ(CDataCompressor::_nGetCharsetSwitch(2), 6u);
  EXPECT_EQ(CDataCompressor::_nGetCharsetSwitch(4), 8u);
  EXPECT_EQ(CDataCompressor::_nGetCharsetSwitch(-1), 8u);
}

}  // namespace
