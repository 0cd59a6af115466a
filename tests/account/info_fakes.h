#pragma once

#include "pager/my/info_ports.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

// The diagnostic log as a test sets it: a flag, a preview, a bundle path, failures on demand.
class FakeDiagnosticLog : public DiagnosticLogPorts {
public:
  bool enabled = true;
  bool failSwitch = false;
  Preview preview{2, 31, 1536};
  QString bundle = QStringLiteral("/tmp/diagnostics.zip");
  int exports = 0;
  int clears = 0;

  bool isEnabled() const override { return enabled; }
  QCoro::Task<void> setEnabled(bool value) override {
    // As the log does: the flag changes at once and comes back when storing it fails.
    const bool old = enabled;
    enabled = value;
    if (failSwitch) {
      enabled = old;
      throw std::runtime_error("preference write failed");
    }
    co_return;
  }
  QCoro::Task<Preview> previewBundle() override { co_return preview; }
  QCoro::Task<QString> exportBundle() override {
    ++exports;
    co_return bundle;
  }
  QCoro::Task<void> clear() override {
    ++clears;
    co_return;
  }
};

// The information pages' outside parts, recording what the pages asked of them.
class FakeInfoPorts : public InfoPorts {
public:
  QString guide = QStringLiteral("# Guide\n\nText.\n");
  bool guideFails = false;
  bool wechatFirst = true;
  bool shareFails = false;
  std::optional<bool> cacheCleared = true;
  FakeDiagnosticLog* log = nullptr;
  QStringList sharedTexts;
  int markdownExports = 0;

  QString versionName() const override { return QStringLiteral("1.2.3"); }
  QString helpSiteUrl() const override { return QStringLiteral("https://help.example/"); }
  QString thirdPartyListUrl() const override { return QStringLiteral("https://static.example/threeSdk.html"); }
  QString supportEmail() const override { return QStringLiteral("support@example.com"); }
  QString supportWeChatId() const override { return QStringLiteral("support_id"); }
  bool isFirstWechatLogin() const override { return wechatFirst; }
  QCoro::Task<QString> guideText() override {
    if (guideFails) throw std::runtime_error("no guide");
    co_return guide;
  }
  QStringList wordKeyboardAnimations() const override { return {}; }
  QCoro::Task<void> shareAllRecipes() override {
    ++markdownExports;
    co_return;
  }
  QCoro::Task<void> shareText(QString text) override {
    if (shareFails) throw std::runtime_error("share refused");
    sharedTexts << text;
    co_return;
  }
  QCoro::Task<bool> clearCache() override { co_return cacheCleared.value_or(false); }
  DiagnosticLogPorts* diagnostics() override { return log; }
};
