// The stand-in host's description of a connection.
//
// Tests fill the public fields the way the host's own connection object
// would hold them and hand the object to the driver as its
// IGVConnectionDescription. The object counts the host references the driver
// takes and how often each slot was called, so a test can check both.
#pragma once

#include <ov/IGVConnectionDescription.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovhost {

class ConnectionDescription final : public IGVConnectionDescription {
 public:
  using Text = std::optional<std::wstring>;  // nullopt: the slot answers null

  unsigned version = 4;
  Text user;
  Text password;
  Text dataSource;
  Text description;
  int access = 0;
  std::vector<void*> parameters;
  Text provider;
  int connectionTimeout = -1;
  int commandTimeout = -1;
  Text extendedInfo;
  Text connectionName;
  long cursorOptions = 0;
  Text defaultDatabase;
  int64_t cacheSize = -2;
  Text logicalConnectionName;

  // Host references taken and not yet dropped by the driver.
  int References() const { return m_references; }
  // How many times the driver called the slot.
  int Calls(int slot) const;
  void ResetCalls();

  unsigned nGetVersion() override;
  int nGetCompatSince() override;
  int nGetGVVersion() override;
  int nGetGVCompatSince() override;
  void GVVersion_EmptySlot_3() override;
  int ExternalAddRef() override;
  int nExternalRelease() override;
  const wchar_t* pszGetUserName() override;
  const wchar_t* pszGetPassword() override;
  const wchar_t* pszGetDataBase() override;
  const wchar_t* pszGetDescription() override;
  int eGetAccess() override;
  int nGetNbParam() override;
  void* pclGetParam(int index) override;
  const wchar_t* pszGetProvider() override;
  int nGetConnectionTimeout() override;
  int nGetCommandTimeout() override;
  const wchar_t* pszGetExtendedInfo() override;
  const STConnectionNameHolder* pclGetConnectionName() override;
  long lGetCursorOptions() override;
  void vReserved20() override;
  const wchar_t* pszGetDefaultDataBase() override;
  int64_t llGetCacheSize() override;
  void vReserved23() override;
  void vReserved24() override;
  const wchar_t* pszGetLogicalConnectionName() override;

 private:
  static constexpr int kSlots = 26;
  const wchar_t* _Answer(int slot, const Text& text);
  void _Count(int slot) { ++m_calls[static_cast<size_t>(slot)]; }

  int m_references = 0;
  std::array<int, kSlots> m_calls{};
  STConnectionNameHolder m_nameHolder{};
};

}  // namespace ovhost
