/*
 * Maps text to 16-bit units whose plain numeric order is the order of the mapped characters' code
 * points. Each character goes through nMapCurrentW of the VM's locale information, which may fold
 * or drop it, and then to a SortUnitWriter that encodes it into the caller's buffer. Mapping stops
 * at the first character that does not fit. ZBForGV hands out shared objects that carry this
 * collation or none.
 */
#include <ovhost/HostCollation.h>

#include <cstdint>

namespace ovhost {
namespace {

// These values go unchanged to nMapCurrentW, so they must agree with the map flags in
// LocaleInformation.cpp.
constexpr uint32_t kMapUpper = 0x1;
constexpr uint32_t kMapNoAccent = 0x2;
constexpr uint32_t kMapNoBlankOrPunct = 0x4;

class SortUnitWriter {
 public:
  SortUnitWriter(unsigned short* destination, int units) : destination_(destination), units_(units) {}

  // False when the character's units do not all fit.
  bool bPut(uint32_t character) {
    // A pair is written whole or not at all. U+1F600 less 0x10000 is 0xF600, which gives 0xD83D
    // and 0xDE00, stored rotated as 0xF83D and 0xFE00.
    if (character > 0xFFFF && character <= 0x10FFFF) {
      if (units_ - written_ < 2) return false;
      character -= 0x10000;
      destination_[written_++] = Rotated(0xD800 + (character >> 10));
      destination_[written_++] = Rotated(0xDC00 + (character & 0x3FF));
      return true;
    }
    if (written_ >= units_) return false;
    destination_[written_++] = Rotated(character > 0xFFFF ? 0xFFFF : character);
    return true;
  }

  // The closing zero is written when there is room and is not counted; a full buffer has no
  // terminator.
  int nFinish() {
    if (written_ < units_) destination_[written_] = 0;
    return written_;
  }

 private:
  // Moves surrogates above the other units: 0xE000-0xFFFF drops to 0xD800-0xF7FF and 0xD800-0xDFFF
  // rises to 0xF800-0xFFFF. U+FF5E becomes 0xF75E and sorts below the 0xF83D that starts U+1F600;
  // unrotated, 0xD83D would come first.
  static unsigned short Rotated(uint32_t unit) {
    if (unit >= 0xE000) return static_cast<unsigned short>(unit - 0x800);
    if (unit >= 0xD800) return static_cast<unsigned short>(unit + 0x2000);
    return static_cast<unsigned short>(unit);
  }

  unsigned short* destination_;
  int units_;
  int written_ = 0;
};

class HostCollation final : public IZBCollation {
 public:

  int nMapStringUTF16(unsigned short* destination, int destinationUnits, const unsigned short* source,
                      int sourceUnits, int ignorePunctuation, int ignoreAccents, int ignoreCase) override {
    SortUnitWriter writer(destination, destinationUnits);
    uint32_t flags = Flags(ignorePunctuation, ignoreAccents, ignoreCase);
    for (int i = 0; i < sourceUnits; ++i) {
      uint32_t character = source[i];
      // A high surrogate joins only with a low one right after it; an unpaired one goes on as a
      // character of its own.
      if (character >= 0xD800 && character <= 0xDBFF && i + 1 < sourceUnits && source[i + 1] >= 0xDC00 &&
          source[i + 1] <= 0xDFFF) {
        character = 0x10000 + ((character - 0xD800) << 10) + (source[i + 1] - 0xDC00u);
        ++i;
      }
      if (!bPutMapped(writer, flags, character)) break;
    }
    return writer.nFinish();
  }

  // Takes each wchar_t as one character and joins no surrogates, unlike the UTF-16 form.
  int nMapStringUTF32(unsigned short* destination, int destinationUnits, const wchar_t* source,
                      int sourceCharacters, int ignorePunctuation, int ignoreAccents, int ignoreCase) override {
    SortUnitWriter writer(destination, destinationUnits);
    uint32_t flags = Flags(ignorePunctuation, ignoreAccents, ignoreCase);
    for (int i = 0; i < sourceCharacters; ++i) {
      if (!bPutMapped(writer, flags, static_cast<uint32_t>(source[i]))) break;
    }
    return writer.nFinish();
  }

 private:
  static uint32_t Flags(int ignorePunctuation, int ignoreAccents, int ignoreCase) {
    return (ignorePunctuation ? kMapNoBlankOrPunct : 0) | (ignoreAccents ? kMapNoAccent : 0) |
           (ignoreCase ? kMapUpper : 0);
  }

  // False when the destination is full.
  static bool bPutMapped(SortUnitWriter& writer, uint32_t flags, uint32_t character) {
    wchar_t in = static_cast<wchar_t>(character);
    wchar_t out = 0;
    // A count below 1 means the map dropped the character. That is not a full buffer, so true lets
    // the caller's loop go on.
    if (LocaleInformation()->nMapCurrentW(flags, &out, 1, &in, 1) < 1) return true;
    return writer.bPut(static_cast<uint32_t>(out));
  }
};

class HostZBForGV final : public IZBForGV {
 public:
  explicit HostZBForGV(IZBCollation* collation) : collation_(collation) {}
  IZBCollation* piGetCollation() override { return collation_; }

 private:
  // Not owned; null when the object is to offer no collation.
  IZBCollation* collation_;
};

}  // namespace

// The statics are built once, the collation before the object that points to it. Callers share
// them and must not delete them.
IZBForGV* ZBForGV(bool withCollation) {
  static HostCollation collation;
  static HostZBForGV withOne(&collation);
  static HostZBForGV withoutOne(nullptr);
  return withCollation ? static_cast<IZBForGV*>(&withOne) : &withoutOne;
}

}  // namespace ovhost
