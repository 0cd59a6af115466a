// Recipe files handed over by the host: they wait for a sign-in, run one after another, and
// one travels the whole road from a window message through the file-open plug-in.

#include "app/app.h"
#include "app/channels/cb_channel.h"
#include "app/session/session_parts.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Stands in for the session so that CBChannel can be watched without real imports: the test
// switches the sign-in by hand and reads back which paths arrived, in what order and how many were
// in work at once. init puts a new instance into the global registry, where the channel finds it.
// The cases then call openFile directly, or send a window message through a plug-in host to reach
// the same import.
class ImportParts : public SessionParts {
public:
  bool login = false;
  QStringList imported;
  int running = 0;
  int mostAtOnce = 0;
  int tidied = 0;
  [[nodiscard]] bool isLogin() const override { return login; }
  QCoro::Task<void> importRecipeFile(const QString& path) override {
    // Counted before the suspension below, so a second import entering during those 30 ms would
    // raise the peak to 2.
    mostAtOnce = std::max(mostAtOnce, ++running);
    auto work = QCoro::sleepFor(30ms);
    co_await std::move(work);
    // Added after the wait, so the list gives the order in which imports finished.
    imported.append(path);
    --running;
  }
  void removeUnheldRecipeUnpacks() override { ++tidied; }
};

}  // namespace

class TestCbChannel : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<ImportParts> m_parts;

  QString makeFile(const QString& name) {
    const QString path = m_env->root() + u"/"_s + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The file is created first because canonicalFilePath gives an empty string for a path that
    // does not exist.
    return QFileInfo(path).canonicalFilePath();
  }

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    m_parts = std::make_shared<ImportParts>();
    ServiceRegistry::global().replace<SessionParts>(m_parts);
  }
  void cleanup() {
    m_parts.reset();
    m_env.reset();
  }

  void aFileWaitsForTheSignInAndImportsWithinASecond() {
    const QString file = makeFile(u"a.cb1"_s);
    auto channel = CBChannel::instance();
    auto handOver = channel->openFile(file);
    QTest::qWait(1200);  // nothing may come: longer than the one second an import may take
    QVERIFY(m_parts->imported.isEmpty());
    m_parts->login = true;
    QElapsedTimer sinceSignIn;
    sinceSignIn.start();
    runTask(std::move(handOver));
    // The clock starts at the sign-in and includes the 30 ms import, so the channel has a little
    // over one second to notice the change.
    QVERIFY2(sinceSignIn.elapsed() < 1100, qPrintable(QString::number(sinceSignIn.elapsed())));
    QCOMPARE(m_parts->imported, QStringList{file});
  }

  void twoHandOversNeverOverlap() {
    m_parts->login = true;
    const QString first = makeFile(u"one.cb1"_s);
    const QString second = makeFile(u"two.CB1"_s);
    auto channel = CBChannel::instance();
    auto a = channel->openFile(first);
    auto b = channel->openFile(second);
    auto notAFile = channel->openFile(m_env->root() + u"/missing.cb1"_s);
    // The second task is awaited first on purpose: the expected order must come from the openFile
    // calls, not from who waits.
    runTask(std::move(b));
    runTask(std::move(a));
    // The hand-over of a missing file must still complete, and it adds nothing to the imported
    // list.
    runTask(std::move(notAFile));
    QCOMPARE(m_parts->imported, (QStringList{first, second}));
    QCOMPARE(m_parts->mostAtOnce, 1);
  }

  void theWholeRoadThroughHostAndPlugIn() {
#ifndef SL_DOCKLATCH_DIR
    QSKIP("the file-open plug-in is not built");
#else
    m_parts->login = true;
    const QString file = makeFile(u"汤.cb1"_s);
    PluginHost host;
    host.start();
    const auto outcomes =
        PluginLoader::load(host, QStringLiteral(SL_DOCKLATCH_DIR), {PluginLoader::defaultPlugins().at(1)});
    QVERIFY2(outcomes.first().loaded, qPrintable(outcomes.first().error));
    auto app = App::instance();
    app->messenger = &host;
    CBChannel::instance()->init(host);
    // The message carries UTF-8 with a closing zero byte; the non-ASCII file name must arrive
    // intact and without that byte.
    host.postCopyData(file.toUtf8() + '\0');
    QTRY_COMPARE(m_parts->imported, QStringList{file});
    // The host is a local object, so the shared App must let go of it before this case ends.
    app->messenger = nullptr;
    host.shutdown();
#endif
  }

  void docklatchIgnoresWhatIsNotAPath() {
    Docklatch docklatch;
    QStringList opened;
    docklatch.onOpenFile = [&opened](const QString& path) { opened.append(path); };
    docklatch.openPlatformFile(u"/x.cb1"_s);  // before init: ignored
    QVERIFY(opened.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestCbChannel)
#include "tst_cb_channel.moc"
