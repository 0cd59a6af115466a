#pragma once

#include "app/theme/color_scheme.h"
#include "base/service/telemetry.h"
#include "view/kit/dialog_host.h"
#include "view/services/qml_services.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QPointer>
#include <QUuid>

#include <functional>

class ThemeModel;

// Lets the caller that started a loading dialog close it later, also before it is built.
class LoadingDialogHandle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by DialogKit.newLoadingHandle()")
  Q_PROPERTY(bool isClosed READ isClosed NOTIFY closedChanged)
  // A line under the spinner for long work ("正在保存 3/200"); empty shows none.
  Q_PROPERTY(QString progressText READ progressText WRITE setProgressText NOTIFY progressTextChanged)
public:
  explicit LoadingDialogHandle(QObject* parent = nullptr)
      : QObject(parent), m_key(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}
  [[nodiscard]] const QString& key() const { return m_key; }
  [[nodiscard]] bool isClosed() const { return m_closed; }
  [[nodiscard]] const QString& progressText() const { return m_progressText; }
  void setProgressText(const QString& text) {
    if (text == m_progressText) return;
    m_progressText = text;
    Q_EMIT progressTextChanged();
  }
  // Marks the handle closed and removes the dialog carrying its key wherever it stands.
  Q_INVOKABLE void close();
  // The host its dialog is shown on; a close before the dialog is built finds it there.
  void showOn(DialogHost* host) { m_host = host; }

Q_SIGNALS:
  void closedChanged();
  void progressTextChanged();

private:
  QString m_key;
  QString m_progressText;
  bool m_closed = false;
  QPointer<DialogHost> m_host;
};

// Runs the C++ callbacks of a route's buttons for its QML content.
class ActionInvoker : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  QList<std::function<void()>> callbacks;
  std::function<QCoro::Task<void>()> asyncCancel;
  Q_INVOKABLE void tap(int index) {
    if (index >= 0 && index < callbacks.size() && callbacks[index]) callbacks[index]();
  }
  Q_INVOKABLE void cancel();
};

// Passes on the close of one route once. A coroutine waits on it instead of on the host:
// qCoro's signal wait posts one queued resume per emission, so two closes before it resumed
// would call into a finished frame.
class RouteWaiter : public QObject {
  Q_OBJECT
public:
  RouteWaiter(DialogHost* host, int routeId);
Q_SIGNALS:
  void finished(const QVariant& result);

private:
  void finish(const QVariant& result);
  QPointer<DialogHost> m_host;
  bool m_done = false;
};

// The colour kinds of snack bars.
enum class SnackBarColor { error, warn, ok, info };
namespace SnackBarColors {
QRgb background(SnackBarColor kind, const ColorScheme& s);
QRgb content(SnackBarColor kind, const ColorScheme& s);
QRgb button(SnackBarColor kind, const ColorScheme& s);
}  // namespace SnackBarColors

// The dialog, loading dialog and snack-bar operations over the window's dialog host (the
// overlay shows itself here while it exists; with none, nothing is shown and the C++ forms
// complete with null). The composition root owns the one kit; C++ logics take it as a typed
// input, QML reaches it as the DialogKit singleton.
class DialogKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  // theme: the snack bars' colours follow it (null: the default light scheme); telemetry: where
  // a failing callback of a dialog is reported (null: nowhere). Not default-
  // constructible on purpose: Qt 6.4 would make QML's singleton with a default constructor
  // instead of asking create() for the window's kit.
  explicit DialogKit(ThemeModel* theme, Telemetry* telemetry = nullptr, QObject* parent = nullptr);
  static DialogKit* create(QQmlEngine* engine, QJSEngine*) {
    return QmlServices::forSingleton<DialogKit>(engine, "DialogKit");
  }
  // Where the logic of a sheet shown on this kit reports its failures.
  [[nodiscard]] Telemetry* telemetry() const { return m_telemetry; }

  // The overlay that shows the dialogs; a later one takes over, and one that goes gives up
  // only its own place.
  void setHost(DialogHost* host);
  void releaseHost(DialogHost* host);
  [[nodiscard]] DialogHost* dialogHost() const { return m_host; }
  [[nodiscard]] bool isKitDialogOnTop() const { return m_host && m_host->isKitDialogOnTop(); }

  // One button of a message dialog.
  struct Action {
    QString text;
    bool highlighted = false;
    bool isDelete = false;
    std::function<void()> onTap;
    // It removes something without the delete style: the keyboard starts on another action.
    bool removes = false;
  };

  // C++ forms: each completes with the value the dialog was closed with (null: none).
  QCoro::Task<QVariant> showMyDialogTask(QString title, QString content, QList<Action> actions);
  QCoro::Task<void> showLoadDialogTask(LoadingDialogHandle* handle = nullptr, bool showCancel = false,
                                              std::function<QCoro::Task<void>()> cancelCallback = {});
  QCoro::Task<QVariant> waitForRoute(int routeId);
  // The standard sheet holding a QML view; completes with the sheet's result.
  QCoro::Task<QVariant> showCupBottomSheetTask(QUrl component, QVariantMap properties = {});
  void showToastText(const QString& text);
  void closeDialogWith(const QVariant& result = {});
  void backWith(const QVariant& result = {});

  // QML forms. Actions are objects {text, highlighted, isDelete, onTap}. Each returns the
  // route id (-1: nothing shown); `closed(routeId, result)` follows.
  Q_INVOKABLE int showMyDialog(const QString& title, const QString& content, const QJSValue& actions);
  Q_INVOKABLE int showMyDialogWidget(const QUrl& component, const QVariantMap& properties = {},
                                     bool adaptMaxWidth = true, bool autoPadding = true, qreal width = -1);
  Q_INVOKABLE int showMyDialogRowWidget(const QUrl& component, const QVariantMap& properties = {});
  Q_INVOKABLE int showLoadDialog(LoadingDialogHandle* handle = nullptr, bool showCancel = false,
                                 const QJSValue& cancelCallback = {});
  Q_INVOKABLE LoadingDialogHandle* newLoadingHandle();
  Q_INVOKABLE void closeDialog(const QVariant& result = {}) { closeDialogWith(result); }
  Q_INVOKABLE void back(const QVariant& result = {}) { backWith(result); }
  Q_INVOKABLE void closeBottomSheet();
  // Closes the route a show function returned, wherever it stands; unlike back(), a snack bar
  // that shows does not take it. False when the route has gone already.
  Q_INVOKABLE bool closeRoute(int routeId, const QVariant& result = {});
  // Options: actionText, onAction, duration (s), isDelay, delayMilliseconds, isGet,
  // snackBarColor (0 error, 1 warn, 2 ok, 3 info), snackPosition ("top"/"bottom").
  Q_INVOKABLE void showSnackBar(const QVariant& msg, const QVariantMap& options = {});
  // The failure bar: dark grey along the window's bottom, square, with no time of its own; it
  // stays until it is swiped (or clicked) away, back closes it, or closeDialog clears the
  // bars. It queues with the overlay snack bars; the same text again keeps the one showing.
  Q_INVOKABLE void showFailureBar(const QString& text);
  // A short text in the middle of the window for 1.8 s; later ones wait their turn.
  Q_INVOKABLE void showToast(const QString& text) { showToastText(text); }
  // The three colours of a snack-bar kind under the theme in force.
  Q_INVOKABLE QVariantMap snackColors(int kind) const;
  Q_INVOKABLE int showTextFieldCheckboxDialog(const QString& title, const QJSValue& onOk,
                                              const QVariantMap& options = {});
  Q_INVOKABLE int showTextCheckboxDialog(const QString& checkText, const QJSValue& onOk, const QString& title);

  // Sheets: centred panels everywhere; the two action lists rise from the bottom.
  Q_INVOKABLE int showCupBottomSheet(const QUrl& component, const QVariantMap& properties = {},
                                     bool autoPadding = true);
  Q_INVOKABLE int showCupBottomHeadSheet(const QUrl& body, const QUrl& head, const QVariantMap& bodyProperties = {},
                                         const QVariantMap& headProperties = {});
  Q_INVOKABLE int showCupBottomSheetNoScroll(const QUrl& component, const QVariantMap& properties = {});
  // A sheet of itemCount rows that itemBuilder (a Component with `index`) makes on demand.
  Q_INVOKABLE int showCupBottomSheetListView(QQmlComponent* itemBuilder, int itemCount);
  // Items are objects {text, onTap, isDestructive}.
  Q_INVOKABLE int showMyBottomSheetList(const QJSValue& items, const QString& msg = {}, const QString& title = {});
  // cancel is {text, onTap}; its action must close the pop-up itself.
  Q_INVOKABLE int showCupBottomSheetList(const QJSValue& items, const QJSValue& cancel);
  // Completes (closed) with the picked item, or null.
  Q_INVOKABLE int showSelectWrapBottomSheet(const QJSValue& items);
  Q_INVOKABLE int showSelectTagBottomSheet(const QJSValue& tags);
  // The privacy agreement: closes with true once stored; back and the barrier leave it.
  Q_INVOKABLE int showAllowPrivacy(const QVariantMap& properties = {});

Q_SIGNALS:
  void closed(int routeId, const QVariant& result);

private:
  DialogHost* host() const { return m_host; }
  [[nodiscard]] ColorScheme scheme() const;
  // Closes the showing overlay bar and adds this one 300 ms later.
  static void enqueueOverlayBar(DialogHost* host, const QVariantMap& bar);

  QPointer<ThemeModel> m_theme;
  QPointer<Telemetry> m_telemetry;
  QPointer<DialogHost> m_host;
};
