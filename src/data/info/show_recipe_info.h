#pragma once

#include "base/time/micro_time.h"
#include "data/info/tag_info.h"

#include <QList>
#include <QString>

#include <optional>

// A recipe as lists and grids show it.
struct ShowRecipeInfo {
  QString id;
  QString name;
  std::optional<QString> pinyin;
  std::optional<QString> cover;
  std::optional<MicroTime> todoTime;
  MicroTime createTime;
  MicroTime lastCheckTime;
  std::optional<QList<TagInfo>> tags;
};
