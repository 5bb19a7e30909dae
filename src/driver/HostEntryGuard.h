// Where exceptions stop: every entry that the host calls through an
// interface of the driver (the slots of IGVDriver and IGVDriverSQL, and the
// exported piQueryInterface) runs its work through g_HostEntry, so that
// nothing thrown inside the library reaches the host.
//
// Inside the library exceptions travel as the design throws them (the lock
// guards rethrow, a missing client entry throws its name, an allocation
// throws std::bad_alloc). At the entry each becomes an error on the calling
// operation's error object:
// - a thrown error object (CXError) is added as it stands;
// - a thrown text (CTString) becomes user error kUserErrorOperationFailed
//   with the text as its debug message;
// - std::bad_alloc becomes the no-memory error (kUserErrorNoMemory);
// - anything else becomes user error kUserErrorOperationFailed, marked as an
//   internal error (no native details), with a debug message that says so.
// The entry then answers `failed` (0 or null). When recording the error
// itself runs out of memory, the error object keeps what it had.
#pragma once

#include <type_traits>

class CGVError;

// Records the exception being handled on `error` (nothing when it is null).
// REQUIRES: called inside a catch handler.
void g_ReportHostEntryException(CGVError* error) noexcept;

// Runs `work` and answers its result, or `failed` after recording what it
// threw. `error` is the operation's error object, a function that gives it,
// or the interface object whose pclGetError gives it; it is read only after
// a throw, and must not throw itself.
template <class ErrorSource, class Work, class Result = std::invoke_result_t<Work&>>
Result g_HostEntry(ErrorSource&& error, std::type_identity_t<Result> failed, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    if constexpr (requires { error->pclGetError(); }) {
      g_ReportHostEntryException(error->pclGetError());
    } else if constexpr (std::is_invocable_v<ErrorSource>) {
      g_ReportHostEntryException(error());
    } else {
      g_ReportHostEntryException(static_cast<CGVError*>(error));
    }
    return failed;
  }
}
