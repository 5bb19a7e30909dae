// Framework file headers and message-module files, from files built byte by
// byte: well-formed ones, truncated ones and ones with forged counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FileFixture.h"
#include "hostvalues/DiskFile.h"
#include "hostvalues/OVFile.h"
#include "hostvalues/OVMFile.h"
#include "runtime/Tstring.h"
#include "runtime/XError.h"

namespace {

using OVFileTest = FileFixture;

// Four bytes, lowest first, as the file formats store numbers. The braces build the string from
// single characters, so zero bytes are kept.
std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
std::string U64(uint64_t v) { return U32(static_cast<uint32_t>(v)) + U32(static_cast<uint32_t>(v >> 32)); }

// The 20 header bytes: signature at 0, header size at 4, type at 8, two zeros, version at 14,
// product at 15, format at 16 with its low byte first, two zeros. The tests change the defaulted
// fields to forge a header. Strings with embedded zeros are given their length, as they would
// otherwise end at the first zero.
std::string Header(uint32_t type, uint32_t size = 20, uint8_t product = 7, uint16_t format = 0x0102) {
  std::string header = std::string("KVR\0", 4) + U32(size) + U32(type) + std::string("\0\0", 2);
  header += static_cast<char>(22);
  header += static_cast<char>(product);
  header += static_cast<char>(format & 0xFF);
  header += static_cast<char>(format >> 8);
  header += std::string("\0\0", 2);
  return header;
}

// The identifier of the first recorded error, or 0 when there is none.
unsigned LastMessage(COVFile& file) {
  const CXError* error = file.pclGetXError();
  return error != nullptr && error->nNumErrorId() > 0 ? error->nGetErrorId(0) : 0;
}

// The type asked for is not stored as given: 0x20001 is written as 2. The product byte is 0 and
// format 0x0304 lands as 04 03.
TEST_F(OVFileTest, CreatingWritesTheHeader) {
  COVFile file(0x20001);
  ASSERT_TRUE(file.bOpenEx(WidePath("w").c_str(), static_cast<eFORMAT>(0x0304), eACCESS_READWRITE,
                           eSHARE_EXCLUSIVE, eCREATE_ALWAYS, eFLAG_NONE, 0));
  EXPECT_EQ(file.dwGetFileType(), 2u);
  EXPECT_EQ(file.oGetOffset(), 20);
  // Opened for exclusive use, so it is closed before the test reads the bytes itself.
  file.Close();
  const std::string expected = std::string("KVR\0", 4) + U32(20) + U32(2) + std::string("\0\0", 2) + "\x16" +
                               std::string(1, '\0') + "\x04\x03" + std::string("\0\0", 2);
  EXPECT_EQ(Read("w"), expected);
  // Opening it again reads the header.
  COVFile reader(2);
  ASSERT_TRUE(reader.bOpen(WidePath("w").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                           eCREATE_OPENALWAYS, eFLAG_NONE));
  EXPECT_EQ(reader.wGetFormat(), 0x0304);
  EXPECT_EQ(reader.wGetVersion(), 22);
  EXPECT_EQ(reader.oGetOffset(), 20);
  EXPECT_EQ(Read("w"), expected) << "an existing file keeps its header";
  // A missing file opened with open-or-create gets one.
  COVFile fresh(9);
  ASSERT_TRUE(fresh.bOpen(WidePath("n").c_str(), static_cast<eFORMAT>(1), eACCESS_READWRITE, eSHARE_ALL,
                          eCREATE_OPENALWAYS, eFLAG_NONE));
  fresh.Close();
  EXPECT_EQ(Read("n").substr(0, 12), std::string("KVR\0", 4) + U32(20) + U32(9));
  // Reopening uses the path of the earlier open and must again stop after the header.
  ASSERT_TRUE(fresh.bReopen(static_cast<eFORMAT>(1), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_EQ(fresh.oGetOffset(), 20);
}

// An expected type of 0 accepts every type and takes over the one in the file. The size field
// tells where the content starts, so 32 is fine and puts the offset at 32, but 12 is less than the
// fixed part and 4000 is more than the file holds. The type left after a refusal shows the order
// of the checks: a bad size already leaves the file's type 6, while a mismatch keeps the expected
// 5.
TEST_F(OVFileTest, ReadingChecksTheHeader) {
  struct {
    const char* label;
    std::string bytes;
    uint32_t expected;
    bool opens;
    unsigned message;
    uint32_t typeAfter;
    int64_t offsetAfter;
  } cases[] = {
      {"any type", Header(6) + "data", 0, true, 0, 6, 20},
      {"mobile window for a window", Header(260), 0x20001, true, 0, 260, 20},
      {"plain window for a window", Header(0x20001), 0x20001, true, 0, 0x20001, 20},
      {"other type", Header(6), 5, false, 28259, 5, 0},
      {"report for a window", Header(7), 0x20001, false, 28259, 0x20001, 0},
      {"header size 12", Header(6, 12), 0, false, 28011, 6, 0},
      {"header size 32", Header(6, 32) + std::string(12, 'x'), 0, true, 0, 6, 32},
      {"header size beyond the file", Header(6, 4000), 0, false, 28011, 6, 0},
      {"signature", "KVX" + Header(6).substr(3), 0, false, 28555, 0, 0},
      {"truncated header", Header(6).substr(0, 15), 0, false, 28011, 0, 0},
      {"empty file", "", 0, false, 28011, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Write("h", c.bytes);
    COVFile file(c.expected);
    EXPECT_EQ(file.bOpen(WidePath("h").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                         eCREATE_EXISTING, eFLAG_NONE),
              c.opens ? 1 : 0);
    EXPECT_EQ(file.dwGetFileType(), c.typeAfter);
    if (c.opens) {
      // Checked only for opened files, as a refused one is closed and has no position.
      EXPECT_EQ(file.oGetOffset(), c.offsetAfter);
    } else {
      EXPECT_FALSE(file.bIsOpen()) << "a refused header closes the file";
      EXPECT_EQ(LastMessage(file), c.message);
      EXPECT_EQ(file.pclGetXError()->eGetErrorLevel(), XEL_ERROR);
      const void* item = nullptr;
      EXPECT_TRUE(file.pclGetXError()->bGetInfo(EIT_SRCFILE, &item));
    }
  }
  // The signature is checked before anything else is believed, and the message to the user must
  // name the file.
  Write("h", "KVX" + Header(6).substr(3));
  COVFile file;
  ASSERT_FALSE(file.bOpen(WidePath("h").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                          eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_EQ(std::wstring(file.pclGetXError()->pszGetUserMessage()),
            L"Only files of version 22.0 are handled: " + WidePath("h") + L" has another format.");
}

TEST_F(OVFileTest, TryOpenTellsFrameworkFilesFromPlainOnes) {
  Write("fw", Header(0x70002) + "rest");
  // Longer than 20 bytes, so it is the signature that tells it apart and not a short read.
  Write("plain", "just text, long enough to fill a header");
  COVFile file;
  ASSERT_TRUE(file.bTryOpen(WidePath("fw").c_str(), COVFile::TryOpen::eREWIND, eSHARE_ALL));
  EXPECT_EQ(file.dwGetFileType(), 0x70002u);
  EXPECT_EQ(file.byGetCodeProduit(), 7);
  EXPECT_EQ(file.oGetOffset(), 0);
  // The same object is opened again without a Close in between.
  ASSERT_TRUE(file.bTryOpen(WidePath("fw").c_str(), COVFile::TryOpen::eAFTERHEADER, eSHARE_ALL));
  EXPECT_EQ(file.oGetOffset(), 20);
  // A plain file opens too, with type 0 and the position at its start even when after the header
  // was asked for. Only a file that cannot be opened, like the missing one below, returns false.
  ASSERT_TRUE(file.bTryOpen(WidePath("plain").c_str(), COVFile::TryOpen::eAFTERHEADER, eSHARE_ALL));
  EXPECT_EQ(file.dwGetFileType(), 0u);
  EXPECT_EQ(file.oGetOffset(), 0);
  EXPECT_FALSE(file.bTryOpen(WidePath("none").c_str(), COVFile::TryOpen::eREWIND, eSHARE_ALL));
}

// The extension can change the answer: the same stored type 0x70002 is reported as 0x70006 for
// .FTX but unchanged for .fic. A plain file gives 0 and a missing one 0xFFFFFFFF, whereas the
// product code is 0 for both.
TEST_F(OVFileTest, StaticProbes) {
  Write("a.FTX", Header(0x70002));
  Write("a.fic", Header(0x70002, 20, 42));
  Write("plain", "x");
  EXPECT_EQ(COVFile::dwIdFichierInconnu(WidePath("a.FTX").c_str()), 0x70006u);
  EXPECT_EQ(COVFile::dwIdFichierInconnu(WidePath("a.fic").c_str()), 0x70002u);
  EXPECT_EQ(COVFile::dwIdFichierInconnu(WidePath("plain").c_str()), 0u);
  EXPECT_EQ(COVFile::dwIdFichierInconnu(WidePath("none").c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(COVFile::byGetCodeProduit(WidePath("a.fic").c_str()), 42);
  EXPECT_EQ(COVFile::byGetCodeProduit(WidePath("plain").c_str()), 0);
  EXPECT_EQ(COVFile::byGetCodeProduit(WidePath("none").c_str()), 0);
  struct {
    uint32_t type;
    int known;
  } known[] = {{0, 0},       {1, 1},       {0x10007, 1}, {0x10008, 0},  {0x60001, 1}, {0x70006, 1},
               {0x70007, 0}, {0xA0002, 0}, {0xD0007, 1}, {0x160001, 1}, {0x160002, 0}};
  // Each upper half has its own limit for the lower half: 0x10007 is known and 0x10008 is not,
  // while 0x160001 is already the last of its group.
  for (const auto& k : known) EXPECT_EQ(COVFile::bIdReconnu(k.type), k.known) << std::hex << k.type;
  EXPECT_TRUE(COVFile::s_bIsProjet(0x1001));
  EXPECT_FALSE(COVFile::s_bIsProjet(2));
  EXPECT_TRUE(COVFile::s_bTypeFenetreToutProduit(259, nullptr));
  EXPECT_FALSE(COVFile::s_bTypeFenetreToutProduit(3, nullptr));
  EXPECT_TRUE(COVFile::s_bTypeCompatible(260, 18, nullptr));
  EXPECT_TRUE(COVFile::s_bTypeCompatible(7, 7, nullptr));
  // 261 corresponds to 20, as the migration below shows, and so does not match 18.
  EXPECT_FALSE(COVFile::s_bTypeCompatible(261, 18, nullptr));
  EXPECT_EQ(COVFile::s_dwMigreTypeFenetreMobile(261), 20u);
  EXPECT_EQ(COVFile::s_dwMigreTypeFenetreMobile(5), 5u);
  EXPECT_STRNE(COVFile::s_pszVerNomProduit(6), COVFile::s_pszVerNomProduit(1));
  // An unknown product code falls back on the same name as code 1.
  EXPECT_STREQ(COVFile::s_pszVerNomProduit(1), COVFile::s_pszVerNomProduit(99));
}

// A message module: header, format version, skip block, index, texts.
std::string MessageModule(uint32_t version, const std::string& skip,
                          const std::vector<std::pair<uint32_t, std::string>>& texts) {
  std::string data;
  std::string index;
  for (const auto& [id, text] : texts) {
    // The offset counts from the start of the text area, not of the file, and is taken before the
    // text is appended. An entry takes 12 bytes, an identifier and a 64-bit offset. A text is a
    // "#", its length in bytes and its bytes, so after "one" (1 + 4 + 3 bytes) the next text
    // starts at 8.
    index += U32(id) + U64(data.size());
    data += "#";
    data += U32(static_cast<uint32_t>(text.size()));
    data += text;
  }
  return Header(0x50001) + U32(version) + U32(static_cast<uint32_t>(skip.size())) + skip +
         U32(static_cast<uint32_t>(texts.size())) + index + data;
}

TEST_F(OVFileTest, MessageModuleTexts) {
  // Identifiers ascend as unsigned numbers; read as signed, 0x80000000 would come first. The
  // module holds an empty text as well, which must load successfully, unlike an absent one.
  Write("m", MessageModule(2, "skipped", {{3, "three"}, {10, "caf\xC3\xA9"}, {0x80000000u, ""}}));
  COVMFile module;
  ASSERT_TRUE(module.bVerifieFormat(WidePath("m").c_str()));
  // Checking the format must not leave the file open.
  EXPECT_FALSE(module.bIsOpen());
  ASSERT_TRUE(module.bOpen(WidePath("m").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                           eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_EQ(module.dwGetCodePage(), 65001u);
  CTString text;
  ASSERT_TRUE(module.bLoadString(10, &text));
  EXPECT_STREQ(text.pszGet(), L"caf\u00E9");
  EXPECT_EQ(module.dwGetEntryCount(), 3u);
  ASSERT_TRUE(module.bLoadString(3, &text));
  EXPECT_STREQ(text.pszGet(), L"three");
  ASSERT_TRUE(module.bLoadString(0x80000000u, &text));
  EXPECT_STREQ(text.pszGet(), L"");
  EXPECT_FALSE(module.bLoadString(4, &text)) << "absent";
  wchar_t buffer[4];
  // The return value is the full length even when the buffer is too small, so a caller can detect
  // the cut: 5 for "three", of which 3 characters and the terminator fit.
  EXPECT_EQ(module.nLoadString(3, buffer, 4), 5) << "the stored length";
  EXPECT_STREQ(buffer, L"thr");
  // An absent text also empties the buffer, so the "thr" from the call before does not remain.
  EXPECT_EQ(module.nLoadString(4, buffer, 4), 0);
  EXPECT_STREQ(buffer, L"");
  // Format version 1 texts are in code page 1252.
  Write("old", MessageModule(1, "", {{1, "caf\xE9 \x80"}}));
  COVMFile old;
  ASSERT_TRUE(old.bOpen(WidePath("old").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                        eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_EQ(old.dwGetCodePage(), 1252u);
  ASSERT_TRUE(old.bLoadString(1, &text));
  // Byte 0x80 is the euro sign in code page 1252 but not valid alone in UTF-8, so this text shows
  // that the code page follows the format version.
  EXPECT_STREQ(text.pszGet(), L"caf\u00E9 \u20AC");
}

TEST_F(OVFileTest, ForgedAndTruncatedMessageModules) {
  const std::string good = MessageModule(2, "", {{1, "one"}, {2, "two"}});
  // With an empty skip block the count follows the header, the version and the skip length: 20 + 4
  // + 4 = 28.
  const size_t countAt = 20 + 8;
  std::string forgedCount = good;
  // At 12 bytes an entry, this count asks for an index of about 3.2 billion bytes. The module
  // still opens, and the loads fail.
  forgedCount.replace(countAt, 4, U32(0x10000000));
  std::string forgedSkip = good;
  forgedSkip.replace(24, 4, U32(0xFFFFFFF0u));
  std::string forgedLength = good;
  // Past the count, the two 12-byte entries and the "#" of the first text lies its length. The
  // second text has its own and must still load.
  forgedLength.replace(countAt + 4 + 24 + 1, 4, U32(0x7FFFFFF0));
  std::string forgedOffset = good;
  // The offset of the first entry, after the count and the identifier. Taken as signed it would be
  // negative, pointing before the text area.
  forgedOffset.replace(countAt + 4 + 4, 8, U64(0xFFFFFFFFFFFFFF00ull));
  struct {
    const char* label;
    std::string bytes;
    bool opens;
    bool loadsFirst;
    bool loadsSecond;
  } cases[] = {
      {"intact", good, true, true, true},
      {"forged count", forgedCount, true, false, false},
      {"forged skip length", forgedSkip, false, false, false},
      {"forged text length", forgedLength, true, false, true},
      {"forged text offset", forgedOffset, true, false, true},
      {"cut in the index", good.substr(0, countAt + 10), true, false, false},
      {"cut after the header", good.substr(0, 22), false, false, false},
      {"cut in a text", good.substr(0, good.size() - 2), true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Write("m", c.bytes);
    COVMFile module;
    ASSERT_EQ(module.bOpen(WidePath("m").c_str(), static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL,
                           eCREATE_EXISTING, eFLAG_NONE),
              c.opens ? 1 : 0);
    if (!c.opens) {
      // Each refused case, a skip block beyond the file or a cut inside the version, reports the
      // same error.
      EXPECT_EQ(LastMessage(module), 28011u);
      continue;
    }
    CTString text;
    EXPECT_EQ(module.bLoadString(1, &text), c.loadsFirst ? 1 : 0);
    // Loaded after the first text on the same module, so a failed load must not spoil the next
    // one. Where only the last two bytes are cut, just this second text is lost.
    EXPECT_EQ(module.bLoadString(2, &text), c.loadsSecond ? 1 : 0);
  }
}

}  // namespace
