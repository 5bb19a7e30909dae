#include "runtime/WinPrintf.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "runtime/WinPrintfNarrowText.h"
#include "runtime/xmalloc.h"

namespace {

// Positional arguments beyond this number are refused rather than tabled.
constexpr int kMaxArguments = 4096;
// The room that the unbounded forms assume.
constexpr size_t kUnboundedRoom = 10000000;

// What a directive reads from the arguments, by how it is read.
enum class EArg : uint8_t {
  None,
  Int,
  Int64,
  Double,
  LongDouble,
  Pointer,
  WideText,
  NarrowText,
  WideChar,
  NarrowChar
};

// Length modifiers, reduced: the 64-bit ones (ll, q, j, z, Z, t, I64, I) all
// become Int64 because every one of them is 64 bits on this platform.
enum class EModifier : uint8_t { None, Char, Short, Long, Int64, LongDouble, Wide };

union UArgValue {
  int64_t i;
  double d;
  long double ld;
  const void* p;
};

struct SArg {
  EArg eKind;
  UArgValue value;
};

struct SDirective {
  char szFlags[8];  // each of "-+ #0'" at most once, then 0
  int nWidth;       // -1: none
  int nWidthArg;    // index of a '*' width, -1: none
  int nPrecision;   // -1: none
  int nPrecisionArg;
  int nArg;
  EModifier eModifier;
  wchar_t cConversion;
  EArg eKind;
};

// Reads a run of decimal digits; false when it does not fit an int.
bool ReadNumber(const wchar_t*& p, int* value) {
  long long n = 0;
  while (*p >= L'0' && *p <= L'9') {
    n = n * 10 + (*p - L'0');
    if (n > INT_MAX) return false;
    ++p;
  }
  *value = static_cast<int>(n);
  return true;
}

// The Windows rule for texts and characters: s and c are wide and S and C
// narrow unless h makes them narrow or l or w wide.
EArg WideOrNarrow(EModifier modifier, bool narrowByDefault, EArg wide, EArg narrow) {
  switch (modifier) {
    case EModifier::None:
      return narrowByDefault ? narrow : wide;
    case EModifier::Short:
      return narrow;
    case EModifier::Long:
    case EModifier::Wide:
      return wide;
    default:
      return EArg::None;
  }
}

EArg ArgumentKind(wchar_t conversion, EModifier modifier) {
  switch (conversion) {
    case L'd':
    case L'i':
    case L'u':
    case L'o':
    case L'x':
    case L'X':
      if (modifier == EModifier::Wide) return EArg::None;
      return (modifier == EModifier::Long || modifier == EModifier::Int64 ||
              modifier == EModifier::LongDouble)
                 ? EArg::Int64
                 : EArg::Int;
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
      if (modifier == EModifier::LongDouble) return EArg::LongDouble;
      return (modifier == EModifier::None || modifier == EModifier::Long) ? EArg::Double : EArg::None;
    case L'p':
      return modifier == EModifier::None ? EArg::Pointer : EArg::None;
    case L's':
      return WideOrNarrow(modifier, false, EArg::WideText, EArg::NarrowText);
    case L'S':
      return WideOrNarrow(modifier, true, EArg::WideText, EArg::NarrowText);
    case L'c':
      return WideOrNarrow(modifier, false, EArg::WideChar, EArg::NarrowChar);
    case L'C':
      return WideOrNarrow(modifier, true, EArg::WideChar, EArg::NarrowChar);
    default:
      // %n among them: a format never writes through an argument.
      return EArg::None;
  }
}

bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\''; }

// Walks a Windows-rule format piece by piece. Two walks of the same format
// give the same pieces and the same argument numbers.
class CFormatParser {
 public:
  enum EPiece { End, Text, Percent, Directive, Invalid };

  explicit CFormatParser(const wchar_t* format) : m_p(format) {}

  EPiece Next(const wchar_t** text, size_t* length, SDirective* d) {
    if (*m_p == 0) return End;
    if (*m_p != L'%') {
      *text = m_p;
      while (*m_p != 0 && *m_p != L'%') ++m_p;
      *length = static_cast<size_t>(m_p - *text);
      return Text;
    }
    ++m_p;
    if (*m_p == L'%') {
      ++m_p;
      return Percent;
    }
    return ParseDirective(d) ? Directive : Invalid;
  }

 private:
  // A position written as digits and '$'; 0 when there is none.
  bool ReadPosition(int* position) {
    *position = 0;
    if (*m_p < L'1' || *m_p > L'9') return true;
    const wchar_t* start = m_p;
    int n;
    if (!ReadNumber(m_p, &n)) return false;
    if (*m_p != L'$') {
      m_p = start;
      return true;
    }
    ++m_p;
    if (n > kMaxArguments) return false;
    *position = n;
    return true;
  }

  // Every directive of a format is positional, or none is.
  bool TakeArgument(int position, int* index) {
    const int mode = position > 0 ? 2 : 1;
    if (m_nMode != 0 && m_nMode != mode) return false;
    m_nMode = mode;
    if (position > 0) {
      *index = position - 1;
      return true;
    }
    if (m_nNextArg >= kMaxArguments) return false;
    *index = m_nNextArg++;
    return true;
  }

  // A '*' width or precision, with its own optional position.
  bool ReadStar(int* index) {
    ++m_p;
    int position;
    return ReadPosition(&position) && TakeArgument(position, index);
  }

  bool ParseDirective(SDirective* d) {
    int position;
    if (!ReadPosition(&position)) return false;
    size_t flagCount = 0;
    while (IsFlag(*m_p)) {
      const char flag = static_cast<char>(*m_p++);
      if (std::memchr(d->szFlags, flag, flagCount) == nullptr) d->szFlags[flagCount++] = flag;
    }
    d->szFlags[flagCount] = 0;
    d->nWidth = d->nWidthArg = d->nPrecision = d->nPrecisionArg = -1;
    if (*m_p == L'*') {
      if (!ReadStar(&d->nWidthArg)) return false;
    } else if (*m_p >= L'1' && *m_p <= L'9') {
      if (!ReadNumber(m_p, &d->nWidth)) return false;
    }
    if (*m_p == L'.') {
      ++m_p;
      if (*m_p == L'*') {
        if (!ReadStar(&d->nPrecisionArg)) return false;
      } else if (!ReadNumber(m_p, &d->nPrecision)) {
        return false;
      }
    }
    d->eModifier = ReadModifier();
    d->cConversion = *m_p;
    if (d->cConversion == 0) return false;
    ++m_p;
    d->eKind = ArgumentKind(d->cConversion, d->eModifier);
    return d->eKind != EArg::None && TakeArgument(position, &d->nArg);
  }

  EModifier ReadModifier() {
    switch (*m_p) {
      case L'h':
        if (*++m_p != L'h') return EModifier::Short;
        ++m_p;
        return EModifier::Char;
      case L'l':
        if (*++m_p != L'l') return EModifier::Long;
        ++m_p;
        return EModifier::Int64;
      case L'q':
      case L'j':
      case L'z':
      case L'Z':
      case L't':
        ++m_p;
        return EModifier::Int64;
      case L'L':
        ++m_p;
        return EModifier::LongDouble;
      case L'w':
        ++m_p;
        return EModifier::Wide;
      case L'I':
        if (m_p[1] == L'6' && m_p[2] == L'4') {
          m_p += 3;
          return EModifier::Int64;
        }
        if (m_p[1] == L'3' && m_p[2] == L'2') {
          m_p += 3;
          return EModifier::None;
        }
        ++m_p;
        return EModifier::Int64;
      default:
        return EModifier::None;
    }
  }

  const wchar_t* m_p;
  int m_nNextArg = 0;
  int m_nMode = 0;  // 0 not known yet, 1 sequential, 2 positional
};

// The arguments of one format by number, with the way each is read.
class CArgTable {
 public:
  CArgTable() = default;
  CArgTable(const CArgTable&) = delete;
  CArgTable& operator=(const CArgTable&) = delete;
  ~CArgTable() {
    if (m_pArgs != m_aInline) XMALLOC_Del_(m_pArgs);
  }

  // False when memory runs out (*noMemory) or when one argument is read two
  // different ways.
  bool bDeclare(int index, EArg kind, bool* noMemory) {
    const size_t needed = static_cast<size_t>(index) + 1;
    if (needed > m_nCapacity) {
      size_t capacity = m_nCapacity * 2;
      while (capacity < needed) capacity *= 2;
      auto* grown = static_cast<SArg*>(XMALLOC_pNew_(capacity * sizeof(SArg)));
      if (grown == nullptr) {
        *noMemory = true;
        return false;
      }
      std::memcpy(static_cast<void*>(grown), m_pArgs, m_nCount * sizeof(SArg));
      if (m_pArgs != m_aInline) XMALLOC_Del_(m_pArgs);
      m_pArgs = grown;
      m_nCapacity = capacity;
    }
    while (m_nCount < needed) m_pArgs[m_nCount++].eKind = EArg::None;
    SArg& arg = m_pArgs[index];
    if (arg.eKind != EArg::None && arg.eKind != kind) return false;
    arg.eKind = kind;
    return true;
  }

  size_t nCount() const { return m_nCount; }
  SArg& operator[](size_t index) { return m_pArgs[index]; }
  const SArg& operator[](size_t index) const { return m_pArgs[index]; }

 private:
  SArg m_aInline[16];
  SArg* m_pArgs = m_aInline;
  size_t m_nCount = 0;
  size_t m_nCapacity = 16;
};

bool FetchFromList(va_list& list, SArg& arg) {
  switch (arg.eKind) {
    case EArg::Int:
    case EArg::NarrowChar:
      arg.value.i = va_arg(list, int);
      return true;
    case EArg::WideChar:
      arg.value.i = static_cast<int64_t>(va_arg(list, wint_t));
      return true;
    case EArg::Int64:
      arg.value.i = va_arg(list, long long);
      return true;
    case EArg::Double:
      arg.value.d = va_arg(list, double);
      return true;
    case EArg::LongDouble:
      arg.value.ld = va_arg(list, long double);
      return true;
    case EArg::Pointer:
    case EArg::WideText:
    case EArg::NarrowText:
      arg.value.p = va_arg(list, const void*);
      return true;
    case EArg::None:
      break;
  }
  // A gap among positional arguments: what follows it cannot be located.
  return false;
}

bool FetchFromSlot(uint64_t slot, SArg& arg) {
  switch (arg.eKind) {
    case EArg::Int:
    case EArg::NarrowChar:
    case EArg::WideChar:
      arg.value.i = static_cast<int32_t>(static_cast<uint32_t>(slot));
      return true;
    case EArg::Int64:
      arg.value.i = static_cast<int64_t>(slot);
      return true;
    case EArg::Double:
      arg.value.d = std::bit_cast<double>(slot);
      return true;
    case EArg::Pointer:
    case EArg::WideText:
    case EArg::NarrowText:
      arg.value.p = reinterpret_cast<const void*>(static_cast<uintptr_t>(slot));
      return true;
    case EArg::LongDouble:
    case EArg::None:
      break;
  }
  // A long double does not fit one slot.
  return false;
}

bool FetchArguments(CArgTable& args, const SWinPrintfArgs& source) {
  for (size_t i = 0; i < args.nCount(); ++i) {
    if (source.pList != nullptr) {
      if (!FetchFromList(*source.pList, args[i])) return false;
    } else if (source.pSlots != nullptr && i < source.nSlots) {
      if (!FetchFromSlot(source.pSlots[i], args[i])) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Receives the output: into a fixed buffer (what does not fit is counted,
// not written), into a heap block that grows, or only counted.
class CSink {
 public:
  enum EMode { Fixed, Growing, Counting };

  CSink(EMode mode, wchar_t* buffer, size_t size) : m_eMode(mode), m_pBuffer(buffer), m_nSize(size) {}

  void Put(const wchar_t* text, size_t length) {
    if (bReserve(length)) std::wmemcpy(m_pBuffer + m_nLength, text, nWritable(length));
    m_nLength += length;
  }

  void Fill(wchar_t c, size_t count) {
    if (bReserve(count)) std::wmemset(m_pBuffer + m_nLength, c, nWritable(count));
    m_nLength += count;
  }

  // Terminates what was written and tells whether all of it was.
  bool bTerminate() {
    if (m_eMode == Counting || m_nSize == 0) return m_eMode == Counting;
    const bool complete = m_nLength < m_nSize;
    m_pBuffer[complete ? m_nLength : m_nSize - 1] = 0;
    return complete;
  }

  void Clear() {
    if (m_eMode != Counting && m_nSize != 0) m_pBuffer[0] = 0;
  }

  size_t nLength() const { return m_nLength; }
  bool bNoMemory() const { return m_bNoMemory; }
  wchar_t* pBuffer() const { return m_pBuffer; }

 private:
  // Makes room for `count` more characters and the terminator in a growing
  // block; false when nothing is to be written.
  bool bReserve(size_t count) {
    if (m_eMode == Counting || m_bNoMemory) return false;
    if (m_eMode == Fixed) return m_nLength + 1 < m_nSize;
    const size_t needed = m_nLength + count + 1;
    if (needed <= m_nSize) return true;
    size_t capacity = m_nSize * 2 > needed ? m_nSize * 2 : needed;
    void* grown = XMALLOC_pResize_(m_pBuffer, capacity * sizeof(wchar_t));
    if (grown == nullptr) {
      m_bNoMemory = true;
      return false;
    }
    m_pBuffer = static_cast<wchar_t*>(grown);
    m_nSize = capacity;
    return true;
  }

  // Of `count` characters, those that fit before the terminator's place.
  size_t nWritable(size_t count) const {
    const size_t room = m_nSize - 1 - m_nLength;
    return count < room ? count : room;
  }

  EMode m_eMode;
  wchar_t* m_pBuffer;
  size_t m_nSize;  // characters, the terminator's place included
  size_t m_nLength = 0;
  bool m_bNoMemory = false;
};

void PutPadded(CSink& sink, size_t length, int width, bool leftAligned, auto&& emit) {
  const size_t padding = width > 0 && static_cast<size_t>(width) > length ? width - length : 0;
  if (!leftAligned) sink.Fill(L' ', padding);
  emit();
  if (leftAligned) sink.Fill(L' ', padding);
}

// A number through the platform's formatter, with the directive rebuilt in
// its own rules: width and precision written out, the length modifier given
// for the type that is passed. The narrow formatter is the quicker one; its
// text is taken when it is plain ASCII, which it is unless the locale's
// decimal point or grouping is not.
template <typename T>
int PutNumber(CSink& sink, const wchar_t* wideFormat, const char* narrowFormat, T value) {
  char narrow[128];
  const int bound = std::snprintf(narrow, sizeof narrow, narrowFormat, value);
  if (bound < 0) return EINVAL;
  if (static_cast<size_t>(bound) < sizeof narrow) {
    wchar_t wide[sizeof narrow];
    bool ascii = true;
    for (int i = 0; i < bound && ascii; ++i) {
      ascii = static_cast<unsigned char>(narrow[i]) < 0x80;
      wide[i] = static_cast<unsigned char>(narrow[i]);
    }
    if (ascii) {
      sink.Put(wide, static_cast<size_t>(bound));
      return 0;
    }
  }
  // The narrow text never has fewer bytes than the wide one has characters,
  // so its length sizes the buffer.
  const size_t room = static_cast<size_t>(bound) + 1;
  auto* heap = static_cast<wchar_t*>(XMALLOC_pNew_(room * sizeof(wchar_t)));
  if (heap == nullptr) return ENOMEM;
  const int length = std::swprintf(heap, room, wideFormat, value);
  if (length >= 0) sink.Put(heap, static_cast<size_t>(length));
  XMALLOC_Del_(heap);
  return length >= 0 ? 0 : EINVAL;
}

char* AppendDecimal(char* out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

int RenderNumber(CSink& sink, const SDirective& d, const char* flags, int width, int precision,
                 const SArg& arg) {
  const char* modifier = "";
  switch (arg.eKind) {
    case EArg::Int:
      modifier = d.eModifier == EModifier::Char ? "hh" : d.eModifier == EModifier::Short ? "h" : "";
      break;
    case EArg::Int64:
      modifier = "ll";
      break;
    case EArg::LongDouble:
      modifier = "L";
      break;
    default:
      break;
  }
  char narrow[64];
  char* end = narrow;
  *end++ = '%';
  for (const char* flag = flags; *flag != 0; ++flag) *end++ = *flag;
  if (width >= 0) end = AppendDecimal(end, width);
  if (precision >= 0) {
    *end++ = '.';
    end = AppendDecimal(end, precision);
  }
  for (const char* letter = modifier; *letter != 0; ++letter) *end++ = *letter;
  *end++ = static_cast<char>(d.cConversion);
  *end = 0;
  wchar_t wide[64];
  for (size_t i = 0;; ++i) {
    wide[i] = static_cast<unsigned char>(narrow[i]);
    if (narrow[i] == 0) break;
  }
  switch (arg.eKind) {
    case EArg::Int:
      return PutNumber(sink, wide, narrow, static_cast<int>(arg.value.i));
    case EArg::Int64:
      return PutNumber(sink, wide, narrow, static_cast<long long>(arg.value.i));
    case EArg::Double:
      return PutNumber(sink, wide, narrow, arg.value.d);
    case EArg::LongDouble:
      return PutNumber(sink, wide, narrow, arg.value.ld);
    default:
      return PutNumber(sink, wide, narrow, arg.value.p);
  }
}

int RenderDirective(CSink& sink, const SDirective& d, const CArgTable& args) {
  char flags[8];
  std::memcpy(flags, d.szFlags, sizeof flags);
  int width = d.nWidth;
  if (d.nWidthArg >= 0) {
    const int64_t given = args[d.nWidthArg].value.i;
    // A negative width from the arguments means left alignment.
    if (given < 0) {
      if (given == INT_MIN) return EOVERFLOW;
      if (std::strchr(flags, '-') == nullptr) std::strcat(flags, "-");
    }
    width = static_cast<int>(given < 0 ? -given : given);
  }
  int precision = d.nPrecision;
  if (d.nPrecisionArg >= 0) {
    const int64_t given = args[d.nPrecisionArg].value.i;
    precision = given < 0 ? -1 : static_cast<int>(given);
  }
  const bool leftAligned = std::strchr(flags, '-') != nullptr;
  const SArg& arg = args[d.nArg];
  switch (arg.eKind) {
    case EArg::WideText: {
      const auto* text = static_cast<const wchar_t*>(arg.value.p);
      if (text == nullptr) text = L"(null)";
      const size_t length =
          precision >= 0 ? wcsnlen(text, static_cast<size_t>(precision)) : std::wcslen(text);
      PutPadded(sink, length, width, leftAligned, [&] { sink.Put(text, length); });
      return 0;
    }
    case EArg::NarrowText: {
      const auto* text = static_cast<const char*>(arg.value.p);
      if (text == nullptr) text = "(null)";
      // A precision bounds the bytes read as well as the characters shown.
      const size_t bytes = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : std::strlen(text);
      CWinPrintfNarrowText reader(text, bytes, precision >= 0 && bytes == static_cast<size_t>(precision));
      PutPadded(sink, reader.nCountCharacters(), width, leftAligned, [&] {
        wchar_t c;
        while (reader.bNext(&c)) sink.Put(&c, 1);
      });
      return 0;
    }
    case EArg::WideChar:
    case EArg::NarrowChar: {
      const wchar_t c = arg.eKind == EArg::WideChar
                            ? static_cast<wchar_t>(static_cast<wint_t>(arg.value.i))
                            : CWinPrintfNarrowText::s_cWindows1252(static_cast<unsigned char>(arg.value.i));
      PutPadded(sink, 1, width, leftAligned, [&] { sink.Put(&c, 1); });
      return 0;
    }
    default:
      return RenderNumber(sink, d, flags, width, precision, arg);
  }
}

// Formats into the sink; 0 or the errno value of the failure.
int FormatInto(CSink& sink, const wchar_t* format, const SWinPrintfArgs& source) {
  if (format == nullptr) return EINVAL;
  CArgTable args;
  bool noMemory = false;
  const wchar_t* text;
  size_t length;
  SDirective d;
  {
    CFormatParser parser(format);
    for (CFormatParser::EPiece piece; (piece = parser.Next(&text, &length, &d)) != CFormatParser::End;) {
      if (piece == CFormatParser::Invalid) return EINVAL;
      if (piece != CFormatParser::Directive) continue;
      if ((d.nWidthArg >= 0 && !args.bDeclare(d.nWidthArg, EArg::Int, &noMemory)) ||
          (d.nPrecisionArg >= 0 && !args.bDeclare(d.nPrecisionArg, EArg::Int, &noMemory)) ||
          !args.bDeclare(d.nArg, d.eKind, &noMemory))
        return noMemory ? ENOMEM : EINVAL;
    }
  }
  if (!FetchArguments(args, source)) return EINVAL;
  CFormatParser parser(format);
  for (CFormatParser::EPiece piece; (piece = parser.Next(&text, &length, &d)) != CFormatParser::End;) {
    if (piece == CFormatParser::Text) {
      sink.Put(text, length);
    } else if (piece == CFormatParser::Percent) {
      sink.Put(L"%", 1);
    } else if (const int error = RenderDirective(sink, d, args); error != 0) {
      return error;
    }
  }
  if (sink.bNoMemory()) return ENOMEM;
  return sink.nLength() > INT_MAX ? EOVERFLOW : 0;
}

int Fail(int error) {
  errno = error;
  return -1;
}

int FormatBounded(wchar_t* buf, size_t size, const wchar_t* format, const SWinPrintfArgs& source) {
  if (buf == nullptr && size != 0) return Fail(EINVAL);
  CSink sink(CSink::Fixed, buf, size);
  if (const int error = FormatInto(sink, format, source); error != 0) {
    sink.Clear();
    return Fail(error);
  }
  if (!sink.bTerminate()) return Fail(EOVERFLOW);
  return static_cast<int>(sink.nLength());
}

// The sz forms: n characters and the terminator at buf[n], always.
int FormatTerminatedAt(wchar_t* buf, size_t n, const wchar_t* format, const SWinPrintfArgs& source) {
  if (buf == nullptr || n == SIZE_MAX) return Fail(EINVAL);
  const int result = FormatBounded(buf, n + 1, format, source);
  buf[n] = 0;
  return result;
}

int FormatList(wchar_t* buf, size_t size, const wchar_t* format, va_list args, bool terminateAtSize) {
  va_list copy;
  va_copy(copy, args);
  SWinPrintfArgs source;
  source.pList = &copy;
  const int result = terminateAtSize ? FormatTerminatedAt(buf, size, format, source)
                                     : FormatBounded(buf, size, format, source);
  va_end(copy);
  return result;
}

}  // namespace

int vsnwprintfWin(wchar_t* buf, size_t size, const wchar_t* format, va_list args) {
  return FormatList(buf, size, format, args, false);
}

int vswprintfWin(wchar_t* buf, const wchar_t* format, va_list args) {
  return vsnwprintfWin(buf, kUnboundedRoom, format, args);
}

int vscwprintfWin(const wchar_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  SWinPrintfArgs source;
  source.pList = &copy;
  CSink sink(CSink::Counting, nullptr, 0);
  const int error = FormatInto(sink, format, source);
  va_end(copy);
  return error != 0 ? Fail(error) : static_cast<int>(sink.nLength());
}

int vsznwprintf(wchar_t* buf, size_t n, const wchar_t* format, va_list args) {
  return FormatList(buf, n, format, args, true);
}

int vsznwprintfWin(wchar_t* buf, size_t n, const wchar_t* format, va_list args) {
  return vsznwprintf(buf, n, format, args);
}

int vsznprintf(char* buf, size_t n, const char* format, va_list args) {
  if (buf == nullptr || format == nullptr || n == SIZE_MAX) return Fail(EINVAL);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(buf, n + 1, format, copy);
  va_end(copy);
  buf[n] = 0;
  if (length < 0) return -1;
  if (static_cast<size_t>(length) > n) return Fail(EOVERFLOW);
  return length;
}

int vaswprintf(wchar_t** buf, const wchar_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  SWinPrintfArgs source;
  source.pList = &copy;
  const int result = WinPrintf_nAllocate(buf, format, source);
  va_end(copy);
  return result;
}

int WinPrintf_nFormat(wchar_t* buf, size_t size, const wchar_t* format, const SWinPrintfArgs& args) {
  return FormatBounded(buf, size, format, args);
}

int WinPrintf_nAllocate(wchar_t** buf, const wchar_t* format, const SWinPrintfArgs& args) {
  if (buf == nullptr || format == nullptr) return Fail(EINVAL);
  const size_t capacity = std::wcslen(format) / 8 * 8 + 8;
  void* block = XMALLOC_pResize_(*buf, capacity * sizeof(wchar_t));
  if (block == nullptr) return Fail(ENOMEM);
  CSink sink(CSink::Growing, static_cast<wchar_t*>(block), capacity);
  const int error = FormatInto(sink, format, args);
  *buf = sink.pBuffer();
  if (error != 0) {
    sink.Clear();
    return Fail(error);
  }
  sink.bTerminate();
  return static_cast<int>(sink.nLength());
}
