#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class RecipeInfo;
struct RecipeFileInfoV1;
struct ExperienceInfo;
class TagInfo;

// A record whose texts break a size bound, or whose uid is not a plain identifier. Nothing
// of such a record may be stored.
class RecordLimitError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  // What the user is shown.
  [[nodiscard]] static QString userText();
};

// The size bounds of record texts, the same on every way in (sync, recipe files, the web
// import and the editors). Lengths count UTF-16 units, as QString does. The bounds lie far
// above any real recipe, so they only stop broken or hostile input.
namespace RecordLimits {

inline constexpr qsizetype kMaxUid = 128;                 // our uids are 36; server ids are shorter
inline constexpr qsizetype kMaxName = 1000;               // recipe names run to a few dozen
inline constexpr qsizetype kMaxDescription = 100000;      // a long essay is some 20,000
inline constexpr qsizetype kMaxStepText = 100000;         // one step's text
inline constexpr qsizetype kMaxSteps = 1000;              // steps of one recipe
inline constexpr qsizetype kMaxIngredientText = 1000;     // one ingredient's name or amount
inline constexpr qsizetype kMaxIngredients = 2000;        // ingredient lines and headings
inline constexpr qsizetype kMaxShortText = 1000;          // servings text
inline constexpr qsizetype kMaxAddress = 8192;            // the origin web address
inline constexpr qsizetype kMaxNote = 100000;             // one cooking note, or its voice text
inline constexpr qsizetype kMaxTagName = 200;             // one tag's name
inline constexpr qsizetype kMaxTags = 1000;               // tags on one recipe
inline constexpr qsizetype kMaxDerivedText = 4000000;     // stored search and step texts, built from the above

// The texts of a recipe in whatever form it comes (record, recipe file, web import draft).
struct RecipeTexts {
  std::optional<QString> name;
  std::optional<QString> description;
  std::optional<QString> people;
  std::optional<QString> originUri;
  QStringList steps;
  QStringList ingredients;  // names and amounts, each on its own
  QStringList tags;
};

// None when the uid is acceptable; else why not (empty, too long, control characters).
std::optional<QString> uidRefusal(const QString& uid);

// None when every text is within its bound; else a reason naming the field and its size.
std::optional<QString> refusal(const RecipeTexts& texts);
std::optional<QString> refusal(const RecipeInfo& recipe);
std::optional<QString> refusal(const RecipeFileInfoV1& recipe);
std::optional<QString> refusal(const ExperienceInfo& note);
std::optional<QString> refusal(const TagInfo& tag);
// Any other synced record: its uid only.
template <typename Record> std::optional<QString> refusal(const Record& record) { return uidRefusal(record.uid); }

// Throws RecordLimitError with the reason.
template <typename Record> void check(const Record& record) {
  if (const auto why = refusal(record)) throw RecordLimitError(why->toStdString());
}

}  // namespace RecordLimits
