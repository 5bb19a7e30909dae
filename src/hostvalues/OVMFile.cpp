/*
 * Looks up texts by number in a framework file. A header read fixes the code page and the place of
 * the index; the first lookup loads the index, and m_oDataBase then moves from the index to the
 * first byte after it. A lookup searches the index in memory, seeks to the text and converts it.
 * The bounds checks add in 64 bits, so a large 32-bit count cannot wrap past them.
 */
#include "hostvalues/OVMFile.h"

#include <cstdint>
#include <cstring>

#include "runtime/Tstring.h"
#include "runtime/WinPrintf.h"
#include "runtime/XError.h"
#include "runtime/xmalloc.h"

namespace {

// Bytes before a text's characters: the skipped byte and the length.
constexpr int64_t kTextPrefix = 5;

}  // namespace

COVMFile::COVMFile() : COVFile(0) {}

COVMFile::~COVMFile() { Purge(); }

// The code page is left as it was until a header read succeeds. Clearing m_bLoadAttempted is what
// allows another load after a failed one.
void COVMFile::Purge() {
  m_dwEntryCount = 0;
  m_dwFormatVersion = 0;
  m_dwSkipLength = 0;
  m_oDataBase = 0;
  XMALLOC_Del_(m_pIndex);
  m_pIndex = nullptr;
  m_bLoadAttempted = false;
  m_bIndexLoaded = false;
}

int COVMFile::_bReadExact(void* buffer, uint32_t size) {
  uint32_t read = 0;
  if (!bRead(buffer, size, &read)) return 0;
  // A read can succeed with fewer bytes than asked for, so the count decides.
  if (read == size) return 1;
  wchar_t debug[96];
  snwprintfWin(debug, 96, L"##(IXStream)-A lire=<%u>, lu=<%u>##", size, read);
  _RecordHeaderError(debug, 28011);
  return 0;
}

int COVMFile::bReadHeader(long* offset) {
  Purge();
  if (!COVFile::bReadHeader(offset)) return 0;
  uint32_t words[2];
  if (!bSeek(*offset, eSEEK_BEGIN) || !_bReadExact(words, sizeof words)) return 0;
  *offset += static_cast<long>(sizeof words);
  const int64_t size = _oFileSize();
  // The skipped block and the entry count must lie inside the file.
  if (size < 0 || *offset + int64_t{words[1]} + 4 > size) {
    wchar_t debug[96];
    snwprintfWin(debug, 96, L"##(COVMFile)-Saut=<%u>, taille=<%lld>##", words[1],
                 static_cast<long long>(size));
    _RecordHeaderError(debug, 28011);
    return 0;
  }
  // Nothing is stored before the checks have passed: a refused header leaves the zeros set by
  // Purge.
  m_dwFormatVersion = words[0];
  m_dwSkipLength = words[1];
  m_dwCodePage = m_dwFormatVersion < 2 ? 1252 : 65001;
  // If the two words end at 108 and the skip length is 20, the index starts at 128 and the file
  // needs at least 132 bytes.
  m_oDataBase = *offset + int64_t{m_dwSkipLength};
  return 1;
}

int COVMFile::_bChargeIndex() {
  if (m_bIndexLoaded) return 1;
  if (m_bLoadAttempted) return 0;
  // Set before the first read, so that a failure below is final until Purge runs.
  m_bLoadAttempted = true;
  uint32_t count = 0;
  if (!bSeek(m_oDataBase, eSEEK_BEGIN) || !_bReadExact(&count, sizeof count)) return 0;
  const int64_t size = _oFileSize();
  const int64_t indexBytes = int64_t{count} * int64_t{sizeof(STOffsetRessource)};
  // A forged count is refused before anything is allocated.
  if (size < 0 || m_oDataBase + 4 + indexBytes > size) {
    wchar_t debug[96];
    snwprintfWin(debug, 96, L"##(COVMFile)-Entrees=<%u>, taille=<%lld>##", count,
                 static_cast<long long>(size));
    _RecordHeaderError(debug, 28011);
    return 0;
  }
  STOffsetRessource* index = nullptr;
  if (count != 0) {
    index = static_cast<STOffsetRessource*>(XMALLOC_pNew_(static_cast<size_t>(indexBytes)));
    if (index == nullptr) {
      if (CXError* error = pclGetXError()) error->SetErrorNoMemory();
      return 0;
    }
    if (!_bReadExact(index, static_cast<uint32_t>(indexBytes))) {
      XMALLOC_Del_(index);
      return 0;
    }
  }
  m_pIndex = index;
  m_dwEntryCount = count;
  // With the index at 128 and 3 entries, text offsets count from 128 + 4 + 36 = 168.
  m_oDataBase += 4 + indexBytes;
  m_bIndexLoaded = true;
  return 1;
}

int COVMFile::__nCompareRessource(uint32_t key, const STOffsetRessource& entry) {
  return key == entry.dwId ? 0 : key > entry.dwId ? 1 : -1;
}

// Binary search over low to high, high excluded. Among 10, 20 and 30, a search for 15 looks at 20,
// then 10, and stops at low = high = 1. With no entries the loop never touches the null index. 0
// can stand for absent because a loaded data base lies at least 4 bytes into the file.
int64_t COVMFile::__oGetOffsetRessource(uint32_t id) const {
  uint32_t low = 0;
  uint32_t high = m_dwEntryCount;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    STOffsetRessource entry;
    std::memcpy(&entry, &m_pIndex[middle], sizeof entry);
    const int order = __nCompareRessource(id, entry);
    if (order == 0) {
      // An offset beyond any file is as good as absent.
      if (entry.oOffset > static_cast<uint64_t>(INT64_MAX - m_oDataBase)) return 0;
      return m_oDataBase + static_cast<int64_t>(entry.oOffset);
    }
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return 0;
}

int COVMFile::bVerifieFormat(const wchar_t* name) {
  const int result =
      bOpen(name, static_cast<eFORMAT>(0), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE) &&
      _bChargeIndex();
  Close();
  return result;
}

int COVMFile::_bReadText(uint32_t id, CTString* text, uint32_t* length) {
  if (!_bChargeIndex()) return 0;
  const int64_t at = __oGetOffsetRessource(id);
  if (at == 0) return 0;
  uint32_t bytes = 0;
  if (!bSeek(at + 1, eSEEK_BEGIN) || !_bReadExact(&bytes, sizeof bytes)) return 0;
  const int64_t size = _oFileSize();
  // The upper limit keeps the length, with one byte more for the terminator, within an int.
  if (size < 0 || at + kTextPrefix + int64_t{bytes} > size || bytes > 0x7FFFFFFEu) {
    wchar_t debug[96];
    snwprintfWin(debug, 96, L"##(COVMFile)-Longueur=<%u>, taille=<%lld>##", bytes,
                 static_cast<long long>(size));
    _RecordHeaderError(debug, 28011);
    return 0;
  }
  char* data = static_cast<char*>(XMALLOC_pNew_(static_cast<size_t>(bytes) + 1));
  if (data == nullptr) {
    if (CXError* error = pclGetXError()) error->SetErrorNoMemory();
    return 0;
  }
  const int result = bytes == 0 || _bReadExact(data, bytes);
  if (result) {
    data[bytes] = 0;
    if (bytes == 0) {
      text->Vide();
    } else {
      text->SetANSIEx(data, static_cast<int>(bytes), m_dwCodePage);
    }
    *length = bytes;
  }
  XMALLOC_Del_(data);
  return result;
}

int COVMFile::bLoadString(uint32_t id, CTString* text) {
  uint32_t length = 0;
  return text != nullptr && _bReadText(id, text, &length);
}

// The result counts stored bytes, not characters copied: "été" in UTF-8 with a capacity of 3
// copies 2 characters and returns 5. An empty text returns 0, just as a failure does.
int COVMFile::nLoadString(uint32_t id, wchar_t* buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return 0;
  buffer[0] = 0;
  CTString text;
  uint32_t length = 0;
  if (!_bReadText(id, &text, &length)) return 0;
  long characters = text.nTaille();
  if (characters > capacity - 1) characters = capacity - 1;
  std::memcpy(buffer, text.pszGet(), static_cast<size_t>(characters) * sizeof(wchar_t));
  buffer[characters] = 0;
  return static_cast<int>(length);
}
