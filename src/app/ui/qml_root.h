#pragma once

#include <memory>

class AccountPorts;
class InfoPorts;
class AppServices;
class DevHubPorts;
class RuleTestPorts;
class DialogKit;
class ImageRepairController;
class Links;
class Clipboard;
class Sharing;
class SyncRequests;
class Telemetry;
class Timekeeper;
class RecordStamps;
class CookFileSaver;
class PagePorts;
class QQmlEngine;

// The window's services that live in the UI layer, made over the composition root's (the
// dialog kit follows the root's theme). The host owns them next to the root for the life of
// the window; a page test's harness owns its own.
class UiServices {
public:
  explicit UiServices(const AppServices& root);
  ~UiServices();
  UiServices(const UiServices&) = delete;
  UiServices& operator=(const UiServices&) = delete;

  // Where the pages and the dialogs report failures, screen views and analytics events.
  const std::unique_ptr<Telemetry> telemetry;
  const std::unique_ptr<DialogKit> dialogs;
  // Where the pages open web addresses and mails.
  const std::unique_ptr<Links> links;
  // Where the pages copy text to and read it from the clipboard.
  const std::unique_ptr<Clipboard> clipboard;
  // Where the pages hand a file to the system's share step.
  const std::unique_ptr<Sharing> sharing;
  // Where the pages ask for a sync after a change.
  const std::unique_ptr<SyncRequests> syncs;
  // Where the pages read the time they stamp on a change.
  const std::unique_ptr<Timekeeper> clock;
  // Where the pages stamp a record they create (uid, time, usn).
  const std::unique_ptr<RecordStamps> stamps;
  // Where pages of an opened recipe file save its recipes.
  const std::unique_ptr<CookFileSaver> cookFileSaver;
  // The recipe page's and the editor's ports.
  const std::unique_ptr<PagePorts> pagePorts;
  // The account pages' calls over the root's API clients and sign-in kinds.
  const std::unique_ptr<AccountPorts> account;
  // The information pages' settings, browser, mail, share, cache and logs.
  const std::unique_ptr<InfoPorts> info;
  // What the developer hub reads and switches.
  const std::unique_ptr<DevHubPorts> devPorts;
  // What the web-import rule test page uses of the importer.
  const std::unique_ptr<RuleTestPorts> ruleTest;

private:
  std::shared_ptr<ImageRepairController> m_imageRepair;
};

// Hands the engine the services that QML reaches as singletons
// (view/services/service_singletons.h), before its QML loads. Services made by the host
// (the start-up controller, the picture picker) are handed by the host.
void handRootToQml(QQmlEngine& engine, const AppServices& root, const UiServices& ui);
