// The host's image object, as the image memo holder sees it: the holder
// takes and releases references on it, asks its state and has it write its
// binary form. What the state numbers mean is the host's; a state above 7
// means that the object can give a binary form.
//
// The library and the stand-in host both include this header: never reorder
// a slot.
#pragma once

class CKSBIN;

class IImageKS {
 public:
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;
  virtual int nGetState() = 0;
  // Writes the image's binary form into `out` (a new buffer); 0 on failure.
  virtual int bSaveToBIN(CKSBIN* out) = 0;

 protected:
  ~IImageKS() = default;
};
