// The connection's text helpers that need no connection: hexadecimal in
// both directions and both widths, the shortened time text of a search
// bound and the stripping of date separators.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "runtime/TStringConcatAW.h"
#include "support/HostLocaleTest.h"

namespace {

using Connection = CGVConnectionDescription;

class GVConnectionLiteralsTest : public HostLocaleTest {};

TEST_F(GVConnectionLiteralsTest, EveryByteMakesTwoDigitsAndComesBack) {
  std::vector<unsigned char> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  std::vector<wchar_t> wide(2 * bytes.size() + 1, L'#');
  std::vector<char> narrow(2 * bytes.size() + 1, '#');
  Connection::s_BinaryToStringHexa(bytes.data(), 256, wide.data());
  Connection::s_BinaryToStringHexa(bytes.data(), 256, narrow.data());
  ASSERT_EQ(std::wcslen(wide.data()), 512u);
  EXPECT_EQ(std::wstring(wide.data(), 6), L"000102");
  EXPECT_EQ(std::wstring(wide.data() + 2 * 0xAB, 2), L"AB") << "upper case";
  EXPECT_EQ(std::string(narrow.data()), std::string(wide.begin(), wide.end() - 1)) << "both widths agree";

  std::vector<unsigned char> back(256, 0x55);
  Connection::s_StringHexaToBinary(wide.data(), back.data(), 256);
  EXPECT_EQ(back, bytes);
  std::fill(back.begin(), back.end(), 0x55);
  Connection::s_StringHexaToBinary(narrow.data(), back.data(), 256);
  EXPECT_EQ(back, bytes);
  // Lower case reads the same.
  std::string lower(narrow.data());
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::fill(back.begin(), back.end(), 0x55);
  Connection::s_StringHexaToBinary(lower.c_str(), back.data(), 256);
  EXPECT_EQ(back, bytes);

  CTStringConcatAW out(CTStringConcatAW::kWideMode, 1252);
  out.SetStrCte(L"0x", 2);
  EXPECT_EQ(Connection::s_bBinaryToStringHexa(nullptr, bytes.data() + 0xFE, 2, &out), 1);
  EXPECT_STREQ(out.pszGetW(), L"0xFEFF") << "the digits are appended";
}

TEST_F(GVConnectionLiteralsTest, NoBytesWriteTheEmptyText) {
  wchar_t wide[3] = L"##";
  char narrow[3] = "##";
  const unsigned char byte = 0x12;
  Connection::s_BinaryToStringHexa(&byte, 0, wide);
  Connection::s_BinaryToStringHexa(nullptr, 5, narrow);
  EXPECT_STREQ(wide, L"");
  EXPECT_STREQ(narrow, "");
  CTStringConcatAW out(CTStringConcatAW::kWideMode, 1252);
  EXPECT_EQ(Connection::s_bBinaryToStringHexa(nullptr, nullptr, 7, &out), 1);
  EXPECT_STREQ(out.pszGetW(), L"");
}

TEST_F(GVConnectionLiteralsTest, DigitsTooManyForMemoryAreRefused) {
  CTStringConcatAW out(CTStringConcatAW::kWideMode, 1252);
  out.SetStrCte(L"kept", 4);
  CGVError error;
  const unsigned char byte = 0;
  EXPECT_EQ(Connection::s_bBinaryToStringHexa(&error, &byte, ULONG_MAX, &out), 0);
  EXPECT_EQ(error.dwGetSystemErrorCode(), 12u) << "the out-of-memory error";
  EXPECT_STREQ(out.pszGetW(), L"kept");
}

TEST_F(GVConnectionLiteralsTest, ReadingStopsAtTheFirstDigitWithoutAPartner) {
  struct {
    const wchar_t* text;
    unsigned long size;
    std::vector<unsigned char> bytes;  // all `size` bytes of the output
  } const cases[] = {
      {L"", 2, {0, 0}},
      {L"ABC", 3, {0xAB, 0, 0}},            // odd length: the last digit is alone
      {L"12G4", 2, {0x12, 0}},              // an invalid digit ends the reading
      {L"1 23", 2, {0, 0}},                 // so does a blank inside a pair
      {L"0102030405", 2, {0x01, 0x02}},     // the output is shorter than the text
      {L"ff00Ff", 3, {0xFF, 0x00, 0xFF}},
      {nullptr, 2, {0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> wide(c.size + 1, 0x77);
    Connection::s_StringHexaToBinary(c.text, wide.data(), c.size);
    const std::string label = c.text ? std::string(c.text, c.text + std::wcslen(c.text)) : "(null)";
    EXPECT_EQ(std::vector<unsigned char>(wide.begin(), wide.end() - 1), c.bytes) << label;
    EXPECT_EQ(wide.back(), 0x77) << label << ": nothing past `size`";
    std::vector<unsigned char> narrow(c.size + 1, 0x77);
    Connection::s_StringHexaToBinary(c.text ? label.c_str() : nullptr, narrow.data(), c.size);
    EXPECT_EQ(narrow, wide) << label << ": both widths agree";
  }
}

TEST_F(GVConnectionLiteralsTest, PartialTimesWriteThePiecesTheyHave) {
  struct {
    const wchar_t* text;
    const wchar_t* separator;
    const wchar_t* written;
  } const cases[] = {
      {L"", L".", L""},
      {L"1", L".", L"1"},
      {L"12", L".", L"12"},
      {L"123", L".", L"12:3"},
      {L"1230", L".", L"12:30"},
      {L"123045", L".", L"12:30:45"},
      {L"1230451", L".", L"12:30:45.1"},
      {L"123045125", L",", L"12:30:45,125"},
      {L"123045125", nullptr, L"12:30:45125"},
      {nullptr, L".", L""},
  };
  for (const auto& c : cases) {
    CTStringConcatAW out(CTStringConcatAW::kWideMode, 1252);
    out.SetStrCte(L"stale", 5);
    EXPECT_EQ(Connection::s_bTimeToStringIncomplete(nullptr, &out, c.text, c.separator), 1);
    EXPECT_STREQ(out.pszGetW(), c.written) << (c.text ? c.text : L"(null)");
  }
  // Anything but up to nine digits never becomes SQL text.
  for (const wchar_t* text : {L"1234567890", L"12:30", L"12'30", L"12a"}) {
    CTStringConcatAW out(CTStringConcatAW::kWideMode, 1252);
    CGVError error;
    EXPECT_EQ(Connection::s_bTimeToStringIncomplete(&error, &out, text, L"."), 0) << text;
    EXPECT_EQ(error.dwGetErrorId(), 43u) << text;
    EXPECT_STREQ(out.pszGetW(), L"") << text;
  }
}

TEST_F(GVConnectionLiteralsTest, DatesLoseTheirSeparators) {
  struct {
    const wchar_t* text;
    const wchar_t* standard;
  } const cases[] = {
      {L"2024-01-31 12:30:05.250", L"20240131123005250"},
      {L"31/01/2024", L"31012024"},
      {L"20240131", L"20240131"},
      {L"-:/. ", L""},
      {L"", L""},
  };
  for (const auto& c : cases) {
    CTString text(c.text);
    Connection::s_DateStandardise(&text);
    EXPECT_STREQ(text.pszGet() ? text.pszGet() : L"", c.standard) << c.text;
  }
}

}  // namespace
