// Loading and binding the client library: the real one, a file that does not
// exist, and test-only stand-ins that each lack one entry point.
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "driver/GVError.h"
#include "driver/GVFunctionLoader.h"
#include "support/AsciiText.h"

namespace {

bool Contains(const wchar_t* text, const wchar_t* part) { return text != nullptr && wcsstr(text, part) != nullptr; }

// Empty when getcwd fails, for example because the path does not fit the buffer.
std::string WorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The entry points in binding order, each with whether it holds its default.
struct EntryState {
  const char* name;
  bool isDefault;
};
// A snapshot of the bindings at the time of the call, so it has to be taken again after each load
// or unload.
std::vector<EntryState> Entries() {
  std::vector<EntryState> entries;
// Expanded once for each entry in the two lists. For mysql_init it adds the name "mysql_init" and
// whether g_pfn_mysql_init still equals &DefaultError_mysql_init; the result and parameter types
// go unused.
#define OVTEST_ENTRY(name, result, parameters) entries.push_back({#name, g_pfn_##name == &DefaultError_##name});
  OV_CLIENT_REQUIRED_ENTRIES(OVTEST_ENTRY)
  OV_CLIENT_OPTIONAL_ENTRIES(OVTEST_ENTRY)
#undef OVTEST_ENTRY
  return entries;
}

class GVFunctionLoaderTest : public ::testing::Test {
 protected:
  // The loader and the entry pointers are global to the process, so each test starts from the
  // unbound state and leaves it behind. g_Term therefore also runs when nothing is loaded.
  void SetUp() override { CGVFunctionLoader::g_Term(); }
  void TearDown() override { CGVFunctionLoader::g_Term(); }

  CGVError error_;
  CTString libraryFile_;
};

TEST_F(GVFunctionLoaderTest, RealLibraryBindsEveryEntryPoint) {
  // A null name leaves the choice of library to the loader.
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, nullptr, 0), 1) << error_.pszGetError();
  EXPECT_EQ(error_.dwGetErrorId(), 0u);
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 1);
  for (const EntryState& entry : Entries()) EXPECT_FALSE(entry.isDefault) << entry.name;
  EXPECT_TRUE(Contains(libraryFile_.pszGet(), L"libmariadb.so")) << libraryFile_.pszGet();
  // Empty rather than null when the library was not loaded from a given directory.
  EXPECT_STREQ(g_pclGVFunctionLoader->pszGetDirectory(), L"");
  // A bound entry reaches the library itself.
  const char* version = g_pfn_mysql_get_client_info();
  ASSERT_NE(version, nullptr);
  EXPECT_NE(version[0], '\0');
}

TEST_F(GVFunctionLoaderTest, UnbindingReturnsToTheDefaults) {
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, L"libmariadb.so", 0), 1);
  CGVFunctionLoader::g_Term();
  // Unbinding removes the loader object itself, whereas a failed load keeps it, as the
  // missing-file test shows.
  EXPECT_EQ(g_pclGVFunctionLoader, nullptr);
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 0);
  for (const EntryState& entry : Entries()) EXPECT_TRUE(entry.isDefault) << entry.name;
  try {
    // The default throws the entry's name as a CTString. FAIL is reached only if it returns, and
    // an exception of another type also fails the test, since nothing here catches it.
    g_pfn_mysql_init(nullptr);
    FAIL() << "the default function returned";
  } catch (const CTString& name) {
    EXPECT_STREQ(name.pszGet(), L"mysql_init");
  }
}

TEST_F(GVFunctionLoaderTest, OverlongNameIsRefusedNotCut) {
  // Cut to its first 260 characters, this name would be that of another file.
  std::wstring name = L"/tmp/" + std::wstring(300, L'd') + L"/libmariadb.so";
  // The name is 5 + 300 + 14 = 319 characters long.
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, name.c_str(), 0), 0);
  EXPECT_EQ(error_.dwGetErrorId(), 27u);
  // The id is 27, the same as for a missing file, so only the system message tells the two apart.
  EXPECT_TRUE(Contains(error_.pclGetXError()->pszGetSystemErrorMessage(), L"longer than"))
      << error_.pclGetXError()->pszGetSystemErrorMessage();
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 0);
}

TEST_F(GVFunctionLoaderTest, MissingFileIsUserError27) {
  const wchar_t* name = L"/nonexistent-directory/libnothing-here.so";
  std::string before = WorkingDirectory();
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, name, 0), 0);
  // The directory must be unchanged after a failed load too, not only after a successful one.
  EXPECT_EQ(WorkingDirectory(), before);
  EXPECT_EQ(error_.dwGetErrorId(), 27u);
  EXPECT_EQ(error_.eGetErrorType(), GV_ERRORTYPE_GENERAL);
  CXError* report = error_.pclGetXError();
  EXPECT_TRUE(Contains(report->pszGetUserMessage(), L"MariaDB"));
  EXPECT_TRUE(Contains(report->pszGetUserMessage(), name));
  EXPECT_TRUE(Contains(report->pszGetUserMessage(), L"64"));
  EXPECT_TRUE(Contains(report->pszGetDebugMessage(), L"IERIREZEZ=9.1"));
  // The platform loader's own text says why.
  EXPECT_TRUE(Contains(report->pszGetSystemErrorMessage(), L"libnothing-here.so"))
      << report->pszGetSystemErrorMessage();
  EXPECT_TRUE(Contains(report->pszGetSystemErrorMessage(), L"No such file"));
  // The loader stays, without a library; the next open tries again.
  ASSERT_NE(g_pclGVFunctionLoader, nullptr);
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 0);
  // Reports add up in the error object, so it is emptied before the next attempt.
  error_.Reset();
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, nullptr, 0), 1);
}

TEST_F(GVFunctionLoaderTest, MissingRequiredEntryIsUserError37) {
  std::string path = OVTEST_CLIENT_WITHOUT_mysql_fetch_row;
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, AsciiWiden(path).c_str(), 0), 0);
  EXPECT_EQ(error_.dwGetErrorId(), 37u);
  EXPECT_TRUE(Contains(error_.pclGetXError()->pszGetUserMessage(), L"mysql_fetch_row"));
  // 9.2 marks a failure while binding; a file that cannot be loaded reports 9.1.
  EXPECT_TRUE(Contains(error_.pclGetXError()->pszGetDebugMessage(), L"IERIREZEZ=9.2"));
  // Nothing of it stays: not loaded, every entry back at its default, so
  // that the next open can load another library.
  EXPECT_EQ(CGVFunctionLoader::g_bLoaded(), 0);
  EXPECT_STREQ(libraryFile_.pszGet(), L"");
  // Entries bound before the gap was found must go back as well; otherwise they would point into a
  // library that is no longer in use.
  for (const EntryState& entry : Entries()) EXPECT_TRUE(entry.isDefault) << entry.name;
  error_.Reset();
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, L"libmariadb.so", 0), 1)
      << error_.pszGetError();
  for (const EntryState& entry : Entries()) EXPECT_FALSE(entry.isDefault) << entry.name;
}

// Unloading lets the library end its own process-wide state first.
TEST_F(GVFunctionLoaderTest, UnloadingCallsTheLibrarysEnd) {
  unsetenv("OVTEST_CLIENT_END_CALLED");
  std::string path = OVTEST_CLIENT_WITHOUT_mysql_ssl_set;
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, AsciiWiden(path).c_str(), 0), 1)
      << error_.pszGetError();
  // Loading alone must not set it. An environment variable serves as the mark because it can still
  // be read after the library is gone.
  EXPECT_EQ(std::getenv("OVTEST_CLIENT_END_CALLED"), nullptr);
  CGVFunctionLoader::g_Term();
  EXPECT_NE(std::getenv("OVTEST_CLIENT_END_CALLED"), nullptr) << "the library's end did not run";
}

#if defined(__SANITIZE_ADDRESS__)
// The real library, started by a handle and unloaded, leaves no memory
// behind (its end frees what its start took for the process).
TEST_F(GVFunctionLoaderTest, LoadStartAndUnloadLeaveNoLeak) {
  // Each round starts and ends the library anew, so a reload after an unload is covered as well.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, nullptr, 0), 1)
        << error_.pszGetError();
    MYSQL* handle = g_pfn_mysql_init(nullptr);
    ASSERT_NE(handle, nullptr);
    // Closed before g_Term, because the function that frees the handle lives in the library.
    g_pfn_mysql_close(handle);
    CGVFunctionLoader::g_Term();
  }
  // The check answers nonzero on a leak without ending the process. It looks at the whole process,
  // so memory leaked by tests that ran earlier counts as well.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak check found memory the library left";
}
#endif

TEST_F(GVFunctionLoaderTest, MissingOptionalEntryKeepsItsThrowingDefault) {
  std::string path = OVTEST_CLIENT_WITHOUT_mysql_ssl_set;
  std::string before = WorkingDirectory();
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, AsciiWiden(path).c_str(), 0), 1)
      << error_.pszGetError();
  EXPECT_EQ(WorkingDirectory(), before) << "loading from a directory leaves the working directory alone";
  EXPECT_EQ(error_.dwGetErrorId(), 0u);
  EXPECT_STREQ(libraryFile_.pszGet(), AsciiWiden(path).c_str());
  // The slash is kept: for /a/b/lib.so the expected directory is /a/b/.
  std::string directory = path.substr(0, path.rfind('/') + 1);
  EXPECT_STREQ(g_pclGVFunctionLoader->pszGetDirectory(), AsciiWiden(directory).c_str());
  // The stand-in has no TLS and none of the later optional entries.
  const std::set<std::string> absent = {"mysql_ssl_set", "mysql_get_ssl_cipher", "mysql_send_query",
                                        "mysql_read_query_result", "mysql_get_socket",
                                        "mysql_warning_count", "mysql_thread_id"};
  for (const EntryState& entry : Entries())
    EXPECT_EQ(entry.isDefault, absent.count(entry.name) == 1) << entry.name;
  try {
    g_pfn_mysql_ssl_set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    FAIL() << "the default function returned";
  } catch (const CTString& name) {
    EXPECT_STREQ(name.pszGet(), L"mysql_ssl_set");
  }
}

TEST_F(GVFunctionLoaderTest, ReloadByBareNameForgetsTheEarlierDirectory) {
  std::string path = OVTEST_CLIENT_WITHOUT_mysql_ssl_set;
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, AsciiWiden(path).c_str(), 0), 1)
      << error_.pszGetError();
  // Makes sure there is a directory to forget; otherwise the final check would prove nothing.
  ASSERT_STRNE(g_pclGVFunctionLoader->pszGetDirectory(), L"");
  // No g_Term in between: a second call with another name replaces the library already loaded.
  ASSERT_EQ(CGVFunctionLoader::g_bInitNative(&error_, &libraryFile_, L"libmariadb.so", 0), 1)
      << error_.pszGetError();
  EXPECT_STREQ(g_pclGVFunctionLoader->pszGetDirectory(), L"") << "the library now comes from the search path";
}

TEST_F(GVFunctionLoaderTest, FailureWithoutAnErrorObjectIsOnlyAResult) {
  // Both failures are tried with null for the error and for the file name: a file that does not
  // exist, then a library without a required entry.
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(nullptr, nullptr, L"/nonexistent-directory/libnothing.so", 0), 0);
  std::string path = OVTEST_CLIENT_WITHOUT_mysql_fetch_row;
  EXPECT_EQ(CGVFunctionLoader::g_bInitNative(nullptr, nullptr, AsciiWiden(path).c_str(), 0), 0);
}

}  // namespace
