/*
 * Counts every slot call under a fixed index from 0 to 25, then answers from the public fields or
 * with a constant. Text slots share _Answer, which does both steps. Calls reads the counters back;
 * ResetCalls zeroes them but leaves the fields and the reference count alone.
 */
#include <ovhost/ConnectionDescription.h>

namespace ovhost {

int ConnectionDescription::Calls(int slot) const {
  // An index outside 0 to 25 reads as 0 calls.
  return slot >= 0 && slot < kSlots ? m_calls[static_cast<size_t>(slot)] : 0;
}

void ConnectionDescription::ResetCalls() { m_calls.fill(0); }

const wchar_t* ConnectionDescription::_Answer(int slot, const Text& text) {
  _Count(slot);
  // The pointer aims into the field's own string, so it holds only until the test changes that
  // field or destroys the object.
  return text ? text->c_str() : nullptr;
}

unsigned ConnectionDescription::nGetVersion() {
  _Count(0);
  return version;
}
int ConnectionDescription::nGetCompatSince() {
  _Count(1);
  return 1;
}
int ConnectionDescription::nGetGVVersion() {
  _Count(2);
  return -1;
}
int ConnectionDescription::nGetGVCompatSince() {
  _Count(3);
  return -1;
}
void ConnectionDescription::GVVersion_EmptySlot_3() { _Count(4); }
int ConnectionDescription::ExternalAddRef() {
  _Count(5);
  return ++m_references;
}
int ConnectionDescription::nExternalRelease() {
  _Count(6);
  // Reaching 0 deletes nothing; one release too many shows as -1.
  return --m_references;
}
const wchar_t* ConnectionDescription::pszGetUserName() { return _Answer(7, user); }
const wchar_t* ConnectionDescription::pszGetPassword() { return _Answer(8, password); }
const wchar_t* ConnectionDescription::pszGetDataBase() { return _Answer(9, dataSource); }
const wchar_t* ConnectionDescription::pszGetDescription() { return _Answer(10, description); }
int ConnectionDescription::eGetAccess() {
  _Count(11);
  return access;
}
int ConnectionDescription::nGetNbParam() {
  _Count(12);
  return static_cast<int>(parameters.size());
}
void* ConnectionDescription::pclGetParam(int index) {
  _Count(13);
  // With two parameters, index 2 gives null, yet the call is still counted.
  if (index < 0 || static_cast<size_t>(index) >= parameters.size()) return nullptr;
  return parameters[static_cast<size_t>(index)];
}
const wchar_t* ConnectionDescription::pszGetProvider() { return _Answer(14, provider); }
int ConnectionDescription::nGetConnectionTimeout() {
  _Count(15);
  return connectionTimeout;
}
int ConnectionDescription::nGetCommandTimeout() {
  _Count(16);
  return commandTimeout;
}
const wchar_t* ConnectionDescription::pszGetExtendedInfo() { return _Answer(17, extendedInfo); }
const STConnectionNameHolder* ConnectionDescription::pclGetConnectionName() {
  // The holder is one member refilled per call, so earlier pointers see the new name; an unset
  // name gives a null pszName, not a null holder.
  m_nameHolder.pszName = _Answer(18, connectionName);
  return &m_nameHolder;
}
long ConnectionDescription::lGetCursorOptions() {
  _Count(19);
  return cursorOptions;
}
void ConnectionDescription::vReserved20() { _Count(20); }
const wchar_t* ConnectionDescription::pszGetDefaultDataBase() { return _Answer(21, defaultDatabase); }
int64_t ConnectionDescription::llGetCacheSize() {
  _Count(22);
  return cacheSize;
}
void ConnectionDescription::vReserved23() { _Count(23); }
void ConnectionDescription::vReserved24() { _Count(24); }
const wchar_t* ConnectionDescription::pszGetLogicalConnectionName() {
  // 25 is the last index kSlots allows; _Count does not check its range.
  return _Answer(25, logicalConnectionName);
}

}  // namespace ovhost
