/*
 * Gathers one connection's settings from the host's description and serves them to the open, the
 * error details and the quoting of names. The constructor takes the extended information, then
 * _ReadOptions picks the known options out of it and falls back on the host's own values for some.
 * A number out of range is only noted at that point; bCheckNumberOptions turns the note into an
 * error later. The client library's name and version are static and so common to all connections.
 * The name functions share _nQuotedLength, which finds where a quoted part ends.
 */
#include "driver/GVConnectionDescription.h"

#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>

#include "driver/GVError.h"
#include "hostvalues/DiskFile.h"
#include "model/GVMapConvertType.h"
#include "runtime/CodePageMaps.h"
#include "runtime/KeyedDigest.h"
#include "runtime/ModuleInfo.h"
#include "runtime/STR.h"
#include "runtime/StringParameter.h"
#include "runtime/UserErrors.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiModule.h"
#include "runtime/XErrorModule76.h"
#include "runtime/accesdllres.h"

int CGVConnectionDescription::m_gnCnxGenerator = 0;
CTString CGVConnectionDescription::m_csClientVersion;
CTString CGVConnectionDescription::m_csClientLibrary;
// g_bDecomposeVersion leaves a number alone when the version text has no part for it, so what is
// set here can remain.
int CGVConnectionDescription::m_nClientVersionMajor = -1;
int CGVConnectionDescription::m_nClientVersionMinor = 0;
int CGVConnectionDescription::m_nClientVersionRevision = 0;

namespace {

constexpr wchar_t kNullText[] = L"NULL";
constexpr wchar_t kInitialCatalog[] = L"Initial Catalog";
// The application name when neither the option nor the program gives one.
constexpr wchar_t kDefaultApplicationName[] = L"TAMSEL Orvane";

// Debug site of the diagnosis refusal.
constexpr int kSiteDiagnose = 3;
// Debug site of an option that holds no valid number, and the message that
// gives the range.
constexpr int kSiteInvalidOption = 4;
constexpr unsigned kMessageOptionNumber = 25895;
// The longest time-out in seconds: the client library counts milliseconds
// in an int.
constexpr long long kLongestTimeout = INT_MAX / 1000;

// A label of the native details: the module message, or its built-in text
// when the message cannot be found, followed by a space.
CTString DetailLabel(unsigned id, const wchar_t* builtIn) {
  wchar_t buffer[256];
  CTString label(DLLRES_nLoadString(&gstMyModuleInfo76, id, buffer, 256) > 0 ? buffer : builtIn);
  label.Add(L' ');
  return label;
}

void AddDetail(CXError* error, unsigned id, const wchar_t* builtIn, const wchar_t* value) {
  CTString line = DetailLabel(id, builtIn);
  line.Add(value);
  error->AddDebugMessageNoFormat(line.pszGet());
}

void AddNumberDetail(CXError* error, unsigned id, const wchar_t* builtIn, long value) {
  CTString number;
  number.SetI8(value);
  AddDetail(error, id, builtIn, number.pszGet());
}

// -1 adds no line, and -2 is written as UTF-16. 65001 is the Windows number of UTF-8; another code
// page appears by its number.
void AddCodePageDetail(CXError* error, unsigned id, const wchar_t* builtIn, int codePage) {
  if (codePage == -1) return;
  if (codePage == -2) {
    AddDetail(error, id, builtIn, L"UTF-16");
  } else if (codePage == 65001) {
    AddDetail(error, id, builtIn, L"UTF-8");
  } else {
    AddNumberDetail(error, id, builtIn, codePage);
  }
}

// The "%d" reading of a text: blanks, an optional sign, decimal digits.
// False (value untouched) when there is no digit; the value saturates at the
// bounds of int.
bool ReadDecimal(const wchar_t* text, int* value) {
  while (std::iswspace(static_cast<wint_t>(*text))) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  if (*text < L'0' || *text > L'9') return false;
  long long number = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    // Digits past INT_MAX are still consumed but no longer added, so number stays far inside long
    // long. For 99999999999 the first ten digits give 9999999999, the last is ignored and the
    // result is INT_MAX.
    if (number <= INT_MAX) number = number * 10 + (*text - L'0');
  }
  if (negative) number = -number;
  *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
  return true;
}

// A text of the identification: the host's text, or "NULL" for a null one.
const wchar_t* IdentificationText(const wchar_t* text) { return text == nullptr ? kNullText : text; }

// A secret or case-sensitive text of the identification: its keyed digest,
// or "NULL" for a null one.
void AddDigestText(CTString* out, const wchar_t* text) {
  if (text == nullptr) {
    out->Add(kNullText);
    return;
  }
  wchar_t digest[17];
  KeyedDigest_Hexa(text, digest);
  out->Add(digest);
}

}  // namespace

CGVConnectionDescription::CGVConnectionDescription(const wchar_t* identification, IGVConnectionDescription* host)
    : m_nCnxNumber(++m_gnCnxGenerator), m_piHost(host) {
  // This reference keeps the host alive as long as the description; the destructor gives it back.
  m_piHost->ExternalAddRef();
  _InitCodePageFromKS();
  m_clIdentification.Set(identification);
  m_clExtendedInfo.Set(m_piHost->pszGetExtendedInfo());
  // Needs m_clExtendedInfo and m_piHost set above. The default database is worked out after it,
  // from the same extended information.
  _ReadOptions();
  m_stErrorDataSource.Set(m_piHost->pszGetDataBase());
  m_stErrorUserName.Set(m_piHost->pszGetUserName());
  m_stErrorProvider.Set(m_piHost->pszGetProvider());
  // The temporary lives until the end of this statement, so its text is still there while Set
  // reads it.
  m_stErrorDefaultDataBase.Set(_DefaultDataBase().pszGet());
}

CGVConnectionDescription::~CGVConnectionDescription() {
  // Transactions are closed first, while the conversion map and the host reference still exist.
  _CloseTransactions();
  delete m_pclMapConvertType;
  m_pclMapConvertType = nullptr;
  m_piHost->nExternalRelease();
  m_piHost = nullptr;
}

void CGVConnectionDescription::_InitCodePageFromKS() {
  m_nHostCodePage = static_cast<int>(dwGetCodePageFromCharset(STR_nGetCurrentChangeCharset()));
}

// Returns false, with *value untouched, when the option is absent or empty, so that callers can
// fall back on another source. A value outside the range still returns true and is stored: for a
// time-out of 0 with the range 1 to 2147483, *value becomes 0 and the key, text and range are kept
// for bCheckNumberOptions.
bool CGVConnectionDescription::_bReadIntOption(const wchar_t* key, int* value, long long minimum,
                                               long long maximum) {
  CTString text;
  _bGetExtendedParameter(&text, key, 1);
  if (text.nTaille() == 0) return false;
  long long valid;
  // The widest bounds on both sides mean that the caller wants no check. Only the first invalid
  // option is kept; later ones do not replace it.
  if ((minimum != LLONG_MIN || maximum != LLONG_MAX) && m_clInvalidOption.nTaille() == 0 &&
      !g_bReadWholeNumber(text.pszGet(), minimum, maximum, &valid)) {
    m_clInvalidOption.Set(key);
    m_clInvalidOptionValue.Set(text.pszGet());
    m_llInvalidOptionMinimum = minimum;
    m_llInvalidOptionMaximum = maximum;
  }
  // This reading is lenient: 12abc gives 12 and a text without digits gives 0. wcstoll saturates
  // at the bounds of long long, then the result is clamped to int.
  const long long number = std::wcstoll(text.pszGet(), nullptr, 10);
  *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
  return true;
}

void CGVConnectionDescription::_ReadOptions() {
  // Time-outs are whole seconds from 1 up to what the client library can
  // count in milliseconds.
  if (!_bReadIntOption(L"OV Connection Timeout", &m_nConnectionTimeout, 1, kLongestTimeout))
    m_nConnectionTimeout = m_piHost->nGetConnectionTimeout();
  if (!_bReadIntOption(L"OV Command Timeout", &m_nCommandTimeout, 1, kLongestTimeout))
    m_nCommandTimeout = m_piHost->nGetCommandTimeout();
  // The result is ignored: without the option, m_nLockTimeout keeps the value it already has.
  _bReadIntOption(L"OV Lock Timeout", &m_nLockTimeout);

  CTString text;
  _bGetExtendedParameter(&text, L"OV Cache Size", 1);
  if (text.nTaille() > 0) {
    m_llCacheSize = std::wcstoll(text.pszGet(), nullptr, 10);
  } else if (m_piHost->nGetVersion() > 3) {
    // The host is asked for its cache size only when it reports a version above 3; otherwise
    // m_llCacheSize keeps its present value.
    m_llCacheSize = m_piHost->llGetCacheSize();
  }

  _bGetExtendedParameter(&text, L"OV Cursor Location", 1);
  if (text.nTaille() > 0) {
    // A text other than these two selects the default, and the host's cursor options are then not
    // consulted.
    m_eCursorLocation = text.bEstEgalI(L"SERVER")   ? GV_CURSORLOCATION_SERVER
                        : text.bEstEgalI(L"CLIENT") ? GV_CURSORLOCATION_CLIENT
                                                    : GV_CURSORLOCATION_DEFAULT;
  } else {
    const long options = m_piHost->lGetCursorOptions();
    // The server bit wins when the host sets both.
    m_eCursorLocation = (options & GV_CURSOROPTION_SERVER) != 0   ? GV_CURSORLOCATION_SERVER
                        : (options & GV_CURSOROPTION_CLIENT) != 0 ? GV_CURSORLOCATION_CLIENT
                                                                  : GV_CURSORLOCATION_DEFAULT;
  }

  _bReadIntOption(L"OV Unicode Support", &m_bUnicodeSupport, 0, 1);

  struct STextOption {
    const wchar_t* key;
    CTString* value;
  };
  // Each row pairs a key with the member that receives its text. A further text option needs only
  // a row here, as the loop below treats them alike.
  const STextOption textOptions[] = {
      {L"OV RECORD LOCK", &m_clRecordLockHint},
      {L"OV CLIENT VERSION", &m_clClientVersionWanted},
      {L"OV CLIENT LIBRARY", &m_clClientLibraryWanted},
      {L"Application Name", &m_clApplicationName},
      {L"SSL Mode", &m_clSSLMode},
      {L"SSL Key", &m_clSSLKey},
      {L"SSL Cert", &m_clSSLCert},
      {L"SSL CA", &m_clSSLCA},
      {L"SSL CAPath", &m_clSSLCAPath},
      {L"SSL Cipher", &m_clSSLCipher},
  };
  for (const STextOption& option : textOptions) _bGetExtendedParameter(option.value, option.key, 1);
}

// The strict reading: spaces around the number and one sign are allowed, but nothing may follow
// the digits. 30 followed by a space passes, while 30s, a lone sign and an empty text are refused.
// *value is written only on success.
bool CGVConnectionDescription::g_bReadWholeNumber(const wchar_t* text, long long minimum, long long maximum,
                                                  long long* value) {
  while (*text == L' ') ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  if (*text < L'0' || *text > L'9') return false;
  // The reading stops as soon as the magnitude passes what the range allows,
  // before it can overflow.
  const unsigned long long limit =
      negative ? (minimum < 0 ? 0ULL - static_cast<unsigned long long>(minimum) : 0ULL)
               : (maximum < 0 ? 0ULL : static_cast<unsigned long long>(maximum));
  // Unsigned, because the limit can be the magnitude of LLONG_MIN, which no positive long long can
  // hold.
  unsigned long long magnitude = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    const unsigned digit = static_cast<unsigned>(*text - L'0');
    // With a limit of 2147483, limit / 10 is 214748 and the remainder 3: after 214748 a digit 3 is
    // accepted, while a 4 or any seventh digit above 3 is refused before the multiplication.
    if (magnitude > limit / 10 || (magnitude == limit / 10 && digit > limit % 10)) return false;
    magnitude = magnitude * 10 + digit;
  }
  while (*text == L' ') ++text;
  if (*text != 0) return false;
  const long long number =
      negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
  // The limit bounds only the side of the number's sign. With the range 1 to 2147483, a 0 passes
  // the loop and is refused here.
  if (number < minimum || number > maximum) return false;
  *value = number;
  return true;
}

void CGVConnectionDescription::AddInvalidNumberError(CGVError* error, int classNumber, int site,
                                                     const wchar_t* key, const wchar_t* value,
                                                     long long minimum, long long maximum) {
  if (error == nullptr) return;
  CTString lowest;
  CTString highest;
  lowest.SetI8(minimum);
  highest.SetI8(maximum);
  // The error carries the option's key and its text as written; the message added after it gives
  // the permitted range.
  error->AddError(GV_ERRORTYPE_GENERAL, classNumber, site, this, kUserErrorOutOfRange, key, value);
  error->AddUserMessage(kMessageOptionNumber, key, lowest.pszGet(), highest.pszGet());
}

// The constructor has no error object to fill, so an invalid option noted by _bReadIntOption is
// refused here. FALSE means that the error, when there is one, has been filled.
BOOL CGVConnectionDescription::bCheckNumberOptions(CGVError* error) {
  if (m_clInvalidOption.nTaille() == 0) return TRUE;
  AddInvalidNumberError(error, kDebugClassConnection, kSiteInvalidOption, m_clInvalidOption.pszGet(),
                        m_clInvalidOptionValue.pszGet(), m_llInvalidOptionMinimum, m_llInvalidOptionMaximum);
  return FALSE;
}

BOOL CGVConnectionDescription::_bGetExtendedParameter(CTString* value, const wchar_t* key, int remove) {
  int found = 0;
  return _bGetExtendedParameter(value, &found, key, remove);
}

// TRUE whether or not the key exists: a caller learns of a missing parameter from *found or from
// an empty value.
BOOL CGVConnectionDescription::_bGetExtendedParameter(CTString* value, int* found, const wchar_t* key, int remove) {
  CStringParameter::s_bGetParameterValue(value, found, &m_clExtendedInfo, key, remove);
  return TRUE;
}

// Gives an empty text, not null, when the host has no holder or the holder has no name.
const wchar_t* CGVConnectionDescription::pszGetConnectionName() const {
  const STConnectionNameHolder* holder = m_piHost->pclGetConnectionName();
  return holder != nullptr && holder->pszName != nullptr ? holder->pszName : L"";
}

// The first source that is not empty wins: the extended information, then the provider text, then
// the host's own default. The parameter is read with remove at 0 because this runs more than once,
// in the constructor and in pszGetDefaultDataBaseEx.
CTString CGVConnectionDescription::_DefaultDataBase() {
  CTString value;
  _bGetExtendedParameter(&value, kInitialCatalog, 0);
  if (value.nTaille() == 0) {
    CTString provider(m_piHost->pszGetProvider());
    CStringParameter::s_bGetParameterValue(&value, nullptr, &provider, kInitialCatalog, 0);
  }
  if (value.nTaille() == 0) value.Set(m_piHost->pszGetDefaultDataBase());
  return value;
}

// The result is kept in m_clDefaultDataBase, which also owns the returned pointer. An empty result
// does not count as kept, so the sources are read again at the next call.
const wchar_t* CGVConnectionDescription::pszGetDefaultDataBaseEx() {
  if (m_clDefaultDataBase.nTaille() > 0) return m_clDefaultDataBase.pszGet();
  CTString value = _DefaultDataBase();
  m_clDefaultDataBase.Transfert(value);
  return m_clDefaultDataBase.pszGet();
}

// Diagnosis is not offered: every call returns FALSE, and a given error receives a not-supported
// report that carries the name.
BOOL CGVConnectionDescription::bDiagnose(CGVError* error, CAny*, const wchar_t* name, unsigned) {
  if (error == nullptr) return FALSE;
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassConnection, kSiteDiagnose, kUserErrorNotAvailable);
  CGVError::g_SetInfoNames(&report, name, nullptr);
  error->AddError(GV_ERRORTYPE_NOTSUPPORTED, &report, this);
  return FALSE;
}

void CGVConnectionDescription::AddInfoNative(CGVError* error) {
  // The cast is unchecked: it relies on the error's inner object being a _CXErrorModule76. A null
  // one is handled by the called function.
  if (error != nullptr) AddInfoNativeXError(static_cast<_CXErrorModule76*>(error->pclGetXError()));
}

// ---- Client library ----

namespace {

constexpr int kSiteClientLibrary = 17;

// The file name of a path: what follows its last directory separator.
const wchar_t* FileNameOf(const wchar_t* path) {
  // A path without a separator comes back as the same pointer, which _bCheckClientLibraryWanted
  // uses to recognize a bare file name. Both kinds of slash count on every platform.
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p != 0; ++p)
    if (*p == L'/' || *p == L'\\') name = p + 1;
  return name;
}

}  // namespace

// The bound client library serves the whole process, so a connection that asks for another one has
// to be refused. A connection that names none accepts whatever is bound.
BOOL CGVConnectionDescription::_bCheckClientLibraryWanted(CGVError* error) {
  const wchar_t* wanted = pszGetClientLibraryWanted();
  if (wanted == nullptr || wanted[0] == 0) return TRUE;
  const wchar_t* bound = m_csClientLibrary.pszGet() != nullptr ? m_csClientLibrary.pszGet() : L"";
  if (STR_nCompareW(wanted, bound, STR_IGNORE_CASE_ACCENT) == 0) return TRUE;
  // A bare name is compared with the file name alone: client.so matches /opt/db/client.so. A
  // wanted text with a folder must match the whole bound path, which the comparison above has
  // already tried.
  if (FileNameOf(wanted) == wanted && STR_nCompareW(wanted, FileNameOf(bound), STR_IGNORE_CASE) == 0) return TRUE;
  if (error != nullptr)
    error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteClientLibrary, this, kUserErrorOtherClientLibrary,
                    L"MariaDB", bound, wanted);
  return FALSE;
}

void CGVConnectionDescription::AddInfoNativeXError(_CXErrorModule76* error) {
  if (error == nullptr) return;
  // Each version is added only once it is known, so this can also run before a connection is open.
  if (m_csClientVersion.nTaille() > 0) error->AddInfo(EIT_INFOCLIENT, m_csClientVersion.pszGet());
  if (m_clServerVersion.nTaille() > 0) error->AddInfo(EIT_INFOSERVEUR, m_clServerVersion.pszGet());
  _AddNativeDetails(error);
}

void CGVConnectionDescription::_AddNativeDetails(CXError* error) {
  struct STextDetail {
    unsigned id;
    const wchar_t* builtIn;
    const wchar_t* value;
  };
  // The password is deliberately absent.
  const STextDetail texts[] = {
      {25869, L"Native Library : ", m_csClientLibrary.pszGet()},
      {25849, L"Provider : ", pszGetProviderForErrors()},
      {25847, L"Utilisateur : ", pszGetUserNameForErrors()},
      {25846, L"DataSource : ", pszGetDataBaseForErrors()},
      {25848, L"Database : ", pszGetDefaultDataBaseForErrors()},
  };
  // Null and empty texts are left out, so the details show only what is known.
  for (const STextDetail& detail : texts) {
    if (detail.value != nullptr && detail.value[0] != 0) AddDetail(error, detail.id, detail.builtIn, detail.value);
  }
  // -1 marks a time-out that is not set; 0 is a value and is shown.
  if (m_nConnectionTimeout != -1) AddNumberDetail(error, 25834, L"Connexion Timeout : ", m_nConnectionTimeout);
  if (m_nCommandTimeout != -1) AddNumberDetail(error, 25835, L"Command Timeout : ", m_nCommandTimeout);
  if (m_nLockTimeout != -1) AddNumberDetail(error, 25836, L"Lock Timeout : ", m_nLockTimeout);
  if (m_eCursorLocation != GV_CURSORLOCATION_DEFAULT) {
    const wchar_t* position = m_eCursorLocation == GV_CURSORLOCATION_CLIENT   ? L"Client"
                              : m_eCursorLocation == GV_CURSORLOCATION_SERVER ? L"Server"
                                                                              : L"Unknown";
    AddDetail(error, 25837, L"Cursor Position : ", position);
  }
  // This one has no unset value, so its line is always written, 0 included.
  AddNumberDetail(error, 25838, L"Unicode actived : ", m_bUnicodeSupport);
  AddCodePageDetail(error, 25844, L"KS Page Code : ", m_nHostCodePage);
  AddCodePageDetail(error, 25845, L"Connexion Page Code: ", m_nConnectionCodePage);
  if (m_clRecordLockHint.nTaille() > 0) AddDetail(error, 25839, L"Lock Tag : ", m_clRecordLockHint.pszGet());
}

// Reads up to three parts separated by dots and ignores text behind a part's digits: 10.6.12-log
// gives 10, 6 and 12. A part that is missing or has no digit leaves its number as it was, so
// callers set beforehand what they want in that case. The result is TRUE even when nothing could
// be read.
BOOL CGVConnectionDescription::g_bDecomposeVersion(CGVError*, const CTString* text, int* a, int* b, int* c) {
  int* const numbers[] = {a, b, c};
  for (unsigned long part = 0; part < 3; ++part) {
    CTString field;
    if (!text->bExtraitChaine(part, L'.', &field)) break;
    ReadDecimal(field.pszGet(), numbers[part]);
  }
  return TRUE;
}

BOOL CGVConnectionDescription::_bDecomposeServerVersion(CGVError* error) {
  return g_bDecomposeVersion(error, &m_clServerVersion, &m_nServerMajor, &m_nServerMinor, &m_nServerRevision);
}

BOOL CGVConnectionDescription::g_bGetModuleFileName(HMODULE module, CTString* out) {
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH + 1);
  // A name that fills the whole buffer may have been cut: it is no name.
  if (length == 0 || length >= MAX_PATH + 1) return FALSE;
  out->Set(name);
  return TRUE;
}

// The null module stands for the running program. *out is written only on success, which lets
// pszGetApplicationName test and fill the same member.
BOOL CGVConnectionDescription::g_bGetExeName(CTString* out) {
  CTString path;
  if (!g_bGetModuleFileName(nullptr, &path)) return FALSE;
  // As large as the longest path g_bGetModuleFileName accepts, so any part of that path fits.
  wchar_t name[MAX_PATH + 1];
  CDiskFile::__SplitPath<wchar_t>(path.pszGet(), nullptr, name, nullptr);
  if (name[0] == L'\0') return FALSE;
  out->Set(name);
  return TRUE;
}

// The option comes first, then the program's name, then the fixed default. The choice is stored in
// m_clApplicationName, so later calls return it without asking the system again.
const wchar_t* CGVConnectionDescription::pszGetApplicationName() {
  if (m_clApplicationName.nTaille() == 0 && !g_bGetExeName(&m_clApplicationName)) {
    m_clApplicationName.Set(kDefaultApplicationName);
  }
  return m_clApplicationName.pszGet();
}

const wchar_t* CGVConnectionDescription::s_pszGetCursorLocation(eCURSORLOCATION location) {
  switch (location) {
    case GV_CURSORLOCATION_DEFAULT:
      return L"Default";
    case GV_CURSORLOCATION_CLIENT:
      return L"Client";
    case GV_CURSORLOCATION_SERVER:
      return L"Server";
  }
  return L"Unknown";
}

BOOL CGVConnectionDescription::g_bBuildIdentification(CTString* out, IGVConnectionDescription* host) {
  const STConnectionNameHolder* holder = host->pclGetConnectionName();
  // A null and an empty connection name both give NULL in the text. For the fields below only a
  // null one does: an empty one stays empty.
  const wchar_t* name = holder != nullptr ? holder->pszName : nullptr;
  out->Set(L"Connection=", name == nullptr || name[0] == 0 ? kNullText : name, L";Provider=", nullptr);
  out->Add(IdentificationText(host->pszGetProvider()), L";ExtendedInformation=",
           IdentificationText(host->pszGetExtendedInfo()));
  out->Add(L";Data source=", IdentificationText(host->pszGetDataBase()), L";user id=");
  AddDigestText(out, host->pszGetUserName());
  out->Add(L";password=");
  AddDigestText(out, host->pszGetPassword());
  out->Add(L";access=");
  // Any access other than read-only is written as RW.
  out->Add(host->eGetAccess() == GV_ACCESS_READONLY ? L"R" : L"RW");
  return TRUE;
}

// ---- Identifiers ----

size_t CGVConnectionDescription::_nQuotedLength(const wchar_t* name) const {
  // Returns the length of the quoted name at the start of the text, both quotes included, or 0
  // when there is none. With [ and ] as quotes, [a]]b].c gives 6: the pair at 2 and 3 is skipped,
  // and the ] at 5 closes the name.
  const wchar_t* open = m_clOpenQuote.pszGet();
  const wchar_t* close = m_clCloseQuote.pszGet();
  const size_t openLength = m_clOpenQuote.nTaille();
  const size_t closeLength = m_clCloseQuote.nTaille();
  // Quotes without text are ruled out here: an empty closing quote would match at every position.
  if (openLength == 0 || closeLength == 0 || std::wcsncmp(name, open, openLength) != 0) return 0;
  for (const wchar_t* p = name + openLength; *p != 0;) {
    if (std::wcsncmp(p, close, closeLength) != 0) {
      ++p;
      continue;
    }
    // A closing quote written twice stands for one inside the name.
    if (std::wcsncmp(p + closeLength, close, closeLength) == 0) {
      p += 2 * closeLength;
      continue;
    }
    return static_cast<size_t>(p - name) + closeLength;
  }
  // The text ended before a closing quote, so it does not count as quoted.
  return 0;
}

// True only when the whole text consists of quoted names joined by dots. [db].[t] passes; [db].t,
// [db]x, a trailing dot and an empty text do not.
bool CGVConnectionDescription::_bIsQuotedSequence(const wchar_t* name) const {
  for (const wchar_t* p = name;;) {
    const size_t length = _nQuotedLength(p);
    if (length == 0) return false;
    p += length;
    if (*p == 0) return true;
    if (*p != L'.') return false;
    ++p;
  }
}

// Without quotes of either kind, names are used as written. Otherwise a name is left alone only
// when it is already fully quoted, and a null name counts as an empty one, which does need
// quoting.
BOOL CGVConnectionDescription::_bNeedFormatName(CGVError*, const wchar_t* name) const {
  if (m_nOpenQuoteLength == 0 && m_nCloseQuoteLength == 0) return FALSE;
  return !_bIsQuotedSequence(name == nullptr ? L"" : name);
}

// Doubles each closing quote inside the name, the form that _nQuotedLength reads back as one
// character of the name. With [ and ], a]b becomes [a]]b].
void CGVConnectionDescription::_AppendQuoted(CTString* out, const wchar_t* name, size_t length) const {
  const wchar_t* close = m_clCloseQuote.pszGet();
  const size_t closeLength = m_clCloseQuote.nTaille();
  std::wstring quoted(m_clOpenQuote.pszGet());
  for (size_t i = 0; i < length;) {
    // The name may be one part of a longer text, so the comparison must not reach beyond length.
    if (closeLength > 0 && i + closeLength <= length && std::wcsncmp(name + i, close, closeLength) == 0) {
      quoted.append(close, closeLength).append(close, closeLength);
      i += closeLength;
    } else {
      quoted.push_back(name[i++]);
    }
  }
  quoted.append(close, closeLength);
  out->Add(quoted.c_str());
}

// A dot has no meaning here: a.b becomes the single name [a.b]. bFormatTableName is the one that
// treats dots as separators.
BOOL CGVConnectionDescription::bFormatItemName(CGVError* error, const wchar_t* name, CTString* out) {
  if (name == nullptr) name = L"";
  if (!_bNeedFormatName(error, name)) {
    out->Set(name);
    return TRUE;
  }
  // *out is emptied before the name is read, so the name must not point into it.
  out->Vide();
  _AppendQuoted(out, name, std::wcslen(name));
  return TRUE;
}

// Quotes each part separately, so that db.t becomes [db].[t]. A name without a dot is handled as
// an item name.
BOOL CGVConnectionDescription::bFormatTableName(CGVError* error, const wchar_t* name, CTString* out) {
  if (name == nullptr) name = L"";
  if (!_bNeedFormatName(error, name) || std::wcschr(name, L'.') == nullptr)
    return bFormatItemName(error, name, out);
  out->Vide();
  for (const wchar_t* part = name;;) {
    const size_t length = _nTableNamePartLength(part);
    // A part that already has its quotes is copied unchanged, because quoting it again would make
    // them part of the name: db.[my t] becomes [db].[my t].
    if (length > 0 && _nQuotedLength(part) == length) {
      out->Add(part, static_cast<int>(length));
    } else {
      _AppendQuoted(out, part, length);
    }
    part += length;
    // The part length always stops at the end of the text or at a dot, so what is not the end here
    // is a separator.
    if (*part == 0) break;
    out->Add(L'.');
    ++part;
  }
  return TRUE;
}

// A dot inside quotes does not end the part: [a.b].c gives 5. When something other than a dot or
// the end follows the closing quote, the part is taken as unquoted and runs to its first dot, so
// [a]b.c gives 4.
size_t CGVConnectionDescription::_nTableNamePartLength(const wchar_t* part) const {
  const size_t quoted = _nQuotedLength(part);
  if (quoted > 0 && (part[quoted] == 0 || part[quoted] == L'.')) return quoted;
  const wchar_t* dot = std::wcschr(part, L'.');
  return dot == nullptr ? std::wcslen(part) : static_cast<size_t>(dot - part);
}

// Accepts table or database.table. With one part, database stays empty and the result tells
// whether the table has a name. On FALSE both outputs are empty. The name must not point into
// either output, as both are emptied before it is read.
BOOL CGVConnectionDescription::bSplitTableName(const wchar_t* name, CTString* database, CTString* table) const {
  if (name == nullptr) name = L"";
  database->Vide();
  table->Vide();
  const size_t first = _nTableNamePartLength(name);
  CTString part;
  part.Set(name, static_cast<unsigned long>(first));
  if (name[first] == 0) {
    UnFormatItemName(part.pszGet(), table);
    return table->nTaille() != 0;
  }
  const wchar_t* second = name + first + 1;
  // Text after the second part means a third one, and such a name is refused before either output
  // is filled.
  if (second[_nTableNamePartLength(second)] != 0) return FALSE;
  UnFormatItemName(part.pszGet(), database);
  UnFormatItemName(second, table);
  // With a dot present both parts must have a name. For .t or db. the half that was found is
  // cleared again, so no caller sees a partial result.
  if (database->nTaille() != 0 && table->nTaille() != 0) return TRUE;
  database->Vide();
  table->Vide();
  return FALSE;
}
