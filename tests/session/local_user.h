#pragma once

#include "app/app.h"
#include "app/session/app_session_parts.h"
#include "controller/session_holders.h"
#include "controller/user_controller.h"
#include "data/info/user_info.h"
#include "no_auth_fixture.h"
#include "run_task.h"
#include "test_env.h"

#include <QTest>

// A signed-in account as the server would send it, for sessions without a server.
inline UserInfo localUser(qint64 id) {
  UserInfo user;
  user.id = id;
  user.uid = QStringLiteral("user-") + QString::number(id);
  user.name = QStringLiteral("Cook");
  user.token = QStringLiteral("token-") + QString::number(id);
  return user;
}

// The program's session parts over a test environment: the App after its start without
// sign-in, the composition root's parts and their user controller.
inline std::shared_ptr<AppSessionParts> startProgramSession(TestEnv& env) {
  useKeyFile(env);
  runTask(App::instance()->noAuthInitWithVersion({QStringLiteral("1.0"), 1}));
  auto parts = std::dynamic_pointer_cast<AppSessionParts>(SessionParts::current());
  if (parts) parts->installUserController();
  return parts;
}

// Signs the user in through the user controller; true once the holders' first load, which
// runs in the background after the activation, has ended.
inline bool signInLocally(AppSessionParts& parts, qint64 id) {
  if (!runTask(UserController::instance()->loginNet(localUser(id), HomeEntryPath::login))) return false;
  return QTest::qWaitFor([&] {
    if (!parts.holders()) return false;
    // The recipe holder reads on the reader pool and may end after the others.
    bool loaded = true;
    parts.holders()->forEachHolder(
        [&](auto& holder) { loaded = loaded && holder.pagerState() != HolderState::PagerState::loading; });
    return loaded;
  });
}
