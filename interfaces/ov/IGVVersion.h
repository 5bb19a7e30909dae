// Root of every interface that the host calls on the driver.
//
// The host reaches the driver's objects only through virtual slots, so the
// order of the slots is the contract: every host-facing interface opens with
// these five slots, in this order, and continues with its own. Never reorder
// a slot, never add a virtual destructor: the implementing classes put their
// destructors after the interface's last slot.
#pragma once

class IGVVersion {
 public:
  // The implementing class's version.
  virtual int nGetVersion() = 0;
  // The oldest version this implementation stays compatible with.
  virtual int nGetCompatSince() = 0;
  // The version of the interface family: -1 (all bits set) everywhere.
  virtual int nGetGVVersion() = 0;
  // -1 (all bits set) everywhere.
  virtual int nGetGVCompatSince() = 0;
  // Reserved; does nothing.
  virtual void GVVersion_EmptySlot_3() = 0;

 protected:
  ~IGVVersion() = default;
};
