#include "runtime/GestionMultilangue.h"

#include <ov/Windows1252.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "runtime/IconvConverterCache.h"
#include "runtime/WideFromCodePage.h"
#include "runtime/Utf8Sequence.h"
#include "runtime/WideUtf8.h"

namespace {

constexpr char kNameUtf8[] = "UTF-8";
constexpr char kNameCp1252[] = "CP1252";

struct CodePageEntry {
  UINT codePage;
  const char* name;
  // The bytes 0x00 to 0x7F are ASCII and are never part of a longer
  // sequence, shift or composition, so a run of them converts by itself.
  bool asciiRunsExact;
  // The converter keeps a state across characters (shifts, or a character
  // held back for composition) that a conversion must close at its end.
  bool stateful = false;
};

constexpr CodePageEntry kDefaultEntry = {1252, kNameCp1252, true};

constexpr CodePageEntry kCodePages[] = {
    {1, "CP437", true},          {866, "CP866", true},         {874, "CP874", true},
    {932, "CP932", true},        {936, "CP936", true},         {949, "CP949", true},
    {950, "CP950", true},        {1047, "IBM1047", false},     {1250, "CP1250", true},
    {1251, "CP1251", true},      {1253, "CP1253", true},       {1254, "CP1254", true},
    {1255, "CP1255", false, true},     {1256, "CP1256", true},       {1257, "CP1257", true},
    {1258, "CP1258", false, true},     {1361, "CP1361", false},      {20127, "US-ASCII", true},
    {20866, "KOI8-R", true},     {20932, "EUC-JP", true},      {20936, "GB2312", true},
    {28591, "ISO-8859-1", true}, {28592, "ISO-8859-2", true},  {28593, "ISO-8859-3", true},
    {28594, "ISO-8859-4", true}, {28595, "ISO-8859-5", true},  {28596, "ISO-8859-6", true},
    {28597, "ISO-8859-7", true}, {28598, "ISO-8859-8", true},  {28599, "ISO-8859-9", true},
    {28603, "ISO-8859-13", true}, {28605, "ISO-8859-15", true}, {50220, "ISO-2022-JP", false, true},
    {51949, "EUC-KR", true},     {54936, "GB18030", true},
};

constexpr CodePageEntry kUtf8Entry = {65001, kNameUtf8, true};

constexpr bool CodePageBefore(const CodePageEntry& entry, UINT codepage) { return entry.codePage < codepage; }
static_assert(std::is_sorted(std::begin(kCodePages), std::end(kCodePages),
                             [](const CodePageEntry& a, const CodePageEntry& b) { return a.codePage < b.codePage; }),
              "the code pages are searched by halves");

const CodePageEntry& LookUp(UINT codepage) {
  if (codepage == 1252) return kDefaultEntry;
  if (codepage == 65001) return kUtf8Entry;
  const CodePageEntry* entry = std::lower_bound(std::begin(kCodePages), std::end(kCodePages), codepage, CodePageBefore);
  return entry != std::end(kCodePages) && entry->codePage == codepage ? *entry : kDefaultEntry;
}

// Where a conversion puts its units: the caller's area, never beyond its
// room, or nowhere while it only counts.
template <class Unit>
struct Sink {
  Unit* out;  // null: counting
  size_t room;
  size_t used = 0;

  bool Put(Unit unit) {
    if (out != nullptr) {
      if (used == room) return false;
      out[used] = unit;
    }
    ++used;
    return true;
  }
  // All the bytes or none.
  bool PutAll(const Unit* units, size_t count) {
    if (out != nullptr) {
      if (room - used < count) return false;
      std::memcpy(out + used, units, count * sizeof(Unit));
    }
    used += count;
    return true;
  }
};

enum class Outcome { kDone, kFull, kFailed };

// The bytes that stand for a character the code page cannot hold.
struct Replacement {
  const char* bytes;
  size_t length;
  BOOL* usedDefault;

  bool Put(Sink<char>& sink) const {
    if (usedDefault != nullptr) *usedDefault = 1;
    return sink.PutAll(bytes, length);
  }
};

enum class PumpEnd { kDone, kNoRoom, kInvalid, kIncomplete, kFailed };

// Runs the converter over the input, into the output or, without one,
// through a scratch area that only counts. A null input writes the sequence
// that takes a stateful encoding back to its initial state.
PumpEnd Pump(iconv_t cd, const char** in, size_t* inLeft, char* out, size_t room, size_t* used) {
  for (;;) {
    char scratch[512];
    char* dst = out != nullptr ? out + *used : scratch;
    size_t left = out != nullptr ? room - *used : sizeof scratch;
    char* const start = dst;
    const size_t result = iconv(cd, const_cast<char**>(in), inLeft, &dst, &left);
    *used += static_cast<size_t>(dst - start);
    if (result != static_cast<size_t>(-1)) return PumpEnd::kDone;
    switch (errno) {
      case E2BIG:
        if (out != nullptr || dst == start) return PumpEnd::kNoRoom;
        continue;
      case EILSEQ: return PumpEnd::kInvalid;
      case EINVAL: return PumpEnd::kIncomplete;
      default: return PumpEnd::kFailed;
    }
  }
}

// Some converters answer E2BIG as soon as the room left is below the longest
// sequence they may write, before they look at the character. The next wide
// character is then converted apart: it is written when its bytes fit
// (kDone), kNoRoom when they do not, kInvalid when the code page cannot hold
// it (the input is then left at that character).
PumpEnd PumpOneWideCharacter(iconv_t cd, const char** in, size_t* inLeft, char* out, size_t room,
                             size_t* used) {
  char scratch[64];
  size_t produced = 0;
  const char* one = *in;
  size_t oneLeft = sizeof(wchar_t);
  const PumpEnd end = Pump(cd, &one, &oneLeft, scratch, sizeof scratch, &produced);
  if (end != PumpEnd::kDone) return end;
  if (produced > room - *used) return PumpEnd::kNoRoom;
  std::memcpy(out + *used, scratch, produced);
  *used += produced;
  *in = one;
  *inLeft -= sizeof(wchar_t);
  return PumpEnd::kDone;
}

// --- Code page to wide characters ---------------------------------------

// The fast paths work on a local copy of the sink, which the compiler keeps
// in registers: stores through the output could otherwise be taken for
// changes to the sink itself.
template <class Unit, class Body>
Outcome WithLocalSink(Sink<Unit>& sink, Body body) {
  Sink<Unit> local = sink;
  const Outcome outcome = body(local);
  sink = local;
  return outcome;
}

// Whether the 8 bytes at p are all ASCII.
bool EightAscii(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

Outcome Utf8ToWide(const unsigned char* p, size_t n, bool failOnInvalid, Sink<wchar_t>& sink) {
  return WithLocalSink(sink, [&](Sink<wchar_t>& s) {
    size_t i = 0;
    while (i < n) {
      if (p[i] < 0x80) {
        // A run of ASCII, found 8 bytes at a time, then copied whole (as
        // much as fits when the output is too small).
        size_t end = i;
        while (n - end >= 8 && EightAscii(p + end)) end += 8;
        while (end < n && p[end] < 0x80) ++end;
        size_t count = end - i;
        bool full = false;
        if (s.out != nullptr && s.room - s.used < count) {
          count = s.room - s.used;
          full = true;
        }
        if (s.out != nullptr) {
          wchar_t* out = s.out + s.used;
          for (size_t k = 0; k < count; ++k) out[k] = static_cast<wchar_t>(p[i + k]);
        }
        s.used += count;
        if (full) return Outcome::kFull;
        i = end;
        continue;
      }
      const utf8::Step step = utf8::Decode(p + i, n - i, utf8::Rule::Strict);
      if (!step.valid && failOnInvalid) return Outcome::kFailed;
      if (!s.Put(static_cast<wchar_t>(step.codePoint))) return Outcome::kFull;
      i += step.length;
    }
    return Outcome::kDone;
  });
}

Outcome Cp1252ToWide(const unsigned char* p, size_t n, bool failOnInvalid, Sink<wchar_t>& sink) {
  return WithLocalSink(sink, [&](Sink<wchar_t>& s) {
    for (size_t i = 0; i < n; ++i) {
      if (failOnInvalid && !ov::IsWindows1252Assigned(p[i])) return Outcome::kFailed;
      if (!s.Put(static_cast<wchar_t>(ov::Windows1252ToUnicode(p[i])))) return Outcome::kFull;
    }
    return Outcome::kDone;
  });
}

// A converter of the thread's cache while a conversion uses it. Every
// conversion leaves it in its initial state: one that ends cleanly has closed
// its shifts, any other is reset here.
class ConverterInUse {
 public:
  ConverterInUse(const char* from, const char* to)
      : m_cd(from != nullptr && to != nullptr ? CIconvConverterCache::s_Get(from, to) : Refused()) {}
  ~ConverterInUse() {
    if (m_cd != Refused() && !m_clean) iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
  }
  ConverterInUse(const ConverterInUse&) = delete;
  ConverterInUse& operator=(const ConverterInUse&) = delete;

  bool bOpen() const { return m_cd != Refused(); }
  iconv_t Get() const { return m_cd; }
  Outcome Done() {
    m_clean = true;
    return Outcome::kDone;
  }

 private:
  static iconv_t Refused() { return reinterpret_cast<iconv_t>(-1); }

  iconv_t m_cd;
  bool m_clean = false;
};

Outcome IconvToWide(const CodePageEntry& codePage, const unsigned char* p, size_t n, bool failOnInvalid,
                    Sink<wchar_t>& sink) {
  size_t i = 0;
  if (codePage.asciiRunsExact) {
    const Outcome prefix = WithLocalSink(sink, [&](Sink<wchar_t>& s) {
      for (; i < n && p[i] < 0x80; ++i) {
        if (!s.Put(static_cast<wchar_t>(p[i]))) return Outcome::kFull;
      }
      return Outcome::kDone;
    });
    if (prefix != Outcome::kDone || i == n) return prefix;
  }
  ConverterInUse converter(codePage.name, CIconvConverterCache::s_pszWideEncoding());
  if (!converter.bOpen()) return Outcome::kFailed;

  char* base = reinterpret_cast<char*>(sink.out);
  const size_t room = sink.room * sizeof(wchar_t);
  const char* in = reinterpret_cast<const char*>(p + i);
  size_t left = n - i;
  for (;;) {
    size_t used = sink.used * sizeof(wchar_t);
    PumpEnd end = Pump(converter.Get(), &in, &left, base, room, &used);
    // A character held back for composition comes out when the input is
    // known to end.
    if (end == PumpEnd::kDone && codePage.stateful) end = Pump(converter.Get(), nullptr, nullptr, base, room, &used);
    sink.used = used / sizeof(wchar_t);
    if (end == PumpEnd::kDone) return converter.Done();
    if (end == PumpEnd::kNoRoom) return Outcome::kFull;
    if (end == PumpEnd::kFailed || failOnInvalid) return Outcome::kFailed;
    // Windows rule: what cannot be decoded becomes U+FFFD, one per byte
    // skipped, and the rest is converted.
    if (!sink.Put(static_cast<wchar_t>(utf8::kReplacementCharacter))) return Outcome::kFull;
    if (end == PumpEnd::kIncomplete) return Outcome::kDone;
    ++in;
    --left;
  }
}

Outcome ConvertToWide(UINT codepage, bool failOnInvalid, const char* text, size_t n, Sink<wchar_t>& sink) {
  const CodePageEntry& codePage = LookUp(codepage);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (codePage.name == kNameUtf8) return Utf8ToWide(p, n, failOnInvalid, sink);
  if (codePage.name == kNameCp1252) return Cp1252ToWide(p, n, failOnInvalid, sink);
  return IconvToWide(codePage, p, n, failOnInvalid, sink);
}

// --- Wide characters to code page ---------------------------------------

// The run of ASCII characters at text[*i] (at least one) put as bytes: each
// is its own byte in UTF-8 and in Windows-1252. Blocks of 8 characters are
// tested and narrowed in one pass while the output has room for a whole
// block; the rest goes one character at a time. As many as the output holds
// go in, as a character by character conversion puts them, and nothing is
// written past them; *i ends after them. False when the output filled up
// before the run's end.
bool PutAsciiRun(const wchar_t* text, size_t n, size_t* i, Sink<char>& s) {
  size_t at = *i;
  if (s.out == nullptr) {
    // Counting: one byte a character.
    while (n - at >= 8 && EightWideAscii(text + at, nullptr)) at += 8;
    while (at < n && static_cast<uint32_t>(text[at]) < 0x80) ++at;
    s.used += at - *i;
    *i = at;
    return true;
  }
  char* out = s.out + s.used;
  const size_t room = s.room - s.used;
  size_t put = 0;
  while (n - at >= 8 && room - put >= 8 && EightWideAscii(text + at, out + put)) {
    at += 8;
    put += 8;
  }
  while (at < n && put < room && static_cast<uint32_t>(text[at]) < 0x80) out[put++] = static_cast<char>(text[at++]);
  s.used += put;
  *i = at;
  return at == n || static_cast<uint32_t>(text[at]) >= 0x80;
}

Outcome WideToUtf8(const wchar_t* text, size_t n, const Replacement& replacement, Sink<char>& sink) {
  return WithLocalSink(sink, [&](Sink<char>& s) {
    size_t i = 0;
    while (i < n) {
      const auto c = static_cast<uint32_t>(text[i]);
      if (c < 0x80) {
        if (!PutAsciiRun(text, n, &i, s)) return Outcome::kFull;
        continue;
      }
      if (utf8::IsScalarValue(c)) {
        char bytes[4];
        if (!s.PutAll(bytes, utf8::Encode(c, bytes))) return Outcome::kFull;
      } else if (!replacement.Put(s)) {
        return Outcome::kFull;
      }
      ++i;
    }
    return Outcome::kDone;
  });
}

Outcome WideToCp1252(const wchar_t* text, size_t n, const Replacement& replacement, Sink<char>& sink) {
  return WithLocalSink(sink, [&](Sink<char>& s) {
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<uint32_t>(text[i]) < 0x80) {
        if (!PutAsciiRun(text, n, &i, s)) return Outcome::kFull;
        if (i == n) break;
      }
      uint8_t byte;
      const bool mapped = ov::UnicodeToWindows1252(static_cast<uint32_t>(text[i]), byte);
      if (mapped ? !s.Put(static_cast<char>(byte)) : !replacement.Put(s)) return Outcome::kFull;
    }
    return Outcome::kDone;
  });
}

Outcome IconvFromWide(const CodePageEntry& codePage, const wchar_t* text, size_t n,
                      const Replacement& replacement, Sink<char>& sink) {
  size_t i = 0;
  if (codePage.asciiRunsExact) {
    const Outcome prefix = WithLocalSink(sink, [&](Sink<char>& s) {
      if (i < n && static_cast<uint32_t>(text[i]) < 0x80 && !PutAsciiRun(text, n, &i, s)) return Outcome::kFull;
      return Outcome::kDone;
    });
    if (prefix != Outcome::kDone || i == n) return prefix;
  }
  ConverterInUse converter(CIconvConverterCache::s_pszWideEncoding(), codePage.name);
  if (!converter.bOpen()) return Outcome::kFailed;

  // Closes the shifts of a stateful encoding: before a replacement, which is
  // plain ASCII, and at the end of the text.
  const auto closeShifts = [&]() {
    return codePage.stateful ? Pump(converter.Get(), nullptr, nullptr, sink.out, sink.room, &sink.used)
                             : PumpEnd::kDone;
  };
  const char* in = reinterpret_cast<const char*>(text + i);
  size_t left = (n - i) * sizeof(wchar_t);
  for (;;) {
    PumpEnd end = Pump(converter.Get(), &in, &left, sink.out, sink.room, &sink.used);
    while (end == PumpEnd::kNoRoom && sink.out != nullptr && left >= sizeof(wchar_t)) {
      const PumpEnd one = PumpOneWideCharacter(converter.Get(), &in, &left, sink.out, sink.room, &sink.used);
      if (one != PumpEnd::kDone) {
        end = one;
        break;
      }
      end = Pump(converter.Get(), &in, &left, sink.out, sink.room, &sink.used);
    }
    if (end == PumpEnd::kDone) end = closeShifts();
    if (end == PumpEnd::kDone) return converter.Done();
    if (end == PumpEnd::kNoRoom) return Outcome::kFull;
    if (end != PumpEnd::kInvalid) return Outcome::kFailed;
    end = closeShifts();
    if (end == PumpEnd::kNoRoom) return Outcome::kFull;
    if (end != PumpEnd::kDone) return Outcome::kFailed;
    if (!replacement.Put(sink)) return Outcome::kFull;
    in += sizeof(wchar_t);
    left -= sizeof(wchar_t);
  }
}

Outcome ConvertFromWide(UINT codepage, const wchar_t* text, size_t n, const char* defaultText,
                        BOOL* usedDefault, Sink<char>& sink) {
  const char* bytes = defaultText != nullptr ? defaultText : "?";
  const Replacement replacement{bytes, std::strlen(bytes), usedDefault};
  const CodePageEntry& codePage = LookUp(codepage);
  if (codePage.name == kNameUtf8) return WideToUtf8(text, n, replacement, sink);
  if (codePage.name == kNameCp1252) return WideToCp1252(text, n, replacement, sink);
  return IconvFromWide(codePage, text, n, replacement, sink);
}

int CountOrZero(Outcome outcome, size_t used) {
  return outcome == Outcome::kDone && used <= INT_MAX ? static_cast<int>(used) : 0;
}

}  // namespace

const char* CodePageToIConv(UINT codepage) { return LookUp(codepage).name; }

int MultiByteToWideChar(UINT codepage, DWORD flags, const char* text, int length, wchar_t* out,
                        int outSize) {
  if (text == nullptr || length == 0 || length < -1 || outSize < 0) return 0;
  const size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
  Sink<wchar_t> sink{outSize == 0 ? nullptr : out, static_cast<size_t>(outSize)};
  const Outcome outcome = ConvertToWide(codepage, (flags & MB_ERR_INVALID_CHARS) != 0, text, n, sink);
  return CountOrZero(outcome, sink.used);
}

int WideCharToMultiByte(UINT codepage, DWORD, const wchar_t* text, int length, char* out, int outSize,
                        const char* defaultText, BOOL* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = 0;
  if (text == nullptr || length == 0 || length < -1 || outSize < 0) return 0;
  const size_t n = length == -1 ? std::wcslen(text) + 1 : static_cast<size_t>(length);
  Sink<char> sink{outSize == 0 ? nullptr : out, static_cast<size_t>(outSize)};
  const Outcome outcome = ConvertFromWide(codepage, text, n, defaultText, usedDefault, sink);
  return CountOrZero(outcome, sink.used);
}

int WideCharToMultiByteWhileFits(UINT codepage, const wchar_t* text, size_t length, char* out,
                                 size_t outSize, const char* defaultText, BOOL* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = 0;
  if (text == nullptr || out == nullptr || outSize == 0) return 0;
  Sink<char> sink{out, outSize};
  const Outcome outcome = ConvertFromWide(codepage, text, length, defaultText, usedDefault, sink);
  return CountOrZero(outcome == Outcome::kFull ? Outcome::kDone : outcome, sink.used);
}

int MultiByteToMultiByte(UINT fromCodepage, const char* text, int length, UINT toCodepage, char* out,
                         int outSize, DWORD) {
  if (text == nullptr || length == 0 || length < -1 || outSize < 0) return 0;
  const CWideFromCodePage wide(fromCodepage, 0, text, length);
  if (wide.nGetCount() == 0) return 0;
  return WideCharToMultiByte(toCodepage, 0, wide.pszGet(), wide.nGetCount(), out, outSize, nullptr, nullptr);
}

int nGetUTF8Len(const wchar_t* wide) { return WideCharToMultiByte(65001, 0, wide, -1, nullptr, 0, nullptr, nullptr); }
