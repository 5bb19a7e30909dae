// The reference-counted base and the stream enumerations.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <thread>
#include <vector>

#include "hostvalues/OVUnknown.h"
#include "hostvalues/XStream.h"

namespace {

// Counts its destructions so that a test sees exactly when it dies.
class Counted : public COVUnknown {
 public:
  // The counter belongs to the test and must outlive the object, because the destructor writes
  // through this raw pointer.
  explicit Counted(int* deaths) : m_deaths(deaths) {}
  ~Counted() override { ++*m_deaths; }

 private:
  int* m_deaths;
};

TEST(OVUnknownTest, ReleaseTable) {
  struct {
    int references;
    DWORD expected;
    bool deleted;
  } cases[] = {{1, 0, true}, {3, 2, false}, {2, 1, false}};
  for (const auto& c : cases) {
    int deaths = 0;
    // Created with new because the last dwRelease deletes the object; it must not be touched after
    // a release that returns 0.
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->nGetRefCount(), 0) << "a new object is uncounted";
    for (int i = 0; i < c.references; ++i) object->AddRef();
    EXPECT_EQ(object->dwRelease(), c.expected);
    EXPECT_EQ(deaths, c.deleted ? 1 : 0) << c.references;
    if (!c.deleted) {
      // Drains the references left over so that the object dies within its case. With 3 references
      // the first release returned 2, so this loop sees 1, then 0, and stops.
      while (object->dwRelease() != 0) {
      }
      EXPECT_EQ(deaths, 1);
    }
  }
}

TEST(OVUnknownTest, CopyStartsUncounted) {
  int deaths = 0;
  // Both objects live on the stack, so their counts must never be released down to zero: that
  // would delete memory that new did not hand out. The scope destroys them instead.
  Counted original(&deaths);
  original.AddRef();
  original.AddRef();
  Counted copy(original);
  EXPECT_EQ(copy.nGetRefCount(), 0);
  // The original holds two references here, so a count copied along with the contents would show
  // as 2.
  copy = original;
  EXPECT_EQ(copy.nGetRefCount(), 0) << "assignment copies contents, not holders";
}

TEST(OVUnknownTest, ConcurrentReferencesDeleteOnce) {
  int deaths = 0;
  auto* object = new Counted(&deaths);
  object->AddRef();  // the test's own reference keeps it alive while threads work
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([object] {
      for (int i = 0; i < 10000; ++i) {
        object->AddRef();
        object->dwRelease();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The counter is a plain int, read only after the joins. The 40000 pairs of AddRef and dwRelease
  // cancel out and leave just the test's own reference.
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(object->dwRelease(), 0u);
  EXPECT_EQ(deaths, 1);
}

TEST(XStreamTest, EnumeratorsAreTheSystemValues) {
#ifdef _WIN32
  // GENERIC_READ has the top bit set, so both sides are brought to the same unsigned type before
  // they are compared.
  EXPECT_EQ(static_cast<DWORD>(eACCESS_READ), static_cast<DWORD>(GENERIC_READ));
  EXPECT_EQ(static_cast<DWORD>(eACCESS_WRITE), static_cast<DWORD>(GENERIC_WRITE));
  EXPECT_EQ(static_cast<DWORD>(eACCESS_READWRITE), static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(eSHARE_DENYWRITE, FILE_SHARE_READ);
  EXPECT_EQ(eSHARE_EXCLUSIVE, 0);
  EXPECT_EQ(eSHARE_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(eCREATE_EXISTING, OPEN_EXISTING);
  EXPECT_EQ(eCREATE_OPENALWAYS, OPEN_ALWAYS);
  EXPECT_EQ(eCREATE_ALWAYS, CREATE_ALWAYS);
#else
  EXPECT_EQ(eACCESS_READ, O_RDONLY);
  EXPECT_EQ(eACCESS_WRITE, O_WRONLY);
  EXPECT_EQ(eACCESS_READWRITE, O_RDWR);
  // Sharing is expressed here as fcntl lock types: a read lock admits other readers, a write lock
  // admits nobody, and F_UNLCK stands for no lock.
  EXPECT_EQ(eSHARE_DENYWRITE, F_RDLCK);
  EXPECT_EQ(eSHARE_EXCLUSIVE, F_WRLCK);
  EXPECT_EQ(eSHARE_ALL, F_UNLCK);
  EXPECT_EQ(eCREATE_OPENALWAYS, O_CREAT);
  EXPECT_EQ(eCREATE_ALWAYS, O_CREAT | O_TRUNC);
  EXPECT_EQ(eFLAG_DIRECTORY, O_DIRECTORY);
#endif
  EXPECT_EQ(eSEEK_BEGIN, SEEK_SET);
  EXPECT_EQ(eSEEK_CURRENT, SEEK_CUR);
  EXPECT_EQ(eSEEK_END, SEEK_END);
}

}  // namespace
