/*
 * Checks the rules of ServiceRegistry: what a second registration, a removal, a replacement and a
 * lazy registration do to a key made of a type and a name, and how IConfig and ILogger work on top
 * of it. The tests share the global registry and a policy for duplicates that is static, so init()
 * and cleanup() set up and restore around each of them. The failing policy ends the process; it is
 * tried in a child run of this same program, which main() tells apart by an environment variable.
 */
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/service/service_registry.h"

#include "test_env.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// A service with nothing but a number, which tells which of several registrations a look-up
// returned.
struct Holder {
  explicit Holder(int v) : value(v) {}
  int value;
};

// Keeps each message with a letter for the method it came through, so a test can see which of two
// loggers got it. The extra arguments of error() and navigationLogWriter() are dropped.
class RecordingLogger : public ILogger {
public:
  QStringList lines;
  void error(const QString& m, const std::optional<QString>&, const std::optional<QString>&, bool) override {
    lines << u"E "_s + m;
  }
  void warning(const QString& m) override { lines << u"W "_s + m; }
  void info(const QString& m) override { lines << u"I "_s + m; }
  void verbose(const QString& m) override { lines << u"V "_s + m; }
  void navigationLogWriter(const QString& m, bool) override { lines << u"N "_s + m; }
};
}  // namespace

class TestServiceRegistry : public QObject {
  Q_OBJECT

  static inline const ServiceRegistry::DuplicatePolicy s_startPolicy = ServiceRegistry::duplicatePolicy();

private Q_SLOTS:
  void init() { m_env = std::make_unique<TestEnv>(); }
  void cleanup() {
    m_env.reset();
    // Comes after the environment is gone, so the policy the program started with is what remains,
    // whatever the test or its environment had set.
    ServiceRegistry::setDuplicatePolicy(s_startPolicy);
  }

  // One sequence of operations per row; each step names what it expects.
  void rules_data() {
    QTest::addColumn<QStringList>("steps");
    // put:<name>:<value>[:perm]  lazy:<name>:<value>  find:<name>:<expected or ->
    // remove:<name>:<force 0|1>:<expected 0|1>  replace:<name>:<value>  registered:<name>:<0|1>
    // A put or lazy of a live key must report the duplicate (checked at the step).
    QTest::newRow("a second registration keeps the first") << QStringList{u"put::1"_s, u"put::2"_s, u"find::1"_s};
    QTest::newRow("forced removal lets a new one in")
        << QStringList{u"put::1:perm"_s, u"remove::1:1"_s, u"put::2"_s, u"find::2"_s};
    QTest::newRow("unforced removal of a permanent one fails")
        << QStringList{u"put::1:perm"_s, u"remove::0:0"_s, u"find::1"_s};
    QTest::newRow("unforced removal of an ordinary one")
        << QStringList{u"put::1"_s, u"remove::0:1"_s, u"registered::0"_s, u"find::-"_s};
    QTest::newRow("removing an absent one") << QStringList{u"remove::1:0"_s};
    // After the replacement the key is as taken as before: putting 3 is a duplicate, and 2 stays.
    QTest::newRow("replace puts the new one in place")
        << QStringList{u"put::1"_s, u"replace::2"_s, u"find::2"_s, u"put::3"_s, u"find::2"_s};
    QTest::newRow("replace of nothing registers") << QStringList{u"replace::2"_s, u"find::2"_s};
    QTest::newRow("names are separate keys")
        << QStringList{u"put:a:1"_s, u"put:b:2"_s, u"find:a:1"_s, u"find:b:2"_s, u"find::-"_s};
    QTest::newRow("lazy registration is built once at first look-up")
        << QStringList{u"lazy::5"_s, u"registered::1"_s, u"find::5"_s, u"find::5"_s};
    QTest::newRow("a lazy registration also wins over a later put")
        << QStringList{u"lazy::5"_s, u"put::6"_s, u"find::5"_s};
    QTest::newRow("a lazy registration of a live key is a duplicate too")
        << QStringList{u"put::1"_s, u"lazy::5"_s, u"find::1"_s};
    QTest::newRow("nothing registered") << QStringList{u"registered::0"_s, u"find::-"_s};
  }

  void rules() {
    QFETCH(QStringList, steps);
    auto& registry = ServiceRegistry::global();
    // The test environment sets the failing policy, under which the first duplicate would end the
    // whole run. This has to come after init().
    ServiceRegistry::setDuplicatePolicy(ServiceRegistry::DuplicatePolicy::log);
    int builds = 0;
    for (const QString& step : steps) {
      // Empty parts are kept, so "put::1" splits into "put", "" and "1"; the empty name is the key
      // without a name, and the value stays at index 2.
      const QStringList p = step.split(u':');
      const QString& op = p[0];
      const QString& name = p[1];
      // The expectation must be in place before the step that logs. QtTest also fails the test if
      // the announced message never comes, so this proves the report as well as hiding it.
      if ((op == u"put" || op == u"lazy") && registry.isRegistered<Holder>(name)) expectDuplicateLogged();
      if (op == u"put") {
        // value(3) gives an empty string when the step has no fourth part, where p[3] would be out
        // of range.
        registry.put(std::make_shared<Holder>(p[2].toInt()), name, p.value(3) == u"perm");
      } else if (op == u"lazy") {
        // Copied into the builder, which runs only at a later find step, when this step's p is
        // gone. The counter is captured by reference to add up over the whole row.
        const int v = p[2].toInt();
        registry.lazyPut<Holder>(
            [v, &builds] {
              ++builds;
              return std::make_shared<Holder>(v);
            },
            name);
      } else if (op == u"find") {
        if (p[2] == u"-") {
          QVERIFY_THROWS_EXCEPTION(ServiceNotFoundError, registry.find<Holder>(name));
        } else {
          QCOMPARE(registry.find<Holder>(name)->value, p[2].toInt());
        }
      } else if (op == u"remove") {
        // The result tells whether something was removed: false for an absent key even when
        // forced, and false for a permanent one unless forced.
        QCOMPARE(registry.remove<Holder>(name, p[2] == u"1"), p[3] == u"1");
      } else if (op == u"replace") {
        registry.replace(std::make_shared<Holder>(p[2].toInt()), name);
      } else if (op == u"registered") {
        QCOMPARE(registry.isRegistered<Holder>(name), p[2] == u"1");
      }
    }
    // In "lazy::5, find, find" the second look-up must reuse the first one's object, so the count
    // stays at 1. It is 0 where the lazy registration lost to a live key.
    QVERIFY(builds <= 1);
  }

  void registerAtOnceReturnsTheExistingInstance() {
    auto& registry = ServiceRegistry::global();
    ServiceRegistry::setDuplicatePolicy(ServiceRegistry::DuplicatePolicy::log);
    auto first = registry.put(std::make_shared<Holder>(1));
    expectDuplicateLogged();
    // put() hands back the instance that is registered, not the one passed in. Callers must go on
    // with the returned pointer, or they would work on an object no look-up finds.
    auto second = registry.put(std::make_shared<Holder>(2));
    QCOMPARE(second.get(), first.get());
  }

  void configLookupBeforeAndAfterRegister() {
    QVERIFY_THROWS_EXCEPTION(ServiceNotFoundError, IConfig::instance());
    BaseConfig::Fields f;
    f.buildNumber = 230;
    IConfig::registerInstance(std::make_shared<BaseConfig>(f));
    auto a = IConfig::instance();
    QCOMPARE(a->buildNumber(), 230);
    QCOMPARE(IConfig::instance().get(), a.get());
  }

  void loggerReplacementAndLoggingBeforeALogger() {
    int calls = 0;
    // With no logger registered the callback is skipped, where instance() would need one to
    // return.
    ILogger::ifRegistered([&](ILogger&) { ++calls; });
    QCOMPARE(calls, 0);

    auto first = std::make_shared<RecordingLogger>();
    ILogger::registerInstance(first);
    auto second = std::make_shared<RecordingLogger>();
    // A plain register keeps the first logger (and is reported); the replacement procedure
    // swaps it.
    ServiceRegistry::setDuplicatePolicy(ServiceRegistry::DuplicatePolicy::log);
    expectDuplicateLogged();
    // The second logger is turned away here, so "a" still reaches the first; only replaceWith()
    // sends "b" to the second.
    ILogger::registerInstance(second);
    ILogger::instance()->info(u"a"_s);
    ILogger::replaceWith(second);
    ILogger::instance()->info(u"b"_s);
    QCOMPARE(first->lines, QStringList{u"I a"_s});
    QCOMPARE(second->lines, QStringList{u"I b"_s});
  }

  void duplicatesStopTheProgramInDebugBuildsAndAreLoggedOtherwise() {
    // The program's own policy, before any test environment set the failing one.
#ifdef QT_NO_DEBUG
    QCOMPARE(s_startPolicy, ServiceRegistry::DuplicatePolicy::log);
#else
    QCOMPARE(s_startPolicy, ServiceRegistry::DuplicatePolicy::fail);
#endif
    // The failing policy ends the process, so it runs in a child of this test.
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    // main() looks for this variable and then runs duplicateChild() instead of the tests; without
    // it the child would run this test again and start children of its own.
    env.insert(u"SERVICE_REGISTRY_DUPLICATE_CHILD"_s, u"1"_s);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    // Depending on the platform an aborted process shows as a crash or as a non-zero exit code, so
    // either will do.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.contains(u"service registered twice"_s), qPrintable(err));
    // The child prints this word right after its second put(), so its absence shows that the
    // process ended inside that call.
    QVERIFY2(!err.contains(u"survived"_s), qPrintable(err));
  }

private:
  static void expectDuplicateLogged() {
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"^service registered twice: "_s));
  }

  std::unique_ptr<TestEnv> m_env;
};

// The child of duplicatesStopTheProgram…: registers one key twice under the failing policy.
static int duplicateChild() {
  ServiceRegistry registry;
  // Set explicitly, as a build with QT_NO_DEBUG starts with the logging policy and would get past
  // the second put().
  ServiceRegistry::setDuplicatePolicy(ServiceRegistry::DuplicatePolicy::fail);
  registry.put(std::make_shared<Holder>(1));
  registry.put(std::make_shared<Holder>(2));
  std::fputs("survived\n", stderr);
  return 0;
}

// Written out instead of using a QTEST macro because the child's branch must be taken before any
// test runs. The application object comes first, as applicationFilePath() depends on it.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("SERVICE_REGISTRY_DUPLICATE_CHILD")) return duplicateChild();
  TestServiceRegistry test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_service_registry.moc"
