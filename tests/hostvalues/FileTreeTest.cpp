// Searches and whole-tree actions, inside a temporary folder only; a
// symbolic link out of the tree is never followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/XErrorModule76.h"
#include "support/TempFolder.h"

namespace {

// Runs searches, tree walks and deleters on a small real tree and checks that nothing reached
// through a symbolic link is touched. Build makes the tree and an "outside" folder beside it,
// joined by two links, and sets m_root, which the path helpers read; a later Build therefore moves
// all of them to the new root. Visit runs a walker over "tree" and returns the names it reported
// relative to that folder, so that cases compare plain sets. The deletion cases look at the disk
// through lstat and end by checking that the outside folder and its file are still there.
class FileTreeTest : public ::testing::Test {
 protected:
  // tree/ a.txt .hidden.txt b.dat sub/ c.txt deeper/ d.txt
  //       out-link -> outside/ (a folder beside the tree) file-link -> outside/kept.txt
  void SetUp() override {
    ASSERT_FALSE(m_folder.Path().empty());
    Build("r");
  }

  // Builds the tree in a new root folder of the temporary folder; the
  // helpers below then work there.
  void Build(const std::string& root) {
    // The root must be a new name on each call, because mkdir fails on a directory that exists.
    // SetUp uses "r", and the deleter case uses the deleters' names.
    m_root = m_folder.File(root);
    ASSERT_EQ(mkdir(m_root.c_str(), 0700), 0);
    // Parents come before their children, as mkdir makes one level only.
    for (const char* directory : {"tree", "tree/sub", "tree/sub/deeper", "outside"}) {
      ASSERT_EQ(mkdir(File(directory).c_str(), 0700), 0);
    }
    for (const char* file : {"tree/a.txt", "tree/.hidden.txt", "tree/b.dat", "tree/sub/c.txt",
                             "tree/sub/deeper/d.txt", "outside/kept.txt"}) {
      std::ofstream(File(file)) << "x";
    }
    ASSERT_EQ(symlink(File("outside").c_str(), File("tree/out-link").c_str()), 0);
    ASSERT_EQ(symlink(File("outside/kept.txt").c_str(), File("tree/sub/file-link").c_str()), 0);
  }

  std::string File(const std::string& name) const { return m_root + "/" + name; }
  std::wstring Name(const std::string& name) const {
    // Widens byte by byte, which is right only for ASCII paths; a UTF-8 name would come out as
    // several wrong characters.
    const std::string path = File(name);
    return std::wstring(path.begin(), path.end());
  }
  bool Exists(const std::string& name) const {
    // lstat looks at the link itself. With stat, a link whose target is gone would count as
    // absent, and a link left behind could go unnoticed.
    struct stat status {};
    return lstat(File(name).c_str(), &status) == 0;
  }
  void ExpectOutsideKept() const {
    EXPECT_TRUE(Exists("outside/kept.txt"));
    EXPECT_TRUE(Exists("outside"));
  }

  // Takes the walker as a function pointer, so the file walker and the directory walker go through
  // the same checks. The walk itself must return TRUE, so a callback that stops early cannot use
  // this helper.
  std::set<std::wstring> Visit(BOOL (*walk)(const wchar_t*, const wchar_t*, CDiskFile::PFFILETREE, DWORD_PTR, BOOL,
                                            BOOL),
                               const wchar_t* pattern, BOOL withDirectories, BOOL recurse) {
    std::set<std::wstring> seen;
    // The lambda captures nothing, as it must to convert to a plain function pointer; the set
    // reaches it through the DWORD_PTR argument.
    const auto record = [](const wchar_t* name, DWORD_PTR data) -> BOOL {
      reinterpret_cast<std::set<std::wstring>*>(data)->insert(name);
      return TRUE;
    };
    EXPECT_TRUE(walk(Name("tree").c_str(), pattern, record, reinterpret_cast<DWORD_PTR>(&seen), withDirectories,
                     recurse));
    std::set<std::wstring> relative;
    // The trailing slash is part of the cut, so a reported ".../tree/sub/c.txt" becomes
    // "sub/c.txt".
    const std::wstring root = Name("tree/");
    for (const std::wstring& name : seen) relative.insert(name.substr(root.size()));
    return relative;
  }

  CTempFolder m_folder;
  std::string m_root;
};

using Names = std::set<std::wstring>;

TEST_F(FileTreeTest, SearchAttributes) {
  CFindFile search;
  std::map<std::wstring, int> found;
  for (BOOL more = search.bFindFirst(Name("tree/*").c_str(), 0, 0, nullptr); more; more = search.bFindNext(nullptr)) {
    found[search.stGet().szName] = search.stGet().nAttributes;
  }
  // The five are a.txt, .hidden.txt, b.dat, sub and out-link: "." and ".." are not reported, and
  // file-link lies one level down in sub.
  ASSERT_EQ(found.size(), 5u);
  // The mask 0xF000 keeps the file type bits of a Unix mode: 0x4000 is a directory, 0x8000 a
  // regular file and 0xA000 a symbolic link.
  EXPECT_EQ(found[L"sub"] & 0xF000, 0x4000);
  EXPECT_EQ(found[L"a.txt"] & 0xF000, 0x8000);
  EXPECT_EQ(found[L"out-link"] & 0xF000, 0xA000) << "the link itself, not the folder it names";
  // The top bit marks a name that starts with a dot. It is the sign bit of the int, hence the cast
  // before masking.
  EXPECT_EQ(static_cast<unsigned>(found[L".hidden.txt"]) & 0x80000000u, 0x80000000u);
  EXPECT_EQ(static_cast<unsigned>(found[L"a.txt"]) & 0x80000000u, 0u);

  _CXErrorModule76 error;
  error.SetErrorLevel(XEL_ERROR);
  EXPECT_FALSE(search.bFindFirst(Name("nowhere/*").c_str(), 0, 0, &error));
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR) << "a missing directory is no error";

  // Handing a search over keeps it going.
  ASSERT_TRUE(search.bFindFirst(Name("tree/*.txt").c_str(), 0, 0x4000, nullptr));
  CFindFile target;
  // After the handover the source has no open directory, and the target goes on from the entry
  // after the first match.
  search.TransfertTo(target);
  EXPECT_EQ(search.stGet().pDir, nullptr);
  // Starts at 1 for the match bFindFirst already consumed; the target finds the other of a.txt and
  // .hidden.txt, which makes 2.
  int count = 1;
  while (target.bFindNext(nullptr)) ++count;
  EXPECT_EQ(count, 2);
}

TEST_F(FileTreeTest, Walkers) {
  EXPECT_EQ(Visit(CDiskFile::bDoOnFileTree, L"*.txt", FALSE, FALSE), (Names{L"a.txt", L".hidden.txt"}));
  EXPECT_EQ(Visit(CDiskFile::bDoOnFileTree, L"*.txt", FALSE, TRUE),
            (Names{L"a.txt", L".hidden.txt", L"sub/c.txt", L"sub/deeper/d.txt"}))
      << "the link to the outside folder is not entered";
  // Asking for directories also reports out-link, as an entry of the tree; it is still not
  // entered.
  EXPECT_EQ(Visit(CDiskFile::bDoOnFileTree, L"*", TRUE, FALSE),
            (Names{L"a.txt", L".hidden.txt", L"b.dat", L"sub", L"out-link"}));
  // The directory walker leaves out-link out, since it is a link and not a directory.
  EXPECT_EQ(Visit(CDiskFile::bDoOnDirectoryTree, L"*", TRUE, TRUE), (Names{L"sub", L"sub/deeper"}));
  // With directories switched off this walker has nothing to report, yet the walk still succeeds.
  EXPECT_EQ(Visit(CDiskFile::bDoOnDirectoryTree, L"*", FALSE, TRUE), Names{});

  // A callback that answers 0 stops the walk.
  int calls = 0;
  // Counts through the DWORD_PTR argument. The tree holds several matches, so a count of 1 shows
  // that the first FALSE ends the whole walk, which then returns FALSE too.
  const auto stop = [](const wchar_t*, DWORD_PTR data) -> BOOL {
    ++*reinterpret_cast<int*>(data);
    return FALSE;
  };
  EXPECT_FALSE(CDiskFile::bDoOnFileTree(Name("tree").c_str(), L"*", stop, reinterpret_cast<DWORD_PTR>(&calls), TRUE,
                                        TRUE));
  EXPECT_EQ(calls, 1);
}

TEST_F(FileTreeTest, EveryDeleterKeepsWhatALinkNames) {
  const struct {
    const char* name;
    std::function<BOOL(const wchar_t*)> remove;
    // True for the deleters that empty the directory but keep it, false for those that remove it
    // as well.
    bool directoryStays;
  } deleters[] = {
      {"bPurgeTree", [](const wchar_t* d) { return CDiskFile::bPurgeTree(d, nullptr); }, true},
      {"bForcePurgeTree", [](const wchar_t* d) { return CDiskFile::bForcePurgeTree(d, nullptr); }, true},
      {"_bDeltree", [](const wchar_t* d) { return CDiskFile::_bDeltree(d, nullptr); }, true},
      {"bDeleteTree", [](const wchar_t* d) { return CDiskFile::bDeleteTree(d, nullptr); }, false},
      {"bForceDeleteTree", [](const wchar_t* d) { return CDiskFile::bForceDeleteTree(d, nullptr); }, false},
      {"bDeleteTreeEvenReadOnly", [](const wchar_t* d) { return CDiskFile::bDeleteTreeEvenReadOnly(d, nullptr); },
       false},
  };
  for (const auto& deleter : deleters) {
    SCOPED_TRACE(deleter.name);
    Build(deleter.name);  // each deleter on a fresh tree
    EXPECT_TRUE(deleter.remove(Name("tree").c_str()));
    EXPECT_FALSE(Exists("tree/out-link")) << "the link goes, as a link";
    EXPECT_FALSE(Exists("tree/sub"));
    // The same check covers both kinds: the directory must remain exactly when the table says so.
    EXPECT_EQ(Exists("tree"), deleter.directoryStays);
    ExpectOutsideKept();
  }
}

TEST_F(FileTreeTest, DeletersOnALinkAndFileDeletion) {
  // The tree named by a link: purging refuses to follow it; deleting the
  // tree removes the link alone.
  _CXErrorModule76 error;
  // The refusal must be reported as an error and not pass as an empty purge, so the single error
  // number is checked too.
  EXPECT_FALSE(CDiskFile::bPurgeTree(Name("tree/out-link").c_str(), &error));
  ASSERT_EQ(error.nNumErrorId(), 1);
  EXPECT_EQ(error.nGetErrorId(0), 28127u);
  ExpectOutsideKept();
  EXPECT_TRUE(CDiskFile::bDeleteTree(Name("tree/out-link").c_str(), nullptr));
  EXPECT_FALSE(Exists("tree/out-link"));
  ExpectOutsideKept();

  // The pattern is matched against the entry's own name: file-link has no ".txt", so it stays
  // although its target is kept.txt.
  EXPECT_TRUE(CDiskFile::bForceDeleteOnFileTree(Name("tree").c_str(), L"*.txt", TRUE, nullptr));
  EXPECT_FALSE(Exists("tree/a.txt"));
  EXPECT_FALSE(Exists("tree/sub/deeper/d.txt"));
  EXPECT_TRUE(Exists("tree/b.dat"));
  EXPECT_TRUE(Exists("tree/sub/file-link"));
  ExpectOutsideKept();
  // The error object still holds the refused purge from above, so ENOENT also shows that a new
  // failure replaces the old system code.
  EXPECT_FALSE(CDiskFile::bDeleteTree(Name("nowhere").c_str(), &error));
  EXPECT_EQ(error.dwGetSystemErrorCode(), static_cast<DWORD>(ENOENT));
}

}  // namespace
