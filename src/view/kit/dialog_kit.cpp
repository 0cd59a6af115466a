/*
 * Turns requests from QML and C++ into routes, toasts and snack bars of the one DialogHost given
 * to setHost. The QML forms push a route and return its id, or -1 without a host; the Task forms
 * push a route and then suspend in waitForRoute until it closes. Results given to closeDialogWith,
 * backWith and closeRoute are unwrapped by dialog_result::plain first, so a C++ waiter does not
 * receive a QJSValue from them. The host can go away while a Task is suspended or a timer runs, so
 * those paths hold QPointers and check them before acting.
 */
#include "view/kit/dialog_kit.h"
#include "view/kit/dialog_result.h"

#include "view/kit/snack_timing.h"

#include "app/theme/theme_model.h"
#include "base/task/unhandled_task_error.h"

#include <QColor>
#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dialog_result {
// Unwraps a QJSValue into an ordinary variant and passes other values through unchanged. Undefined
// and null both become an invalid QVariant, the same value a waiter gets when there is no result.
QVariant plain(const QVariant& result) {
  if (result.metaType() != QMetaType::fromType<QJSValue>()) return result;
  const QJSValue value = result.value<QJSValue>();
  if (value.isUndefined() || value.isNull()) return {};
  return value.toVariant();
}

// Only numeric types count: the string "5" or a bool gives nullopt rather than being converted, so
// a caller can tell a number from another kind of result.
std::optional<double> number(const QVariant& result) {
  const QVariant value = plain(result);
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    default:
      return std::nullopt;
  }
}
}  // namespace dialog_result

namespace {

QUrl kitUrl(const QString& file) { return QUrl(u"qrc:/qt/qml/Savorlark/view/kit/"_s + file); }


// A value that is not callable is skipped and gives undefined. A JavaScript exception does not
// propagate as a C++ one: it comes back as an error value, which is logged here and still
// returned.
QJSValue callJs(const QPointer<Telemetry>& telemetry, const QJSValue& fn, const QJSValueList& args = {}) {
  if (!fn.isCallable()) return {};
  QJSValue result = fn.call(args);
  if (result.isError()) {
    const QString text = result.toString();
    if (telemetry) telemetry->error(u"dialog callback failed"_s, text);
    qWarning("dialog callback failed: %s", qUtf8Printable(text));
  }
  return result;
}

}  // namespace

// Starts the cancel coroutine without waiting for it; the route is closed from inside that
// coroutine, at its end.
void ActionInvoker::cancel() {
  if (asyncCancel) runDetached(asyncCancel());
}

// May be called more than once. The flag and its signal change only the first time, but the
// removal is tried on each call: a close that comes before the route is pushed finds no route for
// the key, and the later call from showLoadDialogTask then removes it.
void LoadingDialogHandle::close() {
  if (!m_closed) {
    m_closed = true;
    Q_EMIT closedChanged();
  }
  if (!m_host) return;
  const int route = m_host->routeForKey(m_key);
  if (route >= 0) m_host->remove(route, {});
}

namespace SnackBarColors {
// Error and info follow the theme's scheme, while warn and ok have fixed opaque colours that stay
// the same in light and dark. The return after the switch covers a value outside the enum.
QRgb background(SnackBarColor kind, const ColorScheme& s) {
  switch (kind) {
  case SnackBarColor::error: return s[ColorRole::error];
  case SnackBarColor::warn: return 0xFFF9A825;
  case SnackBarColor::ok: return 0xFF2E7D32;
  case SnackBarColor::info: return s[ColorRole::inverseSurface];
  }
  return s[ColorRole::inverseSurface];
}
QRgb content(SnackBarColor kind, const ColorScheme& s) {
  switch (kind) {
  case SnackBarColor::error: return s[ColorRole::onError];
  case SnackBarColor::info: return s[ColorRole::onInverseSurface];
  default: return 0xFFFFFFFF;
  }
}
QRgb button(SnackBarColor kind, const ColorScheme& s) {
  switch (kind) {
  case SnackBarColor::error: return s[ColorRole::onError];
  case SnackBarColor::warn: return 0xFFFFFDE7;
  case SnackBarColor::ok: return 0xFFE8F5E9;
  case SnackBarColor::info: return s[ColorRole::inversePrimary];
  }
  return s[ColorRole::inversePrimary];
}
}  // namespace SnackBarColors

DialogKit::DialogKit(ThemeModel* theme, Telemetry* telemetry, QObject* parent)
    : QObject(parent), m_theme(theme), m_telemetry(telemetry) {}

// The old host is disconnected before the new one is stored, otherwise routes closing there would
// still be reported through closed. Null is allowed and leaves the kit without a host.
void DialogKit::setHost(DialogHost* host) {
  if (host == m_host) return;
  if (m_host) disconnect(m_host, nullptr, this, nullptr);
  m_host = host;
  if (host) connect(host, &DialogHost::routeClosed, this, &DialogKit::closed);
}

// Lets go only of the host in use, so an old host that is released after its replacement was set
// does not detach the new one.
void DialogKit::releaseHost(DialogHost* host) {
  if (host && host == m_host) setHost(nullptr);
}

ColorScheme DialogKit::scheme() const { return m_theme ? m_theme->current() : ColorScheme::defaultLight(); }

// ---- C++ forms ----

RouteWaiter::RouteWaiter(DialogHost* host, int routeId) : m_host(host) {
  connect(host, &DialogHost::routeClosed, this, [this, routeId](int id, const QVariant& result) {
    if (id == routeId) finish(result);
  });
  // A host that is destroyed ends the wait with an invalid result; without this the awaiting
  // coroutine would stay suspended.
  connect(host, &QObject::destroyed, this, [this] { finish(QVariant()); });
}

// Both connections can lead here, so m_done makes sure that finished is emitted once. Only the
// first result counts.
void RouteWaiter::finish(const QVariant& result) {
  if (m_done) return;
  m_done = true;
  if (m_host) QObject::disconnect(m_host, nullptr, this, nullptr);
  Q_EMIT finished(result);
}

// Gives the result the route closes with. An id of -1, or a route that has already closed by the
// time of the call, returns an invalid QVariant at once, since its routeClosed signal would not
// come again.
QCoro::Task<QVariant> DialogKit::waitForRoute(int routeId) {
  DialogHost* h = host();
  if (!h || routeId < 0 || !h->isActive(routeId)) co_return QVariant();
  auto* waiter = new RouteWaiter(h, routeId);
  QPointer<RouteWaiter> guard(waiter);
  auto closed = qCoro(waiter, &RouteWaiter::finished);
  QVariant result = co_await std::move(closed);
  if (guard) guard->deleteLater();
  co_return result;
}

// The arguments are taken by value because the coroutine outlives the call; references could
// dangle once it suspends.
QCoro::Task<QVariant> DialogKit::showMyDialogTask(QString title, QString content, QList<Action> actions) {
  DialogHost* h = host();
  if (!h) co_return QVariant();
  auto* invoker = new ActionInvoker(h);
  // The host owns it and may go first.
  QPointer<ActionInvoker> invokerGuard(invoker);
  QVariantList list;
  for (const Action& a : actions) {
    list.append(QVariantMap{{u"text"_s, a.text},
                            {u"highlighted"_s, a.highlighted},
                            {u"isDelete"_s, a.isDelete},
                            {u"removes"_s, a.removes}});
    // Callbacks are appended in the same order as the maps in the list, so index 2 in the
    // content's actions is index 2 here. Skipping an entry in one of them would run the wrong
    // callback.
    invoker->callbacks.append(a.onTap);
  }
  DialogHost::Route route;
  route.component = kitUrl(u"MyDialogContent.qml"_s);
  route.kitRoute = true;
  route.properties = {{u"title"_s, title},
                      {u"content"_s, content},
                      {u"actions"_s, list},
                      {u"invoker"_s, QVariant::fromValue<QObject*>(invoker)}};
  const int id = h->push(route);
  auto wait = waitForRoute(id);
  QVariant result = co_await std::move(wait);
  if (invokerGuard) invokerGuard->deleteLater();
  co_return result;
}

// Shows the loading dialog and finishes when its route closes. The barrier and back are both shut
// off, so it ends through its handle, its cancel action or a removal by the host.
QCoro::Task<void> DialogKit::showLoadDialogTask(LoadingDialogHandle* handle, bool showCancel,
                                                std::function<QCoro::Task<void>()> cancelCallback) {
  DialogHost* h = host();
  // Never over another kit dialog: the handle stays as it is.
  if (!h || h->isKitDialogOnTop()) co_return;
  DialogHost::Route route;
  route.component = kitUrl(u"LoadingDialogContent.qml"_s);
  route.kitRoute = true;
  route.barrierDismissible = false;
  route.blocksBack = true;
  // The key is how a handle finds its route without knowing the id; a dialog without a handle gets
  // a fresh one.
  route.key = handle ? handle->key() : QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto* invoker = new ActionInvoker(h);
  QPointer<ActionInvoker> invokerGuard(invoker);
  const QString key = route.key;
  QPointer<LoadingDialogHandle> guard(handle);
  const bool hasHandle = handle != nullptr;
  // The handle must know the host before the push, so that a close during or right after it can
  // look up the route.
  if (handle) handle->showOn(h);
  QPointer<DialogKit> self(this);
  // The caller's cancel work is awaited first and the dialog stays up meanwhile. Then a dialog
  // with a handle is closed by its key, and one without as the top kit dialog. A handle that was
  // given but has since been destroyed closes nothing, rather than falling back to whatever dialog
  // is on top.
  invoker->asyncCancel = [cancelCallback, guard, hasHandle, self]() -> QCoro::Task<void> {
    if (cancelCallback) {
      auto task = cancelCallback();
      co_await std::move(task);
    }
    if (!hasHandle) {
      if (self) self->closeDialogWith();
    } else if (guard) {
      guard->close();
    }
  };
  route.properties = {{u"showCancel"_s, showCancel},
                      {u"invoker"_s, QVariant::fromValue<QObject*>(invoker)},
                      {u"handle"_s, QVariant::fromValue<QObject*>(handle)}};
  const int id = h->push(route);
  // A close that came before the route was built still removes it.
  h->afterNextFrame([guard] {
    if (guard && guard->isClosed()) guard->close();
  });
  auto wait = waitForRoute(id);
  co_await std::move(wait);
  if (invokerGuard) invokerGuard->deleteLater();
}

void DialogKit::showToastText(const QString& text) {
  if (DialogHost* h = host()) h->enqueueToast(text);
}

// Snack bars are cleared even when no kit dialog is on top. Another kind of route on top is left
// alone.
void DialogKit::closeDialogWith(const QVariant& result) {
  DialogHost* h = host();
  if (!h) return;
  h->clearSnacks();
  if (!h->isKitDialogOnTop()) return;
  h->remove(h->topRouteId(), dialog_result::plain(result));
}

void DialogKit::backWith(const QVariant& result) {
  DialogHost* h = host();
  if (!h) return;
  // A dialog's own cancel or done closes that dialog also while a snack bar shows: the bar
  // takes a plain back (the back key's), and the dialog would stay up under the press.
  if (h->hasOverlaySnack() && h->closeTopDialog(dialog_result::plain(result))) return;
  // Reached when no bar is up, or when closeTopDialog found no dialog it could close.
  h->back(dialog_result::plain(result));
}

// ---- QML forms ----

int DialogKit::showMyDialog(const QString& title, const QString& content, const QJSValue& actions) {
  // Unlike showMyDialogTask, this passes the JavaScript actions to the content as they are,
  // without an ActionInvoker, and does not wait: the caller matches the returned id against
  // closed.
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = kitUrl(u"MyDialogContent.qml"_s);
  route.kitRoute = true;
  route.properties = {{u"title"_s, title}, {u"content"_s, content}, {u"actions"_s, QVariant::fromValue(actions)}};
  return h->push(route);
}

int DialogKit::showMyDialogWidget(const QUrl& component, const QVariantMap& properties, bool adaptMaxWidth,
                                  bool autoPadding, qreal width) {
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = kitUrl(u"DialogFrame.qml"_s);
  route.kitRoute = false;  // a plain dialog route: closeDialog leaves it
  // With adaptMaxWidth the width argument is ignored: a width of 600 still gives 420.
  route.properties = {{u"child"_s, component},
                      {u"childProperties"_s, properties},
                      {u"maxWidth"_s, adaptMaxWidth ? 420.0 : width},
                      {u"framePadding"_s, autoPadding ? 24 : 4}};
  return h->push(route);
}

int DialogKit::showMyDialogRowWidget(const QUrl& component, const QVariantMap& properties) {
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = component;
  route.kitRoute = true;
  route.barrierDismissible = true;  // the whole window behind the child runs back
  route.properties = properties;
  return h->push(route);
}

LoadingDialogHandle* DialogKit::newLoadingHandle() {
  auto* handle = new LoadingDialogHandle;
  // The handle has no parent, so the JavaScript engine may collect it once no script refers to it.
  // C++ code that keeps it across a suspension therefore needs a QPointer.
  QJSEngine::setObjectOwnership(handle, QJSEngine::JavaScriptOwnership);
  return handle;
}

int DialogKit::showLoadDialog(LoadingDialogHandle* handle, bool showCancel, const QJSValue& cancelCallback) {
  DialogHost* h = host();
  if (!h || h->isKitDialogOnTop()) return -1;
  std::function<QCoro::Task<void>()> cancel;
  if (cancelCallback.isCallable()) {
    // The script's callback is called but a promise it returns is not awaited, so the dialog
    // closes right after the call.
    cancel = [cancelCallback, telemetry = m_telemetry]() -> QCoro::Task<void> {
      callJs(telemetry, cancelCallback);
      co_return;
    };
  }
  auto task = showLoadDialogTask(handle, showCancel, std::move(cancel));
  runDetached(std::move(task));
  // The task runs up to its first suspension inside the call above, so the route has been pushed
  // by now and is the top one.
  return h->topRouteId();
}

// Removes the route by id wherever it stands in the stack and leaves snack bars as they are. False
// means there is no host or the route is not active.
bool DialogKit::closeRoute(int routeId, const QVariant& result) {
  DialogHost* h = host();
  return h && h->remove(routeId, dialog_result::plain(result));
}

void DialogKit::closeBottomSheet() {
  DialogHost* h = host();
  if (h && h->isBottomSheetOnTop()) h->back();
}

QVariantMap DialogKit::snackColors(int kind) const {
  const ColorScheme s = scheme();
  // The kind comes from QML as a plain int and is brought into range before the cast: -1 becomes 0
  // and 9 becomes 3.
  const auto k = static_cast<SnackBarColor>(std::clamp(kind, 0, 3));
  return {{u"background"_s, QColor::fromRgba(SnackBarColors::background(k, s))},
          {u"content"_s, QColor::fromRgba(SnackBarColors::content(k, s))},
          {u"button"_s, QColor::fromRgba(SnackBarColors::button(k, s))}};
}

void DialogKit::showSnackBar(const QVariant& msg, const QVariantMap& options) {
  const bool isDelay = options.value(u"isDelay"_s).toBool();
  if (isDelay) {
    const int delay = static_cast<int>(options.value(u"delayMilliseconds"_s, 500.0).toDouble());
    QPointer<DialogKit> self(this);
    QVariantMap rest = options;
    // The repeated call must not carry isDelay, or it would start another timer each time instead
    // of showing the bar. The host is looked up again then, so the bar goes to the one in use
    // after the delay.
    rest.remove(u"isDelay"_s);
    QTimer::singleShot(delay, this, [self, msg, rest] {
      if (self) self->showSnackBar(msg, rest);
    });
    return;
  }
  DialogHost* h = host();
  if (!h || !msg.isValid() || msg.isNull()) return;
  const double duration = options.value(u"duration"_s, 1.5).toDouble();
  const QString text = msg.toString();
  // Long enough to read: never under the reading time of its text. A bar under the pointer
  // stays (the host holds it).
  const int displayMs = std::max(static_cast<int>((0.5 + duration) * 1000.0), snack_timing::readingMs(text));
  const int kind = options.value(u"snackBarColor"_s, 3).toInt();
  const QString position = options.value(u"snackPosition"_s).toString();
  // A width of exactly 720 still counts as narrow.
  const bool wide = h->windowWidth() > 720;
  const bool hasAction = options.contains(u"actionText"_s);
  QVariantMap bar = snackColors(kind);
  bar.insert(u"message"_s, text);
  bar.insert(u"displayMs"_s, displayMs);
  bar.insert(u"kind"_s, kind);
  if (hasAction) {
    bar.insert(u"actionText"_s, options.value(u"actionText"_s));
    bar.insert(u"onAction"_s, options.value(u"onAction"_s));
  }
  // The page bar of a narrow window has no button: a bar with an action rises over the page.
  if (!(wide || hasAction || options.value(u"isGet"_s).toBool() || !position.isEmpty())) {
    h->showPageSnack(bar);
    return;
  }
  // A position that was asked for wins; otherwise the bar goes to the top of a wide window and the
  // bottom of a narrow one.
  bar.insert(u"position"_s, !position.isEmpty() ? position : (wide ? u"top"_s : u"bottom"_s));
  bar.insert(u"wide"_s, wide);
  enqueueOverlayBar(h, bar);
}

// Closes the bar that is showing and adds the new one 300 ms later, also when none was showing.
// The timer has the host as its context, so it does not fire once the host is gone.
void DialogKit::enqueueOverlayBar(DialogHost* host, const QVariantMap& bar) {
  if (host->hasOverlaySnack()) host->closeShowingSnack();
  QPointer<DialogHost> guard(host);
  QTimer::singleShot(300, host, [guard, bar] {
    if (guard) guard->enqueueSnack(bar);
  });
}

void DialogKit::showFailureBar(const QString& text) {
  DialogHost* h = host();
  if (!h || text.isEmpty()) return;
  // Saves that keep failing while the user types would otherwise make it slide out and in.
  const QVariantMap showing = h->showingSnack();
  if (showing.value(u"style"_s) == u"failure"_s && showing.value(u"message"_s) == text) return;
  // The style and message written here are what the check above reads back from showingSnack, so
  // the two places must change together. The colours are fixed and do not follow the scheme.
  enqueueOverlayBar(h, {{u"message"_s, text},
                        {u"style"_s, u"failure"_s},
                        {u"displayMs"_s, 0},
                        {u"position"_s, u"bottom"_s},
                        {u"background"_s, QColor(48, 48, 48)},
                        {u"content"_s, QColor(Qt::white)}});
}

int DialogKit::showTextFieldCheckboxDialog(const QString& title, const QJSValue& onOk, const QVariantMap& options) {
  QVariantMap props = options;
  // Inserted after the options are copied, so the title and callback arguments replace entries of
  // the same name in them.
  props.insert(u"title"_s, title);
  props.insert(u"okCallback"_s, QVariant::fromValue(onOk));
  return showMyDialogRowWidget(kitUrl(u"TextFieldCheckboxDialog.qml"_s), props);
}

int DialogKit::showTextCheckboxDialog(const QString& checkText, const QJSValue& onOk, const QString& title) {
  return showMyDialogRowWidget(
      kitUrl(u"TextCheckboxDialog.qml"_s),
      {{u"title"_s, title}, {u"checkText"_s, checkText}, {u"okCallback"_s, QVariant::fromValue(onOk)}});
}

namespace {
// Leaves the route's flags at their defaults: neither kitRoute nor bottomSheet is set, so these
// sheets are not marked for closeDialogWith or closeBottomSheet.
DialogHost::Route sheetRoute(const QVariantMap& properties) {
  DialogHost::Route route;
  route.component = kitUrl(u"SheetFrame.qml"_s);
  route.properties = properties;
  return route;
}
}  // namespace

int DialogKit::showCupBottomSheet(const QUrl& component, const QVariantMap& properties, bool autoPadding) {
  DialogHost* h = host();
  if (!h) return -1;
  return h->push(
      sheetRoute({{u"child"_s, component}, {u"childProperties"_s, properties}, {u"autoPadding"_s, autoPadding}}));
}

int DialogKit::showCupBottomHeadSheet(const QUrl& body, const QUrl& head, const QVariantMap& bodyProperties,
                                      const QVariantMap& headProperties) {
  DialogHost* h = host();
  if (!h) return -1;
  return h->push(sheetRoute({{u"child"_s, body},
                             {u"childProperties"_s, bodyProperties},
                             {u"head"_s, head},
                             {u"headProperties"_s, headProperties},
                             {u"widthMode"_s, u"fixed"_s}}));
}

int DialogKit::showCupBottomSheetNoScroll(const QUrl& component, const QVariantMap& properties) {
  DialogHost* h = host();
  if (!h) return -1;
  return h->push(sheetRoute({{u"child"_s, component},
                             {u"childProperties"_s, properties},
                             {u"widthMode"_s, u"noScroll"_s},
                             {u"minHeight"_s, 100}}));
}

// The awaiting form of showCupBottomSheet: it gives the sheet's result instead of its id, and an
// invalid QVariant without a host.
QCoro::Task<QVariant> DialogKit::showCupBottomSheetTask(QUrl component, QVariantMap properties) {
  DialogHost* h = host();
  if (!h) co_return QVariant();
  const int id = h->push(sheetRoute({{u"child"_s, component}, {u"childProperties"_s, properties}}));
  auto wait = waitForRoute(id);
  QVariant result = co_await std::move(wait);
  co_return result;
}

int DialogKit::showCupBottomSheetListView(QQmlComponent* itemBuilder, int itemCount) {
  DialogHost* h = host();
  if (!h || !itemBuilder) return -1;
  // A negative count is sent as 0, which makes an empty list.
  return h->push(sheetRoute(
      {{u"listDelegate"_s, QVariant::fromValue<QObject*>(itemBuilder)}, {u"listCount"_s, std::max(0, itemCount)}}));
}

int DialogKit::showMyBottomSheetList(const QJSValue& items, const QString& msg, const QString& title) {
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = kitUrl(u"ActionSheetList.qml"_s);
  // Sets the flag behind isBottomSheetOnTop, which closeBottomSheet asks before it goes back. The
  // list sheet below uses the same content but leaves the flag unset.
  route.bottomSheet = true;
  route.properties = {{u"items"_s, QVariant::fromValue(items)}, {u"message"_s, msg}, {u"title"_s, title}};
  return h->push(route);
}

int DialogKit::showCupBottomSheetList(const QJSValue& items, const QJSValue& cancel) {
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = kitUrl(u"ActionSheetList.qml"_s);
  route.properties = {{u"items"_s, QVariant::fromValue(items)},
                      {u"cancelText"_s, cancel.property(u"text"_s).toString()},
                      {u"cancelCallback"_s, QVariant::fromValue(cancel.property(u"onTap"_s))},
                      {u"closeFirstWithBack"_s, true}};
  return h->push(route);
}

int DialogKit::showSelectWrapBottomSheet(const QJSValue& items) {
  return showCupBottomSheet(kitUrl(u"SelectWrapSheet.qml"_s), {{u"items"_s, QVariant::fromValue(items)}});
}

int DialogKit::showSelectTagBottomSheet(const QJSValue& tags) {
  // Shares its content with showSelectWrapBottomSheet; the tags property tells the two uses apart.
  return showCupBottomSheet(kitUrl(u"SelectWrapSheet.qml"_s),
                            {{u"items"_s, QVariant::fromValue(tags)}, {u"tags"_s, true}});
}

int DialogKit::showAllowPrivacy(const QVariantMap& properties) {
  DialogHost* h = host();
  if (!h) return -1;
  DialogHost::Route route;
  route.component = kitUrl(u"PrivacyAgreementDialog.qml"_s);
  route.barrierDismissible = false;
  // Neither a press outside nor back dismisses this dialog, and it is no kit route for
  // closeDialogWith. It is closed by its id, as closeRoute does, so the caller should keep the
  // returned value.
  route.blocksBack = true;
  route.properties = properties;
  return h->push(route);
}
