// The readable text of a host value, for error messages and debug dumps.
//
// The text is the prefix followed by the value's text as the host converts
// it to a wide text, or by a marker: "<Empty>" for a value of no type,
// "<NULL>" for a NULL value, "<ERROR>" for a value the host cannot show as
// text. With `detail`, the type code and data size come first ("Type=%d,
// Len=%d, Value=") and the data's bytes follow in hexadecimal (at most the
// first 500). The text is produced in every case.
//
// Results: 0, or the failed cast's status (103 when the converted value is
// NULL, 105 when it is not a wide text).
#pragma once

#include <cstdint>

class CAny;
class CTString;
template <typename T>
class CXYString;

int nGetString(CXYString<wchar_t>* out, const CAny& value, const wchar_t* prefix, int detail);
// A null value gives the prefix followed by "<NULL>" and 0.
int nGetString(CXYString<wchar_t>* out, const CAny* value, const wchar_t* prefix, int detail);
int nGetString(CTString* out, const CAny& value, const wchar_t* prefix, int detail);
int nGetString(CTString* out, const CAny* value, const wchar_t* prefix, int detail);
