/*
 * Stores the terms as a trie of case-folded UTF-16 units and walks it from one text position after
 * another. The constructor and findAll() both fold each unit and form the same child key, so a
 * change to either must be made on both sides.
 */
#include "term_matcher.h"

#include <QChar>

TermMatcher::TermMatcher(const QStringList& terms) {
  m_nodes.push_back({});
  for (int index = 0; index < terms.size(); ++index) {
    const QString& term = terms.at(index);
    if (term.isEmpty()) continue;
    int node = 0;
    for (const QChar c : term) {
      // The unit fills the low 16 bits, so keys of different nodes cannot collide: node 2 with 'a'
      // (0x61) gives 0x20061.
      const quint64 key = (static_cast<quint64>(node) << 16) | fold(c.unicode());
      const auto found = m_children.find(key);
      if (found != m_children.end()) {
        node = found->second;
      } else {
        m_nodes.push_back({});
        const int created = static_cast<int>(m_nodes.size() - 1);
        m_children.emplace(key, created);
        node = created;
      }
    }
    // A repeated term keeps the place of its first listing.
    if (m_nodes[node].term == kNoTerm) {
      // The index counts skipped empty terms too: in {"", "egg"}, "egg" has index 1.
      m_nodes[node].term = index;
      m_nodes[node].termLength = static_cast<int>(term.size());
    }
    ++m_termCount;
  }
}

char16_t TermMatcher::fold(char16_t unit) {
  // Surrogates are left alone: folding one half on its own would not be meaningful.
  if (QChar::isSurrogate(unit)) return unit;
  const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(unit));
  return folded <= 0xFFFF ? static_cast<char16_t>(folded) : unit;
}

int TermMatcher::child(int node, char16_t unit) const {
  const auto found = m_children.find((static_cast<quint64>(node) << 16) | unit);
  return found == m_children.end() ? -1 : found->second;
}

QList<TermMatcher::Match> TermMatcher::findAll(QStringView text) const {
  QList<Match> matches;
  if (m_termCount == 0) return matches;
  const qsizetype size = text.size();
  qsizetype start = 0;
  while (start < size) {
    Match best;
    int node = 0;
    for (qsizetype i = start; i < size; ++i) {
      node = child(node, fold(text.at(i).unicode()));
      if (node < 0) break;
      const Node& n = m_nodes[node];
      // The walk goes on after a hit, as a longer term may be listed earlier. On "egg tart", the
      // list {"egg tart", "egg"} first hits index 1, then replaces it with index 0.
      if (n.term != kNoTerm && (best.termIndex == kNoTerm || n.term < best.termIndex)) {
        best = {start, n.termLength, n.term};
      }
    }
    if (best.termIndex != kNoTerm) {
      matches.append(best);
      // Empty terms are never stored, so the length is at least 1 and the loop advances.
      start += best.length;
    } else {
      ++start;
    }
  }
  return matches;
}
