#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One block of a guide page as the guide view draws it. Inline text is rich text made by
// the parser itself (escaped text, links, emphasis), never raw HTML of the document.
struct AppDocBlock {
  enum class Kind { heading, paragraph, listItem, image, code, rule, table };
  Kind kind = Kind::paragraph;
  // Heading level (1..6); for list items the nesting depth (1 outermost).
  int level = 0;
  QString html;
  // Headings: the heading's text as the contents list shows it and "toc://" names it.
  QString plain;
  // List items: "•" or the item's number with its delimiter ("3.").
  QString marker;
  // Pictures: the source as written and the alt text.
  QString imageSource;
  QString imageAlt;
  bool quoted = false;
};

// A place in the guide: a page and a block of that page, both from 0.
struct AppDocPosition {
  int page = 0;
  int block = 0;
  friend bool operator==(const AppDocPosition&, const AppDocPosition&) = default;
};

struct AppDocEntry {
  QString text;
  int level = 1;
  AppDocPosition position;
};

// A guide document split into pages at its level-1 headings (what comes before the first
// one is the first page), with one contents entry per heading. A comment line
// "<!-- doc:NAME -->" marks the block after it as the start of entry point NAME, so each
// language's guide places its own entry points.
class AppDocDocument {
public:
  // GitHub-flavoured Markdown (tables, strike-through, task lists, autolinks).
  static AppDocDocument parse(const QString& markdown);

  [[nodiscard]] const QList<QList<AppDocBlock>>& pages() const { return m_pages; }
  [[nodiscard]] const QList<AppDocEntry>& contents() const { return m_contents; }
  // The start of an entry point; the beginning of the guide for "normal" and for a name
  // the document does not mark.
  [[nodiscard]] AppDocPosition startOf(const QString& docType) const;
  // The first contents entry whose heading text is exactly this.
  [[nodiscard]] std::optional<AppDocPosition> entryNamed(const QString& text) const;

  // A picture's width from its alt text: the alt read as a decimal number times 1.2 when
  // above 0; 0 (the picture's own size) otherwise.
  static double imageWidthFor(const QString& alt);

private:
  friend class AppDocBuilder;
  QList<QList<AppDocBlock>> m_pages{{}};
  QList<AppDocEntry> m_contents;
  QHash<QString, AppDocPosition> m_marks;
};
