#pragma once

#include "base/service/service_registry.h"
#include "base/service/telemetry.h"
#include "base/util/clipboard.h"
#include "base/util/links.h"
#include "controller/sync_requests.h"
#include "fake_url_launcher.h"
#include "holder_fixture.h"
#include "qml/main_shell_fakes.h"
#include "recording_logger.h"
#include "view/kit/dialog_kit.h"

#include <QUrl>
#include <QVariant>

// The program's own capability services for a logic made in C++: the dialog kit over a window
// stand-in that keeps the snack bars and routes, telemetry over a recording logger and
// recorder, links over a recording launcher, the sync requests and the clipboard.
struct ProgramCapabilities {
  FakeDialogHost host;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
  std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
  Telemetry telemetry{analytics};
  DialogKit kit{nullptr, &telemetry};
  SyncRequests syncs;
  Links links;
  Clipboard clipboard;

  ProgramCapabilities() {
    // A narrow window: a bar without an action shows at once on the page (the others rise
    // over it a moment later).
    host.width = 700;
    kit.setHost(&host);
    ILogger::replaceWith(logger);
    ServiceRegistry::global().remove<IUrlLauncher>({}, true);
    ServiceRegistry::global().put<IUrlLauncher>(launcher, {}, true);
  }
  ~ProgramCapabilities() { ServiceRegistry::global().remove<IUrlLauncher>({}, true); }
  ProgramCapabilities(const ProgramCapabilities&) = delete;
  ProgramCapabilities& operator=(const ProgramCapabilities&) = delete;
  // Sets the logic's inputs of those names.
  void handTo(QObject* logic) {
    logic->setProperty("dialogs", QVariant::fromValue(&kit));
    logic->setProperty("telemetry", QVariant::fromValue(&telemetry));
    logic->setProperty("syncs", QVariant::fromValue(&syncs));
    logic->setProperty("links", QVariant::fromValue(&links));
    logic->setProperty("clipboard", QVariant::fromValue(&clipboard));
  }
  [[nodiscard]] QStringList snackTexts() const {
    QStringList out;
    for (const auto& s : host.snacks) out << s.value(QStringLiteral("message")).toString();
    return out;
  }
  [[nodiscard]] SnackBarColor snackColour(int i = 0) const {
    return static_cast<SnackBarColor>(host.snacks.at(i).value(QStringLiteral("kind")).toInt());
  }
  // The failure bars shown (they stay until swiped away).
  [[nodiscard]] int failureBars() const {
    int n = 0;
    for (const auto& s : host.snacks) n += s.value(QStringLiteral("style")).toString() == QStringLiteral("failure");
    return n;
  }
  [[nodiscard]] QStringList launched() const {
    QStringList out;
    for (const QUrl& url : std::as_const(launcher->launched)) out << url.toString();
    return out;
  }
};
