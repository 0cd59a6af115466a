#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

// One entry of an archive as libzip reads it back.
struct ZipEntry {
  QString name;
  QByteArray data;
  quint32 mode = 0;  // Unix mode from the external attributes
  qint64 mtime = 0;
};

// Every entry in archive order; an empty list with ok false when the archive cannot be read.
inline QList<ZipEntry> readZip(const QString& path, bool* ok = nullptr) {
  QList<ZipEntry> out;
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (ok) *ok = za != nullptr;
  if (!za) return out;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    ZipEntry entry;
    entry.name = QString::fromUtf8(zip_get_name(za, index, ZIP_FL_ENC_GUESS));
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, index, 0, &st);
    entry.mtime = static_cast<qint64>(st.mtime);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, index, 0, &opsys, &attributes);
    entry.mode = attributes >> 16;
    if (zip_file_t* f = zip_fopen_index(za, index, 0)) {
      entry.data.resize(static_cast<qsizetype>(st.size));
      if (st.size > 0) zip_fread(f, entry.data.data(), st.size);
      zip_fclose(f);
    }
    out.append(entry);
  }
  zip_close(za);
  return out;
}

inline QStringList zipNames(const QList<ZipEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << e.name;
  return out;
}
