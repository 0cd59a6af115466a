/*
 * Keeps a stack of translators on the application, so that a text missing from the language's
 * table falls through to the zh_CN table. install() empties the stack, refills it for one locale
 * and then signals the change, while tableFor() decides which table that locale uses.
 * setLanguage() updates the caller's language record and, when the choice is to persist, stores it
 * and calls install(). The two fill functions work on plain strings and touch no translator.
 */
#include "app/i18n/app_translation.h"

#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"
#include "data/info/info_tr.h"
#include "data/settings/no_sql_data.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Locale key → table, in the order of the group rule (the last of a group wins a group).
const QList<std::pair<QString, QString>>& tableKeys() {
  static const QList<std::pair<QString, QString>> keys{
      {u"zh_CN"_s, u"zh_CN"_s}, {u"zh_SG"_s, u"zh_CN"_s}, {u"zh_TW"_s, u"zh_TW"_s}, {u"zh_HK"_s, u"zh_TW"_s},
      {u"zh_MO"_s, u"zh_TW"_s}, {u"ja_JP"_s, u"ja_JP"_s}, {u"en_US"_s, u"en_US"_s}, {u"de_DE"_s, u"de_DE"_s},
      {u"es"_s, u"es"_s},       {u"fr_FR"_s, u"fr_FR"_s}, {u"pt_BR"_s, u"pt_BR"_s}, {u"ko_KR"_s, u"ko_KR"_s},
  };
  return keys;
}

}  // namespace

AppTranslation::AppTranslation(QObject* parent) : QObject(parent) {}

AppTranslation::~AppTranslation() {
  // At process end the application object may be gone already, and its translators with it.
  if (!QCoreApplication::instance()) return;
  for (const auto& translator : m_installed) QCoreApplication::removeTranslator(translator.get());
}

std::shared_ptr<AppTranslation> AppTranslation::instance() { return rootService<AppTranslation>("AppTranslation"); }

QString AppTranslation::tableFor(const QString& locale) {
  // Deprecated language codes in their current form ("iw" → "he").
  QString name = locale;
  name.replace(u'-', u'_');
  const QString language = QLocale::languageToCode(QLocale(name).language());
  const qsizetype cut = name.indexOf(u'_');
  if (cut > 0 && !language.isEmpty())
    name = language + name.mid(cut);
  else if (!language.isEmpty())
    name = language;
  // An exact key wins before the group is considered, so "zh_CN" keeps its own table although its
  // group ends at zh_TW.
  for (const auto& [key, table] : tableKeys()) {
    if (key == name) return table;
  }
  QString group;
  // There is no early exit because the last match must win: "zh" has no key of its own and ends at
  // zh_MO, which gives zh_TW.
  for (const auto& [key, table] : tableKeys()) {
    if (key.section(u'_', 0, 0) == language) group = table;
  }
  return group.isEmpty() ? u"zh_CN"_s : group;
}

void AppTranslation::install(const QString& locale) {
  // The application does not own installed translators, so they are taken off it before clear()
  // frees them.
  for (const auto& translator : m_installed) QCoreApplication::removeTranslator(translator.get());
  m_installed.clear();
  m_locale = locale;
  const auto add = [this](const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // A file that fails to load is skipped and its translator freed. load() also tries shorter
    // names, so "qt_de_DE" can find "qt_de".
    if (!translator->load(file, folder)) return;
    QCoreApplication::installTranslator(translator.get());
    m_installed.push_back(std::move(translator));
  };
  // Installed last is asked first: Qt's own, then the fallback zh_CN, then the language.
  add(u"qt_"_s + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  add(u"savorlark_zh_CN"_s, u":/i18n"_s);
  const QString table = tableFor(locale);
  if (table != u"zh_CN"_s) add(u"savorlark_"_s + table, u":/i18n"_s);
  // Sent last, so that slots already see the new locale and tables.
  Q_EMIT languageChanged();
}

QString AppTranslation::tr(const QString& key) { return infoTr(key); }

QString AppTranslation::fill(const QString& text, const QStringList& arguments) {
  QString result = text;
  qsizetype from = 0;
  for (const auto& argument : arguments) {
    const qsizetype at = result.indexOf(u"%s"_s, from);
    if (at < 0) break;
    result.replace(at, 2, argument);
    // Searching resumes after the inserted text, so a "%s" inside an argument is not filled: "%s /
    // %s" with "a%s" and "b" gives "a%s / b".
    from = at + argument.size();
  }
  return result;
}

QString AppTranslation::fillNamed(const QString& text, const QVariantMap& values) {
  QString result = text;
  for (auto it = values.cbegin(); it != values.cend(); ++it) result.replace(u"@"_s + it.key(), it.value().toString());
  return result;
}

void AppTranslation::setLanguage(LanguageInfo& info, LanguageType type, bool persist) {
  info = LanguageInfo::of(type);
  // Without persist only the caller's record changes; the installed tables and locale() stay as
  // they were.
  if (!persist) return;
  runDetached(NoSqlData::instance().setLanguageType(type));
  install(info.locale);
}
