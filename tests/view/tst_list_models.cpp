#include "controller/row_list_model.h"
#include "pager/home_card/home_card_feed_model.h"
#include "view/model/value_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Item {
  QString key;
  int value = 0;
};

class ItemModel : public ValueListModel<Item> {
public:
  ItemModel()
      : ValueListModel<Item>({{"key", [](const Item& i) { return QVariant(i.key); }},
                              {"value", [](const Item& i) { return QVariant(i.value); }}}) {}
};

QList<Item> items(const QString& keys) {
  QList<Item> out;
  for (const QChar c : keys) out.append({QString(c), c.unicode()});
  return out;
}

QString keysOf(const QAbstractItemModel& model) {
  QString keys;
  for (int i = 0; i < model.rowCount(); ++i) keys += model.data(model.index(i, 0), Qt::UserRole).toString();
  return keys;
}
}  // namespace

// Every list model of the screens is one of three kinds: a list of value rows, a list of rows
// mapped on demand, and the home page's runs of rows. Each keeps the item model contract (the
// views rely on it to keep their delegates) through every kind of change, watched by Qt's model
// tester.
class TestListModels : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void valueRowsKeepTheContract_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");
    QTest::newRow("same") << u"abc"_s << u"abc"_s << 0 << 0;
    QTest::newRow("one taken from the middle") << u"abcd"_s << u"abd"_s << 1 << 0;
    QTest::newRow("one added at the end") << u"abc"_s << u"abcd"_s << 0 << 1;
    QTest::newRow("one added at the start") << u"abc"_s << u"xabc"_s << 0 << 1;
    QTest::newRow("middle replaced") << u"abcde"_s << u"axye"_s << 3 << 2;
    QTest::newRow("emptied") << u"abc"_s << QString() << 3 << 0;
    QTest::newRow("from empty") << QString() << u"ab"_s << 0 << 2;
    QTest::newRow("reversed") << u"abc"_s << u"cba"_s << 3 << 3;
  }
  void valueRowsKeepTheContract() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, removed);
    QFETCH(int, inserted);
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(items(before));
    QCOMPARE(keysOf(model), before);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.updateRows(items(after), [](const Item& a, const Item& b) { return a.key == b.key; });
    QCOMPARE(keysOf(model), after);
    // Only the changed run goes and comes: the rest keep their delegates.
    int removedRows = 0, insertedRows = 0;
    for (const auto& args : removes) removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
    for (const auto& args : inserts) insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
    QCOMPARE(removedRows, removed);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(resets.size(), 0);
  }

  // Told how to compare values, a change announces the rows whose values changed, and only
  // those: a page of many delegates is not bound again for one change.
  void changedValuesTouchTheirRowsOnly_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Rows of `after` whose value is bumped by one.
    QTest::addColumn<QList<int>>("bumped");
    // The announced runs as first and last rows.
    QTest::addColumn<QList<int>>("announced");
    QTest::newRow("nothing changed") << u"abcd"_s << u"abcd"_s << QList<int>{} << QList<int>{};
    QTest::newRow("one in the middle") << u"abcd"_s << u"abcd"_s << QList<int>{2} << QList<int>{2, 2};
    QTest::newRow("two apart") << u"abcde"_s << u"abcde"_s << QList<int>{0, 3} << QList<int>{0, 0, 3, 3};
    QTest::newRow("a run") << u"abcde"_s << u"abcde"_s << QList<int>{1, 2, 3} << QList<int>{1, 3};
    // The kept tail's rows are compared with their old selves, not with what stood at their place.
    QTest::newRow("after one added") << u"abcd"_s << u"abxcd"_s << QList<int>{4} << QList<int>{4, 4};
    QTest::newRow("after one taken") << u"abcd"_s << u"acd"_s << QList<int>{} << QList<int>{};
    QTest::newRow("the inserted row is not announced") << u"abc"_s << u"abxc"_s << QList<int>{2} << QList<int>{};
  }
  void changedValuesTouchTheirRowsOnly() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, bumped);
    QFETCH(QList<int>, announced);
    ItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(items(before));
    QList<Item> next = items(after);
    for (const int row : bumped) ++next[row].value;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.updateRows(
        next, [](const Item& a, const Item& b) { return a.key == b.key; },
        [](const Item& a, const Item& b) { return a.value == b.value; });
    QList<int> runs;
    for (const auto& args : changed) runs << args.at(0).toModelIndex().row() << args.at(1).toModelIndex().row();
    QCOMPARE(runs, announced);
    for (int i = 0; i < next.size(); ++i) QCOMPARE(model.data(model.index(i), Qt::UserRole + 1).toInt(), next.at(i).value);
  }

  void mappedRowsKeepTheContract() {
    RowListModel model({"name"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy count(&model, &RowListModel::countChanged);
    model.setList(QStringList{u"a"_s, u"b"_s}, [](const QString& s) { return QVariantMap{{u"name"_s, s}}; });
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.get(1, u"name"_s).toString(), u"b"_s);
    model.setList(QStringList{u"c"_s}, [](const QString& s) { return QVariantMap{{u"name"_s, s}}; });
    QCOMPARE(model.get(0, u"name"_s).toString(), u"c"_s);  // not the row kept from before
    model.setList(QStringList{}, [](const QString& s) { return QVariantMap{{u"name"_s, s}}; });
    QCOMPARE(model.count(), 0);
    QCOMPARE(count.size(), 3);
  }

  // The home page's rows: runs added, taken and changed, and one role read again.
  void runsOfRowsKeepTheContract() {
    HomeCardFeedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int stamp = 0;
    const HomeCardFeedModel::RowFn rows = [&](const HomeCardFeedModel::Run& run, qsizetype item) {
      return QVariantMap{{u"name"_s, QVariant(run.kind + QString::number(item))},
                         {u"subtitle"_s, QVariant(QString::number(stamp))}};
    };
    using Run = HomeCardFeedModel::Run;
    model.setRuns({Run{u"head"_s, 1}, Run{u"starRow"_s, 1, 3}, Run{u"foot"_s, 1}}, rows);
    QCOMPARE(model.count(), 5);
    model.setRuns({Run{u"head"_s, 1}, Run{u"starRow"_s, 1, 2}, Run{u"foot"_s, 1}}, rows);
    QCOMPARE(model.count(), 4);
    model.setRuns({Run{u"head"_s, 2}, Run{u"noTagRow"_s, 2, 4}, Run{u"head"_s, 1}, Run{u"starRow"_s, 1, 2}}, rows);
    QCOMPARE(model.kinds(), (QStringList{u"head"_s, u"noTagRow"_s, u"noTagRow"_s, u"noTagRow"_s, u"noTagRow"_s,
                                         u"head"_s, u"starRow"_s, u"starRow"_s}));
    // Reading the time again touches the rows of those kinds and that role only.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    stamp = 1;
    model.rereadRole({u"starRow"_s}, "subtitle");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 6);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 7);
    const QList<int> roles = changed.first().at(2).value<QList<int>>();
    QCOMPARE(roles.size(), 1);
    QCOMPARE(model.roleNames().value(roles.first()), QByteArray("subtitle"));
    QCOMPARE(model.data(model.index(7), roles.first()).toString(), u"1"_s);
    model.setRuns({}, rows);
    QCOMPARE(model.count(), 0);
  }
};

QTEST_GUILESS_MAIN(TestListModels)
#include "tst_list_models.moc"
