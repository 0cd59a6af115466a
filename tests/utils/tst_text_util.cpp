/*
 * Checks the text helpers a function at a time: natural ordering of names, pinyin readings, search
 * words, address extraction and some small string and list helpers. The table-driven tests come in
 * pairs: a _data slot fills the rows, and the slot with the same name runs once per row, fetching
 * its columns by the names declared there. The test class holds no state, but getPinying must give
 * the same reading whatever was read before it and on whichever thread, and two tests aim at that.
 */
#include "base/task/worker_pools.h"
#include "base/util/common_util.h"
#include "base/util/list_util.h"
#include "base/util/natural_string_comparator.h"
#include "base/util/text_util.h"

#include <QtTest>

#include <vector>

using namespace Qt::StringLiterals;

class TestTextUtil : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void naturalOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("by value") << u"pin9"_s << u"pin10"_s << -1;
    QTest::newRow("chinese prefix") << u"鸡翅2"_s << u"鸡翅10"_s << -1;
    // Here 01 and 1 are equal in value, so the extra zero only breaks the tie and puts a01 last.
    // In the next row 1 is less than 2, and the value decides before the zeros count.
    QTest::newRow("leading zero after") << u"a01"_s << u"a1"_s << 1;
    QTest::newRow("leading zero before next value") << u"a01"_s << u"a2"_s << -1;
    QTest::newRow("prefix shorter") << u"abc"_s << u"abcd"_s << -1;
    QTest::newRow("zeros") << u"00"_s << u"0"_s << 1;
    QTest::newRow("equal") << u"abc12"_s << u"abc12"_s << 0;
    // B is 0x42 and a is 0x61, so the capital comes first. The comparison folds no case itself;
    // normalizeNaturalSortText lowers it beforehand.
    QTest::newRow("case by code unit") << u"B"_s << u"a"_s << -1;
    QTest::newRow("long runs beyond 64 bits")
        << u"x123456789012345678901234567890"_s << u"x123456789012345678901234567891"_s << -1;
    QTest::newRow("digit against letter") << u"1"_s << u"a"_s << -1;
    QTest::newRow("later run decides") << u"v1.10"_s << u"v1.9"_s << 1;
    QTest::newRow("empty") << u""_s << u"a"_s << -1;
  }
  void naturalOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(compareNaturalSortKeys(a, b), expected);
    // Sorting needs both directions to agree. QCOMPARE also pins the result to exactly -1, 0 or 1,
    // not just to its sign.
    QCOMPARE(compareNaturalSortKeys(b, a), -expected);
  }

  void naturalNormalise() {
    QCOMPARE(normalizeNaturalSortText(u" Ab１２ "_s), u"ab12"_s);
    // Full-width digits then sort by value.
    QCOMPARE(compareNaturalSortKeys(normalizeNaturalSortText(u"菜９"_s), normalizeNaturalSortText(u"菜１０"_s)), -1);
  }

  void pinyin_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simplified") << u"番茄炒蛋"_s << u"fanqiechaodan"_s;
    QTest::newRow("traditional") << u"紅燒魚"_s << u"hongshaoyu"_s;
    QTest::newRow("mixed") << u"Coca可乐鸡翅 2.0"_s << u"Cocakelejichi 2.0"_s;
    QTest::newRow("latin kept as is") << u"Café 蛋糕"_s << u"Café dangao"_s;
    QTest::newRow("emoji removed") << u"🍅番茄🍳"_s << u"fanqie"_s;
    // One visible picture made of several code points, with joiners and a skin tone; a joiner left
    // behind would fail the comparison.
    QTest::newRow("emoji sequence removed") << u"汤👨‍👩‍👧🏽"_s << u"tang"_s;
    QTest::newRow("flag removed") << u"🇨🇳面"_s << u"mian"_s;
    QTest::newRow("full-width punctuation kept") << u"（汤）"_s << u"（tang）"_s;
    QTest::newRow("word reading") << u"茄子炖土豆"_s << u"qieziduntudou"_s;
    // When a character has no reading, the whole input follows what could be read: mian, then 面𰀀.
    QTest::newRow("no reading: whole input") << u"面𰀀"_s << u"mian面𰀀"_s;
    QTest::newRow("no reading keeps emoji of input") << u"🍜𰀀"_s << u"🍜𰀀"_s;
    // A run read before, in another name: its reading is reused, the name is this one.
    QTest::newRow("a run read before, in another name") << u"汤 面𰀀"_s << u"tang mian汤 面𰀀"_s;
    QTest::newRow("empty") << u""_s << u""_s;
  }
  void pinyin() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(getPinying(text), expected);
  }

  // A first sync computes readings on every thread of the compute pool at once: they share
  // one transliterator, and each gets what one thread alone gets.
  void pinyinOnManyThreads() {
    const QStringList words{u"番茄"_s, u"炒蛋"_s, u"红烧"_s, u"鸡翅"_s, u"豆腐"_s, u"清蒸"_s, u"鲈鱼"_s, u"酸辣汤"_s};
    QStringList names;
    // The number keeps the names distinct while the words recur. For i = 9 the parts are words[1],
    // words[1], 9 and words[3].
    for (int i = 0; i < 2000; ++i)
      names << words[i % words.size()] + words[(i / 8) % words.size()] + QString::number(i) + words[(i * 7) % 5];
    QStringList expected;
    for (const QString& n : names) expected << getPinying(n);
    // Given its full size before the tasks start, so each one writes only its own element and the
    // list never grows under them.
    QStringList got(names.size());
    // The added 新 makes the last run of each name one that the single-threaded pass above has not
    // read.
    WorkerPools::runAtOnce(WorkerPools::compute(), size_t(names.size()),
                           [&](size_t i) { got[qsizetype(i)] = getPinying(names[qsizetype(i)] + u"新"_s); });
    for (qsizetype i = 0; i < names.size(); ++i) QCOMPARE(got[i], expected[i] + u"xin"_s);
  }

  void searchWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("two spaces") << u"番茄  鸡蛋 "_s << QStringList{u"番茄"_s, u"鸡蛋"_s};
    QTest::newRow("all spaces") << u"   "_s << QStringList{};
    QTest::newRow("empty") << u""_s << QStringList{};
    // Only the ordinary space separates words; U+3000 stays inside the word, as the tab does in
    // the next row.
    QTest::newRow("full-width space does not split") << u"番茄　鸡蛋"_s << QStringList{u"番茄　鸡蛋"_s};
    QTest::newRow("tab does not split") << u"a\tb c"_s << QStringList{u"a\tb"_s, u"c"_s};
  }
  void searchWords() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(TextUtil::getSearchTextList(text), words);
  }

  void extractUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("shared text") << u"看看这个 https://example.org/r/1，复制打开"_s << u"https://example.org/r/1"_s;
    QTest::newRow("trailing words") << u"http://a.b/c 更多"_s << u"http://a.b/c"_s;
    QTest::newRow("plain") << u"https://a.b"_s << u"https://a.b"_s;
    // Without an address the result is not empty but the text up to the first space.
    QTest::newRow("no address") << u"菜谱 分享"_s << u"菜谱"_s;
  }
  void extractUrl() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(common_util::extractUrl(text), expected);
  }

  void smallHelpers() {
    QVERIFY(!generateMd5V1(u""_s));
    QCOMPARE(*generateMd5V1(u"abc"_s), u"900150983cd24fb0d6963f7d28e17f72"_s);
    QCOMPARE(*generateMd5V1(u"菜"_s),
             QString::fromLatin1(QCryptographicHash::hash(u"菜"_s.toUtf8(), QCryptographicHash::Md5).toHex()));

    // Spaces and line breaks go from both ends, tabs stay, which QString::trimmed would not do.
    QCOMPARE(trimES(u" \n a\tb \n"_s), u"a\tb"_s);
    QCOMPARE(trimES(u"\ta "_s), u"\ta"_s);
    QVERIFY(sIsNull(std::nullopt));
    QVERIFY(sIsNull(u""_s));
    QVERIFY(!sIsNull(u" "_s));

    QCOMPARE(joinZeroWidthSpace(u""_s), u""_s);
    QCOMPARE(joinZeroWidthSpace(u"ab"_s), u"a\u200Bb"_s);
    // A family emoji and an accented letter are one character each.
    QCOMPARE(joinZeroWidthSpace(u"e\u0301👨‍👩‍👧x"_s), u"e\u0301\u200B👨‍👩‍👧\u200Bx"_s);

    const std::vector<int> list{1, 2, 3};
    QCOMPARE(getItem(list, 0), std::optional(1));
    QVERIFY(!getItem(list, -1));
    // Index 3 is one past the end of three items; it gives none, like a negative index or a null
    // list.
    QVERIFY(!getItem(list, 3));
    QVERIFY(!getItem(static_cast<const std::vector<int>*>(nullptr), 0));
    QVERIFY(isNullOrEmpty(static_cast<const std::vector<int>*>(nullptr)));
    QVERIFY(!isNullOrEmpty(&list));
  }
};

QTEST_MAIN(TestTextUtil)
#include "tst_text_util.moc"
