#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

// Any failure of the box store: unreadable data, a box that is not open, a write that
// did not reach the disk.
class BoxStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An object whose type id has no adapter (yet): kept as its bytes so it is written back
// unchanged.
struct BoxRawObject {
  int typeId = 0;
  QByteArray bytes;
  bool operator==(const BoxRawObject&) const = default;
};
Q_DECLARE_METATYPE(BoxRawObject)

class BoxReader;
class BoxWriter;

// Writes and reads the objects of one registered type.
class BoxTypeAdapter {
public:
  virtual ~BoxTypeAdapter() = default;
  [[nodiscard]] virtual int typeId() const = 0;
  [[nodiscard]] virtual QMetaType metaType() const = 0;
  [[nodiscard]] virtual QVariant read(BoxReader& reader) const = 0;
  virtual void write(BoxWriter& writer, const QVariant& value) const = 0;
  // Same adapter type with the same type id.
  bool operator==(const BoxTypeAdapter& other) const {
    return typeid(*this) == typeid(other) && typeId() == other.typeId();
  }
};
inline size_t qHash(const BoxTypeAdapter& adapter, size_t seed = 0) { return qHash(adapter.typeId(), seed); }

// The adapters known to a store, found by type id (reading) or by C++ type (writing).
class BoxAdapters {
public:
  [[nodiscard]] bool isRegistered(int typeId) const { return m_byId.contains(typeId); }
  // Throws BoxStoreError when the type id is taken.
  void add(std::shared_ptr<const BoxTypeAdapter> adapter);
  [[nodiscard]] const BoxTypeAdapter* byId(int typeId) const;
  [[nodiscard]] const BoxTypeAdapter* byType(QMetaType type) const;

private:
  QHash<int, std::shared_ptr<const BoxTypeAdapter>> m_byId;
  QHash<int, std::shared_ptr<const BoxTypeAdapter>> m_byMetaType;
};

// The store's value encoding: a kind byte and its payload, so a value reads back without
// knowing its kind. Kinds: none, bool, 64-bit int, double, string, date-time, list of
// strings, object (type id and length-framed bytes). Little-endian; sizes are LEB128.
class BoxWriter {
public:
  explicit BoxWriter(const BoxAdapters* adapters = nullptr) : m_adapters(adapters) {}
  void writeByte(quint8 b) { m_data.append(static_cast<char>(b)); }
  void writeSize(quint64 n);
  void writeInt64(qint64 v);
  void writeDouble(double v);
  void writeString(const QString& s);
  // Throws BoxStoreError for a value of no box kind.
  void writeValue(const QVariant& value);
  [[nodiscard]] const QByteArray& data() const { return m_data; }

private:
  const BoxAdapters* m_adapters;
  QByteArray m_data;
};

class BoxReader {
public:
  // The store's error when data ends early.
  static constexpr const char* kNotEnoughBytes = "Not enough bytes available.";

  explicit BoxReader(QByteArray data, const BoxAdapters* adapters = nullptr)
      : m_data(std::move(data)), m_adapters(adapters) {}
  quint8 readByte();
  quint64 readSize();
  qint64 readInt64();
  double readDouble();
  QString readString();
  QVariant readValue();
  [[nodiscard]] qsizetype remaining() const { return m_data.size() - m_pos; }

private:
  QByteArray take(qsizetype n);
  QByteArray m_data;
  const BoxAdapters* m_adapters;
  qsizetype m_pos = 0;
};

// The field map of one object: one count byte, then per field its index byte and value.
// Unknown indexes are the reader's to ignore.
namespace BoxFields {
void write(BoxWriter& writer, const QList<QPair<quint8, QVariant>>& fields);
QHash<quint8, QVariant> read(BoxReader& reader);
}  // namespace BoxFields
