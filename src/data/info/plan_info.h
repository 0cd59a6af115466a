#pragma once

#include "base/util/sort_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <QList>
#include <QStringList>

#include <optional>

// Wire form of a plan entry; pictures as one joined text, the weight as decimal text.
struct PlanReceive : ReceiveBaseInfo {
  qint64 planTimeUtc = 0;
  qint64 type = 0;
  std::optional<QString> note;
  std::optional<QString> voice;
  std::optional<QString> image;
  std::optional<QString> mealTimeName;
  std::optional<QString> recipeName;
  std::optional<QString> recipeId;
  std::optional<QString> weight;
  std::optional<QString> index;

  [[nodiscard]] OrderedJson toJson() const;
  static PlanReceive fromJson(const OrderedJson& obj);
};

// One entry of a planned day: a meal-time head, a recipe, a note or a voice note.
class PlanInfo : public SyncNetInfo, public SortInfo {
public:
  static constexpr qint64 kTypeHead = 0;
  static constexpr qint64 kTypeRecipe = 1;
  static constexpr qint64 kTypeNote = 2;
  static constexpr qint64 kTypeVoice = 3;

  // Day key: 00:00 UTC of the local calendar date, Unix ms.
  qint64 planTimeUtc = 0;
  qint64 type = 0;
  std::optional<QString> mealTimeName;
  // A head's recipe entries, filled by whoever groups a day; memory only.
  std::optional<QList<PlanInfo>> recipeList;
  std::optional<QString> recipeName;
  std::optional<double> weight;
  std::optional<QString> recipeId;
  std::optional<QString> note;
  std::optional<QString> voice;
  std::optional<QStringList> image;
  bool isSelect = false;
  qint64 searchMatchingDegree = 0;

  // A missing index reads as "0"; an unreadable weight text leaves the weight unset.
  static PlanInfo receive(const PlanReceive& wire);
  static PlanInfo tableData(const PlanTableData& row);
  // New entries (SessionStateError without a signed-in user).
  static PlanInfo addRecipeHead(qint64 day, const QString& index, const QString& mealTimeName);
  static PlanInfo addRecipeData(qint64 day, const std::optional<QString>& recipeName,
                                const std::optional<QString>& mealTimeName, const std::optional<QString>& recipeId);
  static PlanInfo addNote(qint64 day, const std::optional<QString>& note, const std::optional<QStringList>& images);
  static PlanInfo addVoice(qint64 day, const QString& path);

  [[nodiscard]] PlanReceive toReceive() const;
  [[nodiscard]] PlanTableData toTabData() const;
  // Copies every field except uid and searchMatchingDegree.
  void copyTo(PlanInfo& other) const;

  // True when a day's entries hold nothing worth showing.
  static bool isNull(const QList<PlanInfo>& entries);
  // The order of one day's entries: heads among themselves and the other entries among
  // themselves by key, every head after every other entry. -1, 0 or 1.
  static int planInfoCompare(const PlanInfo& a, const PlanInfo& b);
  struct Less {
    bool operator()(const PlanInfo& a, const PlanInfo& b) const { return planInfoCompare(a, b) < 0; }
  };

  [[nodiscard]] QString sortShowTitle() const;
  // "×" and the weight (1 when unset) with one decimal, ".0" dropped.
  [[nodiscard]] QString weightShow() const;
  [[nodiscard]] QString toString() const;

  // The weight as the shortest decimal text with at least one fractional digit ("2.0").
  static QString weightText(double weight);
};
