/*
 * Keeps named boxes of key-value entries in memory and rewrites a box's whole file after a change.
 * BoxStore shares one Box per lower-cased name: openBox() fills it through load(), and close()
 * takes it off the open list through forget(). Inside a Box, m_values holds the values and m_order
 * the insertion order, so both must change together. A new value passes validate() first, then
 * set() and persist(). The coroutines here never co_await, so once running they reach their end
 * without suspending.
 */
#include "data/settings/box_store.h"

#include "base/file/safe_file_writer.h"
#include "base/service/root_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kMagic = QByteArrayLiteral("SLBX");
constexpr quint8 kFormatVersion = 1;
const QString kExtension = u".box"_s;
}  // namespace

// The store owns its open boxes through m_open, so the box points back weakly; a shared pointer
// would form a cycle.
Box::Box(QString name, QString folder, std::weak_ptr<BoxStore> store)
    : m_name(std::move(name)), m_folder(std::move(folder)), m_store(std::move(store)) {}

QString Box::filePath() const { return BoxStore::filePath(m_name, m_folder); }

void Box::checkOpen() const {
  if (!m_open) throw BoxStoreError("Box has already been closed.");
}

// A missing key gives an invalid QVariant, which is also what a stored none looks like;
// containsKey() tells the two apart.
QVariant Box::get(const QString& key) const {
  checkOpen();
  return m_values.value(key);
}

bool Box::containsKey(const QString& key) const {
  checkOpen();
  return m_values.contains(key);
}

QList<QVariant> Box::values() const {
  checkOpen();
  QList<QVariant> out;
  out.reserve(m_order.size());
  for (const auto& key : m_order) out.append(m_values.value(key));
  return out;
}

BoxEntries Box::entries() const {
  checkOpen();
  BoxEntries out;
  out.reserve(m_order.size());
  for (const auto& key : m_order) out.append({key, m_values.value(key)});
  return out;
}

// A known key keeps its place: setting a, b and then a again leaves the order a, b.
void Box::set(const QString& key, const QVariant& value) {
  if (!m_values.contains(key)) m_order.append(key);
  m_values.insert(key, value);
}

// Encodes the value into a throwaway writer, so an unsupported type throws here and not halfway
// through persist().
void Box::validate(const QVariant& value) const {
  auto store = m_store.lock();
  BoxWriter probe(store ? &store->adapters() : nullptr);
  probe.writeValue(value);
}

QCoro::Task<void> Box::put(const QString& key, const QVariant& value) {
  checkOpen();
  validate(value);
  // Storing what is stored writes nothing: start-up puts its markers on every run, and on a
  // full disk that rewrite failed and stopped the start.
  if (const auto it = m_values.constFind(key);
      it != m_values.cend() && it->metaType() == value.metaType() && *it == value) {
    // QVariant finds int 1 and double 1.0 equal, hence the type check: a change of type alone is
    // still written.
    co_return;
  }
  set(key, value);
  persist();
  co_return;
}

QCoro::Task<void> Box::putAll(const BoxEntries& entries) {
  checkOpen();
  // All values are checked before the first is set, so one bad value leaves the box untouched. The
  // batch then costs a single file write.
  for (const auto& entry : entries) validate(entry.second);
  for (const auto& [key, value] : entries) set(key, value);
  persist();
  co_return;
}

QCoro::Task<void> Box::remove(const QString& key) {
  checkOpen();
  if (!m_values.remove(key)) co_return;
  m_order.removeOne(key);
  persist();
}

QCoro::Task<void> Box::clear() {
  checkOpen();
  m_values.clear();
  m_order.clear();
  persist();
  co_return;
}

QCoro::Task<void> Box::close() {
  if (!m_open) co_return;
  m_open = false;
  if (auto store = m_store.lock()) store->forget(*this);
  m_values.clear();
  m_order.clear();
}

// Must read exactly what persist() writes: magic, version, entry count, then each key followed by
// its value.
void Box::load(const QByteArray& fileData, const BoxAdapters* adapters) {
  BoxReader reader(fileData, adapters);
  for (const char c : kMagic) {
    if (reader.readByte() != static_cast<quint8>(c)) throw BoxStoreError("not a box file");
  }
  if (reader.readByte() != kFormatVersion) throw BoxStoreError("unknown box file version");
  const quint64 count = reader.readSize();
  for (quint64 i = 0; i < count; ++i) {
    // The key is read in its own statement because C++ does not fix the order in which arguments
    // are evaluated, and the key comes first in the file.
    const QString key = reader.readString();
    set(key, reader.readValue());
  }
}

void Box::persist() {
  auto store = m_store.lock();
  BoxWriter writer(store ? &store->adapters() : nullptr);
  for (const char c : kMagic) writer.writeByte(static_cast<quint8>(c));
  writer.writeByte(kFormatVersion);
  writer.writeSize(static_cast<quint64>(m_order.size()));
  for (const auto& key : m_order) {
    writer.writeString(key);
    writer.writeValue(m_values.value(key));
  }
  QString why;
  if (!SafeFileWriter::tryReplace(filePath(), writer.data(), &why))
    throw BoxStoreError("cannot write box " + m_name.toStdString() + ": " + why.toStdString());
}

std::shared_ptr<BoxStore> BoxStore::instance() { return rootService<BoxStore>("BoxStore"); }

// "_defKey" becomes "_defkey.box", so names that differ only in case share one file, just as they
// share one nameKey().
QString BoxStore::fileName(const QString& name) { return name.toLower() + kExtension; }

QString BoxStore::filePath(const QString& name, const QString& folder) {
  QString path = folder;
  if (!path.endsWith(u'/')) path += u'/';
  return path + fileName(name);
}

bool BoxStore::boxExists(const QString& name, const QString& folder) {
  return QFileInfo(filePath(name, folder)).isFile();
}

QCoro::Task<std::shared_ptr<Box>> BoxStore::openBox(const QString& name, const QString& folder) {
  // The folder plays no part in this lookup, so a box must be closed before the same name is
  // opened from another folder.
  if (auto it = m_open.constFind(nameKey(name)); it != m_open.cend()) co_return *it;
  const QString dir = folder.isEmpty() ? m_home : folder;
  if (dir.isEmpty()) throw BoxStoreError("the box store has no home folder");
  if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) {
    throw BoxStoreError("cannot create the box folder for " + name.toStdString());
  }
  auto box = std::make_shared<Box>(name, dir, weak_from_this());
  QFile file(box->filePath());
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) throw BoxStoreError("cannot read box " + name.toStdString());
    box->load(file.readAll(), &m_adapters);
  }
  // Listed only after a successful load, so a failed read leaves no half-filled box behind and a
  // later call tries again.
  m_open.insert(nameKey(name), box);
  co_return box;
}

bool BoxStore::isBoxOpen(const QString& name) const { return m_open.contains(nameKey(name)); }

std::shared_ptr<Box> BoxStore::box(const QString& name) const {
  auto it = m_open.constFind(nameKey(name));
  if (it == m_open.cend()) throw BoxStoreError("Box not found. Did you forget to call openBox()?");
  return *it;
}

BoxEntries BoxStore::readBoxFile(const QString& name, const QString& folder) const {
  QFile file(filePath(name, folder));
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) throw BoxStoreError("cannot read box " + name.toStdString());
  // This temporary box has no store and is never listed in m_open; load() gets the adapters
  // directly, and an open box of the same name is unaffected.
  Box box(name, folder, {});
  box.load(file.readAll(), &m_adapters);
  return box.entries();
}

void BoxStore::forget(const Box& box) {
  auto it = m_open.find(nameKey(box.name()));
  // The address is compared as well, so closing a box cannot drop a different one listed under the
  // same name.
  if (it != m_open.end() && it->get() == &box) m_open.erase(it);
}
