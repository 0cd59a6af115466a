/*
 * Keeps simple preferences in memory and mirrors them to one JSON file. load fills the map, and
 * each change made through setValue or remove rewrites the whole file. PreferenceStore adds typed
 * access on top and must be initialised before its first read or write.
 */
#include "data/settings/preference_file.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "base/json/json_util.h"
#include "base/service/i_kv_data.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString PreferenceFile::defaultPath() {
  return AppFileManager::instance().supportPath() + u"/shared_preferences.json"_s;
}

std::shared_ptr<PreferenceFile> PreferenceFile::instance() { return rootService<PreferenceFile>("PreferenceFile"); }

void PreferenceFile::load() {
  m_values.clear();
  QFile file(m_path);
  if (!file.exists()) return;
  // This throw lies outside the try below, so a file that cannot be opened stays in place and the
  // caller learns of it; only content that does not parse is set aside.
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError("cannot read " + m_path.toStdString());
  const QByteArray data = file.readAll();
  file.close();
  try {
    const OrderedJson json = Json::parse(data);
    if (!json.is_object()) throw JsonFormatError("the preference file is not a JSON object");
    for (auto it = json.begin(); it != json.end(); ++it) {
      const QString key = QString::fromStdString(it.key());
      const auto& v = it.value();
      // The JSON kind fixes the stored type: 3 becomes a qint64 and 3.0 a double. Nulls, arrays
      // and nested objects are passed over, so the next persist writes the file without them.
      if (v.is_boolean())
        m_values.insert(key, v.get<bool>());
      else if (v.is_number_integer())
        m_values.insert(key, QVariant::fromValue<qint64>(v.get<qint64>()));
      else if (v.is_number_float())
        m_values.insert(key, v.get<double>());
      else if (v.is_string())
        m_values.insert(key, QString::fromStdString(v.get<std::string>()));
    }
  } catch (const std::exception& e) {
    m_values.clear();
    const QString aside = m_path + u".unreadable"_s;
    // QFile::rename does not overwrite, so an earlier set-aside file has to go first.
    QFile::remove(aside);
    QFile::rename(m_path, aside);
    const QString what = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& l) { l.error(u"The preference file does not read; kept aside"_s, what); });
  }
}

bool PreferenceFile::persist() {
  OrderedJson json = OrderedJson::object();
  QStringList keys = m_values.keys();
  // Sorting gives the same file for the same values, whatever order the map returns.
  keys.sort();
  for (const auto& key : keys) {
    const QVariant& v = m_values[key];
    const std::string k = key.toStdString();
    switch (v.metaType().id()) {
    case QMetaType::Bool: json[k] = v.toBool(); break;
    case QMetaType::Double: json[k] = v.toDouble(); break;
    case QMetaType::QString: json[k] = v.toString().toStdString(); break;
    // Integers land here; any other type would be forced into a number too, so only bool, double,
    // QString and integers belong in the map.
    default: json[k] = v.toLongLong(); break;
    }
  }
  AppFileManager::ensureDir(QFileInfo(m_path).absolutePath());
  QString why;
  if (SafeFileWriter::tryReplace(m_path, Json::dump(json).toUtf8(), &why)) return true;
  ILogger::ifRegistered([&](ILogger& l) { l.error(u"Cannot write the preference file"_s, why); });
  return false;
}

QCoro::Task<bool> PreferenceFile::setValue(QString key, QVariant value) {
  // The map changes before the write, so after a false result the new value is still in memory and
  // goes out with the next successful write.
  m_values.insert(key, value);
  co_return persist();
}

QCoro::Task<bool> PreferenceFile::remove(QString key) {
  // Removing an absent key counts as success and does not touch the disk.
  if (!m_values.remove(key)) co_return true;
  co_return persist();
}

QCoro::Task<void> PreferenceStore::init() {
  // A file that is already set is kept, so calling init again changes nothing.
  if (!m_file) m_file = PreferenceFile::instance();
  co_return;
}

PreferenceFile& PreferenceStore::file() const {
  if (!m_file) throw std::logic_error("the preference store is used before init");
  return *m_file;
}

template <typename T> std::optional<T> PreferenceStore::typed(const QString& key) const {
  const QVariant v = file().value(key);
  if (!v.isValid()) return std::nullopt;
  // A value of another kind throws instead of counting as missing, so the defaults of getBool and
  // getInt apply only to absent keys. Asking getInt for a stored true raises KvTypeError.
  if (v.metaType() != QMetaType::fromType<T>()) {
    throw KvTypeError("preference \"" + key.toStdString() + "\" holds a " + v.typeName() + ", not a " +
                      QMetaType::fromType<T>().name());
  }
  return v.value<T>();
}

std::optional<bool> PreferenceStore::getBool(const QString& key, std::optional<bool> defaultValue) const {
  auto v = typed<bool>(key);
  return v ? v : defaultValue;
}

std::optional<qint64> PreferenceStore::getInt(const QString& key, std::optional<qint64> defaultValue) const {
  auto v = typed<qint64>(key);
  return v ? v : defaultValue;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const { return typed<QString>(key); }

QCoro::Task<bool> PreferenceStore::setBool(const QString& key, bool value) {
  co_return co_await file().setValue(key, value);
}

QCoro::Task<bool> PreferenceStore::setInt(const QString& key, qint64 value) {
  // fromValue keeps the type qint64, which typed compares exactly when getInt reads it back.
  co_return co_await file().setValue(key, QVariant::fromValue(value));
}

QCoro::Task<bool> PreferenceStore::setString(const QString& key, const QString& value) {
  co_return co_await file().setValue(key, value);
}

QCoro::Task<bool> PreferenceStore::remove(const QString& key) { co_return co_await file().remove(key); }
