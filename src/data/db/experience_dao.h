#pragma once

#include "data/db/base_dao.h"
#include "data/info/experience_info.h"

template <> struct RecordRow<ExperienceInfo> {
  using Row = ExperienceTableData;
  static constexpr DelType kKind = DelType::experience;
  static Row toRow(const ExperienceInfo& r) { return r.toTabData(); }
  static ExperienceInfo fromRow(const Row& row) { return ExperienceInfo::tableData(row); }
  static std::optional<ExperienceReceive> plainReceive(const Row& row) { return ExperienceInfo::plainReceive(row); }
};

// The cooking notes of recipes.
class ExperienceDao : public BaseDao<ExperienceInfo> {
public:
  using BaseDao::BaseDao;

  // The notes of a recipe, most recently changed first.
  QList<ExperienceInfo> queryBeansByRecipeId(const QString& recipeId);
  // Stores a note exactly as it was made (it was stamped when made).
  ExperienceInfo addExpFormData(const ExperienceInfo& info);
  // Rewrites the note's picture list; always stamped; nothing else changes.
  void updateExpImages(const ExperienceInfo& info);
  // The notes holding a picture reference that is not uploaded yet ("local_" exactly).
  QList<ExperienceInfo> getNoUploadImageList();
};
