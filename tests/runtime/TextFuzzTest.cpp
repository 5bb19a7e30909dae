// Bounded randomized inputs (fixed seeds) for the parsers of outside input:
// the Windows-rule formats, the message templates, the UTF-8 and code-page
// decoders and the message unpacker. Every input and output lives in a heap
// block of exactly its size, so that the address sanitizer catches any read
// or write beyond it; the results are also checked against each other.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/DataCompressor.h"
#include "runtime/FormatMessage.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/WinPrintf.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// A text that every argument slot points to: readable as a wide text and as
// a narrow one (its bytes hold zeros well before its end).
const wchar_t kArgumentText[] = L"ab\u00e9\u20ac\U0001F600z";

// Joins up to 11 pieces, so the result may be empty, cut off in the middle of a specification or
// contradictory. The percent sign is listed three times to make specifications more frequent.
[[maybe_unused]] std::wstring RandomFormat(std::mt19937& rng) {
  static const wchar_t* const kPieces[] = {
      L"%", L"%", L"%", L"1", L"2", L"9", L"0", L"$", L"*", L".", L"-", L"+", L" ", L"#", L"'",
      L"h", L"l", L"L", L"q", L"j", L"z", L"Z", L"t", L"w", L"I", L"I64", L"I32", L"d", L"i",
      L"u", L"o", L"x", L"X", L"e", L"f", L"g", L"a", L"p", L"s", L"S", L"c", L"C", L"n", L"A",
      L"\u00e9", L"!", L"\r", L"\n", L"%%", L"%s", L"%d", L"%1$s", L"%*d", L"%.3S", L"%-5c"};
  std::wstring format;
  const size_t pieces = rng() % 12;
  for (size_t i = 0; i < pieces; ++i) format += kPieces[rng() % std::size(kPieces)];
  return format;
}

TEST(TextFuzzTest, WinPrintfNeverLeavesItsRoom) {
#ifdef _WIN32
  GTEST_SKIP() << "slot arguments belong to the Linux build's own formatter; the Windows builds format with the C runtime";
#else
  std::mt19937 rng(20240601);
  // Text arguments point to the text; a format with '*' reads its widths
  // from the slots too, so there every slot is a small number and the texts
  // become numbers.
  const std::vector<uint64_t> textSlots(16, reinterpret_cast<uintptr_t>(kArgumentText));
  // The value is small enough to serve as a width or precision without making the output huge.
  const std::vector<uint64_t> numberSlots(16, 3);
  for (int round = 0; round < 4000; ++round) {
    std::wstring format = RandomFormat(rng);
    const bool stars = format.find(L'*') != std::wstring::npos;
    if (stars) {
      // With number slots, a text conversion would take 3 for an address and read from it. Turning
      // each s into d keeps the slots plain numbers.
      for (wchar_t& c : format)
        if (c == L's' || c == L'S') c = L'd';
    }
    SWinPrintfArgs args;
    args.pSlots = stars ? numberSlots.data() : textSlots.data();
    args.nSlots = 16;
    // The full output, from a generous buffer.
    std::vector<wchar_t> big(4096);
    // errno is cleared before each call, so that a value found afterwards comes from that call and
    // not from an earlier one.
    errno = 0;
    const int full = WinPrintf_nFormat(big.data(), big.size(), format.c_str(), args);
    // Saved at once, because the loop below resets errno; the allocating variant is compared with
    // it at the end.
    const int fullErrno = errno;
    for (size_t size = 0; size < 24; ++size) {
      // Size 0 goes to the formatter with a null buffer; the single unit allocated here is then
      // only a placeholder.
      std::unique_ptr<wchar_t[]> exact(new wchar_t[size == 0 ? 1 : size]);
      errno = 0;
      const int n = WinPrintf_nFormat(size == 0 ? nullptr : exact.get(), size, format.c_str(), args);
      // A format rejected with ample room must be rejected at every smaller size too. The room may
      // not decide whether the format itself is valid.
      if (full < 0) {
        ASSERT_LT(n, 0) << "format " << testing::PrintToString(format);
        continue;
      }
      // The terminator needs a unit of its own. An output of 5 units thus fits from size 6 on, and
      // sizes 0 to 5 must report EOVERFLOW.
      if (static_cast<size_t>(full) < size) {
        ASSERT_EQ(n, full);
        // The extra unit brings the terminator into the comparison.
        ASSERT_EQ(0, std::wmemcmp(exact.get(), big.data(), static_cast<size_t>(full) + 1));
      } else {
        ASSERT_LT(n, 0);
        ASSERT_EQ(errno, EOVERFLOW);
      }
    }
    wchar_t* allocated = nullptr;
    // The allocating variant finds the size itself, so it must agree with the full run in length
    // and text, or in errno when the format is rejected.
    const int n = WinPrintf_nAllocate(&allocated, format.c_str(), args);
    if (full >= 0) {
      ASSERT_EQ(n, full) << testing::PrintToString(format);
      ASSERT_EQ(0, std::wmemcmp(allocated, big.data(), static_cast<size_t>(full) + 1));
    } else {
      ASSERT_LT(n, 0);
      ASSERT_EQ(errno, fullErrno);
    }
    XMALLOC_Del_(allocated);
  }
#endif
}

// Joins up to 15 pieces, among them inserts that are complete, unfinished or numbered close to the
// end of the test's 200 slots.
[[maybe_unused]] std::wstring RandomTemplate(std::mt19937& rng) {
  static const wchar_t* const kPieces[] = {
      L"%", L"%", L"1", L"2", L"0", L"!", L"!", L"s", L"d", L"*", L"S", L".2", L"-5", L"n",
      L"r", L"t", L"b", L" ", L" ", L"\t", L"\r", L"\n", L"a", L"bc", L"word ", L"%1", L"%2!d!",
      L"%1!*s!", L"%3!-*.*s!", L"%%", L"%.", L"%!", L"%200", L"%199!s!"};
  std::wstring text;
  const size_t pieces = rng() % 16;
  for (size_t i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(TextFuzzTest, FormatMessageNeverLeavesItsRoom) {
#ifdef _WIN32
  GTEST_SKIP() << "the insert engine is kernel32's on Windows, and it runs what a template asks (%n among them)";
#else
  std::mt19937 rng(7);
  std::vector<uint64_t> array(200, reinterpret_cast<uintptr_t>(kArgumentText));
  for (int round = 0; round < 4000; ++round) {
    const std::wstring text = RandomTemplate(rng);
    const DWORD widths[] = {0, 1, 3, 8, 0xFF};
    // The width travels in the low byte of the flags: 0 sets no maximum and 0xFF asks for the
    // template's own line breaks to be ignored.
    const DWORD width = widths[rng() % std::size(widths)];
    DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | width;
    // About one round in eight leaves the inserts unexpanded, so that path is also taken by
    // templates without a star.
    if (rng() % 8 == 0) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
    // Star inserts read their widths from the slots: those are pointers here,
    // far too wide, so such templates only run with the inserts ignored.
    if (text.find(L'*') != std::wstring::npos) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
    // With the argument-array flag the function reads an array of 64-bit slots through this
    // parameter, not a real va_list, hence the cast.
    auto* list = reinterpret_cast<va_list*>(array.data());
    for (DWORD size = 0; size < 20; ++size) {
      std::unique_ptr<wchar_t[]> exact(new wchar_t[size == 0 ? 1 : size]);
      const DWORD n = FormatMessageWin(flags, text.c_str(), 0, 0, exact.get(), size, list);
      // Zero can mean either a failure or an empty result, so it proves nothing here. Any other
      // value counts the units without the terminator and must stay below the size.
      if (n != 0) {
        ASSERT_LT(n, size);
        ASSERT_EQ(std::wcslen(exact.get()), n);
      }
    }
    wchar_t* allocated = nullptr;
    // With the allocate flag, the buffer parameter is the address of a pointer that receives the
    // new block, and the size becomes a minimum, here 0.
    const DWORD n = FormatMessageWin(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, text.c_str(), 0, 0,
                                     reinterpret_cast<wchar_t*>(&allocated), 0, list);
    if (n != 0) { ASSERT_EQ(std::wcslen(allocated), n); }
    XMALLOC_Del_(allocated);
  }
#endif
}

// Random bytes, most of them from the ranges that UTF-8 and the multi-byte
// code pages give meaning to.
std::vector<char> RandomBytes(std::mt19937& rng, size_t maximum) {
  static const unsigned char kBytes[] = {0x00, 0x1B, 0x24, 0x28, 0x41, 0x42, 0x4A, 0x7F, 0x80, 0x81,
                                         0x8E, 0x8F, 0x9F, 0xA0, 0xA1, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                         0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF, 0x30};
  // The added 1 makes the maximum itself possible; the length can also be 0.
  std::vector<char> bytes(rng() % (maximum + 1));
  for (char& b : bytes)
    b = static_cast<char>(rng() % 3 == 0 ? rng() % 256 : kBytes[rng() % std::size(kBytes)]);
  return bytes;
}

// A copy of the bytes in a block of exactly their size (plus a NUL when asked).
std::unique_ptr<char[]> Exact(const std::vector<char>& bytes, bool nul) {
  // An empty input without a NUL still gets one byte, so the block is not zero-sized. In that one
  // case it is larger than the data.
  std::unique_ptr<char[]> copy(new char[bytes.size() + (nul ? 1 : 0) + (bytes.empty() && !nul ? 1 : 0)]);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  if (nul) copy[bytes.size()] = 0;
  return copy;
}

TEST(TextFuzzTest, CodePageDecodersStayInTheirBuffers) {
  std::mt19937 rng(1252);
  const UINT codePages[] = {65001, 1252, 1, 932, 936, 949, 950, 1047, 1255, 1258, 1361, 20932, 50220, 54936};
  for (int round = 0; round < 3000; ++round) {
    const std::vector<char> bytes = RandomBytes(rng, 12);
    const auto n = static_cast<int>(bytes.size());
    const auto in = Exact(bytes, false);
    const UINT cp = codePages[rng() % std::size(codePages)];
    // Half of the rounds ask the decoder to reject malformed input instead of replacing it.
    const DWORD flags = rng() % 2 == 0 ? 0 : MB_ERR_INVALID_CHARS;
#ifdef _WIN32
    if (!IsValidCodePage(cp)) continue;  // Wine lacks a few of them
#endif
    // A null output with size 0 asks only for the number of units. Empty input is left out, since
    // a length of 0 is an error for this call.
    const int count = n == 0 ? 0 : MultiByteToWideChar(cp, flags, in.get(), n, nullptr, 0);
    // Without the strict flag, malformed bytes must still decode to something, so a count of 0
    // would be a failure.
    if (flags == 0 && n > 0) { ASSERT_GT(count, 0) << "code page " << cp; }
    if (count > 0) {
      std::unique_ptr<wchar_t[]> out(new wchar_t[static_cast<size_t>(count)]);
      ASSERT_EQ(count, MultiByteToWideChar(cp, flags, in.get(), n, out.get(), count)) << "code page " << cp;
      // For a count of 1 the shorter size would be 0, which asks for the count again instead of
      // testing a buffer that is too small.
      if (count > 1) {
        std::unique_ptr<wchar_t[]> shorter(new wchar_t[static_cast<size_t>(count - 1)]);
        ASSERT_EQ(0, MultiByteToWideChar(cp, flags, in.get(), n, shorter.get(), count - 1));
      }
      // And back: the wide text into the code page, counted then exact.
      const int back = WideCharToMultiByte(cp, 0, out.get(), count, nullptr, 0, nullptr, nullptr);
      ASSERT_GT(back, 0) << "code page " << cp;
      std::unique_ptr<char[]> again(new char[static_cast<size_t>(back)]);
      ASSERT_EQ(back, WideCharToMultiByte(cp, 0, out.get(), count, again.get(), back, nullptr, nullptr))
          << "code page " << cp << " input " << testing::PrintToString(bytes) << " wide "
          << testing::PrintToString(std::wstring(out.get(), static_cast<size_t>(count)));
      std::unique_ptr<char[]> fits(new char[static_cast<size_t>(back)]);
      // The room is drawn from 1 to the full length, so the output is often cut; no result is
      // compared and the exactly sized block does the checking.
      WideCharToMultiByteWhileFits(cp, out.get(), static_cast<size_t>(count), fits.get(),
                                   static_cast<size_t>(rng() % back + 1), nullptr, nullptr);
    }
    // The paths through UTF-8 and UTF-16, into exact small areas.
    const int size = static_cast<int>(rng() % 16) + 1;
    std::unique_ptr<char[]> utf8(new char[static_cast<size_t>(size)]);
    // These two calls also run for empty input. The second reads the same raw bytes as UTF-8, so
    // it often meets malformed sequences.
    MultiByteToUTF8(cp, in.get(), n, utf8.get(), size, flags);
    UTF8ToMultiByte(cp, in.get(), n, utf8.get(), size, 0, nullptr, nullptr);
    const int units = MultiByteToUTF16(cp, flags, in.get(), n, nullptr, 0);
    if (units > 0) {
      std::unique_ptr<unsigned short[]> utf16(new unsigned short[static_cast<size_t>(units)]);
      ASSERT_EQ(units, MultiByteToUTF16(cp, flags, in.get(), n, utf16.get(), units));
    }
  }
}

TEST(TextFuzzTest, Utf8DecodersStayInTheirBuffers) {
  std::mt19937 rng(65001);
  for (int round = 0; round < 4000; ++round) {
    const std::vector<char> bytes = RandomBytes(rng, 12);
    const auto n = static_cast<int>(bytes.size());
    const auto in = Exact(bytes, false);
    const auto text = Exact(bytes, true);  // NUL-terminated (may hold earlier NULs)

    UTF8Valide(in.get(), n);
    // A length of -1 makes the validator look for the terminator itself, which is why it gets the
    // copy that has one.
    UTF8Valide(text.get(), -1);
    // The length goes in as the bytes available and comes back as the size of the first character,
    // which cannot be larger than the input.
    int first = n;
    UTF8FirstChar(in.get(), &first);
    ASSERT_LE(first, n);
    const char* cursor = in.get();
    for (int remaining = n; remaining > 0;) {
      const int before = remaining;
      // Moves the cursor and lowers the remaining count together. Each call must consume at least
      // one byte, even of a malformed sequence, or this loop would not end, and it must not
      // consume more than is left.
      UTF8_GetNext(&cursor, &remaining);
      ASSERT_LT(remaining, before);
      ASSERT_GE(remaining, 0);
    }
    // Only the terminator stops these two loops. A lead byte right before it must not make the
    // step jump over it, or the next read would fall outside the block.
    for (const char* p = text.get(); *p != 0;) p = UTF8next(p);
    for (const char* p = text.get(); *p != 0;) UTF8_GetNext(&p);
    UTF8ToWideLen(text.get());
    StrNLenUTF8(in.get(), bytes.size());
    UTF8ToUTF32(text.get());

    const int size = static_cast<int>(rng() % 16) + 1;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[static_cast<size_t>(size)]);
    UTF8ToWide(wide.get(), size, text.get());
    if (n > 0) { ASSERT_LE(nUTF8ToWide(wide.get(), size, in.get(), n), size); }
    // The number of units the whole text needs, against which the bounded conversion below is
    // checked.
    const int units = n > 0 ? UTF8ToUTF16Len(in.get(), n) : 0;
    std::unique_ptr<unsigned short[]> utf16(new unsigned short[static_cast<size_t>(size)]);
    if (n > 0) {
      const int written = UTF8ToUTF16(utf16.get(), size, in.get(), n);
      ASSERT_LE(written, size);
      // Only when the whole text fits must both functions agree; with less room the result may be
      // shorter.
      if (units <= size) { ASSERT_EQ(written, units); }
    }
  }
}

TEST(TextFuzzTest, WideEncodersStayInTheirBuffers) {
  std::mt19937 rng(32);
  // Takes in the limits between UTF-8 lengths, both ends of each surrogate range and values past
  // 0x10FFFF, the last code point.
  const uint32_t kValues[] = {0,      0x41,     0x7F,     0x80,       0xE9,        0x7FF,
                              0x800,  0x20AC,   0xD800,   0xDBFF,     0xDC00,      0xDFFF,
                              0xFFFD, 0xFFFF,   0x10000,  0x1F600,    0x10FFFF,    0x110000,
                              0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
  const UINT codePages[] = {65001, 1252, 932, 950, 1258, 50220, 54936, 1047};
  for (int round = 0; round < 3000; ++round) {
    std::vector<wchar_t> wide(rng() % 10);
    // Where wchar_t has 16 bits the cast keeps only the low half, so 0x1F600 becomes 0xF600 there.
    for (wchar_t& c : wide) c = static_cast<wchar_t>(kValues[rng() % std::size(kValues)]);
    std::unique_ptr<wchar_t[]> in(new wchar_t[wide.size() + 1]);
    std::copy(wide.begin(), wide.end(), in.get());
    in[wide.size()] = 0;
    const auto n = static_cast<int>(wide.size());
    const int size = static_cast<int>(rng() % 16) + 1;
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(size)]);
    // This form stops at the first zero, which may come early in the text; the one below is given
    // the length and has to go through such zeros.
    WideToUTF8(out.get(), size, in.get());
    if (n > 0) { ASSERT_LE(nWideToUTF8(out.get(), size, in.get(), n), size); }
    std::unique_ptr<unsigned short[]> utf16(new unsigned short[static_cast<size_t>(size)]);
    if (n > 0) {
      ASSERT_LE(WideCharToUTF16(in.get(), n, utf16.get(), size), size);
      // The units produced here may be cut off by the small area. They feed the two decoders
      // below, which therefore also meet lone surrogates.
      const int units = WideCharToUTF16(in.get(), n, utf16.get(), size);
      ASSERT_LE(UTF16ToUtf8(utf16.get(), units, out.get(), size), size);
      std::unique_ptr<wchar_t[]> back(new wchar_t[static_cast<size_t>(size)]);
      ASSERT_LE(UTF16ToWideChar(utf16.get(), units, back.get(), size), size);
    }
    const UINT cp = codePages[rng() % std::size(codePages)];
    // The replacement text changes the length of the output, so the counting call and the
    // converting calls must be given the same one.
    const char* defaultText = "<?>";
#ifdef _WIN32
    if (!IsValidCodePage(cp)) continue;  // Wine lacks a few of them
    // The system takes no default character for UTF-8 and GB18030.
    if (cp == 65001 || cp == 54936) defaultText = nullptr;
#endif
    if (n > 0) {
      const int count = WideCharToMultiByte(cp, 0, in.get(), n, nullptr, 0, defaultText, nullptr);
      // Characters the code page lacks, and invalid values, must be replaced and not turned into a
      // failure.
      ASSERT_GT(count, 0) << "code page " << cp;
      std::unique_ptr<char[]> exact(new char[static_cast<size_t>(count)]);
      ASSERT_EQ(count, WideCharToMultiByte(cp, 0, in.get(), n, exact.get(), count, defaultText, nullptr));
      // One byte less than needed must give 0, not a shortened text. A count of 1 is left out,
      // because size 0 would only ask for the length.
      if (count > 1) {
        std::unique_ptr<char[]> shorter(new char[static_cast<size_t>(count - 1)]);
        ASSERT_EQ(0, WideCharToMultiByte(cp, 0, in.get(), n, shorter.get(), count - 1, defaultText, nullptr));
      }
    }
  }
}

TEST(TextFuzzTest, MessageUnpackerStaysInItsBuffers) {
  std::mt19937 rng(40);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> packed(rng() % 24);
    // Three bytes in four fall between 1 and 251; the others are unrestricted, which lets in 0 and
    // the values from 252 up.
    for (uint8_t& b : packed) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 256 : 1 + rng() % 251);
    std::unique_ptr<uint8_t[]> in(new uint8_t[packed.empty() ? 1 : packed.size()]);
    std::copy(packed.begin(), packed.end(), in.get());
    const int room = static_cast<int>(rng() % 40);
    std::unique_ptr<uint8_t[]> out(new uint8_t[room == 0 ? 1 : static_cast<size_t>(room)]);
    CDataCompressor unpacker;
    // Goes in as the room available. The unpacker's result is not examined, since random input may
    // be refused; this call only tests the bounds of both blocks.
    int length = room;
    unpacker.nDeCompress(room == 0 ? nullptr : out.get(), &length, in.get(), static_cast<int>(packed.size()));

    STRessourceModule message{};
    // The message only points to the packed block, so that block must live until the last call
    // that uses the message.
    message.data = in.get();
    message.size = static_cast<uint32_t>(packed.size());
    message.encoding = 1 + rng() % 2;
    int capacity = static_cast<int>(rng() % 20);
    std::unique_ptr<wchar_t[]> text(new wchar_t[capacity == 0 ? 1 : static_cast<size_t>(capacity)]);
    // The capacity is read as the room and written back as the length of the text, without its
    // terminator when the call succeeds.
    const int result = CDataCompressor::s_nDeCompress(capacity == 0 ? nullptr : text.get(), &capacity, message);
    if (result == CDataCompressor::RESULT_OK) { ASSERT_EQ(static_cast<int>(std::wcslen(text.get())), capacity); }
    // The variant that allocates its own result runs on the same message, and its block goes back
    // through the matching release function.
    XMALLOC_Del_(CDataCompressor::s_pszDeCompress(message));
  }
}

}  // namespace
