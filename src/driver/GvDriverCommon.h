// What the files of the driver object (GvDriver*.cpp) share: the debug
// sites that several of them raise and a small text helper. Nothing outside
// those files includes it.
#pragma once

namespace gvdriver {

// Site of every operation whose body comes with a later part of the driver.
inline constexpr int kSiteNotYetAvailable = 0;
// Site of a list asked of a driver that has no SQL-function interface.
inline constexpr int kSiteNoDriverSQL = 8;
// Site of a table description asked of a back end that cannot read one.
inline constexpr int kSiteNoSchemaReader = 9;
// Site of a table asked for without its description.
inline constexpr int kSiteTableWithoutDescription = 10;

inline const wchar_t* TextOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

}  // namespace gvdriver
