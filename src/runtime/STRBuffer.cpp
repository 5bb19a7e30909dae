// Allocated texts and copies into fixed buffers.
#include <climits>
#include <cstring>
#include <string>

#include "runtime/STR.h"
#include "runtime/STRLength.h"
#include "runtime/xmalloc.h"

namespace {


// Room for n units plus a terminator, so callers pass a length without it. The block is returned
// as allocated: this function writes no terminator, so whoever fills the text must add one.
template <typename Char>
Char* Allocate(size_t n) {
  // Keeps (n + 1) * sizeof(Char) from wrapping round to a small block that later writes would
  // overrun. With 4-byte units, n = SIZE_MAX / 4 is already refused, because n + 1 units would no
  // longer fit in a size_t.
  if (n >= SIZE_MAX / sizeof(Char)) return nullptr;
  return static_cast<Char*>(XMALLOC_pNew_((n + 1) * sizeof(Char)));
}

// A new text joining the parts (nulls read as empty).
template <typename Char>
Char* Join(std::initializer_list<const Char*> parts) {
  // Two passes over the parts: the first adds up the lengths, so that one allocation is enough,
  // and the second copies. Joining "ab", null and "c" gives total 3, copies at offsets 0, 2 and 2,
  // and ends with the terminator at 3.
  size_t total = 0;
  for (const Char* part : parts) total += strlength::Of(part);
  Char* text = Allocate<Char>(total);
  if (text == nullptr) return nullptr;
  size_t at = 0;
  for (const Char* part : parts) {
    size_t length = strlength::Of(part);
    std::char_traits<Char>::copy(text + at, part, length);
    at += length;
  }
  text[at] = 0;
  return text;
}

// A new terminated copy of at most max units. A shorter text ends the copy at its own terminator;
// SIZE_MAX as max means the whole text. Null gives null, so a null result alone does not tell a
// failed allocation from a null source.
template <typename Char>
Char* CopyOf(const Char* text, size_t max) {
  if (text == nullptr) return nullptr;
  size_t length = strlength::Bounded(text, max);
  Char* copy = Allocate<Char>(length);
  if (copy == nullptr) return nullptr;
  std::char_traits<Char>::copy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// CopyOf for a text that may not be aligned for wchar_t. Both the length scan and the copy go
// through bytes, since reading a wchar_t directly through such a pointer is undefined and faults
// on some processors. Only the source may be unaligned.
wchar_t* CopyOfUnaligned(const wchar_t* text, size_t max) {
  if (text == nullptr) return nullptr;
  // The text may sit at any byte address: read each unit with memcpy.
  const auto* bytes = reinterpret_cast<const char*>(text);
  auto unitAt = [bytes](size_t i) {
    wchar_t unit;
    std::memcpy(&unit, bytes + i * sizeof(wchar_t), sizeof unit);
    return unit;
  };
  size_t length = 0;
  while (length < max && unitAt(length) != 0) ++length;
  wchar_t* copy = Allocate<wchar_t>(length);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, bytes, length * sizeof(wchar_t));
  copy[length] = 0;
  return copy;
}

// Here n is the whole block in units, terminator included; unlike Allocate, nothing is added to
// it. The caller's pointer changes only on success, so after false it still holds the old value.
// Shrinking does not write a new terminator.
template <typename Char>
bool Resize(Char** text, size_t n) {
  if (n > SIZE_MAX / sizeof(Char)) return false;
  void* resized = XMALLOC_pResize_(*text, n * sizeof(Char));
  if (resized == nullptr) return false;
  *text = static_cast<Char*>(resized);
  return true;
}

// Copies source (count -1: whole; else at most count units, stopping at
// its terminator) to destination + at, within size units terminator
// included; returns the units copied.
template <typename Char>
int CopyAt(Char* destination, int size, int at, const Char* source, int count) {
  // Units left after the text already there, with one kept for the terminator. With size 8 and at
  // 5, room is 2: a count of 5 is cut to 2, and the terminator lands on index 7, the last one.
  // Callers must pass at < size, or the terminator would fall outside the buffer.
  int room = size - 1 - at;
  int wanted = count < 0 ? room : (count < room ? count : room);
  int copied = static_cast<int>(strlength::Bounded(source, wanted > 0 ? static_cast<size_t>(wanted) : 0));
  // A move rather than a copy, so source may overlap destination. The length was measured before
  // this line, so overwriting the source's terminator does no harm.
  if (copied > 0) std::char_traits<Char>::move(destination + at, source, static_cast<size_t>(copied));
  destination[at + copied] = 0;
  return copied;
}

// Replaces the content of the buffer. A null buffer or a size without room for a terminator
// returns 0 and writes nothing; a source that is too long is cut, and the result is still
// terminated.
template <typename Char>
int Copy(Char* destination, int size, const Char* source, int count) {
  if (destination == nullptr || size <= 0) return 0;
  return CopyAt(destination, size, 0, source, count);
}

// Appends after the existing text and returns only the units added, not the new total length. A
// return of 0 can mean an empty source, a full buffer or a refused call.
template <typename Char>
int Concatenate(Char* destination, int size, const Char* source, int count) {
  if (destination == nullptr || size <= 0) return 0;
  // The search for the terminator stops at size, so a buffer that has none gives used == size
  // instead of reading past its end.
  int used = static_cast<int>(strlength::Bounded(destination, static_cast<size_t>(size)));
  if (used >= size) return 0;  // no terminator within size: nothing safe to do
  return CopyAt(destination, size, used, source, count);
}

// Pads text with ch up to size - 1 units. With "ab", size 6 and a space, indexes 2 to 4 are filled
// and index 5 gets the terminator. A text already longer than size - 1 is cut there.
template <typename Char>
void Complete(Char* text, int size, Char ch) {
  if (text == nullptr || size <= 0) return;
  size_t target = static_cast<size_t>(size) - 1;
  for (size_t i = strlength::Bounded(text, target); i < target; ++i) text[i] = ch;
  text[target] = 0;
}

}  // namespace

// --- Allocation -------------------------------------------------------------

wchar_t* STR_pszCreateW(size_t n) { return Allocate<wchar_t>(n); }
wchar_t* STR_pszCreate(size_t n) { return Allocate<wchar_t>(n); }
char* STR_pszCreateA(size_t n) { return Allocate<char>(n); }

template <typename Char>
Char* STRG_pszCreate(size_t n) {
  return Allocate<Char>(n);
}
// The template's body is only in this source file, so these two instantiations are what other
// files link against; another character type needs its own line here.
template char* STRG_pszCreate<char>(size_t);
template wchar_t* STRG_pszCreate<wchar_t>(size_t);

wchar_t* STR_pszCreateW(const wchar_t* text) { return CopyOf(text, SIZE_MAX); }
wchar_t* STR_pszCreate(const wchar_t* text) { return CopyOf(text, SIZE_MAX); }
char* STR_pszCreateA(const char* text) { return CopyOf(text, SIZE_MAX); }
// In the overloads with a count, n is an upper limit on the units copied, not the size of the
// block: a shorter text gets a smaller allocation.
wchar_t* STR_pszCreateW(size_t n, const wchar_t* text) { return CopyOf(text, n); }
wchar_t* STR_pszCreate(size_t n, const wchar_t* text) { return CopyOf(text, n); }
char* STR_pszCreateA(size_t n, const char* text) { return CopyOf(text, n); }
wchar_t* STR_pszCreateW_UNALIGNED(const wchar_t* text) { return CopyOfUnaligned(text, SIZE_MAX); }
wchar_t* STR_pszCreateW_UNALIGNED(size_t n, const wchar_t* text) { return CopyOfUnaligned(text, n); }

wchar_t* STR_pszCreateW(const wchar_t* a, const wchar_t* b) { return Join({a, b}); }
char* STR_pszCreateA(const char* a, const char* b) { return Join({a, b}); }
wchar_t* STR_pszConcat(const wchar_t* first, const wchar_t* second, const wchar_t* third) {
  return Join({first, second, third});
}
wchar_t* STR_pszConcatPoint(const wchar_t* a, const wchar_t* b) { return Join({a, L".", b}); }

// A new text with each occurrence of old replaced, scanning left to right without overlap: "aa" is
// found once in "aaa". An empty text or an empty old gives null, not a copy, while a text without
// any occurrence gives a plain copy. An empty replacement deletes the occurrences.
wchar_t* STR_RemplaceW(const wchar_t* text, const wchar_t* old, const wchar_t* replacement) {
  size_t oldLength = strlength::Of(old);
  if (strlength::Of(text) == 0 || oldLength == 0) return nullptr;
  size_t replacementLength = strlength::Of(replacement);
  size_t occurrences = 0;
  for (const wchar_t* at = std::wcsstr(text, old); at != nullptr; at = std::wcsstr(at + oldLength, old)) {
    ++occurrences;
  }
  // What stays of the text once the occurrences are taken out. Replacing "-" with "::" in "a-b-c"
  // gives 5 - 2 = 3 units kept, then 3 + 2 * 2 = 7 allocated. The test that follows divides
  // instead of multiplying, so that it cannot overflow itself.
  size_t length = strlength::Of(text) - occurrences * oldLength;
  if (replacementLength != 0 && occurrences > (SIZE_MAX / sizeof(wchar_t) - length - 1) / replacementLength) {
    return nullptr;
  }
  wchar_t* result = Allocate<wchar_t>(length + occurrences * replacementLength);
  if (result == nullptr) return nullptr;
  wchar_t* out = result;
  // This search must step exactly as the counting loop does, since the block was sized from that
  // count. Moving text past each match leaves it on the unsearched tail, which is copied after the
  // loop.
  for (const wchar_t* at = std::wcsstr(text, old); at != nullptr; at = std::wcsstr(text, old)) {
    size_t before = static_cast<size_t>(at - text);
    std::wmemcpy(out, text, before);
    out += before;
    if (replacementLength != 0) std::wmemcpy(out, replacement, replacementLength);
    out += replacementLength;
    text = at + oldLength;
  }
  size_t rest = strlength::Of(text);
  std::wmemcpy(out, text, rest);
  out[rest] = 0;
  return result;
}

void STR_DeleteW(wchar_t* text) { XMALLOC_Del_(text); }
void STR_DeleteA(char* text) { XMALLOC_Del_(text); }
void STR_Delete(wchar_t* text) { XMALLOC_Del_(text); }

// The new copy is made before the old text is freed. A failed allocation therefore leaves *text as
// it was, and value may point into the old text. A null value frees the old text and stores null.
bool STR_bRedefine(wchar_t** text, const wchar_t* value) {
  wchar_t* copy = nullptr;
  if (value != nullptr) {
    copy = STR_pszCreateW(value);
    if (copy == nullptr) return false;
  }
  STR_DeleteW(*text);
  *text = copy;
  return true;
}

bool STR_bResizeW(wchar_t** text, size_t n) { return Resize(text, n); }
bool STR_bResizeA(char** text, size_t n) { return Resize(text, n); }

// --- Copying into fixed buffers ---------------------------------------------

int STR_nCopyW(wchar_t* destination, int size, const wchar_t* source, int count) {
  return Copy(destination, size, source, count);
}
int STR_nCopy(wchar_t* destination, int size, const wchar_t* source, int count) {
  return Copy(destination, size, source, count);
}
int STR_nCopyA(char* destination, int size, const char* source, int count) {
  return Copy(destination, size, source, count);
}
int STR_nCatW(wchar_t* destination, int size, const wchar_t* source, int count) {
  return Concatenate(destination, size, source, count);
}
int STR_nCat(wchar_t* destination, int size, const wchar_t* source, int count) {
  return Concatenate(destination, size, source, count);
}
int STR_nCatA(char* destination, int size, const char* source, int count) {
  return Concatenate(destination, size, source, count);
}
// The count of -1 asks for the whole source, cut to what the buffer holds.
int STR_nCut(wchar_t* destination, int size, const wchar_t* source) { return Copy(destination, size, source, -1); }
int STR_nCut(char* destination, int size, const char* source) { return Copy(destination, size, source, -1); }
int STR_nCatCut(wchar_t* destination, int size, const wchar_t* source) {
  return Concatenate(destination, size, source, -1);
}
int STR_nCatCut(char* destination, int size, const char* source) {
  return Concatenate(destination, size, source, -1);
}
void STR_Complete(wchar_t* text, int size, wchar_t ch) { Complete(text, size, ch); }
void STR_Complete(char* text, int size, char ch) { Complete(text, size, ch); }
