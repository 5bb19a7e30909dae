// What exists only in the Windows builds: the DLL's life cycle under the
// loader's own calls, the drive-letter name of an open file, drive types,
// the version test and the text-conversion check that depends on it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "driver/ClientModule.h"
#include "hostvalues/DiskFile.h"
#include "runtime/STRCodePage.h"
#include "runtime/XSystem.h"
#include "windows/WindowsVersion.h"

namespace {

// The folder of this program, with its final backslash.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The driver DLL of this build, beside the program (the build script copies
// it there).
std::wstring DriverPath() {
  return ProgramFolder() + (sizeof(void*) == 8 ? L"ov220maria64.dll" : L"ov220maria.dll");
}

template <typename Function>
Function Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// ---- The DLL entry ----

TEST(DllLifeCycleTest, TheHostsEndThenTheDetachEndNothingTwice) {
  HMODULE module = LoadLibraryW(DriverPath().c_str());
  ASSERT_NE(module, nullptr) << "last error " << GetLastError();
  for (const char* name : {"CommandeComposante", "Execution", "bInitKSCalcFromVM", "bInitKSConvFromVM",
                           "bDLLCompatible", "bInitLibrary", "piQueryInterface", "TermLibrary"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  auto init = Entry<BOOL (*)(void*)>(module, "bInitLibrary");
  auto term = Entry<BOOL (*)()>(module, "TermLibrary");
  ASSERT_NE(init, nullptr);
  ASSERT_NE(term, nullptr);
  // The attach already ran bInitLibrary; the host runs it again.
  EXPECT_EQ(init(module), TRUE);
  EXPECT_EQ(term(), TRUE);
  EXPECT_EQ(term(), TRUE);
  EXPECT_NE(FreeLibrary(module), FALSE);
}

TEST(DllLifeCycleTest, TheDetachAloneEndsTheModuleAndLoadsRepeat) {
  HMODULE module = LoadLibraryW(DriverPath().c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FreeLibrary(module), FALSE);
  for (int round = 0; round < 100; ++round) {
    module = LoadLibraryW(DriverPath().c_str());
    ASSERT_NE(module, nullptr) << "round " << round << ", last error " << GetLastError();
    ASSERT_NE(FreeLibrary(module), FALSE) << "round " << round;
  }
}

// ---- Drive types and drive-letter names ----

TEST(DriveTypeTest, RootsWithOrWithoutTheirBackslashAndBlanks) {
  struct Case {
    const wchar_t* path;
    UINT type;
  };
  const Case cases[] = {
      {L"C:\\", DRIVE_FIXED},
      {L"C:", DRIVE_FIXED},          // the backslash is appended
      {L"C:\\   ", DRIVE_FIXED},     // trailing blanks go
      {L"C:   ", DRIVE_FIXED},
      {L"Q:\\", DRIVE_NO_ROOT_DIR},  // no such drive
  };
  for (const Case& c : cases) EXPECT_EQ(nGetDriveType(c.path), c.type) << static_cast<const void*>(c.path);
  // A path longer than the buffer is cut, not overrun.
  const std::wstring longPath(2000, L'x');
  EXPECT_EQ(nGetDriveType(longPath.c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

TEST(DriveTypeTest, TheErrorModeIsPutBack) {
  const UINT before = SetErrorMode(0);
  SetErrorMode(before);
  nGetDriveType(L"Q:\\");
  const UINT after = SetErrorMode(before);
  EXPECT_EQ(after, before);
}

TEST(DriveLetterNameTest, AFileOnCGivesItsDriveLetterName) {
  wchar_t folder[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  std::wstring path = folder;
  ASSERT_EQ(towupper(path[0]), L'C') << "the temporary folder is not on C:";
  path += L"ov-vfs-name.tmp";
  CDiskFile file;
  int created = 0;
  ASSERT_EQ(file.bOpen(path.c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, &created), 1);
  wchar_t name[261] = {};
  const int found = file.bGetVFSFileName(name);
  file.Close();
  DeleteFileW(path.c_str());
  ASSERT_EQ(found, 1);
  // The same file: the drive letter and the path within the volume.
  EXPECT_EQ(_wcsicmp(name, path.c_str()), 0) << std::wstring(name).size();
}

TEST(DriveLetterNameTest, AUNCNameGivesZero) {
  // The name alone decides: the file need not exist, nor be open.
  CDiskFile file;
  int created = 0;
  file.bOpen(L"\\\\server\\share\\dir\\file", eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, &created);
  wchar_t name[261] = {L'?'};
  EXPECT_EQ(file.bGetVFSFileName(name), 0);
  EXPECT_EQ(name[0], L'?');
}

// ---- The version test and the text-conversion check ----

TEST(WindowsVersionTest, TheSystemIsXPOrLater) {
  // Wine reports Windows 7 (6.1) by default.
  EXPECT_EQ(bCheckWindowsVersion(), TRUE);
  EXPECT_TRUE(bWindowsXP());
}

TEST(AnsiCompatibleTest, AskTheSystemWhetherADefaultCharacterIsNeeded) {
  struct Case {
    const wchar_t* text;
    UINT codePage;
    bool compatible;
  };
  const Case cases[] = {
      {L"\u00E9", 1252, true},       // é
      {L"\u0101", 1252, false},      // ā: no best-fit "a"
      {L"\u20AC", 1252, true},       // € is 0x80 in 1252
      {L"\U0001F600", 1252, false},  // a surrogate pair
      {L"", 1252, true},
      {L"plain", 1252, true},
      {L"\u0101", 65001, true},      // UTF-8 carries everything
      {L"\U0001F600", 65001, true},  // a surrogate pair is one character
      {L"\xD83D", 65001, false},     // a high surrogate alone is none
      {L"a\xDE00", 65001, false},    // nor a low one
      {L"\u0416", 1251, true},       // Ж in the Cyrillic page
      {L"\u0416", 1252, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bAnsiCompatible(c.text, c.codePage), c.compatible)
        << "U+" << std::hex << static_cast<unsigned>(c.text[0]) << " in " << std::dec << c.codePage;
}

// ---- Where the client library is looked for ----

// A fresh folder under the temporary folder, removed with its files.
class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    m_path = std::wstring(base) + L"ov-loader-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~ScratchFolder() {
    for (const std::wstring& file : m_files) DeleteFileW(file.c_str());
    RemoveDirectoryW(m_path.c_str());
  }
  // A copy of `source` in the folder under `name`; its full path.
  std::wstring Copy(const std::wstring& source, const wchar_t* name) {
    const std::wstring target = m_path + name;
    CopyFileW(source.c_str(), target.c_str(), FALSE);
    m_files.push_back(target);
    return target;
  }
  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
  std::vector<std::wstring> m_files;
};

TEST(ClientLibraryPlacesTest, TheCurrentDirectoryIsNeverSearched) {
  // A valid DLL of this architecture (the driver itself) under the client
  // library's name, in the current directory only.
  ScratchFolder folder;
  folder.Copy(DriverPath(), L"ovclientprobe.dll");
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_NE(SetCurrentDirectoryW(folder.Path().c_str()), FALSE);
  unsigned error = 0;
  std::string text;
  HMODULE module = ClientModule_hLoad(L"ovclientprobe.dll", nullptr, &error, &text);
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"ovclientprobe.dll"), nullptr);
  EXPECT_NE(error, 0u);
  if (module != nullptr) FreeLibrary(module);
}

TEST(ClientLibraryPlacesTest, TheDriversFolderAndAFullPlace) {
  // The driver's code is linked into this program: its folder is the
  // program's.
  const std::wstring besideDriver = ProgramFolder() + L"ovclientbeside.dll";
  ASSERT_NE(CopyFileW(DriverPath().c_str(), besideDriver.c_str(), FALSE), FALSE);
  unsigned error = 0;
  std::string text;
  HMODULE module = ClientModule_hLoad(L"ovclientbeside.dll", nullptr, &error, &text);
  EXPECT_NE(module, nullptr) << text;
  if (module != nullptr) {
    CTString name;
    ClientModule_GetFileName(module, &name);
    EXPECT_EQ(_wcsicmp(name.pszGet(), besideDriver.c_str()), 0);
    FreeLibrary(module);
  }
  DeleteFileW(besideDriver.c_str());

  ScratchFolder folder;
  folder.Copy(DriverPath(), L"ovclientplaced.dll");
  module = ClientModule_hLoad(L"ovclientplaced.dll", folder.Path().c_str(), &error, &text);
  EXPECT_NE(module, nullptr) << text;
  if (module != nullptr) FreeLibrary(module);
}

TEST(ClientLibraryPlacesTest, ALibraryOfTheOtherArchitectureIsNamed) {
  // The build script puts the other build's driver DLL beside this program.
  const std::wstring other = ProgramFolder() + L"other-architecture.dll";
  if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no DLL of the other architecture beside the program";
  unsigned error = 0;
  std::string text;
  HMODULE module = ClientModule_hLoad(L"other-architecture.dll", ProgramFolder().c_str(), &error, &text);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(error, 193u);  // ERROR_BAD_EXE_FORMAT
  EXPECT_EQ(text, "other-architecture.dll");
  if (module != nullptr) FreeLibrary(module);
}

}  // namespace
