// CGVConvertVariant: the value object through which every single value
// passes between the server and the host.
//
// It is a value holder (GVVariant.h) that also knows
//  - where its bytes live (its kind): in its own host value (kind 1), not
//    read yet (2, a result column the statement has not fetched), in a
//    buffer inside a host-layout record (3: the column's item of the current
//    record, lent), at an address a caller lends (4), or in a zero-filled
//    buffer of its own (5);
//  - the two descriptions of its column: the database's own and the
//    host's; the host item's type chooses the host type and the layout of
//    dates and times in the buffer;
//  - the connection whose code pages convert its texts.
//
// In a buffer (kinds 3 to 5) wide text is UTF-16LE with a 16-bit zero (the
// form of a Unicode item in the host-layout record; characters above U+FFFF
// as surrogate pairs); a kind-1 value holds the platform's wide characters.
// Every text written into a buffer keeps a terminator.
//
// Failures: a conversion that fails records user error 53 on the value's
// error collector, answers 0 and leaves the value as it was (only an unread
// value has become read). Nothing here throws.
//
// Ownership: one internal count on the error collector for the value's
// life; one external count on each item description while held. The
// connection is referred to without a count: it must outlive the value.
// A kind-3 value must not outlive the record whose bytes it lends.
// Concurrency: none; callers hold the process-wide lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/GVOwnItem.h"
#include "model/GVVariant.h"
#include "runtime/XYString.h"

class IGVItemDescription;

// g_bReadIntegerText's reading of a text it does not read by its loop.
bool g_bReadLongIntegerText(const char* text, unsigned long n, long long* out);

// A decimal integer's text read whole as std::from_chars reads it into a
// long long ([-]digits, nothing else): up to 18 digits (no overflow
// possible) by a plain loop, a longer one by from_chars. False for any
// other text or a number beyond 64 bits. Inline: every integer of every
// fetched row is read so.
inline bool g_bReadIntegerText(const char* text, unsigned long n, long long* out) {
  const bool negative = n > 0 && text[0] == '-';
  const unsigned long from = negative ? 1 : 0;
  if (n == from || n - from > 18) return g_bReadLongIntegerText(text, n, out);
  long long read = 0;
  for (unsigned long i = from; i < n; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    read = read * 10 + digit;
  }
  *out = negative ? -read : read;
  return true;
}

// Where a conversion variant's bytes live.
enum eGVVARTYPE : int {
  GV_VARTYPE_UNSET = 0,
  GV_VARTYPE_ANY = 1,
  GV_VARTYPE_UNREAD = 2,
  GV_VARTYPE_ZBRECORD = 3,
  GV_VARTYPE_LENT = 4,
  GV_VARTYPE_BUFFER = 5,
};

class CGVConvertVariant : public CGVVariant {
 public:
  // A length meaning "up to the terminator".
  static constexpr unsigned long kToTerminator = static_cast<unsigned long>(-1);

  // Kind 0; one internal count on `error` (may be null); the connection is
  // referred to without a count (may be null: the host code page is then
  // the process's).
  CGVConvertVariant(CGVError* error, CGVConnectionDescription* connection);
  ~CGVConvertVariant() override;

  // ---- Overrides of the value holder (same slots) ----
  BOOL vbChangeKSType(unsigned short type, int flag) override;
  BOOL vbGetValue(CAny* target) override;
  BOOL vbIsEmpty() override { return m_eVarType == GV_VARTYPE_UNSET; }
  const void* vpGetData() override { return pGetData(); }
  size_t vnGetSize() override { return nGetSize(); }
  CGVConnectionDescription* pclGetCnx() override { return m_pclCnx; }
  // ---- Its own overridable steps ----
  virtual BOOL _bConvertDataToZB() { return TRUE; }
  virtual BOOL _bConvertDataToDB() { return TRUE; }
  virtual BOOL _bInitBufferDB_Ptr();
  virtual BOOL _bInitBufferDB_Any();
  virtual BOOL _bInitTypeBind() { return TRUE; }

  // ---- Kinds and descriptions ----
  eGVVARTYPE eGetVarType() const { return m_eVarType; }
  unsigned short nGetKSType() const { return m_clValue.nGetTypeCode(); }
  BOOL bIsNull() const { return m_clValue.bIsNull(); }
  void ResetVariant() { _SetVarType(GV_VARTYPE_UNSET); }
  // Kind 1 of host type `type`; used and buffer size `size`.
  void InitTypeVariantAny(unsigned short type, unsigned long size);
  // InitTypeVariantAny(type, size) then SetItemDesc(host, database), for a
  // value made again for the same column: descriptions it already holds are
  // kept (their counts neither let go nor taken again).
  void InitTypeVariantAny(unsigned short type, unsigned long size, IGVItemDescription* host,
                          IGVItemDescription* database);
  // InitTypeVariantAny(type, size, host, database) then bSetValue(&value).
  // The first step is left out when it would change nothing but empty the
  // value the second replaces: the holder is of kind 1 with those sizes
  // and descriptions, no buffer and no database side, and holds a value of
  // the host type that step gives, which is `value`'s (not NULL).
  BOOL bRefillAny(unsigned short type, unsigned long size, IGVItemDescription* host,
                  IGVItemDescription* database, const CAny& value);
  // Kind `kind` of host type `type` on `size` bytes at `address` (kinds 3
  // and 4) or on an own zero-filled buffer of `size` bytes (kind 5, the
  // address ignored). 0 when the own buffer cannot be allocated.
  BOOL bInitTypeVariant(eGVVARTYPE kind, unsigned char* address, unsigned long size, unsigned short type);
  BOOL bInitTypeVariantBuffer(unsigned short type, unsigned long size);
  // Keeps the host and database descriptions (one external count each,
  // null clears); a new host description gives the value the host type of
  // its item type.
  void SetItemDesc(IGVItemDescription* host, IGVItemDescription* database);
  IGVItemDescription* piGetItemDescAnalyse() const { return m_piZBItem; }
  IGVItemDescription* piGetItemDescDatabase() const { return m_piDBItem; }
  // The item types of the database item, of the host item (0 when absent),
  // and the host's when not 0, else the database's. Inline: every value of
  // a fetched row asks them; an item of the driver's own class answers from
  // its field, any other through its slot.
  int eGVGetItemTypeDatabase() const { return ItemTypeOf(m_piDBItem); }
  int eGVGetItemTypeAnalyse() const { return ItemTypeOf(m_piZBItem); }
  int eGVGetItemType() const;
  // The host item's precision and scale for a decimal item, else the value
  // holder's answer.
  BOOL bGetDecimalInfo(int* precision, int* scale);
  // The host item's table and item name, else the database item's; null
  // without either.
  const wchar_t* pszGetTableName() const;
  const wchar_t* pszGetItemName() const;
  CGVError* pclGetError() const { return m_pclError; }

  // ---- Database side ----
  // Prepares the database side once; 0 for an unset value.
  BOOL bInitBufferDB();
  // Server text of code page `codePage` (GVCnvVariantServerText.cpp).
  BOOL bSetValueDB(const char* text, unsigned long n, unsigned int codePage);
  BOOL bSetValueDB(const wchar_t* text, unsigned long n);
  BOOL bSetValueFromDB(const wchar_t* text, unsigned long n);
  // Dates, times and date-times from the server's text, by its layout.
  BOOL _bSetValueDB_AndConvertToDate(const char* text, unsigned long n, unsigned int codePage);
  // The `n` bytes of a BIT column as the server sends them, most
  // significant first: a binary item takes the bytes with their count; a
  // boolean, integer or real the unsigned number they hold, refused (user
  // error 53, the value as it was) when it cannot hold it exactly; any
  // other host type that number through the host's cast.
  BOOL bSetBitsDB(const char* bytes, unsigned long n);
  // The server's UTF-8 text of `n` bytes of a column read as text: what
  // bSetValueDB(text, n, 65001) gives where it takes the text without the
  // code page's converter (a value of host type 16 that holds its own text,
  // a buffer of a wide text type, whose database side is ready, with a
  // well-formed text that fits; a value of host type 19 that holds its own
  // text, or a buffer of an ANSI text with room for `n` bytes, in code page
  // 1252): 1 when set; -1, the value as it was, where
  // bSetValueDB must decide (another kind, type, code page or state, NULL
  // or an empty text, a text that is not well formed or may not fit).
  int nPutUtf8Text(const char* text, unsigned long n);
  // A decimal number's text [-]digits[.digits] into a value of host type 13
  // or 10 (own value or buffer) without a host text or a cast
  // (GVCnvVariantDecimalText.cpp): 1 when set; 0 when the number needs more
  // digits than a host decimal holds (refused, never rounded); -1 for another
  // host type, kind or text, which the general path takes. Inline: every
  // DECIMAL of every fetched row is read so.
  int nSetDecimalText(const char* text, unsigned long n) {
    if (!_bHoldsAny() && !_bHoldsBuffer()) return -1;
    return nGetKSType() == KSTYPE_CY ? _nSetMoneyText(text, n) : _nSetDecimalNumberText(text, n);
  }

  // ---- Setters ----
  BOOL bSetValue(const CAny* source);
  BOOL bSetValue(const unsigned char* bytes, unsigned long n);
  BOOL bSetValue(const wchar_t* text, unsigned long n);
  BOOL bSetValue(bool value);
  // ANSI text in the host code page.
  BOOL bSetValue(const char* text, unsigned long n);
  // Text of code page `codePage`, for a value of a text host type. `whole`
  // (a text read from the server): a text that the buffer cannot hold
  // whole is refused (_bRefuseLongerThanItem), never cut; otherwise the
  // buffer keeps what fits.
  BOOL _bSetValue(const char* text, unsigned long n, unsigned int codePage, bool whole = false);
  void SetNull();
  BOOL bLoadFile(const wchar_t* path, CGVError* error, int binary);
  // The `N` bytes of a fixed-size host value (a number, a date-time, an
  // amount) stored in a buffer of exactly that size (a record's item of the
  // value's host type) whose database side is ready: what bInitBufferDB()
  // followed by bSetValue(bytes, N) leaves there. False, nothing written,
  // for any other kind, size or state: the caller then takes those two.
  template <size_t N>
  bool bPutExactBytes(const void* bytes) {
    if ((m_eVarType != GV_VARTYPE_ZBRECORD && m_eVarType != GV_VARTYPE_BUFFER) || m_nDBState == 0 ||
        m_pbyBuffer == nullptr || m_nBufferSize != N)
      return false;
    std::memcpy(m_pbyBuffer, bytes, N);
    m_nUsedSize = N;
    _ClearFlags();
    return true;
  }

  // ---- Readers and comparisons ----
  BOOL bGetValue(CAny* target) { return vbGetValue(target); }
  // Hands the value over: `target` receives it without a copy (kinds 1 and
  // 2; other kinds copy it as bGetValue does) and the value becomes unset.
  // A wide text that `target` held alone is kept aside as room for the
  // next text read from the server (never shown: its characters are
  // overwritten whole); anything else it held is released.
  BOOL bTakeValue(CAny* target);
  // Hands the value over as bTakeValue does, for a caller that reads one
  // column row after row into one host value of the column's type: this
  // value keeps its kind and host type (no type set again for the next
  // read) and takes what `target` held, of that type, as room for its next
  // read (a text's buffer, a decimal object), NULL until then; what
  // `target` held of another type, or of a type whose objects may be
  // shared, is released and the value is made afresh. Any other kind or a
  // value without a host type: bTakeValue.
  BOOL bHandOver(CAny* target);
  // The server's UTF-8 text of `n` bytes (`text` null: NULL) written
  // straight into `target`, a caller's host value that already holds a
  // wide text (NULL or not): what bSetValueDB(text, n, 65001) into kind 1
  // of host type KSTYPE_DSTRW followed by bTakeValue(target) gives, without
  // passing through this value. The target's buffer is reused when it holds
  // it alone (else the kept room of bTakeValue); a text the target no
  // longer needs is kept as that room. 1 when set; -1, with `target` as it
  // was, where the general path must decide: another host type in `target`,
  // a text that is not well-formed UTF-8, no room.
  int nPutServerText(CAny* target, const char* text, unsigned long n);
  // The same with `room` (held alone, or none) as the kept room: for a
  // caller that keeps its own and needs no conversion variant for a text.
  static int g_nPutServerText(CAny* target, const char* text, unsigned long n, CXYString<wchar_t>* room);
  const void* pGetData();
  size_t nGetSize();
  int nCmp(const CGVConvertVariant* other);
  BOOL bEqualsGVVariant(const CGVConvertVariant* other);
  BOOL bCopyVariant(const CGVConvertVariant* other);
  // Whether bCopyVariant(source) writes over the value this one holds (kind 1
  // without a database side, of source's host type, from a source of kind
  // 1). Such a copy ends as a copy into an emptied value does, so a value
  // kept for copies need not be emptied before the next one.
  bool bCopiesOverInPlace(const CGVConvertVariant* source) const {
    return m_eVarType == GV_VARTYPE_ANY && source->m_eVarType == GV_VARTYPE_ANY && m_nDBState == 0 &&
           nGetKSType() == source->nGetKSType();
  }
  CGVConvertVariant* pclGetCloneVariant();

  // Records user error 53 for `source` (its host type, the value's item
  // type and its dump) at the given site of class 12.
  void _SetErrorConversionFailed(const CAny* source, int site);
  // The same for a text of `n` bytes or wide characters; always 0.
  // FALSE, with out of memory on the error object.
  BOOL _bNoMemory();
  // FALSE: out of memory when `result` is the host allocator's failure,
  // else the text refused (see _bRefuseText).
  BOOL _bTextNotMade(int result, const char* text, size_t n, int site);
  BOOL _bRefuseText(const char* text, size_t n, int site);
  BOOL _bRefuseWide(const wchar_t* text, size_t n, int site);
  // The same for `n` bytes, shown as a binary.
  BOOL _bRefuseBytes(const void* bytes, unsigned long n, int site);
  // A value read from the server `length` long (in `unit`: bytes or
  // UTF-16 units) that the buffer holds at most `most` of: user error
  // 760106 naming the item; always 0.
  BOOL _bRefuseLongerThanItem(unsigned long long length, unsigned long long most, const wchar_t* unit);
  // Whether a buffer of counted bytes (a binary item's) holds `n` bytes
  // read from the server whole; true for a value without such a buffer,
  // and for a buffer too small for the count (_bPutCountedBytes refuses
  // it). False after _bRefuseLongerThanItem.
  bool bCountedBytesFit(unsigned long n);

  // ---- The buffer (kinds 3 to 5; kind 1 once the database side is set) ----
  unsigned char* pbyGetBuffer() const { return m_pbyBuffer; }
  unsigned long nGetBufferSize() const { return m_nBufferSize; }
  unsigned long nGetUsedSize() const { return m_nUsedSize; }

 private:
  // An item's type (0 for none): an item of the driver's own class from its
  // field, any other through its slot.
  static int ItemTypeOf(IGVItemDescription* item) {
    if (item == nullptr) return GV_IT_EMPTY;
    if (CGVItemDescription* own = g_pclOwnItem(item)) return own->CGVItemDescription::eGVGetItemType();
    return item->eGVGetItemType();
  }
  // Kind `kind`, empty, no buffer; without descriptions unless `keepItems`.
  void _SetVarType(eGVVARTYPE kind, bool keepItems = false);
  BOOL _bInitBufferZB(unsigned char* address, unsigned long size);
  // Kind 2 becomes kind 1.
  void _MarkRead() {
    if (m_eVarType == GV_VARTYPE_UNREAD) m_eVarType = GV_VARTYPE_ANY;
  }
  bool _bHoldsAny() const { return m_eVarType == GV_VARTYPE_ANY || m_eVarType == GV_VARTYPE_UNREAD; }
  bool _bHoldsBuffer() const {
    return m_eVarType == GV_VARTYPE_ZBRECORD || m_eVarType == GV_VARTYPE_LENT || m_eVarType == GV_VARTYPE_BUFFER;
  }
  // The host code page of the connection (the process's without one).
  unsigned int _nGetHostCodePage() const;
  // Stores `n` bytes in the buffer, zeros after them; `room` bytes are
  // kept for a terminator.
  void _PutBytes(const void* bytes, unsigned long n, unsigned long room);
  // Stores `n` bytes in the buffer the way a binary item of a record holds
  // them: their 16-bit count, the bytes (as many as the buffer holds after
  // the count), zeros to the end. False, with nothing stored, for a buffer
  // of less than the count's two bytes.
  bool _bPutCountedBytes(const void* bytes, unsigned long n);
  // _bSetValue's ways for the server's UTF-8 (`count` or `n` bytes, at
  // least 1) that need no converter: into the text the value holds (host
  // type 16, kind 1), into the buffer's UTF-16 units, into the buffer of an
  // ANSI text in the host code page (1252 only: one pass, one byte a
  // character). True when set; false, the value as it was, for a text that
  // is not well formed or does not fit (or, for the last, another code
  // page): the converter then decides.
  bool _bPutUtf8InHeldText(const char* text, int count);
  bool _bPutUtf8InBuffer(const char* text, int count);
  bool _bPutUtf8InCodePage(const char* text, unsigned long n, unsigned int hostCodePage);
  // The same for the ANSI text that the value holds (host type 19, kind
  // 1), in code page 1252 only, written into the buffer it holds alone.
  bool _bPutUtf8InHeldAnsiText(const char* text, unsigned long n, unsigned int hostCodePage);
  // nSetDecimalText for host type 10: the amount counted from the digits;
  // for any other type: a host decimal from its digit form.
  int _nSetMoneyText(const char* text, unsigned long n);
  int _nSetDecimalNumberText(const char* text, unsigned long n);
  // A host value of another type than the value's, converted to it.
  BOOL _bSetValueOtherType(const CAny* source, unsigned short target);
  // Number text cast by the host into the value's type.
  BOOL _bSetNumberFromText(const wchar_t* text);

  CGVConnectionDescription* m_pclCnx = nullptr;
  IGVItemDescription* m_piDBItem = nullptr;
  IGVItemDescription* m_piZBItem = nullptr;
  eGVVARTYPE m_eVarType = GV_VARTYPE_UNSET;
  unsigned char* m_pbyBuffer = nullptr;
  unsigned long m_nUsedSize = 0;
  unsigned long m_nBufferSize = 0;
  unsigned long m_nDBLength = 0;
  int m_nBindType = 0;
  int m_nDBState = 0;
  CGVError* m_pclError = nullptr;
  // Room for the next server text read into a wide text, held alone: a
  // caller's previous text (bTakeValue, nPutServerText) or the buffer a
  // long text was decoded into before; null when none.
  CXYString<wchar_t> m_strSpare;
};
