#pragma once

#include "data/settings/box_codec.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// Receipt of an uploaded picture, waiting to be reported to the server (type id 1).
struct UploadOkImage {
  static constexpr int kTypeId = 1;
  std::optional<QString> md5Text;
  std::optional<QString> url;
  std::optional<QString> fileName;
  std::optional<double> size;
  [[nodiscard]] QString toString() const;
  bool operator==(const UploadOkImage&) const = default;
};
Q_DECLARE_METATYPE(UploadOkImage)

// A translated text kept by earlier versions; registered so such boxes still read (type id 2).
struct TranslationText {
  static constexpr int kTypeId = 2;
  std::optional<QString> sourceText;
  std::optional<QString> translatedText;
  bool isDone = false;
  bool operator==(const TranslationText&) const = default;
};
Q_DECLARE_METATYPE(TranslationText)

// A deleted recipe as earlier versions recorded it per account (type id 4).
struct DeletedRecipeInfo {
  static constexpr int kTypeId = 4;
  QString uid;
  std::optional<QString> recipeName;
  QString userUid;
  QDateTime deletedTime;
  std::optional<QStringList> tagNames;
  std::optional<QStringList> foodNames;
  std::optional<QStringList> imageList;
  std::optional<QString> recipeJson;
  [[nodiscard]] QString toString() const;
  bool operator==(const DeletedRecipeInfo&) const = default;
};
Q_DECLARE_METATYPE(DeletedRecipeInfo)

// Field layouts of the three object types: one count byte, then index byte and value per
// field. Unknown indexes are ignored; a missing or mistyped required field is an error.
class UploadOkImageAdapter : public BoxTypeAdapter {
public:
  [[nodiscard]] int typeId() const override { return UploadOkImage::kTypeId; }
  [[nodiscard]] QMetaType metaType() const override { return QMetaType::fromType<UploadOkImage>(); }
  [[nodiscard]] QVariant read(BoxReader& reader) const override;
  void write(BoxWriter& writer, const QVariant& value) const override;
};

class TranslationTextAdapter : public BoxTypeAdapter {
public:
  [[nodiscard]] int typeId() const override { return TranslationText::kTypeId; }
  [[nodiscard]] QMetaType metaType() const override { return QMetaType::fromType<TranslationText>(); }
  [[nodiscard]] QVariant read(BoxReader& reader) const override;
  void write(BoxWriter& writer, const QVariant& value) const override;
};

class DeletedRecipeInfoAdapter : public BoxTypeAdapter {
public:
  [[nodiscard]] int typeId() const override { return DeletedRecipeInfo::kTypeId; }
  [[nodiscard]] QMetaType metaType() const override { return QMetaType::fromType<DeletedRecipeInfo>(); }
  [[nodiscard]] QVariant read(BoxReader& reader) const override;
  void write(BoxWriter& writer, const QVariant& value) const override;
};

// Registers the three adapters with the store, each only when its type id is still free
// (a repeated start-up stage registers nothing new). Passed to IKvData::init as onReady.
void registerNoSqlAdapters();
