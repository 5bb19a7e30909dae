// The value holder: checksum, comparison and equality under the NULL rules,
// the emptiness tests, decimal digits, and memo files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "model/GVVariant.h"
#include "model/ValueFixture.h"
#include "runtime/KSBIN.h"
#include "runtime/UserErrors.h"
#include "support/TempFolder.h"

namespace {

// Shared helpers for the tests below. The file helpers go through the standard streams, not the
// value's own load and store, so each direction is checked against an independent reader or
// writer.
class VariantTest : public ValueTest {
 protected:
  // Binary mode and stream buffer iterators keep whitespace and zero bytes. A file that cannot be
  // opened reads as an empty string, the same as an empty file.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces any earlier content. The stream closes on return, so the bytes are flushed before a
  // test loads the file.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string HeldBytes(CGVVariant& value) {
    // The pointer is tested first because a std::string must not be built from a null pointer; a
    // value without data counts as no bytes.
    const void* data = value.pGetData();
    const size_t size = value.nGetUtilDataSize();
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
  }
};

TEST_F(VariantTest, TheChecksumAddsNativeWordsThenTheBytesLeft) {
  CGVVariant value;
  // The length is passed because the literal contains zero bytes. The first four form the word 1
  // on a little-endian machine and the last byte adds 2, giving 3.
  value.pclGetValue()->SetBIN("\x01\x00\x00\x00\x02", 5);
  EXPECT_EQ(value.nChecksum32(), 3u);
  CGVVariant empty;
  EXPECT_EQ(empty.nChecksum32(), 0u);
  CGVVariant wraps;
  // 0xFFFFFFFF + 2 wraps modulo 2^32 to 1.
  wraps.pclGetValue()->SetBIN("\xFF\xFF\xFF\xFF\x02\x00\x00\x00", 8);
  EXPECT_EQ(wraps.nChecksum32(), 1u);
}

TEST_F(VariantTest, NumbersCompareByValueTextsByTheirBytes) {
  CGVVariant minusOne;
  minusOne.bSetValue(int32_t{-1});
  CAny one;
  one.SetI4(1);
  EXPECT_EQ(minusOne.nCmp(&one), -1);
  CGVVariant big;
  // 256 against 255 tells the two orders apart: in little-endian memory 256 begins with 00 and 255
  // with FF, so a bytewise comparison would give the opposite sign.
  big.bSetValue(int32_t{256});
  CAny small;
  small.SetI4(255);
  EXPECT_EQ(big.nCmp(&small), 1);
  CAny same;
  same.SetI4(256);
  EXPECT_EQ(big.nCmp(&same), 0);

  // Wide characters by code point, not by their little-endian bytes.
  CGVVariant wide;
  Text(*wide.pclGetValue(), L"\u0100");
  CAny lower;
  Text(lower, L"\u00ff");
  EXPECT_EQ(wide.nCmp(&lower), 1);

  CGVVariant text;
  Ansi(*text.pclGetValue(), "abd");
  CAny other;
  Ansi(other, "abc");
  EXPECT_EQ(text.nCmp(&other), 1);
  EXPECT_EQ(text.nCmp(&text), 0);
}

TEST_F(VariantTest, EqualityTreatsNullAndUntypedValuesAlike) {
  CGVVariant null;
  // Typed first and then made NULL, so a NULL that has had a type is compared with a CAny that was
  // never set.
  null.bSetValue(int32_t{0});
  MakeNull(*null.pclGetValue());
  CAny none;
  EXPECT_TRUE(null.bEqualsGVVariant(&none));
  CGVVariant zero;
  zero.bSetValue(int32_t{0});
  EXPECT_FALSE(zero.bEqualsGVVariant(&none));
  CAny alsoZero;
  // The widths differ, I4 against I8, yet equal numbers must still be equal.
  alsoZero.SetI8(0);
  EXPECT_TRUE(zero.bEqualsGVVariant(&alsoZero));
}

TEST_F(VariantTest, EmptinessTestsTellTextsDatesAndZeroNumbers) {
  CGVVariant emptyWide;
  Text(*emptyWide.pclGetValue(), L"");
  EXPECT_TRUE(emptyWide.bIsEmptyString());
  CGVVariant wide;
  Text(*wide.pclGetValue(), L"x");
  EXPECT_FALSE(wide.bIsEmptyString());

  CGVVariant date;
  // An empty date separates the two tests: only the Ex form counts it as empty.
  date.pclGetValue()->SetDATEW(L"");
  EXPECT_FALSE(date.bIsEmptyString());
  EXPECT_TRUE(date.bIsEmptyStringEx());

  CGVVariant money;
  Cast(*money.pclGetValue(), KSTYPE_CY, L"0");
  EXPECT_TRUE(money.bIsNumeric0());
  CGVVariant textZero;
  // The character 0 is text, so it does not count as a numeric zero, unlike the currency zero
  // above.
  Ansi(*textZero.pclGetValue(), "0");
  EXPECT_FALSE(textZero.bIsNumeric0());
  CGVVariant seven;
  seven.bSetValue(uint8_t{7});
  EXPECT_FALSE(seven.bIsNumeric0());
  EXPECT_FALSE(seven.bCouldBeNullOnZB());
}

TEST_F(VariantTest, DecimalDigitsComeFromTheDecimalOrTheValueAsADecimal) {
  CGVVariant decimal;
  Cast(*decimal.pclGetValue(), KSTYPE_DECIMAL, L"123.45");
  // Starting at -1 shows that the call really writes both outputs.
  int precision = -1;
  int scale = -1;
  EXPECT_TRUE(decimal.bGetDecimalInfo(&precision, &scale));
  EXPECT_EQ(precision, 5);
  EXPECT_EQ(scale, 2);

  // The outputs still hold 5 and 2 here, so the zeros below prove that a NULL resets them even
  // though the call returns false.
  MakeNull(*decimal.pclGetValue());
  EXPECT_FALSE(decimal.bGetDecimalInfo(&precision, &scale));
  EXPECT_EQ(precision, 0);
  EXPECT_EQ(scale, 0);

  CGVVariant money;
  Cast(*money.pclGetValue(), KSTYPE_CY, L"-7.5");
  EXPECT_TRUE(money.bGetDecimalInfo(&precision, &scale));
  // Only lower bounds: -7.5 needs two digits, one of them after the point, but the conversion may
  // report more.
  EXPECT_GE(precision, 2);
  EXPECT_GE(scale, 1);
}

// ---- Memo files ----

TEST_F(VariantTest, LoadingAFileGivesItsBytesAsBinaryOrText) {
  CTempFolder folder;
  for (size_t size : {size_t{0}, size_t{1}, size_t{40000}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The pattern repeats every 251 bytes, out of step with power-of-two blocks, so a lost or
    // repeated block shows up. It also contains a zero byte: at i = 215, 215 * 7 + 1 = 1506 = 6 *
    // 251.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 1) % 251);
    WriteFile(folder.File("memo.bin"), bytes);
    CGVVariant binary;
    // The last argument selects the type: 1 gives binary, 0 gives text.
    ASSERT_TRUE(binary.bLoadFile(folder.WideFile("memo.bin").c_str(), error, 1)) << Report();
    EXPECT_EQ(binary.pclGetValue()->nGetTypeCode(), KSTYPE_BIN);
    EXPECT_EQ(HeldBytes(binary), bytes);
    CGVVariant text;
    ASSERT_TRUE(text.bLoadFile(folder.WideFile("memo.bin").c_str(), error, 0));
    EXPECT_EQ(text.pclGetValue()->nGetTypeCode(), KSTYPE_DSTRA);
    // The size must come from the file, not from a search for a terminator, as the largest case
    // has zero bytes inside.
    EXPECT_EQ(text.nGetUtilDataSize(), size);
    // Matters most for size 0: an empty file loads as an empty text, not as NULL.
    EXPECT_FALSE(text.pclGetValue()->bIsNull());
  }
}

TEST_F(VariantTest, StoringWritesTheUsefulBytesAndReadsBackTheSame) {
  CTempFolder folder;
  CGVVariant text;
  Ansi(*text.pclGetValue(), "line one\nline two");
  ASSERT_TRUE(text.bStoreFile(folder.WideFile("out.txt").c_str(), error)) << Report();
  // No terminator in the file.
  EXPECT_EQ(FileBytes(folder.File("out.txt")), "line one\nline two");

  std::string big(40000, 'q');
  CGVVariant binary;
  binary.pclGetValue()->SetBIN(big.data(), static_cast<int>(big.size()));
  ASSERT_TRUE(binary.bStoreFile(folder.WideFile("out.bin").c_str(), error));
  CGVVariant back;
  ASSERT_TRUE(back.bLoadFile(folder.WideFile("out.bin").c_str(), error, 1));
  EXPECT_EQ(HeldBytes(back), big);

  // Storing again truncates.
  CGVVariant shorter;
  shorter.pclGetValue()->SetBIN("ab", 2);
  ASSERT_TRUE(shorter.bStoreFile(folder.WideFile("out.bin").c_str(), error));
  // The file held 40000 bytes before, so without truncation the old tail would follow these two.
  EXPECT_EQ(FileBytes(folder.File("out.bin")), "ab");
}

TEST_F(VariantTest, AMissingFolderIsUserError15WithTheSystemMessageAndTheValueIsKept) {
  CTempFolder folder;
  // The subfolder is never created, so opening fails for reading and for writing alike.
  const std::wstring path = folder.WideFile("missing/memo.bin");
  CGVVariant value;
  value.bSetValue(int32_t{12});
  EXPECT_FALSE(value.bLoadFile(path.c_str(), error, 1));
  EXPECT_EQ(UserError(), kUserErrorOpen);
  EXPECT_NE(Report().find("missing/memo.bin"), std::string::npos) << Report();
  EXPECT_NE(Report().find("No such file or directory"), std::string::npos) << Report();
  // A failed load must leave the old integer in place.
  EXPECT_EQ(value.pclGetValue()->nGetTypeCode(), KSTYPE_I4);

  // Otherwise the error left by the load could satisfy the check on the store.
  ClearErrors();
  EXPECT_FALSE(value.bStoreFile(path.c_str(), error));
  EXPECT_EQ(UserError(), kUserErrorOpen);
  // Storing does not create the absent folder.
  EXPECT_EQ(access(folder.File("missing").c_str(), F_OK), -1);
}

TEST_F(VariantTest, AFailedWriteIsReported) {
  // On Linux this device opens normally but fails writes with a full-disk error, which reaches the
  // write error rather than the open error.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  CGVVariant value;
  value.pclGetValue()->SetBIN("data", 4);
  EXPECT_FALSE(value.bStoreFile(L"/dev/full", error));
  EXPECT_EQ(UserError(), kUserErrorWrite);
  EXPECT_NE(Report().find("No space left"), std::string::npos) << Report();
}

}  // namespace
