#pragma once

#include "pager/my/info_ports.h"

#include <QSet>

#include <memory>

class AppServices;

// Empties the private temporary folder: every file and link goes (links are never
// followed), every folder goes with its contents but those named in keep.
class TemporaryFolderCleaner {
public:
  // Throws std::runtime_error naming the first entry that could not be deleted.
  static void clear(const QString& folder, const QSet<QString>& keep);
};

// The information pages' ports over the composition root's services and what the start-up
// and session steps build later (configuration, diagnostic log, user, share side).
class ProgramInfoPorts : public InfoPorts {
  Q_OBJECT
public:
  explicit ProgramInfoPorts(const AppServices& root, QObject* parent = nullptr);
  ~ProgramInfoPorts() override;

  QString versionName() const override;
  QString helpSiteUrl() const override;
  QString thirdPartyListUrl() const override;
  QString supportEmail() const override;
  QString supportWeChatId() const override;
  bool isFirstWechatLogin() const override;
  QCoro::Task<QString> guideText() override;
  QStringList wordKeyboardAnimations() const override;
  QCoro::Task<void> shareText(QString text) override;
  QCoro::Task<void> shareAllRecipes() override;
  QCoro::Task<bool> clearCache() override;
  DiagnosticLogPorts* diagnostics() override;

private:
  class Diagnostics;
  const AppServices& m_root;
  std::unique_ptr<Diagnostics> m_diagnostics;
};
