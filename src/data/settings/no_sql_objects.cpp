/*
 * Converts three record types between C++ structs and the numbered fields of a box. Reading goes
 * from BoxFields::read, which yields values by index, through the optional and required helpers,
 * which check kinds, into a struct; writing lists the same indexes again. The indexes are the
 * stored format, so the read and write of one adapter must stay in step, and a changed index would
 * make existing boxes read wrongly. registerNoSqlAdapters makes the adapters known to the store.
 */
#include "data/settings/no_sql_objects.h"

#include "data/settings/box_store.h"

using namespace Qt::StringLiterals;

namespace {

// An empty optional is written as an invalid QVariant under its index, which the optional helper
// reads back as none.
QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant opt(const std::optional<QStringList>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant opt(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

QString show(const std::optional<QString>& v) { return v ? *v : u"null"_s; }

// A nullable field: none when absent or none; another kind is an error.
template <typename T> std::optional<T> optional(const QHash<quint8, QVariant>& fields, quint8 index) {
  // value() gives an invalid QVariant for an absent index, so a field that was left out and one
  // stored as null look the same from here on.
  const QVariant v = fields.value(index);
  if (!v.isValid()) return std::nullopt;
  // The kinds must match exactly and nothing is converted: an integer where a double is expected
  // throws instead of being widened.
  if (v.metaType() != QMetaType::fromType<T>()) {
    throw BoxStoreError("field " + std::to_string(index) + " has the wrong kind");
  }
  return v.value<T>();
}

// Builds on optional, so a wrong kind is reported there and only absence is reported here. A field
// stored as null counts as missing.
template <typename T> T required(const QHash<quint8, QVariant>& fields, quint8 index) {
  auto v = optional<T>(fields, index);
  if (!v) throw BoxStoreError("required field " + std::to_string(index) + " is missing");
  return *v;
}

}  // namespace

// Absent parts print as null. The size has six significant digits, so 1234567 appears as
// 1.23457e+06.
QString UploadOkImage::toString() const {
  return u"UploadOkImage{md5Text: "_s + show(md5Text) + u", url: "_s + show(url) + u", fileName: "_s + show(fileName) +
         u", size: "_s + (size ? QString::number(*size) : u"null"_s) + u"}"_s;
}

// Prints only part of the record: the user id, food names, images and recipe JSON are left out.
QString DeletedRecipeInfo::toString() const {
  return u"DeletedRecipeInfo{uid: "_s + uid + u", recipeName: "_s + show(recipeName) + u", deletedTime: "_s +
         deletedTime.toString(Qt::ISODateWithMs) + u", tagNames: "_s +
         (tagNames ? u"["_s + tagNames->join(u", "_s) + u"]"_s : u"null"_s) + u"}"_s;
}

QVariant UploadOkImageAdapter::read(BoxReader& reader) const {
  const auto f = BoxFields::read(reader);
  // The values are matched to the struct by position, so reordering the members of UploadOkImage
  // would silently swap its texts.
  return QVariant::fromValue(
      UploadOkImage{optional<QString>(f, 0), optional<QString>(f, 1), optional<QString>(f, 2), optional<double>(f, 3)});
}

void UploadOkImageAdapter::write(BoxWriter& writer, const QVariant& value) const {
  const auto v = value.value<UploadOkImage>();
  BoxFields::write(writer, {{0, opt(v.md5Text)}, {1, opt(v.url)}, {2, opt(v.fileName)}, {3, opt(v.size)}});
}

QVariant TranslationTextAdapter::read(BoxReader& reader) const {
  const auto f = BoxFields::read(reader);
  // Both texts may be absent, but a record without field 2 is refused.
  return QVariant::fromValue(TranslationText{optional<QString>(f, 0), optional<QString>(f, 1), required<bool>(f, 2)});
}

void TranslationTextAdapter::write(BoxWriter& writer, const QVariant& value) const {
  const auto v = value.value<TranslationText>();
  BoxFields::write(writer, {{0, opt(v.sourceText)}, {1, opt(v.translatedText)}, {2, v.isDone}});
}

// Fields 0, 2 and 3 must be present, because the id, the account and the time are not nullable in
// the struct; the other fields may be absent and then stay empty.
QVariant DeletedRecipeInfoAdapter::read(BoxReader& reader) const {
  const auto f = BoxFields::read(reader);
  DeletedRecipeInfo v;
  v.uid = required<QString>(f, 0);
  v.recipeName = optional<QString>(f, 1);
  v.userUid = required<QString>(f, 2);
  v.deletedTime = required<QDateTime>(f, 3);
  v.tagNames = optional<QStringList>(f, 4);
  v.foodNames = optional<QStringList>(f, 5);
  v.imageList = optional<QStringList>(f, 6);
  v.recipeJson = optional<QString>(f, 7);
  return QVariant::fromValue(v);
}

void DeletedRecipeInfoAdapter::write(BoxWriter& writer, const QVariant& value) const {
  const auto v = value.value<DeletedRecipeInfo>();
  BoxFields::write(writer, {{0, v.uid},
                            {1, opt(v.recipeName)},
                            {2, v.userUid},
                            {3, v.deletedTime},
                            {4, opt(v.tagNames)},
                            {5, opt(v.foodNames)},
                            {6, opt(v.imageList)},
                            {7, opt(v.recipeJson)}});
}

void registerNoSqlAdapters() {
  auto store = BoxStore::instance();
  // Each type id is checked on its own, so one that is already taken does not keep the others from
  // being registered.
  if (!store->isAdapterRegistered(UploadOkImage::kTypeId))
    store->registerAdapter(std::make_shared<UploadOkImageAdapter>());
  if (!store->isAdapterRegistered(TranslationText::kTypeId))
    store->registerAdapter(std::make_shared<TranslationTextAdapter>());
  if (!store->isAdapterRegistered(DeletedRecipeInfo::kTypeId)) {
    store->registerAdapter(std::make_shared<DeletedRecipeInfoAdapter>());
  }
}
