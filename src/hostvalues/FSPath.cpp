/*
 * Holds a path either in a fixed inline buffer or, once it outgrows that, in a dynamic string, and
 * edits it in place. Edits that shorten the tail go through Truncate, while those that insert,
 * drop or swap text go through _bReplace, which builds the result aside and then picks the storage
 * by length. Callers that write characters directly call __PrepareModification first, fill the
 * returned buffer, then call __SetSize. Cut points come from CDiskFile as offsets, so they stay
 * meaningful when the text moves to another buffer.
 */
#include "hostvalues/FSPath.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <new>
#include <utility>

#include "hostvalues/DiskFile.h"
#include "runtime/DynStrConversion.h"
#include "runtime/Tstring.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/xEmulUnicode.h"

namespace {

bool IsSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

// A null text counts as empty, and a given length is only an upper bound: "ab" with length 5 gives
// 2, because wcsnlen stops at the terminator.
size_t LengthOf(const wchar_t* text, int length) {
  if (text == nullptr) return 0;
  return length < 0 ? std::wcslen(text) : wcsnlen(text, static_cast<size_t>(length));
}

}  // namespace

int CFSPath::nGetLength() const {
  return bIsLong() ? m_clLong.nGetLongueur() : static_cast<int>(std::wcslen(m_szInline));
}

bool CFSPath::_bContains(const wchar_t* p) const {
  const wchar_t* text = pszGet();
  // std::less_equal gives a total order even for pointers into unrelated arrays, where the
  // built-in <= gives no specified result. The end is included, so a pointer to the terminator
  // counts as the path's own text.
  const std::less_equal<const wchar_t*> notAfter;
  return p != nullptr && notAfter(text, p) && notAfter(p, text + nGetLength());
}

int CFSPath::_nFileStart() const {
  return static_cast<int>(CDiskFile::pszGetPtrToFileName(pszGet()) - pszGet());
}

int CFSPath::_nExtensionStart() const {
  return static_cast<int>(CDiskFile::pszGetPtrToExtension(pszGet()) - pszGet());
}

const wchar_t* CFSPath::pszGetExtension() const { return pszGet() + _nExtensionStart(); }

const wchar_t* CFSPath::pszGetFileAndExtension() const { return pszGet() + _nFileStart(); }

CXYString<char> CFSPath::GetStringUTF8() const { return PCWSTR_To_UTF8(pszGet()); }

void CFSPath::Assign(const CFSPath& other) {
  if (&other == this) return;
  // The whole inline buffer is copied whichever storage is in use; when the other path is long its
  // inline text is empty, so the two members stay consistent here too.
  std::wmemcpy(m_szInline, other.m_szInline, kInline + 2);
  m_clLong = other.m_clLong;
}

void CFSPath::Clear() {
  m_clLong.ReleaseDynStr();
  m_szInline[0] = 0;
}

void CFSPath::Assign(const wchar_t* text, int length) {
  if (text == nullptr) {
    Clear();
    return;
  }
  // Only the length can change here, and only downwards, since Truncate ignores a length at or
  // above the current one.
  if (text == pszGet()) {
    if (length >= 0) Truncate(length);
    return;
  }
  const size_t n = LengthOf(text, length);
  // Checked before the casts to int below, which would otherwise turn a huge length negative.
  if (n > static_cast<size_t>(INT_MAX)) {
    Clear();
    return;
  }
  // This must precede the branches below: they release or overwrite the storage that text would
  // still be pointing into.
  if (_bContains(text)) {
    // Part of the path's own text: the part is what stays.
    _bReplace(0, nGetLength(), text, static_cast<int>(n));
    return;
  }
  if (n <= static_cast<size_t>(kInline)) {
    m_clLong.ReleaseDynStr();
    std::wmemcpy(m_szInline, text, n);
    m_szInline[n] = 0;
    return;
  }
  m_szInline[0] = 0;
  if (m_clLong.nAffecte(text, static_cast<int>(n)) != 0) m_clLong.ReleaseDynStr();
}

wchar_t* CFSPath::__PrepareModification(int n) {
  if (n < 0) return nullptr;
  if (bIsLong()) {
    if (m_clLong.nSetLength(n) != 0) return nullptr;
    return m_clLong.pszGetBuffer();
  }
  if (n <= kInline) return m_szInline;
  const int length = nGetLength();
  CXYString<wchar_t> moved;
  // The larger string is filled before any member changes, so a refused allocation returns null
  // with the inline path intact.
  if (moved.nSetLength(n) != 0) return nullptr;
  wchar_t* text = moved.pszGetBuffer();
  std::wmemcpy(text, m_szInline, static_cast<size_t>(length) + 1);
  if (length > 0) moved.SetUtilLength(length);
  m_clLong = std::move(moved);
  m_szInline[0] = 0;
  return m_clLong.pszGetBuffer();
}

void CFSPath::__SetSize(int n) {
  if (n < 0) return;
  if (bIsLong()) {
    // A size beyond the room already made is ignored; this method never allocates, so
    // __PrepareModification has to come first.
    if (n > m_clLong.nGetCapacite()) return;
    m_clLong.SetUtilLength(n);
    return;
  }
  if (n > kInline) return;
  m_szInline[n] = 0;
}

void CFSPath::Truncate(int n) {
  if (n >= 0 && n < nGetLength()) __SetSize(n);
}

bool CFSPath::_bReplace(int pos, int removed, const wchar_t* src, int n) {
  const int length = nGetLength();
  // Comparing removed with length - pos avoids the overflow that pos + removed could cause.
  if (pos < 0 || removed < 0 || pos > length || removed > length - pos || n < 0) return false;
  if (src == nullptr) n = 0;
  // Computed in 64 bits. Replacing ".txt" in "a/b.txt" by ".md" gives 7 - 4 + 3 = 6, and the limit
  // on the next line keeps one more character for the terminator within int.
  const long long total = static_cast<long long>(length) - removed + n;
  if (total > INT_MAX - 1) return false;
  // Built aside: the source may lie in the path's own text.
  wchar_t* built = static_cast<wchar_t*>(std::malloc((static_cast<size_t>(total) + 1) * sizeof(wchar_t)));
  if (built == nullptr) return false;
  const wchar_t* text = pszGet();
  std::wmemcpy(built, text, static_cast<size_t>(pos));
  if (n > 0) std::wmemcpy(built + pos, src, static_cast<size_t>(n));
  std::wmemcpy(built + pos + n, text + pos + removed, static_cast<size_t>(length - pos - removed));
  built[total] = 0;
  bool done = true;
  // The result's length alone picks the storage, so a long path that an edit brings down to 260
  // characters returns to the inline buffer.
  if (total <= kInline) {
    m_clLong.ReleaseDynStr();
    std::wmemcpy(m_szInline, built, static_cast<size_t>(total) + 1);
  } else if (m_clLong.nAffecte(built, static_cast<int>(total)) == 0) {
    // Emptied only after the dynamic string has accepted the text; on refusal the inline text is
    // still there.
    m_szInline[0] = 0;
  } else {
    done = false;
  }
  std::free(built);
  return done;
}

void CFSPath::ConvertToUnix() {
  const int length = nGetLength();
  // Asking for the current length adds no room; it obtains a writable buffer before the characters
  // are changed. A null result skips the loop and leaves the separators as they were.
  wchar_t* text = length == 0 ? nullptr : __PrepareModification(length);
  for (int i = 0; text != nullptr && i < length; ++i) {
    if (text[i] == L'\\') text[i] = L'/';
  }
}

void CFSPath::ConvertToWindows() {
  const int length = nGetLength();
  wchar_t* text = length == 0 ? nullptr : __PrepareModification(length);
  for (int i = 0; text != nullptr && i < length; ++i) {
    if (text[i] == L'/') text[i] = L'\\';
  }
}

bool CFSPath::__bNeedSeparator(const wchar_t* text, int length) {
  // An empty text needs no separator, otherwise joining "" and "x" would give the absolute "/x".
  return text != nullptr && length > 0 && !IsSeparator(text[length - 1]);
}

void CFSPath::WithDirectorySeparator() {
  if (__bNeedSeparator(pszGet(), nGetLength())) _bReplace(nGetLength(), 0, L"/", 1);
}

void CFSPath::WithoutDirectorySeparator() {
  const int length = nGetLength();
  // Removes a single separator: "a//" becomes "a/", and "/" becomes empty.
  if (length > 0 && IsSeparator(pszGet()[length - 1])) Truncate(length - 1);
}

void CFSPath::ExtractDirectory() { Truncate(_nFileStart()); }

void CFSPath::ExtractFileAndExtension() {
  const int start = _nFileStart();
  if (start > 0) _bReplace(0, start, nullptr, 0);
}

void CFSPath::ExtractFile() {
  // With "dir/a.tar.gz" the cut leaves "dir/a.tar", then the directory is dropped and "a.tar"
  // remains.
  Truncate(_nExtensionStart());
  ExtractFileAndExtension();
}

void CFSPath::ExtractExtension() {
  const int start = _nExtensionStart();
  // Without an extension the start equals the length, so the whole text is removed and the path
  // ends up empty.
  if (start > 0) _bReplace(0, start, nullptr, 0);
}

void CFSPath::ChangeExtension(const wchar_t* ext) {
  const int start = _nExtensionStart();
  const size_t n = LengthOf(ext, -1);
  // No '.' is supplied: "a.txt" with ".md" gives "a.md", but with "md" it gives "amd".
  _bReplace(start, nGetLength() - start, ext, static_cast<int>(n));
}

void CFSPath::ChangeFileAndExtension(const wchar_t* name) {
  const int start = _nFileStart();
  _bReplace(start, nGetLength() - start, name, static_cast<int>(LengthOf(name, -1)));
}

void CFSPath::AssignAbsolutePath(const wchar_t* text) {
  if (text == nullptr) {
    Clear();
    return;
  }
  // The result is written into this path's buffer, so a source lying there is copied first; the
  // recursive call then sees a text outside the path.
  if (_bContains(text)) {
    const CFSPath copy(text);
    AssignAbsolutePath(copy.pszGet());
    return;
  }
  // The room counts the terminator. At 261 it exceeds kInline, so even the first attempt writes
  // into the dynamic string.
  DWORD room = kInline + 1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    wchar_t* out = __PrepareModification(static_cast<int>(room));
    if (out == nullptr) break;
    const DWORD needed = CDiskFile::GetFullPathName(text, room, out, nullptr);
    if (needed == 0) break;
    if (needed < room) {
      // Written: the number is the length.
      if (bIsLong() && needed <= static_cast<DWORD>(kInline)) {
        // Moves a short result back inline. It goes through a temporary because out is this path's
        // own text, and assigning it directly would change nothing.
        Assign(CFSPath(out).pszGet());
      } else {
        __SetSize(static_cast<int>(needed));
      }
      return;
    }
    if (needed > static_cast<DWORD>(INT_MAX) - 1) break;
    // The buffer was too small and needed is the size required, so the next attempt asks for more;
    // the attempt count bounds the loop if that size keeps growing.
    room = needed + 1;
  }
  Clear();
}

void CFSPath::ConvertToAbsolute() {
  // The copy of a long path shares its string, so AssignAbsolutePath can still recognise the text
  // as its own and copy it once more.
  const CFSPath copy(*this);
  AssignAbsolutePath(copy.pszGet());
}

#ifndef _WIN32
// The Linux body; the Windows one is in windows/FSPathWin.cpp.
BOOL CFSPath::bGetModule() {
  Clear();
  // On Linux this link leads to the running executable. Given a null buffer, realpath allocates
  // the result, which is why it is freed below on success and failure alike.
  char* resolved = realpath("/proc/self/exe", nullptr);
  if (resolved == nullptr) return FALSE;
  const size_t length = StrLenUTF8(resolved);
  BOOL done = FALSE;
  if (length <= static_cast<size_t>(INT_MAX) - 1) {
    wchar_t* out = __PrepareModification(static_cast<int>(length));
    if (out != nullptr) {
      UTF8ToWide(out, static_cast<int>(length) + 1, resolved);
      __SetSize(static_cast<int>(std::wcslen(out)));
      done = TRUE;
    }
  }
  std::free(resolved);
  return done;
}
#endif  // _WIN32

void CFSPath::CreateTempPath(const wchar_t* prefix) {
  // bGetTempName receives no buffer size; it accepts names of up to MAX_PATH characters, so the
  // array needs one more for the terminator.
  wchar_t name[kInline + 1];
  if (CDiskFile::bGetTempName(name, prefix, nullptr)) {
    Assign(name);
  } else {
    Clear();
  }
}

void CFSPath::Append(const wchar_t* text, int length) {
  const size_t n = LengthOf(text, length);
  if (n == 0 || n > static_cast<size_t>(INT_MAX)) return;
  _bReplace(nGetLength(), 0, text, static_cast<int>(n));
}

void CFSPath::AppendWithDirectorySeparator(const wchar_t* text, int length) {
  const size_t n = LengthOf(text, length);
  if (n == 0 || n > static_cast<size_t>(INT_MAX) - 1) return;
  // "a" and "b" need the separator; "a/" and "b", an empty path and "b", or "a" and "/b" are
  // joined as they are.
  if (!__bNeedSeparator(pszGet(), nGetLength()) || IsSeparator(text[0])) {
    _bReplace(nGetLength(), 0, text, static_cast<int>(n));
    return;
  }
  // The separator and the text in one step, so that a text taken from the
  // path itself is read before the path changes.
  CTString joined;
  joined.Add(L'/');
  joined.Add(text, static_cast<int>(n));
  // The size check detects an Add that did not take everything; the path is then left unchanged.
  if (joined.nTaille() == static_cast<long>(n) + 1) _bReplace(nGetLength(), 0, joined.pszGet(), joined.nTaille());
}

void CFSPath::MakePath(const wchar_t* directory, const wchar_t* file, const wchar_t* extension) {
  // Built aside and assigned last, so the arguments may point into this path's own text.
  CFSPath built;
  if (directory != nullptr && directory[0] != 0) {
    built.Assign(directory);
    built.WithDirectorySeparator();
  }
  if (file != nullptr && file[0] != 0) built.Append(file);
  if (extension != nullptr && extension[0] != 0) {
    if (extension[0] != L'.') built.Append(L".");
    built.Append(extension);
  }
  Assign(built);
}

void CFSPath::Split(CFSPath* directory, CFSPath* file) const {
  const int start = _nFileStart();
  const CFSPath copy(*this);  // a result may be this path
  const wchar_t* text = copy.pszGet();
  if (directory != nullptr) directory->Assign(text, start);
  if (file != nullptr) file->Assign(text + start);
}

void CFSPath::Split(CFSPath* directory, CFSPath* name, CFSPath* extension) const {
  // For "d/a.tar.gz" start is 2 and dot is 7, giving "d/", "a.tar" and ".gz". The name's length
  // relies on dot not lying before start, since a negative length means up to the terminator.
  const int start = _nFileStart();
  const int dot = _nExtensionStart();
  const CFSPath copy(*this);
  const wchar_t* text = copy.pszGet();
  if (directory != nullptr) directory->Assign(text, start);
  if (name != nullptr) name->Assign(text + start, dot - start);
  if (extension != nullptr) extension->Assign(text + dot);
}
