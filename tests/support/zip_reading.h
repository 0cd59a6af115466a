/*
 * Opens the archive or file afresh on each call and returns copies, so no handle outlives a call.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zip.h>

// Reading archives and files back in tests.
inline QStringList zipEntryNames(const QString& path) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  QStringList names;
  if (!za) return names;
  // The names belong to the archive, so they are copied before it is discarded.
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names << QString::fromUtf8(zip_get_name(za, i, 0));
  zip_discard(za);
  return names;
}

// An archive that cannot be opened or a missing entry gives an empty array, the same as an empty
// entry.
inline QByteArray zipEntry(const QString& path, const QString& name) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  QByteArray out;
  if (!za) return out;
  zip_stat_t st;
  if (zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
    out.resize(static_cast<qsizetype>(st.size));
    zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0);
    zip_fread(f, out.data(), st.size);
    zip_fclose(f);
  }
  // Closes the archive without writing anything back.
  zip_discard(za);
  return out;
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}
