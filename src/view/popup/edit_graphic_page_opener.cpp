/*
 * Lets C++ code use the kit's and navigator's dialogs and pages, whose callbacks and results are
 * script values and variants. ScriptCallback turns a C++ action into a script function, which
 * showKitSnack and askTextInput hand to the kit. editGraphicServices packs the page push, the
 * snack bar, the sync request and the stamps into one Ports value, asking its providers for the
 * navigator and the kit at each use instead of keeping pointers.
 */
#include "edit_graphic_page_opener.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "view/kit/dialog_kit.h"

#include <QPointer>

#include <QCoreApplication>
#include <QJSEngine>

#include <memory>

using namespace Qt::StringLiterals;

// Without an engine the result is an undefined QJSValue, which callers can test for. Otherwise the
// callback becomes a child of the engine, and a small script closure forwards its one argument to
// run, since the kit needs a callable function and not an object.
QJSValue ScriptCallback::wrap(QJSEngine* engine, Action action) {
  if (!engine) return {};
  auto* callback = new ScriptCallback(std::move(action), engine);
  const QJSValue make = engine->evaluate(u"(function(o) { return function(v) { o.run(v) } })"_s);
  return make.call({engine->newQObject(callback)});
}

void ScriptCallback::run(const QVariant& value) {
  if (m_action) m_action(value);
}

void showKitSnack(DialogKit* kit, QJSEngine* engine, const QString& text, int colour, const QString& actionText,
                  std::function<void()> onAction, const QVariantMap& options) {
  // The colour is inserted after the caller's options, so it replaces a snackBarColor given there.
  QVariantMap all = options;
  all.insert(u"snackBarColor"_s, colour);
  // The action needs a label, a function and an engine to wrap it; if one is missing, the bar is
  // shown without an action.
  if (!actionText.isEmpty() && onAction && engine) {
    all.insert(u"actionText"_s, actionText);
    all.insert(u"onAction"_s,
               QVariant::fromValue(ScriptCallback::wrap(engine, [onAction](const QVariant&) { onAction(); })));
  }
  if (kit) kit->showSnackBar(text, all);
}

std::function<void()> showKitLoading(DialogKit* kit, QObject* context, bool showCancel) {
  QPointer<DialogKit> guard = kit;
  // An empty function is returned for a missing kit, so callers can call the result without
  // testing it.
  if (!guard) return [] {};
  QPointer<LoadingDialogHandle> handle = new LoadingDialogHandle(context);
  runDetached([](QPointer<DialogKit> k, QPointer<LoadingDialogHandle> h, bool cancel) -> QCoro::Task<void> {
    if (!k) co_return;
    auto shown = k->showLoadDialogTask(h, cancel);
    co_await std::move(shown);
  }(guard, handle, showCancel));
  // The handle is held as a QPointer: if its context has destroyed it, or an earlier call's
  // deleteLater has taken effect, this does nothing.
  return [handle] {
    if (handle) {
      handle->close();
      handle->deleteLater();
    }
  };
}

QCoro::Task<std::optional<QString>> askTextInput(DialogKit* kit, QJSEngine* engine, QString title, QString initial) {
  if (!kit) co_return std::nullopt;
  // Shared with the callback, which lives as long as the engine and can outlast this coroutine's
  // frame. It stays empty unless the dialog is confirmed, so a confirmed empty text differs from a
  // cancelled dialog.
  auto confirmed = std::make_shared<std::optional<QString>>();
  const QJSValue onOk =
      ScriptCallback::wrap(engine, [confirmed](const QVariant& text) { *confirmed = text.toString(); });
  // An undefined callback could never report the text, so the dialog is not shown at all.
  if (onOk.isUndefined()) co_return std::nullopt;
  const int route = kit->showTextFieldCheckboxDialog(title, onOk, {{u"content"_s, initial}});
  auto closed = kit->waitForRoute(route);
  co_await std::move(closed);
  co_return *confirmed;
}

experience_dialog::Ports editGraphicServices(std::function<Navigator*()> navigator,
                                                std::function<DialogKit*()> dialogs,
                                                std::function<void()> requestSync,
                                                experience_dialog::Stamps stamps) {
  experience_dialog::Ports services;
  services.openEditor = [navigator = std::move(navigator)](
                            experience_dialog::EditorRequest request) -> QCoro::Task<std::optional<GraphicInfo>> {
    Navigator* to = navigator ? navigator() : nullptr;
    if (!to) co_return std::nullopt;
    const QVariantMap properties{{u"pageTitle"_s, request.title},
                                 {u"hintText"_s, request.hintText},
                                 {u"actionText"_s, request.actionText},
                                 {u"deletesWhenEmpty"_s, request.deletesWhenEmpty},
                                 {u"initialText"_s, request.info.text},
                                 {u"initialImages"_s, request.info.imageList},
                                 {u"asRoute"_s, true}};
    auto pushed = to->push(AppPage::modulePage(u"view/popup/EditGraphicPage.qml"_s), properties);
    const QVariant result = co_await std::move(pushed);
    // An invalid or null result means the page was left without content to apply, which differs
    // from a map with empty text and no pictures.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    const QVariantMap content = result.toMap();
    co_return GraphicInfo{content.value(u"text"_s).toString(), content.value(u"images"_s).toStringList()};
  };
  services.showSnack = [dialogs = std::move(dialogs)](const QString& text) {
    // The null engine is enough here because this bar offers no action.
    showKitSnack(dialogs ? dialogs() : nullptr, nullptr, text, 3, {}, {}, {{u"isGet"_s, true}, {u"isDelay"_s, true}, {u"delayMilliseconds"_s, 800}});
  };
  services.requestSync = std::move(requestSync);
  services.stamps = std::move(stamps);
  return services;
}
