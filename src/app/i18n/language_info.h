#pragma once

#include "data/settings/settings_enums.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

#include <optional>

// The UI language of the process: the stored choice, else the one the system locale
// suggests, else Simplified Chinese.
struct LanguageInfo {
  LanguageType languageType = LanguageType::zhSC;
  QString locale = QStringLiteral("zh_CN");  // "en_US", "es", …

  static constexpr LanguageType defLanguageType = LanguageType::zhSC;
  static QString defLocale() { return QStringLiteral("zh_CN"); }

  // The language for start-up: the stored choice, else from the system locale; nothing stored.
  static LanguageInfo init(const std::optional<LanguageType>& stored, const QLocale& system = QLocale::system());
  static LanguageInfo of(LanguageType type) { return {type, localeOf(type)}; }

  // The stored choice, else the type for the locale (the Chinese rule for "zh").
  static LanguageType languageTypeFor(const QLocale& locale, const std::optional<LanguageType>& stored = std::nullopt);
  static QString localeOf(LanguageType type);
  // Its display name as the key of the tables ("English", "简体中文", "Deutsch", …).
  static QString titleKey(LanguageType type);
  static QString docAsset(LanguageType type);
  // "LanguageType.enUs" and the like.
  static QString toText(LanguageType type);
  // The types the language page offers, in index order (all but zhTcHk).
  static QList<LanguageType> offered();
};
