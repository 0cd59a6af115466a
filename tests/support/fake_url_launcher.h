#pragma once

#include "base/util/url_launcher.h"

#include <QList>
#include <QUrl>

// Records the addresses handed to the platform instead of opening them.
class FakeUrlLauncher : public IUrlLauncher {
public:
  QList<QUrl> launched;
  bool answer = true;          // what the platform "says"
  bool throwOnLaunch = false;  // simulate a launcher error

protected:
  bool launchUrl(const QUrl& url) override {
    launched.append(url);
    if (throwOnLaunch) throw UrlLauncherError("launcher failed");
    return answer;
  }
};
