// File-system operations on names: the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/XErrorModule76.h"
#include "support/TempFolder.h"

namespace {

// Puts the working directory back after each case.
class CurrentDirectoryReadTest : public ::testing::Test {
 protected:
  // The folder is checked here because every path the cases build starts from it; a fatal failure
  // in SetUp skips the case but not TearDown.
  void SetUp() override {
    ASSERT_NE(getcwd(m_saved, sizeof m_saved), nullptr);
    ASSERT_FALSE(m_folder.Path().empty());
  }
  // Runs before m_folder is destroyed, so the process has already left the temporary folder when
  // that member goes.
  void TearDown() override { EXPECT_EQ(chdir(m_saved), 0); }

  CTempFolder m_folder;
  char m_saved[PATH_MAX];
};

TEST_F(CurrentDirectoryReadTest, ReadsTheWorkingDirectory) {
  // The bytes C3 A9 are one character in UTF-8, so the wide result must hold the single U+00E9 and
  // not two characters.
  const std::string directory = m_folder.File("caf\xC3\xA9");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  ASSERT_EQ(chdir(directory.c_str()), 0);
  _CXErrorModule76 error;
  // Starts at error level so that XEL_NOERROR below proves the successful call resets it.
  error.SetErrorLevel(XEL_ERROR);
  wchar_t out[MAX_PATH + 1];
  ASSERT_TRUE(CDiskFile::bGetCurrentDirectory(out, &error));
  EXPECT_EQ(std::wstring(out), m_folder.WideFile("caf") + L"\u00E9");
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
  EXPECT_TRUE(CDiskFile::bGetCurrentDirectory(out, nullptr));
}

TEST_F(CurrentDirectoryReadTest, RefusesADirectoryLongerThanMaxPath) {
  std::string directory = m_folder.Path();
  // Each pass adds 101 characters and makes one level, since mkdir makes only the last part of a
  // path. The loop ends at the first length above MAX_PATH.
  while (directory.size() <= static_cast<size_t>(MAX_PATH)) {
    directory += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  }
  ASSERT_EQ(chdir(directory.c_str()), 0);
  // The marker text shows whether a refused call writes to the caller's buffer.
  wchar_t out[MAX_PATH + 1] = L"untouched";
  _CXErrorModule76 error;
  EXPECT_FALSE(CDiskFile::bGetCurrentDirectory(out, &error));
  EXPECT_STREQ(out, L"untouched");
  EXPECT_EQ(error.eGetErrorLevel(), XEL_ERROR);
  EXPECT_EQ(error.dwGetSystemErrorCode(), static_cast<DWORD>(ERANGE));
  ASSERT_EQ(error.nNumErrorId(), 1);
  EXPECT_EQ(error.nGetErrorId(0), 28307u);
  EXPECT_STREQ(error.pszGetUserMessage(), L"The current directory cannot be read.");
  EXPECT_FALSE(CDiskFile::bGetCurrentDirectory(out, nullptr));
}

}  // namespace
