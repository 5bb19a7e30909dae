// The line readers and formatted writes that every stream inherits, and the
// disk file's buffered wide line reader, over real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFixture.h"
#include "hostvalues/DiskFile.h"
#include "runtime/Tstring.h"
#include "runtime/XError.h"

namespace {

class LineReaderTest : public FileFixture {
 protected:
  // The lines of `bytes` as the narrow reader delivers them, each with a
  // '+' appended when it came truncated.
  std::vector<std::string> ReadLines(const std::string& bytes, unsigned flags, int capacity = 256) {
    Write("lines", bytes);
    CDiskFile file;
    EXPECT_TRUE(file.bOpen(WidePath("lines").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                           nullptr));
    std::vector<std::string> lines;
    // The capacity includes the terminator, so a line piece holds at most capacity - 1 characters.
    std::vector<char> buffer(static_cast<size_t>(capacity));
    int truncated = -1;
    while (file.bReadLine(buffer.data(), capacity, &truncated, flags)) {
      lines.push_back(std::string(buffer.data()) + (truncated ? "+" : ""));
      // Keeps the test from running forever should the reader return lines without moving forward.
      if (lines.size() > 1000) break;
    }
    EXPECT_EQ(buffer[0], 0) << "the last call clears the buffer";
    return lines;
  }
  std::wstring WideLine(CDiskFile& file, int capacity, int* truncated) {
    std::vector<wchar_t> buffer(static_cast<size_t>(capacity));
    // The marker tells the end of the file apart from an empty line, which would come back as an
    // empty text.
    if (!file.bReadLine(buffer.data(), capacity, truncated, 0)) return L"<end>";
    return buffer.data();
  }
};

using LineList = std::vector<std::string>;

TEST_F(LineReaderTest, LineEnds) {
  // With flags 0 a CR ends a line, alone or with LF, and an LF does so only when no CR follows;
  // with flag 1 only the pair CR LF counts. A line end at the very end adds no empty line:
  // "ab\ncd\n" gives two lines, not three.
  struct {
    const char* label;
    std::string bytes;
    unsigned flags;
    LineList lines;
  } cases[] = {
      {"CR LF", "ab\r\ncd", 0, {"ab", "cd"}},
      {"CR LF only", "ab\r\ncd", 1, {"ab", "cd"}},
      {"lone CR kept with flag 1", "ab\rcd\n", 1, {"ab\rcd\n"}},
      {"LF before the first CR", "ab\ncd\ref", 0, {"ab\ncd", "ef"}},
      {"LF alone", "ab\ncd\n", 0, {"ab", "cd"}},
      {"lone CR", "ab\rcd", 0, {"ab", "cd"}},
      {"last character a lone CR", "ab\r", 0, {"ab"}},
      {"empty lines", "\r\n\r\nx", 0, {"", "", "x"}},
      {"empty stream", "", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.bytes, c.flags), c.lines) << c.label;
}

TEST_F(LineReaderTest, LineEndsAcrossChunkBoundaries) {
  // The reader asks 80 characters at a time: CR LF split between two reads.
  const std::string first(79, 'a');
  for (unsigned flags : {0u, 1u}) {
    // The 79 letters and the CR fill the first read exactly, so the LF opens the second. It has to
    // be recognised as the other half of the pair and not as a line of its own.
    EXPECT_EQ(ReadLines(first + "\r\nnext\r\n", flags), (LineList{first, "next"})) << flags;
  }
  // A lone CR at the end: a line end, or with flags 1 part of the text.
  EXPECT_EQ(ReadLines(first + "\r", 0), (LineList{first}));
  EXPECT_EQ(ReadLines(first + "\r", 1), (LineList{first + "\r"}));
  // Here the character after the CR is already text. Having looked ahead for an LF, the reader
  // must give the "n" back to the next line.
  EXPECT_EQ(ReadLines(first + "\rnext", 0), (LineList{first, "next"}));
  EXPECT_EQ(ReadLines(first + "\rnext", 1), (LineList{first + "\rnext"}));
  // 200 characters take three reads of 80, so the line has to be put together from several chunks.
  const std::string longLine(200, 'x');
  EXPECT_EQ(ReadLines(longLine + "\r\nend", 0), (LineList{longLine, "end"}));
}

TEST_F(LineReaderTest, LongLinesComeInPiecesWithoutLoss) {
  std::string line;
  // The running alphabet makes a lost or repeated character visible when the pieces are joined,
  // which a row of equal letters would show only by its length.
  for (int i = 0; i < 200; ++i) line += static_cast<char>('a' + i % 26);
  EXPECT_EQ(ReadLines(line, 0, 256), (LineList{line}));
  const LineList pieces = ReadLines(line + "\r\nz", 0, 50);
  // A capacity of 50 leaves 49 characters a piece: 4 * 49 = 196, then the last 4 characters, then
  // the line "z", six in all.
  ASSERT_EQ(pieces.size(), 6u);
  std::string joined;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pieces[i].size(), 50u) << "49 characters and the truncation mark";
    joined += pieces[i].substr(0, 49);
  }
  // The last piece carries no mark, since the line end was reached within the room given.
  EXPECT_EQ(pieces[4], line.substr(196));
  EXPECT_EQ(joined + pieces[4], line);
  EXPECT_EQ(pieces[5], "z");
}

TEST_F(LineReaderTest, WideLines) {
  const std::wstring text = L"\u00E9t\u00E9\r\n\U0001F600\nlast";
  Write("wide", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  CDiskFile file;
  ASSERT_TRUE(
      file.bOpen(WidePath("wide").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  int truncated = -1;
  EXPECT_EQ(WideLine(file, 10, &truncated), L"\u00E9t\u00E9");
  EXPECT_EQ(truncated, 0);
  EXPECT_EQ(WideLine(file, 10, &truncated), L"\U0001F600");
  // Room for 3 characters means 2 and the terminator, so "last" comes as "la", marked truncated,
  // and then "st". The position moves only past what was delivered.
  EXPECT_EQ(WideLine(file, 3, &truncated), L"la");
  EXPECT_EQ(truncated, 1);
  EXPECT_EQ(WideLine(file, 3, &truncated), L"st");
  EXPECT_EQ(WideLine(file, 3, &truncated), L"<end>");
}

TEST_F(LineReaderTest, FormattedWrites) {
  CDiskFile file;
  ASSERT_TRUE(
      file.bOpen(WidePath("out").c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr));
  ASSERT_TRUE(file.bWriteString("%s=%d;", "n", 42));
  ASSERT_TRUE(file.bWriteString(std::string(2000, 'y').c_str()));
  file.Close();
  // The two writes share the file, but the limit applies to each alone: "n=42;" is complete and
  // only the text of 2000 characters is cut.
  EXPECT_EQ(Read("out"), "n=42;" + std::string(1023, 'y')) << "narrow output is cut to 1023 bytes";
  ASSERT_TRUE(
      file.bOpen(WidePath("wout").c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr));
  // Windows rules: %s a wide text, %S a narrow one.
  ASSERT_TRUE(file.bWriteString(L"%s|%S|%u", L"\u00E9", "b", 7u));
  const std::wstring tooLong(1500, L'w');
  // Unlike the narrow form, the wide one fails as a whole. The content check below shows that
  // nothing of the refused text reached the file.
  EXPECT_FALSE(file.bWriteString(L"%s", tooLong.c_str())) << "wide output beyond the room is refused";
  EXPECT_EQ(file.pclGetXError()->eGetErrorLevel(), XEL_ERROR);
  file.Close();
  const std::wstring expected = L"\u00E9|b|7";
  EXPECT_EQ(Read("wout"),
            std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * sizeof(wchar_t)));
}

TEST_F(LineReaderTest, BufferedWideReader) {
  // Lines cross the reader's 64 KiB blocks, one CR LF split between two.
  const size_t blockChars = 65536 / sizeof(wchar_t);
  // One character short of a block, so the CR is the last character of the first block and the LF
  // the first of the second.
  std::wstring first(blockChars - 1, L'a');
  std::wstring text = first + L"\r\n" + L"second\r\nthird|fourth|" + std::wstring(300, L'l') + L"\r\n";
  Write("w", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  CDiskFile file;
  ASSERT_TRUE(
      file.bOpen(WidePath("w").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  wchar_t buffer[100];
  CTString overflow;
  const wchar_t* line = file.pszReadLine(buffer, 100, &overflow, nullptr);
  ASSERT_NE(line, nullptr);
  // The caller must use the returned pointer and not the buffer: it points into the overflow
  // string when the line does not fit, and to the buffer when it does.
  EXPECT_EQ(line, overflow.pszGet()) << "a long line goes to the overflow string";
  EXPECT_EQ(std::wstring(line), first);
  line = file.pszReadLine(buffer, 100, &overflow, nullptr);
  ASSERT_EQ(line, buffer);
  EXPECT_STREQ(line, L"second");
  // A separator given by the caller takes the place of the line end for that call only; passing
  // null later goes back to line ends.
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, L"|"), L"third");
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, L"|"), L"fourth");
  line = file.pszReadLine(buffer, 100, nullptr, nullptr);
  EXPECT_EQ(std::wstring(line), std::wstring(99, L'l')) << "without overflow string the line is cut";
  // The 201 characters cut from the line of 300 are gone, so this call already finds the end. The
  // narrow bReadLine would have delivered them as further pieces.
  EXPECT_EQ(file.pszReadLine(buffer, 100, &overflow, nullptr), nullptr);
  // LF ends a line only where no CR is buffered.
  text = L"x\ny\r\nz";
  Write("w", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  // The file was rewritten on disk, so the reopening must start again at its beginning and drop
  // whatever was buffered from the old content.
  ASSERT_TRUE(file.bReopen(eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, nullptr), L"x\ny");
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, nullptr), L"z");
  text = L"x\ny";
  Write("w", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  ASSERT_TRUE(file.bReopen(eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE));
  // The same "x\ny" as before, but with no CR behind it, so now the LF does end the line.
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, nullptr), L"x");
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, nullptr), L"y");
  // A separator split between two blocks.
  text = std::wstring(blockChars - 1, L'b') + L"<>" + L"rest";
  Write("w", std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  ASSERT_TRUE(file.bReopen(eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE));
  line = file.pszReadLine(buffer, 100, &overflow, L"<>");
  // The "<" closes the first block and the ">" opens the second. Neither may appear in the line,
  // so a half separator at the end of a block has to wait for the next one.
  EXPECT_EQ(std::wstring(line), std::wstring(blockChars - 1, L'b'));
  // The end of the file closes the last part even though no separator follows it.
  EXPECT_STREQ(file.pszReadLine(buffer, 100, &overflow, L"<>"), L"rest");
  EXPECT_EQ(file.pszReadLine(buffer, 100, &overflow, L"<>"), nullptr);
}

}  // namespace
