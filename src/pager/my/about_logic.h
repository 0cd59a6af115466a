#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "base/util/clipboard.h"
#include "base/util/links.h"
#include "data/info/update_info.h"
#include "pager/my/info_ports.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

// The about page: name and version, the help site and its sharing, the Markdown export, the
// laboratory, clearing the cache, the manual update check with its dialog, the update log
// and the policy pages.
class AboutLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InfoPorts* info MEMBER m_info NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Clipboard* clipboard MEMBER m_clipboard NOTIFY inputsChanged)
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
  // Where the release settings' policies open.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY inputsChanged)
  Q_PROPERTY(QString versionName READ versionName NOTIFY inputsChanged)
public:
  using QObject::QObject;

  // What a notice offers to the running build.
  enum class Offer { none, dialog, force };
  // Only a notice for a later build is an update: one for the running build would offer, or
  // force, the build already running.
  static Offer offerFor(const UpdateInfo& notice, int buildNumber);
  // The download address is opened only when it is an http(s) address.
  static bool isDownloadAddress(const QString& address);

  [[nodiscard]] QString versionName() const { return m_ports ? m_ports->versionName() : QString(); }

  Q_INVOKABLE void checkUpdate();
  Q_INVOKABLE void openUpdateLog();
  Q_INVOKABLE void openPolicy(int which);  // 0 privacy, 1 user terms
  Q_INVOKABLE void openSite();
  Q_INVOKABLE void shareSite();
  Q_INVOKABLE void exportMarkdown();
  Q_INVOKABLE void openLaboratory();
  Q_INVOKABLE void clearCache();
  Q_INVOKABLE void openThirdPartyList();

  QCoro::Task<void> updateApp();
  // Ends with "清理成功", or with the failure text in the error colour.
  QCoro::Task<void> clearCacheTask();

Q_SIGNALS:
  void inputsChanged();

private:
  QCoro::Task<void> showUpdateDialog(UpdateInfo notice);

  QPointer<MainShellPorts> m_ports;
  QPointer<DialogKit> m_dialogs;
  QPointer<InfoPorts> m_info;
  QPointer<Links> m_links;
  QPointer<Clipboard> m_clipboard;
  QPointer<Telemetry> m_telemetry;
};

// The update log shipped with the program: entries in the asset's order with the captions of
// the first entry and of the entry of the build last run.
class UpdateLogLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(bool loading READ loading NOTIFY entriesChanged)
  // {version, time, content, caption}
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
  using QObject::QObject;
  [[nodiscard]] bool loading() const { return m_loading; }
  [[nodiscard]] QVariantList entries() const { return m_entries; }
  // Reads the asset (the program's, unless a test gives another text).
  Q_INVOKABLE void load();
  void loadFrom(const QByteArray& json, qint64 lastVersion);

Q_SIGNALS:
  void inputsChanged();
  void entriesChanged();

private:
  QPointer<MainShellPorts> m_ports;
  bool m_loading = true;
  QVariantList m_entries;
};
