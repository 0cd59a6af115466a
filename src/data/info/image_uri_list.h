#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Picture lists stored as one text: references joined by a fixed separator. The image
// pipeline's list helpers give the same forms.
namespace ImageUriList {
inline constexpr QStringView kSeparator = u"@()#96axu1%";
// The references joined, none before the first; none for an absent or empty list.
std::optional<QString> join(const std::optional<QStringList>& list);
// The text split at every separator; none for an absent or empty text.
std::optional<QStringList> split(const std::optional<QString>& text);
}  // namespace ImageUriList
