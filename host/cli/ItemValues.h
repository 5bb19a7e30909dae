// The value of an item of the host's record as the command-line host shows
// it and takes it: the rules of its query results (TablePrinter.h) applied
// to the item's element in the host's record layout.
//
// Shown: integers in decimal; currency and decimal items as their decimal
// text with the column's decimals (`0.99`), and so a real item of a DECIMAL
// column (one wider than 38 digits); durations (a TIME column) as
// [-]HH:MM:SS with the column's decimals; a YEAR column's date item, which
// holds YYYY0000, as the year; ANSI texts (bytes of the host's code page) and
// Unicode texts whole up to the zeros that pad the element (a NUL inside
// the text is kept; one at its very end cannot be told from the padding),
// escaped as Escaped does; dates (the text YYYYMMDD) and date-times (day,
// month, year, milliseconds) in ISO form, `2005-05-24 22:53:30`, with the
// column's decimals (the milliseconds whole when the column has none and
// the value has some); binaries
// as the hexadecimal of the bytes that their 16-bit count holds; any other
// item's element in hexadecimal.
//
// Taken: integers in decimal, currency and decimal items as [-]digits with
// at most the column's digits before and after the point, durations as
// [-]H:MM:SS with up to three decimals, texts as they are, dates as
// YYYY-MM-DD, a YEAR as its four digits, date-times as YYYY-MM-DD with or
// without HH:MM:SS and up to three decimals (no more than the column has),
// binaries as 0x and an even number of hexadecimal digits. A
// value the item cannot hold whole is refused, never cut: a text or binary
// longer than the item (in the item's unit: UTF-16 units of a Unicode item,
// bytes of the code page of an ANSI one, bytes of a binary), a character
// the code page lacks, an integer or a decimal outside the item's range, a
// date that is no day of the calendar, a duration outside the server's
// TIME, more decimals than the column keeps.
#pragma once

#include <cstdint>
#include <string>

class IGVItemDescription;

namespace ovhost::cli {

// The code page of the ANSI items of the host's records: the one the
// driver takes from the host's character set.
int HostCodePage();

// A date-time's fields as the host's date-time value holds them.
struct DateTimeFields {
  int year = 0, month = 0, day = 0;
  int32_t milliseconds = 0;  // since midnight
};

// "YYYY-MM-DD" (with `withTime`, optionally followed by " HH:MM:SS" and
// up to three decimals) read into `fields`; false when the text is no such
// day and time.
bool ReadIsoDateTime(const std::wstring& text, bool withTime, DateTimeFields* fields);

// What the server's column adds to the table's item: the digits and
// decimals of a DECIMAL(p,s), the decimals of a DATETIME(n), TIMESTAMP(n),
// TIME(n), FLOAT(m,d) or DOUBLE(m,d) (which the item does not keep),
// whether a date item is a YEAR, the bits of a BIT(n), the width of a
// ZEROFILL column; and what an add needs: whether the column takes NULL,
// whether it is NOT NULL without a default (and neither automatic nor
// generated), and an ENUM's first member.
struct ColumnForm {
  int digits = 0;  // of a DECIMAL; 0 for any other column
  int decimals = 0;
  bool fixed = false;  // a FLOAT(m,d) or DOUBLE(m,d): shown with its d decimals
  bool year = false;
  int bits = 0;   // of a BIT(n); 0 for any other column
  int width = 0;  // of a ZEROFILL column, padded with zeros to it; 0 for any other
  bool nullable = true;
  bool required = false;     // NOT NULL without a default: an add must give it
  std::wstring firstMember;  // of an ENUM
};

// ANSI bytes of `codePage` as wide text (the platform's conversion, which
// the driver uses too).
std::wstring FromCodePage(const std::string& bytes, int codePage);

// The element of `item` (its nGetItemSize bytes from the record) as shown.
std::wstring ItemText(IGVItemDescription* item, const std::string& element, int codePage,
                      const ColumnForm& column);

// The bytes that the record's item write takes for `value`; false after
// writing into *reason why the item cannot take it.
bool ItemBytes(IGVItemDescription* item, const std::wstring& value, int codePage, const ColumnForm& column,
               std::string* bytes, std::string* reason);

// The bytes of a binary value written 0x and two hexadecimal digits a
// byte; false for any other text.
bool HexadecimalBytes(const std::wstring& value, std::string* bytes);

}  // namespace ovhost::cli
