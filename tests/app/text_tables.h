#pragma once

// The nine text tables of translations/, read as the tests see them (the program reads their
// compiled form). Needs SL_TRANSLATIONS_DIR.

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace text_tables {

// The table names, which are also locale keys: savorlark_<name>.ts.
inline QStringList names() {
  using namespace Qt::StringLiterals;
  return {u"zh_CN"_s, u"zh_TW"_s, u"ja_JP"_s, u"en_US"_s, u"de_DE"_s, u"es"_s, u"fr_FR"_s, u"pt_BR"_s, u"ko_KR"_s};
}

// A table's rows: key → translation.
inline QMap<QString, QString> rows(const QString& table) {
  using namespace Qt::StringLiterals;
  QMap<QString, QString> out;
  QFile file(QStringLiteral(SL_TRANSLATIONS_DIR) + u"/savorlark_"_s + table + u".ts"_s);
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  QString id;
  bool byNumber = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"message"_s) {
      id = xml.attributes().value(u"id"_s).toString();
      byNumber = xml.attributes().value(u"numerus"_s) == u"yes"_s;
    }
    // A row with forms by number is read as its last (plural) form.
    if (xml.name() == u"translation"_s && !byNumber) out.insert(id, xml.readElementText());
    if (xml.name() == u"numerusform"_s) out.insert(id, xml.readElementText());
  }
  return out;
}

}  // namespace text_tables
