// Directory searches, over the system's directory listings
// (FileSystemCalls.h).
#include <cwchar>
#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/FileSystemCalls.h"
#include "hostvalues/PathText.h"
#include "runtime/XError.h"

namespace {

using pathtext::CopyIfFits;

}  // namespace

// The pattern is cut at its last separator into a directory and a name pattern, kept in `data` for
// every later bFindNext. The first match is fetched here through bFindNext, so TRUE means that
// `data` already describes an entry, and FALSE can mean an empty result as well as a failure.
BOOL CDiskFile::bFindFirst(const wchar_t* pattern, _stXFINDDATA* data, int required, int excluded,
                           CXError* error) {
  if (data == nullptr) return FALSE;
  // A search still open in `data` is ended first, so one block can serve several searches in a
  // row. This reads pDir, which must therefore be null or a live listing on entry.
  bFindClose(data, nullptr);
  const std::wstring text = filesys::Native(pattern);
  size_t slash = std::wstring::npos;
  for (size_t i = text.size(); i-- > 0;) {
    if (filesys::IsSeparator(text[i])) {
      slash = i;
      break;
    }
  }
  std::wstring directory;
  std::wstring names;
  if (slash == std::wstring::npos) {
    if (filesys::CurrentDirectory(&directory) != 0) {
      if (error != nullptr) error->RAZ();
      return FALSE;
    }
    // bFindNext appends the entry name directly to szDirectory, so the directory must end with a
    // separator.
    if (directory.empty() || !filesys::IsSeparator(directory.back())) directory += filesys::kSeparator;
    names = text;
  } else {
    directory = text.substr(0, slash + 1);
    names = text.substr(slash + 1);
  }
  if (!CopyIfFits(data->szDirectory, directory) || !CopyIfFits(data->szPattern, names)) {
    return _bOnError(FALSE, error, filesys::kNameTooLong, 28135);
  }
  data->nRequired = required;
  data->nExcluded = excluded;
  void* listing = nullptr;
  if (const int code = filesys::OpenListing(data->szDirectory, &listing); code != 0) {
    // A missing directory counts as a search without results: the error object is only reset, and
    // the code stays readable as the last failure.
    if (filesys::IsNotFound(code)) {
      if (error != nullptr) error->RAZ();
      filesys::SetLastFailure(code);
      return FALSE;
    }
    return _bOnError(FALSE, error, code, 28135);
  }
  data->pDir = static_cast<decltype(data->pDir)>(listing);
  return bFindNext(data, error);
}

BOOL CDiskFile::bFindNext(_stXFINDDATA* data, CXError* error) {
  if (data == nullptr || data->pDir == nullptr) return FALSE;
  std::wstring name;
  for (;;) {
    const int code = filesys::ReadListing(data->pDir, &name);
    if (code != 0 || name.empty()) {
      // The end of the listing and a read failure both close the search, so a further call returns
      // FALSE at once on the null pDir.
      bFindClose(data, nullptr);
      if (code != 0) return _bOnError(FALSE, error, code, 28136);
      if (error != nullptr) error->RAZ();
      return FALSE;
    }
    if (bIsAVirtualDirectory(name.c_str()) || !_bFiltreFileName(name.c_str(), data->szPattern)) continue;
    const std::wstring full = std::wstring(data->szDirectory) + name;
    // A name that does not fit is never cut into another one: skipped.
    if (full.size() > MAX_PATH) continue;
    // The entry itself: a symbolic link is a link, not what it points to.
    filesys::Status status;
    // An entry whose status cannot be read, such as one deleted since it was listed, is skipped
    // without ending the search.
    if (filesys::Stat(full.c_str(), false, &status) != 0) continue;
    int attributes = status.nAttributes;
    if (name[0] == L'.') attributes |= filesys::kHidden;
    // All the required bits must be present and none of the excluded ones. The hidden bit added
    // for a leading dot takes part in both tests.
    if ((attributes & data->nRequired) != data->nRequired || (attributes & data->nExcluded) != 0) continue;
    CopyIfFits(data->szName, name);
    data->nAttributes = attributes;
    data->oSize = status.oSize;
    if (!bFileTimeToSystemTime(&status.stModification, &data->stModification)) data->stModification = {};
    if (error != nullptr) error->RAZ();
    return TRUE;
  }
}

BOOL CDiskFile::bFindClose(_stXFINDDATA* data, CXError* error) {
  if (data == nullptr || data->pDir == nullptr) {
    if (error != nullptr) error->RAZ();
    return TRUE;
  }
  void* listing = data->pDir;
  // The field is cleared before the close, so a close that fails is not tried again on the same
  // handle.
  data->pDir = nullptr;
  const int code = filesys::CloseListing(listing);
  return _bOnError(code == 0, error, code, 28137);
}

void CFindFile::TransfertTo(CFindFile& target) {
  if (&target == this) return;
  CDiskFile::bFindClose(&target.m_stData, nullptr);
  target.m_stData = m_stData;
  // The listing handle went along with the copied block; resetting the source leaves a single
  // owner to close it.
  m_stData = CDiskFile::_stXFINDDATA();
}
