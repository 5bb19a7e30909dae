// Message formatting: the insert engine with its line rules, the
// printf-style formatters and what happens when a message does not fit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/FormatMessage.h"
#include "support/AsciiText.h"
#include "support/GuardedBuffer.h"

namespace {

// Arguments travel as 64-bit values, so a string argument is its address widened to that size. The
// text itself is not copied and has to outlive the call.
uint64_t Text(const wchar_t* text) { return reinterpret_cast<uintptr_t>(text); }
uint64_t Text(const char* text) { return reinterpret_cast<uintptr_t>(text); }

struct SInsertCase {
  const char* name;
  const wchar_t* text;
  // 0 leaves the lines as written, a positive value is the width at which lines wrap, and -1 turns
  // a line feed in the text into a space.
  int maxWidth;
  bool ignoreInserts;
  std::vector<uint64_t> args;  // empty: no arguments at all
  int result;
  const wchar_t* expected;  // on success
};

TEST(FormatMessageTest, InsertEngineTable) {
  // Inserts count from 1, and a star takes an argument before the value: `%1!*s!` with 5 and "ab"
  // reads the width from the first and the text from the second, giving three blanks and "ab". In
  // the wrap rows a line that reaches the width exactly is followed by a break even at the end of
  // the text: "cdefgh" at width 6 ends in CR LF. The blanks around a wrap are dropped.
  const SInsertCase cases[] = {
      {"insert and line break", L"Hello %1!s!%n", 0, false, {Text(L"World")}, 0, L"Hello World\r\n"},
      {"default format", L"Hello %1", 0, false, {Text(L"W")}, 0, L"Hello W"},
      {"positional order", L"%2 %1", 0, false, {Text(L"a"), Text(L"b")}, 0, L"b a"},
      {"repeated insert", L"%1%1", 0, false, {Text(L"ab")}, 0, L"abab"},
      {"three digits", L"%10", 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, Text(L"ten")}, 0, L"ten"},
      {"digit after three digits", L"%1234", 0, false, {Text(L"a")}, 22, nullptr},
      {"narrow insert", L"%1!hs!/%1!S!", 0, false, {Text("n")}, 0, L"n/n"},
      {"number format", L"%1!d! items", 0, false, {42}, 0, L"42 items"},
      {"negative number", L"%1!d!", 0, false, {static_cast<uint64_t>(-7)}, 0, L"-7"},
      {"hexadecimal", L"%1!04X!", 0, false, {255}, 0, L"00FF"},
      {"width from the next argument", L"%1!*s!|", 0, false, {5, Text(L"ab")}, 0, L"   ab|"},
      {"width and precision from arguments", L"%1!*.*s!|", 0, false, {5, 1, Text(L"abc")}, 0, L"    a|"},
      {"left aligned", L"%1!-4d!|", 0, false, {7}, 0, L"7   |"},
      {"three stars", L"%1!***s!", 0, false, {1, 2, 3, Text(L"x")}, 22, nullptr},
      {"escapes", L"100%% %. %!", 0, false, {}, 0, L"100% . !"},
      {"stop", L"a%0b%1", 0, false, {}, 0, L"a"},
      {"line feed", L"a\nb", 0, false, {}, 0, L"a\r\nb"},
      {"CR LF", L"a\r\nb", 0, false, {}, 0, L"a\r\nb"},
      {"LF CR", L"a\n\rb", 0, false, {}, 0, L"a\r\nb"},
      {"two line feeds", L"a\n\nb", 0, false, {}, 0, L"a\r\n\r\nb"},
      {"line break as space", L"a\nb", -1, false, {}, 0, L"a b"},
      {"CR alone, tab, blank", L"a%rb%tc%bd", 0, false, {}, 0, L"a\rb\tc d"},
      {"ignored inserts", L"%1 and %2!d! %% %. %n", 0, true, {}, 0, L"%1 and %2!d! %% %. \r\n"},
      {"no argument list", L"%1", 0, false, {}, 22, nullptr},
      {"percent at the end", L"abc%", 0, false, {}, 22, nullptr},
      {"unterminated format", L"%1!s", 0, false, {Text(L"a")}, 22, nullptr},
      {"overlong format", L"%1!0000000000000000000000000000005s!", 0, false, {Text(L"a")}, 22, nullptr},
      {"invalid insert format", L"%1!n!", 0, false, {0}, 22, nullptr},
      {"wrap at the last candidate", L"aaaa%bbbbb%bccccc", 10, false, {}, 0, L"aaaa bbbb\r\nccccc"},
      {"wrap carries text over", L"abc%bdefghij", 8, false, {}, 0, L"abc\r\ndefghij"},
      {"wrap without a candidate", L"abcdefgh", 5, false, {}, 0, L"abcde\r\nfgh"},
      {"wrap removes blanks around", L"ab%b%b%bcdefgh", 6, false, {}, 0, L"ab\r\ncdefgh\r\n"},
      {"wrap after an insert", L"ab%b%1", 4, false, {Text(L"cdef")}, 0, L"ab\r\ncdef\r\n"},
  };
  for (const auto& c : cases) {
    wchar_t out[128];
    // Starts at a value that no successful row produces, so a call that leaves the count alone is
    // noticed.
    size_t count = 99;
    // With TRUE as the fourth argument of the call, this pointer is read as an array of 64-bit
    // values, not as a real argument list. An empty vector becomes null, which is fine for texts
    // without inserts and an error for `%1`.
    auto* args = c.args.empty() ? nullptr : reinterpret_cast<va_list*>(const_cast<uint64_t*>(c.args.data()));
    const int result = __FormatMessageWin(c.text, c.maxWidth, c.ignoreInserts, TRUE, args, out, 128, &count);
    EXPECT_EQ(result, c.result) << c.name;
    // Rows that fail compare only the result; what the buffer then holds is checked by the tests
    // for texts that do not fit.
    if (result == 0 && c.expected != nullptr) {
      EXPECT_STREQ(out, c.expected) << c.name;
      // The engine counts the terminator: "Hello World" with CR LF is 13 characters and gives 14.
      // The formatters tested further down return the length without it.
      EXPECT_EQ(count, std::wcslen(out) + 1) << c.name;
    }
  }
}

TEST(FormatMessageTest, InsertNumbersUpTo200Arguments) {
  std::vector<uint64_t> args(200, Text(L"x"));
  // Inserts count from 1, so index 199 is what `%200` reads.
  args[199] = Text(L"last");
  wchar_t out[16];
  size_t count;
  auto* list = reinterpret_cast<va_list*>(args.data());
  EXPECT_EQ(__FormatMessageWin(L"%200", 0, FALSE, TRUE, list, out, 16, &count), 0);
  EXPECT_STREQ(out, L"last");
  // The star uses up argument 200 as the width, so the text would have to come from argument 201,
  // past the limit.
  EXPECT_EQ(__FormatMessageWin(L"%200!*s!", 0, FALSE, TRUE, list, out, 16, &count), 22);
  // Argument 199 now gives the width 6 and argument 200 the text: two blanks and the four letters
  // of "last".
  args[198] = 6;
  EXPECT_EQ(__FormatMessageWin(L"%199!*s!", 0, FALSE, TRUE, list, out, 16, &count), 0);
  EXPECT_STREQ(out, L"  last");
}

// Gives the engine a real variable argument list instead of an array. `count` has to stay the last
// named parameter, because `va_start` begins behind it.
int FromList(const wchar_t* text, wchar_t* out, size_t room, size_t* count, ...) {
  va_list args;
  va_start(args, count);
  // FALSE as the fourth argument is what marks `&args` as a list; the array tests pass TRUE in the
  // same place.
  const int result = __FormatMessageWin(text, 0, FALSE, FALSE, &args, out, room, count);
  va_end(args);
  return result;
}

TEST(FormatMessageTest, InsertsReadAnArgumentList) {
  wchar_t out[64];
  size_t count;
  // A list can only be read forwards, yet `%2` comes first in the text: the 5 must be passed over
  // and still be there for `%1`. `%3!*d!` then takes 4 as the width and 9 as the number, three
  // blanks and a digit.
  EXPECT_EQ(FromList(L"%2 %1!d! %3!*d!", out, 64, &count, 5, L"two", 4, 9), 0);
  EXPECT_STREQ(out, L"two 5    9");
}

TEST(FormatMessageTest, InsertEngineOutputThatDoesNotFit) {
  const uint64_t args[] = {Text(L"World")};
  auto* list = reinterpret_cast<va_list*>(const_cast<uint64_t*>(args));
  // `room` includes the terminator, so each `cut` is one character shorter than its room: 6 places
  // leave "Hello" or "Hi Wo".
  struct {
    const wchar_t* text;
    size_t room;
    const wchar_t* cut;
  } cases[] = {
      {L"Hello %1", 6, L"Hello"},    // ordinary characters
      {L"Hi %1", 6, L"Hi Wo"},       // an insert
      {L"Hello%n", 6, L"Hello"},     // a line break
      {L"abcdefgh", 8, L"abcdefg"},  // the terminator's place
      {L"ab%b%bcd", 3, L"ab"},
  };
  for (const auto& c : cases) {
    SGuardedBuffer b;
    size_t count = 0;
    // A text that does not fit is an error, not a shorter success, but the buffer still gets the
    // part that fits, with its terminator.
    EXPECT_EQ(__FormatMessageWin(c.text, 0, FALSE, TRUE, list, b.data, c.room, &count), 75) << c.room;
    EXPECT_STREQ(b.data, c.cut);
    // The check starts at the first element beyond the room the engine was told about.
    EXPECT_TRUE(b.bCanariesFrom(c.room));
  }
  SGuardedBuffer b;
  size_t count = 0;
  // With no room at all there is no place even for a terminator, so nothing may be written from
  // index 0 on.
  EXPECT_EQ(__FormatMessageWin(L"x", 0, FALSE, TRUE, list, b.data, 0, &count), 75);
  EXPECT_TRUE(b.bCanariesFrom(0));
  // Exactly full: text and terminator.
  EXPECT_EQ(__FormatMessageWin(L"Hello %1", 0, FALSE, TRUE, list, b.data, 12, &count), 0);
  EXPECT_STREQ(b.data, L"Hello World");
  // Eleven letters and the terminator fill the 12 places exactly, which still counts as fitting.
  EXPECT_EQ(count, 12u);
  EXPECT_TRUE(b.bCanariesFrom(12));
}

// The signature that the wide and narrow formatters share. `Call` deduces T from both the
// formatter and the buffer, so the two must agree; that is why the address of a block pointer is
// cast to a plain character pointer.
template <typename T>
using Formatter = DWORD (*)(DWORD, const void*, DWORD, DWORD, T*, DWORD, va_list*);

// Calls a message formatter with the arguments after `size` as its list.
template <typename T>
DWORD Call(Formatter<T> formatter, DWORD flags, const void* source, DWORD id, T* buffer, DWORD size, ...) {
  va_list args;
  va_start(args, size);
  // The list goes in by address. The fourth argument is 0 in every call of these tests.
  const DWORD n = formatter(flags, source, id, 0, buffer, size, &args);
  va_end(args);
  return n;
}

TEST(FormatMessageTest, WindowsRulesFormatter) {
  wchar_t* block = nullptr;
  // 0x400 takes the template from `source`, and 0x100 makes the buffer argument the address of a
  // pointer that receives a new block. The result 11 is nine letters plus CR LF, without the
  // terminator.
  EXPECT_EQ(Call(FormatMessageWin, 0x500, L"Hello %1!s!%n", 0, reinterpret_cast<wchar_t*>(&block), 0, L"you"),
            11u);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, L"Hello you\r\n");
  // The block belongs to the caller, who gives it back with `free`.
  std::free(block);

  wchar_t buf[64];
  // A low byte of 0xFF in the flags has the effect of width -1 in the engine: the line feed
  // becomes a space.
  EXPECT_EQ(Call(FormatMessageWin, 0x4FF, L"a\nb", 0, buf, 64), 3u);
  EXPECT_STREQ(buf, L"a b");
  // 0x200 added to 0x400 leaves inserts as text, so `%1` needs no argument.
  EXPECT_EQ(Call(FormatMessageWin, 0x600, L"%1 stays", 0, buf, 64), 8u);
  EXPECT_STREQ(buf, L"%1 stays");
  const uint64_t array[] = {Text(L"arr"), 3};
  // 0x2000 says that the last parameter is an array of 64-bit values, so the cast array is read
  // like those in the engine tests.
  EXPECT_EQ(FormatMessageWin(0x2400, L"%1-%2!d!", 0, 0, buf, 64,
                             reinterpret_cast<va_list*>(const_cast<uint64_t*>(array))),
            5u);
  EXPECT_STREQ(buf, L"arr-3");

  // Refused: a module message, or neither a template nor a system message.
  errno = 0;
  EXPECT_EQ(Call(FormatMessageWin, 0xC00, L"x", 0, buf, 64), 0u);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(Call(FormatMessageWin, 0x100, L"x", 0, buf, 64), 0u);
  EXPECT_EQ(errno, EINVAL);
  // A template the engine rejects with 22 comes back from the formatter as 0, with the reason in
  // `errno`.
  EXPECT_EQ(Call(FormatMessageWin, 0x400, L"%1234", 0, buf, 64, L"x"), 0u);
  EXPECT_EQ(errno, EINVAL);
}

TEST(FormatMessageTest, WindowsRulesFormatterReportsATextThatDoesNotFit) {
  SGuardedBuffer b;
  errno = 0;
  // The result is 0 and not the length of the cut text, so a caller learns of the overflow from
  // `errno` while the buffer holds the first five letters.
  EXPECT_EQ(Call(FormatMessageWin, 0x400, L"Hello %1", 0, b.data, 6, L"World"), 0u);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_STREQ(b.data, L"Hello");
  EXPECT_TRUE(b.bCanariesFrom(6));
}

TEST(FormatMessageTest, AllocatedWindowsRulesMessageGrowsPastItsFirstBlock) {
  // Long enough that the formatter cannot guess the size from the four-character template; the
  // length is known only once the insert is expanded.
  const std::wstring big(70000, L'z');
  wchar_t* block = nullptr;
  EXPECT_EQ(Call(FormatMessageWin, 0x500, L"<%1>", 0, reinterpret_cast<wchar_t*>(&block), 0, big.c_str()),
            70002u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::wstring(block), L"<" + big + L">");
  std::free(block);

  // A value that is neither null nor a real block shows that the failing call itself writes null.
  // The call fails because `%1` has no argument list to read.
  block = reinterpret_cast<wchar_t*>(1);
  EXPECT_EQ(FormatMessageWin(0x500, L"%1", 0, 0, reinterpret_cast<wchar_t*>(&block), 0, nullptr), 0u);
  EXPECT_EQ(block, nullptr);
}

TEST(FormatMessageTest, SystemMessages) {
  // Taken from the C library at run time, so the test does not depend on the wording of the
  // message.
  const std::wstring expected = AsciiWiden(std::strerror(ENOENT));
  wchar_t buf[256];
  EXPECT_EQ(Call(FormatMessageWin, 0x1000, nullptr, ENOENT, buf, 256), expected.size());
  EXPECT_EQ(std::wstring(buf), expected);
  // A message number of 0 stands for the current `errno`, which therefore has to be set directly
  // before the call.
  errno = ENOENT;
  EXPECT_EQ(Call(FormatMessageWin, 0x1000, nullptr, 0, buf, 256), expected.size());
  EXPECT_EQ(std::wstring(buf), expected);

  wchar_t* block = nullptr;
  EXPECT_EQ(Call(FormatMessageWin, 0x1100, nullptr, ENOENT, reinterpret_cast<wchar_t*>(&block), 0),
            expected.size());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::wstring(block), expected);
  std::free(block);

  SGuardedBuffer b;
  // Five places hold four characters and the terminator, the same cut as for a template.
  EXPECT_EQ(Call(FormatMessageWin, 0x1000, nullptr, ENOENT, b.data, 5), 0u);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(std::wstring(b.data), expected.substr(0, 4));
  EXPECT_TRUE(b.bCanariesFrom(5));
}

TEST(FormatMessageTest, PrintfStyleMessages) {
  wchar_t* block = nullptr;
  // In a wide template `%s` takes wide text and `%S` narrow text, hence the plain "n" as the last
  // argument.
  EXPECT_EQ(Call(FormatMessageW, 0x500, L"%s=%d, %S", 0, reinterpret_cast<wchar_t*>(&block), 0, L"a", 1, "n"),
            6u);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, L"a=1, n");
  std::free(block);

  // Asked for at least 40 characters: the block has them.
  block = nullptr;
  // When a block is requested, `size` is the least number of characters it must hold. The result
  // is still the length of the text, 2.
  EXPECT_EQ(Call(FormatMessageW, 0x500, L"ab", 0, reinterpret_cast<wchar_t*>(&block), 40), 2u);
  ASSERT_NE(block, nullptr);
  // Writes to the last of the 40 places, which a memory checker would report if the block were
  // sized for the text alone.
  block[39] = L'x';
  std::free(block);

  // The template is read as printf, never with inserts.
  wchar_t buf[32];
  EXPECT_EQ(Call(FormatMessageW, 0x400, L"%1 %%", 0, buf, 32), 0u);
  // A null list is accepted when no directive needs an argument; `%%` only prints a percent sign.
  EXPECT_EQ(FormatMessageW(0x400, L"no %% inserts", 0, 0, buf, 32, nullptr), 12u);
  EXPECT_STREQ(buf, L"no % inserts");
  // No arguments for a directive: a failure, and null for the caller.
  block = reinterpret_cast<wchar_t*>(1);
  EXPECT_EQ(FormatMessageW(0x500, L"%s", 0, 0, reinterpret_cast<wchar_t*>(&block), 0, nullptr), 0u);
  EXPECT_EQ(block, nullptr);

  SGuardedBuffer b;
  // Four places take "abc" and the terminator, and the overflow is again reported as 0.
  EXPECT_EQ(Call(FormatMessageW, 0x400, L"%s", 0, b.data, 4, L"abcdef"), 0u);
  EXPECT_STREQ(b.data, L"abc");
  EXPECT_TRUE(b.bCanariesFrom(4));

  errno = ENOENT;
  EXPECT_EQ(Call(FormatMessageW, 0x1000, nullptr, 0, buf, 32), std::strlen(std::strerror(ENOENT)));
  EXPECT_EQ(std::wstring(buf), AsciiWiden(std::strerror(ENOENT)));
}

TEST(FormatMessageTest, NarrowMessages) {
  char* block = nullptr;
  EXPECT_EQ(Call(FormatMessageA, 0x500, "%s-%d", 0, reinterpret_cast<char*>(&block), 0, "a", 2), 3u);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "a-2");
  std::free(block);

  block = nullptr;
  EXPECT_EQ(Call(FormatMessageA, 0x500, "ab", 0, reinterpret_cast<char*>(&block), 16), 2u);
  ASSERT_NE(block, nullptr);
  block[15] = 'x';
  std::free(block);

  char buf[8];
  // The filling makes a write past the four allowed characters visible at index 4.
  std::memset(buf, 'Z', sizeof buf);
  errno = 0;
  EXPECT_EQ(Call(FormatMessageA, 0x400, "%s", 0, buf, 4, "abcdef"), 0u);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'Z');

  EXPECT_EQ(FormatMessageA(0x400, "100%%", 0, 0, buf, 8, nullptr), 4u);
  EXPECT_STREQ(buf, "100%");
  // `%d` without a list is refused as an invalid argument instead of reading a number from
  // nowhere.
  EXPECT_EQ(FormatMessageA(0x400, "%d", 0, 0, buf, 8, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);

  char text[256];
  errno = ENOENT;
  // The number 0 picks up `errno` here too, so it is set just before.
  EXPECT_EQ(Call(FormatMessageA, 0x1000, nullptr, 0, text, 256), std::strlen(std::strerror(ENOENT)));
  EXPECT_STREQ(text, std::strerror(ENOENT));
}

}  // namespace
