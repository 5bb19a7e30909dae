// The path value's Windows body: the running program's name is the module
// file name the system gives, whole. scripts/build-windows.sh runs these
// cases a second time from a copy of the program in a folder whose name
// passes 260 characters, where the name is read into the long form.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hostvalues/FSPath.h"
#include "runtime/HostTextServices.h"

namespace {

// The host's string allocator, which a name longer than 260 characters
// needs: this program starts no host, so the fixture puts one of its own
// in place (buffers from the C heap, with the header and the 4 bytes past
// the capacity the host's allocator gives).
class HeapStrMemAlloc final : public IStrMemAlloc {
 public:
  void Release(void* data) override { std::free(StrMemHeaderOf(data)); }
  int nAllocate(void** ppData, size_t size, uint32_t) override {
    void* block = std::malloc(sizeof(STStrMemHeader) + size + 4);
    if (block == nullptr) return 1;
    auto* header = new (block) STStrMemHeader{};
    header->refCount = 1;
    header->capacity = static_cast<uint32_t>(size);
    *ppData = header + 1;
    return 0;
  }
  int nResize(void** ppData, size_t size, uint32_t) override {
    void* fresh = nullptr;
    if (nAllocate(&fresh, size, 0) != 0) return 1;
    STStrMemHeader* old = StrMemHeaderOf(*ppData);
    STStrMemHeader* header = StrMemHeaderOf(fresh);
    header->flags = old->flags;
    header->length = old->length;
    std::memcpy(fresh, *ppData, old->capacity < size ? old->capacity : size);
    Release(*ppData);
    *ppData = fresh;
    return 0;
  }
};

class FSPathWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CInformationModule::ms_piStrMemAlloc;
    CInformationModule::ms_piStrMemAlloc = &allocator_;
  }
  void TearDown() override { CInformationModule::ms_piStrMemAlloc = previous_; }

  // The program's name as the system gives it, read whole.
  static std::wstring ProgramName() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, name.size());
    return std::wstring(name.data(), length);
  }

 private:
  HeapStrMemAlloc allocator_;
  IStrMemAlloc* previous_ = nullptr;
};

TEST_F(FSPathWinTest, TheModuleIsTheProgramsWholeFileName) {
  const std::wstring expected = ProgramName();
  CFSPath path(L"something before");
  ASSERT_TRUE(path.bGetModule());
  EXPECT_EQ(std::wstring(path.pszGet()), expected);
  EXPECT_EQ(path.nGetLength(), static_cast<int>(expected.size()));
  EXPECT_EQ(path.bIsLong(), expected.size() > static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(std::wstring(path.pszGetFileAndExtension()), L"windows_tests.exe");
}

}  // namespace
