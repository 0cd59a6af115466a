/*
 * Works on values handed in and keeps no state of its own. The card functions edit the caller's
 * list in place and leave it alone for a bad position. The what's-new log takes two steps: it is
 * parsed into entries, with any failure leaving as UpdateLogError, and those are then searched for
 * the one to show.
 */
#include "pager/home_card/home_card_rules.h"

#include "base/json/json_util.h"
#include "base/util/date_util.h"

#include <QDateTime>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace home_card {

QString checkShowCountText(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  // Empty text, "12.5" and a number too big for 64 bits all fail here; "-1" parses and gets the
  // second message.
  if (!ok) return qtTrId("请输入一个整数");
  if (value < 0) return qtTrId("数量必须大于等于0");
  return {};
}

bool noTagCardVisible(qsizetype untagged, qint64 threshold, bool hasTags, bool keepVisible) {
  return (untagged > threshold && hasTags) || (keepVisible && untagged > 0);
}

void toggleCard(QList<HomeCardInfo>& cards, qsizetype index) {
  if (index < 0 || index >= cards.size()) return;
  cards[index].show = cards[index].show == 1 ? 0 : 1;
}

bool moveCard(QList<HomeCardInfo>& cards, qsizetype from, qsizetype to) {
  if (from == to || from < 0 || to < 0 || from >= cards.size() || to >= cards.size()) return false;
  const HomeCardInfo moved = cards.takeAt(from);
  // With [A, B, C], a move from 0 to 2 leaves [B, C] and yields [B, C, A], so the last position
  // appends.
  cards.insert(to, moved);
  return true;
}

QString lastSyncText(bool signedIn, std::optional<qint64> lastSyncMs) {
  if (!signedIn || !lastSyncMs || *lastSyncMs < 1) return qtTrId("未同步");
  return date_util::getSyncDateFormat(QDateTime::fromMSecsSinceEpoch(*lastSyncMs));
}

// 5 March 2024 gives 20240305, so keys compare in calendar order.
qint64 dayKey(const QDate& date) { return qint64(date.year()) * 10000 + date.month() * 100 + date.day(); }

QList<ShowUpdateInfo> parseUpdateLog(const QByteArray& json) {
  OrderedJson doc;
  try {
    doc = OrderedJson::parse(json.constData(), json.constData() + json.size());
  } catch (const std::exception& e) {
    throw UpdateLogError(e.what());
  }
  if (!doc.is_array()) throw UpdateLogError("the what's-new list is not an array");
  QList<ShowUpdateInfo> entries;
  try {
    for (const auto& entry : doc) entries.append(ShowUpdateInfo::fromJson(entry));
  } catch (const std::exception& e) {
    throw UpdateLogError(e.what());
  }
  return entries;
}

std::optional<ShowUpdateInfo> pickUpdateOkInfo(const QList<ShowUpdateInfo>& entries, qint64 lastVersion,
                                               qint64 buildNumber) {
  for (const auto& entry : entries) {
    // With last version 10 and build 12, entries 11 and 12 qualify but 10 does not; an unset main
    // flag counts as false.
    if (entry.introducedBuild > lastVersion && entry.introducedBuild <= buildNumber && entry.main.value_or(false))
      return entry;
  }
  return std::nullopt;
}

}  // namespace home_card
