/*
 * Runs the about page's actions and fills the update log page. AboutLogic forwards short actions
 * to its inputs, while the update check, the export and the cache clearing are detached coroutines
 * that keep QPointer copies, since the page or an input may be destroyed while they wait. An
 * update check goes from the fetched notice through offerFor to a forced update, a dialog or a
 * toast. UpdateLogLogic stays in its loading state until a log has been parsed completely.
 */
#include "pager/my/about_logic.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "pager/home_card/home_card_rules.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

AboutLogic::Offer AboutLogic::offerFor(const UpdateInfo& notice, int buildNumber) {
  // For build 100, a notice with code 100 or without a code gives none; code 101 gives dialog, or
  // force when isForce is true. A missing isForce counts as not forced.
  if (!notice.code || *notice.code <= buildNumber) return Offer::none;
  return notice.isForce.value_or(false) ? Offer::force : Offer::dialog;
}

bool AboutLogic::isDownloadAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // Each part is needed: strict parsing refuses malformed text, the scheme test refuses other
  // protocols, and the host test refuses an address that names no server.
  return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s) && !url.host().isEmpty();
}

void AboutLogic::checkUpdate() { runDetached(updateApp()); }

QCoro::Task<void> AboutLogic::updateApp() {
  QPointer<AboutLogic> self(this);
  QPointer<MainShellPorts> ports = m_ports;
  if (!ports) co_return;
  auto fetch = ports->fetchUpdateInfo();
  const Result<UpdateInfo> answer = co_await std::move(fetch);
  // Both may have been destroyed during the fetch, so they are tested before any member or port is
  // used again.
  if (!self || !ports) co_return;
  // Code 0 without data is a good answer with nothing to offer: it skips this block and ends in
  // the "up to date" toast below.
  if (answer.code == 0 && answer.data) {
    switch (offerFor(*answer.data, ports->buildNumber())) {
    // Handed over completely to the ports; no dialog or toast is shown here.
    case Offer::force: ports->forceUpdate(*answer.data); co_return;
    case Offer::dialog: {
      auto dialog = showUpdateDialog(*answer.data);
      co_await std::move(dialog);
      co_return;
    }
    case Offer::none: break;
    }
  }
  if (!m_dialogs) co_return;
  if (answer.code == 0)
    m_dialogs->showToast(qtTrId("当前已经是最新版本"));
  else
    m_dialogs->showToast(answer.msg && !answer.msg->isEmpty() ? *answer.msg : qtTrId("网络请求异常"));
}

// The notice is taken by value so that the coroutine owns its copy for as long as the dialog is
// open.
QCoro::Task<void> AboutLogic::showUpdateDialog(UpdateInfo notice) {
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<Links> links = m_links;
  if (!kit) co_return;
  QList<DialogKit::Action> actions{{qtTrId("关闭"), false, false, [kit] { if (kit) kit->closeDialogWith(); }}};
  const QString address = notice.netUrl.value_or(QString());
  // Without an address there is nothing to open, so the dialog has only its close button.
  if (!address.isEmpty()) {
    actions.append({notice.btnText.value_or(qtTrId("取消")), true, false, [kit, links, address] {
                      if (kit) kit->closeDialogWith();
                      // The address is tested at the press: one that is not http(s) still gets a
                      // button, but pressing it only closes the dialog.
                      if (links && isDownloadAddress(address)) links->openLink(address);
                    }});
  }
  auto shown = kit->showMyDialogTask(notice.title.value_or(QString()), notice.subTitle.value_or(QString()), actions);
  co_await std::move(shown);
}

void AboutLogic::openUpdateLog() {
  if (m_ports) m_ports->navigator().open(u"/update"_s);
}

void AboutLogic::openPolicy(int which) {
  if (!m_links) return;
  // Any value other than 1 opens the privacy policy.
  if (which == 1)
    m_links->openUserTerms();
  else
    m_links->openPrivacyPolicy();
}

void AboutLogic::openSite() {
  if (m_info && m_links) m_links->openLink(m_info->helpSiteUrl());
}

void AboutLogic::shareSite() {
  // The desktop's share of a text: the address goes to the clipboard.
  if (!m_info) return;
  const QString site = m_info->helpSiteUrl();
  if (site.isEmpty()) return;
  if (m_clipboard) m_clipboard->copy(site);
  if (m_dialogs) m_dialogs->showSnackBar(qtTrId("已复制到粘贴板"), {{u"snackBarColor"_s, 2}});
}

void AboutLogic::exportMarkdown() {
  // Both inputs are passed as parameters and live in the coroutine's frame, so the export goes on
  // without touching the page, even if it is closed.
  runDetached([](QPointer<InfoPorts> info, QPointer<Telemetry> telemetry) -> QCoro::Task<void> {
    if (!info) co_return;
    std::optional<QString> failure;
    try {
      auto share = info->shareAllRecipes();
      co_await std::move(share);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    // A failed export is only reported to telemetry; the page shows no message.
    if (failure && telemetry) telemetry->error(u"onMarkdownClick"_s, *failure, std::nullopt, false);
  }(m_info, m_telemetry));
}

void AboutLogic::openLaboratory() {
  if (m_ports) m_ports->navigator().openPage(AppPage::modulePage(u"pager/my/LaboratoryPager.qml"_s));
}

void AboutLogic::clearCache() { runDetached(clearCacheTask()); }

QCoro::Task<void> AboutLogic::clearCacheTask() {
  QPointer<AboutLogic> self(this);
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<InfoPorts> info = m_info;
  if (!info) co_return;
  // The dialog's cancel only closes it; the clearing goes on.
  QPointer<LoadingDialogHandle> loading = kit ? kit->newLoadingHandle() : nullptr;
  if (kit && loading) kit->showLoadDialog(loading, true);
  auto clear = info->clearCache();
  const bool cleared = co_await std::move(clear);
  // The handle may have been deleted during the clearing, hence the second test.
  if (loading) loading->close();
  if (!kit) co_return;
  if (cleared)
    kit->showSnackBar(qtTrId("清理成功"), {{u"snackBarColor"_s, 2}});
  else
    kit->showSnackBar(qtTrId("抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。"), {{u"snackBarColor"_s, 0}});
}

void AboutLogic::openThirdPartyList() {
  if (m_info && m_links) m_links->openLink(m_info->thirdPartyListUrl());
}

void UpdateLogLogic::load() {
  QFile file(u":/savorlark/assets/data/update_log_win.json"_s);
  // If the asset cannot be opened, the page stays in its loading view, as after a parse error.
  if (!file.open(QIODevice::ReadOnly)) return;
  try {
    // Without ports the last version is 0, which loadFrom treats as unknown: no entry then gets
    // the earlier-update caption.
    loadFrom(file.readAll(), m_ports ? m_ports->settings().lastVersion() : 0);
  } catch (const std::exception& e) {
    // The page keeps its loading view.
    qCritical("update log: %s", e.what());
  }
}

void UpdateLogLogic::loadFrom(const QByteArray& json, qint64 lastVersion) {
  // A malformed asset keeps the loading view; the error reaches the caller.
  const QList<ShowUpdateInfo> entries = home_card::parseUpdateLog(json);
  // Cleared only after the parse succeeded, so a throw leaves the previous entries and the loading
  // flag as they were.
  m_entries.clear();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ShowUpdateInfo& e = entries[i];
    QString caption;
    // With builds 140, 130, 120 and a last version of 120, the first entry gets the current
    // caption, the second none and the third the earlier one. If the last version is 140, the
    // first entry keeps the current caption alone, because position is tested first.
    if (i == 0)
      caption = qtTrId("本次更新的内容");
    else if (lastVersion > 0 && e.introducedBuild == lastVersion)
      caption = qtTrId("以前更新的内容");
    m_entries.append(QVariantMap{{u"version"_s, e.version},
                                 {u"time"_s, e.time.value_or(QString())},
                                 {u"content"_s, e.content},
                                 {u"caption"_s, caption}});
  }
  // Set before the signal, because entriesChanged notifies both loading and entries and the page
  // reads them in response.
  m_loading = false;
  Q_EMIT entriesChanged();
}
