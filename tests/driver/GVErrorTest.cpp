// The driver's error object: the first report is the main error, later ones
// its sub-errors; what the host reads through IGVError.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "driver/GVError.h"
#include "runtime/UserErrors.h"

namespace {

// A text as a test compares it, null told apart from empty.
std::wstring Shown(const wchar_t* text) { return text != nullptr ? L"[" + std::wstring(text) + L"]" : L"null"; }

bool Contains(const wchar_t* text, const wchar_t* part) { return text != nullptr && wcsstr(text, part) != nullptr; }

TEST(GVErrorTest, FreshObjectReportsNothing) {
  CGVError error;
  EXPECT_EQ(error.dwGetErrorId(), 0u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE);
  EXPECT_EQ(error.eGetErrorLevel(), GV_ERRORLEVEL_NONE);
  EXPECT_EQ(error.pszGetLogicalTableName(), nullptr);
  EXPECT_EQ(error.pszGetItemName(), nullptr);
  EXPECT_EQ(error.pclGetXError()->nGetNbSubError(), 0);
}

TEST(GVErrorTest, LaterReportsBecomeSubErrors) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_DUPLICATE, 5, 1, nullptr, kUserErrorUnknownConnection, L"first connection");
  error.AddError(GV_ERRORTYPE_LOCK, 5, 2, nullptr, kUserErrorUnknownConnection, L"second connection");
  EXPECT_EQ(error.dwGetErrorId(), 14u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_DUPLICATE) << "the first type stays";
  CXError* main = error.pclGetXError();
  ASSERT_EQ(main->nGetNbSubError(), 1);
  EXPECT_TRUE(Contains(main->pszGetUserMessage(), L"first connection"));
  EXPECT_TRUE(Contains(main->pszGetUserMessage(), L"second connection"))
      << "the first sub-error's message extends the main one";
  EXPECT_TRUE(Contains(main->pszGetDebugMessage(), L"IERIREZEZ=5.1\r\nModule=<RIREZEZ>\r\nVersion=<22.0.2.0>"));
  EXPECT_TRUE(Contains(main->pclGetSubError(0)->pszGetDebugMessage(), L"IERIREZEZ=5.2"));
  const void* code = nullptr;
  ASSERT_TRUE(main->bGetInfo(EIT_NATIVECODE, &code));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(code), 14u);
}

TEST(GVErrorTest, AddErrorFirstPutsTheNewErrorInFront) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"earlier");
  error.AddErrorFirst(GV_ERRORTYPE_NOTSUPPORTED, 5, 6, nullptr, 8);
  EXPECT_EQ(error.dwGetErrorId(), 8u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  CXError* main = error.pclGetXError();
  ASSERT_EQ(main->nGetNbSubError(), 1);
  EXPECT_EQ(main->pclGetSubError(0)->nGetUserErrorCode(), kUserErrorUnknownConnection);
  std::wstring message = main->pszGetUserMessage();
  size_t separator = message.find(L"\r\n");
  ASSERT_NE(separator, std::wstring::npos);
  EXPECT_NE(message.find(L"earlier", separator), std::wstring::npos) << "the earlier message follows";
}

TEST(GVErrorTest, ResetEmptiesEverything) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"name");
  error.SetInfoNames(L"customers", L"id");
  EXPECT_STREQ(error.pszGetLogicalTableName(), L"customers");
  EXPECT_STREQ(error.pszGetItemName(), L"id");
  error.Reset();
  EXPECT_EQ(error.dwGetErrorId(), 0u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NONE);
  EXPECT_EQ(error.pszGetLogicalTableName(), nullptr);
}

TEST(GVErrorTest, ItemNameNeedsATableName) {
  struct {
    const wchar_t* table;
    const wchar_t* item;
    const wchar_t* expectedTable;
    const wchar_t* expectedItem;
  } cases[] = {{L"t", L"i", L"t", L"i"}, {L"t", L"", L"t", nullptr}, {L"", L"i", nullptr, nullptr},
               {nullptr, L"i", nullptr, nullptr}};
  for (const auto& c : cases) {
    CGVError error;
    error.AddError(GV_ERRORTYPE_GENERAL, kUserErrorLockOutsideTransaction, 3, 1, nullptr);
    error.SetInfoNames(c.table, c.item);
    EXPECT_EQ(Shown(error.pszGetLogicalTableName()), Shown(c.expectedTable));
    EXPECT_EQ(Shown(error.pszGetItemName()), Shown(c.expectedItem));
  }
}

TEST(GVErrorTest, NoDetailsLeavesOutTheDebugLine) {
  CGVError error;
  error.SetNoDetails(TRUE);
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 9, nullptr, kUserErrorUnknownConnection, L"lost");
  EXPECT_EQ(error.dwGetErrorId(), 14u);
  EXPECT_FALSE(Contains(error.pclGetXError()->pszGetDebugMessage(), L"IERIREZEZ"));
}

TEST(GVErrorTest, WarningLevelAnswersItsCode) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorNextIdentifier, L"orders", L"id");
  EXPECT_EQ(error.eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
  EXPECT_EQ(error.dwGetErrorId(), 21u);
  error.SetErrorLevel(static_cast<eGVERRORLEVEL>(4));
  EXPECT_EQ(error.eGetErrorLevel(), GV_ERRORLEVEL_WARNING) << "an unknown level is ignored";
  error.SetErrorLevel(GV_ERRORLEVEL_NONE);
  EXPECT_EQ(error.dwGetErrorId(), 0u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_GENERAL) << "level 1 keeps the type";
}

TEST(GVErrorTest, CopyTakesTheTypeAndTheRecord) {
  CGVError source;
  source.AddError(GV_ERRORTYPE_LOCK, 6, 4, nullptr, kUserErrorLockOutsideTransaction);
  CGVError target;
  target.Copy(&source);
  EXPECT_EQ(target.eGetErrorType(), GV_ERRORTYPE_LOCK);
  EXPECT_EQ(target.dwGetErrorId(), 29u);
  target.Copy(&target);
  EXPECT_EQ(target.dwGetErrorId(), 29u);
}

TEST(GVErrorTest, DataBaseItemsGoToTheLatestError) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 1, nullptr, kUserErrorUnknownConnection, L"a");
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 2, nullptr, kUserErrorUnknownConnection, L"b");
  error.SetDataBaseErrorCode(1146);
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1146u);
  EXPECT_EQ(error.dwGetADOErrorCode(), 0u);
  const void* code = nullptr;
  EXPECT_FALSE(error.pclGetXError()->bGetInfo(EIT_BASECODE, &code)) << "the main error is not the latest";
}

TEST(GVErrorTest, DumpIsStableAcrossCalls) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 4, nullptr, kUserErrorUnknownConnection, L"stable");
  std::wstring first = error.pszGetError();
  EXPECT_EQ(first, std::wstring(error.pszGetError()));
  EXPECT_NE(first.find(L"stable"), std::wstring::npos);
}

TEST(GVErrorTest, LastHolderDeletes) {
  auto* error = new CGVError();
  error->AddRef();
  error->AddRef();
  EXPECT_EQ(error->nRelease(), 1);
  EXPECT_EQ(error->nRelease(), 0);
}

}  // namespace
