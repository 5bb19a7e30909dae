#include "runtime/FormatMessage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "runtime/WinPrintf.h"
#include "runtime/WinPrintfNarrowText.h"
#include "runtime/xmalloc.h"

namespace {

constexpr int kInvalid = EINVAL;        // 22
constexpr int kDoesNotFit = EOVERFLOW;  // 75
// Inserts may name arguments 1 to 200, counting those that '*' takes.
constexpr size_t kMaxInsertArguments = 200;
// An insert's !format! holds at most this many characters.
constexpr size_t kMaxInsertFormat = 30;
// An allocated message grows up to this many characters.
constexpr size_t kMaxAllocatedMessage = size_t{1} << 26;

DWORD Fail(int error) {
  errno = error;
  return 0;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Writes the message into `out`, keeping the column and the last place where
// the current line may be broken.
class CInsertWriter {
 public:
  CInsertWriter(wchar_t* out, size_t room, int maxWidth)
      : m_pOut(out), m_nRoom(room), m_nMaxWidth(maxWidth) {}

  // Each write keeps room for the terminator; false when it does not fit.
  bool bPut(wchar_t c) {
    if (m_nUsed + 1 >= m_nRoom) return false;
    m_pOut[m_nUsed++] = c;
    ++m_nColumn;
    return bWrap();
  }

  // A blank at which the line may be broken.
  bool bPutBreakCandidate(wchar_t c) {
    if (m_nUsed + 1 >= m_nRoom) return false;
    m_nCandidate = static_cast<ptrdiff_t>(m_nUsed);
    m_pOut[m_nUsed++] = c;
    m_nColumn = c == L'\t' ? (m_nColumn / 8 + 1) * 8 : m_nColumn + 1;
    return bWrap();
  }

  // CR LF, or CR alone; the next line starts after it.
  bool bPutLineBreak(bool lineFeed) {
    if (m_nUsed + (lineFeed ? 2 : 1) >= m_nRoom) return false;
    m_pOut[m_nUsed++] = L'\r';
    if (lineFeed) m_pOut[m_nUsed++] = L'\n';
    StartLine(m_nUsed);
    return true;
  }

  bool bPut(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (!bPut(text[i])) return false;
    return true;
  }

  // Formats one insert into the room left.
  int nPutInsert(const wchar_t* format, const uint64_t* slots, size_t slotCount) {
    SWinPrintfArgs args;
    args.pSlots = slots;
    args.nSlots = slotCount;
    const int length = WinPrintf_nFormat(m_pOut + m_nUsed, m_nRoom - m_nUsed, format, args);
    if (length < 0) {
      if (errno != EOVERFLOW) return kInvalid;
      // The insert was cut at the room: what fits stays, terminated.
      m_nUsed += std::wcslen(m_pOut + m_nUsed);
      return kDoesNotFit;
    }
    m_nUsed += static_cast<size_t>(length);
    m_nColumn += static_cast<size_t>(length);
    return bWrap() ? 0 : kDoesNotFit;
  }

  // Writes the terminator (room for it is always kept) and the count.
  void Terminate(size_t* count) {
    if (m_nRoom == 0) {
      *count = 0;
      return;
    }
    m_pOut[m_nUsed] = 0;
    *count = m_nUsed + 1;
  }

 private:
  void StartLine(size_t start) {
    m_nLineStart = start;
    m_nColumn = m_nUsed - start;
    m_nCandidate = -1;
  }

  // Once the line reaches the width it is broken at its last candidate,
  // whose surrounding blanks give way to CR LF, or else where it stands.
  bool bWrap() {
    if (m_nMaxWidth <= 0) return true;
    while (m_nColumn >= static_cast<size_t>(m_nMaxWidth)) {
      if (m_nCandidate < 0) {
        if (!bPutLineBreak(true)) return false;
        continue;
      }
      size_t start = static_cast<size_t>(m_nCandidate);
      size_t end = start + 1;
      while (start > m_nLineStart && IsBlank(m_pOut[start - 1])) --start;
      while (end < m_nUsed && IsBlank(m_pOut[end])) ++end;
      const size_t used = m_nUsed - (end - start) + 2;
      if (used >= m_nRoom) return false;
      std::wmemmove(m_pOut + start + 2, m_pOut + end, m_nUsed - end);
      m_pOut[start] = L'\r';
      m_pOut[start + 1] = L'\n';
      m_nUsed = used;
      StartLine(start + 2);
    }
    return true;
  }

  wchar_t* m_pOut;
  size_t m_nRoom;
  int m_nMaxWidth;
  size_t m_nUsed = 0;
  size_t m_nColumn = 0;
  size_t m_nLineStart = 0;
  ptrdiff_t m_nCandidate = -1;
};

// The arguments of the inserts, read in order as they are first needed.
class CInsertArguments {
 public:
  CInsertArguments(va_list* args, BOOL argumentArray) : m_pList(args), m_bArray(argumentArray) {}

  bool bAvailable() const { return m_pList != nullptr; }

  // Arguments `first` to `last` (0-based), reading those not read yet.
  const uint64_t* pRead(size_t last) {
    while (m_nRead <= last) {
      m_aValues[m_nRead] =
          m_bArray ? reinterpret_cast<const uint64_t*>(m_pList)[m_nRead] : va_arg(*m_pList, uint64_t);
      ++m_nRead;
    }
    return m_aValues;
  }

 private:
  va_list* m_pList;
  BOOL m_bArray;
  uint64_t m_aValues[kMaxInsertArguments];
  size_t m_nRead = 0;
};

// An insert after its '%': the number, then an optional !format!. Returns
// 0 with the format as a printf format (L"%" and the text), or 22.
int ReadInsert(const wchar_t*& p, size_t* number, wchar_t* format, size_t* stars) {
  *number = 0;
  for (int digits = 0; *p >= L'0' && *p <= L'9'; ++digits, ++p) {
    if (digits == 3) return kInvalid;
    *number = *number * 10 + static_cast<size_t>(*p - L'0');
  }
  format[0] = L'%';
  *stars = 0;
  if (*p != L'!') {
    format[1] = L's';
    format[2] = 0;
    return 0;
  }
  const wchar_t* start = ++p;
  while (*p != 0 && *p != L'!') {
    if (*p == L'*') ++*stars;
    ++p;
  }
  const size_t length = static_cast<size_t>(p - start);
  if (*p != L'!' || length > kMaxInsertFormat || *stars > 2) return kInvalid;
  ++p;
  std::wmemcpy(format + 1, start, length);
  format[length + 1] = 0;
  return 0;
}

int FormatInserts(const wchar_t* text, int maxWidth, BOOL ignoreInserts, BOOL argumentArray, va_list* args,
                  CInsertWriter& out) {
  CInsertArguments arguments(args, argumentArray);
  const wchar_t* p = text;
  while (*p != 0) {
    const wchar_t c = *p++;
    if (c == L'\r' || c == L'\n') {
      // CR LF and LF CR are one line break, like CR or LF alone.
      if ((*p == L'\r' || *p == L'\n') && *p != c) ++p;
      const bool written = maxWidth == 0 ? out.bPutLineBreak(true) : out.bPutBreakCandidate(L' ');
      if (!written) return kDoesNotFit;
      continue;
    }
    if (c != L'%') {
      if (!out.bPut(c)) return kDoesNotFit;
      continue;
    }
    const wchar_t escape = *p;
    bool written = true;
    switch (escape) {
      case 0:
        return kInvalid;
      case L'0':
        return 0;
      case L'n':
        written = out.bPutLineBreak(true);
        break;
      case L'r':
        written = out.bPutLineBreak(false);
        break;
      case L't':
        written = out.bPutBreakCandidate(L'\t');
        break;
      case L'b':
        written = out.bPutBreakCandidate(L' ');
        break;
      default:
        if (escape >= L'1' && escape <= L'9') {
          const wchar_t* insert = p - 1;
          size_t number, stars;
          wchar_t format[kMaxInsertFormat + 2];
          if (const int error = ReadInsert(p, &number, format, &stars); error != 0) return error;
          if (ignoreInserts) {
            if (!out.bPut(insert, static_cast<size_t>(p - insert))) return kDoesNotFit;
            continue;
          }
          if (!arguments.bAvailable() || number - 1 + stars >= kMaxInsertArguments) return kInvalid;
          // Argument N, then those that the stars take, which follow it.
          const uint64_t* values = arguments.pRead(number - 1 + stars);
          if (const int error = out.nPutInsert(format, values + number - 1, stars + 1); error != 0)
            return error;
          continue;
        }
        written = ignoreInserts ? out.bPut(L'%') && out.bPut(escape) : out.bPut(escape);
        break;
    }
    ++p;
    if (!written) return kDoesNotFit;
  }
  return 0;
}

// A narrow system text as a new wide block of at least `minimum` + 1
// characters; null when memory runs out.
wchar_t* NewWideText(const char* text, size_t minimum, size_t* length) {
  CWinPrintfNarrowText reader(text, std::strlen(text));
  *length = reader.nCountCharacters();
  const size_t capacity = (*length > minimum ? *length : minimum) + 1;
  auto* block = static_cast<wchar_t*>(XMALLOC_pNew_(capacity * sizeof(wchar_t)));
  if (block == nullptr) return nullptr;
  size_t i = 0;
  while (reader.bNext(block + i)) ++i;
  block[i] = 0;
  return block;
}

// Stores the result block through the caller's `buffer`, which stands for a
// pointer to a pointer when the message is allocated.
template <typename T>
void StoreBlock(T* buffer, T* block) {
  *reinterpret_cast<T**>(buffer) = block;
}

// The buffer rule of both printf-style formatters; an allocated result
// reads null until it is made.
template <typename T>
bool bPrepareBuffer(DWORD flags, T* buffer, DWORD size) {
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if (buffer == nullptr && (allocate || size != 0)) return false;
  if (allocate) StoreBlock(buffer, static_cast<T*>(nullptr));
  return true;
}

// The caller of an allocated message may ask for a block of at least `size`
// characters; a failure to grow still leaves the whole text.
template <typename T>
T* AtLeast(T* block, int length, DWORD size) {
  if (static_cast<size_t>(length) >= size) return block;
  void* grown = XMALLOC_pResize_(block, size_t{size} * sizeof(T));
  return grown != nullptr ? static_cast<T*>(grown) : block;
}

// True when a narrow printf template reads an argument.
bool HasDirective(const char* text) {
  for (const char* p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p + 2, '%'))
    if (p[1] != '%') return true;
  return false;
}

// The narrow formatting of FormatMessageA, for a template without
// directives, whose empty argument list is never read.
int FormatNarrowWithoutArguments(bool allocate, char** block, char* buffer, size_t size, const char* text,
                                 ...) {
  va_list none;
  va_start(none, text);
  const int result = allocate ? vasprintf(block, text, none) : std::vsnprintf(buffer, size, text, none);
  va_end(none);
  return result;
}

}  // namespace

int __FormatMessageWin(const wchar_t* text, int maxWidth, BOOL ignoreInserts, BOOL argumentArray,
                       va_list* args, wchar_t* out, size_t room, size_t* count) {
  size_t ignored;
  if (count == nullptr) count = &ignored;
  *count = 0;
  if (text == nullptr || (out == nullptr && room != 0)) return kInvalid;
  if (room == 0) return kDoesNotFit;
  CInsertWriter writer(out, room, maxWidth);
  const int result = FormatInserts(text, maxWidth, ignoreInserts, argumentArray, args, writer);
  writer.Terminate(count);
  return result;
}

DWORD FormatMessageW(DWORD flags, const void* source, DWORD, DWORD, wchar_t* buffer, DWORD size,
                     va_list* args) {
  const int systemError = errno;
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if (!bPrepareBuffer(flags, buffer, size)) return Fail(kInvalid);
  wchar_t* systemText = nullptr;
  const auto* text = static_cast<const wchar_t*>(source);
  if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    size_t length;
    systemText = NewWideText(std::strerror(systemError), 0, &length);
    if (systemText == nullptr) return Fail(WinFormatMessage_kNoMemory);
    text = systemText;
  }
  va_list copy;
  SWinPrintfArgs arguments;
  if (args != nullptr) {
    va_copy(copy, *args);
    arguments.pList = &copy;
  }
  int result;
  if (allocate) {
    wchar_t* block = nullptr;
    result = WinPrintf_nAllocate(&block, text, arguments);
    if (result < 0) XMALLOC_Del_(block);
    StoreBlock(buffer, result < 0 ? nullptr : AtLeast(block, result, size));
  } else {
    result = WinPrintf_nFormat(buffer, size, text, arguments);
  }
  if (args != nullptr) va_end(copy);
  XMALLOC_Del_(systemText);
  return result < 0 ? 0 : static_cast<DWORD>(result);
}

DWORD FormatMessageA(DWORD flags, const void* source, DWORD, DWORD, char* buffer, DWORD size, va_list* args) {
  const int systemError = errno;
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if (!bPrepareBuffer(flags, buffer, size)) return Fail(kInvalid);
  const char* text =
      (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? std::strerror(systemError) : static_cast<const char*>(source);
  if (text == nullptr || (args == nullptr && HasDirective(text))) return Fail(kInvalid);
  char* block = nullptr;
  int result;
  if (args == nullptr) {
    result = FormatNarrowWithoutArguments(allocate, &block, buffer, size, text);
  } else {
    va_list copy;
    va_copy(copy, *args);
    result = allocate ? vasprintf(&block, text, copy) : std::vsnprintf(buffer, size, text, copy);
    va_end(copy);
  }
  if (result < 0) return 0;
  if (!allocate) {
    // vsnprintf cut the text: a part of a message is no message.
    return static_cast<size_t>(result) < size ? static_cast<DWORD>(result) : Fail(kDoesNotFit);
  }
  StoreBlock(buffer, AtLeast(block, result, size));
  return static_cast<DWORD>(result);
}

DWORD FormatMessageWin(DWORD flags, const void* source, DWORD messageId, DWORD, wchar_t* buffer, DWORD size,
                       va_list* args) {
  const int systemError = errno;
  if ((flags & FORMAT_MESSAGE_FROM_HMODULE) ||
      !(flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_STRING)))
    return Fail(kInvalid);
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if (buffer == nullptr) return Fail(kInvalid);
  if (allocate) StoreBlock(buffer, static_cast<wchar_t*>(nullptr));

  if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const int number = messageId != 0 ? static_cast<int>(messageId) : systemError;
    size_t length;
    wchar_t* text = NewWideText(std::strerror(number), allocate ? size : 0, &length);
    if (text == nullptr) return Fail(WinFormatMessage_kNoMemory);
    if (allocate) {
      StoreBlock(buffer, text);
      return static_cast<DWORD>(length);
    }
    const bool fits = length < size;
    if (size != 0) {
      const size_t copied = fits ? length : size - 1;
      std::wmemcpy(buffer, text, copied);
      buffer[copied] = 0;
    }
    XMALLOC_Del_(text);
    return fits ? static_cast<DWORD>(length) : Fail(kDoesNotFit);
  }

  const auto* text = static_cast<const wchar_t*>(source);
  if (text == nullptr) return Fail(kInvalid);
  const int maxWidth = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == 0xFF
                           ? -1
                           : static_cast<int>(flags & FORMAT_MESSAGE_MAX_WIDTH_MASK);
  const BOOL ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  const BOOL argumentArray = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
  size_t count = 0;
  if (!allocate) {
    const int result =
        __FormatMessageWin(text, maxWidth, ignoreInserts, argumentArray, args, buffer, size, &count);
    return result == 0 ? static_cast<DWORD>(count - 1) : Fail(result);
  }
  // An allocated message grows until it fits, from a fresh copy of the
  // arguments each time.
  for (size_t capacity = (size_t{size} / 65536 + 1) * 65536;; capacity *= 2) {
    auto* block = static_cast<wchar_t*>(XMALLOC_pNew_(capacity * sizeof(wchar_t)));
    if (block == nullptr) return Fail(WinFormatMessage_kNoMemory);
    va_list copy;
    va_list* list = args;
    if (args != nullptr && !argumentArray) {
      va_copy(copy, *args);
      list = &copy;
    }
    const int result =
        __FormatMessageWin(text, maxWidth, ignoreInserts, argumentArray, list, block, capacity, &count);
    if (list == &copy) va_end(copy);
    if (result == 0) {
      if (void* shrunk = XMALLOC_pResize_(block, count * sizeof(wchar_t)); shrunk != nullptr)
        block = static_cast<wchar_t*>(shrunk);
      StoreBlock(buffer, block);
      return static_cast<DWORD>(count - 1);
    }
    XMALLOC_Del_(block);
    if (result != kDoesNotFit || capacity >= kMaxAllocatedMessage) return Fail(result);
  }
}
