// The path-text services of the disk file: separators, components,
// extensions, absolute and relative names.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "hostvalues/DiskFile.h"
#include "hostvalues/PathText.h"
#include "runtime/Tstring.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"

namespace {

using pathtext::CopyIfFits;
using pathtext::Unixed;

// The longest path text in characters, without its terminator. Local arrays are declared one
// larger, and the caller's buffers that may be filled up to this limit need MAX_PATH + 1
// characters.
constexpr size_t kMaxPath = MAX_PATH;

// Both forms count, because several callers scan the text as given, without first turning '\' into
// '/'.
bool IsSeparator(wchar_t ch) { return ch == L'/' || ch == L'\\'; }

template <typename Char>
Char* ReplaceAll(Char* text, Char from, Char to) {
  // Works in place and stops at the terminator; a null text runs no turn and comes back as null.
  for (Char* p = text; p != nullptr && *p != 0; ++p) {
    if (*p == from) *p = to;
  }
  return text;
}

void ReplaceAll(CTString& text, wchar_t from, wchar_t to) {
  for (long i = 0; i < text.nTaille(); ++i) {
    if (text.cGetChar(i) == from) text.SetChar(i, to);
  }
}

// The string must agree to be modified before its buffer is written. When it refuses, no character
// is changed and the caller gets no sign of it.
void ReplaceAll(CXYString<wchar_t>& text, wchar_t from, wchar_t to) {
  const int length = text.nGetLongueur();
  if (length == 0 || text.__nPrepareModification(length) != 0) return;
  ReplaceAll(text.pszGetBuffer(), from, to);
}

// The extension's '.' as DelExtension finds it in a text with '/' only:
// the text's last character when that is a '.', else the last '.' before
// it in the last component; npos when there is none or the text ends with
// '/'.
size_t ExtensionDot(std::wstring_view text) {
  if (text.empty() || text.back() == L'/') return std::wstring_view::npos;
  // A final '.' is an extension with no letters: in "a.b." the answer is 3, not 1.
  if (text.back() == L'.') return text.size() - 1;
  // The scan starts at the last character but one, since the last was tested above. "x.tar.gz"
  // gives 5, while "a.b/c" stops at the '/' and gives npos, so a '.' in a directory name is not
  // taken.
  for (size_t i = text.size() - 1; i-- > 0;) {
    if (text[i] == L'/') break;
    if (text[i] == L'.') return i;
  }
  return std::wstring_view::npos;
}

// The standard form: '\' as '/', trailing white space removed.
std::wstring Standard(const wchar_t* path) {
  std::wstring text = Unixed(path);
  while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) text.pop_back();
  return text;
}

// Only one '/' goes: "a//" becomes "a/". The root "/" becomes the empty text, so it compares equal
// to an empty name.
void DropOneEndSlash(std::wstring& text) {
  if (!text.empty() && text.back() == L'/') text.pop_back();
}

#ifndef _WIN32
// Writes text into out when it fits in `size` characters with its
// terminator; the length, else the size needed.
DWORD Deliver(const std::wstring& text, DWORD size, wchar_t* out) {
  // The test is >= because the terminator needs a place too. Four characters with size 4 return 5,
  // the size to ask for; with size 5 they are written and 4 is returned. A caller therefore
  // recognises success by a result below its size.
  if (out == nullptr || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
  std::wmemcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}
#endif

}  // namespace

// ---- Separators ----

char* CDiskFile::pszBackSlash2Slash(char* text) { return ReplaceAll(text, '\\', '/'); }
wchar_t* CDiskFile::pszBackSlash2Slash(wchar_t* text) { return ReplaceAll(text, L'\\', L'/'); }
const wchar_t* CDiskFile::pszBackSlash2Slash(CTString& text) {
  ReplaceAll(text, L'\\', L'/');
  return text.pszGet();
}
// The pointer is taken after the replacement, since preparing the string for modification comes
// first and may concern its buffer.
const wchar_t* CDiskFile::pszBackSlash2Slash(CXYString<wchar_t>& text) {
  ReplaceAll(text, L'\\', L'/');
  return text.pszGet();
}
char* CDiskFile::pszSlash2BackSlash(char* text) { return ReplaceAll(text, '/', '\\'); }
wchar_t* CDiskFile::pszSlash2BackSlash(wchar_t* text) { return ReplaceAll(text, L'/', L'\\'); }
const wchar_t* CDiskFile::pszSlash2BackSlash(CTString& text) {
  ReplaceAll(text, L'/', L'\\');
  return text.pszGet();
}
const wchar_t* CDiskFile::pszSlash2BackSlash(CXYString<wchar_t>& text) {
  ReplaceAll(text, L'/', L'\\');
  return text.pszGet();
}

// ---- Components and extensions ----

const wchar_t* CDiskFile::pszGetPtrToFileName(const wchar_t* path) {
  // The result points into the caller's text and lives as long as it does. One pass keeps the
  // place after the latest separator, so "a/b/" gives the empty text at the terminator, not null.
  if (path == nullptr) return nullptr;
  const wchar_t* start = path;
  // A drive prefix is not part of the name even with no separator after it: "C:file" gives "file".
  // Reading start[1] is in bounds because start[0] is a letter and not the terminator.
  if (std::iswalpha(static_cast<wint_t>(start[0])) && start[1] == L':') start += 2;
  const wchar_t* name = start;
  for (const wchar_t* p = start; *p != 0; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  return name;
}

// Gives the '.' itself, or the terminator when the last component has none, so the result is null
// only for a null path. The text is not changed and both separators end the backward scan:
// "dir.x\file" gives the empty end of the text.
const wchar_t* CDiskFile::pszGetPtrToExtension(const wchar_t* path) {
  if (path == nullptr || path[0] == 0) return path;
  const size_t length = std::wcslen(path);
  for (size_t i = length; i > 0; --i) {
    if (IsSeparator(path[i - 1])) break;
    if (path[i - 1] == L'.') return path + i - 1;
  }
  return path + length;
}

// Cuts the text at the '.' found by ExtensionDot. That function knows only '/', so the separators
// are converted first, and they stay converted even when there is no extension to remove.
void CDiskFile::DelExtension(wchar_t* path) {
  if (path == nullptr) return;
  pszBackSlash2Slash(path);
  const size_t dot = ExtensionDot(path);
  if (dot != std::wstring_view::npos) path[dot] = 0;
}

void CDiskFile::DelExtension(CXYString<wchar_t>& path) {
  ReplaceAll(path, L'\\', L'/');
  // The view is built after ReplaceAll, so that it looks at the buffer in its final state.
  const size_t dot = ExtensionDot(std::wstring_view(path.pszGet(), static_cast<size_t>(path.nGetLongueur())));
  if (dot != std::wstring_view::npos) path.Supprime(static_cast<int>(dot), path.nGetLongueur());
}

namespace {

// The text with its extension changed as ChangeExtension describes.
std::wstring WithExtension(std::wstring text, const wchar_t* ext) {
  // A null extension is treated as an empty one.
  const std::wstring_view extension = ext == nullptr ? L"" : ext;
  for (wchar_t& ch : text) {
    if (ch == L'\\') ch = L'/';
  }
  const size_t dot = ExtensionDot(text);
  // The '.' appears once whoever brings it. From "a.txt", "bak" keeps the old dot and gives
  // "a.bak", and ".bak" replaces it with the same result.
  const bool ownDot = !extension.empty() && extension[0] == L'.';
  if (dot != std::wstring_view::npos) {
    // An empty extension keeps the dot, so "a.txt" becomes "a."; a name without a dot gains one
    // below and "a" also becomes "a.".
    text.erase(ownDot ? dot : dot + 1);
  } else if (!ownDot) {
    text += L'.';
  }
  text.append(extension);
  return text;
}

}  // namespace

// The capacity counts the terminator. The new text is built apart from the buffer, so ext may
// point into path, and when it does not fit the buffer stays as it was, separators included.
void CDiskFile::ChangeExtension(wchar_t* path, int capacity, const wchar_t* ext) {
  if (path == nullptr || capacity <= 0) return;
  // The length search is bounded by the capacity, so a buffer without a terminator is not read
  // past its end.
  const std::wstring changed = WithExtension(std::wstring(path, wcsnlen(path, static_cast<size_t>(capacity))), ext);
  // Equal is already too long: five characters in a buffer of five would leave no place for the
  // terminator.
  if (changed.size() >= static_cast<size_t>(capacity)) return;
  std::wmemcpy(path, changed.c_str(), changed.size() + 1);
}

void CDiskFile::ChangeExtension(CXYString<wchar_t>& path, const wchar_t* ext) {
  const std::wstring changed = WithExtension(path.pszGet(), ext);
  path.nAffecte(changed.c_str(), static_cast<int>(changed.size()));
}

// ---- Directory separators at the end ----

void CDiskFile::DirectoryWithEndSlash(char* path) {
  if (path == nullptr) return;
  pszBackSlash2Slash(path);
  const size_t length = std::strlen(path);
  // An empty path stays empty, since a '/' alone would name the root. The limit keeps the last
  // write at index MAX_PATH or below, so the buffer must have MAX_PATH + 1 characters; a longer
  // path is left without its '/'.
  if (length > 0 && length < kMaxPath && path[length - 1] != '/') {
    path[length] = '/';
    path[length + 1] = 0;
  }
}

// Same rules and same buffer size, here counted in wide characters.
void CDiskFile::DirectoryWithEndSlash(wchar_t* path) {
  if (path == nullptr) return;
  pszBackSlash2Slash(path);
  const size_t length = std::wcslen(path);
  if (length > 0 && length < kMaxPath && path[length - 1] != L'/') {
    path[length] = L'/';
    path[length + 1] = 0;
  }
}

void CDiskFile::DirectoryWithEndSlash(CTString& path) {
  ReplaceAll(path, L'\\', L'/');
  if (path.nTaille() > 0 && !path.bTerminePar(L'/')) path.Add(L'/');
}

// The length is read after the replacement and tested before the last character is, because an
// empty string has no character at length - 1.
void CDiskFile::DirectoryWithEndSlash(CXYString<wchar_t>& path) {
  ReplaceAll(path, L'\\', L'/');
  const int length = path.nGetLongueur();
  if (length > 0 && path.pszGet()[length - 1] != L'/') path.nConcat(L"/", 1);
}

// Removes every '/' at the end: "a//" becomes "a" and "/" becomes empty. The two string-class
// forms below remove a single one, so "a//" becomes "a/" there.
void CDiskFile::DirectoryWithoutEndSlash(wchar_t* path) {
  if (path == nullptr) return;
  pszBackSlash2Slash(path);
  size_t length = std::wcslen(path);
  while (length > 0 && path[length - 1] == L'/') path[--length] = 0;
}

void CDiskFile::DirectoryWithoutEndSlash(CTString& path) {
  ReplaceAll(path, L'\\', L'/');
  if (path.bTerminePar(L'/')) path.Tronque(path.nTaille() - 1);
}

// Index length - 1 and count 1 take the last character alone; an empty string is left as it is.
void CDiskFile::DirectoryWithoutEndSlash(CXYString<wchar_t>& path) {
  ReplaceAll(path, L'\\', L'/');
  const int length = path.nGetLongueur();
  if (length > 0 && path.pszGet()[length - 1] == L'/') path.Supprime(length - 1, 1);
}

// Puts "./" before the path in place. A path whose result would pass MAX_PATH characters is left
// unchanged without a sign, and the buffer must have room for MAX_PATH + 1.
void CDiskFile::PrefixeCurrentDirectory(wchar_t* path) {
  if (path == nullptr) return;
  const size_t length = std::wcslen(path);
  if (length + 2 > kMaxPath) return;
  // The two ranges overlap, which wmemmove allows and wmemcpy does not. The count includes the
  // terminator, and the move must come before the two characters are written over the old start.
  std::wmemmove(path + 2, path, length + 1);
  path[0] = L'.';
  path[1] = L'/';
}

// ---- Tests on names ----

BOOL CDiskFile::bIsRelativePath(const wchar_t* path) { return path != nullptr && path[0] == L'.'; }

// Looks only at the first character, for '/'. Null and empty names count as relative, and so does
// "~/x", although GetFullPathName resolves it from the home directory.
BOOL CDiskFile::bIsRelativeFileName(const wchar_t* path) { return path == nullptr || path[0] != L'/'; }

// Absolute here means a leading '\', a drive such as "C:", or a last character ':' as in a device
// name like "LPT1:". The empty text is answered first, because the last test reads the character
// at length - 1.
BOOL CDiskFile::bIsRelativeFileName_WIN32(const wchar_t* path) {
  if (path == nullptr || path[0] == 0) return TRUE;
  if (path[0] == L'\\') return FALSE;
  if (std::iswalpha(static_cast<wint_t>(path[0])) && path[1] == L':') return FALSE;
  return path[std::wcslen(path) - 1] != L':';
}

// Needs two leading '\' and another one after the server name: "\\server\share" passes, "\\server"
// does not. Only '\' is recognised, so the test must run before the separators are converted.
BOOL CDiskFile::bUNCName(const wchar_t* path) {
  return path != nullptr && path[0] == L'\\' && path[1] == L'\\' && std::wcschr(path + 2, L'\\') != nullptr;
}

BOOL CDiskFile::bUNCNameA(const char* path) {
  return path != nullptr && path[0] == '\\' && path[1] == '\\' && std::strchr(path + 2, '\\') != nullptr;
}

BOOL CDiskFile::bIsAVirtualDirectory(const wchar_t* name) {
  return name != nullptr && (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0);
}

// Separators and ':' are allowed, since a full name contains them. The empty text passes, and the
// existence of the file is not looked at.
BOOL CDiskFile::bValidFullName(const wchar_t* path) {
  return path != nullptr && std::wcspbrk(path, L"*?\"<>|") == nullptr;
}

// For one component, so the separators and ':' are refused as well.
BOOL CDiskFile::bValidName(const wchar_t* name) {
  return name != nullptr && std::wcspbrk(name, L"\\/:*?\"<>|") == nullptr;
}

BOOL CDiskFile::StandardizeFileName(wchar_t* out, const wchar_t* path) {
  const std::wstring standard = Standard(path);
  // Without an output buffer the call only tells whether the standard form would fit.
  if (out == nullptr) return standard.size() <= kMaxPath;
  if (CopyIfFits(out, standard)) return TRUE;
  // A text that does not fit leaves an empty result, not a cut name that could denote another
  // file.
  out[0] = 0;
  return FALSE;
}

// Compares texts only: case counts, and "a/./b" differs from "a/b" because dots are not resolved.
BOOL CDiskFile::bSameFileName(const wchar_t* a, const wchar_t* b) { return Standard(a) == Standard(b); }

BOOL CDiskFile::bSameDirectoryName(const wchar_t* a, const wchar_t* b) {
  std::wstring left = Standard(a);
  std::wstring right = Standard(b);
  DropOneEndSlash(left);
  DropOneEndSlash(right);
  return left == right;
}

// A flag that is set has its name made absolute before the comparison, so "." can equal the
// current directory's full name. A name that cannot be resolved makes the answer FALSE, even if
// both arguments are the same text.
BOOL CDiskFile::bSameDirectoryNameEx(const wchar_t* a, BOOL aExists, const wchar_t* b, BOOL bExists) {
  const auto form = [](const wchar_t* path, BOOL absolute, std::wstring* out) {
    if (!absolute) {
      *out = Standard(path);
    } else {
      wchar_t full[kMaxPath + 1];
      const DWORD length = GetFullPathName(path, kMaxPath + 1, full, nullptr);
      // Zero is a failure, and a result above MAX_PATH is a size asked for, in which case the
      // array does not hold the name.
      if (length == 0 || length > kMaxPath) return false;
      out->assign(full, length);
    }
    DropOneEndSlash(*out);
    return true;
  };
  // The && chain stops at the first name that fails, so the two texts are compared only when both
  // were filled.
  std::wstring left, right;
  return form(a, aExists, &left) && form(b, bExists, &right) && left == right;
}

// ---- Absolute names ----

#ifndef _WIN32

// The Linux form of the system call; the Windows build has its own.
DWORD CDiskFile::GetFullPathName(const wchar_t* path, DWORD size, wchar_t* out, wchar_t** filePart) {
  (void)filePart;
  const std::wstring text = Unixed(path);
  if (text.empty()) return 0;
  std::wstring full;
  // Only the '~' is replaced: with the home "/home/u", "~/x" becomes "/home/u/x".
  if (text[0] == L'~') {
    std::wstring home;
    if (!pathtext::PasswordHome(&home)) return 0;
    full = home + text.substr(1);
  } else if (text[0] == L'/') {
    full = text;
  } else {
    wchar_t directory[PATH_MAX];
    // When the directory is too long, a size above the caller's is returned, so it reads as
    // "buffer too small"; any other failure is 0.
    if (!Unix_getcwd(directory, PATH_MAX)) return errno == ERANGE ? 2 * size : 0;
    full = directory;
    // The current directory may be the root, which already ends with '/'; the test avoids "//x".
    if (full.empty() || full.back() != L'/') full += L'/';
    full += text;
  }
  // The size asked for is that of the text before cleaning: cleaning only
  // shortens it.
  if (full.size() >= size || out == nullptr) return static_cast<DWORD>(full.size() + 1);
  // Cleaning comes after the size test, so a name that would fit only once cleaned is still
  // answered with a larger size.
  pathtext::ResolveDots(full);
  return Deliver(full, size, out);
}

#else

// The system's own: names keep their separators.
DWORD CDiskFile::GetFullPathName(const wchar_t* path, DWORD size, wchar_t* out, wchar_t** filePart) {
  return ::GetFullPathNameW(path, size, out, filePart);
}

#endif  // _WIN32

BOOL CDiskFile::bGetUNCName(wchar_t* out, DWORD size, const wchar_t* path, CXError* error) {
  // Below size means written, 0 means failure, and anything else is the size needed; the error
  // code passed on follows these cases.
  const DWORD length = GetFullPathName(path, size, out, nullptr);
  return _bOnError(length != 0 && length < size, error, length == 0 ? errno : ENAMETOOLONG, 28131);
}

BOOL CDiskFile::bStandardizeExistingFileName(wchar_t* out, DWORD size, const wchar_t* path) {
  const DWORD length = GetFullPathName(path, size, out, nullptr);
  return length != 0 && length < size;
}

// Copies the text without asking the file system. The size counts the terminator: with size 4,
// "abcdef" gives "abc" and still TRUE. A null path gives the empty text.
BOOL CDiskFile::bGetLongPathName(wchar_t* out, DWORD size, const wchar_t* path) {
  if (out == nullptr || size == 0) return FALSE;
  const size_t length = path == nullptr ? 0 : wcsnlen(path, size - 1);
  if (length > 0) std::wmemcpy(out, path, length);
  out[length] = 0;
  return TRUE;
}

// Works on the text alone, with '/' as the only separator. The result is never longer than the
// input, so it goes back into the same buffer.
void CDiskFile::SimplifyPath(wchar_t* path) {
  if (path == nullptr) return;
  std::wstring text(path);
  // Each search restarts at the beginning, so neighbours that share a '/' are caught: "a/././b"
  // becomes "a/./b" and then "a/b". This runs before the ".." step, which would otherwise remove a
  // "." as if it were a directory.
  for (size_t at; (at = text.find(L"/./")) != std::wstring::npos;) text.erase(at + 1, 2);
  for (size_t from = 0, at; (at = text.find(L"/../", from)) != std::wstring::npos;) {
    const size_t previous = at == 0 ? std::wstring::npos : text.rfind(L'/', at - 1);
    // With no '/' before the component, or with ".." as the component, there is nothing to remove:
    // "a/../b" and "../../b" stay. The search moves past this place, otherwise it would find it
    // again without end.
    if (previous == std::wstring::npos || text.compare(previous + 1, at - previous - 1, L"..") == 0) {
      from = at + 1;
      continue;
    }
    // For "a/b/../c", at is 3 and previous is 1, so five characters "/b/.." go and "a/c" remains.
    // The search then starts afresh, because the removal can bring a new component before a later
    // "/../".
    text.erase(previous, at + 3 - previous);
    from = 0;
  }
  std::wmemcpy(path, text.c_str(), text.size() + 1);
}

void CDiskFile::MakePath(wchar_t* out, const wchar_t* directory, const wchar_t* name, const wchar_t* extension) {
  if (out == nullptr) return;
  // The parts are converted into copies before out is written, so out may be the same buffer as
  // one of them.
  const std::wstring d = Unixed(directory);
  const std::wstring n = Unixed(name);
  const std::wstring e = Unixed(extension);
#ifdef _WIN32
  // A path that would pass MAX_PATH characters is refused, never cut.
  if (_wmakepath_s(out, MAX_PATH + 1, nullptr, d.c_str(), n.c_str(), e.c_str()) != 0) out[0] = L'\0';
#else
  makepath(out, nullptr, d.c_str(), n.c_str(), e.c_str());
#endif
}

// ---- Relative names ----

BOOL CDiskFile::bPathRelativePathTo(wchar_t* out, const wchar_t* path, const wchar_t* base, BOOL stop) {
  if (out == nullptr) return FALSE;
  // Without a base there is nothing to be relative to, and the path is copied with its separators
  // as they are.
  if (base == nullptr || base[0] == 0) {
    const std::wstring copy(path == nullptr ? L"" : path);
    return CopyIfFits(out, copy);
  }
  const std::wstring target = Standard(path);
  std::wstring from = Standard(base);
  // The end '/' makes the prefix test respect whole components: "/a/b" must not match "/a/bc".
  if (from.empty() || from.back() != L'/') from += L'/';
  size_t levels = 0;
  // Climbs from the base until it is a prefix of the target. For the target "/a/b/c" and base
  // "/a/d", "/a/d/" fails, "/a/" matches after one level, and the result is "../b/c".
  while (target.compare(0, from.size(), from) != 0) {
    // The parent: the last component goes, its '/' before it stays.
    if (from.size() <= 1) {
      if (stop) return FALSE;
      from.clear();
      break;
    }
    // Starting at size - 2 skips the end '/', so the one before the last component is found. The
    // size test above keeps the subtraction from wrapping.
    const size_t slash = from.rfind(L'/', from.size() - 2);
    // A relative base has run out of components. Unless stop is set, one more level is counted and
    // the whole target follows: "a/b" from base "x" gives "../a/b".
    if (slash == std::wstring::npos) {
      if (stop) return FALSE;
      from.clear();
      ++levels;
      break;
    }
    from.erase(slash + 1);
    ++levels;
  }
  std::wstring result;
  if (levels == 0) {
    result = L"./";
  } else {
    for (size_t i = 0; i < levels; ++i) result += L"../";
  }
  // A target equal to the base but without an end '/' does not match at level 0, so "/a/b" from
  // "/a/b" gives "../b".
  result.append(target, from.size(), std::wstring::npos);
  return CopyIfFits(out, result);
}

BOOL CDiskFile::bRelativeToFullPath(wchar_t* out, const wchar_t* relative, const wchar_t* base, int mode) {
  if (out == nullptr || relative == nullptr) return FALSE;
  const std::wstring text(relative);
  std::wstring root(base == nullptr ? L"" : base);
  if (text == L".") return CopyIfFits(out, root);
  // Mode 0 treats only names that start with '.' as relative and copies the others; mode 1 joins
  // every name to the base except those that start with '/'.
  if ((mode == 0 && text[0] != L'.') || (mode == 1 && text[0] == L'/')) return CopyIfFits(out, text);
  if (text.compare(0, 2, L"./") == 0) {
    while (!root.empty() && IsSeparator(root.back())) root.pop_back();
    // The '/' of "./" is kept as the joint, so "./x" with base "/a/" gives "/a/x" with one
    // separator.
    return CopyIfFits(out, root + text.substr(1));
  }
  size_t at = 0;
  // Each leading ".." takes one component off the base. "../../x" with "/a/b/c" goes through
  // "/a/b" to "/a", and the result is "/a/x".
  while (text.compare(at, 2, L"..") == 0) {
    while (!root.empty() && IsSeparator(root.back())) root.pop_back();
    const size_t slash = root.find_last_of(L"/\\");
    root.erase(slash == std::wstring::npos ? 0 : slash);
    // The step is 3 when something follows the "..", to skip its separator, and 2 at the end of
    // the text. Position at thus never passes the size, where compare would throw.
    at += at + 2 < text.size() ? 3 : 2;
  }
  if (root.empty() || !IsSeparator(root.back())) root += L'/';
  return CopyIfFits(out, root + text.substr(std::min(at, text.size())));
}

// The whole name must match and case counts; '?' stands for exactly one character and '*' for any
// number, none included.
BOOL CDiskFile::_bFiltreFileName(const wchar_t* name, const wchar_t* pattern) {
  if (name == nullptr || pattern == nullptr) return FALSE;
  // Greedy match with one backtrack point: the last '*' seen.
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name != 0) {
    if (*pattern == L'*') {
      star = pattern++;
      // The '*' is first tried as matching nothing. On a later mismatch it takes one more
      // character and the pattern restarts after it: for "a*c" and "abcc", the first 'c' leaves a
      // rest, so the '*' grows to "bc" and the last 'c' matches.
      resume = name;
    } else if (*pattern == L'?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return FALSE;
    }
  }
  while (*pattern == L'*') ++pattern;
  // Stars left at the end match the empty rest; any other character left means the name was too
  // short.
  return *pattern == 0;
}

// ---- Splitting ----

namespace {

// Copies `length` characters of a path, '\' as '/', cut to MAX_PATH.
template <typename Char>
void CopyPart(Char* out, const Char* text, size_t length) {
  // A null output means the caller does not want this part. Other outputs need MAX_PATH + 1
  // characters.
  if (out == nullptr) return;
  if (length > kMaxPath) length = kMaxPath;
  for (size_t i = 0; i < length; ++i) out[i] = text[i] == '\\' ? Char('/') : text[i];
  out[length] = 0;
}

// The lengths of the directory part and of the name without its extension.
template <typename Char>
void Parts(const Char* path, size_t* directory, size_t* name, size_t* total) {
  size_t length = 0;
  size_t afterSeparator = 0;
  size_t lastDot = static_cast<size_t>(-1);
  for (; path != nullptr && path[length] != 0; ++length) {
    if (IsSeparator(static_cast<wchar_t>(path[length]))) {
      afterSeparator = length + 1;
      // A '.' before a separator belongs to a directory, so "a.b/c" has no extension.
      lastDot = static_cast<size_t>(-1);
    } else if (path[length] == '.') {
      lastDot = length;
    }
  }
  *directory = afterSeparator;
  *name = (lastDot == static_cast<size_t>(-1) ? length : lastDot) - afterSeparator;
  *total = length;
}

}  // namespace

// The directory keeps its end separator and the extension its '.': "a/b.c" gives "a/", "b" and
// ".c". A null path has three zero lengths and gives empty parts.
template <typename Char>
void CDiskFile::__SplitPath(const Char* path, Char* directory, Char* name, Char* extension) {
  size_t directoryLength, nameLength, length;
  Parts(path, &directoryLength, &nameLength, &length);
  CopyPart(directory, path, directoryLength);
  CopyPart(name, path + directoryLength, nameLength);
  CopyPart(extension, path + directoryLength + nameLength, length - directoryLength - nameLength);
}

// Here the name and its extension stay together, so only the directory length and the total
// matter.
template <typename Char>
void CDiskFile::__SplitPath(const Char* path, Char* directory, Char* file) {
  size_t directoryLength, nameLength, length;
  Parts(path, &directoryLength, &nameLength, &length);
  CopyPart(directory, path, directoryLength);
  CopyPart(file, path + directoryLength, length - directoryLength);
}

// The template bodies are in this source file, so another character type needs its own
// instantiation here to link.
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*, wchar_t*);
template void CDiskFile::__SplitPath<wchar_t>(const wchar_t*, wchar_t*, wchar_t*);
