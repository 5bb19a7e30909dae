// The console message box, answered through memory streams put in place of
// the standard input and error streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/EmuleUSER32.h"

namespace {

class MessageBoxConsoleTest : public ::testing::Test {
 protected:
  // Runs the box with `answer` as the input and keeps what it wrote.
  template <typename Show>
  int Run(const std::string& answer, Show show) {
    // fmemopen takes a writable buffer, and this copy has to live until the stream is closed.
    std::string input = answer;
    // An empty answer is one NUL byte, which reads as no word.
    FILE* in = fmemopen(input.data(), input.empty() ? 1 : input.size(), "r");
    char* written = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&written, &size);
    if (in == nullptr || out == nullptr) {
      ADD_FAILURE() << "no memory stream";
      return -1;
    }
    gpMessageBoxInput = in;
    gpMessageBoxOutput = out;
    const int result = show();
    // The redirection ends before the streams are closed, so the box is never left with a pointer
    // to a closed one.
    gpMessageBoxInput = nullptr;
    gpMessageBoxOutput = nullptr;
    fclose(in);
    // open_memstream guarantees the buffer and its size only after a flush or close, so the output
    // is closed before it is copied. The buffer comes from malloc and is freed here.
    fclose(out);
    m_output.assign(written, size);
    free(written);
    return result;
  }

  std::string m_output;
};

TEST_F(MessageBoxConsoleTest, PromptsByTypeAndMapsTheAnswer) {
  struct SCase {
    UINT type;
    const char* answer;
    int result;
    const char* prompt;
  };
  // The first letter decides, so "yes" works like "y", and leading blanks are skipped. Without an
  // answer the result is IDOK, even for a box that has no OK button.
  const SCase cases[] = {
      {MB_OK, "\n", IDOK, "Appuyez sur ENTREE pour continuer : \n"},
      {MB_OKCANCEL, "c\n", IDCANCEL, "(o = OK, c = CANCEL)"},
      {MB_OKCANCEL, "o\n", IDOK, "(o = OK, c = CANCEL)"},
      {MB_YESNOCANCEL, "yes\n", IDYES, "(y = YES, n = NO, c = CANCEL)"},
      {MB_YESNO, "n\n", IDNO, "(y = YES, n = NO)"},
      {MB_RETRYCANCEL, "  r\n", IDRETRY, "(r = RETRY, c = CANCEL)"},
      {MB_ABORTRETRYIGNORE, "a", IDABORT, "(r = RETRY, a = ABORT, i = IGNORE)"},
      {MB_ABORTRETRYIGNORE, "i\n", IDIGNORE, "(r = RETRY, a = ABORT, i = IGNORE)"},
      {MB_YESNO | 0x30, "y\n", IDYES, "(y = YES, n = NO)"},  // an icon does not change the buttons
      {MB_YESNO, "", IDOK, "(y = YES, n = NO)"},             // no answer at all
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.answer);
    EXPECT_EQ(Run(test.answer, [&] { return _MessageBox_NO_GUI(L"Le texte", L"Titre", test.type, 1); }),
              test.result);
    // rfind with position 0 can only match at the start, so this checks that title and text come
    // first, each on its own line.
    EXPECT_EQ(m_output.rfind("Titre\nLe texte\n", 0), 0u) << m_output;
    EXPECT_NE(m_output.find(test.prompt), std::string::npos) << m_output;
    // The stack trace has to appear for a retry answer and must be absent for the others.
    EXPECT_EQ(m_output.find("Stack Trace") != std::string::npos, test.result == IDRETRY);
  }
}

TEST_F(MessageBoxConsoleTest, TextsInEachForm) {
  // The narrow text is written byte for byte, while the wide caption is converted to UTF-8.
  EXPECT_EQ(Run("y\n", [] { return _MessageBox_NO_GUI("octets \xC3\xA9", L"caf\u00E9", MB_YESNO, 0); }), IDYES);
  EXPECT_EQ(m_output.rfind("caf\xC3\xA9\noctets \xC3\xA9\n", 0), 0u) << m_output;

  // MessageBoxW takes UTF-16 units ended by 0; the surrogate pair must come out as one four-byte
  // UTF-8 sequence.
  const unsigned short text[] = {'x', 0xD83D, 0xDE00, 0};
  const unsigned short caption[] = {'T', 0};
  EXPECT_EQ(Run("n\n", [&] { return MessageBoxW(nullptr, text, caption, MB_YESNO); }), IDNO);
  EXPECT_EQ(m_output.rfind("T\nx\xF0\x9F\x98\x80\n", 0), 0u) << m_output;

  // Null texts are allowed and print as two empty lines.
  EXPECT_EQ(Run("c\n", [] { return _MessageBox_NO_GUI(nullptr, nullptr, MB_OKCANCEL, 1); }), IDCANCEL);
  EXPECT_EQ(m_output.rfind("\n\n", 0), 0u);
}

TEST_F(MessageBoxConsoleTest, WithoutTheHostLibraryTheConsoleAnswers) {
  EXPECT_EQ(Run("r\n", [] { return MessageBox(nullptr, L"Texte", L"Titre", MB_RETRYCANCEL); }), IDRETRY);
  EXPECT_EQ(m_output.rfind("Titre\nTexte\n", 0), 0u) << m_output;
}

TEST(ResourceStringTest, ThereAreNone) {
  // The buffers start with q, so a call that wrote even an empty text would be noticed; the answer
  // 0 leaves them as they were.
  wchar_t wide[4] = {L'q', 0, 0, 0};
  char narrow[4] = {'q', 0, 0, 0};
  EXPECT_EQ(nEmule_LoadStringW(nullptr, 1, wide, 4), 0);
  EXPECT_EQ(nEmule_LoadStringA(nullptr, 1, narrow, 4), 0);
  EXPECT_EQ(wide[0], L'q');
  EXPECT_EQ(narrow[0], 'q');
}

}  // namespace
