#pragma once

#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <QList>
#include <QStringList>

#include <optional>

// Wire form of a cooking note; the picture list travels as one joined text.
struct ExperienceReceive : ReceiveBaseInfo {
  std::optional<QString> content;
  std::optional<QString> imageUris;
  std::optional<QString> voicePath;
  std::optional<QString> voiceText;
  std::optional<QString> recipeId;
  qint64 createTime = 0;

  [[nodiscard]] OrderedJson toJson() const;
  static ExperienceReceive fromJson(const OrderedJson& obj);
};

// A dated cooking note on a recipe: text, pictures and (carried only) a voice recording.
struct ExperienceInfo : SyncNetInfo {
  std::optional<QString> recipeId;
  MicroTime createTime;
  std::optional<QString> content;
  std::optional<QStringList> imageUris;
  std::optional<QString> voicePath;
  std::optional<QString> voiceText;

  static ExperienceInfo receive(const ExperienceReceive& wire);
  static ExperienceInfo tableData(const ExperienceTableData& row);
  // A record's time as the recipe page, the record editor and exports write it, in local
  // time: "2024.3.5  08:07" (month and day unpadded, two spaces, hour and minute padded).
  static QString timeText(const MicroTime& time);
  // createTime given: it is both the note's date and its update time.
  static ExperienceInfo newData(const std::optional<QString>& recipeId, const std::optional<QString>& content,
                                const std::optional<QStringList>& imageUris,
                                std::optional<MicroTime> createTime = std::nullopt);
  [[nodiscard]] ExperienceReceive toReceive() const;
  // The wire form of a row that reading into a record and writing back would leave as it is,
  // straight from its columns (the same as tableData(row).toReceive()); none for any other.
  static std::optional<ExperienceReceive> plainReceive(const ExperienceTableData& row);
  [[nodiscard]] ExperienceTableData toTabData() const;
  // The notes of the rows, newest update first.
  static QList<ExperienceInfo> experienceTagDataList(const QList<ExperienceTableData>& rows);
};
