#include "data/db/search/search_text_match.h"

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
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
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
}  // namespace

bool SearchTextMatch::usesLike(const QString& word) {
  return std::any_of(word.begin(), word.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  });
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

bool SearchTextMatch::matches(const char* utf8, std::size_t size) const {
  if (m_anyLike) {
    // LIKE reads the text as a C string.
    const auto* nul = size ? static_cast<const char*>(std::memchr(utf8, 0, size)) : nullptr;
    const std::size_t likeSize = nul ? static_cast<std::size_t>(nul - utf8) : size;
    m_folded.resize(likeSize);
    std::transform(utf8, utf8 + likeSize, m_folded.begin(), asciiLower);
  }
  for (const Word& w : m_words) {
    if (w.like ? holds(m_folded.data(), m_folded.size(), w.bytes) : holds(utf8, size, w.bytes)) return true;
  }
  return false;
}
