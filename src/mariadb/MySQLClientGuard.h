// The guard around every call into the client library.
//
// A call runs inside a handler that catches everything, so that a missing
// entry point or a failure inside the library becomes an error on the
// calling operation's error object instead of ending the host's process:
// - a thrown CTString (the default function of an entry point that the
//   loaded library lacks throws its name) becomes user error 37 with that
//   text;
// - anything else becomes user error 23 ("MariaDB"), sets s_bGPFCatched and
//   makes the current driver add its fatal-error debug message.
// Both carry the raising site's debug line and go to `error` with error type
// 0 and the connection. Without an error object a text is dropped and any
// other failure goes to the current driver's error object.
//
// The caller then treats the call as failed: the guard answers 0, and the
// call's own result must be taken as null or 0.
#pragma once

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVConnectionDescription;
class CGVError;

// The debug class of the MariaDB connection.
constexpr int MYSQL_CLASS_CONNECTION = 101;

void MySQLGuard_ReportMissing(CGVError* error, CGVConnectionDescription* connection, int classNumber, int site,
                              const CTString& text);
void MySQLGuard_ReportFailure(CGVError* error, CGVConnectionDescription* connection, int classNumber, int site);

// Runs `call` (which must not allocate: prepare its arguments before) and
// answers 1, or 0 after reporting what it threw.
template <class Call>
BOOL g_bMySQLGuardedCall(CGVError* error, CGVConnectionDescription* connection, int classNumber, int site,
                         Call&& call) {
  try {
    call();
    return TRUE;
  } catch (const CTString& text) {
    MySQLGuard_ReportMissing(error, connection, classNumber, site, text);
  } catch (...) {
    MySQLGuard_ReportFailure(error, connection, classNumber, site);
  }
  return FALSE;
}
