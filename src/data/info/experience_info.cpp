/*
 * Converts cooking notes between their wire form, their database row and the note held in memory,
 * and creates new ones. The note is the middle form: receive and tableData build it, toReceive and
 * toTabData write it out. Pictures are a list only in the note and one text elsewhere, split and
 * joined by ImageUriList. Times are milliseconds on the wire and MicroTime in the other two forms.
 * plainReceive goes from row to wire without building a note.
 */
#include "data/info/experience_info.h"

#include "data/info/image_uri_list.h"

#include <algorithm>

OrderedJson ExperienceReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::putOpt(obj, "content", content);
  Json::putOpt(obj, "imageUris", imageUris);
  Json::putOpt(obj, "voicePath", voicePath);
  Json::putOpt(obj, "voiceText", voiceText);
  Json::putOpt(obj, "recipeId", recipeId);
  Json::put(obj, "createTime", createTime);
  return obj;
}

ExperienceReceive ExperienceReceive::fromJson(const OrderedJson& obj) {
  ExperienceReceive r;
  // Assigning through the base reference fills only the sync fields that the wire types share; the
  // note's own fields follow.
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.content = Json::optString(obj, "content");
  r.imageUris = Json::optString(obj, "imageUris");
  r.voicePath = Json::optString(obj, "voicePath");
  r.voiceText = Json::optString(obj, "voiceText");
  r.recipeId = Json::optString(obj, "recipeId");
  // The only field of the note's own that must be present; the five above may be missing.
  r.createTime = Json::requireInt(obj, "createTime");
  return r;
}

ExperienceInfo ExperienceInfo::receive(const ExperienceReceive& wire) {
  ExperienceInfo info;
  info.setSyncFields(SyncNetInfo::fromWire(wire));
  info.recipeId = wire.recipeId;
  info.createTime = MicroTime::fromMs(wire.createTime);
  info.content = wire.content;
  info.imageUris = ImageUriList::split(wire.imageUris);
  info.voicePath = wire.voicePath;
  info.voiceText = wire.voiceText;
  return info;
}

ExperienceInfo ExperienceInfo::tableData(const ExperienceTableData& row) {
  ExperienceInfo info;
  info.uid = row.uid;
  info.usn = row.usn;
  info.updateTime = row.updateTime;
  info.recipeId = row.recipeId;
  info.createTime = row.createTime;
  info.content = row.content;
  info.imageUris = ImageUriList::split(row.imageUris);
  info.voicePath = row.voicePath;
  info.voiceText = row.voiceText;
  return info;
}

QString ExperienceInfo::timeText(const MicroTime& time) {
  // The pattern has no AM/PM marker, so hh runs from 00 to 23 and an evening time shows as 20:07.
  return time.toLocalDateTime().toString(QStringLiteral("yyyy.M.d  hh:mm"));
}

ExperienceInfo ExperienceInfo::newData(const std::optional<QString>& recipeId, const std::optional<QString>& content,
                                       const std::optional<QStringList>& imageUris,
                                       std::optional<MicroTime> createTime) {
  ExperienceInfo info;
  // Must come before the next line, since it sets updateTime too and would overwrite the given
  // time.
  info.setSyncFields(SyncNetInfo::fresh());
  if (createTime) info.updateTime = *createTime;
  // Without a given time this copies the one just set by fresh(), so a new note's date and update
  // time are the same instant.
  info.createTime = createTime.value_or(info.updateTime);
  info.recipeId = recipeId;
  info.content = content;
  info.imageUris = imageUris;
  return info;
}

namespace {
// The wire fields that a note and its row hold alike (by the same names); the picture
// list's text is each caller's.
template <typename Source> ExperienceReceive wireFields(const Source& from) {
  ExperienceReceive r;
  r.uid = from.uid;
  r.usn = from.usn;
  r.updateTime = from.updateTime.toWireMs();
  r.content = from.content;
  r.voicePath = from.voicePath;
  r.voiceText = from.voiceText;
  r.recipeId = from.recipeId;
  r.createTime = from.createTime.toWireMs();
  return r;
}
}  // namespace

ExperienceReceive ExperienceInfo::toReceive() const {
  ExperienceReceive r = wireFields(*this);
  r.imageUris = ImageUriList::join(imageUris);
  return r;
}

std::optional<ExperienceReceive> ExperienceInfo::plainReceive(const ExperienceTableData& row) {
  // Splitting the picture text and joining it again gives it back, except an empty one,
  // which is left out.
  if (row.imageUris && row.imageUris->isEmpty()) return std::nullopt;
  ExperienceReceive r = wireFields(row);
  // Copied as it is; skipping the split and join is what this path saves over toReceive.
  r.imageUris = row.imageUris;
  return r;
}

ExperienceTableData ExperienceInfo::toTabData() const {
  // Filled by position in the row's column order. voicePath and voiceText share a type, so a swap
  // would go unnoticed by the compiler.
  return {uid, usn, updateTime, content, ImageUriList::join(imageUris), voicePath, voiceText, recipeId, createTime};
}

QList<ExperienceInfo> ExperienceInfo::experienceTagDataList(const QList<ExperienceTableData>& rows) {
  QList<ExperienceInfo> notes;
  notes.reserve(rows.size());
  for (const auto& row : rows) notes << tableData(row);
  // Sorts by update time, not by the note's date; being stable, it leaves notes with equal times
  // in the order of their rows.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const ExperienceInfo& a, const ExperienceInfo& b) { return a.updateTime > b.updateTime; });
  return notes;
}
