#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

// What the diagnostic log page drives of the diagnostic log.
class DiagnosticLogPorts {
public:
  struct Preview {
    qint64 fileCount = 0;
    qint64 eventCount = 0;
    qint64 byteCount = 0;
  };
  virtual ~DiagnosticLogPorts() = default;
  [[nodiscard]] virtual bool isEnabled() const = 0;
  // Changes the flag at once; restores it and throws when storing it fails.
  virtual QCoro::Task<void> setEnabled(bool value) = 0;
  virtual QCoro::Task<Preview> previewBundle() = 0;
  // The bundle file written in the temporary folder.
  virtual QCoro::Task<QString> exportBundle() = 0;
  virtual QCoro::Task<void> clear() = 0;
};

// What the information pages (about, laboratory, feedback, guide, word-keyboard help,
// diagnostic log) use of the program: the release settings, the guide, shares of a text or of
// every recipe, the cache and the diagnostic log. The clipboard, a file's share and reports go
// through the window's services the pages take as inputs. The program's one is made
// with the window's UI services (QML singleton InfoPorts); tests hand a fake.
class InfoPorts : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList wordKeyboardAnimations READ wordKeyboardAnimations CONSTANT)
public:
  using QObject::QObject;

  [[nodiscard]] virtual QString versionName() const = 0;
  // The help site of the UI language; empty before the release settings exist.
  [[nodiscard]] virtual QString helpSiteUrl() const = 0;
  [[nodiscard]] virtual QString thirdPartyListUrl() const = 0;
  [[nodiscard]] virtual QString supportEmail() const = 0;
  [[nodiscard]] virtual QString supportWeChatId() const = 0;
  // Whether the UI language puts the WeChat sign-in first (false with no language set).
  [[nodiscard]] virtual bool isFirstWechatLogin() const = 0;
  // The usage guide of the UI language as Markdown; throws when it cannot be read.
  virtual QCoro::Task<QString> guideText() = 0;
  // The word-keyboard help's three animations on the static content host.
  [[nodiscard]] virtual QStringList wordKeyboardAnimations() const = 0;

  // The text as a new text file through the share step; throws when it cannot be written.
  virtual QCoro::Task<void> shareText(QString text) = 0;
  // Every recipe as one Markdown archive through the share step; nothing (and no message) for
  // an empty notebook.
  virtual QCoro::Task<void> shareAllRecipes() = 0;
  // Empties the temporary folder but for the network picture cache and the recipe files
  // open pages show, then deletes the stored pictures nothing needs; false when it failed.
  virtual QCoro::Task<bool> clearCache() = 0;
  // The diagnostic log; null when it was never started.
  [[nodiscard]] virtual DiagnosticLogPorts* diagnostics() = 0;
};
