#include "data/db/search/search_text_match.h"

#include <algorithm>
#include <cstring>

namespace {
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool holds(const char* text, std::size_t size, const std::string& word) {
  if (word.empty()) return true;
  return ::memmem(text, size, word.data(), word.size()) != nullptr;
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
