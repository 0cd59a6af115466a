#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <unordered_map>
#include <vector>

// Finds the listed terms in a text without regard to case, built once per term list. Case is
// folded one UTF-16 unit at a time, so a match's position and length in the folded text are
// its position and length in the original. At each place the earliest start wins; of the
// terms starting there, the one listed first wins (even when shorter).
class TermMatcher {
public:
  struct Match {
    qsizetype start = 0;
    qsizetype length = 0;
    int termIndex = -1;
    bool operator==(const Match&) const = default;
  };

  TermMatcher() = default;
  explicit TermMatcher(const QStringList& terms);

  [[nodiscard]] bool isEmpty() const { return m_termCount == 0; }
  // Non-overlapping matches from the start of the text, left to right.
  [[nodiscard]] QList<Match> findAll(QStringView text) const;

  [[nodiscard]] static char16_t fold(char16_t unit);

private:
  static constexpr int kNoTerm = -1;
  struct Node {
    int term = kNoTerm;  // the first listed term ending here
    int termLength = 0;
  };
  [[nodiscard]] int child(int node, char16_t unit) const;

  std::vector<Node> m_nodes;
  // (node << 16 | folded unit) → child node: one flat table keeps the trie compact.
  std::unordered_map<quint64, int> m_children;
  int m_termCount = 0;
};
