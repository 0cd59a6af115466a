#pragma once

#include "data/info/home_card_info.h"
#include "data/info/show_update_info.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A what's-new file that cannot be used as a whole.
class UpdateLogError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The small decisions of the home cards, kept apart from their views so they can be checked
// without a window.
namespace home_card {

// The check of the untagged-card threshold dialog: empty when the text is a whole number of
// at least 0, else the message that keeps the dialog open.
QString checkShowCountText(const QString& text);

// The untagged card shows above the threshold while there is any tag to file into, or
// while the user is filing recipes (the keep-visible flag) and any remain.
bool noTagCardVisible(qsizetype untagged, qint64 threshold, bool hasTags, bool keepVisible);

// The visibility button: 1 becomes 0, any other flag becomes 1.
void toggleCard(QList<HomeCardInfo>& cards, qsizetype index);
// A drop at another position: taken out at `from`, put in at `to` of the shortened list.
// False (and nothing changed) for an out-of-range or same position.
bool moveCard(QList<HomeCardInfo>& cards, qsizetype from, qsizetype to);

// The header's "last sync" part: "未同步" without a user or a sync time of at least 1.
QString lastSyncText(bool signedIn, std::optional<qint64> lastSyncMs);

// year × 10000 + month × 100 + day.
qint64 dayKey(const QDate& date);

// Reads the what's-new JSON array; an entry without a build number, or whose "introducedBuild"
// and "code" disagree, makes the whole file unusable.
QList<ShowUpdateInfo> parseUpdateLog(const QByteArray& json);
// The first main entry newer than the last build and not newer than this one, in file order.
std::optional<ShowUpdateInfo> pickUpdateOkInfo(const QList<ShowUpdateInfo>& entries, qint64 lastVersion,
                                               qint64 buildNumber);

}  // namespace home_card
