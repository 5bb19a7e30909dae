// The host database engine's interface that the driver receives with
// bSetZB, as the sortable-key writer sees it: the engine's collation object,
// which maps a Unicode key text into sort units when a key asks for a
// collation.
//
// The library and the stand-in host both include this header, so the slot
// orders below are the contract between the two: never reorder a slot, never
// add a virtual destructor. Slots the library never calls are kept as
// reserved entries so that the ones it calls stay in their place.
//
// Both objects belong to the host; the library neither counts nor releases
// them.
#pragma once

// Maps a text into 16-bit sort units whose order, unit by unit, is the order
// of the collation. Both maps write at most `destinationUnits` units, a zero
// unit ends the sort units when there is room for it, and the destination is
// never the source. The three flags select what the collation ignores:
// blanks and punctuation, accents, and case.
class IZBCollation {
 public:
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  virtual void vReserved5() {}
  virtual void vReserved6() {}
  virtual void vReserved7() {}
  virtual void vReserved8() {}
  virtual void vReserved9() {}
  virtual void vReserved10() {}
  virtual void vReserved11() {}
  virtual void vReserved12() {}
  virtual void vReserved13() {}
  virtual void vReserved14() {}
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  virtual void vReserved17() {}
  // Slot 18: `sourceUnits` UTF-16 units. Returns the sort units written.
  virtual int nMapStringUTF16(unsigned short* destination, int destinationUnits, const unsigned short* source,
                              int sourceUnits, int ignorePunctuation, int ignoreAccents, int ignoreCase) = 0;
  // Slot 19: `sourceCharacters` 32-bit characters (the wide characters of a
  // platform where they have 32 bits). Returns the sort units written.
  virtual int nMapStringUTF32(unsigned short* destination, int destinationUnits, const wchar_t* source,
                              int sourceCharacters, int ignorePunctuation, int ignoreAccents,
                              int ignoreCase) = 0;

 protected:
  ~IZBCollation() = default;
};

class IZBForGV {
 public:
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  virtual void vReserved5() {}
  virtual void vReserved6() {}
  virtual void vReserved7() {}
  // Slot 8: the engine's collation object; null when it has none.
  virtual IZBCollation* piGetCollation() = 0;

 protected:
  ~IZBForGV() = default;
};
