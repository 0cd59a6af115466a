#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kSourceDir = QStringLiteral(SL_SOURCE_DIR);
}  // namespace

// Work leaves the main thread only through the program's pools (src/base/task/worker_pools),
// whose every way in sets the threads' scheduling: a job handed to Qt's pools or to a thread
// of its own would run ahead of the frame being made.
class TestPoolWays : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void noOtherWayOffTheMainThread() {
    static const QRegularExpression otherWay(
        uR"(QtConcurrent::(run|map|mapped|filter|filtered)\b|\bQThreadPool\b|QThread::create\b|\bstd::j?thread\b)"_s);
    QStringList found;
    for (const QString& folder : {u"src"_s, u"host"_s}) {
      QDirIterator it(kSourceDir + u'/' + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(u"/src/base/task/worker_pools."_s)) continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
          const QString code = lines[i].section(u"//"_s, 0, 0);
          if (otherWay.match(code).hasMatch())
            found << path.mid(kSourceDir.size() + 1) + u':' + QString::number(i + 1) + u": "_s + lines[i].trimmed();
        }
      }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
  }
};

QTEST_GUILESS_MAIN(TestPoolWays)
#include "tst_pool_ways.moc"
