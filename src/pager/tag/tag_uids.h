#pragma once

#include "data/info/tag_info.h"

// Tags are told apart by uid on the tag screens: the place of the first tag with that uid in
// a list; -1 when none has it.
inline qsizetype indexOfUid(const QList<TagInfo>& tags, const QString& uid) {
  for (qsizetype i = 0; i < tags.size(); ++i)
    if (tags.at(i).uid == uid) return i;
  return -1;
}
