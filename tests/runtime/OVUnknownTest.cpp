// The reference-counted base of the foundation's objects.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/OVUnknown.h"

namespace {

// Counts its destructions so that a test sees exactly when it dies.
class Counted : public COVUnknown {
 public:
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
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->nGetRefCount(), 0) << "a new object is uncounted";
    for (int i = 0; i < c.references; ++i) object->AddRef();
    // The return value is the number of references left: 3 become 2. At 0 the object has deleted
    // itself, and the pointer must not be used again.
    EXPECT_EQ(object->dwRelease(), c.expected);
    EXPECT_EQ(deaths, c.deleted ? 1 : 0) << c.references;
    if (!c.deleted) {
      // Only rows whose object survived come here. With 3 references the loop gets 1 and then 0,
      // which ends it and deletes the object.
      while (object->dwRelease() != 0) {
      }
      EXPECT_EQ(deaths, 1);
    }
  }
}

TEST(OVUnknownTest, CopyStartsUncounted) {
  int deaths = 0;
  // Lives on the stack, so its two references are never released: reaching 0 would delete memory
  // that did not come from new.
  Counted original(&deaths);
  original.AddRef();
  original.AddRef();
  Counted copy(original);
  EXPECT_EQ(copy.nGetRefCount(), 0);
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
  // A plain int is enough: no thread can drop the last reference, and all have been joined.
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(object->dwRelease(), 0u);
  EXPECT_EQ(deaths, 1);
}

}  // namespace
