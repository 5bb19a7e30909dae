// Every row of the error-definition table against the arguments that its
// raising sites pass: the message reads as many arguments as the sites pass
// (or fewer), each of the type passed, and formats without fault.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "runtime/ErrorDef76.h"
#include "runtime/Tstring.h"
#include "runtime/XErrorModule76.h"
#include "runtime/accesdllres.h"

namespace {

// The arguments of each raising site: S a wide text, I a 32-bit integer.
const std::map<unsigned, std::vector<std::string>> kSites = {
    {1, {""}},      {2, {""}},     {4, {""}},       {5, {"S"}},          {6, {"S"}},       {7, {"S"}},
    {8, {"", "S"}}, {9, {"S"}},    {10, {"SS"}},    {11, {""}},          {12, {""}},       {13, {""}},
    {14, {"S"}},    {15, {"SS"}},  {16, {"SS"}},    {17, {""}},          {18, {""}},       {19, {"S"}},
    {20, {"SS"}},   {21, {"SS"}},  {22, {"SI"}},    {23, {"S"}},         {24, {""}},       {25, {"SSS"}},
    {26, {"SS"}},   {27, {"SSI"}}, {28, {""}},      {29, {""}},          {30, {"S"}},      {31, {""}},
    {32, {"S"}},    {33, {""}},    {34, {""}},      {35, {""}},          {37, {"S"}},      {38, {""}},
    {39, {""}},     {40, {""}},    {41, {"S"}},     {42, {""}},          {43, {""}},       {44, {""}},
    {45, {""}},     {46, {"SS"}},  {47, {""}},      {48, {"S"}},         {49, {""}},       {50, {"II"}},
    {51, {"I"}},    {52, {""}},    {53, {"IIS"}},   {54, {""}},          {55, {"S"}},      {56, {""}},
    {57, {""}},     {58, {""}},    {59, {"SS"}},    {60, {"II"}},        {61, {"II"}},     {62, {""}},
    {63, {"II"}},   {64, {"SS"}},  {65, {"II"}},    {66, {"SS"}},        {67, {""}},       {68, {""}},
    {69, {""}},     {70, {""}},    {71, {""}},      {72, {""}},          {73, {""}},       {74, {"SSS"}},
    {75, {"S"}},    {76, {"S"}},   {77, {"SISSS"}}, {78, {""}},          {79, {""}},       {80, {""}},
    {81, {""}},     {82, {""}},    {83, {""}},      {760101, {"SIIIS"}}, {760102, {"SS"}},
    {760103, {"SSS"}},  {760104, {"SS"}},    {760105, {"IS"}},
    {760106, {"SSS"}}, {760107, {"SSS"}}, {760108, {"S"}}, {760112, {"S"}},
};

// The arguments that a Windows-rule printf template reads, as S and I.
std::string TemplateArguments(const std::wstring& format) {
  // Holds one letter per argument in reading order, so a template with "%s" and then "%d" gives
  // "SI".
  std::string kinds;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    // Steps past the percent sign; the loop's own increment later steps past the conversion
    // letter.
    ++i;
    // "%%" prints a percent sign and consumes no argument, so it must not add a letter.
    if (i < format.size() && format[i] == L'%') continue;
    while (i < format.size() && std::wcschr(L"-+ #0123456789.", format[i]) != nullptr) ++i;
    // A template that ends inside a specification yields '?', a letter that no entry of kSites
    // contains, so the prefix check fails for that row.
    if (i >= format.size()) return kinds + "?";
    switch (format[i]) {
      case L's':
        kinds += 'S';
        break;
      case L'd':
      case L'i':
      case L'u':
      case L'x':
        kinds += 'I';
        break;
      default:
        // Conversions outside the list, including those with a length prefix such as "%ld", are
        // marked so that the row fails instead of being taken for a 32-bit integer.
        kinds += '?';
        break;
    }
  }
  return kinds;
}

// Raises `id` with arguments of the given kinds.
template <class... Arguments>
void Raise(CXError& error, unsigned id, const std::string& kinds, size_t next, Arguments... arguments) {
  // Turns a run-time string into a compile-time argument list: each level appends one argument and
  // moves `next` on. For "SI" the calls add L"text", then 42, and this branch finally passes both
  // to SetUserError.
  if (next == kinds.size()) {
    error.SetUserError(&gstMyModuleInfo76, id, arguments...);
    return;
  }
  // Ends the template recursion at five arguments, the length of the longest entries such as
  // "SISSS"; without this bound the compiler would instantiate ever longer argument lists. A
  // longer entry in kSites needs a higher bound here.
  if constexpr (sizeof...(Arguments) < 5) {
    if (kinds[next] == 'S') {
      Raise(error, id, kinds, next + 1, arguments..., L"text");
    } else {
      Raise(error, id, kinds, next + 1, arguments..., 42);
    }
  }
}

TEST(UserErrorTableTest, EveryTemplateAgreesWithItsRaisingSites) {
  // The table drives the loop, so a row added there also needs an entry in kSites.
  for (const STErrorDefinition& row : gstErrorDef76) {
    auto sites = kSites.find(row.errorId);
    ASSERT_NE(sites, kSites.end()) << "user error " << row.errorId << " has no known sites";
    CTString format;
    ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo76, row.messageId, &format)) << row.errorId;
    std::string reads = TemplateArguments(format.pszGet());
    for (const std::string& passed : sites->second) {
      // The message may ignore trailing arguments but never read more than were passed: reading
      // "S" is fine where a site passes "SS". Error 8 has sites passing "" and "S", so its message
      // may read none.
      EXPECT_TRUE(passed.starts_with(reads)) << "user error " << row.errorId << ": message " << row.messageId
                                             << " reads " << reads << ", a site passes " << passed;
      // Raising anyway would make the formatter fetch an argument that is missing or of another
      // type, which is undefined for variable arguments.
      if (!passed.starts_with(reads)) continue;
      _CXErrorModule76 error;
      Raise(error, row.errorId, passed, 0);
      EXPECT_EQ(error.nGetUserErrorCode(), row.errorId);
      EXPECT_EQ(static_cast<unsigned>(error.eGetErrorLevel()), row.level);
      EXPECT_NE(std::wstring(error.pszGetUserMessage()), L"") << row.errorId;
      EXPECT_EQ(std::wstring(error.pszGetDebugMessage()), L"") << row.errorId;
      // L"text" stands for each string argument, so finding it shows that an argument was really
      // inserted into the message.
      if (reads.find('S') != std::string::npos) {
        EXPECT_NE(std::wstring(error.pszGetUserMessage()).find(L"text"), std::wstring::npos) << row.errorId;
      }
    }
  }
}

TEST(UserErrorTableTest, ConversionFailureNamesBothTypesAndTheValue) {
  _CXErrorModule76 error;
  // The arguments follow the "IIS" order listed for error 53: two integers, then the text.
  error.SetUserError(&gstMyModuleInfo76, 53, 16, 4, L"abc");
  EXPECT_EQ(std::wstring(error.pszGetUserMessage()),
            L"A value of type 16 cannot be converted to an item of type 4: abc");
}

}  // namespace
