// Reader and writer of option texts of the form name=value;name=value;...
//
// The host hands connection settings that have no field of their own as one
// such text. An entry is a name, optional blanks (U+0020), '=', optional
// blanks, then the value up to the next ';' or the end of the text. There is
// no quoting: a ';' always ends a value, and a value may contain '='. Names
// are compared ignoring case (host locale upper case). Trailing blanks of a
// value are not part of what is returned. The first matching entry wins.
//
// A name matches only at the start of an entry: at the start of the text or
// after a ';' and blanks. Text inside a value never matches, so a value taken
// from outside (an application or database name) cannot set another option.
//
// The static operations work on a caller's CTString. An object is a named
// option: the name it is given (kept by the caller, not copied), the value
// last read or set and whether it was defined.
//
// Concurrency: none; the caller owns the text and the object.
#pragma once

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CStringParameter {
 public:
  // REQUIRES: name outlives the object.
  explicit CStringParameter(const wchar_t* name);
  ~CStringParameter();
  CStringParameter(const CStringParameter&) = delete;
  CStringParameter& operator=(const CStringParameter&) = delete;

  // Locates the entry `name` in `text`: the position of the name, the first
  // and last character of the raw value (trailing blanks included;
  // valueEnd = valueStart - 1 for an empty value). Outputs are 0, -1, -1
  // when the entry is not found; an empty text or name finds nothing.
  static BOOL _s_bGetParameterPos(long& namePos, long& valueStart, long& valueEnd, CTString* text,
                                  const wchar_t* name);
  static BOOL s_bParameterDefined(CTString* text, const wchar_t* name);
  // `value` receives the entry's value without trailing blanks (empty when
  // absent) and *found (when given) whether the entry exists. With `remove`
  // non-zero the entry and the separators after it leave `text`, as do any
  // ';' and blanks then left at its very start. Always 1.
  static BOOL s_bGetParameterValue(CTString* value, int* found, CTString* text, const wchar_t* name,
                                   int remove);
  // Replaces the raw value of the entry, or appends name=value (after a ';'
  // when the text is not empty). Always 1.
  static BOOL s_bReplaceParameterValue(CTString* text, const wchar_t* value, const wchar_t* name);

  // Reads the option from `text` (removing it when `remove` is non-zero) into
  // the value and the defined flag. The last two arguments are not used.
  BOOL bInitParameterValue(CTString* text, int remove, const unsigned char* reserved, int reserved2);
  // A null value empties the value and clears the defined flag. Otherwise the
  // value becomes the text (n < 0) or at most n characters of it, without
  // trailing blanks, and is defined. The last two arguments are not used.
  void SetParameterValue(const wchar_t* value, long n, const unsigned char* reserved, int reserved2);
  // As SetParameterValue, then a directory value gets a closing '\' when it
  // is not empty and lacks one.
  void SetParameterValueRep(const wchar_t* value, long n);
  // When defined, appends name=value to `text` (after a ';' when the text is
  // not empty). Always 1.
  BOOL bCompleteConnectionString(CTString* text, const unsigned char* reserved, int reserved2);

  const wchar_t* pszGetName() const { return m_pszName; }
  const wchar_t* pszGetValue() const { return m_clValue.pszGet(); }
  BOOL bIsDefined() const { return m_bDefined; }

 private:
  // Appends name=value to text, after a ';' when the text is not empty.
  static void _AppendEntry(CTString* text, const wchar_t* name, const wchar_t* value);

  const wchar_t* m_pszName;  // the caller's text
  CTString m_clValue;
  int m_bDefined = 0;
};
