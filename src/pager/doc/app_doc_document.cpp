/*
 * Parses Markdown with md4c into pages of blocks and answers lookups on the result. parse() gives
 * md4c a builder as user data, and the enter, leave and text callbacks fill one open block at a
 * time until flush() or push() moves it to the last page. The builder writes straight into the
 * document's private lists, so pages, contents and marks grow together. finish() has to run after
 * md_parse(), as it stores a block that is still open and drops an empty last page.
 */
#include "pager/doc/app_doc_document.h"

#include <md4c.h>

#include <QRegularExpression>

#include <cmath>
#include <QTextDocumentFragment>

using namespace Qt::StringLiterals;

namespace {

QString fromMd(const MD_CHAR* text, MD_SIZE size) { return QString::fromUtf8(text, qsizetype(size)); }
QString attribute(const MD_ATTRIBUTE& a) { return a.text ? fromMd(a.text, a.size) : QString(); }

bool isEntity(const QString& text) {
  // Matches a whole entity, such as "&#39;" or "&#x27;". text() puts a match into the HTML
  // unescaped, so anything that is not exactly one entity has to fail here.
  static const QRegularExpression entity(u"^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});$"_s);
  return entity.match(text).hasMatch();
}

}  // namespace

// Turns md4c's callbacks into blocks and pages.
class AppDocBuilder {
public:
  explicit AppDocBuilder(AppDocDocument& doc) : m_doc(doc) {}

  int enterBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_DOC: break;
      // A depth rather than a flag, so that leaving an inner quote keeps the blocks of the outer
      // one quoted.
      case MD_BLOCK_QUOTE: ++m_quote; break;
      case MD_BLOCK_UL: m_lists.append({false, 0, QString()}); break;
      case MD_BLOCK_OL: {
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        // Numbering starts at the number written in the source: a list that begins with "3." gives
        // "3.", "4.", "5.".
        m_lists.append({true, int(d->start), QString(QChar::fromLatin1(d->mark_delimiter))});
        break;
      }
      case MD_BLOCK_LI: {
        // Stores the parent item's text before a nested item opens, so the parent comes first on
        // the page.
        flush();
        const auto* d = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        open(AppDocBlock::Kind::listItem, int(m_lists.size()));
        if (d->is_task) {
          m_block.marker = d->task_mark == ' ' ? u"☐"_s : u"☑"_s;
        } else if (!m_lists.isEmpty() && m_lists.last().ordered) {
          m_block.marker = QString::number(m_lists.last().next++) + m_lists.last().delimiter;
        } else {
          m_block.marker = u"•"_s;
        }
        break;
      }
      case MD_BLOCK_HR:
        flush();
        open(AppDocBlock::Kind::rule, 0);
        m_block.html = u"-"_s;  // keeps the rule when flushed
        flush();
        break;
      case MD_BLOCK_H: {
        flush();
        const unsigned level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
        // The flush above has already stored what came before, so the test sees the real end of
        // the page. A document that begins with a level-1 heading gets no blank page in front of
        // it.
        if (level == 1 && !m_doc.m_pages.last().isEmpty()) m_doc.m_pages.append(QList<AppDocBlock>());
        open(AppDocBlock::Kind::heading, int(level));
        break;
      }
      case MD_BLOCK_CODE: flush(); open(AppDocBlock::Kind::code, 0); m_inCode = true; break;
      case MD_BLOCK_HTML: m_html.clear(); m_inHtml = true; break;
      case MD_BLOCK_P:
        // Paragraphs inside a list item stay in the item's block, separated by a line break, so
        // the item keeps one marker.
        if (m_isOpen && m_block.kind == AppDocBlock::Kind::listItem) {
          if (!m_block.html.isEmpty()) m_block.html += u"<br/>"_s;
        } else {
          flush();
          open(AppDocBlock::Kind::paragraph, 0);
        }
        break;
      case MD_BLOCK_TABLE: flush(); open(AppDocBlock::Kind::table, 0); m_block.html = u"<table cellpadding=\"4\">"_s; break;
      case MD_BLOCK_THEAD: case MD_BLOCK_TBODY: break;
      case MD_BLOCK_TR: m_block.html += u"<tr>"_s; break;
      case MD_BLOCK_TH: m_block.html += u"<th>"_s; break;
      case MD_BLOCK_TD: m_block.html += u"<td>"_s; break;
    }
    return 0;
  }

  int leaveBlock(MD_BLOCKTYPE type) {
    switch (type) {
      case MD_BLOCK_QUOTE: --m_quote; break;
      case MD_BLOCK_UL: case MD_BLOCK_OL: if (!m_lists.isEmpty()) m_lists.removeLast(); break;
      // An item that a nested list has already ended is no longer open, and flush() then does
      // nothing.
      case MD_BLOCK_LI: case MD_BLOCK_H: case MD_BLOCK_TABLE: flush(); break;
      case MD_BLOCK_P:
        if (!(m_isOpen && m_block.kind == AppDocBlock::Kind::listItem)) flush();
        break;
      case MD_BLOCK_CODE: m_inCode = false; flush(); break;
      case MD_BLOCK_HTML: {
        m_inHtml = false;
        static const QRegularExpression mark(u"<!--\\s*doc:([A-Za-z0-9_]+)\\s*-->"_s);
        // One HTML block may hold several marks. Their names wait until push() stores the next
        // block and so knows the position they stand for.
        auto it = mark.globalMatch(m_html);
        while (it.hasNext()) m_pendingMarks.append(it.next().captured(1));
        break;
      }
      case MD_BLOCK_TR: m_block.html += u"</tr>"_s; break;
      case MD_BLOCK_TH: m_block.html += u"</th>"_s; break;
      case MD_BLOCK_TD: m_block.html += u"</td>"_s; break;
      default: break;
    }
    return 0;
  }

  int enterSpan(MD_SPANTYPE type, void* detail) {
    // Formatting inside a picture's alt text writes no tags; only nested pictures are counted, to
    // find the end of the outer one.
    if (m_image > 0) {
      if (type == MD_SPAN_IMG) ++m_image;
      return 0;
    }
    switch (type) {
      case MD_SPAN_EM: m_block.html += u"<i>"_s; break;
      case MD_SPAN_STRONG: m_block.html += u"<b>"_s; break;
      case MD_SPAN_CODE: m_block.html += u"<code>"_s; break;
      case MD_SPAN_DEL: m_block.html += u"<s>"_s; break;
      case MD_SPAN_U: m_block.html += u"<u>"_s; break;
      case MD_SPAN_A: {
        const auto* d = static_cast<MD_SPAN_A_DETAIL*>(detail);
        m_block.html += u"<a href=\""_s + attribute(d->href).toHtmlEscaped() + u"\">"_s;
        break;
      }
      case MD_SPAN_IMG: {
        // A picture is a block of its own: the text before it ends its block, the text
        // after it goes on in a new one of the same kind.
        const auto* d = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
        m_resume = m_isOpen ? m_block.kind : AppDocBlock::Kind::paragraph;
        m_resumeLevel = m_block.level;
        flush();
        m_imageSource = attribute(d->src);
        m_imageAlt.clear();
        m_image = 1;
        break;
      }
      default: break;
    }
    return 0;
  }

  int leaveSpan(MD_SPANTYPE type) {
    if (m_image > 0) {
      if (type != MD_SPAN_IMG) return 0;
      if (--m_image > 0) return 0;
      open(AppDocBlock::Kind::image, 0);
      m_block.imageSource = m_imageSource;
      m_block.imageAlt = m_imageAlt.trimmed();
      m_block.html = m_imageAlt.toHtmlEscaped();
      // push() and not flush(), which would drop a picture whose alt text is empty.
      push();
      // An item goes on as a paragraph: flush() keeps even an empty list item, so a picture at the
      // item's end would leave a blank one behind it.
      open(m_resume == AppDocBlock::Kind::listItem ? AppDocBlock::Kind::paragraph : m_resume, m_resumeLevel);
      return 0;
    }
    switch (type) {
      case MD_SPAN_EM: m_block.html += u"</i>"_s; break;
      case MD_SPAN_STRONG: m_block.html += u"</b>"_s; break;
      case MD_SPAN_CODE: m_block.html += u"</code>"_s; break;
      case MD_SPAN_DEL: m_block.html += u"</s>"_s; break;
      case MD_SPAN_U: m_block.html += u"</u>"_s; break;
      case MD_SPAN_A: m_block.html += u"</a>"_s; break;
      default: break;
    }
    return 0;
  }

  int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
    const QString t = fromMd(text, size);
    if (m_inHtml) {
      m_html += t;
      return 0;
    }
    if (m_image > 0) {
      if (type == MD_TEXT_NORMAL || type == MD_TEXT_CODE) m_imageAlt += t;
      else if (type == MD_TEXT_ENTITY && isEntity(t)) m_imageAlt += QTextDocumentFragment::fromHtml(t).toPlainText();
      else if (type == MD_TEXT_SOFTBR || type == MD_TEXT_BR) m_imageAlt += u' ';
      return 0;
    }
    // After a flush m_block still holds the old content, so text that meets no open block starts a
    // fresh paragraph.
    if (!m_isOpen) open(AppDocBlock::Kind::paragraph, 0);
    if (m_inCode) {
      // Code stays unescaped in plain and leaves html empty, which is why flush() tests plain for
      // this kind.
      m_block.plain += t;
      return 0;
    }
    switch (type) {
      case MD_TEXT_NORMAL: case MD_TEXT_CODE:
        m_block.html += t.toHtmlEscaped();
        m_block.plain += t;
        break;
      case MD_TEXT_ENTITY:
        if (isEntity(t)) {
          // Already HTML, so escaping it again would show the entity's code. The plain text gets
          // the decoded character, because headings are looked up by what the reader sees.
          m_block.html += t;
          m_block.plain += QTextDocumentFragment::fromHtml(t).toPlainText();
        }
        break;
      case MD_TEXT_NULLCHAR: m_block.html += QChar(0xFFFD); break;
      case MD_TEXT_BR: m_block.html += u"<br/>"_s; m_block.plain += u' '; break;
      case MD_TEXT_SOFTBR: m_block.html += u' '; m_block.plain += u' '; break;
      default: break;  // inline HTML and formulas are not shown
    }
    return 0;
  }

  void finish() {
    flush();
    // A closing level-1 heading without text opens a page but stores no block. The size test keeps
    // at least one page.
    if (m_doc.m_pages.size() > 1 && m_doc.m_pages.last().isEmpty()) m_doc.m_pages.removeLast();
  }

private:
  struct List {
    bool ordered;
    int next;
    QString delimiter;
  };

  // Throws away what m_block holds, so callers flush first or know that no block is open.
  void open(AppDocBlock::Kind kind, int level) {
    m_block = AppDocBlock();
    m_block.kind = kind;
    m_block.level = level;
    m_block.quoted = m_quote > 0;
    m_isOpen = true;
  }

  // Stores the open block if it has content. Blank paragraphs are dropped, while an empty list
  // item stays for its marker.
  void flush() {
    if (!m_isOpen) return;
    if (m_block.kind == AppDocBlock::Kind::table) m_block.html += u"</table>"_s;
    if (m_block.kind == AppDocBlock::Kind::code) {
      if (m_block.plain.endsWith(u'\n')) m_block.plain.chop(1);
      if (!m_block.plain.isEmpty()) push();
    } else if (!m_block.html.trimmed().isEmpty() || m_block.kind == AppDocBlock::Kind::listItem) {
      push();
    }
    m_isOpen = false;
  }

  void push() {
    QList<AppDocBlock>& page = m_doc.m_pages.last();
    // The index the block gets by the append below, so it is taken first: the third block of the
    // second page is {1, 2}.
    const AppDocPosition at{int(m_doc.m_pages.size() - 1), int(page.size())};
    if (m_block.kind == AppDocBlock::Kind::heading) {
      // Runs of blanks become one, as entryNamed() compares the heading text exactly.
      m_block.plain = m_block.plain.simplified();
      m_doc.m_contents.append({m_block.plain, m_block.level, at});
    } else if (m_block.kind != AppDocBlock::Kind::code) {
      m_block.plain.clear();
    }
    // A name that is marked twice keeps its first position.
    for (const QString& name : std::as_const(m_pendingMarks))
      if (!m_doc.m_marks.contains(name)) m_doc.m_marks.insert(name, at);
    m_pendingMarks.clear();
    page.append(m_block);
    m_isOpen = false;
  }

  AppDocDocument& m_doc;
  AppDocBlock m_block;
  bool m_isOpen = false;
  int m_quote = 0;
  QList<List> m_lists;
  bool m_inCode = false;
  bool m_inHtml = false;
  QString m_html;
  QStringList m_pendingMarks;
  int m_image = 0;
  QString m_imageSource, m_imageAlt;
  AppDocBlock::Kind m_resume = AppDocBlock::Kind::paragraph;
  int m_resumeLevel = 0;
};

AppDocDocument AppDocDocument::parse(const QString& markdown) {
  AppDocDocument doc;
  AppDocBuilder builder(doc);
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEAUTOLINKS;
  parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<AppDocBuilder*>(u)->enterBlock(t, d); };
  parser.leave_block = [](MD_BLOCKTYPE t, void*, void* u) { return static_cast<AppDocBuilder*>(u)->leaveBlock(t); };
  parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<AppDocBuilder*>(u)->enterSpan(t, d); };
  parser.leave_span = [](MD_SPANTYPE t, void*, void* u) { return static_cast<AppDocBuilder*>(u)->leaveSpan(t); };
  parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
    return static_cast<AppDocBuilder*>(u)->text(t, s, n);
  };
  // md4c counts bytes, so the size comes from the UTF-8 form and not from the QString.
  const QByteArray utf8 = markdown.toUtf8();
  md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
  builder.finish();
  return doc;
}

AppDocPosition AppDocDocument::startOf(const QString& docType) const {
  // Answered before the marks are looked up, so a mark named "normal" has no effect.
  if (docType == u"normal"_s) return {};
  return m_marks.value(docType, AppDocPosition{});
}

std::optional<AppDocPosition> AppDocDocument::entryNamed(const QString& text) const {
  for (const AppDocEntry& entry : m_contents)
    if (entry.text == text) return entry.position;
  return std::nullopt;
}

double AppDocDocument::imageWidthFor(const QString& alt) {
  bool ok = false;
  const double value = alt.trimmed().toDouble(&ok);
  // "200" gives 240, while "photo", "-5" and "inf" give 0.
  return ok && value > 0 && std::isfinite(value) ? value * 1.2 : 0;
}
