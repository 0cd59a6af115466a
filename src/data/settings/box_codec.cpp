/*
 * Turns QVariant values into the box store's bytes and back. BoxWriter appends to a buffer, and
 * BoxReader walks one with a position that only moves forward, so reads must follow the order of
 * the writes. Objects go through the BoxTypeAdapter found in BoxAdapters, which gets a nested
 * writer or reader of its own. Malformed input ends in BoxStoreError, since every read checks the
 * bytes left before it takes them.
 */
#include "data/settings/box_codec.h"

#include <QtEndian>

#include <cstring>

namespace {
// These numbers are part of the stored data: giving one a new meaning would misread existing
// boxes. A bool has no payload, as its kind byte is already the value.
enum Kind : quint8 {
  kNone = 0,
  kFalse = 1,
  kTrue = 2,
  kInt = 3,
  kDouble = 4,
  kString = 5,
  kDateTime = 6,
  kStringList = 7,
  kObject = 8
};
// Each byte carries 7 bits, so 64 bits need 10 bytes (9 would hold only 63).
constexpr int kMaxSizeBytes = 10;
}  // namespace

// Only the type id must be unique. A second adapter for the same C++ type under a new id takes
// over the writing, while the earlier one still reads objects stored under its id.
void BoxAdapters::add(std::shared_ptr<const BoxTypeAdapter> adapter) {
  if (m_byId.contains(adapter->typeId())) {
    throw BoxStoreError("an adapter is already registered for type id " + std::to_string(adapter->typeId()));
  }
  m_byMetaType.insert(adapter->metaType().id(), adapter);
  m_byId.insert(adapter->typeId(), std::move(adapter));
}

const BoxTypeAdapter* BoxAdapters::byId(int typeId) const {
  auto it = m_byId.constFind(typeId);
  return it == m_byId.cend() ? nullptr : it->get();
}

const BoxTypeAdapter* BoxAdapters::byType(QMetaType type) const {
  auto it = m_byMetaType.constFind(type.id());
  return it == m_byMetaType.cend() ? nullptr : it->get();
}

// Writes 7 bits at a time, lowest first, with the top bit set while more follow. 300 gives 0xAC
// (44 with the top bit) and then 0x02; 0 still gives one byte, because the loop body runs before
// the test.
void BoxWriter::writeSize(quint64 n) {
  do {
    quint8 b = n & 0x7f;
    n >>= 7;
    if (n) b |= 0x80;
    writeByte(b);
  } while (n);
}

void BoxWriter::writeInt64(qint64 v) {
  char buf[8];
  qToLittleEndian<qint64>(v, buf);
  m_data.append(buf, 8);
}

// The bit pattern is copied, not converted, so the value comes back exactly.
void BoxWriter::writeDouble(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, 8);
  writeInt64(static_cast<qint64>(bits));
}

void BoxWriter::writeString(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  // The size counts UTF-8 bytes, not characters: "é" is written with size 2.
  writeSize(static_cast<quint64>(utf8.size()));
  m_data.append(utf8);
}

void BoxWriter::writeValue(const QVariant& value) {
  if (!value.isValid()) {
    writeByte(kNone);
    return;
  }
  switch (value.metaType().id()) {
  case QMetaType::Bool: writeByte(value.toBool() ? kTrue : kFalse); return;
  // Narrower integers are widened, so they read back as qint64 and not as the type put in.
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
    writeByte(kInt);
    writeInt64(value.toLongLong());
    return;
  case QMetaType::Double:
    writeByte(kDouble);
    writeDouble(value.toDouble());
    return;
  case QMetaType::QString:
    writeByte(kString);
    writeString(value.toString());
    return;
  // Milliseconds since the epoch fix the instant; the extra byte only says whether it reads back
  // as UTC or as local time.
  case QMetaType::QDateTime: {
    const QDateTime dt = value.toDateTime();
    writeByte(kDateTime);
    writeInt64(dt.toMSecsSinceEpoch());
    writeByte(dt.timeSpec() == Qt::UTC ? 1 : 0);
    return;
  }
  case QMetaType::QStringList: {
    const QStringList list = value.toStringList();
    writeByte(kStringList);
    writeSize(static_cast<quint64>(list.size()));
    for (const auto& s : list) writeString(s);
    return;
  }
  default: break;
  }
  QByteArray body;
  int typeId = 0;
  // A raw object goes back under its own type id, with no adapter needed.
  if (value.metaType() == QMetaType::fromType<BoxRawObject>()) {
    const auto raw = value.value<BoxRawObject>();
    typeId = raw.typeId;
    body = raw.bytes;
  } else {
    const BoxTypeAdapter* adapter = m_adapters ? m_adapters->byType(value.metaType()) : nullptr;
    if (!adapter) throw BoxStoreError(std::string("no box kind for a value of type ") + value.typeName());
    // The body is built apart because its length has to be written before it.
    BoxWriter inner(m_adapters);
    adapter->write(inner, value);
    typeId = adapter->typeId();
    body = inner.data();
  }
  writeByte(kObject);
  writeSize(static_cast<quint64>(typeId));
  writeSize(static_cast<quint64>(body.size()));
  m_data.append(body);
}

QByteArray BoxReader::take(qsizetype n) {
  if (n < 0 || n > remaining()) throw BoxStoreError(kNotEnoughBytes);
  QByteArray out = m_data.mid(m_pos, n);
  m_pos += n;
  return out;
}

quint8 BoxReader::readByte() {
  if (remaining() < 1) throw BoxStoreError(kNotEnoughBytes);
  return static_cast<quint8>(m_data.at(m_pos++));
}

// Reverses writeSize: 0xAC 0x02 gives 44 + (2 << 7) = 300. A tenth byte that still announces
// another is refused, which also keeps the shift below 64.
quint64 BoxReader::readSize() {
  quint64 value = 0;
  for (int i = 0; i < kMaxSizeBytes; ++i) {
    const quint8 b = readByte();
    value |= static_cast<quint64>(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) return value;
  }
  throw BoxStoreError("a size in the box data is too long");
}

qint64 BoxReader::readInt64() { return qFromLittleEndian<qint64>(take(8).constData()); }

double BoxReader::readDouble() {
  const quint64 bits = static_cast<quint64>(readInt64());
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

QString BoxReader::readString() {
  const quint64 size = readSize();
  // Compared while unsigned: a huge size cast to qsizetype first could turn negative.
  if (size > static_cast<quint64>(remaining())) throw BoxStoreError(kNotEnoughBytes);
  return QString::fromUtf8(take(static_cast<qsizetype>(size)));
}

QVariant BoxReader::readValue() {
  const quint8 kind = readByte();
  switch (kind) {
  case kNone: return {};
  case kFalse: return false;
  case kTrue: return true;
  case kInt: return QVariant::fromValue<qint64>(readInt64());
  case kDouble: return readDouble();
  case kString: return readString();
  case kDateTime: {
    const qint64 ms = readInt64();
    const bool utc = readByte() == 1;
    return QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
  }
  case kStringList: {
    const quint64 count = readSize();
    // Each string takes at least its one size byte, so a count above the bytes left cannot be true
    // and is refused before the loop starts.
    if (count > static_cast<quint64>(remaining())) throw BoxStoreError(kNotEnoughBytes);
    QStringList list;
    for (quint64 i = 0; i < count; ++i) list.append(readString());
    return list;
  }
  case kObject: {
    const int typeId = static_cast<int>(readSize());
    const quint64 size = readSize();
    if (size > static_cast<quint64>(remaining())) throw BoxStoreError(kNotEnoughBytes);
    QByteArray body = take(static_cast<qsizetype>(size));
    const BoxTypeAdapter* adapter = m_adapters ? m_adapters->byId(typeId) : nullptr;
    if (!adapter) return QVariant::fromValue(BoxRawObject{typeId, body});
    // The nested reader sees this object's bytes only. An adapter cannot run into the next value,
    // and whatever it leaves unread is skipped, since take() has already moved past the body.
    BoxReader inner(std::move(body), m_adapters);
    return adapter->read(inner);
  }
  default: throw BoxStoreError("unknown value kind " + std::to_string(kind) + " in box data");
  }
}

namespace BoxFields {

// The count is a single byte, which leaves room for 255 fields.
void write(BoxWriter& writer, const QList<QPair<quint8, QVariant>>& fields) {
  writer.writeByte(static_cast<quint8>(fields.size()));
  for (const auto& [index, value] : fields) {
    writer.writeByte(index);
    writer.writeValue(value);
  }
}

// The order of the fields is lost in the hash, and if an index occurs twice the later value wins.
QHash<quint8, QVariant> read(BoxReader& reader) {
  QHash<quint8, QVariant> fields;
  const int count = reader.readByte();
  for (int i = 0; i < count; ++i) {
    const quint8 index = reader.readByte();
    fields.insert(index, reader.readValue());
  }
  return fields;
}

}  // namespace BoxFields
