// One entry of a connection's SQL type map: the SQL column type text of an
// item type, used as it stands or, with the format flag, as a printf format
// that the item's sizes fill.
//
// Counted through CInterf: the map holds one internal reference, and
// whoever formats with it holds another for the time it takes.
#pragma once

#include "driver/Interf.h"
#include "runtime/Tstring.h"

class IGVItemDescription;
template <typename T>
class CXYString;

class CGVTypeInfo : public CInterf {
 public:
  // A copy of `text` (null reads as empty); `format` 1 when the text holds
  // placeholders.
  CGVTypeInfo(const wchar_t* text, int format);

  const wchar_t* pszGetText() const { return m_clText.pszGet(); }
  int bIsFormat() const { return m_bFormat; }

  // Writes the SQL type of `item` into `out`. A plain text is copied (an
  // empty one empties `out`). A format takes, for a time, the digits of the
  // fraction of a second (element size less 7, not below 0); for a decimal,
  // its precision and scale; for any other item, its logical size.
  void Format(IGVItemDescription* item, CXYString<wchar_t>* out) const;

 private:
  CTString m_clText;
  int m_bFormat;
};
