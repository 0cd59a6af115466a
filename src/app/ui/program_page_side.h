#pragma once

#include "controller/holder_context.h"
#include "view/popup/edit_graphic_page_opener.h"
#include "view/popup/experience_dialog.h"
#include "view/services/qml_services.h"

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>

class DialogKit;
class Navigator;

// What the program's side of a page (its ports) reaches of the page: the page's logic, whose
// script engine shows the kit's snack bars, and its navigator and dialog kit as they are when
// a call is made (null: nothing is shown), with the record editor over them (stamped with the
// stamps the window handed the page's engine).
class ProgramPageSide {
public:
  ProgramPageSide(QObject* context, std::function<Navigator*()> navigator, std::function<DialogKit*()> dialogs)
      : m_context(context), m_navigator(std::move(navigator)), m_dialogs(std::move(dialogs)) {}

protected:
  [[nodiscard]] experience_dialog::Ports editor() const {
    return editGraphicServices(m_navigator, m_dialogs, [] { HolderContext::startSync(); },
                               [context = m_context]() -> RecordStamps* {
                                 QQmlEngine* engine = context ? qmlEngine(context.data()) : nullptr;
                                 return engine ? QmlServices::of(*engine).handed<RecordStamps>() : nullptr;
                               });
  }
  // The engine of the QML context the page was made in (a JS wrapper may never have been made).
  [[nodiscard]] QJSEngine* engine() const { return m_context ? qmlEngine(m_context.data()) : nullptr; }

  QPointer<QObject> m_context;
  std::function<Navigator*()> m_navigator;
  std::function<DialogKit*()> m_dialogs;
};
