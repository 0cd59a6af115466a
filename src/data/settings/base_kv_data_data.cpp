/*
 * Maps typed getters and setters onto fixed keys of the key-value service, without a user id, so
 * the values belong to no single account. Getters answer at once from the store, while setters are
 * coroutines that finish when the store's put does. Most values pass straight through; the session
 * token goes through DataProtection in both directions, and its getter and setter must agree on
 * that form.
 */
#include "data/settings/base_kv_data_data.h"

#include "base/protection/data_protection.h"
#include "base/service/root_service.h"

using namespace Qt::StringLiterals;

namespace {
// These strings are the keys under which values are stored; changing one leaves the value saved
// under the old key unread.
const QString kUserId = u"user_id"_s;
const QString kUserToken = u"user_token"_s;
const QString kDebugUrl = u"debugUrl"_s;
const QString kIsOpenProxy = u"isOpenProxy"_s;
const QString kAllowPrivacyTime = u"allowPrivacyTime"_s;
const QString kUpdatePrivacyTime = u"updatePrivacyTime"_s;
const QString kForceUpdateCode = u"forceUpdateCode"_s;

// nullopt becomes an invalid QVariant, which the box-backed put treats as a removal. A present 0
// or empty text is still a value and is stored.
QVariant orNone(const std::optional<qint64>& v) { return v ? QVariant::fromValue(*v) : QVariant(); }
QVariant orNone(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

BaseKvDataData& BaseKvDataData::instance() { return *rootService<BaseKvDataData>("BaseKvDataData"); }

std::optional<qint64> BaseKvDataData::userId() const { return iNoSql()->getAs<qint64>(kUserId); }

QCoro::Task<void> BaseKvDataData::userIdSet(std::optional<qint64> value) {
  co_await iNoSql()->put(kUserId, orNone(value));
}

// nullopt covers two cases: no token is stored, or the stored one cannot be opened. In the second
// case the entry stays in place, so nullopt does not prove that the key is absent.
std::optional<QString> BaseKvDataData::userToken() const {
  auto stored = iNoSql()->getAs<QString>(kUserToken);
  if (!stored) return std::nullopt;
  const auto protection = DataProtection::instance();
  auto back = protection->read(*stored);
  // Kept as stored: a later start with the right key may still open it.
  if (back.unreadable) return std::nullopt;
  // Only a token found in the clear is written back; one that is already protected causes no write
  // when read.
  if (back.wasClear) iNoSql()->put(kUserToken, protection->protect(back.text));
  return back.text;
}

QCoro::Task<void> BaseKvDataData::userTokenSet(std::optional<QString> value) {
  if (!value) {
    // The invalid value removes the entry, so a cleared token leaves nothing to unprotect.
    co_await iNoSql()->put(kUserToken, QVariant());
    co_return;
  }
  // Sealed anew the token reads differently each time: the same token is not written again
  // (each start stores it, and on a full disk that write stopped the start).
  if (const auto stored = iNoSql()->getAs<QString>(kUserToken)) {
    const auto back = DataProtection::instance()->read(*stored);
    // All three conditions are needed: an equal token stored in the clear must still be written to
    // become protected, and an unreadable entry gives no text to compare, so it is replaced.
    if (!back.unreadable && !back.wasClear && back.text == *value) co_return;
  }
  co_await iNoSql()->put(kUserToken, DataProtection::instance()->protect(*value));
}

std::optional<QString> BaseKvDataData::debugUrl() const { return iNoSql()->getAs<QString>(kDebugUrl); }

QCoro::Task<void> BaseKvDataData::debugUrlSet(std::optional<QString> value) {
  co_await iNoSql()->put(kDebugUrl, orNone(value));
}

QCoro::Task<void> BaseKvDataData::isOpenProxySet(bool value) { co_await iNoSql()->put(kIsOpenProxy, value); }

// A time that was never stored reads as 0, the same as a stored 0.
qint64 BaseKvDataData::allowPrivacyTime() const { return iNoSql()->getAs<qint64>(kAllowPrivacyTime).value_or(0); }

qint64 BaseKvDataData::updatePrivacyTime() const { return iNoSql()->getAs<qint64>(kUpdatePrivacyTime).value_or(0); }

QCoro::Task<void> BaseKvDataData::allowPrivacyTimeSet(qint64 value) {
  co_await iNoSql()->put(kAllowPrivacyTime, QVariant::fromValue(value));
}

QCoro::Task<void> BaseKvDataData::updatePrivacyTimeSet(qint64 value) {
  co_await iNoSql()->put(kUpdatePrivacyTime, QVariant::fromValue(value));
}

QCoro::Task<void> BaseKvDataData::forceUpdateCodeSet(qint64 value) {
  co_await iNoSql()->put(kForceUpdateCode, QVariant::fromValue(value));
}
