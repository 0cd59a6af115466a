#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// Whether a stored UTF-8 text holds any of the search words, decided in memory exactly as the
// search's SQL text filter decides it: a word with an ASCII letter matches like an escaped
// `LIKE '%word%'` (ASCII letters in either case, the text read up to its first NUL), any
// other word like `instr(text, word) > 0`; an absent text matches nothing. For valid UTF-8,
// comparing bytes finds the same places as SQLite's character-wise comparison.
class SearchTextMatch {
public:
  explicit SearchTextMatch(const QStringList& words);

  // False when a word holds U+0000: SQLite cuts a LIKE pattern there, which this does not
  // copy, so the SQL filter must decide.
  [[nodiscard]] bool isExact() const { return m_exact; }
  // A present text (utf8 may be null for size 0); the caller takes an absent one as no match.
  // A BLOB value is matched only by the instr words: this SQLite is built so that LIKE never
  // matches a BLOB (LIKE_DOESNT_MATCH_BLOBS), and instr compares its bytes like text.
  [[nodiscard]] bool matches(const char* utf8, std::size_t size, bool blob = false) const;
  [[nodiscard]] bool matches(std::string_view utf8) const { return matches(utf8.data(), utf8.size()); }

  // The test the SQL filter uses for this word: LIKE (true) or instr.
  static bool usesLike(const QString& word);

private:
  struct Word {
    std::string bytes;  // lower-cased ASCII for LIKE words
    bool like = false;
  };
  std::vector<Word> m_words;
  bool m_anyLike = false;
  bool m_exact = true;
};
