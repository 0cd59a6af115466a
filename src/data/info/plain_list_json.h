#pragma once

#include "data/info/food_info.h"
#include "data/info/step_info.h"

#include <QList>

#include <cstddef>
#include <optional>
#include <string_view>

// Reads ingredient and step JSON straight into lists, without building a JSON document, for
// the plain shape the program writes (an array of flat objects whose known keys hold strings,
// booleans or null). Anything else gives none, and the caller takes the document reader,
// which then gives the same list or the same error. FoodInfo and StepInfo decode through it.
namespace PlainListJson {

// None also for a list that would get FoodInfo's inserted default heading.
std::optional<QList<FoodInfo>> foodList(const char* utf8, std::size_t size);
std::optional<QList<StepInfo>> stepList(const char* utf8, std::size_t size);

// The entries of a plain list text as views into its bytes, for reading texts without
// making strings (the search's narrowing and scoring). Only the hand reader's shape (no
// escapes, valid UTF-8); for anything else the caller decodes the list. The
// inserted default heading of FoodInfo's reader is not added here.
struct FoodLineView {
  bool isGroup = false;
  std::optional<std::string_view> name;
  std::optional<std::string_view> proportion;
};
struct StepView {
  std::optional<std::string_view> imageUri;
  std::optional<std::string_view> description;
};
// Into a list the caller keeps (emptied first); false when the text is not of that shape.
bool foodLineViews(const char* utf8, std::size_t size, QList<FoodLineView>& into);
bool stepViews(const char* utf8, std::size_t size, QList<StepView>& into);

// The JSON text of a list written straight from the entries, byte for byte what encoding
// their toJson objects gives (compact, keys in order, UTF-8 kept, controls escaped), without
// building a document: ingredient lists were most of the time of a recipe insert.
QString foodListText(const QList<FoodInfo>& list);
QString stepListText(const QList<StepInfo>& list);

// True when the text is exactly what the two above write for the list it decodes to, so that
// decoding it and writing the list again would give the same text: the sync upload then
// passes it on unread. A text these refuse may still be such a text (the caller decodes).
bool isFoodListText(QStringView text);
bool isStepListText(QStringView text);

}  // namespace PlainListJson
