// The module's messages as the library and the host reach them: the built
// table against its source, the host's message loader, CommandeComposante.
#include <gtest/gtest.h>

#include <ovhost/DriverLoader.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/ErrorDef76.h"
#include "runtime/ResANSI.h"
#include "runtime/accesdllres.h"
#include "messagepacker/MessageSource.h"
#include "runtime/xmalloc.h"
#include "support/Utf8Hex.h"

namespace {

// Compares the built message table with the source it was made from, then checks the lookup paths
// to it: direct loading, the host's loader and the CommandeComposante commands. The source is read
// once and kept for later calls. FakeLoader stands for the host and keeps its texts, recorded
// capacities and second answer in static members, so the fixture resets them before a test and
// uninstalls the loader after it. The last test loads the built library and calls its exported
// entry.
const std::vector<CMessageSource::STMessage>& SourceMessages() {
  static const std::vector<CMessageSource::STMessage> messages = [] {
    CMessageSource source;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns
    // the messages. The test that uses the list stops by itself if it is empty.
    EXPECT_EQ(source.bLoad(OV_MESSAGES_SOURCE_PATH, &error), 1) << error;
    return source.aGetMessages();
  }();
  return messages;
}

// A host message loader with its own texts that records how it is called.
struct FakeLoader {
  static std::map<unsigned, std::wstring> texts;
  static std::vector<int> capacities;
  static int nSecondAnswer;  // -1, or the answer of a second call (capacity other than 256)

  static int Load(unsigned id, wchar_t* buffer, int capacity) {
    // Recorded before the lookup, so calls for unknown numbers leave an entry too.
    capacities.push_back(capacity);
    auto found = texts.find(id);
    if (found == texts.end()) return 0;
    const std::wstring& text = found->second;
    size_t fits = std::min(text.size(), static_cast<size_t>(capacity));
    std::wmemcpy(buffer, text.data(), fits);  // no terminator: the loader promises none
    if (nSecondAnswer >= 0 && capacity != 256) return nSecondAnswer;
    return static_cast<int>(text.size());
  }
};
std::map<unsigned, std::wstring> FakeLoader::texts;
std::vector<int> FakeLoader::capacities;
int FakeLoader::nSecondAnswer = -1;

class ModuleMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static members keep their values from one test to the next; a leftover capacity would break
    // the exact comparisons of the call lists.
    FakeLoader::texts.clear();
    FakeLoader::capacities.clear();
    FakeLoader::nSecondAnswer = -1;
  }
  void TearDown() override { CommandeComposante(kComponentCommandSetLoadString, 0); }

  static void InstallLoader() {
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    ASSERT_EQ(CommandeComposante(kComponentCommandSetLoadString, reinterpret_cast<intptr_t>(&FakeLoader::Load)), 1);
  }
};

std::wstring Load(unsigned id, int capacity = 512) {
  // Filled with '#' so that a missing terminator shows up in the check below instead of passing by
  // chance on a zeroed buffer.
  std::vector<wchar_t> buffer(static_cast<size_t>(capacity), L'#');
  int length = DLLRES_nLoadString(&gstMyModuleInfo76, id, buffer.data(), capacity);
  // Length 0 is how a lookup reports that nothing was found; the marker text lets tests compare
  // both outcomes as strings.
  if (length == 0) return L"<none>";
  EXPECT_EQ(buffer[static_cast<size_t>(length)], L'\0') << id;
  return std::wstring(buffer.data(), static_cast<size_t>(length));
}

TEST_F(ModuleMessagesTest, EveryMessageOfTheSourceIsInTheTable) {
  const auto& messages = SourceMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(CResAnsi76::m_stRessource().nGetCount(), messages.size() + 1) << "the marker and every message";
  for (const auto& message : messages) {
    // Compared as UTF-8 because the source keeps its texts as bytes. The larger capacity leaves
    // more room, since a cut text would count as a mismatch.
    EXPECT_EQ(Utf8Of(Load(message.number, 1024)), message.text) << message.number;
    EXPECT_EQ(DLLRES_nGetUtilisation(&gstMyModuleInfo76, message.number), static_cast<int>(message.usage));
  }
}

TEST_F(ModuleMessagesTest, EveryErrorDefinitionHasItsMessage) {
  std::set<unsigned> ids;
  for (const STErrorDefinition& row : gstErrorDef76) {
    EXPECT_NE(Load(row.messageId), L"<none>") << "user error " << row.errorId;
    ids.insert(row.errorId);
  }
  EXPECT_EQ(std::size(gstErrorDef76), 91u);
  // 91 rows give 90 different numbers because one number occurs twice, so a lookup by error number
  // cannot assume a single row.
  EXPECT_EQ(ids.size(), 90u) << "29 has two rows";
  // The sum is 0 only when both 3 and 36 are absent.
  EXPECT_EQ(ids.count(3) + ids.count(36), 0u);
  EXPECT_EQ(gstMyModuleInfo76.errorDefinitions, gstErrorDef76);
  EXPECT_EQ(gstMyModuleInfo76.errorDefinitionCount, 91u);
}

TEST_F(ModuleMessagesTest, NumbersAreComparedWhole) {
  EXPECT_NE(Load(25193), L"<none>");
  // 65536 + 25193 has the same low 16 bits as 25193, so a comparison cut to 16 bits would wrongly
  // find it.
  EXPECT_EQ(Load(65536u + 25193u), L"<none>");
  EXPECT_EQ(DLLRES_nGetUtilisation(&gstMyModuleInfo76, 65536u + 25193u), -1);
  EXPECT_EQ(Load(257), L"<none>") << "the marker record is no message";
}

TEST_F(ModuleMessagesTest, LoadIsCutAtTheCapacity) {
  std::wstring whole = Load(28537);
  // Makes sure the cuts below really shorten the text.
  ASSERT_GT(whole.size(), 40u);
  wchar_t buffer[11];
  std::wmemset(buffer, L'#', 11);
  // Capacity counts the terminator: 10 gives 9 characters and a null at index 9, and index 10
  // keeps its '#'.
  EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo76, 28537, buffer, 10), 9);
  EXPECT_EQ(std::wstring(buffer), whole.substr(0, 9));
  EXPECT_EQ(buffer[10], L'#') << "nothing past the capacity";
  // With capacity 1 only the terminator fits, so the length is 0 although the message exists.
  EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo76, 28537, buffer, 1), 0);
  EXPECT_EQ(buffer[0], L'\0');
  EXPECT_EQ(DLLRES_nLoadString(&gstMyModuleInfo76, 28537, nullptr, 0), 0);
  EXPECT_EQ(DLLRES_nLoadString(nullptr, 28537, buffer, 10), 0) << "no module record";
}

TEST_F(ModuleMessagesTest, HostLoaderComesFirst) {
  EXPECT_EQ(OVM_nLoadString(25193, nullptr, 0), 0) << "no loader installed";
  wchar_t buffer[64];
  EXPECT_EQ(OVM_nLoadString(25193, buffer, 64), 0) << "no loader installed";

  FakeLoader::texts[25193] = L"host text";
  InstallLoader();
  EXPECT_EQ(Load(25193), L"host text");
  // One entry means the host was asked once, with the caller's own capacity passed through.
  EXPECT_EQ(FakeLoader::capacities, (std::vector<int>{512}));
  // The loader's 0 sends the lookup to the module's table.
  EXPECT_EQ(Load(28842), L"Module: %s, version %s");
  // Cut at the capacity like the table's texts.
  FakeLoader::texts[1] = L"0123456789abcdef";
  // The loader fills all 8 places and answers 16; the result is still 7 characters and a
  // terminator, so the loader's answer must not be used as an index unchecked.
  EXPECT_EQ(Load(1, 8), L"0123456");
  EXPECT_EQ(OVM_nLoadString(1, buffer, 64), 16);
  EXPECT_STREQ(buffer, L"0123456789abcdef");
  // A null loader removes it again.
  EXPECT_EQ(CommandeComposante(kComponentCommandSetLoadString, 0), 1);
  // Number 1 existed only in the host's texts; without the loader the table does not know it.
  EXPECT_EQ(Load(1), L"<none>");
}

TEST_F(ModuleMessagesTest, HostLoaderTwoCallProtocol) {
  wchar_t* text = nullptr;
  int length = -1;
  EXPECT_EQ(__OVM_bLoadString(5, &text, &length), 0) << "no loader installed";

  InstallLoader();
  FakeLoader::texts[5] = std::wstring(300, L'x');
  ASSERT_EQ(__OVM_bLoadString(5, &text, &length), 1);
  // The first call offers 256 characters. Its answer of 300 is larger, so a second call follows
  // with exactly that capacity. The loader writes no terminator, so the function has to add it.
  EXPECT_EQ(FakeLoader::capacities, (std::vector<int>{256, 300}));
  EXPECT_EQ(length, 300);
  EXPECT_EQ(std::wstring(text), std::wstring(300, L'x'));
  XMALLOC_Del_(text);

  FakeLoader::capacities.clear();
  FakeLoader::texts[6] = std::wstring(256, L'y');
  ASSERT_EQ(__OVM_bLoadString(6, &text, &length), 1);
  EXPECT_EQ(FakeLoader::capacities, (std::vector<int>{256})) << "256 characters fit the first call";
  EXPECT_EQ(std::wstring(text), std::wstring(256, L'y'));
  XMALLOC_Del_(text);

  // A second answer of 0 means not found; a shorter one is all that was filled.
  FakeLoader::nSecondAnswer = 280;
  ASSERT_EQ(__OVM_bLoadString(5, &text, &length), 1);
  EXPECT_EQ(length, 280);
  EXPECT_EQ(std::wcslen(text), 280u);
  XMALLOC_Del_(text);
  // The block was just freed. Starting from null lets the last check show that the two failing
  // calls hand out no pointer.
  text = nullptr;
  FakeLoader::nSecondAnswer = 0;
  EXPECT_EQ(__OVM_bLoadString(5, &text, &length), 0);
  // Number 7 already fails at the first call, while 5 above fails only at the second.
  EXPECT_EQ(__OVM_bLoadString(7, &text, &length), 0);
  EXPECT_EQ(text, nullptr);
}

TEST_F(ModuleMessagesTest, CommandeComposanteCommands) {
  wchar_t buffer[64];
  // The last field is the result. It starts at -7, which no lookup here produces, so a later look
  // tells whether the command wrote it.
  STLoadStringBlock block{sizeof(STLoadStringBlock), 28842, buffer, 64, -7};
  intptr_t length = CommandeComposante(kComponentCommandLoadString, reinterpret_cast<intptr_t>(&block));
  EXPECT_EQ(length, static_cast<intptr_t>(std::wcslen(L"Module: %s, version %s")));
  EXPECT_EQ(block.result, length);
  EXPECT_STREQ(buffer, L"Module: %s, version %s");

  block.id = 4;
  EXPECT_EQ(CommandeComposante(kComponentCommandLoadString, reinterpret_cast<intptr_t>(&block)), 0);
  EXPECT_EQ(block.result, 0);
  block.size = 16;  // too small to hold its result
  block.result = -7;
  block.id = 28842;
  EXPECT_EQ(CommandeComposante(kComponentCommandLoadString, reinterpret_cast<intptr_t>(&block)), 0);
  // The number is one that was found above, so the refusal comes from the size alone, and the
  // result field is left unwritten.
  EXPECT_EQ(block.result, -7);
  EXPECT_EQ(CommandeComposante(kComponentCommandLoadString, 0), 0);

  struct {
    intptr_t argument;
    intptr_t usage;
  } usages[] = {{25193, 0}, {4, -1}, {257, -1}, {65536 + 25193, -1}, {(intptr_t{1} << 32) + 25193, 0}};
  for (const auto& c : usages) {
    // 0 is a valid usage, so absence is -1. The argument is cut to 32 bits: 2^32 + 25193 becomes
    // 25193 and is found, while 65536 + 25193 keeps its upper bits and is not.
    EXPECT_EQ(CommandeComposante(kComponentCommandUsage, c.argument), c.usage) << c.argument;
  }
  // The command, unlike the argument, is compared whole: 2^32 + 2 must not be taken for 2.
  for (intptr_t command : {intptr_t{0}, intptr_t{1}, intptr_t{5}, (intptr_t{1} << 32) + 2, intptr_t{-1}}) {
    EXPECT_EQ(CommandeComposante(command, 25193), 0) << command;
  }
}

// Plays a component's entry point and checks the probe it is sent: command 3 with a 24-byte block,
// number 0 and no buffer. It answers 0, and the initialisation still reports 1, so only a null
// entry is refused.
intptr_t RecordingEntry(intptr_t command, intptr_t argument) {
  auto* block = reinterpret_cast<STLoadStringBlock*>(argument);
  EXPECT_EQ(command, 3);
  EXPECT_EQ(block->size, 24u);
  EXPECT_EQ(block->id, 0u);
  EXPECT_EQ(block->buffer, nullptr);
  return 0;
}

TEST_F(ModuleMessagesTest, NoSeparateMessageModule) {
  EXPECT_EQ(DLLRES_bForceInitRessource(nullptr), 0);
  EXPECT_EQ(DLLRES_bForceInitRessource(RecordingEntry), 1);
  EXPECT_EQ(DLLRES_bForceInitRessource(CommandeComposante), 1);
  EXPECT_EQ(DLLRES_bUtiliseDLLRes(), 0);
  EXPECT_EQ(ghGetRessourceHandle(), nullptr);
  EXPECT_EQ(DLLRES_pLoadResourceModule(), nullptr);
  EXPECT_EQ(DLLRES_pLoadResource(&gstMyModuleInfo76, nullptr, 1, L"x", nullptr), nullptr);
}

TEST_F(ModuleMessagesTest, ExportedEntriesOfTheBuiltLibrary) {
  ovhost::DriverLoader library(OV_DRIVER_LIBRARY_PATH);
  ASSERT_TRUE(library.IsLoaded()) << library.LoadError();
  // The symbol comes back untyped; the cast must match the signature of the exported function, or
  // the calls below are undefined.
  auto commande = reinterpret_cast<intptr_t (*)(intptr_t, intptr_t)>(library.Symbol("CommandeComposante"));
  ASSERT_NE(commande, nullptr);
  EXPECT_EQ(commande(kComponentCommandUsage, 25193), 0);
  EXPECT_EQ(commande(kComponentCommandUsage, 4), -1);
  ASSERT_NE(library.Symbol("DLLRES_pLoadResourceModule"), nullptr);
  // A real library handle changes nothing: the result is null as with a null handle.
  EXPECT_EQ(DLLRES_pLoadResource(&gstMyModuleInfo76, library.Handle(), 1, nullptr, nullptr), nullptr);
}

}  // namespace
