#pragma once

#include "base/service/i_app_channel.h"

// The program's side of the base library's callbacks: the signed client's expired-session
// sign-out ends the signed-in user's session as one whose token has expired, which returns
// to the sign-in page and tells the user why.
class AppChannel : public IAppChannel {
public:
  // Nothing when nobody is signed in any more: several calls that all found the session
  // expired sign out once.
  QCoro::Task<void> logout() override;
};
