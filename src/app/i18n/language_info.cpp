/*
 * Chooses the UI language and maps each language type to its fixed texts. init() takes the stored
 * choice or lets languageTypeFor() derive a type from the system locale, then pairs that type with
 * its locale key. The other lookups all read one row of a constant table through rowOf(), so a
 * type's locale, title, guide and member name stay together.
 */
#include "app/i18n/language_info.h"

using namespace Qt::StringLiterals;

LanguageInfo LanguageInfo::init(const std::optional<LanguageType>& stored, const QLocale& system) {
  return of(languageTypeFor(system, stored));
}

LanguageType LanguageInfo::languageTypeFor(const QLocale& locale, const std::optional<LanguageType>& stored) {
  if (stored) return *stored;
  // "zh_Hant_TW" → language "zh", script "Hant", country "TW".
  const QString name = locale.bcp47Name();
  const QString language = QLocale::languageToCode(locale.language());
  // Only the language code is compared for these, so en_GB also gives enUs and pt_PT gives ptBr.
  if (language == u"en"_s) return LanguageType::enUs;
  if (language == u"ja"_s) return LanguageType::jp;
  if (language == u"de"_s) return LanguageType::deDe;
  if (language == u"es"_s) return LanguageType::es;
  if (language == u"fr"_s) return LanguageType::frFr;
  if (language == u"pt"_s) return LanguageType::ptBr;
  if (language == u"ko"_s) return LanguageType::koKr;
  // A language that has no type, such as Italian, falls back to Simplified Chinese; from here on
  // the locale is Chinese.
  if (language != u"zh"_s) return LanguageType::zhSC;
  const QString script = QLocale::scriptToCode(locale.script());
  const QString country = QLocale::territoryToCode(locale.territory()).toLower();
  // QLocale fills in a likely script ("zh_HK" → Hant), so the script only counts when the
  // name carried it.
  const bool namedHant = name.contains(u"Hant"_s, Qt::CaseInsensitive) && script == u"Hant"_s;
  // zh_TW and zh_HK pass by their country, and a name that carries Hant passes in any country.
  // zh_SG meets neither test and gets Simplified.
  if (namedHant || country == u"hk"_s || country == u"tw"_s) return LanguageType::zhTC;
  return LanguageType::zhSC;
}

namespace {
// One row per type, in index order: locale, title key, usage guide, member name.
struct LanguageRow {
  const char16_t* locale;
  const char16_t* title;
  const char16_t* doc;
  const char16_t* member;
};
// Rows are found by position, so a new or moved enumerator needs the same change here. zhTC and
// zhTcHk differ only in their member name.
constexpr LanguageRow kRows[] = {
    {u"en_US", u"English", u"assets/data/app_doc_en.md", u"enUs"},
    {u"ja_JP", u"日本语", u"assets/data/app_doc_jp.md", u"jp"},
    {u"zh_CN", u"简体中文", u"assets/data/app_doc.md", u"zhSC"},
    {u"zh_TW", u"繁体中文", u"assets/data/app_doc_tw.md", u"zhTC"},
    {u"zh_TW", u"繁体中文", u"assets/data/app_doc_tw.md", u"zhTcHk"},
    {u"de_DE", u"Deutsch", u"assets/data/app_doc_de.md", u"deDe"},
    {u"es", u"Español", u"assets/data/app_doc_es.md", u"es"},
    {u"fr_FR", u"Français", u"assets/data/app_doc_fr.md", u"frFr"},
    {u"pt_BR", u"Português (Brasil)", u"assets/data/app_doc_pt_br.md", u"ptBr"},
    {u"ko_KR", u"한국어", u"assets/data/app_doc_ko.md", u"koKr"},
};
// The index is not checked: the type's value must lie between 0 and the last row.
const LanguageRow& rowOf(LanguageType type) { return kRows[int(type)]; }
}  // namespace

QString LanguageInfo::localeOf(LanguageType type) { return QString::fromUtf16(rowOf(type).locale); }

QString LanguageInfo::titleKey(LanguageType type) { return QString::fromUtf16(rowOf(type).title); }

QString LanguageInfo::docAsset(LanguageType type) { return QString::fromUtf16(rowOf(type).doc); }

QString LanguageInfo::toText(LanguageType type) { return u"LanguageType."_s + QString::fromUtf16(rowOf(type).member); }

QList<LanguageType> LanguageInfo::offered() {
  return {LanguageType::enUs, LanguageType::jp,   LanguageType::zhSC, LanguageType::zhTC, LanguageType::deDe,
          LanguageType::es,   LanguageType::frFr, LanguageType::ptBr, LanguageType::koKr};
}
