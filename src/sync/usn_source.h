#pragma once

#include "base/service/service_interface.h"

#include <QtGlobal>

#include <stdexcept>

// A session precondition that does not hold (for example no signed-in user).
class SessionStateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The session's source of update sequence numbers; the user state implements it.
// nextUsn throws SessionStateError("session_next_usn_without_user") while nobody is signed in.
class IUsnSource : public ServiceInterface<IUsnSource> {
public:
  virtual ~IUsnSource() = default;
  virtual qint64 nextUsn() = 0;
};

namespace SyncUsn {
inline constexpr const char* kNoUserError = "session_next_usn_without_user";
// The next usn of the registered session; with no session registered it fails the same way
// as with no signed-in user.
qint64 next();
}  // namespace SyncUsn
