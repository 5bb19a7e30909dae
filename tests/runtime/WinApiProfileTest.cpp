// Profile files read and written inside a temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiProfile.h"
#include "support/TempFolder.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
  // folder path.
  void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

  void Put(const std::string& bytes) {
    // Binary mode keeps \r\n and \n as given; the tests tell them apart.
    FILE* file = fopen(m_folder.File("test.ini").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  std::string Content() const {
    std::string bytes;
    FILE* file = fopen(m_folder.File("test.ini").c_str(), "rb");
    // A marker instead of an empty string, so that a missing file differs from an empty one.
    if (file == nullptr) return "<missing>";
    // An int, so that the byte 0xFF, which starts the UTF-16 file below, is not taken for EOF.
    int ch;
    while ((ch = fgetc(file)) != EOF) bytes += static_cast<char>(ch);
    fclose(file);
    return bytes;
  }
  std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue = L"<default>",
                    DWORD size = 64, DWORD* result = nullptr) {
    // Four characters more than the size told to the function. They must still be '#' afterwards,
    // which shows that nothing was written past the buffer.
    std::wstring out(size + 4, L'#');
    const DWORD length = GetPrivateProfileStringW(section, key, defaultValue, out.data(), size, File());
    if (result != nullptr) *result = length;
    EXPECT_EQ(out.find_first_not_of(L'#', size), std::wstring::npos) << "written past the buffer";
    // Cuts at the first null, so the '#' filling behind the value does not take part in
    // comparisons.
    return std::wstring(out.c_str());
  }
  BOOL Write(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    return WritePrivateProfileStringW(section, key, value, File());
  }
  // The pointer refers to m_name and holds only until the next call or the end of the fixture.
  const wchar_t* File() {
    m_name = m_folder.WideFile("test.ini");
    return m_name.c_str();
  }

  CTempFolder m_folder;
  std::wstring m_name;
};

TEST_F(ProfileTest, ReadsValuesInTheirVariants) {
  // The lines differ in what surrounds the names. Blanks around a key and before its value are
  // dropped, those at the end of the value stay: "two words  " has 11 characters. Blanks before
  // '[' are skipped but those inside the brackets belong to the name, so " Second" is found and
  // "Second" is not. A line starting with ':' is a comment.
  Put("[First]\r\n"
      "plain=1\r\n"
      "spaced   =   two words  \r\n"
      "tabbed\t= 3\r\n"
      ":plain = comment\r\n"
      "empty =\r\n"
      "  [ Second]\n"
      "plain = other\n"
      "keyonly\n"
      "last = end");
  struct SCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
    DWORD result;
  };
  const SCase cases[] = {
      {L"First", L"plain", L"1", 1},
      {L"FIRST", L"PLAIN", L"1", 1},                    // names ignore case
      {L"First", L"spaced", L"two words  ", 11},
      {L"First", L"tabbed", L"3", 1},
      {L"First", L"empty", L"", 0},                     // found, empty
      {L"First", L"missing", L"<default>", 9},
      {L"First", L"plai", L"<default>", 9},             // a key is a whole name
      {L" Second", L"plain", L"other", 5},
      {L" Second", L"last", L"end", 3},                 // no line end at the end of the file
      {L"Second", L"plain", L"<default>", 9},
      {L"Third", L"plain", L"<default>", 9},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.key);
    // Preset to a length that no row expects, so a result that was not stored shows up.
    DWORD result = 99;
    EXPECT_EQ(Read(test.section, test.key, L"<default>", 64, &result), test.expected);
    EXPECT_EQ(result, test.result);
  }
  DWORD result = 99;
  // A null default acts as an empty one: length 0 and an empty string.
  EXPECT_EQ(Read(L"First", L"missing", nullptr, 64, &result), L"");
  EXPECT_EQ(result, 0u);
}

TEST_F(ProfileTest, ListsSectionsAndKeysAsFarAsTheRoomAllows) {
  Put("[A]\nx = 1\n:c = 0\n\ny  = 2\n[B]\n[C]\nz=3\n");
  // A null section lists the section names, and a null key the keys of one section, each name
  // followed by \r\n. Comment lines and empty lines are left out.
  EXPECT_EQ(Read(nullptr, nullptr), L"A\r\nB\r\nC\r\n");
  EXPECT_EQ(Read(L"a", nullptr), L"x\r\ny\r\n");
  // A section without keys gives an empty list; only a section that does not exist gives the
  // default.
  EXPECT_EQ(Read(L"B", nullptr), L"");
  EXPECT_EQ(Read(L"D", nullptr), L"<default>");
  DWORD result = 0;
  // Room for 5 means 4 characters and the terminator: A, \r, \n and B. The returned length leaves
  // the terminator out.
  EXPECT_EQ(Read(nullptr, nullptr, nullptr, 5, &result), L"A\r\nB");
  EXPECT_EQ(result, 4u);
}

// The size includes the terminator: with 4, abcdef becomes abc and 3 is returned; with 1, only the
// terminator fits. A default is cut in the same way.
TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  Put("[S]\nk = abcdef\n");
  DWORD result = 0;
  EXPECT_EQ(Read(L"S", L"k", nullptr, 4, &result), L"abc");
  EXPECT_EQ(result, 3u);
  EXPECT_EQ(Read(L"S", L"k", nullptr, 1, &result), L"");
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Read(L"S", L"missing", L"defaults", 4, &result), L"def");
  EXPECT_EQ(result, 3u);
  wchar_t untouched = L'#';
  // With size 0 not even a terminator may be written, so the single character must stay as it was.
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"k", nullptr, &untouched, 0, File()), 0u);
  EXPECT_EQ(untouched, L'#');
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  EXPECT_EQ(Read(L"S", L"k"), L"<default>");
  // The result is unsigned, so a negative default comes back wrapped and has to be cast for the
  // comparison.
  EXPECT_EQ(GetPrivateProfileInt(L"S", L"k", -7, File()), static_cast<UINT>(-7));
  // Reading must not create the file.
  EXPECT_EQ(Content(), "<missing>");
}

TEST_F(ProfileTest, WritesKeysAndSections) {
  struct SCase {
    const char* name;
    std::string before;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    std::string after;
  };
  // A written line has the form "key = value" with a plain \n, even in a file with \r\n; the other
  // lines keep their bytes. A replaced key takes the caller's spelling, while the section line
  // keeps its own. New keys go before the empty lines that close a section, and a last line
  // without an end gets one first. A null value removes the key, and a null key removes the
  // section with its trailing empty line, whatever the value is.
  const SCase cases[] = {
      {"new file", "", L"S", L"k", L"v", "[S]\nk = v\n"},
      {"replace", "[S]\r\nk=old\r\nj = 1\r\n", L"S", L"k", L"new", "[S]\r\nk = new\nj = 1\r\n"},
      {"replace ignoring case", "[s]\nKEY = 1\n", L"S", L"key", L"2", "[s]\nkey = 2\n"},
      {"insert before the empty line", "[A]\nx = 1\n\n[B]\ny = 2\n", L"A", L"z", L"3",
       "[A]\nx = 1\nz = 3\n\n[B]\ny = 2\n"},
      {"insert before the next section", "[A]\nx = 1\n[B]\n", L"A", L"z", L"3", "[A]\nx = 1\nz = 3\n[B]\n"},
      {"insert at the end", "[A]\nx = 1", L"A", L"z", L"3", "[A]\nx = 1\nz = 3\n"},
      {"new section", "[A]\nx = 1", L"B", L"y", L"2", "[A]\nx = 1\n[B]\ny = 2\n"},
      {"remove a key", "[A]\nx = 1\ny = 2\n", L"A", L"x", nullptr, "[A]\ny = 2\n"},
      {"remove a missing key", "[A]\nx = 1\n", L"A", L"q", nullptr, "[A]\nx = 1\n"},
      {"remove a section", "[A]\nx = 1\n\n[B]\ny = 2\n", L"a", nullptr, nullptr, "[B]\ny = 2\n"},
      {"remove the last section", "[A]\nx = 1\n[B]\ny = 2\n", L"B", nullptr, L"ignored", "[A]\nx = 1\n"},
      {"comments are not keys", "[A]\n:x = 1\n", L"A", L":x", L"2", "[A]\n:x = 1\n:x = 2\n"},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.before.empty()) {
      // An empty "before" stands for no file at all, so this also clears what the previous row
      // left behind.
      remove(m_folder.File("test.ini").c_str());
    } else {
      Put(test.before);
    }
    EXPECT_TRUE(Write(test.section, test.key, test.value));
    EXPECT_EQ(Content(), test.after);
  }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  ASSERT_TRUE(Write(L"Connexion", L"Serveur", L"localhost"));
  ASSERT_TRUE(Write(L"Connexion", L"Port", L"3306"));
  ASSERT_TRUE(Write(L"Autre", L"Nom", L"caf\u00E9"));
  EXPECT_EQ(Read(L"Connexion", L"Serveur"), L"localhost");
  EXPECT_EQ(GetPrivateProfileInt(L"Connexion", L"Port", 0, File()), 3306u);
  EXPECT_EQ(Read(L"Autre", L"Nom"), L"caf\u00E9");
  // The accented letter is stored as the single byte E9, and sections and keys stand in the order
  // in which they were written.
  EXPECT_EQ(Content(), "[Connexion]\nServeur = localhost\nPort = 3306\n[Autre]\nNom = caf\xE9\n");
  EXPECT_FALSE(Write(nullptr, L"k", L"v"));
}

TEST_F(ProfileTest, Utf16FilesStayUtf16) {
  // The length is given because the literal contains null bytes: 12 UTF-16 units make 24 bytes,
  // the byte order mark included. The units D83D and DE00 form one surrogate pair, read back as
  // the single character U+1F600.
  const std::string utf16("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x3D\xD8\x00\xDE\r\0\n\0", 24);
  Put(utf16);
  EXPECT_EQ(Read(L"S", L"k"), L"\U0001F600");
  ASSERT_TRUE(Write(L"S", L"j", L"\u00E9"));
  // The old bytes stay as they are and the new line follows in the same encoding: j, blank, =,
  // blank, the letter and \n, six units or 12 bytes.
  EXPECT_EQ(Content(), utf16 + std::string("j\0 \0=\0 \0\xE9\0\n\0", 12));
  EXPECT_EQ(Read(L"S", L"j"), L"\u00E9");
}

TEST_F(ProfileTest, NarrowFormsUseCodePageZero) {
  const std::string file = m_folder.File("narrow.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S\xE9", "k", "caf\xE9", file.c_str()));
  char out[16];
  EXPECT_EQ(GetPrivateProfileStringA("s\xE9", "K", "", out, sizeof out, file.c_str()), 4u);
  EXPECT_STREQ(out, "caf\xE9");
  // The cut works for the narrow form too: size 3 leaves two characters and the terminator.
  EXPECT_EQ(GetPrivateProfileStringA("S\xE9", "k", "", out, 3, file.c_str()), 2u);
  EXPECT_STREQ(out, "ca");
  EXPECT_EQ(GetPrivateProfileStringA("S\xE9", "missing", nullptr, out, sizeof out, file.c_str()), 0u);
  EXPECT_STREQ(out, "");
  // Widens byte by byte, which is right only for ASCII paths. The wide read that follows shows
  // that both forms work on the same file contents.
  const std::wstring wide(file.begin(), file.end());
  wchar_t wideOut[8];
  EXPECT_EQ(GetPrivateProfileString(L"S\u00E9", L"k", nullptr, wideOut, 8, wide.c_str()), 4u);
  EXPECT_STREQ(wideOut, L"caf\u00E9");
}

TEST_F(ProfileTest, TooLongNamesAreRefused) {
  // The file name alone has MAX_PATH letters, so the full path is over the limit whatever the
  // folder is. Writing fails, while reading falls back to the default.
  const std::wstring name = m_folder.WideFile("") + std::wstring(MAX_PATH, L'n');
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", name.c_str()));
  wchar_t out[16];
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"k", L"dflt", out, 16, name.c_str()), 4u);
  EXPECT_STREQ(out, L"dflt");
}

TEST_F(ProfileTest, BackslashesReadAsSlashes) {
  // Content opens the path with slashes, so it finds the text only if the backslashes were turned
  // into slashes before the file was created.
  std::wstring name = m_folder.WideFile("test.ini");
  for (wchar_t& ch : name)
    if (ch == L'/') ch = L'\\';
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"v", name.c_str()));
  EXPECT_EQ(Content(), "[S]\nk = v\n");
}

// Checks just the shape of the path, since the home directory differs between machines: it is
// absolute and ends in the ten characters of /.KVR.conf. Room for 5 cannot even hold that ending,
// so the call must fail.
TEST(DefaultProfileTest, LivesInTheHomeDirectory) {
  wchar_t path[MAX_PATH + 1];
  ASSERT_TRUE(bGetKVRCONFPath(path, MAX_PATH + 1));
  const std::wstring text(path);
  EXPECT_EQ(text[0], L'/');
  EXPECT_EQ(text.substr(text.size() - 10), L"/.KVR.conf");
  EXPECT_FALSE(bGetKVRCONFPath(path, 5));
}

}  // namespace
