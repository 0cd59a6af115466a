#include "language_logic.h"

#include "app/app.h"
#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"

using namespace Qt::StringLiterals;

LanguageLogic::LanguageLogic(QObject* parent) : QObject(parent) {
  connect(AppTranslation::instance().get(), &AppTranslation::languageChanged, this, &LanguageLogic::selectedChanged);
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

int LanguageLogic::selectedType() const {
  const auto& info = App::instance()->languageInfo;
  return int(info ? info->languageType : LanguageInfo::defLanguageType);
}

void LanguageLogic::choose(int type) {
  auto app = App::instance();
  if (!app->languageInfo) return;
  AppTranslation::instance()->setLanguage(*app->languageInfo, LanguageType(type), true);
  Q_EMIT selectedChanged();
}
