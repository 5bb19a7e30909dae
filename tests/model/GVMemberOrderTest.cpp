// The members of an ENUM or SET column read from its declared type, and the
// number the server sorts a value by: an ENUM's member number (0 for the
// empty value of a text that was no member), a SET's bits; quotes and
// backslashes as the server writes them in the declared type, members
// matched as written, else regardless of case.
#include "model/GVMemberOrder.h"
#include "model/GVMemberNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

using eKind = CGVMemberOrder::eKind;

TEST(GVMemberOrderTest, ReadsTheMembersOfTheDeclaredType) {
  const struct {
    const wchar_t* declared;
    eKind kind;
    size_t count;
    uint64_t highest;
  } cases[] = {
      {L"enum('z','a','m')", eKind::kEnum, 3, 3},
      {L"ENUM ('z', 'a')", eKind::kEnum, 2, 2},
      {L"enum('a''b','c\\\\d','x,y','')", eKind::kEnum, 4, 4},
      {L"set('x','b','m')", eKind::kSet, 3, 7},
      {L"varchar(5)", eKind::kNone, 0, 0},
      {L"settings", eKind::kNone, 0, 0},
      {L"enum('unclosed", eKind::kNone, 0, 0},
      {L"enum()", eKind::kNone, 0, 0},
      {L"", eKind::kNone, 0, 0},
      {nullptr, eKind::kNone, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared != nullptr ? std::string(c.declared, c.declared + wcslen(c.declared)) : "null");
    const CGVMemberOrder members(c.declared);
    EXPECT_EQ(members.eGetKind(), c.kind);
    EXPECT_EQ(members.nGetCount(), c.count);
    EXPECT_EQ(members.nGetHighest(), c.highest);
  }
  std::wstring sixtyFour = L"set(";
  for (int i = 0; i < 64; ++i) sixtyFour += (i == 0 ? L"'m" : L",'m") + std::to_wstring(i) + L"'";
  sixtyFour += L")";
  EXPECT_EQ(CGVMemberOrder(sixtyFour.c_str()).nGetHighest(), ~uint64_t{0});
}

// An ENUM's empty member ('') is a member in its place: the empty value
// names it, where the ENUM declares one, and the error value (0, which
// reads as the same text) otherwise; a SET's empty value is the empty SET.
TEST(GVMemberOrderTest, TheEmptyValueNamesTheEmptyMemberWhereOneIsDeclared) {
  const struct {
    const wchar_t* declared;
    uint64_t member;  // the empty member's number; 0 without one
  } cases[] = {
      {L"enum('a','')", 2},
      {L"enum('','b','c')", 1},
      {L"enum('a''b','c\\\\d','x,y','')", 4},
      {L"enum('z','a','m')", 0},
      {L"set('x','b','m')", 0},
      {L"varchar(5)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declared, c.declared + wcslen(c.declared)));
    const CGVMemberOrder members(c.declared);
    EXPECT_EQ(members.nGetEmptyMember(), c.member);
    if (!members.bOrdered()) continue;
    // Named apart from any column: by the members' text.
    const CGVMemberNames names(nullptr, members, L"");
    uint64_t number = 99;
    EXPECT_TRUE(names.bNumber(&number));
    EXPECT_EQ(number, c.member);
    uint64_t read = 99;
    EXPECT_TRUE(members.bNumberOf(L"", 0, &read));
    EXPECT_EQ(read, c.member) << "a row's '' read as the member";
  }
}

TEST(GVMemberOrderTest, NumbersAValueAsTheServerSortsIt) {
  const CGVMemberOrder enums(L"enum('z','a','m','a''b','c\\\\d')");
  const CGVMemberOrder sets(L"set('x','b','m')");
  const struct {
    const CGVMemberOrder* members;
    const wchar_t* text;
    bool known;
    uint64_t number;
  } cases[] = {
      {&enums, L"z", true, 1},      {&enums, L"a", true, 2},       {&enums, L"m", true, 3},
      {&enums, L"a'b", true, 4},    {&enums, L"c\\d", true, 5},    {&enums, L"A", true, 2},
      {&enums, L"m  ", true, 3},    {&enums, L"", true, 0},        {&enums, L"b", false, 0},
      {&sets, L"", true, 0},        {&sets, L"x", true, 1},        {&sets, L"x,b", true, 3},
      {&sets, L"b,m", true, 6},     {&sets, L"x,b,m", true, 7},    {&sets, L"X,M", true, 5},
      {&sets, L"x,q", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
    uint64_t number = 99;
    EXPECT_EQ(c.members->bNumberOf(c.text, wcslen(c.text), &number), c.known);
    if (c.known) {
      EXPECT_EQ(number, c.number);
    }
  }
}

// A generic search's prefix against a value of members: the server's LIKE
// on the column, regardless of case.
TEST(GVMemberOrderTest, AValueBeginsWithAPrefixRegardlessOfCase) {
  const struct {
    const wchar_t* text;
    const wchar_t* prefix;
    bool begins;
  } cases[] = {
      {L"x,b", L"x", true},   {L"x,b", L"X", true},  {L"x,b", L"x,", true},   {L"x,b", L"X,B", true},
      {L"x,b", L"x,b,", false}, {L"b", L"x", false},  {L"", L"", true},        {L"", L"x", false},
      {L"m", L"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)) + " / " + std::string(c.prefix, c.prefix + wcslen(c.prefix)));
    EXPECT_EQ(CGVMemberOrder::bBeginsWith(c.text, wcslen(c.text), c.prefix, wcslen(c.prefix)), c.begins);
  }
}

}  // namespace

namespace {

// The text the server gives back for a number: an ENUM's member, a SET's
// members joined by commas in declared order; the collation is kept as
// given.
TEST(GVMemberOrderTest, GivesTheTextOfANumber) {
  const CGVMemberOrder enums(L"enum('z','a','m')", L"utf8mb4_general_ci");
  const CGVMemberOrder sets(L"set('x','b','m')");
  EXPECT_EQ(enums.GetCollation(), L"utf8mb4_general_ci");
  EXPECT_EQ(sets.GetCollation(), L"");
  EXPECT_EQ(enums.TextOf(0), L"");
  EXPECT_EQ(enums.TextOf(2), L"a");
  EXPECT_EQ(enums.TextOf(4), L"");
  EXPECT_EQ(sets.TextOf(0), L"");
  EXPECT_EQ(sets.TextOf(5), L"x,m");
  EXPECT_EQ(sets.TextOf(7), L"x,b,m");
}

// Without a server to ask (no column, no collation), a value names the
// member of its text, as written, else regardless of case, and begins the
// texts that begin with it regardless of case.
TEST(GVMemberOrderTest, WithoutTheServerAValueNamesTheMemberOfItsText) {
  const CGVMemberOrder sets(L"set('x','b','m')");
  uint64_t number = 0;
  const CGVMemberNames xb(nullptr, sets, L"X,b");
  EXPECT_TRUE(xb.bNumber(&number));
  EXPECT_EQ(number, 3u);
  EXPECT_TRUE(xb.bTextBegins(3));
  EXPECT_TRUE(xb.bTextBegins(7));
  EXPECT_FALSE(xb.bTextBegins(2));
  const CGVMemberNames empty(nullptr, sets, L"");
  EXPECT_TRUE(empty.bNumber(&number));
  EXPECT_EQ(number, 0u);
  EXPECT_TRUE(empty.bTextBegins(6));
  EXPECT_FALSE(CGVMemberNames(nullptr, sets, L"x,q").bNumber(&number));
}

}  // namespace
