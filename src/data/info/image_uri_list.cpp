/*
 * Converts picture references between a list and one separator-joined text, treating absent and
 * empty input alike as none.
 */
#include "data/info/image_uri_list.h"

std::optional<QString> ImageUriList::join(const std::optional<QStringList>& list) {
  if (!list || list->isEmpty()) return std::nullopt;
  return list->join(kSeparator.toString());
}

std::optional<QStringList> ImageUriList::split(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text->split(kSeparator.toString());
}
