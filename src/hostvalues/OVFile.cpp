/*
 * Writes, checks and recognises the header at the front of framework files. bOpenEx and bReopen
 * work out whether the open made the file, and _bHeaderAfterOpen then writes or reads the header
 * at offset 0, closing the file if that fails. Both directions keep the header's fields in the
 * object through _StoreHeader, and a short or refused header is reported through
 * _RecordHeaderError. The static functions work without a COVFile object: they peek at a file's
 * header or classify type and product numbers.
 */
#include "hostvalues/OVFile.h"
#include "runtime/CrtCompat.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "hostvalues/DiskFile.h"
#include "runtime/ModuleInfo.h"
#include "runtime/UTF8Text.h"
#include "runtime/WinPrintf.h"
#include "runtime/XError.h"

namespace {

constexpr uint8_t kSignature[4] = {'K', 'V', 'R', 0};

// The signature read as a little-endian 32-bit number, for the debug text.
constexpr uint32_t kSignatureNumber = 0x0052564Bu;

bool HasSignature(const uint8_t* bytes) { return std::memcmp(bytes, kSignature, sizeof kSignature) == 0; }

// The window types that every product opens, mobile counterparts included.
bool IsWindowTypeOfEveryProduct(uint32_t type) {
  // 258 to 261 are the mobile counterparts that s_dwMigreTypeFenetreMobile maps to 2, 8, 18 and
  // 20.
  return type == 2 || type == 8 || type == 18 || type == 20 || (type >= 258 && type <= 261);
}

// Whether a file exists (its name may not be reachable for another reason).
bool Exists(const wchar_t* name) {
  const CUTF8Text path(name);
  return path.psz() != nullptr && access(path.psz(), F_OK) == 0;
}

}  // namespace

uint8_t COVFile::ms_byCodeProduitCourant = 0;

void COVFile::_RecordHeaderError(const wchar_t* debug, unsigned messageId) {
  CXError* error = pclGetXError();
  // Without an error object nothing is recorded; the callers still return 0.
  if (error == nullptr) return;
  const wchar_t* name = pszGetName() != nullptr ? pszGetName() : L"";
  error->RAZ();
  error->InitModInfo(&gstMyModuleInfo76, 1);
  error->SetErrorLevel(XEL_ERROR);
  error->SetSystemErrorParam(0);
  error->AddDebugMessageNoFormat(debug);
  if (messageId == 28555) {
    error->AddUserMessageFirst(&gstMyModuleInfo76, messageId, L"22.0", name);
  } else {
    error->AddUserMessageFirst(&gstMyModuleInfo76, messageId, name);
  }
  error->AddInfo(EIT_SRCFILE, name);
}

void COVFile::_StoreHeader(const _stENTETE_FICHIER_ORVANE& header) {
  m_wRevision = header.wRevision;
  m_wVersion = header.byVersion;
  m_byCodeProduit = header.byCodeProduit;
  m_wFormat = header.wFormat;
  m_wReserved = header.wReserved;
  m_dwHeaderSize = header.dwHeaderSize;
}

int COVFile::bWriteHeader(long* offset) { return bWriteHeaderEx(offset, nullptr); }

int COVFile::bWriteHeaderEx(long* offset, _stENTETE_FICHIER_ORVANE* header) {
  _stENTETE_FICHIER_ORVANE own;
  if (header == nullptr) header = &own;
  // kAnyWindowType only says what an open accepts and is not written to a file: a new file gets
  // type 2, and the object keeps that type from here on.
  if (m_dwFileType == kAnyWindowType) m_dwFileType = 2;
  std::memcpy(header->abySignature, kSignature, sizeof kSignature);
  header->dwHeaderSize = kHeaderSize;
  header->dwFileType = m_dwFileType;
  header->wRevision = 0;
  header->byVersion = kVersion;
  header->byCodeProduit = ms_byCodeProduitCourant;
  header->wFormat = m_wFormat;
  header->wReserved = 0;
  // The fields are stored before the write, so they describe the new header even when the seek or
  // the write fails.
  _StoreHeader(*header);
  uint32_t written = 0;
  if (!bSeek(*offset, eSEEK_BEGIN) || !bWrite(header, kHeaderSize, &written)) return 0;
  // A write can succeed with fewer bytes than asked. That counts as a failure, and *offset is left
  // where it was.
  if (written < kHeaderSize) {
    wchar_t debug[96];
    snwprintfWin(debug, 96, L"##(IXStream)-A ecrire=<%u>, ecrit=<%u>##", kHeaderSize, written);
    _RecordHeaderError(debug, 28009);
    return 0;
  }
  *offset += kHeaderSize;
  return 1;
}

int COVFile::bReadHeader(long* offset) {
  _stENTETE_FICHIER_ORVANE header;
  std::memset(&header, 0xCD, sizeof header);
  uint32_t read = 0;
  if (!bSeek(*offset, eSEEK_BEGIN) || !bRead(&header, kHeaderSize, &read)) return 0;
  wchar_t debug[128];
  if (read < kHeaderSize) {
    // A short header is refused, never completed with filler.
    snwprintfWin(debug, 128, L"##(IXStream)-A lire=<%u>, lu=<%u>##", kHeaderSize, read);
    _RecordHeaderError(debug, 28011);
    return 0;
  }
  if (!HasSignature(header.abySignature)) {
    uint32_t signature;
    std::memcpy(&signature, header.abySignature, sizeof signature);
    snwprintfWin(debug, 128, L"##(COVFile)-Signature geree=<%u>, signature lue=<%u>##", kSignatureNumber,
                 signature);
    _RecordHeaderError(debug, 28555);
    return 0;
  }
  // The fields are stored before the type and size checks, so after a refusal the getters still
  // tell what the file held.
  _StoreHeader(header);
  const uint32_t type = header.dwFileType;
  // An object that expects any type, or any window, takes on the type it finds. After reading a
  // 259 under kAnyWindowType it expects 259, and a later read with the same object is held to
  // that.
  if (m_dwFileType == 0 || (m_dwFileType == kAnyWindowType && IsWindowTypeOfEveryProduct(type))) {
    m_dwFileType = type;
  } else if (!_vbAutoriseIdFichier(type)) {
    snwprintfWin(debug, 128, L"##(COVFile)-Type demande=<%u>, type lu=<%u>##", m_dwFileType, type);
    _RecordHeaderError(debug, 28259);
    return 0;
  }
  const int64_t size = _oFileSize();
  // The stored size may exceed 20, and the extra bytes are then skipped, but it must stay within
  // the file: at offset 0 of a 100-byte file, 100 passes and 101 is refused. The sum is made in 64
  // bits, so a stored size near the 32-bit limit cannot wrap round to a small one.
  if (header.dwHeaderSize < kHeaderSize || size < 0 || *offset + int64_t{header.dwHeaderSize} > size) {
    snwprintfWin(debug, 128, L"##(COVFile)-Taille entete attendue=<%u>, Taille entete lue=<%u>##",
                 kHeaderSize, header.dwHeaderSize);
    _RecordHeaderError(debug, 28011);
    return 0;
  }
  *offset += header.dwHeaderSize;
  // What follows the header is read from there.
  return bSeek(*offset, eSEEK_BEGIN);
}

int COVFile::_bHeaderAfterOpen(bool write) {
  long offset = 0;
  if (write ? bWriteHeader(&offset) : bReadHeader(&offset)) return 1;
  // The open itself succeeded, so the file must be closed here before the failure is returned.
  Close();
  return 0;
}

int COVFile::bOpenEx(const wchar_t* name, eFORMAT format, eACCESS access, eSHARE share, eCREATE creation,
                     eFLAG flag, int forceHeader) {
  int created = 0;
  // errno is cleared first because a successful call need not reset it; an old EEXIST would make a
  // new file look like an existing one.
  errno = 0;
  if (!CXFile::bOpen(name, access, share, creation, flag, &created)) return 0;
  // A stream tells an existing file by errno EEXIST.
  const bool existed = errno == EEXIST;
  // With eCREATE_OPENALWAYS either sign of a new file is enough: `created` set, or errno not
  // EEXIST. Only `created` at 0 together with EEXIST leads to reading the header.
  const bool made =
      creation == eCREATE_ALWAYS || (creation == eCREATE_OPENALWAYS && (created != 0 || !existed));
  const bool write = made || forceHeader != 0;
  // The caller's format matters only for a header about to be written; otherwise m_wFormat comes
  // from the file.
  if (write) m_wFormat = static_cast<uint16_t>(format);
  return _bHeaderAfterOpen(write);
}

int COVFile::bReopen(eFORMAT format, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag) {
  errno = 0;
  if (!CXFile::bReopen(access, share, creation, flag)) return 0;
  // This open gives no `created` result, so errno alone tells a new file from an existing one.
  const bool write = creation == eCREATE_ALWAYS || (creation == eCREATE_OPENALWAYS && errno != EEXIST);
  if (write) m_wFormat = static_cast<uint16_t>(format);
  return _bHeaderAfterOpen(write);
}

int COVFile::bTryOpen(const wchar_t* name, TryOpen::EModeOuverture mode, eSHARE share) {
  if (!CXFile::bOpen(name, eACCESS_READ, share, eCREATE_EXISTING, eFLAG_NONE, nullptr)) return 0;
  _stENTETE_FICHIER_ORVANE header;
  uint32_t read = 0;
  if (!bRead(&header, kHeaderSize, &read)) return 0;
  if (read == kHeaderSize && HasSignature(header.abySignature) && header.dwHeaderSize >= kHeaderSize) {
    _StoreHeader(header);
    m_dwFileType = header.dwFileType;
    // With eAFTERHEADER the stream stays at byte 20, even if the stored header size is larger,
    // since only the fixed part was read.
    return mode != TryOpen::eREWIND || bSeek(0, eSEEK_BEGIN);
  }
  m_dwFileType = 0;
  return bSeek(0, eSEEK_BEGIN);
}

uint8_t COVFile::byGetCodeProduit(const wchar_t* name) {
  if (name == nullptr || !Exists(name)) return 0;
  CDiskFile file;
  _stENTETE_FICHIER_ORVANE header;
  if (!file.bOpen(name, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr) ||
      !file.bRead(&header, kHeaderSize, nullptr)) {
    return 0;
  }
  return header.byCodeProduit;
}

// With a null name the stream must already be open. The read names offset 0 itself, so the current
// position does not matter, and the stream is not closed here.
uint32_t COVFile::dwIdFichierInconnu(IXStream* stream, const wchar_t* name) {
  if (stream == nullptr) return 0xFFFFFFFFu;
  if (name != nullptr &&
      !stream->bOpen(name, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr)) {
    return 0xFFFFFFFFu;
  }
  _stENTETE_FICHIER_ORVANE header;
  if (!stream->bRead(int64_t{0}, &header, kHeaderSize, nullptr) || !HasSignature(header.abySignature))
    return 0;
  if (header.dwFileType == 0x70002) {
    const wchar_t* path = stream->pszGetName();
    const wchar_t* dot = path != nullptr ? wcsrchr(path, L'.') : nullptr;
    // The last dot must come after the last slash: in "a.b/model" it belongs to a directory name
    // and there is no extension. The path is the stream's own, so this also works when `name` is
    // null.
    if (dot != nullptr && wcschr(dot, L'/') == nullptr && wcscasecmp(dot, L".ftx") == 0) return 0x70006;
  }
  return header.dwFileType;
}

uint32_t COVFile::dwIdFichierInconnu(const wchar_t* name) {
  CDiskFile file;
  return dwIdFichierInconnu(&file, name);
}

int COVFile::bIdReconnu(uint32_t type) {
  static const struct {
    uint32_t first;
    uint32_t last;
  } known[] = {{1, 0x10007},         {0x60001, 0x60001},   {0x70001, 0x70006},   {0x80001, 0x80002},
               {0xA0001, 0xA0001},   {0xB0001, 0xB0005},   {0xC0001, 0xC0005},   {0xD0001, 0xD0007},
               {0xE0001, 0xE0003},   {0xF0001, 0xF0002},   {0x100001, 0x100002}, {0x110001, 0x110006},
               {0x120001, 0x120001}, {0x130001, 0x130001}, {0x160001, 0x160001}};
  // Both ends of a range are included. The first one covers 2, 258 and 0x10001 alike, while
  // kAnyWindowType (0x20001) falls between two ranges and gives 0.
  for (const auto& range : known) {
    if (type >= range.first && type <= range.last) return 1;
  }
  return 0;
}

int COVFile::s_bIsProjet(uint32_t type) {
  return type == 1 || type == 0x101 || type == 0x1001 || type == 0x10001;
}

int COVFile::s_bTypeFenetreToutProduit(uint32_t type, const wchar_t* /*name*/) {
  return IsWindowTypeOfEveryProduct(type) ? 1 : 0;
}

int COVFile::s_bTypeCompatible(uint32_t fileType, uint32_t wantedType, const wchar_t* /*name*/) {
  if (fileType == wantedType) return 1;
  // The match runs one way: a file of type 258 suits a wanted 2, but a file of type 2 does not
  // suit a wanted 258.
  return (wantedType == 2 || wantedType == 8 || wantedType == 18 || wantedType == 20) &&
         s_dwMigreTypeFenetreMobile(fileType) == wantedType && fileType != wantedType;
}

uint32_t COVFile::s_dwMigreTypeFenetreMobile(uint32_t type) {
  switch (type) {
    case 258:
      return 2;
    case 259:
      return 8;
    case 260:
      return 18;
    case 261:
      return 20;
    default:
      return type;
  }
}

// Any code without a case of its own, 0 included, gets the general name. The texts are literals,
// so the caller must not free them.
const wchar_t* COVFile::s_pszVerNomProduit(int code) {
  switch (code) {
    case 6:
      return L"OV Mobile Studio";
    case 15:
      return L"OV Web Studio";
    case 20:
      return L"OV Server Studio";
    case 30:
      return L"OV Cloud Studio";
    default:
      return L"OV Studio";
  }
}
