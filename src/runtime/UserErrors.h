// The module's user errors and debug classes by name: every raising site and
// every test uses these names, never the bare numbers.
//
// A user error is the id that the error-definition table (ErrorDef76.cpp)
// maps to its message (messages/Messages.txt, where each text's arguments
// are listed); the numbers are the module's and never change. Where one
// number carries two meanings, it has one name that covers both. A debug
// class names the class that raised an error; it goes with the site number
// into the error's debug information.
#pragma once

// ---- User errors ----

inline constexpr unsigned kUserErrorNoItem = 1;  // a record whose description has no item
inline constexpr unsigned kUserErrorNoQueryKind = 2;       // a statement run again without a kind
inline constexpr unsigned kUserErrorOperationFailed = 4;
inline constexpr unsigned kUserErrorNoStatement = 5;  // item name
inline constexpr unsigned kUserErrorUnknownBrowseItem = 6;  // item name
inline constexpr unsigned kUserErrorNoCurrentRecord = 7;     // table name
inline constexpr unsigned kUserErrorNotAvailable = 8;        // an operation this driver does not offer
inline constexpr unsigned kUserErrorNoTransaction = 9;       // transaction name
inline constexpr unsigned kUserErrorInnerOpen = 10;          // transaction name, its inner transaction's
inline constexpr unsigned kUserErrorUnknownPosition = 11;     // a row the record cache cannot give
inline constexpr unsigned kUserErrorNoMemory = 12;           // not enough memory
// A current record that another user changed or deleted; an UPDATE that
// changed no row.
inline constexpr unsigned kUserErrorRecordNotFound = 13;
inline constexpr unsigned kUserErrorUnknownConnection = 14;  // connection name
inline constexpr unsigned kUserErrorOpen = 15;               // table or file name, a further text
inline constexpr unsigned kUserErrorIncompatibleModules = 16;  // two module file names
inline constexpr unsigned kUserErrorNoFilterItem = 17;  // no item can carry a parsed filter
inline constexpr unsigned kUserErrorIncompleteCache = 55;  // table name: a table cache not yet whole
inline constexpr unsigned kUserErrorRecordNumber = 18;   // a record number other than 0
inline constexpr unsigned kUserErrorNotOpenInContext = 19;     // table name
inline constexpr unsigned kUserErrorIncompatible = 20;       // description name, item name
inline constexpr unsigned kUserErrorNextIdentifier = 21;     // table name, item name
inline constexpr unsigned kUserErrorServer = 22;             // data source name, server error number
inline constexpr unsigned kUserErrorUnexpectedFailure = 23;  // client library name
inline constexpr unsigned kUserErrorNoSuchItem = 26;         // table name, item name
inline constexpr unsigned kUserErrorCannotLoad = 27;         // server name, library file, word size
inline constexpr unsigned kUserErrorLockOutsideTransaction = 29;
// Table name. A table that the server does not know, or whose description
// read no item.
inline constexpr unsigned kUserErrorTableNotFound = 30;
inline constexpr unsigned kUserErrorSelfReference = 32;    // computed column name
inline constexpr unsigned kUserErrorMissingFunction = 37;  // function name
inline constexpr unsigned kUserErrorRead = 38;
inline constexpr unsigned kUserErrorWrite = 39;
inline constexpr unsigned kUserErrorNoSubQuery = 41;  // table name
inline constexpr unsigned kUserErrorBadValue = 43;
inline constexpr unsigned kUserErrorInvalidParameter = 44;
inline constexpr unsigned kUserErrorNoSQLType = 46;       // default database, data source
inline constexpr unsigned kUserErrorUnsupported = 48;     // server name
inline constexpr unsigned kUserErrorColumnAbove = 50;     // column number, column count
inline constexpr unsigned kUserErrorColumnNegative = 51;  // column number
inline constexpr unsigned kUserErrorConversion = 53;      // source type, item type, value as text
inline constexpr unsigned kUserErrorNoResult = 57;
inline constexpr unsigned kUserErrorOutOfRange = 64;
// A write the server carried out with warnings (a value stored as another
// under a lenient SQL mode): a warning-level error after the write.
inline constexpr unsigned kUserErrorCompletedWithWarnings = 73;
// Server kind, the client library bound, the one the connection wants.
inline constexpr unsigned kUserErrorOtherClientLibrary = 74;
inline constexpr unsigned kUserErrorNoSSL = 75;      // client library version
inline constexpr unsigned kUserErrorNoOptions = 76;  // client library version
// A text the connection's code page cannot carry: the text's start, the
// code page, the connection's names.
inline constexpr unsigned kUserErrorNotCarried = 77;
inline constexpr unsigned kUserErrorNoHandle = 78;
inline constexpr unsigned kUserErrorAgainstFetchOrder = 82;  // a move against a forward-only fetch
inline constexpr unsigned kUserErrorCannotReposition = 83;   // a browse not put back on its record
// No working session: a connect that failed, or a statement asked of a
// connection that is not (or no longer) connected.
inline constexpr unsigned kUserErrorNoConnection = 79;
// Writes and automatic identifiers.
// An INSERT, UPDATE or DELETE on a query whose text goes as written.
inline constexpr unsigned kUserErrorWriteOnQueryAsWritten = 35;
// No largest automatic identifier: the table's and the item's names.
inline constexpr unsigned kUserErrorNoLargestIdentifier = 59;
// Data source name, server error number, packet limit, statement size.
inline constexpr unsigned kUserErrorPacketLimit = 760101;
// Item name, the value's length, its column's capacity (each with its
// unit): a value longer than its column holds.
inline constexpr unsigned kUserErrorValueTooLong = 760103;
// Item name (or parameter number), the value's digits: a date, time or
// date-time that names no day or time of the calendar (31 February, month
// 13, minute 60).
inline constexpr unsigned kUserErrorNoCalendarValue = 760104;
inline constexpr unsigned kUserErrorNoCalendarParameter = 760105;
// Item name, the value's length, the item's capacity (each with its unit):
// a value read from the server longer than its item holds.
inline constexpr unsigned kUserErrorValueLongerThanItem = 760106;
// Item name, the value, the column's declared type and what it holds: a
// value the column cannot hold (out of its type's range, no member, no
// address), refused before it is sent.
inline constexpr unsigned kUserErrorValueOutOfDomain = 760107;
// Item name: a write whose row is found by a value the record does not
// hold as it was read (a memo not read whole), refused before anything is
// sent.
inline constexpr unsigned kUserErrorRowValueNotHeld = 760108;
// Item name: a value given to a column the server computes (a VIRTUAL or
// STORED generated column), refused before anything is sent.
inline constexpr unsigned kUserErrorValueForGenerated = 760112;

// ---- Debug classes ----

inline constexpr int kDebugClassConnection = 1;
inline constexpr int kDebugClassTransaction = 2;
inline constexpr int kDebugClassDataAccess = 3;
// The data access's statement (cursor): building, running and fetching.
inline constexpr int kDebugClassCursor = 4;
inline constexpr int kDebugClassDriver = 5;
inline constexpr int kDebugClassTable = 6;
inline constexpr int kDebugClassValue = 7;
inline constexpr int kDebugClassDataSource = 8;
inline constexpr int kDebugClassLoader = 9;
inline constexpr int kDebugClassCommand = 10;
inline constexpr int kDebugClassRecord = 11;
inline constexpr int kDebugClassVariant = 12;
inline constexpr int kDebugClassExpression = 14;
inline constexpr int kDebugClassStatement = 50;
inline constexpr int kDebugClassDriverSQL = 51;
inline constexpr int kDebugClassLock = 103;
