#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

// A stored setting of another kind than its reader expects.
class KvTypeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The key-value box store: a global box and the signed-in account's box. Values are the
// box kinds (bool, 64-bit int, double, string, date-time, list of strings, registered
// objects) carried in a QVariant; an invalid QVariant means "none".
class IKvData : public ServiceInterface<IKvData> {
public:
  virtual ~IKvData() = default;
  virtual QCoro::Task<void> init(std::function<void()> onReady) = 0;
  virtual QCoro::Task<void> initUser(qint64 userId) = 0;
  virtual QCoro::Task<void> closeUser() = 0;
  [[nodiscard]] virtual QVariant get(const QString& key, std::optional<qint64> userId = std::nullopt) = 0;
  // An invalid value deletes the key.
  virtual QCoro::Task<void> put(const QString& key, const QVariant& value,
                                std::optional<qint64> userId = std::nullopt) = 0;
  virtual QCoro::Task<void> remove(const QString& key, std::optional<qint64> userId = std::nullopt) = 0;

  // The value as T (bool, qint64, double, QString, QDateTime, QStringList or a registered
  // object type), or none; a value of another kind throws KvTypeError.
  template <typename T> std::optional<T> getAs(const QString& key, std::optional<qint64> userId = std::nullopt) {
    const QVariant value = get(key, userId);
    if (!value.isValid()) return std::nullopt;
    if (value.metaType() != QMetaType::fromType<T>()) {
      throw KvTypeError("setting \"" + key.toStdString() + "\" holds a " + value.typeName() + ", not a " +
                        QMetaType::fromType<T>().name());
    }
    return value.value<T>();
  }
};
