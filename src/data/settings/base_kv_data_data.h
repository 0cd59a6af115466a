#pragma once

#include "base/service/i_kv_data.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

// Typed access to the global box settings of the base library: the signed-in identity used
// by the HTTP client, the developer API override and the privacy agreement times. A QObject
// so that views can be handed it.
class BaseKvDataData : public QObject {
  Q_OBJECT
public:
  static BaseKvDataData& instance();
  static std::shared_ptr<IKvData> iNoSql() { return IKvData::instance(); }

  [[nodiscard]] std::optional<qint64> userId() const;
  QCoro::Task<void> userIdSet(std::optional<qint64> value);
  // The session token is kept protected; a token found in the clear (from before
  // protection) is read as it is and stored protected at once.
  [[nodiscard]] std::optional<QString> userToken() const;
  QCoro::Task<void> userTokenSet(std::optional<QString> value);
  [[nodiscard]] std::optional<QString> debugUrl() const;
  QCoro::Task<void> debugUrlSet(std::optional<QString> value);
  QCoro::Task<void> isOpenProxySet(bool value);
  [[nodiscard]] qint64 allowPrivacyTime() const;
  QCoro::Task<void> allowPrivacyTimeSet(qint64 value);
  [[nodiscard]] qint64 updatePrivacyTime() const;
  QCoro::Task<void> updatePrivacyTimeSet(qint64 value);
  QCoro::Task<void> forceUpdateCodeSet(qint64 value);
};
