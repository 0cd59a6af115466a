/*
 * Tests the sort keys that keep user-ordered lists in place: decimal numbers stored as text and
 * compared by exact value. The first tests cover reading and writing a key, the next ones making a
 * key between, before or after others, and the last ones deciding when a list has become too tight
 * and renumbering it. New keys normally lie 1000000 apart, which leaves room to insert by halving
 * the gap. The renumbering test also follows an asynchronous save, so it depends on a running
 * event loop.
 */
#include "base/service/i_logger.h"
#include "base/util/sort_info.h"

#include "test_env.h"

#include <QCoroTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The smallest item with a sort key; an empty optional stands for an entry that was never given
// one.
struct Rec : SortInfo {
  explicit Rec(std::optional<QString> key) { index = std::move(key); }
};

std::vector<Rec> recs(const QStringList& keys) {
  std::vector<Rec> list;
  for (const auto& k : keys) list.emplace_back(k == u"<none>"_s ? std::nullopt : std::optional<QString>(k));
  return list;
}

// Keeps error messages so that a test can compare them; everything else is left to ConsoleLogger.
class RecordingLogger : public ConsoleLogger {
public:
  QStringList errors;
  void error(const QString& message, const std::optional<QString>&, const std::optional<QString>&, bool) override {
    errors << message;
  }
};

}  // namespace

// Keys are mostly compared as text, because the stored form matters as well as the value.
class TestSortInfo : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void canonicalKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("whole") << u"100500000"_s << u"100500000"_s;
    QTest::newRow("trailing zeros") << u"5.000"_s << u"5"_s;
    QTest::newRow("fraction") << u"0.50"_s << u"0.5"_s;
    QTest::newRow("negative") << u"-1000000"_s << u"-1000000"_s;
    // Zero has one written form, so the sign is dropped.
    QTest::newRow("negative zero") << u"-0.0"_s << u"0"_s;
    QTest::newRow("exponent") << u"1.5e3"_s << u"1500"_s;
    QTest::newRow("negative exponent") << u"25E-3"_s << u"0.025"_s;
    QTest::newRow("leading point") << u".5"_s << u"0.5"_s;
    QTest::newRow("plus sign") << u"+7"_s << u"7"_s;
    // A double keeps about 17 digits; these keys must come back digit for digit.
    QTest::newRow("beyond double precision") << u"123456789012345678901234567890.000000000000000000001"_s
                                             << u"123456789012345678901234567890.000000000000000000001"_s;
  }
  void canonicalKeys() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const auto v = SortInfo::tryParse(text);
    QVERIFY(v.has_value());
    QCOMPARE(SortInfo::toKeyText(*v), canonical);
  }

  void unreadableKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("empty") << u""_s;
    QTest::newRow("point only") << u"."_s;
    QTest::newRow("blank around") << u" 5"_s;
    // Written out, this number would have a billion digits, so it is refused before any
    // arithmetic.
    QTest::newRow("huge exponent") << u"1e999999999"_s;
    QTest::newRow("sign only") << u"-"_s;
    QTest::newRow("exponent without digits") << u"1e"_s;
    QTest::newRow("two points") << u"1.2.3"_s;
    // Digits of other scripts are digits to Unicode, not to the key arithmetic.
    QTest::newRow("full-width digits") << u"\uFF15\uFF10"_s;
    QTest::newRow("Arabic-Indic digits") << u"\u0665"_s;
  }
  void unreadableKeys() {
    QFETCH(QString, text);
    TestEnv env;
    auto logger = std::make_shared<RecordingLogger>();
    // Must be in place before the key is read, since the reading itself reports the error.
    ILogger::replaceWith(logger);
    // An unreadable key does not throw: it counts as 10000 and is reported exactly once, with its
    // text appended to the message.
    QCOMPARE(SortInfo::d(text), mpq_class(10000));
    QCOMPARE(logger->errors, QStringList{u"解析排序数字错误"_s + text});
  }

  void insertBetween_data() {
    QTest::addColumn<QString>("prev");  // "<absent>" for no neighbour, "<none>" for a neighbour without key
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("expected");
    // With both neighbours the new key is prev plus half the distance, rounded up to a whole
    // number. With one neighbour it lies 1000000 beyond it, and with none it is 100000000.
    QTest::newRow("both absent") << u"<absent>"_s << u"<absent>"_s << u"100000000"_s;
    QTest::newRow("wide gap") << u"100000000"_s << u"101000000"_s << u"100500000"_s;
    // The distance is 3, half of it is 1.5, rounded up to 2, so 100 + 2 = 102.
    QTest::newRow("odd gap rounds up") << u"100"_s << u"103"_s << u"102"_s;
    // Half of 1 rounds up to 1, so the new key equals next. No whole number fits between them,
    // which is the case the renumbering check catches.
    QTest::newRow("gap of one gives next") << u"100"_s << u"101"_s << u"101"_s;
    QTest::newRow("equal keys give next canonical") << u"5"_s << u"5.0"_s << u"5"_s;
    QTest::newRow("negative side") << u"-1000000"_s << u"0"_s << u"-500000"_s;
    QTest::newRow("only prev") << u"7"_s << u"<absent>"_s << u"1000007"_s;
    QTest::newRow("only next") << u"<absent>"_s << u"0"_s << u"-1000000"_s;
    // Half of 0.5 is 0.25, rounded up to 1, so 1.5 + 1 = 2.5 lands beyond next.
    QTest::newRow("fraction gap ceils") << u"1.5"_s << u"2"_s << u"2.5"_s;
    QTest::newRow("prev key missing counts as zero") << u"<none>"_s << u"10"_s << u"5"_s;
    // The distance is taken without its sign: |4 - 10| / 2 = 3, added to prev gives 13.
    QTest::newRow("descending pair") << u"10"_s << u"4"_s << u"13"_s;
    QTest::newRow("beyond 17 digits") << u"123456789012345678"_s << u"123456789012345680"_s << u"123456789012345679"_s;
  }
  void insertBetween() {
    QFETCH(QString, prev);
    QFETCH(QString, next);
    QFETCH(QString, expected);
    // Returns null for an absent neighbour but a real item for one without a key, since the two
    // lead to different results: the latter counts as zero.
    const auto make = [](const QString& k) -> std::unique_ptr<Rec> {
      if (k == u"<absent>"_s) return nullptr;
      return std::make_unique<Rec>(k == u"<none>"_s ? std::nullopt : std::optional<QString>(k));
    };
    const auto p = make(prev);
    const auto n = make(next);
    QCOMPARE(SortInfo::getInsertSortIndex<Rec>(p.get(), n.get()), expected);
  }

  void firstLastAndPositions() {
    QCOMPARE(SortInfo::getFirstSortIndex(recs({})), u"100000000"_s);
    // The result is one step below 0, the key of the first entry. A step below the smaller -5
    // would be -1000005.
    QCOMPARE(SortInfo::getFirstSortIndex(recs({u"0"_s, u"-5"_s})), u"-1000000"_s);
    QCOMPARE(SortInfo::getFirstSortIndex(static_cast<const std::vector<Rec>*>(nullptr)), u"100000000"_s);
    QCOMPARE(SortInfo::getLastSortIndex(recs({u"3000000"_s, u"-5"_s})), u"4000000"_s);
    // With only negative keys the step starts from zero and not from -3, the same result as for an
    // empty list.
    QCOMPARE(SortInfo::getLastSortIndex(recs({u"-3"_s, u"-5"_s})), u"1000000"_s);
    QCOMPARE(SortInfo::getLastSortIndex(recs({})), u"1000000"_s);
    // The largest key wins, wherever it stands.
    QCOMPARE(SortInfo::getLastSortIndex(recs({u"5"_s, u"2e7"_s, u"9"_s})), u"21000000"_s);

    const auto list = recs({u"100"_s, u"200"_s});
    // Position 0 has no entry before it, so the key is 100 - 1000000.
    QCOMPARE(SortInfo::getInsertSortIndexList(list, 0), u"-999900"_s);
    QCOMPARE(SortInfo::getInsertSortIndexList(list, 1), u"150"_s);
    // A position equal to the size means appending: 200 + 1000000.
    QCOMPARE(SortInfo::getInsertSortIndexList(list, 2), u"1000200"_s);
    QCOMPARE(SortInfo::getInsertSortIndexList(list, -3), u"100000000"_s);  // both neighbours outside
    QCOMPARE(SortInfo::getInsertSortIndexList(list, 9), u"100000000"_s);   // past the end: neither
    QCOMPARE(SortInfo::getInsertSortIndexList(static_cast<const std::vector<Rec>*>(nullptr), 0), u"100000000"_s);
  }

  void compareAndSort() {
    auto list = recs({u"10"_s, u"9.5"_s, u"1e1"_s, u"-2"_s, u"100"_s});
    // "10" and "1e1" have the same value, so only a stable sort guarantees that they keep their
    // order.
    std::stable_sort(list.begin(), list.end(), SortInfo::Less{});
    QStringList keys;
    for (const auto& r : list) keys << *r.index;
    QCOMPARE(keys, (QStringList{u"-2"_s, u"9.5"_s, u"10"_s, u"1e1"_s, u"100"_s}));
    QCOMPARE(SortInfo::sortInfoCompare(Rec(u"1.0"_s), Rec(u"1"_s)), 0);
    // Exact, not floating point: these two differ only past double precision.
    QCOMPARE(SortInfo::sortInfoCompare(Rec(u"9007199254740993"_s), Rec(u"9007199254740992"_s)), 1);

    // Lists of pointers work the same way.
    std::vector<std::shared_ptr<Rec>> ptrs{std::make_shared<Rec>(u"3"_s), std::make_shared<Rec>(u"1"_s)};
    // The same Less must accept items and smart pointers to items.
    std::sort(ptrs.begin(), ptrs.end(), SortInfo::Less{});
    QCOMPARE(*ptrs.front()->index, u"1"_s);
  }

  // Keys compare by their exact values, whether written plainly or not; each pair both ways.
  void compareKeysByValue_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("longer whole") << u"10"_s << u"9"_s << 1;
    QTest::newRow("same length") << u"1700000000001"_s << u"1700000000000"_s << 1;
    QTest::newRow("leading zeros") << u"007"_s << u"7"_s << 0;
    QTest::newRow("zero") << u"000"_s << u"0"_s << 0;
    QTest::newRow("trailing zeros") << u"1.50"_s << u"1.5"_s << 0;
    QTest::newRow("bare point") << u"1."_s << u"1"_s << 0;
    QTest::newRow("no whole") << u".5"_s << u"0.5"_s << 0;
    QTest::newRow("fraction digits") << u"0.1"_s << u"0.09"_s << 1;
    QTest::newRow("fraction prefix") << u"2.5"_s << u"2.51"_s << -1;
    QTest::newRow("whole beats fraction") << u"9.999"_s << u"10"_s << -1;
    QTest::newRow("past 64 bits") << u"123456789012345678901234"_s << u"123456789012345678901235"_s << -1;
    QTest::newRow("exponent") << u"1e1"_s << u"10"_s << 0;
    QTest::newRow("negative") << u"-1"_s << u"0"_s << -1;
    // A trailing line break does not make the key unreadable.
    QTest::newRow("line break") << u"3\n"_s << u"3"_s << 0;
    // The unreadable key counts as 10000, so it sorts after 1.
    QTest::newRow("unreadable") << u"abc"_s << u"1"_s << 1;
  }
  void compareKeysByValue() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(SortInfo::compareKeys(a, b), order);
    // Swapping the keys must flip the sign, or sorting with this comparison would be undefined.
    QCOMPARE(SortInfo::compareKeys(b, a), -order);
  }

  void needsResort_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("needs");
    QTest::newRow("fine") << QStringList{u"100000000"_s, u"101000000"_s, u"102000000"_s} << false;
    QTest::newRow("out of order") << QStringList{u"100000000"_s, u"99000000"_s} << true;
    // Neighbours must lie at least 2 apart, so that a whole number fits between them; 7 and 8 do
    // not.
    QTest::newRow("too close") << QStringList{u"7"_s, u"8"_s} << true;
    QTest::newRow("gap exactly two") << QStringList{u"7"_s, u"9"_s} << false;
    QTest::newRow("equal keys") << QStringList{u"7"_s, u"7.0"_s} << true;
    // A single key has no neighbour, so these rows test the length alone: 17 digits are accepted
    // and 18 are too many, whether they stand before or after the point.
    QTest::newRow("17 digits") << QStringList{u"12345678901234567"_s} << false;
    QTest::newRow("18 integer digits") << QStringList{u"123456789012345678"_s} << true;
    QTest::newRow("18 fraction digits") << QStringList{u"0.500000000000000001"_s} << true;
    QTest::newRow("long negative") << QStringList{u"-123456789012345678"_s} << true;
    QTest::newRow("negative only, ascending") << QStringList{u"-3000000"_s, u"-2000000"_s, u"-1000000"_s} << false;
    QTest::newRow("negative only, descending") << QStringList{u"-1000000"_s, u"-2000000"_s} << true;
    // Read as -5, 0, 5, the list ascends with wide enough gaps.
    QTest::newRow("missing key counts as zero") << QStringList{u"-5"_s, u"<none>"_s, u"5"_s} << false;
    QTest::newRow("missing key next to one") << QStringList{u"<none>"_s, u"1"_s} << true;
    QTest::newRow("empty") << QStringList{} << false;
  }
  void needsResort() {
    QFETCH(QStringList, keys);
    QFETCH(bool, needs);
    QCOMPARE(SortInfo::isNeedResortList(recs(keys)), needs);
  }

  void resortAndMove() {
    auto list = recs({u"5"_s, u"6"_s, u"1"_s});
    // New keys follow the position and ignore the old values: the third entry had the smallest
    // key, yet it gets 2000000 and stays third.
    SortInfo::resortList(list);
    QCOMPARE(*list[0].index, u"0"_s);
    QCOMPARE(*list[1].index, u"1000000"_s);
    QCOMPARE(*list[2].index, u"2000000"_s);

    const Rec a(u"1"_s), b(u"2"_s);
    QVERIFY(SortInfo::isIndexDifTooSmall(&a, &b));
    // Without a neighbour there is no gap to be too small. The type is spelled out because it
    // cannot be deduced from nullptr.
    QVERIFY(!SortInfo::isIndexDifTooSmall<Rec>(&a, nullptr));

    // No renumbering needed: then at once, no save.
    auto fine = recs({u"0"_s, u"1000000"_s});
    int saves = 0, thens = 0;
    SortInfo::moveResortIndex(
        fine,
        [&](std::vector<Rec>&) -> QCoro::Task<void> {
          ++saves;
          co_return;
        },
        [&] { ++thens; });
    // Both counters are checked without running the event loop, which proves that the callback ran
    // before the call returned.
    QCOMPARE(saves, 0);
    QCOMPARE(thens, 1);

    // Renumbered and saved; then waits for the save.
    auto close = recs({u"7"_s, u"8"_s});
    QStringList saved;
    bool thenRan = false;
    SortInfo::moveResortIndex(
        close,
        [&](std::vector<Rec>& l) -> QCoro::Task<void> {
          // This part runs before the first suspension, so the renumbered keys are already
          // recorded when moveResortIndex returns.
          for (const auto& r : l) saved << *r.index;
          // Really suspends the save, so the test can see that the callback is still waiting for
          // it.
          co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        },
        [&] { thenRan = true; });
    QCOMPARE(saved, (QStringList{u"0"_s, u"1000000"_s}));
    QVERIFY(!thenRan);  // returned without waiting
    // Runs the event loop until the timer fires; without it the save would never resume.
    QTRY_VERIFY(thenRan);

    // A failed save: then never runs, the new keys stay.
    auto again = recs({u"7"_s, u"8"_s});
    bool failedThen = false;
    bool saveFailed = false;
    SortInfo::moveResortIndex(
        again,
        [&](std::vector<Rec>&) -> QCoro::Task<void> {
          co_await QCoro::sleepFor(std::chrono::milliseconds(5));
          saveFailed = true;
          // Thrown after a suspension, so the failure arises inside the event loop and not in the
          // call above.
          throw std::runtime_error("disk full");
        },
        [&] { failedThen = true; });
    // The flag is set just before the throw, so this wait ends once the save has reached its
    // failure.
    QTRY_VERIFY(saveFailed);
    QCoreApplication::processEvents();  // where a wrongly run `then` would have come
    QVERIFY(!failedThen);
    // The keys are changed before the save starts and are not rolled back when it fails.
    QCOMPARE(*again[1].index, u"1000000"_s);
  }
};

// Provides the application object whose event handling drives the timers in the save callbacks.
QTEST_MAIN(TestSortInfo)
#include "tst_sort_info.moc"
