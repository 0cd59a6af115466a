#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A selector that the CSS engine rejects; rules report it as an invalid rule.
class HtmlSelectorError : public std::runtime_error {
public:
  explicit HtmlSelectorError(const QString& selector)
      : std::runtime_error(QStringLiteral("Invalid CSS selector: %1").arg(selector).toStdString()),
        m_selector(selector) {}
  [[nodiscard]] const QString& selector() const { return m_selector; }

private:
  QString m_selector;
};

// One element (or other node) of an HtmlDocument; valid while the document lives.
struct HtmlNode {
  void* ptr = nullptr;
  [[nodiscard]] bool isNull() const { return ptr == nullptr; }
  bool operator==(const HtmlNode& other) const { return ptr == other.ptr; }
};

// A parsed HTML page with CSS selector queries, over the Modest parser. One document is used
// by one thread at a time; each thread keeps its own parser objects.
// The parse refuses a page beyond the limits of recipe_page_limits.h (RecipePageTooComplex) and
// stops when the deadline passes (RecipeExtractionTimeout), so every document nests at most
// kRecipePageMaxDepth deep.
class HtmlDocument {
public:
  explicit HtmlDocument(const QString& html, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
  explicit HtmlDocument(const QByteArray& utf8, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // Every element the selector matches below scope (the whole document when null), in document
  // order, scope itself excluded. HtmlSelectorError when the selector does not parse.
  [[nodiscard]] QList<HtmlNode> select(const QString& selector, HtmlNode scope = {}) const;
  [[nodiscard]] HtmlNode first(const QString& selector, HtmlNode scope = {}) const;
  [[nodiscard]] bool matchesAny(const QString& selector) const { return !first(selector).isNull(); }

  [[nodiscard]] QString textContent(HtmlNode node) const;
  // The text as a browser lays it out: elements shown as blocks, table cells and <br> start new
  // lines, so words of neighbouring blocks never run together; scripts and styles left out.
  [[nodiscard]] QString shownText(HtmlNode node) const;
  [[nodiscard]] QString innerHtml(HtmlNode node) const;
  [[nodiscard]] QString outerHtml(HtmlNode node) const;
  [[nodiscard]] std::optional<QString> attribute(HtmlNode node, const QString& name) const;
  [[nodiscard]] bool hasElementChildren(HtmlNode node) const;
  [[nodiscard]] QString tagName(HtmlNode node) const;
  // The headings (h1 to h6, and a bold line: strong or b right inside a p) and lists (ul, ol)
  // of the page in document order, found in one walk.
  [[nodiscard]] QList<HtmlNode> outline() const;
  [[nodiscard]] HtmlNode parent(HtmlNode node) const;
  [[nodiscard]] HtmlNode root() const;
  [[nodiscard]] HtmlNode body() const;
  // Takes the node with its content out of the tree.
  void remove(HtmlNode node);

  // Raises HtmlSelectorError when the selector does not parse.
  static void checkSelector(const QString& selector);

private:
  void parse(const QByteArray& utf8, QDeadlineTimer deadline);
  [[nodiscard]] int orderOf(void* node) const;

  void* m_tree = nullptr;
  mutable QHash<void*, int> m_order;
};
