/*
 * Reads and writes the notes through the shared table access, converting between ExperienceInfo
 * and its row form on the way.
 */
#include "data/db/experience_dao.h"

using namespace Qt::StringLiterals;

QList<ExperienceInfo> ExperienceDao::queryBeansByRecipeId(const QString& recipeId) {
  QList<ExperienceTableData> rows;
  for (auto& row : m_table.select(RowMap::quotedColumn(&ExperienceTableData::recipeId) + u" = ?"_s, {recipeId}))
    rows << std::move(row);
  return ExperienceInfo::experienceTagDataList(rows);
}

ExperienceInfo ExperienceDao::addExpFormData(const ExperienceInfo& info) {
  m_table.insert(info.toTabData());
  return info;
}

// The new usn and time go only to the row: info is const, so the caller's copy still holds the old
// ones afterwards.
void ExperienceDao::updateExpImages(const ExperienceInfo& info) {
  ExperienceTableCompanion c;
  c.set(&ExperienceTableData::usn, SyncUsn::next())
      .set(&ExperienceTableData::updateTime, MicroTime::now())
      .set(&ExperienceTableData::imageUris, info.toTabData().imageUris);
  m_table.update(c.toColumns(), TableAccess<ExperienceTableData>::keyIs(), {info.uid});
}

QList<ExperienceInfo> ExperienceDao::getNoUploadImageList() {
  // instr, not LIKE '%local_%': "_" would be a wildcard and LIKE ignores case.
  QList<ExperienceInfo> out;
  // A row whose picture list is NULL is left out, since instr then gives NULL.
  for (const auto& row : m_table.select(
           u"instr("_s + RowMap::quotedColumn(&ExperienceTableData::imageUris) + u", ?) > 0"_s, {u"local_"_s}))
    out << ExperienceInfo::tableData(row);
  return out;
}
