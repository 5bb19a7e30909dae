// The file object over disk files and over a stream handed in, and the
// stream base's own error object.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "FileFixture.h"
#include "hostvalues/DiskFile.h"
#include "hostvalues/XFile.h"
#include "runtime/XError.h"

namespace {

using XFileTest = FileFixture;

// Counts its destruction; the base of a stream is what is under test.
class CountedDiskFile : public CDiskFile {
 public:
  // The counter must stay valid until the last reference is dropped, for it is written from the
  // destructor.
  explicit CountedDiskFile(int* deaths) : m_pnDeaths(deaths) {}
  ~CountedDiskFile() override { ++*m_pnDeaths; }

 private:
  int* m_pnDeaths;
};

TEST(XStreamTest, AStreamOwnsItsErrorObject) {
  int deaths = 0;
  auto* stream = new CountedDiskFile(&deaths);
  CXError* error = stream->pclGetXError();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(stream->_pclGetXError(), error);
  EXPECT_EQ(error->nGetRefCount(), 1) << "the stream holds one reference";
  EXPECT_EQ(error->eGetErrorLevel(), XEL_NOERROR);
  // Without this reference the error object could die together with the stream, and reading its
  // count further down would touch freed memory.
  error->AddRef();  // kept beyond the stream
  stream->AddRef();
  stream->AddRef();
  EXPECT_EQ(stream->dwRelease(), 1u);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(stream->dwRelease(), 0u);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(error->nGetRefCount(), 1) << "the stream gave its reference back";
  error->dwRelease();
}

TEST_F(XFileTest, OpenCreatesItsOwnDiskFile) {
  CXFile file;
  EXPECT_EQ(file.piGetStream(), nullptr);
  EXPECT_EQ(file.pclGetXError(), nullptr);
  EXPECT_EQ(file.pszGetName(), nullptr);
  EXPECT_FALSE(file.bIsOpen());
  EXPECT_EQ(file.veGetAccess(), eACCESS_DEFAULT);
  // A file object without a stream answers with false, -1 or null and does not go through the
  // missing pointer.
  EXPECT_FALSE(file.bWrite("x", 1, nullptr)) << "no stream: nothing to write to";
  EXPECT_EQ(file.oGetSize(), -1);
  // A failed open keeps the stream so that the reason can be read.
  EXPECT_FALSE(
      file.bOpen(WidePath("none").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  ASSERT_NE(file.pclGetXError(), nullptr);
  EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), 28139u);
  EXPECT_EQ(file.piGetStream(), nullptr) << "its own stream is not handed out";
  int created = 0;
  // The same object is opened again after the failure, which shows that a failed open does not
  // spoil it for the next one.
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_EXCLUSIVE, eCREATE_OPENALWAYS,
                         eFLAG_NONE, &created));
  EXPECT_EQ(created, 1);
  EXPECT_EQ(file.veGetAccess() & O_ACCMODE, O_RDWR) << "with the non-blocking flag";
  ASSERT_TRUE(file.bWriteLine("x"));
  ASSERT_TRUE(file.bWriteLine(L"\u00E9"));
  ASSERT_TRUE(file.bWriteString("%d-", 5));
  ASSERT_TRUE(file.bWriteString(L"%s", L"w"));
  EXPECT_EQ(file.oGetOffset(), 3 + 3 * 4 + 2 + 4);
  ASSERT_TRUE(file.bSeek(0, eSEEK_BEGIN));
  char line[8];
  int truncated = -1;
  ASSERT_TRUE(file.bReadLine(line, 8, &truncated, 0));
  EXPECT_STREQ(line, "x");
  file.Close();
  const std::wstring wide = L"\u00E9\r\n";
  // The lengths are given explicitly because wide characters contain zero bytes, at which a string
  // built from a plain pointer would end.
  EXPECT_EQ(Read("f"), "x\r\n" + std::string(reinterpret_cast<const char*>(wide.data()), 12) + "5-" +
                           std::string("w\0\0\0", 4));
}

TEST_F(XFileTest, AStreamHandedInIsSharedAndGivenBack) {
  int deaths = 0;
  auto* stream = new CountedDiskFile(&deaths);
  // The test's own reference, which keeps the stream alive after the file object has let go of it.
  stream->AddRef();
  {
    CXFile file(stream);
    EXPECT_EQ(file.piGetStream(), stream);
    EXPECT_EQ(stream->nGetRefCount(), 2);
    ASSERT_TRUE(file.bSetNameForError(L"memo"));
    EXPECT_FALSE(file.bOpen(WidePath("none").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                            nullptr));
    // The name set for errors replaces the path in the message, and the message is found on the
    // stream's own error object.
    EXPECT_STREQ(stream->pclGetXError()->pszGetUserMessage(), L"The file memo cannot be opened.");
    // Passing null gives the file's reference back at once. Setting the stream again takes a new
    // one, which the destructor returns at the end of the block.
    file.SetStream(nullptr);
    EXPECT_EQ(stream->nGetRefCount(), 1);
    file.SetStream(stream);
    EXPECT_EQ(stream->nGetRefCount(), 2);
  }
  EXPECT_EQ(stream->nGetRefCount(), 1);
  EXPECT_EQ(deaths, 0);
  stream->dwRelease();
  EXPECT_EQ(deaths, 1);
}

TEST_F(XFileTest, ExtractBetweenFileObjects) {
  Write("src", "0123456789");
  CXFile source;
  CXFile target;
  ASSERT_TRUE(
      source.bOpen(WidePath("src").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  ASSERT_TRUE(
      target.bOpen(WidePath("dst").c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr));
  ASSERT_TRUE(source.bSeek(3, eSEEK_BEGIN));
  // Copies from the source's current position and moves it on: 4 bytes from offset 3 are "3456",
  // leaving it at 7. The length -1 then takes the rest, "789".
  ASSERT_TRUE(source.bExtract(&target, 4));
  EXPECT_EQ(source.oGetOffset(), 7);
  ASSERT_TRUE(source.bExtract(&target, -1));
  EXPECT_FALSE(source.bExtract(nullptr, 1));
  target.Close();
  EXPECT_EQ(Read("dst"), "3456789");
}

TEST_F(XFileTest, LineReadersForward) {
  const std::wstring text = L"one\r\ntwo";
  Write("w", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  CXFile file;
  ASSERT_TRUE(
      file.bOpen(WidePath("w").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  wchar_t line[8];
  int truncated = -1;
  ASSERT_TRUE(file.bReadLineUNICODE(line, 8, &truncated));
  EXPECT_STREQ(line, L"one");
  ASSERT_TRUE(file.bReadLine(line, 8, &truncated, 1));
  // The last line has no line end and is delivered all the same; only the call after it reports
  // the end.
  EXPECT_STREQ(line, L"two");
  EXPECT_FALSE(file.bReadLineUNICODE(line, 8, &truncated));
}

}  // namespace
