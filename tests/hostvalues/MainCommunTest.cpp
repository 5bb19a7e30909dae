// The module's common start and end, and what the start keeps of the host's
// services, seen from inside the library.
#include <gtest/gtest.h>

#include <ovhost/HostVm.h>

#include "hostvalues/DLLExecution.h"
#include "hostvalues/MainCommun.h"
#include "hostvalues/OVVariant.h"

namespace {

// Drives the component's start and end and the library's common init and term against a simulated
// host, and checks what each side is told. StartComponent sends the start request that most cases
// begin with; the host's answers have to be set before it, because the start copies them into
// static members. The cases share process-wide state: the component pointer, the common module and
// those static members. SetUp therefore resets the host, and TearDown ends the component before it
// stops the common state. The order of the two ends matters: the host is notified only when the
// library ends while a started component is still there.
int StartComponent() {
  STStartBlock block{};
  block.formWord = 16;
  block.vmModule = ovhost::VmModuleHandle();
  return Execution(EXECUTION_START, &block);
}

// Each test leaves the component ended and the common state stopped.
class MainCommunTest : public ::testing::Test {
 protected:
  void SetUp() override { ovhost::ResetVm(); }
  // Repeats the end request until the global pointer is null, so the loop relies on the requests
  // finally dropping the component. Doing this before bTermLibraryCommon keeps the teardown from
  // notifying the host.
  void TearDown() override {
    while (gpclExecutionDLL76 != nullptr) Execution(EXECUTION_END, nullptr);
    CMainCommun76::bTermLibraryCommon();
  }
};

TEST_F(MainCommunTest, LibraryEndBeforeHostEndNotifiesOnce) {
  ASSERT_EQ(StartComponent(), 1);
  // The handle is a made-up number: it is only stored and compared here.
  ASSERT_EQ(CMainCommun76::bInitLibraryCommon(reinterpret_cast<HINSTANCE>(0x1234)), 1);
  EXPECT_EQ(CMainCommun76::ghModule, reinterpret_cast<HINSTANCE>(0x1234));
  EXPECT_EQ(CMainCommun76::bTermLibraryCommon(), 1);
  // The component was still present, so ending the library tells the host once and also drops the
  // component.
  EXPECT_EQ(ovhost::EndNotifications(), 1);
  EXPECT_EQ(gpclExecutionDLL76, nullptr);
  EXPECT_EQ(CMainCommun76::bTermLibraryCommon(), 1);
  EXPECT_EQ(ovhost::EndNotifications(), 1) << "a second end is a no-op";
  // The host's last end finds nothing left and tells nothing.
  EXPECT_EQ(Execution(EXECUTION_END, nullptr), 1);
  EXPECT_EQ(ovhost::EndNotifications(), 1);
}

TEST_F(MainCommunTest, HostEndFirstMeansNoNotification) {
  ASSERT_EQ(StartComponent(), 1);
  CMainCommun76::bInitLibraryCommon(nullptr);
  // The host ends the component itself, so the later library end has no one to tell.
  ASSERT_EQ(Execution(EXECUTION_END, nullptr), 1);
  CMainCommun76::bTermLibraryCommon();
  EXPECT_EQ(ovhost::EndNotifications(), 0);
  EXPECT_TRUE(ovhost::OtherCodesReceived().empty());
}

TEST_F(MainCommunTest, FirstInitKeepsItsModule) {
  CMainCommun76::bInitLibraryCommon(reinterpret_cast<HINSTANCE>(0x10));
  // The second call comes without an end in between and must not replace the handle.
  CMainCommun76::bInitLibraryCommon(reinterpret_cast<HINSTANCE>(0x20));
  EXPECT_EQ(CMainCommun76::ghModule, reinterpret_cast<HINSTANCE>(0x10));
}

TEST_F(MainCommunTest, ServicesAreKept) {
  // Distinct values for each service, so that two answers stored in each other's place would show.
  ovhost::Answers().productCodeExecution = 41;
  ovhost::Answers().productCodeReal = 42;
  ovhost::Answers().internalLanguage = 9;
  ovhost::Answers().options = 0xABCD;
  ASSERT_EQ(StartComponent(), 1);
  EXPECT_EQ(CInformationDLL::ms_piInfoLocale, ovhost::LocaleInformation());
  EXPECT_EQ(CInformationModule::ms_piStrMemAlloc, ovhost::StringAllocator());
  EXPECT_NE(CInformationDLL::ms_piGlobalFactory, nullptr);
  EXPECT_EQ(CInformationDLL::ms_nCodeProduitExecution, 41);
  EXPECT_EQ(CInformationDLL::ms_nCodeProduitReel, 42);
  EXPECT_EQ(CInformationDLL::ms_nLangueInterne, 9);
  EXPECT_EQ(CInformationDLL::ms_dwOptions, 0xABCDu);
  EXPECT_STREQ(CInformationDLL::ms_pszNomProduit, ovhost::Answers().productName);
  // The pointer is checked with ASSERT because the next line reads through it.
  ASSERT_NE(CInformationDLL::ms_pbMultithread, nullptr);
  EXPECT_EQ(*CInformationDLL::ms_pbMultithread, 1);
}

TEST_F(MainCommunTest, ActiveVersionIsOnlyRaisedComparedUnsigned) {
  // The rows run in order and build on each other. From 22, the answer 5 changes nothing, 30
  // raises it and 25 leaves it at 30. 0xFFFFFFF0 raises it again, where a signed comparison would
  // see -16 and refuse; 40 then stays below it.
  struct {
    uint32_t answer;
    uint32_t expected;
  } cases[] = {{5, 22}, {30, 30}, {25, 30}, {0xFFFFFFF0u, 0xFFFFFFF0u}, {40, 0xFFFFFFF0u}};
  // This static outlives a component's end, so the case sets its starting value and puts it back
  // at the bottom for the cases that follow.
  CInformationDLL::ms_dwVersionActive = 22;
  for (const auto& c : cases) {
    ovhost::Answers().activeVersion = c.answer;
    ASSERT_EQ(StartComponent(), 1);
    EXPECT_EQ(CInformationDLL::ms_dwVersionActive, c.expected) << "answer " << c.answer;
    // Ending the component makes the next row a new start, which asks the host for its version
    // again.
    Execution(EXECUTION_END, nullptr);
  }
  CInformationDLL::ms_dwVersionActive = 22;
}

TEST_F(MainCommunTest, LocaleCanBeReplaced) {
  ASSERT_EQ(StartComponent(), 1);
  IInfoLocale* original = CInformationDLL::ms_piInfoLocale;
  // Not a real object: the address is only stored and compared, and the original is put back
  // before the component ends.
  auto* other = reinterpret_cast<IInfoLocale*>(0x1000);
  EXPECT_EQ(Execution(EXECUTION_SET_LOCALE, other), 1);
  EXPECT_EQ(CInformationDLL::ms_piInfoLocale, other);
  Execution(EXECUTION_SET_LOCALE, original);
}

TEST_F(MainCommunTest, SelfStartedComponentNeverNotifies) {
  ASSERT_EQ(CBaseExecutionDLL::s_bInitialiseMoiMeme(ovhost::VmModuleHandle()), 1);
  // The list is compared in order, so both the set of services asked for and their sequence are
  // fixed.
  EXPECT_EQ(ovhost::ServicesAsked(), (std::vector<int>{9, 10, 12, 13, 15}));
  EXPECT_EQ(CBaseExecutionDLL::s_hGetHinstanceVM(), ovhost::VmModuleHandle());
  // This only marks the component as ended and leaves the global pointer set; s_TermineMoiMeme
  // below is what clears it.
  CBaseExecutionDLL::s_TermineDLL();
  EXPECT_NE(gpclExecutionDLL76, nullptr) << "a component marked ended stays";
  EXPECT_EQ(ovhost::EndNotifications(), 0);
  CBaseExecutionDLL::s_TermineMoiMeme();
  EXPECT_EQ(gpclExecutionDLL76, nullptr);
}

TEST_F(MainCommunTest, HostHelpersReachTheHostOnlyWithAComponent) {
  // Without a component the helpers answer 0 themselves, and no code reaches the host.
  EXPECT_EQ(CBaseExecutionDLL::s_DebutThread(), 0);
  EXPECT_EQ(CBaseExecutionDLL::s_bRemplitPileC(1, nullptr, 2, 3), 0);
  EXPECT_TRUE(ovhost::OtherCodesReceived().empty());
  ASSERT_EQ(StartComponent(), 1);
  CBaseExecutionDLL::s_DebutThread();
  CBaseExecutionDLL::s_FinThread();
  CBaseExecutionDLL::s_bRemplitPileC(1, nullptr, 2, 3);
  // One code for each of the three calls, in call order. The earlier calls without a component and
  // the start itself add nothing to the list.
  EXPECT_EQ(ovhost::OtherCodesReceived(), (std::vector<int>{3645, 3795, 3184}));
}

TEST_F(MainCommunTest, DumpCaptionsFallBackAndAreFreed) {
  // Called with no component started, so the captions come from the built-in French texts.
  COVVariant::InitQueryDumpRessources();
  ASSERT_NE(COVVariant::s_pszDumpKSType, nullptr);
  EXPECT_STREQ(COVVariant::s_pszDumpKSType, L"Type Kalscript");
  EXPECT_STREQ(COVVariant::s_pszDumpConvFailed_Time, L"Echec de la conversion de la valeur en heure");
  CMainCommun76::bInitLibraryCommon(nullptr);
  // The common end frees the captions and sets their pointers to null, so the code can tell that
  // they are no longer loaded.
  CMainCommun76::bTermLibraryCommon();
  EXPECT_EQ(COVVariant::s_pszDumpKSType, nullptr);
  EXPECT_EQ(COVVariant::s_pszDumpConvFailed_Time, nullptr);
}

}  // namespace
