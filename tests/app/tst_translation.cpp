// Languages and text tables: the type a locale gives, the table a locale uses, the look-up
// chain through the embedded tables, placeholders, every table keeping its keys' "%s", and
// captions built in code answering in the chosen language.

#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"
#include "base/util/date_util.h"
#include "data/info/recipe_info.h"
#include "test_env.h"
#include "text_tables.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// "%s", "%d", "%1" and "@name" in a text, sorted.
QStringList placeholdersOf(const QString& text) {
  // Without the Unicode option \w matches only ASCII, so a name ends where Chinese text begins:
  // "@n步" gives "@n".
  static const QRegularExpression placeholder(uR"(%s|%d|%\d+|@[A-Za-z]\w*)"_s);
  QStringList found;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
  // Sorting lets a translation move its placeholders about and still compare equal. Repeats stay
  // in the list, so a text that has lost one of two "%s" differs.
  found.sort();
  return found;
}

}  // namespace

class TestTranslation : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> m_env;

private Q_SLOTS:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // the environment of the one before.
  void init() { m_env = std::make_unique<TestEnv>(); }
  void cleanup() { m_env.reset(); }

  void languageTypeFromLocale_data() {
    QTest::addColumn<QString>("locale");
    // The enum is carried as an int, so a failed row prints the type's number.
    QTest::addColumn<int>("type");
    QTest::newRow("en-GB") << u"en_GB"_s << int(LanguageType::enUs);
    QTest::newRow("de-AT") << u"de_AT"_s << int(LanguageType::deDe);
    QTest::newRow("pt-PT") << u"pt_PT"_s << int(LanguageType::ptBr);
    QTest::newRow("es-MX") << u"es_MX"_s << int(LanguageType::es);
    // No type exists here for Italian, so it ends at Simplified Chinese and not at English.
    QTest::newRow("it-IT") << u"it_IT"_s << int(LanguageType::zhSC);
    QTest::newRow("ja-JP") << u"ja_JP"_s << int(LanguageType::jp);
    QTest::newRow("ko-KR") << u"ko_KR"_s << int(LanguageType::koKr);
    // A script in the locale name must not hide the region or the Traditional type.
    QTest::newRow("zh-Hant-TW") << u"zh_Hant_TW"_s << int(LanguageType::zhTC);
    QTest::newRow("zh-TW") << u"zh_TW"_s << int(LanguageType::zhTC);
    // Hong Kong gets the general Traditional type, not zhTcHk, which the language page does not
    // offer.
    QTest::newRow("zh-HK") << u"zh_HK"_s << int(LanguageType::zhTC);
    QTest::newRow("zh-CN") << u"zh_CN"_s << int(LanguageType::zhSC);
    QTest::newRow("zh-SG") << u"zh_SG"_s << int(LanguageType::zhSC);
    // Type and text look-up follow separate rules: Macau counts as Simplified here, while
    // lookUpChain expects Traditional texts for zh_MO.
    QTest::newRow("zh-MO") << u"zh_MO"_s << int(LanguageType::zhSC);
    QTest::newRow("zh") << u"zh"_s << int(LanguageType::zhSC);
  }
  void languageTypeFromLocale() {
    QFETCH(QString, locale);
    QFETCH(int, type);
    QCOMPARE(int(LanguageInfo::languageTypeFor(QLocale(locale))), type);
  }

  // Each expected value differs from what the locale alone would give, so only the stored choice
  // can have produced it.
  void aStoredChoiceWins() {
    QCOMPARE(LanguageInfo::languageTypeFor(QLocale(u"en_US"_s), SettingsEnums::getLanguageTypeByIndex(4)),
             LanguageType::zhTC);
    QCOMPARE(LanguageInfo::languageTypeFor(QLocale(u"en_US"_s), SettingsEnums::getLanguageTypeByIndex(12)),
             LanguageType::zhSC);
    // init turns the chosen type into a locale name of its own: Japanese chosen on a German system
    // gives ja_JP.
    QCOMPARE(LanguageInfo::init(LanguageType::jp, QLocale(u"de_DE"_s)).locale, u"ja_JP"_s);
  }

  void tableOfLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("table");
    QTest::newRow("es without country") << u"es"_s << u"es"_s;
    // "es_MX" is no table's name, so the language part has to lead to "es".
    QTest::newRow("es-MX by group") << u"es_MX"_s << u"es"_s;
    QTest::newRow("zh_TW by name") << u"zh_TW"_s << u"zh_TW"_s;
    QTest::newRow("zh_SG") << u"zh_SG"_s << u"zh_CN"_s;
    QTest::newRow("zh_HK") << u"zh_HK"_s << u"zh_TW"_s;
    // This differs from languageTypeFor, which takes a bare "zh" for Simplified. A change to the
    // order of the Chinese tables in the group would show up here.
    QTest::newRow("bare zh: the last of the group") << u"zh"_s << u"zh_TW"_s;
    QTest::newRow("unknown language") << u"it_IT"_s << u"zh_CN"_s;
  }
  void tableOfLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, table);
    QCOMPARE(AppTranslation::tableFor(locale), table);
  }

  // The look-up tries the locale's own table, then zh_CN, then returns the key itself. The
  // expected texts are the real rows of the tables, so rewording one of these translations means
  // changing its row here too.
  void lookUpChain_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("zh_CN row that differs") << u"zh_CN"_s << u"显示"_s << u"主题"_s;
    QTest::newRow("zh_CN identifier key") << u"zh_CN"_s << u"recipe"_s << u"菜谱"_s;
    // The key comes back unchanged, which is how a Simplified text without a differing row is
    // shown.
    QTest::newRow("zh_CN key as text") << u"zh_CN"_s << u"功能正在开发中，即将推出"_s << u"功能正在开发中，即将推出"_s;
    QTest::newRow("en_US product name") << u"en_US"_s << u"厨语手帖"_s << u"Savorlark"_s;
    QTest::newRow("es by language") << u"es"_s << u"%s人份"_s << u"Para %s personas"_s;
    QTest::newRow("ja names itself") << u"ja_JP"_s << u"日本语"_s << u"日本語"_s;
    // This row needs the German table to have no entry for the key; adding one there would break
    // it.
    QTest::newRow("de falls back to zh_CN") << u"de_DE"_s << u"显示"_s << u"主题"_s;
    QTest::newRow("nobody holds it") << u"en_US"_s << u"没有这个键"_s << u"没有这个键"_s;
    QTest::newRow("zh_HK reads Traditional") << u"zh_HK"_s << u"厨语手帖"_s << u"廚語手帖"_s;
    QTest::newRow("zh_MO reads Traditional") << u"zh_MO"_s << u"菜谱来自：%s"_s << u"食譜來自：%s"_s;
    QTest::newRow("zh_SG reads Simplified") << u"zh_SG"_s << u"显示"_s << u"主题"_s;
    QTest::newRow("zh_SG identifier key") << u"zh_SG"_s << u"imageRepair_title"_s << u"未能同步的图片"_s;
    QTest::newRow("es_MX by language") << u"es_MX"_s << u"%s人份"_s << u"Para %s personas"_s;
    QTest::newRow("pt_PT reads Brazilian") << u"pt_PT"_s << u"%s人份"_s << u"Para %s pessoas"_s;
    QTest::newRow("unknown locale reads zh_CN") << u"sv_SE"_s << u"显示"_s << u"主题"_s;
    // Neither a Swedish table nor a zh_CN row answers, so the chain runs to its end and gives the
    // key.
    QTest::newRow("unknown locale, key as text") << u"sv_SE"_s << u"厨语手帖"_s << u"厨语手帖"_s;
  }
  void lookUpChain() {
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QString, text);
    AppTranslation translation;
    // tr is static and takes no locale, so the install must come first: it decides which tables
    // answer.
    translation.install(locale);
    QCOMPARE(AppTranslation::tr(key), text);
  }

  void placeholders() {
    // With no arguments the text comes back as it is, "%s" included.
    QCOMPARE(AppTranslation::fill(u"菜谱来自：%s"_s, {}), u"菜谱来自：%s"_s);
    QCOMPARE(AppTranslation::fill(u"添加了%s%s"_s, {u"2"_s, u"个"_s}), u"添加了2个"_s);
    // Too few arguments fill from the left: one argument for three places leaves the second and
    // third "%s" standing.
    QCOMPARE(AppTranslation::fill(u"%s个日志文件，%s条事件，约%s"_s, {u"1"_s}), u"1个日志文件，%s条事件，约%s"_s);
    QCOMPARE(AppTranslation::fill(u"%s-%s"_s, {u"%s"_s, u"x"_s}), u"%s-x"_s);  // an argument is not filled again
    AppTranslation translation;
    translation.install(u"zh_CN"_s);
    // The name is passed without its "@", and a number is accepted as well as a string.
    QCOMPARE(AppTranslation::fillNamed(AppTranslation::tr(u"imageRepair_step"_s), {{u"n"_s, 3}}), u"第 3 步图片"_s);
  }

  // Every translation carries its key's placeholders: "%s" as many times, and each "@name".
  // An identifier key's placeholders are those of its Simplified-Chinese row.
  void everyTranslationKeepsItsPlaceholders() {
    const QMap<QString, QString> simplified = text_tables::rows(u"zh_CN"_s);
    const QDir dir(QStringLiteral(SL_TRANSLATIONS_DIR));
    const auto files = dir.entryList({u"*.ts"_s});
    // A missing folder would give an empty list and let the loop pass without checking anything;
    // the count rules that out. Adding a language means raising it.
    QCOMPARE(files.size(), 9);
    // Mismatches are gathered over all tables, so one run reports them together.
    QStringList wrong;
    for (const auto& name : files) {
      // "savorlark_" is 10 characters and ".ts" is 3, so "savorlark_zh_CN.ts" gives "zh_CN".
      const QString table = name.mid(10).chopped(3);  // savorlark_<table>.ts
      const QMap<QString, QString> rows = text_tables::rows(table);
      QVERIFY2(!rows.isEmpty(), qPrintable(name));
      for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(name + u": "_s + it.key()));
        // The Simplified row is the reference if there is one, otherwise the key is its own text.
        // For "imageRepair_step" the key shows no placeholder, so only the row can tell what a
        // translation must carry.
        const QString source = simplified.value(it.key(), it.key());
        if (placeholdersOf(it.value()) != placeholdersOf(source))
          wrong << u"%1: \"%2\" → \"%3\""_s.arg(name, it.key(), it.value());
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(u"Translations whose placeholders differ from their key's:\n"_s + wrong.join(u'\n')));
  }

  // Each table's rows with placeholders, looked up as the program does and then filled: every
  // argument lands once, in order, and no placeholder is left.
  void fillsEachTablesPlaceholderRows_data() {
    QTest::addColumn<QString>("table");
    for (const auto& table : text_tables::names()) QTest::newRow(qPrintable(table)) << table;
  }
  void fillsEachTablesPlaceholderRows() {
    QFETCH(QString, table);
    const QMap<QString, QString> rows = text_tables::rows(table);
    QVERIFY(!rows.isEmpty());
    AppTranslation translation;
    // A table's name also works as a locale name, "es" included, so each table is installed under
    // its own name.
    translation.install(table);
    int filled = 0;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
      const QStringList placeholders = placeholdersOf(it.value());
      if (placeholders.isEmpty()) continue;
      const QString text = AppTranslation::tr(it.key());
      // The raw row must come back, which proves that this table answered and not the zh_CN
      // fallback.
      QCOMPARE(text, it.value());
      const int count = int(text.count(u"%s"_s));
      if (count > 0) {
        QStringList arguments;
        // The closing brackets keep the marks apart: "<1>" is not found inside "<11>", as a bare 1
        // would be.
        for (int i = 1; i <= count; ++i) arguments << u"<%1>"_s.arg(i);
        const QString out = AppTranslation::fill(text, arguments);
        QVERIFY2(!out.contains(u"%s"_s), qPrintable(it.key() + u" → "_s + out));
        // Starting at -1 accepts an argument at offset 0, while a missing one, for which indexOf
        // gives -1, fails the "next > at" test.
        qsizetype at = -1;
        for (const auto& argument : arguments) {
          const qsizetype next = out.indexOf(argument);
          QVERIFY2(next > at && out.count(argument) == 1, qPrintable(it.key() + u" → "_s + out));
          at = next;
        }
      }
      QVariantMap values;
      // The map is keyed by the name without "@", so "@n" is filled with "<n>", and a name used
      // twice needs one entry. "%d" and "%1" are not filled here; for them the look-up check above
      // is all.
      for (const auto& placeholder : placeholders)
        if (placeholder.startsWith(u'@')) values.insert(placeholder.mid(1), QString(u"<"_s + placeholder.mid(1) + u">"_s));
      if (!values.isEmpty()) {
        const QString out = AppTranslation::fillNamed(text, values);
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
          QVERIFY2(!out.contains(u"@"_s + value.key()), qPrintable(it.key() + u" → "_s + out));
          QVERIFY2(out.contains(value.value().toString()), qPrintable(it.key() + u" → "_s + out));
        }
      }
      ++filled;
    }
    // Every table carries at least the "%s" rows every language shows.
    QVERIFY2(filled >= 2, qPrintable(table));
  }

  // Date captions and the records' texts are looked up by id, so the English table answers them.
  void englishReachesCaptionsAndRecords() {
    // The C library reads the zone from TZ only when tzset is called, so both are needed before
    // the first date is worked out.
    qputenv("TZ", "UTC");
    tzset();
    m_env->clock().setUs(TestEnv::kDefaultNowUs);  // Thursday 2024-03-07, 04:05 UTC
    AppTranslation translation;
    translation.install(u"en_US"_s);
    const QDateTime today = date_util::utcToday();
    QCOMPARE(date_util::getPlanDateFormatUtc(today), u"Today"_s);
    // One day on is Friday the 8th; the flag adds the weekday after the caption.
    QCOMPARE(date_util::getPlanDateFormatUtc(today.addDays(1), true), u"Tomorrow -  Fri"_s);
    QCOMPARE(date_util::getPlanDateFormatUtc(today.addDays(4), true), u"3/11 -  Mon"_s);
    // Seventy days back from 7 March 2024 is 28 December 2023, and a date in another year shows
    // that year.
    QCOMPARE(date_util::getPlanDateFormatUtc(today.addDays(-70)), u"2023 12/28"_s);
    // Despite its name, getMonth is expected to give the weekday in brackets; 10 March 2024 is a
    // Sunday.
    QCOMPARE(date_util::getMonth(today.addDays(3)), u"(Sun)"_s);
    // The clock constant is in microseconds: dividing by 1000 gives milliseconds, from which three
    // hours, 10,800,000 ms, are taken.
    QCOMPARE(date_util::formatDateToDay(QDateTime::fromMSecsSinceEpoch(TestEnv::kDefaultNowUs / 1000 - 3 * 3600 * 1000)),
             u"3h ago"_s);
    QCOMPARE(RecipeInfo().recipeNameShow(), u"Untitled"_s);
    // Installing again on the same object switches the language, and the same calls must now
    // answer in Chinese, so no caption may be kept from the English round.
    translation.install(u"zh_CN"_s);
    QCOMPARE(date_util::getPlanDateFormatUtc(today.addDays(4), true), u"3月11日 -  周一"_s);
    QCOMPARE(RecipeInfo().recipeNameShow(), u"未命名"_s);
    // The zone belongs to the whole process, so it is cleared and read again for the tests that
    // follow.
    qunsetenv("TZ");
    tzset();
  }

  void theLanguagePageOffersNine() {
    const auto offered = LanguageInfo::offered();
    QCOMPARE(offered.size(), 9);
    // The type exists in the enum, but the page must not list it.
    QVERIFY(!offered.contains(LanguageType::zhTcHk));
    // docAsset is taken as a path below the source root, so a newly offered language needs its
    // document there.
    for (const auto type : offered)
      QVERIFY(QFile::exists(u"%1/%2"_s.arg(QStringLiteral(SL_SOURCE_DIR), LanguageInfo::docAsset(type))));
  }
};

// No window is opened here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
