#pragma once

#include "base/service/service_interface.h"

#include <QString>

#include <optional>
#include <stdexcept>

// Protects the session token of the account row at rest. The composition root registers an
// adapter over the user's data protection; without one, a token is never written.
class ITokenProtector : public ServiceInterface<ITokenProtector> {
public:
  virtual ~ITokenProtector() = default;
  // The Base64 text of the protected token.
  [[nodiscard]] virtual QString protect(const QString& plain) const = 0;
  // The plain token, or none when the text is not a value protected by this user.
  [[nodiscard]] virtual std::optional<QString> unprotect(const QString& stored) const = 0;
};
