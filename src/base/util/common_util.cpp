#include "base/util/common_util.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>

#include <unicode/brkiter.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace common_util {

namespace {

icu::UnicodeString toIcu(QStringView text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isHan(char32_t cp) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(cp), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

bool isEmojiBase(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  // ASCII has pictograph-less characters only; "#", "*" and digits are emoji-capable but
  // are ordinary text in names.
  if (c < 0x80) return false;
  return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) ||
         u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR);
}

// Presentation selectors, the keycap mark and tag characters only ever dress up emoji.
bool isEmojiDressing(char32_t cp) {
  return cp == 0xFE0F || cp == 0xFE0E || cp == 0x20E3 || (cp >= 0xE0020 && cp <= 0xE007F);
}

// Readings that the character transliterator gets wrong in dish and ingredient names: it
// knows one reading per character and no words ("茄" is "jia" to it, so 番茄 would sort as
// "fanjia"). Applied after Traditional→Simplified and before the character readings.
constexpr const char* kFoodReadings =
    "番茄 > fanqie ; 茄 > qie ; 调料 > tiaoliao ; 调味 > tiaowei ; 调和 > tiaohe ; 蛤蜊 > geli ; "
    "长豆角 > changdoujiao ; 长粒 > changli ; 薄荷 > bohe ; ";

// The transliterator is costly to build (tens of MB and a good part of a second each), and
// ICU runs every rule-based transliteration under one lock anyway: the process keeps one,
// used by one thread at a time (`transliteratorLock`).
icu::Transliterator* hanToLatin() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::Transliterator* food = icu::Transliterator::createFromRules(
        icu::UnicodeString::fromUTF8("Savorlark-FoodReadings"), icu::UnicodeString::fromUTF8(kFoodReadings),
        UTRANS_FORWARD, parseError, status);
    if (U_SUCCESS(status) && food) icu::Transliterator::registerInstance(food);  // ICU takes ownership
  });
  static const std::unique_ptr<icu::Transliterator> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Hant-Hans; Savorlark-FoodReadings; Han-Latin; Latin-ASCII"), UTRANS_FORWARD,
        status));
    if (U_FAILURE(status)) t.reset();
    return t;
  }();
  return instance.get();
}

std::mutex& transliteratorLock() {
  static std::mutex lock;
  return lock;
}

// What the transliterator made of each run of Chinese characters lately. Its rule-based
// transliterators all share one lock inside ICU, so threads cannot transliterate side by
// side; dish names repeat their words (番茄, 红烧肉), and a run read once is not read again.
class LatinCache {
public:
  std::optional<QString> find(const QString& run) {
    const std::lock_guard guard(m_lock);
    const auto it = m_latin.constFind(run);
    if (it == m_latin.constEnd()) return std::nullopt;
    return *it;
  }
  void add(const QString& run, const QString& latin) {
    const std::lock_guard guard(m_lock);
    // A bound on the memory: starting over is rare and costs one read per run.
    if (m_latin.size() >= kLimit) m_latin.clear();
    m_latin.insert(run, latin);
  }

private:
  static constexpr qsizetype kLimit = 65536;
  std::mutex m_lock;
  QHash<QString, QString> m_latin;
};

LatinCache& latinCache() {
  static LatinCache cache;
  return cache;
}

// Pinyin of one run of Chinese characters, syllables joined without separators.
QString runToPinyin(const QString& run, const QString& wholeInput) {
  QString latin;
  if (auto known = latinCache().find(run)) {
    latin = std::move(*known);
  } else {
    icu::UnicodeString u = toIcu(run);
    {
      const std::lock_guard guard(transliteratorLock());
      icu::Transliterator* t = hanToLatin();
      if (!t) return wholeInput;
      t->transliterate(u);
    }
    latin = fromIcu(u);
    latinCache().add(run, latin);
  }
  QString out;
  out.reserve(latin.size());
  for (char32_t cp : latin.toUcs4()) {
    if (cp == U' ') continue;
    if (isHan(cp)) {
      out += wholeInput;  // no reading for this character
      continue;
    }
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

}  // namespace

std::optional<QString> generateMd5V1(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString removeEmoji(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool afterEmoji = false;
  for (char32_t cp : text.toUcs4()) {
    if (isEmojiBase(cp)) {
      afterEmoji = true;
      continue;
    }
    if (isEmojiDressing(cp)) continue;
    if (cp == 0x200D && afterEmoji) continue;  // joiner inside an emoji sequence
    afterEmoji = false;
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

QString getPinying(const QString& text) {
  const QString clean = removeEmoji(text);
  QString out;
  out.reserve(clean.size() * 4);
  QString run;
  for (char32_t cp : clean.toUcs4()) {
    if (isHan(cp)) {
      run += QString::fromUcs4(&cp, 1);
      continue;
    }
    if (!run.isEmpty()) {
      out += runToPinyin(run, text);
      run.clear();
    }
    out += QString::fromUcs4(&cp, 1);
  }
  if (!run.isEmpty()) out += runToPinyin(run, text);
  return out;
}

QString extractUrl(const QString& text) {
  QString s = text;
  if (!s.startsWith(u"http"_s)) {
    const auto at = s.indexOf(u"http"_s);
    if (at >= 0) s = s.mid(at);
  }
  if (const auto comma = s.indexOf(u"，"_s); comma >= 0) s = s.left(comma);
  if (const auto space = s.indexOf(QLatin1Char(' ')); space >= 0) s = s.left(space);
  return s;
}

bool sIsNull(const std::optional<QString>& text) { return !text || text->isEmpty(); }

QString trimES(const QString& text) {
  const auto strip = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\n'); };
  qsizetype begin = 0, end = text.size();
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  if (begin == 0 && end == text.size()) return text;
  return text.mid(begin, end - begin);
}

QString joinZeroWidthSpace(const QString& text) {
  if (text.isEmpty()) return text;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return text;
  const icu::UnicodeString u = toIcu(text);
  it->setText(u);
  QString out;
  out.reserve(text.size() * 2);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    if (start > 0) out += QChar(0x200B);
    out += QStringView(text).mid(start, end - start);
  }
  return out;
}

}  // namespace common_util
