// Framework files: the files of the framework family (projects, windows,
// reports, message modules, ...) begin with a common 20-byte header that
// names their kind with a file type identifier.
//
// COVFile is the file object that writes this header when it creates such a
// file and checks it when it opens one. The fields hold the values of the
// header last read or written; before a header is read, the file type is the
// one the caller expects (0: any).
//
// Header errors are recorded in the stream's error object at level 3 with
// system error 0, a numbered message and the file name as item EIT_SRCFILE.
#pragma once

#include <cstdint>

#include "hostvalues/XFile.h"

class COVFile : public CXFile {
 public:
  // The header as stored, little-endian, at the offset the caller gives.
  struct _stENTETE_FICHIER_ORVANE {
    uint8_t abySignature[4];  // 'K', 'V', 'R', 0
    uint32_t dwHeaderSize;    // what follows starts this many bytes after the header's offset
    uint32_t dwFileType;
    uint16_t wRevision;
    uint8_t byVersion;
    uint8_t byCodeProduit;
    uint16_t wFormat;
    uint16_t wReserved;
  };
  static_assert(sizeof(_stENTETE_FICHIER_ORVANE) == 20);

  static constexpr uint32_t kHeaderSize = 20;
  static constexpr uint8_t kVersion = 22;
  // The window type that also accepts the window types of every product.
  static constexpr uint32_t kAnyWindowType = 0x20001;

  struct TryOpen {
    enum EModeOuverture : int {
      eREWIND = 0,      // after the header check the stream is back at offset 0
      eAFTERHEADER = 1  // a recognised header is left read
    };
  };

  // The product code written into new headers; 0, and no operation of this
  // system changes it.
  static uint8_t ms_byCodeProduitCourant;

  // `expectedType`: the file type that an open accepts (0: any).
  explicit COVFile(uint32_t expectedType = 0) : m_dwFileType(expectedType) {}

  // Opens through CXFile::bOpen, then writes the header at offset 0 (format
  // `format`) when the open made the file (creation eCREATE_ALWAYS, or
  // eCREATE_OPENALWAYS on a file that was missing) or `forceHeader` is set,
  // else reads and checks it. A failed header step closes the file.
  int bOpenEx(const wchar_t* name, eFORMAT format, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
              int forceHeader);
  int bOpen(const wchar_t* name, eFORMAT format, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag) {
    return bOpenEx(name, format, access, share, creation, flag, 0);
  }
  int bReopen(eFORMAT format, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag);
  // Opens read only, existing only; a file whose first 20 bytes are a valid
  // header gets its fields stored, any other file counts as plain (type 0)
  // and is left at offset 0. 0 only when the open, the read or a seek fails.
  int bTryOpen(const wchar_t* name, TryOpen::EModeOuverture mode, eSHARE share);

  // Reads the header at *offset and moves *offset and the stream past it
  // (by the stored header size). A header that is short, of another signature, of a type
  // this object does not accept, of a size below 20 or beyond the end of
  // the file is refused.
  virtual int bReadHeader(long* offset);
  virtual int bWriteHeader(long* offset);
  // Fills `header` (null: one of its own) from this object and writes it at
  // *offset; *offset moves past it.
  virtual int bWriteHeaderEx(long* offset, _stENTETE_FICHIER_ORVANE* header);
  // Whether a file of `type` may be opened: the type expected.
  virtual int _vbAutoriseIdFichier(unsigned type) { return type == m_dwFileType; }

  uint32_t dwGetFileType() const { return m_dwFileType; }
  uint8_t byGetCodeProduit() const { return m_byCodeProduit; }
  uint16_t wGetVersion() const { return m_wVersion; }
  uint16_t wGetRevision() const { return m_wRevision; }
  uint32_t dwGetHeaderSize() const { return m_dwHeaderSize; }
  uint16_t wGetFormat() const { return m_wFormat; }

  // The product code at offset 15 of an existing file; 0 when it cannot be
  // read. The signature is not checked.
  static uint8_t byGetCodeProduit(const wchar_t* name);
  // The file type of a framework file: 0xFFFFFFFF when the name (when
  // given) cannot be opened on the stream, 0 when the first 20 bytes cannot
  // be read or are not a framework header; a type 0x70002 file named with
  // the extension "ftx" (any case) gives 0x70006.
  static uint32_t dwIdFichierInconnu(IXStream* stream, const wchar_t* name);
  static uint32_t dwIdFichierInconnu(const wchar_t* name);
  static int bIdReconnu(uint32_t type);
  static int s_bIsProjet(uint32_t type);
  static int s_bTypeFenetreToutProduit(uint32_t type, const wchar_t* name);
  static int s_bTypeCompatible(uint32_t fileType, uint32_t wantedType, const wchar_t* name);
  static uint32_t s_dwMigreTypeFenetreMobile(uint32_t type);
  static const wchar_t* s_pszVerNomProduit(int code);

 protected:
  // Resets the stream's error object and records a header error: debug
  // text `debug` (already formatted), message `messageId` with the file
  // name (and `version` first for message 28555).
  void _RecordHeaderError(const wchar_t* debug, unsigned messageId);
  // The file's size, -1 when it cannot be read.
  int64_t _oFileSize() { return oGetSize(); }

  uint32_t m_dwFileType;
  uint8_t m_byCodeProduit = 0;
  uint16_t m_wVersion = 0;
  uint16_t m_wRevision = 0;
  uint32_t m_dwHeaderSize = 0;
  uint16_t m_wFormat = 0;
  uint16_t m_wReserved = 0;

 private:
  // Writes or reads the header at offset 0 as bOpenEx and bReopen decide.
  int _bHeaderAfterOpen(bool write);
  void _StoreHeader(const _stENTETE_FICHIER_ORVANE& header);
};
