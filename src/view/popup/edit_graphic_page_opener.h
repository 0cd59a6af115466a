#pragma once

#include "view/popup/experience_dialog.h"

#include <QJSValue>
#include <QObject>
#include <QVariant>

#include <functional>

class QJSEngine;

// A C++ action the kit's script callbacks can run: the kit calls script functions (snack-bar
// actions, dialog confirmations), and this turns one into a call of the action.
class ScriptCallback : public QObject {
  Q_OBJECT
public:
  using Action = std::function<void(const QVariant& value)>;
  // The callback lives as long as the engine.
  static QJSValue wrap(QJSEngine* engine, Action action);
  Q_INVOKABLE void run(const QVariant& value);

private:
  ScriptCallback(Action action, QObject* parent) : QObject(parent), m_action(std::move(action)) {}
  Action m_action;
};

class DialogKit;
class Navigator;

// The record editor's services in the program: the page pushed on the navigator the caller
// has when the editor opens (none: the editor gives nothing), the kit's overlay snack bar
// (after 800 ms, outliving the page), the caller's sync request and its record stamps.
experience_dialog::Ports editGraphicServices(std::function<Navigator*()> navigator,
                                                std::function<DialogKit*()> dialogs,
                                                std::function<void()> requestSync,
                                                experience_dialog::Stamps stamps);

// The kit's loading dialog for C++ callers; the function given back closes it (safe to call
// after the kit or the context has gone). The handle lives under `context`.
std::function<void()> showKitLoading(DialogKit* kit, QObject* context, bool showCancel = false);

// The kit's text input dialog as a task: the confirmed text, none when cancelled. engine: the
// script engine of the view that asks.
QCoro::Task<std::optional<QString>> askTextInput(DialogKit* kit, QJSEngine* engine, QString title, QString initial);

// One snack bar of the kit for C++ callers; an action, when given, is offered under actionText.
void showKitSnack(DialogKit* kit, QJSEngine* engine, const QString& text, int colour, const QString& actionText = {},
                  std::function<void()> onAction = {}, const QVariantMap& options = {});
