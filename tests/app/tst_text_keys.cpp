// The program's texts are looked up by id (the Simplified-Chinese key) in tables that only
// id-based calls can read. This check goes over the program's sources: it fails on a
// context-based call (qsTr, tr, translate, QT_TR_NOOP and kin), which no table answers, and on a
// key in use that one of the nine tables lacks (the Simplified-Chinese table holds only the rows
// whose text differs from the key, so there only identifier keys must have a row). Keys that
// reach the look-up through a variable are listed in translations/variable_keys.txt.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "text_tables.h"

using namespace Qt::StringLiterals;

namespace {

// A source file with its comments and the contents of its string literals blanked (same
// length and lines as the file), and the decoded literals by the offset of their opening quote.
struct Blanked {
  QString code;
  QHash<qsizetype, std::pair<qsizetype, QString>> literals;  // quote → (offset after the literal, value)
};

QChar decodeEscape(const QString& text, qsizetype& i) {
  const QChar c = text.at(i);
  switch (c.unicode()) {
  case 'n': return u'\n';
  case 't': return u'\t';
  case 'r': return u'\r';
  case '0': return QChar(0);
  case 'u':
    if (i + 4 < text.size()) {
      bool ok = false;
      const ushort code = text.mid(i + 1, 4).toUShort(&ok, 16);
      if (ok) {
        i += 4;
        return QChar(code);
      }
    }
    return c;
  default: return c;
  }
}

bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The quote at i opens a C++ raw string: R", u8R", uR", UR" or LR" not inside a longer name.
bool isRawStringQuote(const QString& text, qsizetype i) {
  if (i < 1 || text.at(i - 1) != u'R') return false;
  qsizetype p = i - 1;
  if (p >= 2 && text.mid(p - 2, 2) == u"u8"_s)
    p -= 2;
  else if (p >= 1 && QStringView(u"uUL").contains(text.at(p - 1)))
    p -= 1;
  return p == 0 || !isIdentifierChar(text.at(p - 1));
}

Blanked blank(const QString& text) {
  Blanked out{text, {}};
  QString& code = out.code;
  const auto blankRange = [&code](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to; ++k)
      if (code[k] != u'\n') code[k] = u' ';
  };
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const QChar c = text.at(i);
    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
    if (c == u'/' && next == u'/') {
      const qsizetype end = text.indexOf(u'\n', i);
      const qsizetype stop = end < 0 ? n : end;
      blankRange(i, stop);
      i = stop;
    } else if (c == u'/' && next == u'*') {
      const qsizetype end = text.indexOf(u"*/"_s, i + 2);
      const qsizetype stop = end < 0 ? n : end + 2;
      blankRange(i, stop);
      i = stop;
    } else if (c == u'"' && isRawStringQuote(text, i)) {
      // C++ raw string: R"delim( … )delim"
      const qsizetype open = text.indexOf(u'(', i);
      const QString closing = u")"_s + text.mid(i + 1, open - i - 1) + u'"';
      const qsizetype end = text.indexOf(closing, open);
      const qsizetype stop = end < 0 ? n : end + closing.size();
      out.literals.insert(i, {stop, text.mid(open + 1, (end < 0 ? n : end) - open - 1)});
      blankRange(i + 1, stop - 1);
      i = stop;
    } else if (c == u'"' || c == u'\'' || c == u'`') {
      QString value;
      qsizetype j = i + 1;
      while (j < n && text.at(j) != c && (c == u'`' || text.at(j) != u'\n')) {
        if (text.at(j) == u'\\' && j + 1 < n) {
          ++j;
          value += decodeEscape(text, j);
        } else {
          value += text.at(j);
        }
        ++j;
      }
      const qsizetype stop = j < n ? j + 1 : n;
      out.literals.insert(i, {stop, value});
      blankRange(i + 1, stop - 1);
      i = stop;
    } else {
      ++i;
    }
  }
  return out;
}

struct Findings {
  QStringList problems;  // "line N: what"
  QSet<QString> keys;    // keys written at a look-up call
  QSet<QString> strings;  // every string literal
};

int lineOf(const QString& code, qsizetype at) { return int(code.left(at).count(u'\n')) + 1; }

Findings scan(const QString& text) {
  static const QRegularExpression banned(
      uR"(\b(qsTr|qsTranslate|qsTrNoOp|qsTranslateNoOp|QT_TR_NOOP\w*|QT_TR_N_NOOP\w*|QT_TRANSLATE_NOOP\w*|)"
      uR"(QT_TRANSLATE_N_NOOP\w*|trUtf8)\b|\btranslate\s*\(\s*(u8|u|L)?"|)"
      uR"(\b(QCoreApplication|QGuiApplication|QApplication|qApp)\s*(::|->)\s*translate\b)"_s);
  static const QRegularExpression bareTr(uR"(\btr\s*\()"_s);
  static const QRegularExpression lookUp(uR"(\b(qsTrId|qtTrId|infoTr|QT_TRID_NOOP|AppTranslation::tr)\s*\(\s*)"_s);
  static const QRegularExpression literalStart(uR"((QStringLiteral\s*\(\s*)?(u8|u|L|U)?(?="))"_s);
  static const QRegularExpression literalEnd(uR"((_s)?\s*[),])"_s);
  static const QRegularExpression wrappedLiteralEnd(uR"(\s*\)\s*[),])"_s);
  constexpr auto anchored = QRegularExpression::AnchorAtOffsetMatchOption;

  Findings found;
  const Blanked source = blank(text);
  const QString& code = source.code;
  for (const auto& [end, value] : source.literals) found.strings.insert(value);

  for (auto it = banned.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    found.problems << u"line %1: %2"_s.arg(lineOf(code, m.capturedStart())).arg(m.captured().simplified());
  }
  for (auto it = bareTr.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    const QString before = code.left(m.capturedStart()).trimmed();
    // The program's own look-up, and a function of that name being declared, are not calls.
    if (before.endsWith(u"AppTranslation::"_s) || before.endsWith(u"QString"_s)) continue;
    found.problems << u"line %1: tr("_s.arg(lineOf(code, m.capturedStart()));
  }
  for (auto it = lookUp.globalMatch(code); it.hasNext();) {
    const auto m = it.next();
    const auto start = literalStart.match(code, m.capturedEnd(), QRegularExpression::NormalMatch, anchored);
    if (!start.hasMatch()) continue;  // a key in a variable: listed in variable_keys.txt
    const auto literal = source.literals.constFind(start.capturedEnd());
    if (literal == source.literals.cend()) continue;
    const bool wrapped = !start.captured(1).isEmpty();
    const auto end = (wrapped ? wrappedLiteralEnd : literalEnd)
                         .match(code, literal->first, QRegularExpression::NormalMatch, anchored);
    if (!end.hasMatch()) {
      found.problems << u"line %1: a key built from pieces"_s.arg(lineOf(code, m.capturedStart()));
      continue;
    }
    found.keys.insert(literal->second);
  }
  return found;
}

QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Every source file of the program (not its tests and tools), by its path below the source root.
QHash<QString, Findings> scanProgram() {
  QHash<QString, Findings> out;
  const QDir root(QStringLiteral(SL_SOURCE_DIR));
  for (const auto& folder : {u"src"_s, u"host"_s, u"plugins"_s, u"sdk"_s}) {
    QDirIterator it(root.filePath(folder), {u"*.cpp"_s, u"*.h"_s, u"*.qml"_s, u"*.js"_s, u"*.mjs"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      out.insert(root.relativeFilePath(path), scan(readText(path)));
    }
  }
  return out;
}

QStringList variableKeys() {
  QStringList keys;
  const QString text = readText(QStringLiteral(SL_TRANSLATIONS_DIR) + u"/variable_keys.txt"_s);
  for (const auto& line : text.split(u'\n')) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    keys << QString(line).replace(u"\\n"_s, u"\n"_s);
  }
  return keys;
}

// The ids of a table's rows in file order, repeats included.
QStringList tableIds(const QString& fileName) {
  QStringList ids;
  QFile file(QStringLiteral(SL_TRANSLATIONS_DIR) + u'/' + fileName);
  if (!file.open(QIODevice::ReadOnly)) return ids;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"message"_s)
      ids << xml.attributes().value(u"id"_s).toString();
  }
  return ids;
}

QSet<QString> tableKeys(const QString& table) {
  const QStringList ids = text_tables::rows(table).keys();
  return {ids.cbegin(), ids.cend()};
}

// "imageRepair_title", "recipe": a key that names a text rather than being it, so even the
// Simplified-Chinese table needs its row.
bool isIdentifierKey(const QString& key) {
  static const QRegularExpression identifier(uR"(^[a-z][A-Za-z0-9_]*$)"_s);
  return identifier.match(key).hasMatch();
}

}  // namespace

class TestTextKeys : public QObject {
  Q_OBJECT

  QHash<QString, Findings> m_program;

private Q_SLOTS:
  void initTestCase() {
    m_program = scanProgram();
    QVERIFY(m_program.size() > 100);
  }

  // The scanner on small pieces of C++ and QML.
  void scannerReadsCalls_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("qsTr") << u"text: qsTr(\"删除\")"_s << 1 << QStringList();
    QTest::newRow("qsTrId") << u"text: qsTrId(\"删除\")"_s << 0 << QStringList{u"删除"_s};
    QTest::newRow("key in a variable") << u"text: qsTrId(modelData.label)"_s << 0 << QStringList();
    QTest::newRow("in a comment") << u"// qsTr(\"a\")\n/* tr(\"b\") */ x"_s << 0 << QStringList();
    QTest::newRow("in a string") << u"text: \"qsTr(x) and tr(y)\""_s << 0 << QStringList();
    QTest::newRow("in a raw string") << u"auto s = R\"(qsTr(\"a\"))\";"_s << 0 << QStringList();
    QTest::newRow("context translate") << u"QCoreApplication::translate(\"Ctx\", \"取消\")"_s << 1 << QStringList();
    QTest::newRow("painter translate") << u"painter.translate(4, 2);"_s << 0 << QStringList();
    QTest::newRow("QObject::tr") << u"QObject::tr(\"x\")"_s << 1 << QStringList();
    QTest::newRow("helper named tr") << u"QString tr(const char* t);\nauto x = tr(\"x\");"_s << 1 << QStringList();
    QTest::newRow("QT_TR_NOOP") << u"const char* k = QT_TR_NOOP(\"x\");"_s << 1 << QStringList();
    QTest::newRow("program's look-up") << u"AppTranslation::tr(u\"首页\"_s) + infoTr(QStringLiteral(\"未命名\"))"_s
                                       << 0 << QStringList{u"首页"_s, u"未命名"_s};
    QTest::newRow("escapes") << u"qtTrId(\"%s天后\\n过期\")"_s << 0 << QStringList{u"%s天后\n过期"_s};
    QTest::newRow("key built from pieces") << u"qsTrId(\"已过期\" + n)"_s << 1 << QStringList();
  }
  void scannerReadsCalls() {
    QFETCH(QString, source);
    QFETCH(int, problems);
    QFETCH(QStringList, keys);
    const Findings found = scan(source);
    QCOMPARE(found.problems.size(), problems);
    QCOMPARE(found.keys, QSet<QString>(keys.cbegin(), keys.cend()));
  }

  void noContextBasedLookUp() {
    QStringList problems;
    for (auto it = m_program.cbegin(); it != m_program.cend(); ++it) {
      for (const auto& problem : it->problems) problems << it.key() + u", "_s + problem;
    }
    problems.sort();
    QVERIFY2(problems.isEmpty(), qPrintable(u"Texts must go through qsTrId/qtTrId/AppTranslation::tr:\n"_s +
                                            problems.join(u'\n')));
  }

  // Each of the nine tables answers every key in use; the Simplified-Chinese one only the
  // identifier keys (its other keys are their own text).
  void everyKeyInUseHasARowInEachTable_data() {
    QTest::addColumn<QString>("table");
    for (const auto& table : text_tables::names()) QTest::newRow(qPrintable(table)) << table;
  }
  void everyKeyInUseHasARowInEachTable() {
    QFETCH(QString, table);
    const QSet<QString> rows = tableKeys(table);
    QVERIFY2(!rows.isEmpty(), qPrintable(u"savorlark_"_s + table + u".ts is missing or empty"_s));
    const bool onlyIdentifiers = table == u"zh_CN"_s;
    QMap<QString, QString> missing;  // key → where
    const auto need = [&](const QString& key, const QString& where) {
      if (onlyIdentifiers && !isIdentifierKey(key)) return;
      if (!rows.contains(key)) missing.insert(key, where);
    };
    for (auto it = m_program.cbegin(); it != m_program.cend(); ++it) {
      for (const auto& key : it->keys) need(key, it.key());
    }
    for (const auto& key : variableKeys()) need(key, u"variable_keys.txt"_s);
    // Every missing row on a line of its own (a failure message alone is cut short); a table
    // not begun yet is told by its count.
    constexpr int kListed = 60;
    int listed = 0;
    for (auto it = missing.cbegin(); it != missing.cend() && listed < kListed; ++it, ++listed)
      qInfo().noquote() << u"savorlark_%1.ts lacks \"%2\" (%3)"_s.arg(table, it.key(), it.value());
    if (missing.size() > kListed) qInfo().noquote() << u"… and %1 more"_s.arg(missing.size() - kListed);
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"%1 keys in use without a row in savorlark_%2.ts"_s.arg(missing.size()).arg(table)));
  }

  void identifierKeysAreTold_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("identifier");
    QTest::newRow("picture part") << u"imageRepair_title"_s << true;
    QTest::newRow("English word") << u"recipe"_s << true;
    QTest::newRow("with underscores") << u"sync_image_network_error"_s << true;
    QTest::newRow("language name") << u"English"_s << false;
    QTest::newRow("format name") << u"Markdown"_s << false;
    QTest::newRow("Chinese text") << u"分类"_s << false;
    QTest::newRow("text with a placeholder") << u"%s人份"_s << false;
  }
  void identifierKeysAreTold() {
    QFETCH(QString, key);
    QFETCH(bool, identifier);
    QCOMPARE(isIdentifierKey(key), identifier);
  }

  // Tables gain rows from several branches at once; a key given twice keeps only one of its
  // translations, and which one is up to the loader.
  void noTableHasAKeyTwice() {
    QStringList repeated;
    const QDir folder(QStringLiteral(SL_TRANSLATIONS_DIR));
    for (const auto& name : folder.entryList({u"*.ts"_s}, QDir::Files)) {
      QSet<QString> seen;
      for (const auto& id : tableIds(name)) {
        if (seen.contains(id)) repeated << name + u": \""_s + id + u'"';
        seen.insert(id);
      }
    }
    QVERIFY2(repeated.isEmpty(), qPrintable(u"Keys with more than one row:\n"_s + repeated.join(u'\n')));
  }

  // A listed key that the program no longer writes anywhere is a stale row of the list.
  void everyListedKeyIsStillInTheProgram() {
    QSet<QString> strings;
    for (const auto& found : std::as_const(m_program)) strings.unite(found.strings);
    const QStringList listed = variableKeys();
    QVERIFY(!listed.isEmpty());
    QStringList stale;
    for (const auto& key : listed)
      if (!strings.contains(key)) stale << key;
    QVERIFY2(stale.isEmpty(), qPrintable(u"variable_keys.txt lists keys the program does not write:\n"_s +
                                         stale.join(u'\n')));
  }
};

QTEST_GUILESS_MAIN(TestTextKeys)
#include "tst_text_keys.moc"
