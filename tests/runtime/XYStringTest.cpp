// CXYString buffer management: sharing, copy-on-write, size limits, the
// terminator, the filler flag and every allocator failure path.
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "DynStrFixture.h"

namespace {

using WString = CXYString<wchar_t>;
using AString = CXYString<char>;

using XYStringTest = DynStrTest;

// The address checks matter more than the text checks: a string with no buffer hands out the
// static ChaineVide itself, so callers get a readable pointer, a length of 0 and a count of 0
// without a block being allocated.
TEST_F(XYStringTest, NullStringReadsAsEmpty) {
  WString w;
  AString a;
  EXPECT_STREQ(w.pszGet(), L"");
  EXPECT_STREQ(a.pszGet(), "");
  EXPECT_EQ(w.pszGet(), CXYString<wchar_t>::ChaineVide);
  EXPECT_EQ(a.pszGet(), CXYString<char>::ChaineVide);
  EXPECT_EQ(w.nGetLongueur(), 0);
  EXPECT_EQ(w.nGetRef(), 0);
  EXPECT_EQ(LiveBlocks(), 0);
  EXPECT_EQ(AString("").nGetRef(), 0) << "an empty text allocates nothing";
}

// The count follows the holders: 1 after construction, 3 while b and c live in the inner scope, 1
// again once they are destroyed. LiveBlocks stays at 1 throughout, which shows that a copy takes a
// reference and not a block of its own.
TEST_F(XYStringTest, CopiesShareAndCount) {
  WString a(L"shared");
  EXPECT_EQ(a.nGetRef(), 1);
  {
    WString b(a);
    WString c;
    c = b;
    EXPECT_EQ(a.nGetRef(), 3);
    EXPECT_EQ(b.pszGet(), a.pszGet());
    EXPECT_EQ(LiveBlocks(), 1);
  }
  EXPECT_EQ(a.nGetRef(), 1);
  // Self-assignment has to be neutral. With a single holder, releasing the old buffer before
  // taking the new reference would free the very text being assigned.
  a = a;
  EXPECT_EQ(a.nGetRef(), 1);
  // A move hands over the one reference: the count stays 1 and the source becomes the null string.
  // That makes moved the last holder, so its release must bring the live blocks to 0.
  WString moved(std::move(a));
  EXPECT_EQ(moved.nGetRef(), 1);
  EXPECT_EQ(a.nGetRef(), 0);
  moved.ReleaseDynStr();
  EXPECT_EQ(LiveBlocks(), 0);
}

// Four threads raise and lower the count of one buffer at the same time. A lost update would show
// as a final count other than 1, or as a buffer freed while still in use.
TEST_F(XYStringTest, ThreadsShareOneBuffer) {
  WString shared(L"across threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        WString copy(shared);
        // One copy in a hundred, 20 per thread, is appended to. It then gives up its shared
        // reference by detaching into its own buffer instead of by its destructor, so both ways of
        // releasing run concurrently.
        if (i % 100 == 0) copy.nConcat(L"!", 1);  // copies on write, never touches the shared text
      }
    });
  }
  // The count can only be checked after the join, when all the threads' copies have gone out of
  // scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.nGetRef(), 1);
  EXPECT_EQ(Text(shared), L"across threads");
  EXPECT_EQ(LiveBlocks(), 1);
}

// Buffers made on one thread and released on another count once: the
// live count is every thread's together.
TEST_F(XYStringTest, BuffersReleasedOnAnotherThreadAreCounted) {
  // The vector starts with 100 null strings, which hold no blocks. It outlives both threads, so
  // the buffers stay alive after the thread that made them has ended.
  std::vector<WString> made(100);
  std::thread([&made] {
    for (WString& text : made) text = WString(L"made elsewhere");
  }).join();
  EXPECT_EQ(LiveBlocks(), 100);
  std::thread([&made] {
    // Indices 0, 2, ... 98 are released, which is 50 of the 100 buffers.
    for (size_t i = 0; i < made.size(); i += 2) made[i].ReleaseDynStr();
  }).join();
  EXPECT_EQ(LiveBlocks(), 50);
  // Clearing destroys released and unreleased strings alike. The 50 that are already null must not
  // lower the live count a second time.
  made.clear();
  EXPECT_EQ(LiveBlocks(), 0);
}

// Each change made to one copy of a shared buffer, with what it leaves.
struct WideChange {
  const char* name;
  // Returns the library's result code. Supprime and SetUtilLength give none, so their lambdas
  // return 0 and the loop can check all the rows in the same way.
  std::function<int(WString&)> change;
  std::wstring expected;
};

// Each row starts from one buffer with two holders, changes one holder and then checks both. The
// text ends in a character of value 0xFFFFFFFF, which needs a 32-bit wchar_t, so the changes are
// also tried on a value outside ordinary text.
TEST_F(XYStringTest, ChangeToOneCopyNeverShowsInTheOther) {
  // Static, so that the lambda in the last row can use it without a capture.
  static const wchar_t kOther[] = L"XY";
  const std::vector<WideChange> changes = {
      {"append text", [](WString& s) { return s.nConcat(L"++", 2); }, L"abc\xFFFFFFFF++"},
      {"append string", [](WString& s) { return s.nConcat(WString(L"!")); }, L"abc\xFFFFFFFF!"},
      {"add", [](WString& s) { return s.Add(L"z"); }, L"abc\xFFFFFFFFz"},
      {"delete",
       [](WString& s) {
         s.Supprime(1, 1);
         return 0;
       },
       L"ac\xFFFFFFFF"},
      {"grow room", [](WString& s) { return s.nSetLength(100); }, L"abc\xFFFFFFFF"},
      {"shrink room", [](WString& s) { return s.nSetLength(2); }, L"ab"},
      {"assign", [](WString& s) { return s.nAffecte(L"new", -1); }, L"new"},
      {"used length",
       [](WString& s) {
         s.SetUtilLength(2);
         return 0;
       },
       L"ab"},
      {"multiple", [](WString& s) { return s.__nAffecteMultiple(2, kOther, s.pszGet()); },
       L"XYabc\xFFFFFFFF"},
  };
  for (const auto& c : changes) {
    WString original(L"abc\xFFFFFFFF");
    // The flags word lives in the buffer, so it is set before the copy is made. Afterwards only
    // the original's word is compared with 0x101, because a change may rightly alter the flags of
    // the copy.
    SetFlags(original.pszGet(), 0x101);
    WString copy(original);
    // If the two did not share a buffer here, the rest of the row would prove nothing, hence the
    // assertion that stops the test.
    ASSERT_EQ(original.nGetRef(), 2);
    EXPECT_EQ(c.change(copy), 0) << c.name;
    EXPECT_EQ(Text(copy), c.expected) << c.name;
    EXPECT_EQ(Text(original), L"abc\xFFFFFFFF") << c.name;
    EXPECT_EQ(original.dwGetFlags(), 0x101u) << c.name;
    // The original falls from 2 holders to 1 because the changed copy has let go of the shared
    // buffer. The copy's own count of 1 shows that it has a separate one.
    EXPECT_EQ(original.nGetRef(), 1) << c.name;
    EXPECT_EQ(copy.nGetRef(), 1) << c.name;
    EXPECT_EQ(WordAfterText(copy), 0u) << c.name;
  }
}

// Growing a shared string moves it to a new buffer, as the differing addresses confirm, and the
// flags word has to be carried across with the text.
TEST_F(XYStringTest, SharedCopyKeepsFlagsWord) {
  WString original(L"abc");
  SetFlags(original.pszGet(), 0x100);
  WString copy(original);
  ASSERT_EQ(copy.nSetLength(50), 0);
  EXPECT_EQ(copy.dwGetFlags(), 0x100u);
  EXPECT_NE(copy.pszGet(), original.pszGet());
}

// A null string grows in two ways. Raw text gets a buffer of exactly the requested size, here 4 of
// the 6 characters, while appending another string object just takes a reference to that string's
// buffer.
TEST_F(XYStringTest, AppendToEmptyAllocatesExactlyOrShares) {
  WString s;
  ASSERT_EQ(s.nConcat(L"abcdef", 4), 0);
  EXPECT_EQ(s.nGetCapacite(), 4);
  EXPECT_EQ(Text(s), L"abcd");
  WString empty;
  ASSERT_EQ(empty.nConcat(s), 0);
  EXPECT_EQ(empty.pszGet(), s.pszGet());
  EXPECT_EQ(s.nGetRef(), 2);
  // A zero count and a null text succeed as appends of nothing. They must return before the
  // copy-on-write step, or s would detach from the buffer it shares with the other string.
  EXPECT_EQ(s.nConcat(L"x", 0), 0);
  EXPECT_EQ(s.nConcat(nullptr, 3), 0);
  EXPECT_EQ(s.nConcat(static_cast<const wchar_t*>(nullptr)), 0);
  EXPECT_EQ(s.nGetRef(), 2) << "appending nothing leaves the buffer shared";
}

// Room for 32 characters is reserved first, so 5, then 11, then 3 characters all fit. With a
// single holder and enough room there is no reason to allocate, and the address must stay the same
// through all three changes.
TEST_F(XYStringTest, ExclusiveBufferChangesInPlace) {
  WString s;
  ASSERT_EQ(s.nSetLength(32), 0);
  const wchar_t* buffer = s.pszGet();
  SetFlags(buffer, 0x100);
  ASSERT_EQ(s.nAffecte(L"hello", -1), 0);
  ASSERT_EQ(s.nConcat(L" world"), 0);
  ASSERT_EQ(s.nAffecte(L"again", 3), 0);
  EXPECT_EQ(s.pszGet(), buffer);
  EXPECT_EQ(Text(s), L"aga");
  EXPECT_EQ(s.dwGetFlags(), 0x100u) << "a reused buffer keeps its flags word";
  EXPECT_EQ(LiveBlocks(), 1);
}

// A count of -1 asks for the text to be measured, as other tests here use it, but -5 is treated
// like 0: nothing is assigned, and the old buffer is dropped instead of being kept with an empty
// text.
TEST_F(XYStringTest, AssignNothingDropsTheBuffer) {
  for (int n : {0, -5}) {
    AString s("abc");
    EXPECT_EQ(s.nAffecte("xyz", n), 0);
    EXPECT_EQ(s.nGetRef(), 0) << n;
  }
  AString s("abc");
  EXPECT_EQ(s.nAffecte(nullptr, 3), 0);
  EXPECT_EQ(s.nGetRef(), 0);
}

// Two codes are told apart: 108 is a size refused by the string's own range check, 120 is the
// allocator's answer. 0x7FFFFEFF is the largest count that passes the check, and one more gives
// 108 in both widths.
TEST_F(XYStringTest, SizeLimits) {
  struct {
    int n;
    int wide;    // result for a wide string
    int narrow;  // result for an ANSI string
  } cases[] = {
      {0, 0, 0},
      {1, 0, 0},
      // Allowed in size terms: the wide request is more bytes than the
      // stand-in allocator hands out, so its own code comes back.
      {0x7FFFFEFF, 120, 0},
      {0x7FFFFF00, 108, 108},
      {INT32_MAX, 108, 108},
      {-1, 108, 108},
  };
  for (const auto& c : cases) {
    WString w;
    EXPECT_EQ(w.nSetLength(c.n), c.wide) << c.n;
    // A request for 0 succeeds but allocates nothing, so a count of 1 is expected only where the
    // size is not 0 and the call succeeded.
    EXPECT_EQ(w.nGetRef(), c.n != 0 && c.wide == 0 ? 1 : 0) << c.n;
    AString a;
    EXPECT_EQ(a.nSetLength(c.n), c.narrow) << c.n;
    if (c.narrow == 0 && c.n != 0) {
      EXPECT_EQ(a.nGetCapacite(), c.n);
    }
    EXPECT_EQ(a.nGetRef(), c.n != 0 && c.narrow == 0 ? 1 : 0) << c.n;
  }
}

// All four refusals have to come before the shared buffer is detached or released: the text is
// still "keep" and the count is still 2 after them.
TEST_F(XYStringTest, TooLongRequestsLeaveTheStringAsItWas) {
  WString s(L"keep");
  WString other(s);
  EXPECT_EQ(s.nAffecte(L"x", 0x7FFFFF00), 108);
  EXPECT_EQ(s.nSetLength(0x7FFFFF00), 108);
  EXPECT_EQ(s.__nNew(-2, nullptr, 0, 0), 108);
  EXPECT_EQ(s.__nPrepareModification(-1), 108);
  EXPECT_EQ(Text(s), L"keep");
  EXPECT_EQ(s.nGetRef(), 2);
  AString big;
  ASSERT_EQ(big.nSetLength(0x7FFFFEFF), 0);
  // Declares the whole capacity as used without writing any text. Appending one character would
  // then need 0x7FFFFEFF + 1 = 0x7FFFFF00, the first refused size, so the sum must be checked and
  // not only the added count.
  big.SetUtilLength(0x7FFFFEFF);
  EXPECT_EQ(big.nConcat("x", 1), 108) << "the sum is out of range";
  EXPECT_EQ(big.nGetLongueur(), 0x7FFFFEFF);
}

TEST_F(XYStringTest, TerminatorIsA32BitZeroAfterTheLastUsedByte) {
  // The allocator gives exactly the capacity plus 4 spare bytes: fill them
  // so that only a written terminator can make them zero.
  AString a;
  ASSERT_EQ(a.nSetLength(4), 0);
  ASSERT_EQ(a.nGetCapacite(), 4);
  // Eight bytes are the 4 characters of capacity plus the 4 spare bytes that hold the terminator.
  std::memset(a.pszGetBuffer(), 0x5A, 8);
  a.__FillDynStr("abcd", 4, 0);
  EXPECT_EQ(Text(a), "abcd");
  EXPECT_EQ(WordAfterText(a), 0u);

  WString w;
  ASSERT_EQ(w.nSetLength(3), 0);
  // Three characters of room and one more for the terminator, which takes exactly one 32-bit
  // wchar_t.
  std::memset(w.pszGetBuffer(), 0x5A, 4 * sizeof(wchar_t));
  std::wmemcpy(w.pszGetBuffer(), L"xyz", 3);
  w.SetUtilLength(3);
  EXPECT_EQ(WordAfterText(w), 0u);
  // Wipes the terminator written by the previous call. The length of 99 is cut to the capacity of
  // 3, and the zero must then be written again after the third character.
  std::memset(w.pszGetBuffer(), 0x5A, 4 * sizeof(wchar_t));
  w.SetUtilLength(99);
  EXPECT_EQ(w.nGetLongueur(), 3) << "the used length never passes the capacity";
  EXPECT_EQ(WordAfterText(w), 0u);

  AString b("ab");
  // Overwrites the terminator behind "ab", so the append has to find the end from the stored
  // length and not by looking for a zero.
  std::memset(b.pszGetBuffer() + 2, 0x5A, 4);
  ASSERT_EQ(b.nConcat("c", 1), 0);
  EXPECT_EQ(WordAfterText(b), 0u);
  // Deleting the first character shifts "bc" to the left. Without a fresh terminator the byte
  // after the text would still hold the old 'c'.
  b.Supprime(0, 1);
  EXPECT_EQ(Text(b), "bc");
  EXPECT_EQ(WordAfterText(b), 0u);
}

// The flag is part of the flags word and is not worked out from the last character: a text ending
// in 0xFFFFFFFF reads as unflagged until the flag is set by hand.
TEST_F(XYStringTest, FillerFlag) {
  WString filler(L"ab\xFFFFFFFF");
  EXPECT_FALSE(filler.bTermineParBourrage()) << "the library never sets the flag itself";
  SetFlags(filler.pszGet(), STRMEM_FLAG_FILLER);
  EXPECT_TRUE(filler.bTermineParBourrage());

  // This copy shares the flagged buffer. Appending detaches it first, so clearing the flag in the
  // copy leaves the flag of filler in place.
  WString appended(filler);
  ASSERT_EQ(appended.nConcat(L"c"), 0);
  EXPECT_EQ(appended.dwGetFlags() & STRMEM_FLAG_FILLER, 0u) << "raw text was appended";
  EXPECT_TRUE(filler.bTermineParBourrage());

  WString joined(L"x");
  // Appending a string object takes over the state of the appended string in both directions:
  // filler sets the flag on joined, and the unflagged "y" then clears it again.
  ASSERT_EQ(joined.nConcat(filler), 0);
  EXPECT_TRUE(joined.bTermineParBourrage()) << "another string's flag is taken over";
  ASSERT_EQ(joined.nConcat(WString(L"y")), 0);
  EXPECT_FALSE(joined.bTermineParBourrage());

  AString narrow("a\xFF");
  SetFlags(narrow.pszGet(), STRMEM_FLAG_FILLER);
  EXPECT_TRUE(narrow.bTermineParBourrage());
  // Position 1 holds the last character, so the flag must go with it.
  narrow.Supprime(1, 1);
  EXPECT_FALSE(narrow.bTermineParBourrage());
}

// Deletes up to n characters from a zero-based position. A count past the end is cut, so 3,99 on
// "abcde" leaves "abc". A position at or past the end, a negative position and a count of 0 or
// less change nothing.
TEST_F(XYStringTest, Supprime) {
  struct {
    int pos;
    int n;
    const wchar_t* expected;
    // True where the whole text is deleted: the string must then hold no buffer at all, not a
    // buffer with an empty text.
    bool dropped;
  } cases[] = {
      {0, 5, L"", true},       {0, 9, L"", true},       {1, 2, L"ade", false},
      {3, 99, L"abc", false},  {5, 1, L"abcde", false}, {-1, 1, L"abcde", false},
      {2, 0, L"abcde", false}, {4, 1, L"abcd", false},  {2, -1, L"abcde", false},
  };
  for (const auto& c : cases) {
    WString s(L"abcde");
    s.Supprime(c.pos, c.n);
    EXPECT_EQ(Text(s), c.expected) << c.pos << "," << c.n;
    EXPECT_EQ(s.nGetRef() == 0, c.dropped) << c.pos << "," << c.n;
  }
  WString none;
  none.Supprime(0, 1);
  EXPECT_EQ(none.nGetRef(), 0);
}

// A null or empty prefix matches even the null string. "prefixes" is longer than the text and must
// fail at the terminator, and "fix" occurs only at the end, which shows that the comparison is
// tied to the start.
TEST_F(XYStringTest, CommencePar) {
  WString s(L"prefix");
  EXPECT_TRUE(s.bCommencePar(nullptr));
  EXPECT_TRUE(s.bCommencePar(L""));
  EXPECT_TRUE(s.bCommencePar(L"pre"));
  EXPECT_TRUE(s.bCommencePar(L"prefix"));
  EXPECT_FALSE(s.bCommencePar(L"prefixes"));
  EXPECT_FALSE(s.bCommencePar(L"fix"));
  EXPECT_TRUE(WString().bCommencePar(L""));
  EXPECT_FALSE(WString().bCommencePar(L"a"));
}

// Length 0 releases the buffer, and a later length of 5 has nothing to apply to: the setter
// changes the length of an existing buffer but does not allocate one.
TEST_F(XYStringTest, SetUtilLengthZeroDropsTheBuffer) {
  WString s(L"abc");
  s.SetUtilLength(0);
  EXPECT_EQ(s.nGetRef(), 0);
  s.SetUtilLength(5);
  EXPECT_EQ(s.nGetRef(), 0) << "a null string stays null";
}

// nSetLength, SetUtilLength and __FillDynStr on every kind of buffer a
// reader refills (none, held alone with room to spare, exactly or too
// little, shared with another copy) and every kind of length (negative,
// zero, within, at and past the capacity): the answer, the buffer kept or
// replaced, the capacity, the text, its terminator and flags word, and the
// other copy of a shared buffer untouched.
TEST_F(XYStringTest, LengthSettersOnEveryKindOfBuffer) {
  using namespace std::literals;
  // The roomy and shared kinds have a capacity of 8 and the short kind a capacity of 3. All three
  // hold "abc", and the shared kind has a second holder.
  enum Kind { kNull, kAloneRoomy, kAloneShort, kShared };
  enum Op { kSetLength, kSetUtilLength, kFill };
  struct Case {
    const char* what;
    Kind kind;
    Op op;
    int n;
    int result;           // nSetLength's answer
    int sameBuffer;       // the buffer held before: 1 kept, 0 replaced, -1 either (a resize)
    int capacityAtLeast;  // -1: no buffer afterwards
    // A view and not a pointer, because two rows contain a NUL: with the sv suffix L"abc\0ZZZZ"
    // has 8 characters, while a conversion from a pointer would stop after 3.
    std::wstring_view text;  // afterwards (past a terminator the filling 0x5A: Z)
  } const cases[] = {
      {"room on none", kNull, kSetLength, 5, 0, 0, 5, L""},
      {"no room on none", kNull, kSetLength, 0, 0, 1, -1, L""},
      {"negative room on none", kNull, kSetLength, -1, 108, 1, -1, L""},
      {"room within", kAloneRoomy, kSetLength, 4, 0, 1, 8, L"abc"},
      {"room at the capacity", kAloneRoomy, kSetLength, 8, 0, 1, 8, L"abc"},
      {"room past the capacity", kAloneRoomy, kSetLength, 9, 0, -1, 9, L"abc"},
      {"no room, held alone", kAloneRoomy, kSetLength, 0, 0, 1, 8, L"abc"},
      {"negative room, held alone", kAloneRoomy, kSetLength, -3, 108, 1, 8, L"abc"},
      {"room past a short one", kAloneShort, kSetLength, 4, 0, -1, 4, L"abc"},
      {"room on a shared one", kShared, kSetLength, 3, 0, 0, 3, L"abc"},
      {"room on a shared one, shorter", kShared, kSetLength, 2, 0, 0, 2, L"ab"},
      {"length on none", kNull, kSetUtilLength, 3, 0, 1, -1, L""},
      {"length within", kAloneRoomy, kSetUtilLength, 2, 0, 1, 8, L"ab"},
      {"length at the capacity", kAloneRoomy, kSetUtilLength, 8, 0, 1, 8, L"abc\0ZZZZ"sv},
      {"length past the capacity", kAloneRoomy, kSetUtilLength, 20, 0, 1, 8, L"abc\0ZZZZ"sv},
      {"length 0 drops the buffer", kAloneRoomy, kSetUtilLength, 0, 0, 0, -1, L""},
      {"negative length", kAloneRoomy, kSetUtilLength, -1, 0, 1, 8, L"abc"},
      {"length on a shared one", kShared, kSetUtilLength, 2, 0, 0, 2, L"ab"},
      {"fill within", kAloneRoomy, kFill, 5, 0, 1, 8, L"vwxyz"},
      {"fill at the capacity", kAloneRoomy, kFill, 8, 0, 1, 8, L"vwxyzvwx"},
      {"fill past the capacity", kAloneRoomy, kFill, 9, 0, 1, 8, L"abc"},
      {"fill nothing", kAloneRoomy, kFill, 0, 0, 1, 8, L""},
      {"fill a negative count", kAloneRoomy, kFill, -1, 0, 1, 8, L"abc"},
      {"fill none", kNull, kFill, 2, 0, 1, -1, L""},
      {"fill a shared one", kShared, kFill, 2, 0, 1, 3, L"abc"},
  };
  // Ten characters, more than the largest fill count of 9, so no row can ask for more than the
  // source holds.
  const wchar_t* const source = L"vwxyzvwxyz";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WString s;
    WString other;
    if (k.kind != kNull) {
      ASSERT_EQ(s.nSetLength(k.kind == kAloneShort ? 3 : 8), 0);
      // What lies past the text shows whether a length took it in.
      std::wmemset(s.pszGetBuffer(), 0x5A, static_cast<size_t>(s.nGetCapacite()));
      std::wmemcpy(s.pszGetBuffer(), L"abc", 3);
      // Writes the terminator at index 3, which leaves "abc", a zero and then four Z in a buffer
      // of 8. Raising the length to 8 later brings exactly those characters into the text.
      s.SetUtilLength(3);
      SetFlags(s.pszGet(), 0x100);
      if (k.kind == kShared) other = s;
    }
    // Null for the kind without a buffer, so "kept" in those rows means that there is still none.
    const wchar_t* before = s.pszGetBuffer();
    switch (k.op) {
      case kSetLength: EXPECT_EQ(s.nSetLength(k.n), k.result); break;
      case kSetUtilLength: s.SetUtilLength(k.n); break;
      case kFill: s.__FillDynStr(source, k.n, 0); break;
    }
    // A resize may extend the block where it is or move it, so rows with -1 leave the address
    // unchecked.
    if (k.sameBuffer >= 0) {
      EXPECT_EQ(s.pszGetBuffer() == before, k.sameBuffer == 1);
    }
    if (k.capacityAtLeast < 0) {
      EXPECT_EQ(s.pszGetBuffer(), nullptr);
    } else {
      ASSERT_NE(s.pszGetBuffer(), nullptr);
      EXPECT_GE(s.nGetCapacite(), k.capacityAtLeast);
      EXPECT_EQ(WordAfterText(s), 0u);
      EXPECT_EQ(s.dwGetFlags(), k.kind == kNull ? 0u : 0x100u) << "the flags word stays with the text";
      // Filling does not detach: a shared buffer is left alone and keeps its 2 holders. The other
      // two operations give s its own buffer with a count of 1.
      EXPECT_EQ(s.nGetRef(), k.kind == kShared && s.pszGetBuffer() == before ? 2 : 1);
    }
    EXPECT_EQ(Text(s), k.text);
    if (k.kind == kShared) {
      EXPECT_EQ(Text(other), L"abc") << "the other copy never changes";
      EXPECT_EQ(WordAfterText(other), 0u);
    }
  }
  // Both strings are declared inside the loop, so a block still alive here was leaked by one of
  // the rows.
  EXPECT_EQ(LiveBlocks(), 0);
}

// The sources point into the string's own buffer, which the change may move, release or overwrite.
// Each method has to read the old text before that happens, or keep it alive until it is done.
TEST_F(XYStringTest, TextFromThisVeryStringSurvivesTheChange) {
  WString s(L"abc");
  ASSERT_EQ(s.nConcat(s.pszGet(), 3), 0) << "the buffer must grow while the source is in it";
  EXPECT_EQ(Text(s), L"abcabc");
  ASSERT_EQ(s.nConcat(s), 0);
  EXPECT_EQ(Text(s), L"abcabcabcabc");
  // Takes the second "abc" of the text as the new content, so source and destination lie in the
  // same buffer.
  ASSERT_EQ(s.nAffecte(s.pszGet() + 3, 3), 0);
  EXPECT_EQ(Text(s), L"abc");
  // Joins "abc", "-" and "bc", where the first and third pieces come from the text that is being
  // replaced.
  ASSERT_EQ(s.__nAffecteMultiple(3, s.pszGet(), L"-", s.pszGet() + 1), 0);
  EXPECT_EQ(Text(s), L"abc-bc");
  ASSERT_EQ(s.nSetLength(64), 0);
  // With 64 characters of room the result would fit in place, but writing "bc" at the front would
  // destroy the start of "abc-bc", which the second argument still has to supply. The expected
  // result is "bc" followed by the old text.
  ASSERT_EQ(s.__nAffecteMultiple(2, s.pszGet() + 4, s.pszGet()), 0) << "room enough, still inside";
  EXPECT_EQ(Text(s), L"bcabc-bc");
  AString a("xy");
  ASSERT_EQ(a.nAffecte(a.pszGet(), 2), 0);
  EXPECT_EQ(Text(a), "xy");
}

// The leading number tells the variadic call how many texts follow. Null and empty ones count as
// arguments but add no characters, so "a", null, "" and "bc" give "abc".
TEST_F(XYStringTest, MultipleAssignment) {
  WString s(L"old");
  ASSERT_EQ(s.__nAffecteMultiple(4, L"a", nullptr, L"", L"bc"), 0);
  EXPECT_EQ(Text(s), L"abc");
  ASSERT_EQ(s.nAffecteMultiple(2, nullptr, L""), 0);
  EXPECT_EQ(s.nGetRef(), 0) << "nothing to assign drops the buffer";
  // More texts than the lengths kept on the stack.
  ASSERT_EQ(s.__nAffecteMultiple(20, L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"a", L"b",
                                 L"c", L"d", L"e", L"f", L"g", L"h", L"i", L"j"),
            0);
  EXPECT_EQ(Text(s), L"0123456789abcdefghij");
}

// The caller measures first and then reads the same argument list again to copy the texts. The
// measuring therefore has to walk a copy of the list; otherwise the first va_arg afterwards would
// not give "ab".
TEST_F(XYStringTest, LengthsOfMultipleDoNotConsumeTheArguments) {
  auto measure = [](int count, ...) {
    va_list args;
    va_start(args, count);
    // Preset to -1, so that the 0 expected for the null text shows that its length was really
    // stored.
    int lengths[3] = {-1, -1, -1};
    int sum = WString::__nGetLongueurMultiple(count, args, lengths);
    const wchar_t* first = va_arg(args, const wchar_t*);
    va_end(args);
    EXPECT_EQ(lengths[0], 2);
    EXPECT_EQ(lengths[1], 0);
    EXPECT_EQ(lengths[2], 3);
    EXPECT_STREQ(first, L"ab");
    return sum;
  };
  EXPECT_EQ(measure(3, L"ab", nullptr, L"cde"), 5);
}

// Every path that asks the allocator, with the state a failure leaves.
struct FailurePath {
  const char* name;
  // Gives the string its starting state. In the shared rows the second string becomes another
  // holder of the same buffer; in the others it stays null.
  std::function<void(WString&, WString&)> setup;  // the string and a second holder
  std::function<int(WString&)> change;
  const wchar_t* after;  // nullptr: the string is left with no buffer
};

TEST_F(XYStringTest, AllocatorFailureLeavesTheStringAsItWas) {
  auto text = [](WString& s, WString&) { s.nAffecte(L"abc", -1); };
  auto shared = [](WString& s, WString& other) {
    s.nAffecte(L"abc", -1);
    other = s;
  };
  auto none = [](WString&, WString&) {};
  const std::vector<FailurePath> paths = {
      {"new", none, [](WString& s) { return s.__nNew(4, L"ab", 2, 0); }, nullptr},
      {"new over text", text, [](WString& s) { return s.__nNew(4, L"ab", 2, 0); }, L"abc"},
      {"set length null", none, [](WString& s) { return s.nSetLength(8); }, nullptr},
      {"set length resize", text, [](WString& s) { return s.nSetLength(80); }, L"abc"},
      {"set length shared", shared, [](WString& s) { return s.nSetLength(2); }, L"abc"},
      {"append to null", none, [](WString& s) { return s.nConcat(L"x", 1); }, nullptr},
      {"append resize", text, [](WString& s) { return s.nConcat(L"xyz"); }, L"abc"},
      {"append shared", shared, [](WString& s) { return s.nConcat(L"x", 1); }, L"abc"},
      {"append self", text, [](WString& s) { return s.nConcat(s.pszGet(), 2); }, L"abc"},
      {"append itself", text, [](WString& s) { return s.nConcat(s); }, L"abc"},
      {"append shared string", shared, [](WString& s) { return s.nConcat(s); }, L"abc"},
      {"assign new", none, [](WString& s) { return s.nAffecte(L"abc", -1); }, nullptr},
      {"assign resize", text, [](WString& s) { return s.nAffecte(L"abcdef", -1); }, L"abc"},
      {"assign shared", shared, [](WString& s) { return s.nAffecte(L"x", -1); }, L"abc"},
      {"prepare shared", shared, [](WString& s) { return s.__nPrepareModification(3); }, L"abc"},
      {"delete shared", shared,
       [](WString& s) {
         // Supprime reports no error, so the lambda supplies the expected 120 itself. The real
         // check in this row is that the text is still "abc".
         s.Supprime(0, 1);
         return 120;
       },
       L"abc"},
      // The multiple assignment drops the old text before it builds.
      {"multiple", text, [](WString& s) { return s.__nAffecteMultiple(2, L"abcd", L"e"); }, nullptr},
      {"multiple shared", shared, [](WString& s) { return s.__nAffecteMultiple(1, L"d"); }, nullptr},
  };
  for (const auto& p : paths) {
    WString s;
    WString other;
    p.setup(s, other);
    const std::wstring otherBefore = Text(other);
    // Armed after the setup, whose own allocations have to succeed, so that the failure hits the
    // change under test.
    ovhost::FailNextStringCall(120);
    EXPECT_EQ(p.change(s), 120) << p.name;
    if (p.after == nullptr) {
      EXPECT_EQ(s.nGetRef(), 0) << p.name;
    } else {
      EXPECT_EQ(Text(s), p.after) << p.name;
      EXPECT_EQ(WordAfterText(s), 0u) << p.name;
    }
    EXPECT_EQ(Text(other), otherBefore) << p.name;
    // Passing 0 leaves no failure armed for the setup of the next row.
    ovhost::FailNextStringCall(0);
  }
}

}  // namespace

namespace {

using XYStringPrintfTest = DynStrTest;

TEST_F(XYStringPrintfTest, FormatsWithWindowsRules) {
  WString s(L"old text");
  // In a wide format, the Windows rules read %s as a wide text and %S as a narrow one, the reverse
  // of what standard C does with %s.
  ASSERT_EQ(s.printf(L"%s=%d %S", L"wide", 42, "narrow"), 0);
  EXPECT_EQ(Text(s), L"wide=42 narrow");
  EXPECT_EQ(WordAfterText(s), 0u);
  ASSERT_EQ(s.printf(L"%s", L""), 0);
  EXPECT_EQ(s.nGetRef(), 0) << "an empty output leaves the null string";
  // A null format is no error: it gives the same null string as an empty output.
  ASSERT_EQ(s.printf(nullptr), 0);
  EXPECT_EQ(s.nGetRef(), 0);
}

TEST_F(XYStringPrintfTest, OutputLongerThanAnyEstimate) {
  // A width far beyond what a format-only estimate allows for a number.
  WString s;
  ASSERT_EQ(s.printf(L"%*d|%.3f", 5000, 7, 1e300), 0);
  // 5000 columns for the padded 7, 1 for the bar, 301 digits for 1e300 and 4 for ".000" make 5306
  // characters.
  EXPECT_EQ(s.nGetLongueur(), 5000 + 1 + 301 + 4);
  // The number is right-aligned, so the 7 stands in the last of the 5000 columns, at index 4999.
  EXPECT_EQ(s.pszGet()[4999], L'7');
  EXPECT_EQ(WordAfterText(s), 0u);
}

// A refused format gives 105 and a failed allocation passes on the allocator's 120. Unlike a
// failed append, both leave the null string, so a caller cannot count on the old text after a
// failed printf.
TEST_F(XYStringPrintfTest, FailuresAreReported) {
  WString s(L"old");
  EXPECT_EQ(s.printf(L"%n", nullptr), 105) << "a format the formatter refuses";
  EXPECT_EQ(s.nGetRef(), 0);
  WString t(L"old");
  ovhost::FailNextStringCall(120);
  EXPECT_EQ(t.printf(L"%d", 5), 120);
  EXPECT_EQ(t.nGetRef(), 0) << "the old text was dropped first";
}

}  // namespace
