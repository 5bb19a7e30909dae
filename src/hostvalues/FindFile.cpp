// Directory searches (Linux).
#ifndef _WIN32

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cwchar>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/PathText.h"
#include "runtime/XError.h"
#include "runtime/xEmulUnicode.h"

namespace {

constexpr size_t kMaxPath = MAX_PATH;
using pathtext::CopyIfFits;

}  // namespace

BOOL CDiskFile::bFindFirst(const wchar_t* pattern, _stXFINDDATA* data, int required, int excluded,
                           CXError* error) {
  if (data == nullptr) return FALSE;
  bFindClose(data, nullptr);
  std::wstring text(pattern == nullptr ? L"" : pattern);
  for (wchar_t& ch : text) {
    if (ch == L'\\') ch = L'/';
  }
  const size_t slash = text.rfind(L'/');
  std::wstring directory;
  std::wstring names;
  if (slash == std::wstring::npos) {
    wchar_t current[kMaxPath + 1];
    if (!Unix_getcwd(current, kMaxPath + 1)) {
      if (error != nullptr) error->RAZ();
      return FALSE;
    }
    directory = current;
    if (directory.back() != L'/') directory += L'/';
    names = text;
  } else {
    directory = text.substr(0, slash + 1);
    names = text.substr(slash + 1);
  }
  if (!CopyIfFits(data->szDirectory, directory) || !CopyIfFits(data->szPattern, names)) {
    return _bOnError(FALSE, error, ENAMETOOLONG, 28135);
  }
  data->nRequired = required;
  data->nExcluded = excluded;
  data->pDir = __Unix_opendir(data->szDirectory);
  if (data->pDir == nullptr) {
    const int code = errno;
    if (code == ENOENT) {
      if (error != nullptr) error->RAZ();
      return FALSE;
    }
    return _bOnError(FALSE, error, code, 28135);
  }
  return bFindNext(data, error);
}

BOOL CDiskFile::bFindNext(_stXFINDDATA* data, CXError* error) {
  if (data == nullptr || data->pDir == nullptr) return FALSE;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(data->pDir);
    if (entry == nullptr) {
      const int code = errno;
      bFindClose(data, nullptr);
      if (code == EBADF) return _bOnError(FALSE, error, code, 28136);
      if (error != nullptr) error->RAZ();
      return FALSE;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    wchar_t name[NAME_MAX + 1];
    UTF8ToWide(name, NAME_MAX + 1, entry->d_name);
    if (!_bFiltreFileName(name, data->szPattern)) continue;
    const std::wstring full = std::wstring(data->szDirectory) + name;
    // A name that does not fit is never cut into another one: skipped.
    if (full.size() > kMaxPath) continue;
    struct stat status {};
    // The entry itself: a symbolic link is a link, not what it points to.
    if (Unix_lstat(full.c_str(), &status) != 0) continue;
    int attributes = static_cast<int>(status.st_mode & 0xE1FF);
    if (name[0] == L'.') attributes |= static_cast<int>(0x80000000u);
    if ((attributes & data->nRequired) != data->nRequired || (attributes & data->nExcluded) != 0) continue;
    CopyIfFits(data->szName, name);
    data->nAttributes = attributes;
    data->oSize = status.st_size;
    FILETIME modification;
    TimeToFileTime(status.st_mtime, &modification);
    if (!bFileTimeToSystemTime(&modification, &data->stModification)) data->stModification = {};
    if (error != nullptr) error->RAZ();
    return TRUE;
  }
}

BOOL CDiskFile::bFindClose(_stXFINDDATA* data, CXError* error) {
  if (data == nullptr || data->pDir == nullptr) {
    if (error != nullptr) error->RAZ();
    return TRUE;
  }
  DIR* stream = data->pDir;
  data->pDir = nullptr;
  const BOOL closed = closedir(stream) == 0;
  return _bOnError(closed, error, closed ? 0 : errno, 28137);
}

void CFindFile::TransfertTo(CFindFile& target) {
  if (&target == this) return;
  CDiskFile::bFindClose(&target.m_stData, nullptr);
  target.m_stData = m_stData;
  m_stData = CDiskFile::_stXFINDDATA();
}

#endif  // _WIN32
