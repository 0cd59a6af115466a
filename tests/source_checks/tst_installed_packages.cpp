// Every QML module the program, its tests and its benchmarks import, and every shared library
// the program opens by name at run time, comes from a Debian package that scripts/install-deps
// installs by name. A machine that already holds a forgotten package passes everything else;
// this check asks dpkg where each module and library came from, so it fails there too.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kSourceDir = QStringLiteral(SL_SOURCE_DIR);

QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The names in the script's `packages=( … )` list, comments left out.
QStringList listedPackages(const QString& script) {
  const qsizetype start = script.indexOf(u"packages=("_s);
  if (start < 0) return {};
  QStringList names;
  const QStringList lines = script.mid(start + 10).split(u'\n');
  for (QString line : lines) {
    const qsizetype comment = line.indexOf(u'#');
    if (comment >= 0) line.truncate(comment);
    const qsizetype end = line.indexOf(u')');
    const QString part = end >= 0 ? line.left(end) : line;
    names << part.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (end >= 0) break;
  }
  return names;
}

// Modules imported by a QML file: `import QtQuick.Controls 2.15`, never a quoted folder.
QStringList qmlImports(const QString& qml) {
  static const QRegularExpression re(u"^\\s*import\\s+([A-Za-z][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_]+)*)"_s,
                                     QRegularExpression::MultilineOption);
  QStringList modules;
  for (auto it = re.globalMatch(qml); it.hasNext();) modules << it.next().captured(1);
  return modules;
}

// The string literals of a C++ source, plain and raw, as written (escapes not undone).
QStringList stringLiterals(const QString& cpp) {
  static const QRegularExpression re(
      u"R\"([^(\\s]{0,16})\\((.*?)\\)\\1\"|\"((?:[^\"\\\\\\n]|\\\\.)*)\""_s,
      QRegularExpression::DotMatchesEverythingOption);
  QStringList literals;
  for (auto it = re.globalMatch(cpp); it.hasNext();) {
    const auto match = it.next();
    literals << (match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(3));
  }
  return literals;
}

// Modules imported by QML that a C++ source makes from text.
QStringList cppImports(const QString& cpp) {
  static const QRegularExpression re(
      u"(?:^|\\\\n|\\n|[;{])\\s*import\\s+([A-Z][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_]+)*)"_s);
  QStringList modules;
  for (const QString& literal : stringLiterals(cpp))
    for (auto it = re.globalMatch(literal); it.hasNext();) modules << it.next().captured(1);
  return modules;
}

// Shared libraries named in a C++ source: "libname.so.N".
QStringList libraryNames(const QString& cpp) {
  static const QRegularExpression re(u"^lib[A-Za-z0-9_+.-]+\\.so\\.[0-9]+$"_s);
  QStringList names;
  for (const QString& literal : stringLiterals(cpp))
    if (re.match(literal).hasMatch()) names << literal;
  return names;
}

QStringList sourceFiles(const QStringList& folders, const QStringList& patterns) {
  QStringList files;
  for (const QString& folder : folders) {
    QDirIterator it(kSourceDir + u'/' + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  files.sort();
  return files;
}

// The QML modules this project builds itself (`URI Name` in its CMake files).
QSet<QString> ownModules() {
  static const QRegularExpression re(u"\\bURI\\s+([A-Za-z][A-Za-z0-9_.]*)"_s);
  QSet<QString> modules;
  const QStringList files = sourceFiles({u"src"_s, u"host"_s, u"plugins"_s, u"tests"_s, u"bench"_s, u"tools"_s},
                                        {u"CMakeLists.txt"_s, u"*.cmake"_s});
  for (const QString& file : files)
    for (auto it = re.globalMatch(readText(file)); it.hasNext();) modules.insert(it.next().captured(1));
  return modules;
}

// The package that installed a file, or empty.
QString packageOfPath(const QString& path) {
  QProcess dpkg;
  dpkg.start(u"dpkg"_s, {u"-S"_s, path});
  if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0) return {};
  const QString line = QString::fromUtf8(dpkg.readAllStandardOutput()).section(u'\n', 0, 0);
  // "name:arch: /path", or "name: /path"; a diversion line has no package to name.
  QString package = line.section(u": "_s, 0, 0);
  package = package.section(u',', 0, 0).section(u':', 0, 0).trimmed();
  return package;
}

// The same, also where the file is listed under the other half of a merged /usr, or by the file a
// link names.
QString owningPackage(const QString& path) {
  QStringList candidates{path};
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() && canonical != path) candidates << canonical;
  for (const QString& candidate : QStringList(candidates)) {
    if (candidate.startsWith(u"/usr/lib/"_s)) candidates << candidate.mid(4);
    else if (candidate.startsWith(u"/lib/"_s)) candidates << u"/usr"_s + candidate;
  }
  for (const QString& candidate : std::as_const(candidates))
    if (const QString package = packageOfPath(candidate); !package.isEmpty()) return package;
  return {};
}

QString libraryPath(const QString& soname) {
  const QStringList folders{QLibraryInfo::path(QLibraryInfo::LibrariesPath), u"/usr/lib/x86_64-linux-gnu"_s,
                            u"/lib/x86_64-linux-gnu"_s, u"/usr/lib"_s, u"/lib"_s};
  for (const QString& folder : folders)
    if (QFileInfo::exists(folder + u'/' + soname)) return folder + u'/' + soname;
  return {};
}

}  // namespace

class TestInstalledPackages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsWhatTheSourcesName_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("qml imports") << u"qml"_s
                                 << u"import QtQuick\nimport QtQuick.Controls 2.15\n  import Qt.labs.qmlmodels\n"
                                    "import \"../kit\"\nimport Savorlark as S\n// import Nope\n"_s
                                 << QStringList{u"QtQuick"_s, u"QtQuick.Controls"_s, u"Qt.labs.qmlmodels"_s,
                                                u"Savorlark"_s};
    QTest::newRow("qml made in C++") << u"cpp"_s
                                     << u"component.setData(\"import QtQuick.Dialogs\\nFileDialog {}\\n\", {});\n"
                                        "auto q = R\"(import QtQuick\nimport QtWebEngine\nItem {})\";\n"
                                        "log(\"import failed\"); // import Nope\n"_s
                                     << QStringList{u"QtQuick.Dialogs"_s, u"QtQuick"_s, u"QtWebEngine"_s};
    QTest::newRow("libraries by name") << u"lib"_s
                                       << u"constexpr char kSoname[] = \"libzip.so.4\";\n"
                                          "for (auto n : {\"libQt6Foo.so.6\", \"x.so.1\", \"libbar.so\"}) {}\n"_s
                                       << QStringList{u"libzip.so.4"_s, u"libQt6Foo.so.6"_s};
    QTest::newRow("install list") << u"deps"_s
                                  << u"set -e\npackages=(\n  cmake ninja-build # a comment: not-a-package\n"
                                     "  # qml6-commented-out\n  qml6-module-qtquick\n)\nother=(zzz)\n"_s
                                  << QStringList{u"cmake"_s, u"ninja-build"_s, u"qml6-module-qtquick"_s};
  }
  void readsWhatTheSourcesName() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    if (kind == u"qml"_s) QCOMPARE(qmlImports(text), found);
    else if (kind == u"cpp"_s) QCOMPARE(cppImports(text), found);
    else if (kind == u"lib"_s) QCOMPARE(libraryNames(text), found);
    else QCOMPARE(listedPackages(text), found);
  }

  void everyModuleAndLibraryIsInstalledByTheScript() {
    if (QStandardPaths::findExecutable(u"dpkg"_s).isEmpty()) QSKIP("no dpkg on this machine");
    const QStringList listed = listedPackages(readText(kSourceDir + u"/scripts/install-deps"_s));
    QVERIFY2(!listed.isEmpty(), "scripts/install-deps lists no packages");
    const QSet<QString> own = ownModules();
    QVERIFY(!own.isEmpty());

    // module -> the first file that imports it
    QMap<QString, QString> modules;
    const QStringList folders{u"src"_s, u"host"_s, u"plugins"_s, u"tests"_s, u"bench"_s, u"tools"_s};
    for (const QString& file : sourceFiles(folders, {u"*.qml"_s}))
      for (const QString& module : qmlImports(readText(file))) modules.insert(module, modules.value(module, file));
    QMap<QString, QString> libraries;
    const QString programFolders = u"^%1/(src|host|plugins)/"_s.arg(QRegularExpression::escape(kSourceDir));
    for (const QString& file : sourceFiles(folders, {u"*.cpp"_s, u"*.h"_s})) {
      if (file.endsWith(u"/tst_installed_packages.cpp"_s)) continue;  // its own planted cases
      const QString text = readText(file);
      for (const QString& module : cppImports(text)) modules.insert(module, modules.value(module, file));
      // Tests name libraries that must be missing; only what the program opens counts.
      if (!QRegularExpression(programFolders).match(file).hasMatch()) continue;
      for (const QString& soname : libraryNames(text)) libraries.insert(soname, libraries.value(soname, file));
    }
    QVERIFY(modules.contains(u"QtQuick.Dialogs"_s));  // made from C++: the reading still sees it

    const QString qmlRoot = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    QStringList faults;
    // what: "QML module X (imported by F)"; path: the file that stands for it here, empty when none.
    const auto check = [&](const QString& what, const QString& path, const QString& missing) {
      if (path.isEmpty() || !QFileInfo::exists(path)) {
        faults << what + u" is not installed on this machine"_s + missing;
        return;
      }
      const QString package = owningPackage(path);
      if (package.isEmpty()) faults << what + u": no package owns "_s + path;
      else if (!listed.contains(package))
        faults << what + u" comes from package %1, which scripts/install-deps does not install"_s.arg(package);
    };
    const auto named = [](const QString& file) { return file.mid(kSourceDir.size() + 1); };
    for (auto it = modules.cbegin(); it != modules.cend(); ++it) {
      if (own.contains(it.key())) continue;
      const QString qmldir = qmlRoot + u'/' + QString(it.key()).replace(u'.', u'/') + u"/qmldir"_s;
      check(u"QML module %1 (imported by %2)"_s.arg(it.key(), named(it.value())), qmldir, u": no "_s + qmldir);
    }
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
      check(u"library %1 (opened by %2)"_s.arg(it.key(), named(it.value())), libraryPath(it.key()), QString());
    QVERIFY2(faults.isEmpty(), qPrintable(u"\n"_s + faults.join(u'\n')));
  }
};

QTEST_GUILESS_MAIN(TestInstalledPackages)
#include "tst_installed_packages.moc"
