// The owned wide text: storage, assignment, appending, cutting, searching,
// fields and replacement.
#include <gtest/gtest.h>

#include <climits>

#include <functional>
#include <string>
#include <vector>

#include "TstringTestAccess.h"
#include "runtime/Tstring.h"
#include "runtime/xmalloc.h"

namespace {

// Checks how the owned wide text stores, joins, cuts, searches, splits and replaces text, and what
// it does when memory runs out. Operations that change a string are mostly rows of this type:
// RunTable builds the initial string, applies the row's function, then checks the text, its length
// and whether a buffer is held. The last check matters because an empty string has two forms,
// without a buffer or with an allocated empty one, and some methods treat them differently.
// Methods that return values use tables of their own, and the memory tests swap the shared resize
// hook for one that refuses requests.
struct OperationCase {
  const char* name;
  const wchar_t* initial;  // null: a string without buffer
  std::function<void(CTString&)> operation;
  // Length is checked against wcslen of this text, so a row cannot expect zero characters inside
  // the result. BinaryKeepsZeroCharacters covers that case separately.
  const wchar_t* expected;
  bool buffer;  // whether the result holds a buffer
};

void RunTable(const std::vector<OperationCase>& cases) {
  for (const auto& c : cases) {
    CTString s;
    // SetFromBinary is used because it keeps a buffer even for length 0, whereas constructing from
    // L"" gives a string without one. A row whose initial text is L"" therefore starts as an
    // allocated empty string, and a null initial starts without a buffer.
    if (c.initial != nullptr) s.SetFromBinary(c.initial, std::wcslen(c.initial));
    c.operation(s);
    EXPECT_EQ(Text(s), std::wstring(c.expected)) << c.name;
    EXPECT_EQ(s.nTaille(), static_cast<long>(std::wcslen(c.expected))) << c.name;
    // Text and length are the same for both empty forms, so only this check tells an operation
    // that frees the buffer from one that merely empties it.
    EXPECT_EQ(HasBuffer(s), c.buffer) << c.name;
  }
}

TEST(TstringStorageTest, EmptyStringReadsAsEmptyText) {
  CTString s;
  ASSERT_NE(s.pszGet(), nullptr);
  EXPECT_EQ(s.pszGet()[0], 0);
  EXPECT_EQ(s.nTaille(), 0);
  EXPECT_EQ(s.cGetChar(0), 0);
  EXPECT_FALSE(s.bTerminePar(L'a'));
  // Index 0 of a string without a buffer still reads as the terminator, but writing there must
  // neither allocate nor touch the empty text that pszGet returned.
  s.SetChar(0, L'x');  // no buffer: nothing to overwrite
  EXPECT_FALSE(HasBuffer(s));
}

// Null and empty texts free the buffer, but an explicit count of 0 keeps one, and so does a binary
// length of 0. Rows that pass the string's own text need it read before the old buffer goes:
// Set(s.pszGet() + 2) on "abcdef" must give "cdef", and the pieces "abc", "-" and "bc" must give
// "abc-bc".
TEST(TstringStorageTest, AssignmentTable) {
  RunTable({
      {"empty text frees", L"abc", [](CTString& s) { s.Set(L""); }, L"", false},
      {"null text frees", L"abc", [](CTString& s) { s.Set(static_cast<const wchar_t*>(nullptr)); }, L"", false},
      {"plain", nullptr, [](CTString& s) { s.Set(L"hello"); }, L"hello", true},
      {"longer", L"ab", [](CTString& s) { s = L"abcdef"; }, L"abcdef", true},
      {"shorter", L"abcdef", [](CTString& s) { s = L"x"; }, L"x", true},
      {"zero character frees", L"abc", [](CTString& s) { s.Set(L'\0'); }, L"", false},
      {"one character", nullptr, [](CTString& s) { s = L'q'; }, L"q", true},
      {"at most n", nullptr, [](CTString& s) { s.Set(L"abcdef", 3ul); }, L"abc", true},
      {"n beyond terminator", nullptr, [](CTString& s) { s.Set(L"ab", 10ul); }, L"ab", true},
      {"n = 0 keeps a buffer", L"abc", [](CTString& s) { s.Set(L"abc", 0ul); }, L"", true},
      {"null with n", L"abc", [](CTString& s) { s.Set(nullptr, 3ul); }, L"", false},
      {"four texts", nullptr, [](CTString& s) { s.Set(L"a", nullptr, L"bc", L"d"); }, L"abcd", true},
      {"four empty texts", L"abc", [](CTString& s) { s.Set(nullptr, L"", nullptr, L""); }, L"", false},
      {"four texts same length", L"wxyz", [](CTString& s) { s.Set(L"ab", L"c", L"d", nullptr); }, L"abcd", true},
      {"own text", L"abc", [](CTString& s) { s.Set(s.pszGet()); }, L"abc", true},
      {"inside own text", L"abcdef", [](CTString& s) { s.Set(s.pszGet() + 2); }, L"cdef", true},
      {"own text in pieces", L"abc", [](CTString& s) { s.Set(s.pszGet(), L"-", s.pszGet() + 1, nullptr); },
       L"abc-bc", true},
      {"SetUNICODE", nullptr, [](CTString& s) { s.SetUNICODE(L"u"); }, L"u", true},
      {"self assignment", L"abc", [](CTString& s) { s = s; }, L"abc", true},
      {"binary null", L"abc", [](CTString& s) { s.SetFromBinary(nullptr, 3); }, L"", false},
      {"binary zero length", L"abc", [](CTString& s) { s.SetFromBinary(L"xyz", 0); }, L"", true},
  });
}

TEST(TstringStorageTest, SameLengthIsCopiedInPlace) {
  CTString s(L"abc");
  // The pointer is kept to show that a text of equal length reuses the block. That holds for this
  // case only; a Set with another length may move the text, and pointers taken earlier must then
  // not be used.
  const wchar_t* buffer = s.pszGet();
  s.Set(L"xyz");
  EXPECT_EQ(s.pszGet(), buffer);
  EXPECT_EQ(Text(s), L"xyz");
}

TEST(TstringStorageTest, BinaryKeepsZeroCharacters) {
  CTString s;
  // Three characters are stored although the second is zero. nTaille stops at that zero and
  // answers 1, while index 2 still holds 'b' and index 3 the terminator added after the data.
  s.SetFromBinary(L"a\0b", 3);
  EXPECT_EQ(s.nTaille(), 1);
  EXPECT_EQ(s.pszGet()[2], L'b');
  EXPECT_EQ(s.pszGet()[3], 0);
}

TEST(TstringStorageTest, ConstructionAndOwnership) {
  CTString joined(L"ab", nullptr, L"cd");
  EXPECT_EQ(Text(joined), L"abcd");
  CTString cut(L"abcdef", 2);
  EXPECT_EQ(Text(cut), L"ab");
  CTString copy(joined);
  // Different pointers with equal text show that each string owns its own block, so changing or
  // destroying one leaves the other intact.
  EXPECT_NE(copy.pszGet(), joined.pszGet()) << "copies are deep";
  EXPECT_EQ(Text(copy), L"abcd");
  EXPECT_FALSE(HasBuffer(CTString(static_cast<const wchar_t*>(nullptr))));
  EXPECT_FALSE(HasBuffer(CTString(L"")));

  CTString target(L"old");
  // The block changes owner: target drops "old" and takes the text, and copy is left without a
  // buffer. Passing the string to itself, as below, must keep the text, so the method cannot
  // simply free its own block first.
  target.Transfert(copy);
  EXPECT_EQ(Text(target), L"abcd");
  EXPECT_FALSE(HasBuffer(copy));
  target.Transfert(target);
  EXPECT_EQ(Text(target), L"abcd");

  // Room for 'h', 'i' and the terminator. SetBuffer takes over this very block, as the pointer
  // check shows, so it comes from the XMALLOC family that the string also uses by default, and the
  // test does not free it afterwards.
  auto* adopted = static_cast<wchar_t*>(XMALLOC_pNew_(3 * sizeof(wchar_t)));
  adopted[0] = L'h';
  adopted[1] = L'i';
  adopted[2] = 0;
  target.SetBuffer(adopted);
  EXPECT_EQ(target.pszGet(), adopted);
  // A null buffer is a valid argument and leaves the string in its form without a buffer.
  target.SetBuffer(nullptr);
  EXPECT_FALSE(HasBuffer(target));
  target = L"x";
  target.Vide();
  EXPECT_FALSE(HasBuffer(target));
}

TEST(TstringStorageTest, CharacterAccessAtTheBounds) {
  CTString s(L"abc");
  EXPECT_EQ(s.cGetChar(0), L'a');
  EXPECT_EQ(s.cGetChar(2), L'c');
  EXPECT_EQ(s.cGetChar(3), 0) << "the terminator";
  // Index 3 is the terminator and can be read. Index 4 and index -1 lie outside the text and give
  // 0 as well, so a caller cannot tell the end of the text from a bad index by the result alone.
  EXPECT_EQ(s.cGetChar(4), 0);
  EXPECT_EQ(s.cGetChar(-1), 0);
  s.SetChar(2, L'z');
  // The terminator's position can be read but not written. Were '!' stored at index 3, the text
  // would no longer end there; this call and the one at -1 must leave "abz" as it is.
  s.SetChar(3, L'!');
  s.SetChar(-1, L'!');
  EXPECT_EQ(Text(s), L"abz");
  EXPECT_TRUE(s.bTerminePar(L'z'));
  EXPECT_FALSE(s.bTerminePar(L'a'));
}

// Adding nothing to a string without a buffer must not create one. The count may include the
// source's terminator: "cd" with 3 still gives a text of length 4. Growing may move the block, so
// own-text rows need care: with "ab", the arguments "ab", "ab" and "b" point into the old buffer,
// and the result must be "abababb".
TEST(TstringAppendTest, AppendTable) {
  RunTable({
      {"text", L"ab", [](CTString& s) { s.Add(L"cd"); }, L"abcd", true},
      {"null text", L"ab", [](CTString& s) { s.Add(static_cast<const wchar_t*>(nullptr)); }, L"ab", true},
      {"text to empty", nullptr, [](CTString& s) { s.Add(L"cd"); }, L"cd", true},
      {"n characters", L"ab", [](CTString& s) { s.Add(L"cdef", 2); }, L"abcd", true},
      {"last of n is the terminator", L"ab", [](CTString& s) { s.Add(L"cd", 3); }, L"abcd", true},
      {"lone terminator", L"ab", [](CTString& s) { s.Add(L"", 1); }, L"ab", true},
      {"lone terminator to empty", nullptr, [](CTString& s) { s.Add(L"", 1); }, L"", false},
      {"n = 0", L"ab", [](CTString& s) { s.Add(L"cd", 0); }, L"ab", true},
      {"negative n", L"ab", [](CTString& s) { s.Add(L"cd", -4); }, L"ab", true},
      {"null with n", L"ab", [](CTString& s) { s.Add(nullptr, 2); }, L"ab", true},
      {"n to empty", nullptr, [](CTString& s) { s.Add(L"xyz", 2); }, L"xy", true},
      {"character", L"ab", [](CTString& s) { s.Add(L'c'); }, L"abc", true},
      {"character to empty", nullptr, [](CTString& s) { s.Add(L'c'); }, L"c", true},
      {"three texts", L"a", [](CTString& s) { s.Add(L"b", nullptr, L"cd"); }, L"abcd", true},
      {"three empty texts", L"a", [](CTString& s) { s.Add(nullptr, L"", nullptr); }, L"a", true},
      {"three texts to empty", L"", [](CTString& s) { s.Add(L"x", L"y", L"z"); }, L"xyz", true},
      {"own text", L"ab", [](CTString& s) { s.Add(s.pszGet()); }, L"abab", true},
      {"own tail", L"abc", [](CTString& s) { s.Add(s.pszGet() + 1, 2); }, L"abcbc", true},
      {"own text thrice", L"ab", [](CTString& s) { s.Add(s.pszGet(), s.pszGet(), s.pszGet() + 1); }, L"abababb",
       true},
  });
}

// The position is clamped, so -5 inserts at the front and 99 at the end. The count follows another
// rule: -1 means the whole source, 50 stops at the source's end, and 0 or -2 inserts nothing.
// Inserting "abc" into itself at 1 gives "a", "abc", "bc"; shifting the tail first would damage
// the source, since it lies in the same buffer.
TEST(TstringAppendTest, InsertTable) {
  RunTable({
      {"at the length appends", L"abc", [](CTString& s) { s.Insert(L"xy", -1, 3); }, L"abcxy", true},
      {"at 0 prepends", L"abc", [](CTString& s) { s.Insert(L"xy", -1, 0); }, L"xyabc", true},
      {"in the middle", L"abc", [](CTString& s) { s.Insert(L"xy", -1, 1); }, L"axybc", true},
      {"beyond the length appends", L"abc", [](CTString& s) { s.Insert(L"xy", -1, 99); }, L"abcxy", true},
      {"negative position prepends", L"abc", [](CTString& s) { s.Insert(L"xy", -1, -5); }, L"xyabc", true},
      {"first n", L"abc", [](CTString& s) { s.Insert(L"xyz", 2, 1); }, L"axybc", true},
      {"n past the source's end", L"abc", [](CTString& s) { s.Insert(L"xy", 50, 1); }, L"axybc", true},
      {"n = 0", L"abc", [](CTString& s) { s.Insert(L"xy", 0, 1); }, L"abc", true},
      {"n below -1", L"abc", [](CTString& s) { s.Insert(L"xy", -2, 1); }, L"abc", true},
      {"null source", L"abc", [](CTString& s) { s.Insert(nullptr, -1, 1); }, L"abc", true},
      {"empty source", L"abc", [](CTString& s) { s.Insert(L"", -1, 1); }, L"abc", true},
      {"into empty", nullptr, [](CTString& s) { s.Insert(L"xyz", 2, 7); }, L"xy", true},
      {"own text", L"abc", [](CTString& s) { s.Insert(s.pszGet(), -1, 1); }, L"aabcbc", true},
      {"character in front", L"bc", [](CTString& s) { s.Insert(L'a'); }, L"abc", true},
      {"character into empty", nullptr, [](CTString& s) { s.Insert(L'a'); }, L"a", true},
  });
}

TEST(TstringAppendTest, PlusAndComplete) {
  const CTString base(L"ab");
  // The operator builds a new string, and the next line confirms that its left operand is
  // unchanged.
  EXPECT_EQ(Text(base + L"cd"), L"abcd");
  EXPECT_EQ(Text(base), L"ab");
  // Complete sets an exact length: "ab" to 5 is padded with three characters, and to 1 is cut.
  // Length 0 empties the text but keeps the buffer, and a negative length changes nothing.
  RunTable({
      {"pad", L"ab", [](CTString& s) { s.Complete(5, L'*'); }, L"ab***", true},
      {"cut", L"ab", [](CTString& s) { s.Complete(1, L'*'); }, L"a", true},
      {"same length", L"ab", [](CTString& s) { s.Complete(2, L'*'); }, L"ab", true},
      {"to 0", L"ab", [](CTString& s) { s.Complete(0, L'*'); }, L"", true},
      {"negative", L"ab", [](CTString& s) { s.Complete(-1, L'*'); }, L"ab", true},
      {"empty padded", nullptr, [](CTString& s) { s.Complete(3, L'.'); }, L"...", true},
  });
}

// Cutting away all the text leaves an allocated empty string, while a string without a buffer
// stays without one. Out-of-range positions leave the text alone, but a count that is too large is
// limited to what is there. With LONG_MAX at position 1, adding count and position would overflow,
// so the count has to be compared with the remaining five characters. SansEspace stops at the tab,
// so only the two spaces after it go.
TEST(TstringCutTest, CutTable) {
  RunTable({
      {"Tronque inside", L"abcdef", [](CTString& s) { s.Tronque(2); }, L"ab", true},
      {"Tronque at length", L"abc", [](CTString& s) { s.Tronque(3); }, L"abc", true},
      {"Tronque beyond", L"abc", [](CTString& s) { s.Tronque(4); }, L"abc", true},
      {"Tronque negative", L"abc", [](CTString& s) { s.Tronque(-1); }, L"abc", true},
      {"Tronque 0", L"abc", [](CTString& s) { s.Tronque(0); }, L"", true},
      {"Tronque without buffer", nullptr, [](CTString& s) { s.Tronque(0); }, L"", false},
      {"TronqueDebut", L"abcdef", [](CTString& s) { s.TronqueDebut(2); }, L"cdef", true},
      {"TronqueDebut all", L"abc", [](CTString& s) { s.TronqueDebut(3); }, L"", true},
      {"TronqueDebut beyond", L"abc", [](CTString& s) { s.TronqueDebut(10); }, L"", true},
      {"TronqueDebut negative", L"abc", [](CTString& s) { s.TronqueDebut(-2); }, L"abc", true},
      {"TronqueDebut empty", nullptr, [](CTString& s) { s.TronqueDebut(2); }, L"", false},
      {"Coupe middle", L"abcdef", [](CTString& s) { s.Coupe(1, 2); }, L"adef", true},
      {"Coupe past the end", L"abcdef", [](CTString& s) { s.Coupe(4, 10); }, L"abcd", true},
      {"Coupe huge n", L"abcdef", [](CTString& s) { s.Coupe(1, LONG_MAX); }, L"a", true},
      {"Coupe at length", L"abc", [](CTString& s) { s.Coupe(3, 1); }, L"abc", true},
      {"Coupe beyond", L"abc", [](CTString& s) { s.Coupe(4, 1); }, L"abc", true},
      {"Coupe negative position", L"abc", [](CTString& s) { s.Coupe(-1, 2); }, L"abc", true},
      {"Coupe negative n", L"abc", [](CTString& s) { s.Coupe(1, -2); }, L"abc", true},
      {"SansEspace", L"ab \t  ", [](CTString& s) { s.SansEspace(); }, L"ab \t", true},
      {"SansEspace all", L"   ", [](CTString& s) { s.SansEspace(); }, L"", true},
  });
}

// Only the space becomes U+00A0; the tab stays. The start index of the character replacement is
// inclusive: in "a.b.c" from 2, the dot at 1 stays and the one at 3 changes. A negative start
// counts as 0, and one past the end changes nothing.
TEST(TstringMapTest, CharacterMapsTable) {
  RunTable({
      {"Insecable", L"a b\tc ", [](CTString& s) { s.Insecable(); }, L"a\u00A0b\tc\u00A0", true},
      {"Renverse", L"abcd", [](CTString& s) { s.Renverse(); }, L"dcba", true},
      {"Renverse odd", L"abc", [](CTString& s) { s.Renverse(); }, L"cba", true},
      {"Renverse empty", nullptr, [](CTString& s) { s.Renverse(); }, L"", false},
      {"Remplace character", L"a.b.c", [](CTString& s) { s.Remplace(L'.', L'/', 0); }, L"a/b/c", true},
      {"Remplace character from", L"a.b.c", [](CTString& s) { s.Remplace(L'.', L'/', 2); }, L"a.b/c", true},
      {"Remplace character beyond", L"a.b", [](CTString& s) { s.Remplace(L'.', L'/', 9); }, L"a.b", true},
      {"Remplace character negative", L"a.b", [](CTString& s) { s.Remplace(L'.', L'/', -9); }, L"a/b", true},
  });
}

TEST(TstringSearchTest, SearchTable) {
  const CTString s(L"abcabcaa");
  const CTString empty;
  struct {
    const char* name;
    // The results are computed while the table is built, on "abcabcaa" of length 8. -1 stands for
    // not found, for a null or empty search text in the rows that try one, and for a start beyond
    // the text. nRPos accepts overlaps, finding "aa" in "aaa" at 1, whereas nNbOcc skips past each
    // match and counts two in "aaaa", not three.
    long found;
    long expected;
  } cases[] = {
      {"nPos text", s.nPos(L"ca"), 2},
      {"nPos text from", s.nPos(L"ab", 1), 3},
      {"nPos text at end", s.nPos(L"aa", 6), 6},
      {"nPos text beyond", s.nPos(L"a", 9), -1},
      {"nPos negative from", s.nPos(L"ab", -3), 0},
      {"nPos missing", s.nPos(L"zz"), -1},
      {"nPos null", s.nPos(static_cast<const wchar_t*>(nullptr)), -1},
      {"nPos on empty", empty.nPos(L"a"), -1},
      {"nPos char", s.nPos(L'c'), 2},
      {"nPos char from", s.nPos(L'c', 3), 5},
      {"nPos char beyond", s.nPos(L'a', 8), -1},
      {"nPos zero char", s.nPos(L'\0'), -1},
      {"nRPos overlapping", CTString(L"aaa").nRPos(L"aa"), 1},
      {"nRPos", s.nRPos(L"bc"), 4},
      {"nRPos empty text", s.nRPos(L""), -1},
      {"nRPos longer text", s.nRPos(L"abcabcaaa"), -1},
      {"nRPos whole", s.nRPos(L"abcabcaa"), 0},
      {"nRPos char", s.nRPos(L'b'), 4},
      {"nRPos char missing", s.nRPos(L'z'), -1},
      {"nRPos on empty", empty.nRPos(L'a'), -1},
      {"nUpPos", s.nUpPos(L"BCA"), 1},
      {"nUpPos from", s.nUpPos(L"BcA", 2), 4},
      {"nUpPos empty", s.nUpPos(L""), -1},
      {"nUpPos too long", CTString(L"ab").nUpPos(L"abc"), -1},
      {"nPosParmi", s.nPosParmi(L"xc"), 2},
      {"nPosParmi none", s.nPosParmi(L"xyz"), -1},
      {"nPosParmi null", s.nPosParmi(nullptr), -1},
      {"nNbOcc non-overlapping", CTString(L"aaaa").nNbOcc(L"aa"), 2},
      {"nNbOcc", s.nNbOcc(L"a"), 4},
      {"nNbOcc empty text", s.nNbOcc(L""), 0},
      {"nNbOcc on empty", empty.nNbOcc(L"a"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST(TstringExtractTest, ExtractTable) {
  const CTString s(L"abcdef");
  const CTString empty;
  struct {
    const char* name;
    // Each result is a separate string, so s is unchanged from row to row. Counts past the end are
    // shortened: clMilieu(4, 10) gives "ef". clExclu stops at the first character found in its
    // set; with "dc" that is the 'c' at index 2, so "ab" remains and the later "ef" is dropped as
    // well.
    CTString result;
    const wchar_t* expected;
  } cases[] = {
      {"clMilieu", s.clMilieu(1, 3), L"bcd"},
      {"clMilieu cut at end", s.clMilieu(4, 10), L"ef"},
      {"clMilieu at end", s.clMilieu(6, 2), L""},
      {"clMilieu beyond", s.clMilieu(7, 2), L""},
      {"clMilieu negative pos", s.clMilieu(-1, 2), L""},
      {"clMilieu negative n", s.clMilieu(1, -2), L""},
      {"clMilieu on empty", empty.clMilieu(0, 2), L""},
      {"clMilieu short", CTString(L"abc").clMilieu(3, 2), L""},
      {"clMilieu to end", s.clMilieu(2), L"cdef"},
      {"clMilieu to end beyond", s.clMilieu(9), L""},
      {"clGauche", s.clGauche(2), L"ab"},
      {"clGauche beyond", s.clGauche(20), L"abcdef"},
      {"clGauche negative", s.clGauche(-1), L""},
      {"clDroite", s.clDroite(2), L"ef"},
      {"clDroite beyond", CTString(L"abc").clDroite(10), L"abc"},
      {"clDroite 0", s.clDroite(0), L""},
      {"clExclu", s.clExclu(L"dc"), L"ab"},
      {"clExclu none", s.clExclu(L"xy"), L"abcdef"},
      {"clExclu null", s.clExclu(nullptr), L"abcdef"},
      {"clContientUniquement", s.clContientUniquement(L"bac"), L"abc"},
      {"clContientUniquement none", s.clContientUniquement(L"xyz"), L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.result), std::wstring(c.expected)) << c.name;
  // Position 6 equals the length and is still a valid start, so the result is an allocated empty
  // string. Asking for zero characters on the right gives the other form, without a buffer. Code
  // that tests for a buffer sees a difference here that the text does not show.
  EXPECT_TRUE(HasBuffer(s.clMilieu(6, 2))) << "an empty text taken at the very end keeps a buffer";
  EXPECT_FALSE(HasBuffer(s.clDroite(0)));
}

TEST(TstringFieldTest, CharacterSeparatorTable) {
  struct {
    const wchar_t* text;
    // Fields count from 0, and each separator opens another one, even an empty one: "a,b," has
    // three fields, and index 2 is empty but found. The return value, not the text, tells an empty
    // field from a missing one.
    unsigned long index;
    bool found;
    const wchar_t* field;
  } cases[] = {
      {L"a,,b", 0, true, L"a"},  {L"a,,b", 1, true, L""},   {L"a,,b", 2, true, L"b"},
      {L"a,b", 2, false, L""},   {L",", 1, true, L""},      {L"abc", 0, true, L"abc"},
      {L"abc", 1, false, L""},   {L"a,b,", 2, true, L""},   {L"", 0, false, L""},
  };
  for (const auto& c : cases) {
    CTString s(c.text);
    // The starting text shows whether the output was written. A missing field must leave it as it
    // was, so callers can keep a default value there.
    CTString out(L"untouched");
    EXPECT_EQ(s.bExtraitChaine(c.index, L',', &out), c.found) << c.index;
    EXPECT_EQ(Text(out), std::wstring(c.found ? c.field : L"untouched")) << c.index;
  }
}

TEST(TstringFieldTest, TextSeparatorTable) {
  struct {
    const wchar_t* text;  // null: no buffer
    // The index is signed here, so -1 is possible and finds nothing. In "a--b----c" the fields
    // start at 0, 3, 6 and 8: the four dashes are two separators with an empty field between them.
    // An empty separator makes the whole text field 0.
    long index;
    const wchar_t* sep;
    bool found;
    const wchar_t* field;
    int pos;
  } cases[] = {
      {L"a--b----c", 0, L"--", true, L"a", 0}, {L"a--b----c", 1, L"--", true, L"b", 3},
      {L"a--b----c", 2, L"--", true, L"", 6},  {L"a--b----c", 3, L"--", true, L"c", 8},
      {L"a--b----c", 4, L"--", false, L"", 0}, {L"a--b", -1, L"--", false, L"", 0},
      {L"", 0, L"--", true, L"", 0},           {L"", 1, L"--", false, L"", 0},
      {nullptr, 0, L"--", false, L"", 0},      {L"a--b", 0, L"", true, L"a--b", 0},
      {L"a--b", 1, nullptr, false, L"", 0},
  };
  for (const auto& c : cases) {
    CTString s;
    // The two empty forms differ in this overload: an allocated empty string has one empty field
    // at index 0, a string without a buffer has none. The initial text must therefore go through
    // SetFromBinary.
    if (c.text != nullptr) s.SetFromBinary(c.text, std::wcslen(c.text));
    CTString out(L"untouched");
    EXPECT_EQ(s.bExtraitChaine(c.index, c.sep, &out), c.found) << c.index;
    EXPECT_EQ(Text(out), std::wstring(c.found ? c.field : L"untouched")) << c.index;
    int pos = -1;
    long length = -1;
    // This call gives the same answer as the extraction above, but as position and length instead
    // of a copy. Both are compared only when the field exists, because the table's position means
    // nothing in the other rows.
    EXPECT_EQ(s.bExtraitPosTailleChaine(c.index, c.sep, &pos, &length), c.found) << c.index;
    if (c.found) {
      EXPECT_EQ(pos, c.pos) << c.index;
      EXPECT_EQ(length, static_cast<long>(std::wcslen(c.field))) << c.index;
    }
  }
}

TEST(TstringFieldTest, FieldPointerWithCharacterSeparator) {
  CTString s(L"ab;cd");
  const wchar_t* start = nullptr;
  long length = 0;
  ASSERT_TRUE(s.bExtraitChainePos(1ul, L';', &start, &length));
  // The pointer leads into the string's own buffer rather than to a copy, three characters in,
  // just after the ';'. It is not terminated at the field's end, so the length must be used with
  // it, and it holds only while s keeps its buffer unchanged.
  EXPECT_EQ(start, s.pszGet() + 3);
  EXPECT_EQ(length, 2);
  EXPECT_FALSE(CTString().bExtraitChainePos(0ul, L';', &start, &length));
  // A count of 0 produces an allocated empty string, for which field 0 exists with length 0. The
  // string without a buffer just above has no field at all.
  CTString allocatedEmpty(L"x", 0);
  ASSERT_TRUE(allocatedEmpty.bExtraitChainePos(0ul, L';', &start, &length));
  EXPECT_EQ(length, 0);
}

TEST(TstringFieldTest, FieldIntoItself) {
  CTString s(L"one,two,three");
  // Source and destination are the same object, so "two" must be copied out of the buffer before
  // the buffer is reused or freed.
  ASSERT_TRUE(s.bExtraitChaine(1ul, L',', &s));
  EXPECT_EQ(Text(s), L"two");
}

TEST(TstringFieldTest, TokenTable) {
  struct {
    const wchar_t* text;  // null: no buffer
    // Tokens differ from fields: a run of delimiters counts as one, and those at the front are
    // skipped, so index 1 of "a,,b" is "b" and ",,," has no token. Index -1 is reported as found
    // with an empty text, even without a buffer. Null delimiters give the whole text as token 0.
    long index;
    const wchar_t* delimiters;
    bool found;
    const wchar_t* token;
  } cases[] = {
      {L"a,,b", 1, L",", true, L"b"},     {L",,a;b", 0, L",;", true, L"a"},
      {L"a,,b", 2, L",", false, L""},     {L",,,", 0, L",", false, L""},
      {L"a b", -1, L" ", true, L""},      {nullptr, 0, L",", false, L""},
      {nullptr, -1, L",", true, L""},     {L"a,b", 0, nullptr, true, L"a,b"},
  };
  for (const auto& c : cases) {
    CTString s;
    if (c.text != nullptr) s.SetFromBinary(c.text, std::wcslen(c.text));
    CTString out(L"untouched");
    EXPECT_EQ(s.bExtraitChaineTok(c.index, c.delimiters, &out), c.found) << c.index;
    EXPECT_EQ(Text(out), std::wstring(c.found ? c.token : L"untouched")) << c.index;
    if (c.text != nullptr) {
      // Splitting in the manner of wcstok writes zeros over the delimiters. The source must come
      // through unchanged, so such splitting may only happen on a copy.
      EXPECT_EQ(Text(s), std::wstring(c.text)) << "the string itself is not split";
    }
  }
}

// The functions check the return value themselves, and RunTable then checks the text. In "a;"
// field 1 is empty and starts at 2, which is also the length. The range form of Remplace ignores a
// position at the length, so a field there needs an append instead; the allocated empty string
// meets the same condition at position 0.
TEST(TstringFieldTest, ReplaceFieldTable) {
  RunTable({
      {"middle field", L"a;b;c", [](CTString& s) { EXPECT_TRUE(s.bExtraitEtRemplaceChaine(1, L";", L"XY")); },
       L"a;XY;c", true},
      {"first field", L"a;b", [](CTString& s) { EXPECT_TRUE(s.bExtraitEtRemplaceChaine(0, L";", L"")); }, L";b",
       true},
      {"empty field in the middle", L"a;;c",
       [](CTString& s) { EXPECT_TRUE(s.bExtraitEtRemplaceChaine(1, L";", L"b")); }, L"a;b;c", true},
      {"field at the end appends", L"a;",
       [](CTString& s) { EXPECT_TRUE(s.bExtraitEtRemplaceChaine(1, L";", L"z")); }, L"a;z", true},
      {"missing field", L"a;b", [](CTString& s) { EXPECT_FALSE(s.bExtraitEtRemplaceChaine(2, L";", L"z")); },
       L"a;b", true},
      {"allocated empty", L"", [](CTString& s) { EXPECT_TRUE(s.bExtraitEtRemplaceChaine(0, L";", L"z")); }, L"z",
       true},
      {"no buffer", nullptr, [](CTString& s) { EXPECT_FALSE(s.bExtraitEtRemplaceChaine(0, L";", L"z")); }, L"",
       false},
  });
}

TEST(TstringFieldTest, PrefixAndSuffixSetterTable) {
  const wchar_t* src = L"dir/sub/file";
  using Setter = const wchar_t* (CTString::*)(const wchar_t*, wchar_t);
  struct {
    const char* name;
    // A member pointer lets one loop drive all eight setters, which share a signature. Those with
    // Fin keep what follows the separator and those with Debut what precedes it, at its first or
    // last occurrence.
    Setter setter;
    wchar_t ch;
    const wchar_t* expected;
    // When the character exists, this points just after it, also for the setters that keep the
    // part before it: for the last '/', at index 7, that is src + 8. When it is absent, the plain
    // setters copy everything and return null, while the Existant ones empty the string and return
    // src itself. The zero character counts as absent although the terminator would match it.
    const wchar_t* returned;  // into src
  } cases[] = {
      {"FinPremier", &CTString::pszSetFinPremier, L'/', L"sub/file", src + 4},
      {"FinPremier absent", &CTString::pszSetFinPremier, L'#', L"dir/sub/file", nullptr},
      {"FinPremierExistant", &CTString::pszSetFinPremierExistant, L'/', L"sub/file", src + 4},
      {"FinPremierExistant absent", &CTString::pszSetFinPremierExistant, L'#', L"", src},
      {"FinDernier", &CTString::pszSetFinDernier, L'/', L"file", src + 8},
      {"FinDernier absent", &CTString::pszSetFinDernier, L'#', L"dir/sub/file", nullptr},
      {"FinDernierExistant", &CTString::pszSetFinDernierExistant, L'/', L"file", src + 8},
      {"FinDernierExistant absent", &CTString::pszSetFinDernierExistant, L'#', L"", src},
      {"DebutPremier", &CTString::pszSetDebutPremier, L'/', L"dir", src + 4},
      {"DebutPremier absent", &CTString::pszSetDebutPremier, L'#', L"dir/sub/file", nullptr},
      {"DebutPremierExistant", &CTString::pszSetDebutPremierExistant, L'/', L"dir", src + 4},
      {"DebutPremierExistant absent", &CTString::pszSetDebutPremierExistant, L'#', L"", src},
      {"DebutDernier", &CTString::pszSetDebutDernier, L'/', L"dir/sub", src + 8},
      {"DebutDernier absent", &CTString::pszSetDebutDernier, L'#', L"dir/sub/file", nullptr},
      {"DebutDernierExistant", &CTString::pszSetDebutDernierExistant, L'/', L"dir/sub", src + 8},
      {"DebutDernierExistant absent", &CTString::pszSetDebutDernierExistant, L'#', L"", src},
      {"zero character is absent", &CTString::pszSetFinDernier, L'\0', L"dir/sub/file", nullptr},
  };
  for (const auto& c : cases) {
    CTString s(L"previous");
    EXPECT_EQ((s.*c.setter)(src, c.ch), c.returned) << c.name;
    EXPECT_EQ(Text(s), std::wstring(c.expected)) << c.name;
  }
  CTString s(L"previous");
  // With a null source there is nothing to copy or point into: the result is null, and the
  // previous text is released with its buffer.
  EXPECT_EQ(s.pszSetFinPremier(nullptr, L'/'), nullptr);
  EXPECT_FALSE(HasBuffer(s));
}

TEST(TstringCompareTest, ExactComparisonTable) {
  const CTString abc(L"abc");
  const CTString empty;
  // A count of 0 gives the empty form that has a buffer, so the table can check that operator==
  // treats it as equal to the form without one.
  const CTString allocatedEmpty(L"abc", 0);
  struct {
    const char* name;
    // Null and empty arguments behave alike: both equal an empty string, and a null prefix
    // matches. The suffix "xabc" is longer than "abc"; lining up the ends would start the
    // comparison one character before the buffer, so the lengths have to be compared first.
    bool result;
    bool expected;
  } cases[] = {
      {"equal", abc.bEstEgal(L"abc") != 0, true},
      {"case differs", abc.bEstEgal(L"ABC") != 0, false},
      {"accent differs", CTString(L"\u00E9").bEstEgal(L"E") != 0, false},
      {"empty equals empty", empty.bEstEgal(L"") != 0, true},
      {"empty equals null", empty.bEstEgal(nullptr) != 0, true},
      {"both empty forms", empty == allocatedEmpty, true},
      {"operator==", abc == CTString(L"abc"), true},
      {"operator!=", abc != CTString(L"abd"), true},
      {"prefix", abc.bCommencePar(L"ab") != 0, true},
      {"not a prefix", abc.bCommencePar(L"abcd") != 0, false},
      {"empty prefix", empty.bCommencePar(L"") != 0, true},
      {"null prefix", abc.bCommencePar(nullptr) != 0, true},
      {"suffix", abc.bTerminePar(L"bc") != 0, true},
      {"whole suffix", abc.bTerminePar(L"abc") != 0, true},
      {"longer suffix", abc.bTerminePar(L"xabc") != 0, false},
      {"empty suffix of empty", empty.bTerminePar(L"") != 0, true},
      {"suffix of empty", empty.bTerminePar(L"a") != 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(TstringCompareTest, NumberTable) {
  struct {
    const wchar_t* text;
    int base;
    int pos;
    int n;
    // Reading stops at the first character that is not a digit of the base: "1fZ" in base 16 gives
    // 1 * 16 + 15 = 31. A sign or a leading space stops it at once, giving 0. Position and count
    // choose the part read, so "12345" from 1 for 2 is 23. Twenty nines do not saturate; the value
    // wraps modulo 2^64, which gives the number in the last row.
    long expected;
  } cases[] = {
      {L"1fZ", 16, 0, -1, 31},   {L"123abc", 10, 0, -1, 123}, {L"ff", 16, 0, -1, 255},
      {L"FF", 16, 0, 1, 15},     {L"z9", 36, 0, -1, 35 * 36 + 9}, {L"101", 2, 0, -1, 5},
      {L"-5", 10, 0, -1, 0},     {L" 5", 10, 0, -1, 0},        {L"abc12", 10, 3, -1, 12},
      {L"12345", 10, 1, 2, 23},  {L"12", 10, 5, -1, 0},        {L"12", 10, 2, -1, 0},
      {L"12", 10, -1, -1, 0},    {L"12", 10, 0, 99, 12},       {L"12", 10, 0, -2, 0},
      {L"99999999999999999999", 10, 0, -1, static_cast<long>(7766279631452241919ul)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CTString(c.text).nVal(c.base, c.pos, c.n), c.expected) << c.text << " base " << c.base;
}

// The count is limited to the characters left, but the position must lie inside the text: at the
// length or below 0 nothing happens, even with a replacement to insert. In the own-text row the
// middle of "abc" is replaced by all of "abc", so the result "aabcc" needs the source intact until
// it has been copied.
TEST(TstringReplaceTest, ReplaceRangeTable) {
  RunTable({
      {"middle", L"abcdef", [](CTString& s) { s.Remplace(1, 2, L"XYZ"); }, L"aXYZdef", true},
      {"shrinks", L"abcdef", [](CTString& s) { s.Remplace(1, 4, L"-"); }, L"a-f", true},
      {"insert", L"abc", [](CTString& s) { s.Remplace(1, 0, L"-"); }, L"a-bc", true},
      {"delete with null", L"abc", [](CTString& s) { s.Remplace(0, 2, nullptr); }, L"c", true},
      {"n past the end", L"abc", [](CTString& s) { s.Remplace(2, 5, L"Z"); }, L"abZ", true},
      {"pos at the length", L"abc", [](CTString& s) { s.Remplace(3, 0, L"Z"); }, L"abc", true},
      {"negative pos", L"abc", [](CTString& s) { s.Remplace(-1, 1, L"Z"); }, L"abc", true},
      {"negative n", L"abc", [](CTString& s) { s.Remplace(0, -1, L"Z"); }, L"abc", true},
      {"empty string", nullptr, [](CTString& s) { s.Remplace(0, 0, L"Z"); }, L"", false},
      {"own text", L"abc", [](CTString& s) { s.Remplace(1, 1, s.pszGet()); }, L"aabcc", true},
  });
}

// Matches are taken from left to right without overlap, so "aaaaa" becomes "bba". A start inside
// an occurrence skips it: from 1 in "abab" the next match is at 2, giving "abX". Either text may
// lie in the string itself: s.pszGet() + 4 in "abcabc" is "bc", and overwriting the buffer during
// the search would change what is searched for.
TEST(TstringReplaceTest, ReplaceOccurrencesTable) {
  RunTable({
      {"non-overlapping", L"aaaa", [](CTString& s) { s.Remplace(L"aa", L"b"); }, L"bb", true},
      {"odd count", L"aaaaa", [](CTString& s) { s.Remplace(L"aa", L"b"); }, L"bba", true},
      {"grows", L"a.b.c", [](CTString& s) { s.Remplace(L".", L"::"); }, L"a::b::c", true},
      {"to nothing", L"a.b.c", [](CTString& s) { s.Remplace(L".", nullptr); }, L"abc", true},
      {"everything", L"xx", [](CTString& s) { s.Remplace(L"x", L""); }, L"", true},
      {"before from untouched", L"a.b.c", [](CTString& s) { s.Remplace(L".", L"/", 2); }, L"a.b/c", true},
      {"from inside an occurrence", L"abab", [](CTString& s) { s.Remplace(L"ab", L"X", 1); }, L"abX", true},
      {"from at the length", L"abab", [](CTString& s) { s.Remplace(L"ab", L"X", 4); }, L"abab", true},
      {"from beyond", L"abab", [](CTString& s) { s.Remplace(L"ab", L"X", 5); }, L"abab", true},
      {"negative from", L"abab", [](CTString& s) { s.Remplace(L"ab", L"X", -3); }, L"XX", true},
      {"absent", L"abc", [](CTString& s) { s.Remplace(L"x", L"y"); }, L"abc", true},
      {"empty old", L"abc", [](CTString& s) { s.Remplace(L"", L"y"); }, L"abc", true},
      {"null old", L"abc", [](CTString& s) { s.Remplace(nullptr, L"y"); }, L"abc", true},
      {"on empty", nullptr, [](CTString& s) { s.Remplace(L"a", L"y"); }, L"", false},
      {"old from own text", L"abcabc", [](CTString& s) { s.Remplace(s.pszGet() + 4, L"-"); }, L"a-a-", true},
      {"new from own text", L"ab", [](CTString& s) { s.Remplace(L"b", s.pszGet()); }, L"aab", true},
  });
}

TEST(TstringReplaceTest, LongResultsUseTheHeap) {
  // 600 occurrences growing from 1 to 3 characters: 1800 characters, more
  // than the stack scratch holds; and the way back down.
  CTString s;
  s.Complete(600, L'x');
  s.Remplace(L"x", L"abc");
  ASSERT_EQ(s.nTaille(), 1800);
  EXPECT_EQ(s.nNbOcc(L"abc"), 600);
  // Going back, 1800 characters hold 600 occurrences of three, so the result is shorter than the
  // source. Growing and shrinking are both checked by length and by count.
  s.Remplace(L"abc", L"y");
  ASSERT_EQ(s.nTaille(), 600);
  EXPECT_EQ(s.nNbOcc(L"y"), 600);
  // Exactly the stack scratch, and one more.
  for (long size : {1024L, 1025L}) {
    CTString t;
    // Replacing one character by one keeps the length, so the result has exactly 1024 or 1025
    // characters and falls on either side of the limit.
    t.Complete(size, L'a');
    t.Remplace(L"a", L"b");
    EXPECT_EQ(t.nTaille(), size);
    EXPECT_EQ(t.nNbOcc(L"b"), size);
  }
}

// Out of memory: the heap refuses every request from the moment the
// fixture's budget is spent.
class TstringMemoryTest : public ::testing::Test {
 protected:
  // The resize hook is a plain function pointer and cannot carry the fixture object, so the budget
  // has to be static. It outlives a single test, which is why SetUp resets it.
  static inline int s_budget = 0;
  // Each granted request costs one unit, whatever its size and whether the block grows or shrinks.
  // Once the budget is spent, null comes back and the old block is not touched, as with a failed
  // realloc.
  static void* Refusing(void* block, size_t size) {
    if (s_budget <= 0) return nullptr;
    --s_budget;
    return XMALLOC_pResize_(block, size);
  }
  void SetUp() override {
    s_budget = 0;
    CTString::ms_pfnResize = Refusing;
  }
  // The hook belongs to the class, not to one string. Left in place, it would make strings in
  // later tests of the same program fail to get memory.
  void TearDown() override { CTString::ms_pfnResize = XMALLOC_pResize_; }
};

TEST_F(TstringMemoryTest, RefusedBufferLeavesTheStringAsItWas) {
  // One unit pays for the buffer of "abc", and everything after that is refused. The assertion on
  // the text stops the test if the construction needed more, since the later checks would then say
  // nothing.
  s_budget = 1;
  CTString s(L"abc");
  ASSERT_EQ(Text(s), L"abc");
  const std::function<void(CTString&)> operations[] = {
      [](CTString& t) { t.Set(L"longer text"); },
      [](CTString& t) { t.Set(L"x", L"y", L"z", L"w"); },
      [](CTString& t) { t.Set(t.pszGet() + 1); },
      [](CTString& t) { t.Add(L"d"); },
      [](CTString& t) { t.Add(L'd'); },
      [](CTString& t) { t.Add(L"d", L"e", L"f"); },
      [](CTString& t) { t.Add(t.pszGet()); },
      [](CTString& t) { t.Insert(L'x'); },
      [](CTString& t) { t.Insert(L"xy", -1, 1); },
      [](CTString& t) { t.Complete(10, L'.'); },
      [](CTString& t) { t.Remplace(1, 1, L"XYZ"); },
      [](CTString& t) { t.Remplace(L"b", L"XYZ"); },
      [](CTString& t) { t.Remplace(L"b", std::wstring(2000, L'b').c_str()); },
  };
  for (const auto& operation : operations) {
    // All operations run on the same string, because no budget is left to build a new one. Each
    // must therefore put "abc" back or never disturb it, or the following rows fail too. The
    // replacement of 2000 characters exceeds the 1024 of the stack scratch, so it also covers a
    // refused scratch area on the heap.
    operation(s);
    EXPECT_EQ(Text(s), L"abc");
  }
  // A refused shrink keeps the larger buffer, which still holds the text.
  s.Coupe(0, 1);
  // Unlike the operations above, a cut can finish without new memory: the characters move within
  // the old block, and only the attempt to make it smaller fails. The second cut shows that the
  // string remains usable afterwards.
  EXPECT_EQ(Text(s), L"bc");
  s.TronqueDebut(1);
  EXPECT_EQ(Text(s), L"c");
  CTString built(L"abc");
  EXPECT_FALSE(HasBuffer(built)) << "a constructor that gets no buffer leaves the string empty";
}

}  // namespace
