// The driver's error object: the first report is the main error, later ones
// its sub-errors; what the host reads through IGVError.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <functional>
#include <string>

#include "driver/GVError.h"
#include "runtime/ModuleInfo.h"
#include "runtime/UserErrors.h"

namespace {

// A text as a test compares it, null told apart from empty.
std::wstring Shown(const wchar_t* text) { return text != nullptr ? L"[" + std::wstring(text) + L"]" : L"null"; }

// A null text contains nothing, so a missing message fails an EXPECT_TRUE cleanly instead of
// reaching wcsstr, which must not be given null.
bool Contains(const wchar_t* text, const wchar_t* part) { return text != nullptr && wcsstr(text, part) != nullptr; }

// The record is there before the first report: pclGetXError is dereferenced here on an object that
// has had no error, and has to answer with no sub-errors.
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
  // The two numbers after the type come back in the debug message joined by a dot: 5 and 1 read as
  // 5.1 below, 5 and 2 as 5.2.
  error.AddError(GV_ERRORTYPE_DUPLICATE, 5, 1, nullptr, kUserErrorUnknownConnection, L"first connection");
  error.AddError(GV_ERRORTYPE_LOCK, 5, 2, nullptr, kUserErrorUnknownConnection, L"second connection");
  EXPECT_EQ(error.dwGetErrorId(), 14u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_DUPLICATE) << "the first type stays";
  CXError* main = error.pclGetXError();
  // The main error does not count itself: two reports give one sub-error, at index 0.
  ASSERT_EQ(main->nGetNbSubError(), 1);
  EXPECT_TRUE(Contains(main->pszGetUserMessage(), L"first connection"));
  EXPECT_TRUE(Contains(main->pszGetUserMessage(), L"second connection"))
      << "the first sub-error's message extends the main one";
  // Each record keeps its own position, 5.1 in the main error and 5.2 in the sub-error. The user
  // message behaves differently, since the main error's also carries the second report's text.
  EXPECT_TRUE(Contains(main->pszGetDebugMessage(), L"IERIREZEZ=5.1\r\nModule=<RIREZEZ>\r\nVersion=<22.0.2.0>"));
  EXPECT_TRUE(Contains(main->pclGetSubError(0)->pszGetDebugMessage(), L"IERIREZEZ=5.2"));
  // For this item bGetInfo puts the number itself into the pointer variable. It is no address:
  // cast it back to an integer and never dereference it.
  const void* code = nullptr;
  ASSERT_TRUE(main->bGetInfo(EIT_NATIVECODE, &code));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(code), 14u);
}

// In contrast to AddError, where the first type stays, the new report here takes over id and type,
// and the former main error moves down to sub-error 0.
TEST(GVErrorTest, AddErrorFirstPutsTheNewErrorInFront) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"earlier");
  error.AddErrorFirst(GV_ERRORTYPE_NOTSUPPORTED, 5, 6, nullptr, 8);
  EXPECT_EQ(error.dwGetErrorId(), 8u);
  EXPECT_EQ(error.eGetErrorType(), GV_ERRORTYPE_NOTSUPPORTED);
  CXError* main = error.pclGetXError();
  ASSERT_EQ(main->nGetNbSubError(), 1);
  EXPECT_EQ(main->pclGetSubError(0)->nGetUserErrorCode(), kUserErrorUnknownConnection);
  // The order matters, not just the presence: the search for "earlier" starts at the first line
  // break, so a message that still began with the old text, and had it nowhere else, would fail.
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

// Everything a reader can learn of an error object, in one text.
std::wstring Everything(CGVError& error) {
  // The reset test compares objects only through this text, so a property left out here is not
  // checked there. A new readable property of the error object belongs in this function as well.
  std::wstring all = L"type " + std::to_wstring(error.eGetErrorType()) + L" level " +
                     std::to_wstring(error.eGetErrorLevel()) + L" id " +
                     std::to_wstring(error.dwGetErrorId());
  all += L" table " + Shown(error.pszGetLogicalTableName()) + L" item " + Shown(error.pszGetItemName());
  all += L" base " + std::to_wstring(error.dwGetDataBaseErrorCode()) + L" ado " +
         std::to_wstring(error.dwGetADOErrorCode()) + L" system " +
         std::to_wstring(error.dwGetSystemErrorCode()) + Shown(error.pszGetSystemErrorMessage()) + L" user " +
         std::to_wstring(error.nGetUserErrorCode());
  CXError* record = error.pclGetXError();
  all += L" module " + std::to_wstring(record->nGetModuleNumber()) + L" subs " +
         std::to_wstring(record->nGetNbSubError());
  all += L"\n" + std::wstring(error.pszGetError());
  // The dump can hold a null text, and building a std::wstring from null is undefined, so null is
  // turned into an empty string first.
  const CTString full = record->StringDump(XEI_ALL);
  all += L"\n" + std::wstring(full.pszGet() != nullptr ? full.pszGet() : L"");
  return all;
}

// AddNamedErrorList takes a va_list, which a lambda cannot build from plain arguments, hence this
// variadic wrapper. The last named parameter is unsigned because va_start needs a type that
// default argument promotion leaves unchanged.
void AddNamed(CGVError& error, unsigned userError, ...) {
  va_list args;
  va_start(args, userError);
  error.AddNamedErrorList(GV_ERRORTYPE_DUPLICATE, 5, 7, nullptr, L"orders", L"id", userError, args);
  va_end(args);
}

// A reset leaves the state of a new object, whatever was done to the object
// since it was made or last reset: each way of writing to it, on an object
// never written, and on one written and reset before (a reset of an object
// already empty has nothing to do, so a write that a reset would not notice
// shows here as an error that stays).
TEST(GVErrorTest, AResetAfterAnyWriteLeavesTheStateOfANewObject) {
  // Both report and source are captured by reference in the table below, so they have to be
  // declared before it and outlive the loop that runs it.
  _CXErrorModule76 report;
  report.SetUserError(&gstMyModuleInfo76, kUserErrorUnknownConnection, L"reported");
  CGVError source;
  source.AddError(GV_ERRORTYPE_LOCK, 6, 4, nullptr, kUserErrorLockOutsideTransaction);
  // Each write runs on several objects, and twice on one of them with a reset between, so it must
  // be repeatable and must not depend on an earlier run. A new writing method of CGVError gets a
  // row here.
  const struct {
    const char* name;
    std::function<void(CGVError&)> write;
  } cases[] = {
      {"AddError with arguments",
       [](CGVError& e) {
         e.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"a");
       }},
      {"AddError without arguments",
       [](CGVError& e) { e.AddError(GV_ERRORTYPE_LOCK, kUserErrorLockOutsideTransaction, 3, 1, nullptr); }},
      {"AddError of a record", [&](CGVError& e) { e.AddError(GV_ERRORTYPE_GENERAL, &report, nullptr); }},
      {"AddNamedErrorList", [](CGVError& e) { AddNamed(e, kUserErrorNextIdentifier, L"orders", L"id"); }},
      {"AddErrorFirst", [](CGVError& e) { e.AddErrorFirst(GV_ERRORTYPE_NOTSUPPORTED, 5, 6, nullptr, 8); }},
      {"AddErrorFirst after an error",
       [](CGVError& e) {
         // An error is needed first so that AddErrorFirst has something to push down; the row
         // before this one covers the same call on an empty object.
         e.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"a");
         e.AddErrorFirst(GV_ERRORTYPE_NOTSUPPORTED, 5, 6, nullptr, 8);
       }},
      {"SetAnyError", [](CGVError& e) { e.SetAnyError(1, 2, 3, 5, 1, nullptr, L"t", L"i"); }},
      {"_SetDataBaseError",
       [](CGVError& e) {
         e._SetDataBaseError(GV_ERRORTYPE_DUPLICATE, nullptr, kUserErrorUnknownConnection, 1062, L"dup", L"t",
                             L"i");
       }},
      {"Copy", [&](CGVError& e) { e.Copy(&source); }},
      {"SetErrorLevel", [](CGVError& e) { e.SetErrorLevel(GV_ERRORLEVEL_WARNING); }},
      {"SetErrorType", [](CGVError& e) { e.SetErrorType(GV_ERRORTYPE_LOCK); }},
      {"SetInfoNames", [](CGVError& e) { e.SetInfoNames(L"customers", L"id"); }},
      {"AddDebugInfo", [](CGVError& e) { e.AddDebugInfo(5, 3); }},
      {"SetDataBaseErrorCode", [](CGVError& e) { e.SetDataBaseErrorCode(1146); }},
      {"SetDataBaseErrorMessage", [](CGVError& e) { e.SetDataBaseErrorMessage(L"no table"); }},
      {"SetSystemErrorCode", [](CGVError& e) { e.SetSystemErrorCode(13); }},
      {"AddDebugMessage", [](CGVError& e) { e.AddDebugMessage(kUserErrorUnknownConnection, L"d"); }},
      {"AddUserMessage", [](CGVError& e) { e.AddUserMessage(kUserErrorUnknownConnection, L"u"); }},
      {"AddUserMessageFirst", [](CGVError& e) { e.AddUserMessageFirst(kUserErrorUnknownConnection, L"u"); }},
      {"AddDebugMessageNoFormat", [](CGVError& e) { e.AddDebugMessageNoFormat(L"debug"); }},
      {"AddUserMessageNoFormat", [](CGVError& e) { e.AddUserMessageNoFormat(L"user"); }},
      {"AddDebugMessageNoFormatFirst", [](CGVError& e) { e.AddDebugMessageNoFormatFirst(L"debug"); }},
      {"AddSubError", [&](CGVError& e) { e.AddSubError(&report); }},
      {"a sub-error's message",
       [](CGVError& e) {
         // Two reports leave one sub-error, the latest error, so the debug message added next is
         // meant for that one and not for the main record.
         e.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorUnknownConnection, L"a");
         e.AddError(GV_ERRORTYPE_GENERAL, 5, 2, nullptr, kUserErrorUnknownConnection, L"b");
         e.AddDebugMessageNoFormat(L"on the latest");
       }},
      {"the record written by its reader",
       [](CGVError& e) {
         // This write goes straight to the record and bypasses the methods of CGVError, so a reset
         // that relied on a mark set only by those methods would miss it.
         e.pclGetXError()->SetUserError(&gstMyModuleInfo76, kUserErrorUnknownConnection, L"h");
       }},
      {"a sub-error written by its reader",
       [&](CGVError& e) {
         e.AddSubError(&report);
         CXError* record = e.pclGetXError();
         // Sub-errors are numbered from 0, so the one just added is at the count minus one. The
         // count is read after AddSubError for that reason.
         record->pclGetSubError(record->nGetNbSubError() - 1)->AddDebugMessageNoFormat(L"h");
       }},
  };
  CGVError fresh;
  // The expected text is taken from an untouched object rather than written out, so the test holds
  // whatever the defaults are.
  const std::wstring empty = Everything(fresh);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGVError written;
    c.write(written);
    // Without this check a write that changed nothing visible would pass all the reset checks
    // below without proving anything. Being an ASSERT, it ends the whole test at the first such
    // case.
    ASSERT_NE(Everything(written), empty) << "the write changes what a reader sees";

    // The first Reset meets an object that was never written; the write after it must still be
    // noticed by the second one.
    CGVError neverWritten;
    neverWritten.Reset();
    c.write(neverWritten);
    neverWritten.Reset();
    EXPECT_EQ(Everything(neverWritten), empty);

    // Written, dumped and reset, reset again with nothing to do, written
    // again and reset.
    CGVError reused;
    c.write(reused);
    // Called for its effect only: whatever the object keeps from producing the dump must not
    // survive the reset.
    reused.pszGetError();
    reused.Reset();
    reused.Reset();
    c.write(reused);
    reused.Reset();
    EXPECT_EQ(Everything(reused), empty);
    // Read through the record it hands out, and reset again.
    reused.Reset();
    EXPECT_EQ(Everything(reused), empty);
  }
}

TEST(GVErrorTest, ItemNameNeedsATableName) {
  // An empty name counts as no name and reads back as null. With table "t" and item "" the table
  // stays and the item is null; with table "" and item "i" both are null, because an item is kept
  // only along with a table.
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
    // Compared through Shown, null gives null and an empty string gives [], so an empty name
    // returned in place of null fails.
    EXPECT_EQ(Shown(error.pszGetLogicalTableName()), Shown(c.expectedTable));
    EXPECT_EQ(Shown(error.pszGetItemName()), Shown(c.expectedItem));
  }
}

TEST(GVErrorTest, NoDetailsLeavesOutTheDebugLine) {
  CGVError error;
  // Set before the report, since the debug line is expected to be missing from the record that
  // AddError fills. The error id is still recorded.
  error.SetNoDetails(TRUE);
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 9, nullptr, kUserErrorUnknownConnection, L"lost");
  EXPECT_EQ(error.dwGetErrorId(), 14u);
  EXPECT_FALSE(Contains(error.pclGetXError()->pszGetDebugMessage(), L"IERIREZEZ"));
}

TEST(GVErrorTest, WarningLevelAnswersItsCode) {
  CGVError error;
  // Nothing sets a level here: the warning level comes with this user error itself.
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 1, nullptr, kUserErrorNextIdentifier, L"orders", L"id");
  EXPECT_EQ(error.eGetErrorLevel(), GV_ERRORLEVEL_WARNING);
  EXPECT_EQ(error.dwGetErrorId(), 21u);
  // The cast forces a value that the setter must refuse; the level from the report stays in place.
  error.SetErrorLevel(static_cast<eGVERRORLEVEL>(4));
  EXPECT_EQ(error.eGetErrorLevel(), GV_ERRORLEVEL_WARNING) << "an unknown level is ignored";
  error.SetErrorLevel(GV_ERRORLEVEL_NONE);
  // The id answered depends on the level: lowering it to none turns 21 into 0 although nothing was
  // reset, while the type remains.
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
  // Copying an object onto itself must keep its content. A Copy that emptied the target before
  // reading the source would answer 0 here instead of 29.
  target.Copy(&target);
  EXPECT_EQ(target.dwGetErrorId(), 29u);
}

TEST(GVErrorTest, DataBaseItemsGoToTheLatestError) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 1, nullptr, kUserErrorUnknownConnection, L"a");
  error.AddError(GV_ERRORTYPE_GENERAL, 101, 2, nullptr, kUserErrorUnknownConnection, L"b");
  error.SetDataBaseErrorCode(1146);
  // The getter finds the code although it was stored with the second report, "b". Asking the main
  // record directly, as below, finds none, so callers should read it through the error object.
  EXPECT_EQ(error.dwGetDataBaseErrorCode(), 1146u);
  EXPECT_EQ(error.dwGetADOErrorCode(), 0u);
  const void* code = nullptr;
  EXPECT_FALSE(error.pclGetXError()->bGetInfo(EIT_BASECODE, &code)) << "the main error is not the latest";
}

TEST(GVErrorTest, DumpIsStableAcrossCalls) {
  CGVError error;
  error.AddError(GV_ERRORTYPE_GENERAL, 5, 4, nullptr, kUserErrorUnknownConnection, L"stable");
  // Copied into a string at once, so the comparison does not depend on the first pointer staying
  // valid through the second call.
  std::wstring first = error.pszGetError();
  EXPECT_EQ(first, std::wstring(error.pszGetError()));
  EXPECT_NE(first.find(L"stable"), std::wstring::npos);
}

TEST(GVErrorTest, LastHolderDeletes) {
  // The count starts at zero: two AddRef calls make it 2, and the releases answer 1 and then 0.
  // There is no delete here because the last release ends the object, which must not be touched
  // after it.
  auto* error = new CGVError();
  error->AddRef();
  error->AddRef();
  EXPECT_EQ(error->nRelease(), 1);
  EXPECT_EQ(error->nRelease(), 0);
}

}  // namespace
