// Allocated texts and copies into fixed buffers. The copies write into
// canary buffers, so that any unit written past the given size shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/STR.h"
#include "support/GuardedBuffer.h"

namespace {

// A canary buffer whose first units hold `content` (cut to size - 1 and
// terminated); the size is the room the function under test is given.
SGuardedBuffer Holding(const wchar_t* content, int size) {
  SGuardedBuffer buffer;
  // The size test has to come before the subtraction, since 0 - 1 as a size_t wraps to the largest
  // value and would let the whole content in. For L"ab" and a size of 6 the length is min(2, 5) =
  // 2.
  if (content != nullptr && size > 0) {
    size_t length = std::min(wcslen(content), static_cast<size_t>(size) - 1);
    wmemcpy(buffer.data, content, length);
    buffer.data[length] = 0;
  }
  return buffer;
}

// The size counts the terminator and the result does not: a size of 4 keeps three of the ten
// letters and returns 3. A count of -1 reads up to the source's terminator, and a count beyond it
// still stops there, as with 10 for L"ab". A null source writes an empty text.
TEST(STRBufferTest, CopyTable) {
  struct {
    int size;
    const wchar_t* source;
    int count;
    const wchar_t* expected;  // null: destination untouched
    int copied;
  } cases[] = {
      {4, L"abcdefghij", -1, L"abc", 3}, {11, L"abcdefghij", -1, L"abcdefghij", 10},
      {20, L"abcdefghij", 4, L"abcd", 4}, {20, L"ab", 10, L"ab", 2},
      {1, L"abc", -1, L"", 0},           {0, L"abc", -1, nullptr, 0},
      {-3, L"abc", -1, nullptr, 0},      {5, nullptr, -1, L"", 0},
      {5, L"abc", 0, L"", 0},
  };
  for (const auto& c : cases) {
    SGuardedBuffer buffer;
    int copied = STR_nCopyW(buffer.data, c.size, c.source, c.count);
    EXPECT_EQ(copied, c.copied) << c.size;
    if (c.expected != nullptr) {
      EXPECT_STREQ(buffer.data, c.expected) << c.size;
    }
    // For a size of 0 or less the canaries are checked from unit 0, so that even a lone terminator
    // written there fails the case.
    EXPECT_TRUE(buffer.bCanariesFrom(c.size > 0 ? static_cast<size_t>(c.size) : 0)) << c.size;
  }
  char narrow[4];
  EXPECT_EQ(STR_nCopyA(narrow, sizeof narrow, "abcdef", -1), 3);
  EXPECT_STREQ(narrow, "abc");
  wchar_t wide[4];
  EXPECT_EQ(STR_nCopy(wide, 4, L"xy", -1), 2);
  EXPECT_STREQ(wide, L"xy");
}

// The size is the whole room, the text already there included, and the result counts only the
// units added. With 6 units holding L"abc", 6 - 1 - 3 leaves 2, so L"defgh" gives L"abcde" and 2.
TEST(STRBufferTest, ConcatenateTable) {
  struct {
    int size;
    const wchar_t* initial;
    const wchar_t* source;
    int count;
    const wchar_t* expected;
    int copied;
  } cases[] = {
      {10, L"abc", L"def", -1, L"abcdef", 3}, {6, L"abc", L"defgh", -1, L"abcde", 2},
      {4, L"abc", L"def", -1, L"abc", 0},     {10, L"", L"xyz", 2, L"xy", 2},
      {10, L"abc", nullptr, -1, L"abc", 0},
  };
  for (const auto& c : cases) {
    SGuardedBuffer buffer = Holding(c.initial, c.size);
    EXPECT_EQ(STR_nCatW(buffer.data, c.size, c.source, c.count), c.copied);
    EXPECT_STREQ(buffer.data, c.expected);
    EXPECT_TRUE(buffer.bCanariesFrom(static_cast<size_t>(c.size)));
  }
}

TEST(STRBufferTest, ConcatenateIntoAnUnterminatedBufferChangesNothing) {
  wchar_t full[4] = {L'a', L'b', L'c', L'd'};
  EXPECT_EQ(STR_nCat(full, 4, L"xyz", -1), 0);
  // The array has no terminator, so it is compared by length; a C string comparison would read
  // past its end.
  EXPECT_EQ(std::wstring(full, 4), L"abcd");
  char narrow[3] = {'a', 'b', 'c'};
  EXPECT_EQ(STR_nCatA(narrow, 3, "x", -1), 0);
  EXPECT_EQ(std::string(narrow, 3), "abc");
}

TEST(STRBufferTest, CutAndCatCut) {
  SGuardedBuffer buffer;
  EXPECT_EQ(STR_nCut(buffer.data, 5, L"abcd"), 4);
  EXPECT_STREQ(buffer.data, L"abcd");
  EXPECT_EQ(STR_nCut(buffer.data, 5, L"abcdefg"), 4);
  EXPECT_STREQ(buffer.data, L"abcd");
  EXPECT_TRUE(buffer.bCanariesFrom(5));
  SGuardedBuffer cat = Holding(L"ab", 6);
  EXPECT_EQ(STR_nCatCut(cat.data, 6, L"cdefg"), 3);
  EXPECT_STREQ(cat.data, L"abcde");
  EXPECT_TRUE(cat.bCanariesFrom(6));
  char narrow[6] = "ab";
  EXPECT_EQ(STR_nCatCut(narrow, 6, "cdefg"), 3);
  EXPECT_STREQ(narrow, "abcde");
  EXPECT_EQ(STR_nCut(narrow, 3, "xyz"), 2);
  EXPECT_STREQ(narrow, "xy");
}

// The text is padded up to size - 1 units and terminated: L"ab" in 6 units gets three dots, L"" in
// 3 gets two.
TEST(STRBufferTest, CompleteTable) {
  struct {
    const wchar_t* text;
    int size;
    const wchar_t* expected;
  } cases[] = {
      {L"ab", 6, L"ab..."}, {L"abcdefg", 6, L"abcde"}, {L"", 3, L".."}, {L"abc", 1, L""},
  };
  for (const auto& c : cases) {
    SGuardedBuffer buffer = Holding(c.text, c.size);
    // This undoes the terminator that Holding wrote. The condition also keeps the copy inside the
    // source, which has at least size units here.
    if (wcslen(c.text) >= static_cast<size_t>(c.size)) {
      // A text longer than the buffer: the buffer holds its first units unterminated.
      wmemcpy(buffer.data, c.text, static_cast<size_t>(c.size));
    }
    STR_Complete(buffer.data, c.size, L'.');
    EXPECT_STREQ(buffer.data, c.expected);
    EXPECT_TRUE(buffer.bCanariesFrom(static_cast<size_t>(c.size)));
  }
  char narrow[6] = "ab";
  STR_Complete(narrow, 6, '.');
  EXPECT_STREQ(narrow, "ab...");
  STR_Complete(narrow, 0, '.');
  EXPECT_STREQ(narrow, "ab...");
}

// Gives texts back through the library's own delete functions, chosen by character type, where
// unique_ptr would otherwise call delete. A null pointer never reaches it, so null results can be
// held too.
struct Deleter {
  void operator()(wchar_t* text) const { STR_DeleteW(text); }
  void operator()(char* text) const { STR_DeleteA(text); }
};
template <typename Char>
using Owned = std::unique_ptr<Char, Deleter>;

TEST(STRBufferTest, AllocatedCopies) {
  Owned<wchar_t> buffer(STR_pszCreateW(size_t{5}));
  ASSERT_NE(buffer, nullptr);
  wmemset(buffer.get(), L'x', 6);  // n + 1 units are there
  Owned<char> bytes(STRG_pszCreate<char>(3));
  ASSERT_NE(bytes, nullptr);
  memset(bytes.get(), 'x', 4);
  // The temporary owner lives until the end of the full statement, so the text is still there
  // while it is compared.
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW(L"abc")).get(), L"abc");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreate(L"")).get(), L"");
  EXPECT_EQ(STR_pszCreateW(static_cast<const wchar_t*>(nullptr)), nullptr);
  EXPECT_STREQ(Owned<char>(STR_pszCreateA("abc")).get(), "abc");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW(size_t{2}, L"abc")).get(), L"ab");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreate(size_t{9}, L"abc")).get(), L"abc");
  EXPECT_STREQ(Owned<char>(STR_pszCreateA(size_t{1}, "abc")).get(), "a");
  wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW(size_t{3}, unterminated)).get(), L"abc") << "reads only n units";
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW(L"ab", L"cd")).get(), L"abcd");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW(nullptr, L"cd")).get(), L"cd");
  EXPECT_STREQ(Owned<char>(STR_pszCreateA("ab", nullptr)).get(), "ab");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszConcat(L"a", nullptr, L"c")).get(), L"ac");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszConcatPoint(L"db", L"table")).get(), L"db.table");
}

TEST(STRBufferTest, UnalignedCopies) {
  // The array is aligned for wchar_t, which makes storage + 1 misaligned for certain. One spare
  // byte and four wide units hold the three letters and their terminator.
  alignas(wchar_t) char storage[1 + 4 * sizeof(wchar_t)] = {};
  const wchar_t text[] = L"xyz";
  memcpy(storage + 1, text, sizeof text);
  const auto* misaligned = reinterpret_cast<const wchar_t*>(storage + 1);
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW_UNALIGNED(misaligned)).get(), L"xyz");
  EXPECT_STREQ(Owned<wchar_t>(STR_pszCreateW_UNALIGNED(size_t{2}, misaligned)).get(), L"xy");
  EXPECT_EQ(STR_pszCreateW_UNALIGNED(nullptr), nullptr);
}

// The search goes on after the replaced part, so L"aaaa" with L"aa" gives two replacements and not
// three. No match gives a plain copy and a null replacement removes the match. An empty result
// such as the L"abcabc" row is a real text, while an empty search, an empty text or a null text
// gives null.
TEST(STRBufferTest, ReplaceTable) {
  struct {
    const wchar_t* text;
    const wchar_t* old;
    const wchar_t* replacement;
    const wchar_t* expected;  // null: no result
  } cases[] = {
      {L"a.b.c", L".", L"::", L"a::b::c"}, {L"aaaa", L"aa", L"b", L"bb"}, {L"abc", L"x", L"y", L"abc"},
      {L"abcabc", L"abc", L"", L""},       {L"abc", L"", L"y", nullptr},  {L"", L"a", L"y", nullptr},
      {L"xax", L"a", nullptr, L"xx"},      {nullptr, L"a", L"b", nullptr},
  };
  for (const auto& c : cases) {
    Owned<wchar_t> result(STR_RemplaceW(c.text, c.old, c.replacement));
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr);
    } else {
      EXPECT_STREQ(result.get(), c.expected);
    }
  }
}

// These functions change the caller's pointer, so it is held raw and deleted by hand. Redefining
// with null succeeds and leaves the pointer null, from which the resize then allocates anew.
TEST(STRBufferTest, RedefineAndResize) {
  wchar_t* text = STR_pszCreateW(L"old");
  ASSERT_TRUE(STR_bRedefine(&text, L"new value"));
  EXPECT_STREQ(text, L"new value");
  ASSERT_TRUE(STR_bRedefine(&text, nullptr));
  EXPECT_EQ(text, nullptr);
  ASSERT_TRUE(STR_bResizeW(&text, 8));
  // Eight units are the seven digits and the terminator, which the growth to 16 has to keep.
  wmemcpy(text, L"1234567", 8);
  ASSERT_TRUE(STR_bResizeW(&text, 16));
  EXPECT_STREQ(text, L"1234567");
  STR_Delete(text);
  text = nullptr;
  char* bytes = nullptr;
  ASSERT_TRUE(STR_bResizeA(&bytes, 3));
  memcpy(bytes, "ab", 3);
  EXPECT_FALSE(STR_bResizeW(&text, SIZE_MAX / 2)) << "a size beyond the address space";
  EXPECT_STREQ(bytes, "ab");
  STR_DeleteA(bytes);
  STR_DeleteW(nullptr);
}

}  // namespace
