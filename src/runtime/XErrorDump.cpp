// The error object's text report.
#include <cstdarg>
#include <cwchar>
#include <iterator>

#include "runtime/Tstring.h"
#include "runtime/XError.h"
#include "runtime/XErrorInfoTypes.h"
#include "runtime/accesdllres.h"

namespace {

// Dump captions, messages of this library.
enum : unsigned {
  kCaptionLevelInformation = 25311,
  kCaptionProcessNoLine = 25770,
  kCaptionModule = 28842,
  kCaptionNoModule = 28843,
  kCaptionHostContext = 28844,
  kCaptionProcess = 28845,
  kCaptionFunction = 28846,
  kCaptionLevelNoError = 28847,
  kCaptionLevelWarning = 28848,
  kCaptionLevelError = 28849,
  kCaptionLevelOther = 28850,
  kCaptionUserCode = 28851,
  kCaptionUserCode55 = 28852,
  kCaptionSystemCode = 28853,
  kCaptionNoSystemCode = 28854,
  kCaptionSystemMessage = 28855,
  kCaptionNoSystemMessage = 28856,
  kCaptionUserMessage = 28857,
  kCaptionNoUserMessage = 28858,
  kCaptionDebugMessage = 28859,
  kCaptionNoDebugMessage = 28860,
  kCaptionInformation = 28861,
  kCaptionNoInformation = 28862,
  kCaptionDetailId = 28863,
  kCaptionNoDetailId = 28864,
  kCaptionSubError = 28865,
};

// Levels that only the dump knows.
constexpr int kLevelErrorFirstAlias = 0x40000004;
// Both alias values print the same caption as XEL_ERROR, without showing their number.
constexpr int kLevelErrorSecondAlias = 0x40000008;
constexpr int kLevelInformationFirst = 0x10001;
// The information range is inclusive at both ends, so 0x10006 gets the information caption while
// 0x10007 falls through to the caption that prints the number.
constexpr int kLevelInformationLast = 0x10006;
constexpr int kLevelInformationOther = 0x20001;

constexpr wchar_t kLineBreak[] = L"\r\n";

// Names of the information items by type; null: never dumped.
const wchar_t* const kInfoNames[EIT_LAST + 1] = {
    nullptr,
    L"EIT_SRCFILE",
    L"EIT_DSTFILE",
    L"EIT_USERNAME",
    L"EIT_HELPFILE",
    L"EIT_PATHOVD",
    L"EIT_LOGICALTABLENAME",
    L"EIT_ITEMNAME",
    L"EIT_PATHFIC",
    L"EIT_PATHNDX",
    L"EIT_PATHMMO",
    L"EIT_LINKNAME",
    L"EIT_RECNUM",
    L"EIT_ODBCCODE",
    L"EIT_ODBCDESCRIPTION",
    L"EIT_BASECODE",
    L"EIT_NATIVECODE",
    L"EIT_ADOCODE",
    L"EIT_BASEMESSAGE",
    L"EIT_NATIVEMESSAGE",
    L"EIT_ADOMESSAGE",
    L"EIT_DATAACCESS",
    L"EIT_INFOCLIENT",
    L"EIT_INFOSERVEUR",
    L"EIT_PILEKS",
    L"EIT_DATEHEURE",
    L"EIT_LOCKINFO",
    L"EIT_CORRIGE_ETAT",
    L"EIT_INFOCS",
    nullptr,
    L"EIT_XINFO",
    L"EIT_COMPOSANT",
    L"EIT_SERVEURCS",
    L"EIT_PILEC",
    nullptr,
    nullptr,
    L"EIT_ZLOCKTIME",
    L"EIT_ZCNXID",
    L"EIT_EXCEPTIONDOTNET",
    L"EIT_POSITION_ERREUR",
    L"EIT_EXCEPTION_CLASS_NAME",
    L"EIT_TYPE_OVFILE",
    L"EIT_IDCODE",
    L"EIT_EXCEPTIONJAVA",
};

// Writes the sections of one dump, with its blank-line states: `pending`,
// a CR LF owed before the next section that writes, and `touched`, a section
// of the current group was written.
class CDumpWriter {
 public:
  // Keeps a reference, so `out` must outlive the writer. Text is appended after whatever `out`
  // already holds.
  explicit CDumpWriter(CTString& out) : m_out(out) {}

  bool m_bPending = false;
  bool m_bTouched = false;

  // Before the first line of a section.
  void Begin() {
    // The owed line break is paid here and not when the previous section ends, so a dump whose
    // later sections write nothing gets no extra blank line.
    if (m_bPending) m_out.Add(kLineBreak);
    m_bPending = false;
  }
  // Caption `id` formatted with the arguments; a caption that cannot be
  // loaded shows its number.
  void Caption(unsigned id, ...) {
    va_list args;
    va_start(args, id);
    _Caption(id, args);
    va_end(args);
  }
  // A section that shows its content when `present`, else its `none`
  // caption, unless empty sections are skipped. True when it wrote.
  template <class Write>
  bool Section(bool present, bool skipEmpty, unsigned none, Write write) {
    // Returning false without calling Begin leaves a pending line break owed to the next section
    // that does write.
    if (!present && skipEmpty) return false;
    Begin();
    if (present) {
      write();
    } else {
      Caption(none);
      EndLine();
    }
    return true;
  }
  void Line(unsigned id, ...) {
    va_list args;
    va_start(args, id);
    _Caption(id, args);
    va_end(args);
    EndLine();
  }
  void Text(const wchar_t* text) { m_out.Add(text); }
  void EndLine() { m_out.Add(kLineBreak); }

 private:
  // The arguments are read according to the message text, so their count and types must match what
  // caption `id` expects. Callers cast narrow fields to unsigned for that reason.
  void _Caption(unsigned id, va_list args) {
    CTString text;
    if (DLLRES_bFormatMessageList(&gstMyModuleInfo76, id, &text, args)) {
      m_out.Add(text.pszGet());
      return;
    }
    wchar_t fallback[64];
    // The fixed text and a ten-digit number take 48 characters plus the terminator, so 64 are
    // enough for any `id`.
    std::swprintf(fallback, std::size(fallback), L"##(CXError)-Ressource <%u> non chargée##", id);
    m_out.Add(fallback);
  }

  CTString& m_out;
};

bool Empty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

}  // namespace

// Appends one item to `out` without a line break and returns 1, or returns 0 with `out` untouched.
// How `value` is read depends on `type`: printed as an address, dereferenced as an integer,
// ignored, or taken as wide text.
int CXError::__DumpInfo(eERRORINFOTYPE type, const void* value, int skipEmptyText, CTString* out) {
  // The range test has to come before the table lookup, which `type` indexes directly.
  if (type < 0 || type > EIT_LAST || kInfoNames[type] == nullptr) return 0;
  const wchar_t* name = kInfoNames[type];
  // The longest 64-bit number, -9223372036854775808, takes 20 characters and a terminator.
  wchar_t number[32];
  if (type == EIT_DATAACCESS || XErrorInfo_bIs64Bit(type) || XErrorInfo_bIs32Bit(type)) {
    if (type == EIT_DATAACCESS) {
      // The pointer itself is printed here and not followed. The two integer branches below
      // dereference `value`, so for those types it must not be null.
      std::swprintf(number, std::size(number), L"%p", value);
    } else if (XErrorInfo_bIs64Bit(type)) {
      std::swprintf(number, std::size(number), L"%lld",
                    static_cast<long long>(*static_cast<const int64_t*>(value)));
    } else {
      std::swprintf(number, std::size(number), L"%d", *static_cast<const int32_t*>(value));
    }
    out->Add(name, L" : <", number);
    out->Add(L">");
    return 1;
  }
  if (XErrorInfo_bIsForeignObject(type)) {
    // For these host objects the name alone is written; the object behind `value` is not touched.
    out->Add(name);
    return 1;
  }
  auto* text = static_cast<const wchar_t*>(value);
  // With skipping on, an empty text yields 0 so that the caller adds no line for it. With it off,
  // a null EIT_USERNAME prints as "EIT_USERNAME : <>".
  if (skipEmptyText && Empty(text)) return 0;
  if (text == nullptr) text = L"";
  switch (type) {
    case EIT_PILEKS:
    case EIT_COMPOSANT:
    case EIT_PILEC:
      // The text starts on the line after the name and has no angle brackets around it.
      out->Add(name, L" :\r\n", text);
      return 1;
    case EIT_DATEHEURE:
    case EIT_LOCKINFO:
    case EIT_CORRIGE_ETAT:
      // These stay on the name's line, also without brackets.
      out->Add(name, L" : ", text);
      return 1;
    default:
      out->Add(name, L" : <", text);
      out->Add(L">");
      return 1;
  }
}

void CXError::DumpInfo(eERRORINFOTYPE type, const void* value, CTString* out) const {
  if (out == nullptr) return;
  // Passes 0 for skipping, so an empty text still shows its name, unlike in the item list of
  // StringDump.
  __DumpInfo(type, value, 0, out);
}

void CXError::StringDump(CTString& out, eXERROR_INFO flags) const {
  // Applies to the sections that have a "none" caption and to the second user code. The first user
  // code and the level are written even when they are zero.
  const bool skipEmpty = (flags & XEI_SKIPEMPTY) != 0;
  // The writer's blank-line state is local to this call. Sections set `touched` while a group is
  // being written; the end of the group turns it into `pending`, so sections within a group follow
  // each other without a blank line.
  CDumpWriter dump(out);

  // 1. Host context.
  if ((flags & XEI_VMCONTEXT) && (!Empty(m_pszFunctionName) || !Empty(m_pszTraitmentCaption))) {
    // Without a function name or a process caption the whole section is dropped, whatever the skip
    // flag says, since it has no "none" caption.
    dump.Begin();
    dump.Line(kCaptionHostContext);
    if (!Empty(m_pszTraitmentCaption)) {
      CTString objectPart;
      // An object named Win1 becomes " (Win1)", leading space included, so the caption can place
      // it directly after the process name. Without an object the part stays empty.
      if (!Empty(m_pszObjectName)) objectPart.Add(L" (", m_pszObjectName, L")");
      if (m_wTraitmentLine == 0xFFFF) {
        dump.Line(kCaptionProcessNoLine, m_pszTraitmentCaption, objectPart.pszGet(),
                  static_cast<unsigned>(m_wTraitmentThread));
      } else {
        dump.Line(kCaptionProcess, m_pszTraitmentCaption, objectPart.pszGet(),
                  static_cast<unsigned>(m_wTraitmentLine), static_cast<unsigned>(m_wTraitmentThread));
      }
    }
    if (!Empty(m_pszFunctionName))
      dump.Line(kCaptionFunction, m_pszFunctionName, static_cast<unsigned>(m_byFunctionSyntax));
    // The context forms a group of its own, hence `pending` directly instead of `touched`.
    dump.m_bPending = true;
  }

  // 2. User message.
  if ((flags & XEI_USERMESSAGE) &&
      dump.Section(!Empty(m_pszUserMessage), skipEmpty, kCaptionNoUserMessage, [&] {
        // The flag drops the heading above a message; the "none" caption for an empty message
        // still appears.
        if (!(flags & XEI_NOUSERCAPTION)) dump.Line(kCaptionUserMessage);
        dump.Text(m_pszUserMessage);
        dump.EndLine();
      })) {
    dump.m_bPending = true;
  }

  // 3. User error code.
  if (flags & XEI_USERCODE) {
    dump.Begin();
    dump.Line(kCaptionUserCode, m_nUserErrorCode);
    dump.m_bTouched = true;
  }

  // 4. Level.
  if (flags & XEI_LEVEL) {
    dump.Begin();
    // Held as an int because the levels compared below include plain numbers beside the XEL_
    // names.
    int level = m_eLevel;
    if (level == XEL_NOERROR) {
      dump.Line(kCaptionLevelNoError);
    } else if (level == XEL_WARNING) {
      dump.Line(kCaptionLevelWarning);
    } else if (level == XEL_ERROR || level == kLevelErrorFirstAlias || level == kLevelErrorSecondAlias) {
      dump.Line(kCaptionLevelError);
    } else if ((level >= kLevelInformationFirst && level <= kLevelInformationLast) ||
               level == kLevelInformationOther) {
      dump.Line(kCaptionLevelInformation);
    } else {
      // An unlisted level is shown by its number, so no value goes unreported.
      dump.Line(kCaptionLevelOther, level);
    }
    dump.m_bTouched = true;
  }

  // 5. Second user error code; ends the first group.
  if ((flags & XEI_USERCODE55) && !(skipEmpty && m_nUserErrorCode55 == 0)) {
    // A zero second code is left out when empty sections are skipped, and is printed as 0
    // otherwise.
    dump.Begin();
    dump.Line(kCaptionUserCode55, m_nUserErrorCode55);
    dump.m_bPending = true;
  } else if (dump.m_bTouched) {
    // Reached when the second code is not written. With the user code and the level printed, for
    // example, the group still has to be set off from the system error code by a blank line.
    dump.m_bPending = true;
  }
  // Cleared so that the second group reports its own sections and not those of the first.
  dump.m_bTouched = false;

  // 6. System error code.
  if ((flags & XEI_SYSTEMCODE) &&
      dump.Section(m_dwSystemErrorCode != 0, skipEmpty, kCaptionNoSystemCode,
                   [&] { dump.Line(kCaptionSystemCode, static_cast<unsigned>(m_dwSystemErrorCode)); })) {
    // Marks the group and does not ask for a blank line, so the system message follows the code
    // directly.
    dump.m_bTouched = true;
  }

  // 7. System message, without a line break after it; ends the second group.
  bool written = (flags & XEI_SYSTEMMESSAGE) &&
                 dump.Section(!Empty(m_pszSystemMessage), skipEmpty, kCaptionNoSystemMessage, [&] {
                   dump.Line(kCaptionSystemMessage);
                   // No line break is added here. If the message does not end with one, the
                   // pending break from the next section's Begin merely closes this line; if it
                   // does, as system texts commonly do, the same break gives a blank line.
                   dump.Text(m_pszSystemMessage);
                 });
  if (written || dump.m_bTouched) dump.m_bPending = true;
  dump.m_bTouched = false;

  // 8. Module.
  if ((flags & XEI_MODULE) && dump.Section(!Empty(m_pszModName), skipEmpty, kCaptionNoModule, [&] {
        dump.Line(kCaptionModule, m_pszModName, pszGetModVersion());
      })) {
    // Module, detail id and debug message use `touched` so that they stay together with the
    // information items as one block.
    dump.m_bTouched = true;
  }

  // 9. Detail id.
  if ((flags & XEI_DETAILID) && dump.Section(m_nDetailId != 0, skipEmpty, kCaptionNoDetailId,
                                             [&] { dump.Line(kCaptionDetailId, m_nDetailId); })) {
    dump.m_bTouched = true;
  }

  // 10. Debug message.
  if ((flags & XEI_DEBUGMESSAGE) &&
      dump.Section(!Empty(m_pszDebugMessage), skipEmpty, kCaptionNoDebugMessage, [&] {
        dump.Line(kCaptionDebugMessage);
        dump.Text(m_pszDebugMessage);
        dump.EndLine();
      })) {
    dump.m_bTouched = true;
  }

  // 11. Information items, each after a line break; ends the third group.
  written = (flags & XEI_INFO) &&
            dump.Section(m_tabInfo.nGetNbElement() > 0, skipEmpty, kCaptionNoInformation, [&] {
              // Written without a line end because each item below puts its break in front of
              // itself. The list therefore ends without one, as the system message does.
              dump.Caption(kCaptionInformation);
              for (int i = 0; i < m_tabInfo.nGetNbElement(); ++i) {
                const _stERRORINFO& item = m_tabInfo.pGetTableau()[i];
                const void* value = item.pValue;
                // Integer items keep their number inside the item, so the address of that field is
                // passed for __DumpInfo to dereference. Other types pass pValue as it is.
                if (XErrorInfo_bIs64Bit(item.eType)) value = &item.llValue;
                if (XErrorInfo_bIs32Bit(item.eType)) value = &item.dwValue;
                // The item is built apart from `out` so that its line break is added only once it
                // is known to have produced text.
                CTString line;
                if (__DumpInfo(item.eType, value, 1, &line)) {
                  dump.EndLine();
                  dump.Text(line.pszGet());
                }
              }
            });
  // The reset of `touched` is left out here because no later section reads it.
  if (written || dump.m_bTouched) dump.m_bPending = true;

  // 12. Sub-errors.
  if ((flags & XEI_SUBERRORS) && nGetNbSubError() > 0) {
    dump.Begin();
    for (int i = 0; i < nGetNbSubError(); ++i) {
      dump.Text(L"\r\n----- ");
      // Sub-errors are numbered from 1, so index 0 is captioned as 1.
      dump.Caption(kCaptionSubError, i + 1);
      dump.Text(L" -----\r\n\r\n");
      // Each sub-error is dumped with the same flags into the same string, but with a fresh
      // writer, so blank-line state does not carry over. The recursion ends at errors that have no
      // sub-errors.
      pclGetSubError(i)->StringDump(out, flags);
      dump.EndLine();
    }
  }
}

CTString CXError::StringDump(eXERROR_INFO flags) const {
  CTString out;
  StringDump(out, flags);
  return out;
}
