#include "data/db/search_text_match.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the bytes hold the word. With SSE2 the first and the last byte of the word are
// compared at 16 places at once and only places where both match are compared whole: CJK
// text is full of the same lead bytes, which made a plain memmem the largest cost of a scan.
bool holds(const char* text, std::size_t size, const std::string& word) {
  const std::size_t k = word.size();
  if (k == 0) return true;
  if (k > size) return false;
  if (k == 1) return std::memchr(text, word[0], size) != nullptr;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i first = _mm_set1_epi8(word[0]);
  const __m128i last = _mm_set1_epi8(word[k - 1]);
  for (; i + k - 1 + 16 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + k - 1));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; mask; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(text + at + 1, word.data() + 1, k - 2) == 0) return true;
    }
  }
  if (i + k > size) return false;
#endif
  // The places from i on that the blocks above did not reach.
  return ::memmem(text + i, size - i, word.data(), k) != nullptr;
}

bool equalFolded(const char* text, const std::string& lowerWord, std::size_t from) {
  for (std::size_t j = from; j < lowerWord.size(); ++j)
    if (asciiLower(text[j]) != lowerWord[j]) return false;
  return true;
}

// Whether the bytes hold the lower-cased word with ASCII letters in either case, searched
// like holds (either case of the first and the last byte) without a lower-cased copy.
bool holdsFolded(const char* text, std::size_t size, const std::string& lowerWord) {
  const std::size_t k = lowerWord.size();
  if (k == 0) return true;
  if (k > size) return false;
  std::size_t i = 0;
#ifdef __SSE2__
  const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  const __m128i firstLower = _mm_set1_epi8(lowerWord[0]);
  const __m128i firstUpper = _mm_set1_epi8(upper(lowerWord[0]));
  const __m128i lastLower = _mm_set1_epi8(lowerWord[k - 1]);
  const __m128i lastUpper = _mm_set1_epi8(upper(lowerWord[k - 1]));
  for (; i + k - 1 + 16 <= size; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + k - 1));
    const __m128i firstHit = _mm_or_si128(_mm_cmpeq_epi8(a, firstLower), _mm_cmpeq_epi8(a, firstUpper));
    const __m128i lastHit = _mm_or_si128(_mm_cmpeq_epi8(b, lastLower), _mm_cmpeq_epi8(b, lastUpper));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit))); mask; mask &= mask - 1)
      if (equalFolded(text + i + static_cast<std::size_t>(__builtin_ctz(mask)), lowerWord, 1)) return true;
  }
#endif
  for (; i + k <= size; ++i)
    if (equalFolded(text + i, lowerWord, 0)) return true;
  return false;
}
}  // namespace

bool SearchTextMatch::usesLike(const QString& word) {
  return std::any_of(word.begin(), word.end(),
                     [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

SearchTextMatch::SearchTextMatch(const QStringList& words) {
  m_words.reserve(static_cast<std::size_t>(words.size()));
  for (const QString& word : words) {
    Word w;
    w.like = usesLike(word);
    w.bytes = word.toStdString();
    if (w.like) std::transform(w.bytes.begin(), w.bytes.end(), w.bytes.begin(), asciiLower);
    if (w.like && word.contains(QChar(u'\0'))) m_exact = false;
    m_anyLike = m_anyLike || w.like;
    m_words.push_back(std::move(w));
  }
}

bool SearchTextMatch::matches(const char* utf8, std::size_t size, bool blob) const {
  std::size_t likeSize = size;
  if (m_anyLike && size) {
    // LIKE reads the text as a C string.
    if (const auto* nul = static_cast<const char*>(std::memchr(utf8, 0, size)))
      likeSize = static_cast<std::size_t>(nul - utf8);
  }
  for (const Word& w : m_words) {
    if (w.like ? !blob && holdsFolded(utf8, likeSize, w.bytes) : holds(utf8, size, w.bytes)) return true;
  }
  return false;
}
