// CKSBIN: the host's binary buffer, and the read-only view STManipAUB.
#include <functional>
#include <vector>

#include "DynStrFixture.h"

namespace {

using KSBINTest = DynStrTest;

// Exercises a reference-counted byte buffer: copies share one block, and a change to a shared
// block must first make a private one. Bin builds most inputs and measures them with strlen, so
// bytes with an inner zero need the constructor with a length. Two tables of lambdas run the
// changes on shared buffers, once normally and once with the next string-memory call made to fail.
// The changes return 0 on success, 108 for a refused size and the forced code on failure; a
// reference count of 0 means that no buffer is held.
CKSBIN Bin(const char* bytes) { return CKSBIN(bytes, static_cast<int>(std::strlen(bytes))); }

TEST_F(KSBINTest, CopyShareAndNoTerminator) {
  CKSBIN a("ab\0c", 4);
  EXPECT_EQ(Bytes(a), std::string("ab\0c", 4));
  // The capacity equals the length, so no byte is set aside for a terminator.
  EXPECT_EQ(a.nGetCapacite(), 4);
  CKSBIN b(a);
  CKSBIN c;
  c = b;
  EXPECT_EQ(a.nGetRef(), 3);
  // A null source, a zero size and a size over the limit all leave the object without a buffer; a
  // constructor has no result code to report this with.
  EXPECT_EQ(CKSBIN(nullptr, 4).nGetRef(), 0);
  EXPECT_EQ(CKSBIN("x", 0).nGetRef(), 0);
  EXPECT_EQ(CKSBIN("x", 0x7FFFFF00).nGetRef(), 0);
}

// One row of the sharing test: the change applied to the copy, its result code as return value,
// and the bytes the copy must hold afterwards.
struct BinChange {
  const char* name;
  std::function<int(CKSBIN&)> change;
  std::string expected;
};

// Some rows pass the buffer as its own argument (repeat, middle), so the source must stay readable
// while the result is built. In "replace", two bytes at position 1 of "abcd" give way to "XYZ",
// making "aXYZd".
TEST_F(KSBINTest, ChangeToOneCopyNeverShowsInTheOther) {
  const std::vector<BinChange> changes = {
      {"append", [](CKSBIN& b) { return b.nConcat("++", 2); }, "abcd++"},
      {"assign", [](CKSBIN& b) { return b.nAssign("x", 1, 0); }, "x"},
      {"size", [](CKSBIN& b) { return b.nSetSize(2, 0); }, "ab"},
      {"memory", [](CKSBIN& b) { return b.nSetMemorySize(64, 0); }, "abcd"},
      {"cut", [](CKSBIN& b) { return b.Tronque(3); }, "abc"},
      {"replace", [](CKSBIN& b) { return b.Remplace(1, 2, Bin("XYZ")); }, "aXYZd"},
      {"replace shorter", [](CKSBIN& b) { return b.Remplace(0, 3, Bin("-")); }, "-d"},
      {"separator", [](CKSBIN& b) { return b.nConcatSeparateur(nullptr, nullptr, 0); }, "abcd"},
      {"repeat", [](CKSBIN& b) { return b.nRepete(b, 2); }, "abcdabcd"},
      {"middle", [](CKSBIN& b) { return b.nMilieu(&b, 1, 2); }, "bc"},
      {"used size",
       [](CKSBIN& b) {
         // SetUtilSize returns nothing, so the row supplies the 0 itself.
         b.SetUtilSize(1);
         return 0;
       },
       "a"},
  };
  for (const auto& c : changes) {
    CKSBIN original = Bin("abcd");
    // Marks the shared block's flags, so that a change writing to the original's header is caught
    // even when its bytes are intact.
    SetFlags(original.pbyGet(), 0x101);
    CKSBIN copy(original);
    EXPECT_EQ(c.change(copy), 0) << c.name;
    EXPECT_EQ(Bytes(copy), c.expected) << c.name;
    EXPECT_EQ(Bytes(original), "abcd") << c.name;
    EXPECT_EQ(original.dwGetFlags(), 0x101u) << c.name;
  }
}

TEST_F(KSBINTest, FlagsOfTheCopyMadeForAChange) {
  CKSBIN original = Bin("abcd");
  SetFlags(original.pbyGet(), 0x101);
  CKSBIN appended(original);
  ASSERT_EQ(appended.nConcat("e", 1), 0);
  EXPECT_EQ(appended.dwGetFlags(), 0x101u) << "an append keeps the flags word, bit 0 included";
  CKSBIN prepared(original);
  // Preparing a private block keeps the bytes but starts with clear flags, unlike the append
  // above.
  ASSERT_EQ(prepared.__nPrepareModification(10, 0), 0);
  EXPECT_EQ(prepared.dwGetFlags(), 0u);
  EXPECT_EQ(Bytes(prepared), "abcd");
  CKSBIN cut(original);
  // Cutting at the full length removes no byte, yet the shared block is still replaced by a
  // private one.
  ASSERT_EQ(cut.Tronque(4), 0);
  EXPECT_EQ(cut.dwGetFlags() & STRMEM_FLAG_FILLER, 0u) << "a cut drops the filler flag";
  EXPECT_NE(cut.pbyGet(), original.pbyGet());
  CKSBIN alone = Bin("ab");
  SetFlags(alone.pbyGet(), 0x101);
  // Held alone, the block loses only bit 0 of its flags: 0x101 becomes 0x100.
  ASSERT_EQ(alone.Tronque(1), 0);
  EXPECT_EQ(alone.dwGetFlags(), 0x100u);
}

// Size 0 is valid, while a negative size or 0x7FFFFF00 is refused with 108. A refused nSetSize
// leaves a new object at length 0, and nSetMemorySize leaves the content alone in every row, even
// for size 0.
TEST_F(KSBINTest, SizeLimits) {
  struct {
    int n;
    int result;
  } cases[] = {{0, 0}, {1, 0}, {0x7FFFFF00, 108}, {-1, 108}};
  for (const auto& c : cases) {
    CKSBIN b;
    EXPECT_EQ(b._nNew(c.n, nullptr, 0, 0), c.result) << c.n;
    CKSBIN s;
    EXPECT_EQ(s.nSetSize(c.n, 0), c.result) << c.n;
    EXPECT_EQ(s.nGetLongueur(), c.result == 0 ? c.n : 0);
    CKSBIN m = Bin("x");
    EXPECT_EQ(m.nSetMemorySize(c.n, 0), c.result) << c.n;
    EXPECT_EQ(Bytes(m), "x");
  }
  CKSBIN b = Bin("keep");
  // The source is a single character, so the size has to be refused before anything is read from
  // it.
  EXPECT_EQ(b.nAssign("x", 0x7FFFFF00, 0), 108);
  EXPECT_EQ(b.nConcat("x", -1), 108);
  EXPECT_EQ(b.nAssignInit("x", 0x7FFFFF00), 108);
  // Two bytes repeated 0x40000000 times make 0x80000000, one more than an int holds, so the
  // product itself has to be checked.
  EXPECT_EQ(b.nRepete(Bin("ab"), 0x40000000), 108);
}

TEST_F(KSBINTest, AssignAndCut) {
  CKSBIN source = Bin("abcdef");
  CKSBIN b = Bin("old");
  ASSERT_EQ(b.Assign(source, -1), 0);
  EXPECT_EQ(b.pbyGet(), source.pbyGet()) << "the whole buffer is shared";
  // A real cut gives b a block of its own and drops its share of the source, whose count falls
  // back to 1.
  ASSERT_EQ(b.Assign(source, 3), 0);
  EXPECT_EQ(Bytes(b), "abc");
  EXPECT_EQ(source.nGetRef(), 1);
  // Assigning zero bytes leaves b with no buffer at all, whereas Tronque(0) on a buffer held
  // alone, further down, keeps the block with length 0.
  ASSERT_EQ(b.Assign(source, 0), 0);
  EXPECT_EQ(b.nGetRef(), 0);
  ASSERT_EQ(b.Assign(source, 99), 0);
  EXPECT_EQ(Bytes(b), "abcdef") << "a cut beyond the end keeps all";
  ASSERT_EQ(b.Assign(b, 2), 0) << "assigning itself";
  EXPECT_EQ(Bytes(b), "ab");
  CKSBIN alone = Bin("xyz");
  const BYTE* buffer = alone.pbyGet();
  ASSERT_EQ(alone.Tronque(0), 0);
  EXPECT_EQ(alone.pbyGet(), buffer) << "a buffer held alone is cut in place";
  EXPECT_EQ(alone.nGetLongueur(), 0);
}

// Take moves the block without touching its count: b gives up "old", holds the same address with
// one reference, and a is left with none.
TEST_F(KSBINTest, Take) {
  CKSBIN a = Bin("abc");
  const BYTE* buffer = a.pbyGet();
  CKSBIN b = Bin("old");
  b.Take(a);
  EXPECT_EQ(b.pbyGet(), buffer);
  EXPECT_EQ(b.nGetRef(), 1);
  EXPECT_EQ(a.pbyGet(), nullptr);
}

TEST_F(KSBINTest, AssignReusesABufferHeldAlone) {
  CKSBIN b;
  // Reserving 16 bytes first leaves room for the 6 of "hello!", so neither the assign nor the
  // append may move the buffer.
  ASSERT_EQ(b.nSetMemorySize(16, 0), 0);
  const BYTE* buffer = b.pbyGet();
  ASSERT_EQ(b.nAssign("hello", 5, 0), 0);
  ASSERT_EQ(b.nConcat("!", 1), 0);
  EXPECT_EQ(b.pbyGet(), buffer);
  EXPECT_EQ(Bytes(b), "hello!");
  // The source lies inside the buffer being overwritten: three bytes from offset 1 of "hello!"
  // must arrive as "ell" despite the overlap.
  ASSERT_EQ(b.nAssign(b.pbyGet() + 1, 3, 0), 0);
  EXPECT_EQ(Bytes(b), "ell");
  // Appends the buffer to itself, so the source has to stay valid even if the append needs a
  // larger block.
  ASSERT_EQ(b.nConcat(b.pbyGet(), 3), 0);
  EXPECT_EQ(Bytes(b), "ellell");
  // A null source releases the buffer, whatever count comes with it.
  ASSERT_EQ(b.nAssign(nullptr, 3, 0), 0);
  EXPECT_EQ(b.nGetRef(), 0);
}

// When one operand is empty the result shares the other's block instead of copying it. Otherwise a
// new block is built, and it takes flag bit 0 from b even though a comes first.
TEST_F(KSBINTest, ConcatInit) {
  CKSBIN empty;
  CKSBIN a = Bin("ab");
  CKSBIN b = Bin("cd");
  SetFlags(b.pbyGet(), 0x1);
  CKSBIN r;
  ASSERT_EQ(r.nConcatInit(empty, b, 0), 0);
  EXPECT_EQ(r.pbyGet(), b.pbyGet());
  CKSBIN r2;
  ASSERT_EQ(r2.nConcatInit(a, empty, 0), 0);
  EXPECT_EQ(r2.pbyGet(), a.pbyGet());
  CKSBIN r3;
  ASSERT_EQ(r3.nConcatInit(a, b, 0), 0);
  EXPECT_EQ(Bytes(r3), "abcd");
  EXPECT_EQ(r3.dwGetFlags(), 1u) << "flag bit 0 from b";
  EXPECT_EQ(Bytes(a), "ab");

  // Taking a buffer held alone empties a; a shared one is only shared.
  CKSBIN alone = Bin("xy");
  const BYTE* buffer = alone.pbyGet();
  CKSBIN r4;
  ASSERT_EQ(r4.nConcatInit(alone, b, 1), 0);
  EXPECT_EQ(Bytes(r4), "xycd");
  EXPECT_EQ(alone.pbyGet(), nullptr);
  (void)buffer;
  CKSBIN r5;
  // r2 still shares a's block, so it may not be taken despite the last argument of 1; a keeps its
  // bytes even though it is both operands.
  ASSERT_EQ(r5.nConcatInit(a, a, 1), 0);
  EXPECT_EQ(Bytes(r5), "abab");
  EXPECT_EQ(Bytes(a), "ab");

  CKSBIN failing = Bin("pq");
  const BYTE* held = failing.pbyGet();
  CKSBIN r6;
  // The block of "failing" is held alone and may be taken, so this covers a failure after the
  // taking has begun: the same address must be back in place, and r6 must hold nothing.
  ovhost::FailNextStringCall(120);
  EXPECT_EQ(r6.nConcatInit(failing, b, 1), 120);
  EXPECT_EQ(failing.pbyGet(), held) << "a failure gives the buffer back";
  EXPECT_EQ(r6.nGetRef(), 0);
}

// With flag 1 the separator is left out when the buffer is empty or already ends with it; with
// flag 0 an empty buffer still gets one, giving ";x". An empty other buffer adds nothing at all,
// while a null one asks for the separator alone.
TEST_F(KSBINTest, ConcatSeparateur) {
  CKSBIN sep = Bin(";");
  CKSBIN other = Bin("x");
  CKSBIN emptyOther;
  struct {
    const char* start;
    const CKSBIN* other;
    int flag;
    const char* expected;
  } cases[] = {
      {"", &other, 1, "x"},       {"", &other, 0, ";x"},   {"a;", &other, 1, "a;x"}, {"a", &other, 1, "a;x"},
      {"a", &emptyOther, 1, "a"}, {"a", nullptr, 1, "a;"}, {"a;", nullptr, 1, "a;"}, {"", nullptr, 1, ""},
  };
  for (const auto& c : cases) {
    CKSBIN b = Bin(c.start);
    EXPECT_EQ(b.nConcatSeparateur(&sep, c.other, c.flag), 0);
    EXPECT_EQ(Bytes(b), c.expected) << c.start << " flag " << c.flag;
  }
  CKSBIN b = Bin("a");
  CKSBIN startsWith = Bin(";y");
  // The appended bytes already start with the separator, so "a" and ";y" join as "a;y" with no
  // second one.
  ASSERT_EQ(b.nConcatSeparateur(&sep, &startsWith, 0), 0);
  EXPECT_EQ(Bytes(b), "a;y");
  ASSERT_EQ(b.nConcatSeparateur(&sep, &b, 0), 0) << "appending itself";
  EXPECT_EQ(Bytes(b), "a;y;a;y");
}

TEST_F(KSBINTest, RepeteRemplaceMilieu) {
  CKSBIN b;
  ASSERT_EQ(b.nRepete(Bin("ab"), 3), 0);
  EXPECT_EQ(Bytes(b), "ababab");
  // Zero repetitions of itself release the buffer instead of leaving an empty block.
  ASSERT_EQ(b.nRepete(b, 0), 0);
  EXPECT_EQ(b.nGetRef(), 0);

  // A count past the end is cut to what remains, and a count of 0 inserts. A negative position, or
  // one equal to the length, changes nothing and still returns 0, so Remplace cannot be used to
  // append.
  struct {
    int pos;
    int n;
    const char* with;
    const char* expected;
  } replaces[] = {{0, 1, "XY", "XYbcd"}, {2, 99, "", "ab"},    {3, 0, "-", "abc-d"},
                  {4, 1, "x", "abcd"},   {-1, 1, "x", "abcd"}, {1, 2, "", "ad"}};
  for (const auto& r : replaces) {
    CKSBIN s = Bin("abcd");
    EXPECT_EQ(s.Remplace(r.pos, r.n, Bin(r.with)), 0);
    EXPECT_EQ(Bytes(s), r.expected) << r.pos << "," << r.n;
  }
  CKSBIN self = Bin("abc");
  // The replacement is the buffer being changed: "b" gives way to the old "abc", so the result is
  // "aabcc" only if the old bytes are read before they are overwritten.
  ASSERT_EQ(self.Remplace(1, 1, self), 0);
  EXPECT_EQ(Bytes(self), "aabcc");

  // A count of -1 means up to the end. A start that is negative, at the end or beyond it gives an
  // empty result, not an error.
  struct {
    int pos;
    int n;
    const char* expected;
  } middles[] = {{1, 2, "bc"}, {1, -1, "bcd"}, {2, 99, "cd"}, {4, 1, ""},
                 {5, 1, ""},   {-1, 2, ""},    {0, 0, ""}};
  CKSBIN source = Bin("abcd");
  for (const auto& m : middles) {
    // The destination starts with other bytes, so an empty result must also clear what was there.
    CKSBIN dest = Bin("old");
    EXPECT_EQ(source.nMilieu(&dest, m.pos, m.n), 0);
    EXPECT_EQ(Bytes(dest), m.expected) << m.pos << "," << m.n;
    EXPECT_EQ(Bytes(source.clMilieu(m.pos, m.n)), m.expected) << m.pos << "," << m.n;
  }
}

TEST_F(KSBINTest, SearchAndCompare) {
  CKSBIN b = Bin("abcabc");
  // Positions count from 0, and the third argument is where the search starts. From 5 only one
  // byte is left, too few for "bc"; a negative start or an empty pattern also answers -1.
  EXPECT_EQ(b.nPos("bc", 2, 0), 1);
  EXPECT_EQ(b.nPos("bc", 2, 2), 4);
  EXPECT_EQ(b.nPos("bc", 2, 5), -1);
  EXPECT_EQ(b.nPos("bc", 2, -1), -1);
  EXPECT_EQ(b.nPos("bc", 0, 0), -1);
  EXPECT_EQ(b.nPos("abcabcx", 7, 0), -1);
  EXPECT_EQ(CKSBIN().nPos("a", 1, 0), -1);

  // Bytes compare as unsigned, so 0x80 comes after 0x7F, and a buffer that is a prefix of the
  // other comes first.
  struct {
    const char* a;
    const char* b;
    int expected;
  } compares[] = {{"ab", "abc", -1}, {"abc", "ab", 1}, {"\x80", "\x7F", 1},
                  {"", "", 0},       {"", "a", -1},    {"abd", "abc", 1}};
  for (const auto& c : compares) {
    EXPECT_EQ(CKSBIN::nCompare(Bin(c.a), Bin(c.b)), c.expected) << c.a << " / " << c.b;
  }
  // The third argument limits the compare to that many leading bytes, provided both buffers have
  // them.
  EXPECT_EQ(CKSBIN::nCompare(Bin("abX"), Bin("abY"), 2), 0);
  EXPECT_EQ(CKSBIN::nCompare(Bin("ab"), Bin("abY"), 3), -1) << "too short: whole compare";

  EXPECT_TRUE(CKSBIN::bCommencePar(b, Bin("abc")));
  EXPECT_FALSE(CKSBIN::bCommencePar(b, Bin("bc")));
  EXPECT_TRUE(CKSBIN::bTerminePar(b, Bin("cabc")));
  EXPECT_FALSE(CKSBIN::bTerminePar(Bin("c"), Bin("bc")));
  EXPECT_TRUE(CKSBIN::bContient(b, Bin("ca")));
  EXPECT_FALSE(CKSBIN::bContient(b, Bin("cc")));
  // An empty buffer counts as contained in an empty one, although nPos answers -1 for an empty
  // pattern.
  EXPECT_TRUE(CKSBIN::bContient(CKSBIN(), CKSBIN()));
  EXPECT_TRUE(CKSBIN::bTerminePar(CKSBIN(), CKSBIN()));
}

// One row of the failure test: the change, which must return the forced code, and the bytes left
// in the buffer.
struct BinFailure {
  const char* name;
  std::function<int(CKSBIN&)> change;
  const char* after;  // nullptr: no buffer left
};

TEST_F(KSBINTest, AllocatorFailureLeavesTheBufferAsItWas) {
  CKSBIN sep = Bin(";");
  CKSBIN tail = Bin("t");
  const std::vector<BinFailure> paths = {
      {"new", [](CKSBIN& b) { return b._nNew(4, "x", 1, 0); }, "abc"},
      {"assign", [](CKSBIN& b) { return b.nAssign("defg", 4, 0); }, "abc"},
      {"size", [](CKSBIN& b) { return b.nSetSize(2, 0); }, "abc"},
      {"memory", [](CKSBIN& b) { return b.nSetMemorySize(99, 0); }, "abc"},
      {"append", [](CKSBIN& b) { return b.nConcat("d", 1); }, "abc"},
      {"cut", [](CKSBIN& b) { return b.Tronque(1); }, "abc"},
      {"separator", [&](CKSBIN& b) { return b.nConcatSeparateur(&sep, &tail, 0); }, "abc"},
      {"replace", [](CKSBIN& b) { return b.Remplace(0, 1, b); }, "abc"},
      {"repeat", [](CKSBIN& b) { return b.nRepete(b, 2); }, "abc"},
      {"middle", [](CKSBIN& b) { return b.nMilieu(&b, 0, 2); }, "abc"},
      {"assign cut", [](CKSBIN& b) { return b.Assign(b, 1); }, nullptr},
  };
  for (const auto& p : paths) {
    CKSBIN b = Bin("abc");
    // Sharing matters here: a cut to one byte could work in place on a buffer held alone and would
    // then never reach the failing call.
    CKSBIN other(b);  // every change must copy first
    ovhost::FailNextStringCall(120);
    EXPECT_EQ(p.change(b), 120) << p.name;
    // The row that assigns a cut of the buffer to itself is the exception: it loses the buffer on
    // failure, while the other holder keeps "abc".
    if (p.after == nullptr) {
      EXPECT_EQ(b.nGetRef(), 0) << p.name;
    } else {
      EXPECT_EQ(Bytes(b), p.after) << p.name;
    }
    EXPECT_EQ(Bytes(other), "abc") << p.name;
    // Resets the forced result, so that none is left over for the buffers the next row builds.
    ovhost::FailNextStringCall(0);
  }
}

// A view is just a pointer and a type code: 16 reads wide text, 19 narrow text, 28 binary. The
// content size includes a terminator and the useful size does not, so L"ab" with 4-byte characters
// gives 12 and 8, and "abc" gives 4 and 3. A null text still reports its terminator, and type 8
// reports nothing even with a real pointer.
TEST_F(KSBINTest, ManipViews) {
  CXYString<wchar_t> wide(L"ab");
  CXYString<char> ansi("abc");
  CKSBIN bin = Bin("abcd");
  struct {
    void* data;
    uint16_t type;
    size_t contenu;
    size_t utile;
    int longueur;
  } cases[] = {
      {wide.pszGetBuffer(), 16, 12, 8, 2},
      {ansi.pszGetBuffer(), 19, 4, 3, 3},
      {bin.pbyGetBuffer(), 28, 4, 4, 4},
      {nullptr, 16, 4, 0, 0},
      {nullptr, 19, 1, 0, 0},
      {nullptr, 28, 0, 0, 0},
      {bin.pbyGetBuffer(), 8, 0, 0, 0},
  };
  for (const auto& c : cases) {
    STManipAUB view{c.data, c.type};
    // Starts at a value found in no row, so a first call that fails to store a size is noticed.
    size_t size = 99;
    EXPECT_NE(view.pbyGetContenu(&size), nullptr);
    EXPECT_EQ(size, c.contenu) << c.type;
    EXPECT_NE(view.pbyGetContenuUtile(&size), nullptr);
    EXPECT_EQ(size, c.utile) << c.type;
    EXPECT_EQ(view.nGetLongueur(), c.longueur) << c.type;
    EXPECT_EQ(view.nGetTailleUtile(), static_cast<int>(c.utile)) << c.type;
    // Both string getters must return a usable pointer for each row, including null data and types
    // that hold no text.
    EXPECT_NE(view.pszGetStringA(), nullptr);
    EXPECT_NE(view.pszGetStringW(), nullptr);
  }
  EXPECT_STREQ((STManipAUB{nullptr, 16}.pszGetStringW()), L"");
  EXPECT_STREQ((STManipAUB{ansi.pszGetBuffer(), 19}.pszGetStringA()), "abc");
}

TEST_F(KSBINTest, StaticEmptyTexts) {
  // Four zero bytes cover the terminator of a narrow text as well as that of a wide one with
  // 4-byte characters.
  EXPECT_EQ(std::memcmp(CBaseStrMem::ChaineVide, "\0\0\0\0", 4), 0);
  CNomStandard& name = CNomStandardStatique::ChaineVide;
  name.__vConstruitNomStandard();
  EXPECT_STREQ(CNomStandardStatique::ChaineVide.m_pszNom, L"");
  EXPECT_STREQ(CNomStandardStatique::ChaineVide.m_pszNomStandard, L"");
  CBaseStrMem::s_ReleaseStrMem(nullptr);
  // A reference handed out without an object, dropped by hand.
  CKSBIN b = Bin("a");
  // Raw storage keeps the destructor from running, so the reference taken by the copy stays until
  // s_ReleaseStrMem drops it and the count goes from 2 to 1. An ordinary local object would drop
  // it a second time on leaving the scope.
  alignas(CKSBIN) unsigned char storage[sizeof(CKSBIN)];
  auto* handedOut = new (storage) CKSBIN(b);
  EXPECT_EQ(b.nGetRef(), 2);
  CBaseStrMem::s_ReleaseStrMem(handedOut->pbyGetBuffer());
  EXPECT_EQ(b.nGetRef(), 1);
}

}  // namespace
