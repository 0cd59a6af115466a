/*
 * Reads the language in force from the App's settings and sets a new one through the translation
 * service. The selected language is not cached here: selectedChanged, emitted on a choice, a new
 * service or the service's own languageChanged, makes QML call selectedType() again.
 */
#include "language_logic.h"

#include "app/i18n/language_info.h"

using namespace Qt::StringLiterals;

LanguageLogic::LanguageLogic(QObject* parent) : QObject(parent) {}

LanguageLogic::LanguageLogic(App* app, AppTranslation* translation, QObject* parent) : QObject(parent) {
  setApp(app);
  setTranslation(translation);
}

void LanguageLogic::setTranslation(AppTranslation* translation) {
  if (m_translation == translation) return;
  if (m_translation) disconnect(m_translation, nullptr, this, nullptr);
  m_translation = translation;
  if (translation) connect(translation, &AppTranslation::languageChanged, this, &LanguageLogic::selectedChanged);
  Q_EMIT selectedChanged();
}

QVariantList LanguageLogic::languages() const {
  QVariantList rows;
  for (const LanguageType type : LanguageInfo::offered()) {
    // The first four names go through the tables, the others stand as they are.
    const bool translated = type == LanguageType::enUs || type == LanguageType::jp || type == LanguageType::zhSC ||
                            type == LanguageType::zhTC;
    rows.append(QVariantMap{
        {u"type"_s, int(type)}, {u"titleKey"_s, LanguageInfo::titleKey(type)}, {u"translated"_s, translated}});
  }
  return rows;
}

// Falls back to the default language while the App or its settings are missing.
int LanguageLogic::selectedType() const {
  const bool known = m_app && m_app->languageInfo;
  return int(known ? m_app->languageInfo->languageType : LanguageInfo::defLanguageType);
}

// Does nothing until the App, its settings and the service are there. The type is the number that
// a row of languages() carries.
void LanguageLogic::choose(int type) {
  if (!m_app || !m_translation || !m_app->languageInfo) return;
  m_translation->setLanguage(*m_app->languageInfo, LanguageType(type), true);
  Q_EMIT selectedChanged();
}
