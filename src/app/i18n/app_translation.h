#pragma once

#include "app/i18n/language_info.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>

#include <memory>

// The text tables and the UI language in force. Texts are looked up by their
// Simplified-Chinese key (qtTrId / qsTrId): the current language's table, else the table of
// its language group, else the zh_CN table, else the key itself. Qt's own texts come from
// Qt's translations of the same language.
class AppTranslation : public QObject {
  Q_OBJECT
  // The locale key of the UI language ("de_DE"): pages format dates and numbers with it.
  Q_PROPERTY(QString locale READ locale NOTIFY languageChanged)
public:
  explicit AppTranslation(QObject* parent = nullptr);
  ~AppTranslation() override;
  static std::shared_ptr<AppTranslation> instance();

  // The twelve locale keys and the table each uses.
  static QString tableFor(const QString& locale);
  // "zh_CN" first, then the chosen language's table (so it is asked first), then Qt's own.
  void install(const QString& locale);
  [[nodiscard]] const QString& locale() const { return m_locale; }

  // The key's text in the current language.
  static QString tr(const QString& key);
  // The first remaining "%s" replaced by each argument in order; extra "%s" stay.
  static QString fill(const QString& text, const QStringList& arguments);
  // Every "@name" replaced by its value.
  static QString fillNamed(const QString& text, const QVariantMap& values);

  // Sets the language; with persist, stores the choice and switches the running texts.
  void setLanguage(LanguageInfo& info, LanguageType type, bool persist);

Q_SIGNALS:
  // The tables changed: QML engines retranslate.
  void languageChanged();

private:
  QString m_locale;
  std::vector<std::unique_ptr<QTranslator>> m_installed;
};
