#pragma once

#include "view/services/page_input.h"

#include "app/app.h"
#include "app/i18n/app_translation.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// The language page's state: the offered languages (all but the Hong Kong variant) with
// their title keys, the one in force (the App's language settings), and choosing one (stored
// through the translation service, and shown at once).
class LanguageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(App* app READ app WRITE setApp NOTIFY selectedChanged REQUIRED)
  Q_PROPERTY(AppTranslation* translation READ translation WRITE setTranslation NOTIFY selectedChanged REQUIRED)
  // Each row: {"type": index, "titleKey": text, "translated": bool}.
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)
  Q_PROPERTY(int selectedType READ selectedType NOTIFY selectedChanged)
public:
  explicit LanguageLogic(QObject* parent = nullptr);
  LanguageLogic(App* app, AppTranslation* translation, QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(App, app, setApp, selectedChanged)
  [[nodiscard]] AppTranslation* translation() const { return m_translation; }
  void setTranslation(AppTranslation* translation);

  [[nodiscard]] QVariantList languages() const;
  [[nodiscard]] int selectedType() const;
  Q_INVOKABLE void choose(int type);

Q_SIGNALS:
  void selectedChanged();

private:
  QPointer<App> m_app;
  QPointer<AppTranslation> m_translation;
};
