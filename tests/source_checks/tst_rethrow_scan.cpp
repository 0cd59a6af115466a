// No bare `throw;` inside a catch handler of a coroutine anywhere in the sources (GCC 12
// corrupts the exception state there), and the scan finds the planted cases.

#include "rethrow_cases.h"
#include "rethrow_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Feeds one scanner from two sides: planted snippets from rethrowCases() run as data rows, each
// compared with its exact list of line numbers, and then the C++ files below seven source folders,
// where each reported line becomes an entry of relative path and line number. The planted half
// shows that the scanner reports what it is meant to find, without which an empty result from the
// real tree would prove little.
class TestRethrowScan : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void plantedCases_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QList<int>>("lines");
    for (const RethrowCase& c : rethrowCases())
      QTest::newRow(c.name) << QByteArray::fromStdString(c.source) << QList<int>(c.lines.begin(), c.lines.end());
  }
  void plantedCases() {
    QFETCH(QByteArray, source);
    QFETCH(QList<int>, lines);
    const auto found = rethrow_scan::bareRethrowsInCoroutineHandlers(source.toStdString());
    QCOMPARE(QList<int>(found.begin(), found.end()), lines);
  }

  void sourcesHaveNone() {
    const QString root = QStringLiteral(SL_SOURCE_DIR);
    QStringList offenders;
    int files = 0;
    for (const QString& folder : {u"src"_s, u"host"_s, u"plugins"_s, u"sdk"_s, u"tools"_s, u"tests"_s, u"bench"_s}) {
      QDirIterator it(root + u'/' + folder, {u"*.cpp"_s, u"*.h"_s, u"*.hpp"_s, u"*.cc"_s}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        for (int line : rethrow_scan::bareRethrowsInCoroutineHandlers(file.readAll().toStdString()))
          offenders << path.mid(root.size() + 1) + u':' + QString::number(line);
      }
    }
    // A wrong root or a missing folder yields no files and therefore no offenders; the floor of
    // 100 keeps such an empty walk from passing.
    QVERIFY(files > 100);
    QVERIFY2(offenders.isEmpty(),
             qPrintable(u"bare throw; in a coroutine's catch handler (keep a std::exception_ptr, leave the handler, "
                        "rethrow):\n  "_s +
                        offenders.join(u"\n  "_s)));
  }
};

QTEST_GUILESS_MAIN(TestRethrowScan)
#include "tst_rethrow_scan.moc"
