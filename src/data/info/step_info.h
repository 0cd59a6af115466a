#pragma once

#include "base/json/json_util.h"
#include "data/info/step_file_info_v1.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// How the recipe page lays out a step.
enum class StepShowContentType { image, imageAndText, text };
QString stepShowContentTypeText(StepShowContentType type);

// One step of a recipe: text and an optional picture.
class StepInfo {
public:
  std::optional<QString> imageUri;
  std::optional<QString> description;
  // True when imageUri names a picture inside an opened recipe file; never read from JSON.
  std::optional<bool> isCookFile;

  StepInfo() = default;
  StepInfo(std::optional<QString> image, std::optional<QString> text, std::optional<bool> cookFile = std::nullopt)
      : imageUri(std::move(image)), description(std::move(text)), isCookFile(cookFile) {}

  // Stable list key ("step_" + UUID v7), made on first use.
  [[nodiscard]] const QString& key() const;

  [[nodiscard]] OrderedJson toJson() const;
  static StepInfo fromJson(const OrderedJson& obj);

  static QList<StepInfo> jsonToStepList(const std::optional<QString>& text);
  // The same from UTF-8 bytes, such as a stored column read in place.
  static QList<StepInfo> jsonToStepList(const char* utf8, std::size_t size);
  static QString stepListToJson(const QList<StepInfo>& list);
  // One empty step.
  static QList<StepInfo> defStepList() { return {StepInfo()}; }
  // Every step marked as holding a recipe-file picture.
  static QList<StepInfo> v1FileToStepList(const std::optional<QList<StepFileInfoV1>>& list);
  static QList<StepInfo> v1DataToStepList() { return {}; }

  [[nodiscard]] bool isStepNull() const;
  static bool isNull(const std::optional<QList<StepInfo>>& list);
  [[nodiscard]] StepShowContentType stepShowContentType() const;
  // "N. " where N counts the steps with text up to this one; "" outside the list.
  static QString getStepShowIndex(const QList<StepInfo>& list, qsizetype index);

private:
  mutable std::optional<QString> m_key;
};
