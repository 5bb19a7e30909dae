// The disk file's operations that are the same on every platform: they work
// through the stream operations of the platform's body (DiskFileUnix.cpp).
#include "hostvalues/DiskFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>

#include "hostvalues/BlockCopy.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/KSBIN.h"
#include "runtime/STR.h"
#include "runtime/SimpleBuffer.h"
#include "runtime/WinApiTime.h"
#include "runtime/XError.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// Wide characters of the line reader's buffer (its blocks are kCopyBlock bytes).
constexpr size_t kLineBlockChars = CDiskFile::kCopyBlock / sizeof(wchar_t);

// The largest byte count of a dynamic binary buffer.
constexpr int64_t kLargestBuffer = 0x7FFFFEFF;

// The largest byte count that one system read or write moves.
constexpr int64_t kLargestTransfer = 0x7FFFF000;

}  // namespace

CDiskFile::CDiskFile() = default;

CDiskFile::CDiskFile(CDiskFile&& source) noexcept : m_clPath(source.m_clPath) { _TakeOver(source); }

CDiskFile& CDiskFile::operator=(CDiskFile&& source) noexcept {
  // Without this test _TakeOver would swap the object with itself and then close its own file.
  if (&source == this) return *this;
  m_clPath = source.m_clPath;
  _TakeOver(source);
  return *this;
}

// Exchanges everything but the path, which both callers copy beforehand. The swap hands this
// object's former descriptor, line buffer and error name to the source, where they are released.
void CDiskFile::_TakeOver(CDiskFile& source) {
  std::swap(m_nDescriptor, source.m_nDescriptor);
  std::swap(m_oOffset, source.m_oOffset);
  std::swap(m_pszLineBuffer, source.m_pszLineBuffer);
  std::swap(m_pszLineCursor, source.m_pszLineCursor);
  std::swap(m_pszLineEnd, source.m_pszLineEnd);
  std::swap(m_nAccess, source.m_nAccess);
  std::swap(m_pszNameForError, source.m_pszNameForError);
  std::swap(m_pclXError, source.m_pclXError);
  // The source now holds what this object held before: it goes.
  source.Close();
  source._FreeLineBuffer();
  if (source.m_pszNameForError != nullptr) STR_Delete(source.m_pszNameForError);
  source.m_pszNameForError = nullptr;
}

CDiskFile::~CDiskFile() {
  if (bIsOpen()) Close();
  _FreeLineBuffer();
  if (m_pszNameForError != nullptr) STR_Delete(m_pszNameForError);
  m_pszNameForError = nullptr;
}

void CDiskFile::_FreeLineBuffer() {
  // The three pointers are reset together: pszReadLine allocates a block when the first is null
  // and reads from the file when cursor and end are equal.
  XMALLOC_Del_(m_pszLineBuffer);
  m_pszLineBuffer = m_pszLineCursor = m_pszLineEnd = nullptr;
}

const wchar_t* CDiskFile::_pszDisplayName() const {
  return m_pszNameForError != nullptr ? m_pszNameForError : m_clPath.pszGet();
}

int CDiskFile::vbSetNameForError(const wchar_t* name) {
  wchar_t* copy = nullptr;
  // The copy is made before the old name is freed, so a failed allocation keeps the old name, and
  // passing the current name itself works. A null name drops the stored one, and messages fall
  // back to the path.
  if (name != nullptr && (copy = STR_pszCreate(name)) == nullptr) return 0;
  if (m_pszNameForError != nullptr) STR_Delete(m_pszNameForError);
  m_pszNameForError = copy;
  return 1;
}

int CDiskFile::bReopen(eACCESS access, eSHARE share, eCREATE creation, eFLAG flag) {
  // The current file is closed first, so a failed open does not bring the earlier one back.
  Close();
  return bOpen(nullptr, access, share, creation, flag, nullptr);
}

// Measures by seeking to the end and back, so the offset is unchanged on success. A failure of
// either seek gives -1, and after a failed return seek the offset is not restored.
int64_t CDiskFile::oGetSize() {
  const int64_t offset = m_oOffset;
  if (!bSeek(0, eSEEK_END)) return -1;
  const int64_t size = m_oOffset;
  if (!bSeek(offset, eSEEK_BEGIN)) return -1;
  return size;
}

// Saves the second seek of oGetSize by leaving the offset at the end of the file.
int64_t CDiskFile::oGetSizeFast() { return bSeek(0, eSEEK_END) ? m_oOffset : -1; }

int CDiskFile::bIncreaseSize(int64_t count) {
  if (count == 0) return 1;
  if (count < 0) {
    m_pclXError->RAZ();
    _RecordError(EINVAL, 28004);
    return 0;
  }
  static const BYTE zero = 0;
  // Writing one byte at the new last position does the growing: with a size of 100 and a count of
  // 50, the seek goes to 149 and the write makes the size 150.
  return bSeek(count - 1, eSEEK_END) && bWrite(&zero, 1, nullptr);
}

int CDiskFile::bExtendFile(int64_t size) {
  // The old size is taken before bSetSize changes it, since it decides below whether the last byte
  // may be written.
  const int64_t before = oGetSize();
  if (before < 0 || !bSetSize(size, eGROW_SET)) return 0;
  if (size <= 0) return 0;
  // Writing the last byte takes the room; a file that already reached the
  // size keeps its bytes.
  static const BYTE zero = 0;
  if (before >= size) return 1;
  return bWrite(size - 1, &zero, 1, nullptr);
}

int CDiskFile::bExtract(IXStream* target, int64_t size) {
  return target != nullptr && BlockCopy_bCopy(*this, *target, size);
}

int CDiskFile::bExtract(const wchar_t* target, int64_t offset, int64_t size) {
  if (!bSeek(offset, eSEEK_BEGIN)) return 0;
  CDiskFile copy;
  if (!copy.bOpen(target, eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr)) return 0;
  // A source that ends before `size` bytes still counts as success, so the shorter copy is kept;
  // only a failed read, write or allocation reaches the deletion below.
  if (bExtract(&copy, size)) return 1;
  // The copy is closed before it is deleted, so no descriptor is open on the partial file.
  copy.Close();
  copy._bDeleteOwnFile();
  return 0;
}

int CDiskFile::bExtractFromFile(const wchar_t* source, int64_t offset, int64_t size) {
  // The bytes are appended: the target's offset is put at its end before the source is opened, and
  // `offset` applies to the source only.
  if (!bSeek(0, eSEEK_END)) return 0;
  CDiskFile from;
  if (!from.bOpen(source, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr) ||
      !from.bSeek(offset, eSEEK_BEGIN)) {
    return 0;
  }
  return from.bExtract(this, size);
}

// ---- Opening with retries ----

int CDiskFile::bOpenExclusifReessais(CDiskFile* file, const wchar_t* name, int counted, int n, eACCESS access,
                                     eCREATE creation, eFLAG flag, int* created) {
  // `n` has two meanings: with `counted` set it is the number of attempts, otherwise a time limit
  // in milliseconds. The first attempt is made whatever `n` is, and only a lock conflict leads to
  // another; other errors end the loop at once.
  if (file == nullptr) return 0;
  if (access == eACCESS_READ) access = eACCESS_READWRITE;
  const DWORD start = GetTickCount();
  for (int attempt = 1;; ++attempt) {
    if (file->bOpen(name, access, eSHARE_EXCLUSIVE, creation, flag, created)) return 1;
    if (file->pclGetXError()->dwGetSystemErrorCode() != kLockConflict) return 0;
    if (counted != 0) {
      // With n = 3 the opens are attempts 1, 2 and 3, with a yield after the first two.
      if (attempt >= n) return 0;
      std::this_thread::yield();
    } else {
      const DWORD now = GetTickCount();
      // The tick count returns to 0 after 32 bits; a value below the start is taken as the end of
      // the wait. Otherwise, with n = 500, an elapsed time of 501 ms gives up, and 500 ms still
      // allows one more try.
      if (now < start || now - start > static_cast<DWORD>(n)) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    }
  }
}

// ---- Whole files ----

int CDiskFile::bSauveFichier(const CKSBIN& data, const wchar_t* name, CXError* error) {
  CDiskFile file;
  int result = file.bOpen(name, eACCESS_WRITE, eSHARE_EXCLUSIVE, eCREATE_ALWAYS, eFLAG_NONE, nullptr);
  const BYTE* bytes = data.pbyGet();
  // One transfer is capped at kLargestTransfer, so a buffer of kLargestBuffer bytes takes two
  // writes, the second of 3839 bytes. The first failure ends the loop.
  for (int64_t left = data.nGetLongueur(); result && left > 0;) {
    const uint32_t part = static_cast<uint32_t>(left < kLargestTransfer ? left : kLargestTransfer);
    result = file.bWrite(bytes, part, nullptr);
    bytes += part;
    left -= part;
  }
  // The error lives in the local file object, so it is copied out before that goes. On success the
  // caller's error is left alone.
  if (!result && error != nullptr) error->LightCopy(file.pclGetXError());
  return result;
}

int CDiskFile::bChargeFichier(CKSBIN& data, const wchar_t* name, CXError* error) {
  CDiskFile file;
  int result = file.bOpen(name, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr);
  int64_t size = result ? file.oGetSize() : -1;
  if (result && size < 0) result = 0;
  // The size is checked before the cast to int below, which could not hold a larger one.
  if (result && size > kLargestBuffer) {
    file.m_pclXError->RAZ();
    file._RecordError(EFBIG, 28003);
    result = 0;
  }
  // An empty file succeeds by releasing the buffer, without a resize or a read.
  if (result && size == 0) {
    data.ReleaseDynStr();
  } else if (result) {
    // From here on the caller's data has changed: a failed read leaves it at the new size.
    if (data.nSetSize(static_cast<int>(size), 0) != 0) {
      file.m_pclXError->SetErrorNoMemory();
      result = 0;
    } else {
      result = file.bRead(data.pbyGetBuffer(), static_cast<uint32_t>(size), nullptr);
    }
  }
  if (!result && error != nullptr) error->LightCopy(file.pclGetXError());
  return result;
}

// ---- Texts with a byte-order mark ----

int CDiskFile::bChargeTexteBOM(CXYString<wchar_t>& text, const wchar_t* name, UINT codePage, etxType* kind) {
  // Text and kind are reset before the open, so a file that cannot be opened leaves an empty text
  // and etxANSI.
  text.ReleaseDynStr();
  if (kind != nullptr) *kind = etxANSI;
  CDiskFile file;
  if (!file.bOpen(name, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return 0;
  return bChargeTexteBOMFromIXStream(text, &file, codePage, kind);
}

int CDiskFile::bChargeTexteBOMFromIXStream(CXYString<wchar_t>& text, IXStream* stream, UINT codePage,
                                           etxType* kind) {
  if (stream == nullptr) return 0;
  const int64_t size = stream->oGetSize();
  if (size < 0) return 0;
  // An empty stream succeeds with text and kind as the caller left them; bChargeTexteBOM has reset
  // both by then.
  if (size == 0) return 1;
  if (size > kLargestTransfer) {
    errno = EFBIG;
    stream->pclGetXError()->SetErrorLevel(XEL_ERROR);
    stream->pclGetXError()->SetSystemErrorParam(EFBIG);
    return 0;
  }
  CSimpleBuffer bytes;
  if (!bytes.SetSize(static_cast<size_t>(size))) {
    stream->pclGetXError()->SetErrorNoMemory();
    return 0;
  }
  // Reads from offset 0, wherever the stream stood, because the size counts from the beginning.
  if (!stream->bRead(int64_t{0}, bytes.pGetData(), static_cast<uint32_t>(size), nullptr)) return 0;
  return bChargeTexteBOMFromBuffer(text, static_cast<BYTE*>(bytes.pGetData()), static_cast<size_t>(size),
                                   codePage, kind);
}

// A byte-order mark decides first; without one, bytes that form valid UTF-8 are taken as such, and
// only the rest use the caller's code page. `bytes` is writable because big-endian text is swapped
// in place, which changes the caller's buffer.
int CDiskFile::bChargeTexteBOMFromBuffer(CXYString<wchar_t>& text, BYTE* bytes, size_t length, UINT codePage,
                                         etxType* kind) {
  etxType found = etxANSI;
  size_t skip = 0;
  if (bytes == nullptr) length = 0;
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    // The mark is swapped along with the text: FE FF 00 41 becomes FF FE 41 00, and after the skip
    // of 2 the unit is 0x0041, an A. An odd last byte is left as it is.
    for (size_t i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
    found = etxUTF16;
    skip = 2;
  } else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    found = etxUTF16;
    skip = 2;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    found = etxUTF8;
    codePage = 65001;
    skip = 3;
  } else if (length <= INT_MAX &&
             UTF8Valide(reinterpret_cast<const char*>(bytes), static_cast<int>(length))) {
    found = etxUTF8;
    codePage = 65001;
  }
  // The kind is stored before the conversion, so it is set even when a later step returns 0.
  if (kind != nullptr) *kind = found;
  text.ReleaseDynStr();
  const size_t rest = length - skip;
  if (found == etxUTF16) {
    // An odd last byte is dropped: 7 bytes give 3 units.
    const size_t units = rest / 2;
    if (units == 0) return 1;
    if (units > static_cast<size_t>(INT_MAX)) return 0;
    // The units may lie at any address: read them through an aligned copy.
    CSimpleBuffer aligned(bytes + skip, units * 2);
    if (aligned.pGetData() == nullptr) return 0;
    text.nAffecteUTF16(static_cast<const unsigned short*>(aligned.pGetData()), static_cast<int>(units));
    return 1;
  }
  if (rest == 0) return 1;
  if (rest > static_cast<size_t>(INT_MAX)) return 0;
  const char* source = reinterpret_cast<const char*>(bytes + skip);
  // The first call only counts the characters. The source length is given explicitly, so the bytes
  // need no terminator and none is counted.
  const int count = MultiByteToWideChar(codePage, 0, source, static_cast<int>(rest), nullptr, 0);
  if (count <= 0) return 1;
  if (text.nSetLength(count) != 0) return 0;
  const int written =
      MultiByteToWideChar(codePage, 0, source, static_cast<int>(rest), text.pszGetBuffer(), count);
  text.SetUtilLength(written > 0 ? written : 0);
  return 1;
}

// ---- The buffered wide line reader ----

const wchar_t* CDiskFile::pszReadLine(wchar_t* buffer, int capacity, CTString* overflow,
                                      const wchar_t* separator) {
  // Returns the next line without its terminator, from a block kept in the object between calls;
  // the file's offset therefore runs ahead of the lines returned. The text a\r\nb\n\nc gives "a",
  // "b", "", "c" and then null. Null also stands for a failed read or allocation.
  if (buffer == nullptr || capacity < 1) return nullptr;
  buffer[0] = 0;
  if (m_pszLineBuffer == nullptr) {
    // The extra character holds the zero written after each block.
    m_pszLineBuffer = static_cast<wchar_t*>(XMALLOC_pNew_((kLineBlockChars + 1) * sizeof(wchar_t)));
    if (m_pszLineBuffer == nullptr) return nullptr;
    m_pszLineCursor = m_pszLineEnd = m_pszLineBuffer;
  }
  // A null or empty separator selects the search for CR, LF or CR LF; with any other, those
  // characters stay in the line as text.
  const size_t separatorLength = separator != nullptr ? wcslen(separator) : 0;
  CTString line;
  bool gathered = false;
  bool afterCR = false;  // the previous block ended with a CR: an LF may follow
  for (;;) {
    if (m_pszLineCursor == m_pszLineEnd) {
      uint32_t got = 0;
      if (!bRead(m_pszLineBuffer, kCopyBlock, &got)) return nullptr;
      // A partial character at the end stays in the file.
      if (got % sizeof(wchar_t) != 0 && !bSeek(-static_cast<int64_t>(got % sizeof(wchar_t)), eSEEK_CURRENT))
        return nullptr;
      m_pszLineCursor = m_pszLineBuffer;
      m_pszLineEnd = m_pszLineBuffer + got / sizeof(wchar_t);
      *m_pszLineEnd = 0;
      if (m_pszLineCursor == m_pszLineEnd) {
        // At the end of the file, `gathered` tells a last line without a terminator, which is
        // returned even if empty, from no line at all.
        if (!gathered) return nullptr;
        break;
      }
    }
    gathered = true;
    const size_t available = static_cast<size_t>(m_pszLineEnd - m_pszLineCursor);
    if (afterCR) {
      afterCR = false;
      // The CR that closed the previous block has already ended the line; an LF here is its second
      // half and is skipped, while any other character stays for the next call.
      if (*m_pszLineCursor == L'\n') {
        ++m_pszLineCursor;
        break;
      }
      break;
    }
    size_t text = available;
    size_t lineEnd = 0;
    if (separatorLength != 0) {
      // A separator split between two blocks is found in the gathered line.
      const long before = line.nTaille();
      line.Add(m_pszLineCursor, static_cast<int>(available));
      const wchar_t* all = line.pszGet();
      // The search steps back just far enough for a separator that began in an earlier block. With
      // 10 characters gathered before and a separator of 3, it starts at 8; a hit there consumes 8
      // + 3 - 10 = 1 character of this block.
      const long from =
          before >= static_cast<long>(separatorLength) ? before - static_cast<long>(separatorLength) + 1 : 0;
      const wchar_t* hit = wcsstr(all + from, separator);
      if (hit == nullptr) {
        m_pszLineCursor = m_pszLineEnd;
        continue;
      }
      const long at = static_cast<long>(hit - all);
      // Characters of this block after the separator go back to the buffer.
      const long used = at + static_cast<long>(separatorLength) - before;
      m_pszLineCursor += used;
      // `all` points into `line`, so the part before the separator is copied out before `line` is
      // replaced.
      CTString kept(all, at);
      line.Transfert(kept);
      break;
    }
    if (const wchar_t* cr = wmemchr(m_pszLineCursor, L'\r', available); cr != nullptr) {
      text = static_cast<size_t>(cr - m_pszLineCursor);
      // A CR in the last place of the block leaves open whether an LF follows, so the loop goes on
      // to the next block instead of ending the line here.
      if (text + 1 == available) {
        afterCR = true;
        lineEnd = 1;
      } else {
        lineEnd = cr[1] == L'\n' ? 2 : 1;
      }
    } else if (const wchar_t* lf = wmemchr(m_pszLineCursor, L'\n', available); lf != nullptr) {
      text = static_cast<size_t>(lf - m_pszLineCursor);
      lineEnd = 1;
    }
    line.Add(m_pszLineCursor, static_cast<int>(text));
    m_pszLineCursor += text + lineEnd;
    if (lineEnd != 0 && !afterCR) break;
  }
  const long length = line.nTaille();
  // One place is needed for the terminator: with a capacity of 80, a line of 79 characters fits,
  // and one of 80 goes to `overflow` or, without it, is cut to 79.
  if (length < capacity) {
    wmemcpy(buffer, line.pszGet(), static_cast<size_t>(length));
    buffer[length] = 0;
    return buffer;
  }
  if (overflow != nullptr) {
    // The result then points into `overflow`, not `buffer`, which stays an empty text; it is valid
    // only as long as the caller keeps `overflow` unchanged.
    overflow->Transfert(line);
    return overflow->pszGet();
  }
  wmemcpy(buffer, line.pszGet(), static_cast<size_t>(capacity) - 1);
  buffer[capacity - 1] = 0;
  return buffer;
}
