// What the files of the driver object (GvDriver*.cpp) share: the debug
// sites that several of them raise and a small text helper. Nothing outside
// those files includes it.
#pragma once

class CGVConnectionDescription;
class CGVDriver;
class IGVContext;
class IGVQueryExecution;
class IGVTable;
class ISQLParserInformation;

namespace gvdriver {

// Site of every operation whose body comes with a later part of the driver.
inline constexpr int kSiteNotYetAvailable = 0;
// Site of a list asked of a driver that has no SQL-function interface.
inline constexpr int kSiteNoDriverSQL = 8;
// Site of a table description asked of a back end that cannot read one.
inline constexpr int kSiteNoSchemaReader = 9;
// Site of a table asked for without its description.
inline constexpr int kSiteTableWithoutDescription = 10;
// Site of a host query run without its host context.
inline constexpr int kSiteQueryWithoutContext = 11;
// Site of an operation called without one of its pointers (the host's
// connection description, an in or out value).
inline constexpr int kSiteNullArgument = 12;

// Runs a host query in the query result table of the host context and name
// (made when missing): a result set registers the table and hands it out
// with one host reference; a run without one, or a failure (its error
// copied into the driver's), closes the table for the context and takes it
// out of the registry, unless `flags` has 0x10 or the table holds the values
// of a prepared query. Under the process-wide lock.
int RunQuery(CGVDriver* driver, IGVTable** result, IGVContext* context, const wchar_t* query,
             CGVConnectionDescription* connection, ISQLParserInformation* parser, unsigned int flags,
             const IGVQueryExecution* execution);

inline const wchar_t* TextOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

}  // namespace gvdriver
