// Pages take their dependencies: no look-up of a service, holder, session or other page under
// src/pager and src/view, nor a call of a program helper that makes one, except in the files
// still listed in page_lookups_pending.txt (a list that only shrinks: a listed file without
// look-ups fails too, so it leaves the list).

#include "page_lookup_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Flattens findings to text such as "1:current() 2:registered()", so a test row can state line,
// call and order in one string. No findings give an empty string.
QString lineCalls(const QList<page_lookup_scan::Found>& found) {
  QStringList out;
  for (const auto& f : found) out << QString::number(f.line) + u':' + f.call;
  return out.join(u' ');
}

// Reads the exempt paths, one per line, skipping blank lines and those that start with #. They
// must be written relative to the source root, since they are compared exactly. A list that cannot
// be opened counts as empty, so no file is excused.
QStringList pending() {
  QFile file(QStringLiteral(SL_SOURCE_DIR "/tests/source_checks/page_lookups_pending.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList paths;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.isEmpty() && !line.startsWith(u'#')) paths << line;
  }
  return paths;
}

}  // namespace

// The planted tests pin down what the scan functions do on small texts; the last test then applies
// the same functions to the real source tree.
class TestPageLookups : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void plantedCases_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("found");
    // Expected text follows the form of lineCalls. The look-up sits on the second line of this
    // source, which checks that lines are counted from 1.
    QTest::newRow("forwarder") << u"void f() {\n  auto kv = KVData::instance();\n}\n"_s << u"2:instance()"_s;
    QTest::newRow("registry") << u"auto& r = ServiceRegistry::global();"_s << u"1:ServiceRegistry::global"_s;
    QTest::newRow("page finds a page") << u"if (auto* p = CardPagerLogic::current())\n  MainPagerLogic::registered ( );"_s
                                       << u"1:current() 2:registered()"_s;
    QTest::newRow("session by name") << u"x = parts->sessionObject(name);"_s << u"1:sessionObject"_s;
    QTest::newRow("registered holder") << u"auto r = registeredHolder<RecipeController>();"_s
                                       << u"1:registeredHolder"_s;
    // A getter of a handed object or a smart pointer is none; a type's static one is.
    QTest::newRow("a static get") << u"IUrlLauncher::get()->openLink(a);\nm_fake.get(); p->get();"_s << u"1:get()"_s;
    QTest::newRow("two on a line") << u"a(X::instance(), Y::instance());"_s << u"1:instance() 1:instance()"_s;
    QTest::newRow("comments and strings") << u"// X::instance()\n/* ServiceRegistry::global()\n current() */\n"
                                             "log(\"registeredHolder\"); char c = '\\'';\n"_s
                                          << QString();
    QTest::newRow("names that only look alike")
        << u"isRegistered(); instanceCount(); currentIndex(); m_instance(1); registeredForQml<T>();"_s << QString();
    QTest::newRow("Qt's application object") << u"if (!qobject_cast<QApplication*>(QCoreApplication::instance()))"_s
                                             << QString();
    // A getter of an object the page was given is no look-up; the type's static one is.
    QTest::newRow("member of a handed object")
        << u"const auto& s = m_theme->current();\nx = model.current();\ny = ThemeModel::current();"_s << u"3:current()"_s;
    // Naming a controller type as a parameter is no look-up, and a null QString compares equal to
    // the empty result.
    QTest::newRow("typed inputs") << u"void setRecipes(RecipeController* recipes);"_s << QString();
  }
  void plantedCases() {
    QFETCH(QString, source);
    QFETCH(QString, found);
    QCOMPARE(lineCalls(page_lookup_scan::lookups(source)), found);
  }

  void helpersThatReachTheRegistry_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("reaching");
    QTest::newRow("a static opener") << u"bool AppPage::openWeb(const QString& a) {\n  return Navigator::instance()->open(a);\n}\n"
                                        "int AppPage::pure(int x) { return x + 1; }\n"_s
                                     << QStringList{u"AppPage::openWeb"_s};
    // The caller stands before the helper it calls, so the scan cannot rely on definition order.
    // The inner instance() has no class written before it and still counts, and the namespace n
    // does not become part of the reported name.
    QTest::newRow("through another helper, in a namespace")
        << u"namespace n {\nvoid Sync::request() { IStorageSession::requestAutoSync(); }\n}\n"
           "void IStorageSession::requestAutoSync() { if (auto s = instance()) s->startAutoSync(); }\n"_s
        << QStringList{u"IStorageSession::requestAutoSync"_s, u"Sync::request"_s};
    // A function defined inside its class has no "Links::" in front of its name, so the scan has
    // to take it from the enclosing class. The neighbouring count() must stay out of the result.
    QTest::newRow("a static member defined in its class")
        << u"class Links : public QObject {\n  Q_OBJECT\npublic:\n  static Links* get() { return ServiceRegistry::global().find<Links>(); }\n"
           "  int count() const { return 1; }\n};\n"_s
        << QStringList{u"Links::get"_s};
    QTest::newRow("a look-up in a comment or a string is none")
        << u"void Log::note() {\n  // Navigator::instance()\n  write(\"instance()\");\n}\n"_s << QStringList{};
    // Because open() only asks an object it holds, it is no helper, and so two(), which calls it,
    // is none either.
    QTest::newRow("a member of a handed object")
        << u"void Page::open() { m_navigator->current(); }\nvoid Page::two() { Page::open(); }\n"_s << QStringList{};
  }
  void helpersThatReachTheRegistry() {
    QFETCH(QString, source);
    QFETCH(QStringList, reaching);
    QStringList found = page_lookup_scan::reachingHelpers({source}).values();
    // A QSet has no defined order, so both lists are sorted before they are compared.
    found.sort();
    reaching.sort();
    QCOMPARE(found, reaching);
  }
  void helperCallsAreFound() {
    const QSet<QString> helpers{u"AppPage::openWeb"_s, u"HolderContext::startSync"_s};
    const QString page = u"void P::a() {\n  AppPage::openWeb(u);\n  m_ports->AppPage::openWeb(u);\n"
                         "  HolderContext :: startSync ();\n  AppPage::pure(1); // AppPage::openWeb(x)\n}\n"_s;
    QCOMPARE(lineCalls(page_lookup_scan::helperCalls(page, helpers)), u"2:AppPage::openWeb 4:HolderContext::startSync"_s);
  }

  void pagesTakeTheirDependencies() {
    const QString root = QStringLiteral(SL_SOURCE_DIR);
    const QStringList waiting = pending();
    // The program's helpers that reach the registry, read from all of its sources: a page that
    // calls one reaches the registry as surely as by a look-up of its own.
    QList<QString> program;
    for (const QString& folder : {u"src"_s, u"host"_s}) {
      QDirIterator it(root + u'/' + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        program << QString::fromUtf8(file.readAll());
      }
    }
    // All sources go in together so that a chain of helpers can be followed from one file into
    // another.
    const QSet<QString> helpers = page_lookup_scan::reachingHelpers(program);
    // Guards against a scan that finds too little: with an empty helper set, the helper calls in
    // pages would go unnoticed and the test would pass.
    QVERIFY(helpers.contains(u"AppPage::openWebView"_s));
    QStringList offenders;
    QStringList clean;
    int files = 0;
    for (const QString& folder : {u"src/pager"_s, u"src/view"_s}) {
      QDirIterator it(root + u'/' + folder, {u"*.cpp"_s, u"*.h"_s, u"*.qml"_s}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        // Drops the root and the slash after it: with root /a/b, /a/b/src/pager/x.cpp becomes
        // src/pager/x.cpp, the form used in the pending list.
        const QString relative = path.mid(root.size() + 1);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        const auto found = page_lookup_scan::lookups(source) + page_lookup_scan::helperCalls(source, helpers);
        // A listed file may keep its look-ups and is noted only once it has none; an unlisted file
        // is noted as soon as it has one.
        if (waiting.contains(relative)) {
          if (found.isEmpty()) clean << relative;
        } else if (!found.isEmpty()) {
          offenders << relative + u' ' + lineCalls(found);
        }
      }
    }
    // If the folders were moved or the root were wrong, the loops would visit few files or none
    // and find no offender; this lower bound makes that a failure.
    QVERIFY(files > 50);
    for (const QString& offender : std::as_const(offenders)) qWarning().noquote() << offender;
    // QVERIFY2 leaves the function when it fails, so finished entries of the pending list are
    // reported only in a run without offenders.
    QVERIFY2(offenders.isEmpty(),
             qPrintable(u"a page looks up what it should be given (take it as a typed property or constructor "
                        "argument; other pages through the Navigator):\n  "_s +
                        offenders.join(u"\n  "_s)));
    QVERIFY2(clean.isEmpty(), qPrintable(u"no look-ups left: take these off page_lookups_pending.txt:\n  "_s +
                                         clean.join(u"\n  "_s)));
  }
};

// Runs the tests with a QCoreApplication and no GUI, which is enough for reading files and text.
QTEST_GUILESS_MAIN(TestPageLookups)
#include "tst_page_lookups.moc"
