/*
 * Loads the guide, keeps the page and block on view and turns both into lists of maps for QML.
 * load() starts loadGuide(), which passes the text to setText(); that parses it, moves to the
 * entry point's start and emits the signals. Jumps by contents entry, by page and by toc link meet
 * in moveTo(), which checks the page and tells QML what changed. contents() and blocks() build
 * their lists anew on each call.
 */
#include "pager/doc/app_doc_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/url_launcher.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QString kindName(AppDocBlock::Kind kind) {
  switch (kind) {
    case AppDocBlock::Kind::heading: return u"heading"_s;
    case AppDocBlock::Kind::paragraph: return u"paragraph"_s;
    case AppDocBlock::Kind::listItem: return u"listItem"_s;
    case AppDocBlock::Kind::image: return u"image"_s;
    case AppDocBlock::Kind::code: return u"code"_s;
    case AppDocBlock::Kind::rule: return u"rule"_s;
    case AppDocBlock::Kind::table: return u"table"_s;
  }
  return u"paragraph"_s;
}
}  // namespace

QVariantList AppDocLogic::contents() const {
  QVariantList list;
  for (const AppDocEntry& e : m_doc.contents())
    list.append(QVariantMap{{u"text"_s, e.text}, {u"level"_s, e.level}, {u"page"_s, e.position.page},
                            {u"block"_s, e.position.block}});
  return list;
}

QVariantList AppDocLogic::blocks() const {
  QVariantList list;
  if (!m_loaded || m_position.page >= m_doc.pages().size()) return list;
  for (const AppDocBlock& b : m_doc.pages().at(m_position.page)) {
    list.append(QVariantMap{{u"kind"_s, kindName(b.kind)},
                            {u"level"_s, b.level},
                            {u"html"_s, b.html},
                            {u"plain"_s, b.plain},
                            {u"marker"_s, b.marker},
                            {u"source"_s, b.imageSource},
                            {u"url"_s, pictureUrl(b.imageSource)},
                            {u"width"_s, AppDocDocument::imageWidthFor(b.imageAlt)},
                            {u"quoted"_s, b.quoted}});
  }
  return list;
}

int AppDocLogic::currentEntry() const {
  int found = -1;
  const auto& entries = m_doc.contents();
  for (int i = 0; i < entries.size(); ++i) {
    // Entries stand in document order, so the last one at or above the position wins. With
    // headings at blocks 0 and 5 of a page, block 3 belongs to the first.
    const AppDocPosition& p = entries[i].position;
    if (p.page < m_position.page || (p.page == m_position.page && p.block <= m_position.block)) found = i;
  }
  return found;
}

void AppDocLogic::load() {
  // After a failed read both flags are false, so load() can be called again.
  if (m_loaded || m_loading) return;
  runDetached(loadGuide());
}

QCoro::Task<void> AppDocLogic::loadGuide() {
  QPointer<AppDocLogic> self(this);
  QPointer<InfoPorts> info = m_info;
  if (!info) co_return;
  // Set before the wait, so a second load() in the meantime starts no second read.
  m_loading = true;
  if (m_telemetry) m_telemetry->screenViewed(u"help"_s);
  QString text;
  std::optional<QString> failure;
  try {
    auto read = info->guideText();
    text = co_await std::move(read);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // The page may have been closed during the read, so no member is touched before this check, on
  // success or failure.
  if (!self) co_return;
  m_loading = false;
  if (failure) {
    if (m_telemetry) m_telemetry->error(u"app_doc_load_failed"_s, *failure, std::nullopt, false);
    m_loadError = qtTrId("抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。");
    Q_EMIT loadedChanged();
    co_return;
  }
  setText(text);
}

void AppDocLogic::setText(const QString& markdown) {
  m_doc = AppDocDocument::parse(markdown);
  m_loaded = true;
  m_loadError.clear();
  // Needs the document parsed above, because the entry point's place is looked up in its marks.
  m_position = m_doc.startOf(m_docType);
  Q_EMIT loadedChanged();
  Q_EMIT pageChanged();
  Q_EMIT positionChanged();
}

void AppDocLogic::moveTo(AppDocPosition position) {
  if (position.page < 0 || position.page >= m_doc.pages().size()) return;
  // Compared before the position is overwritten. QML reads the blocks again on pageChanged() only,
  // so a move within the page leaves them alone.
  const bool newPage = position.page != m_position.page;
  m_position = position;
  if (newPage) Q_EMIT pageChanged();
  Q_EMIT positionChanged();
}

void AppDocLogic::jumpToEntry(int index) {
  if (index < 0 || index >= m_doc.contents().size()) return;
  moveTo(m_doc.contents().at(index).position);
}

void AppDocLogic::showPage(int page) { moveTo({page, 0}); }

AppDocLogic::LinkTarget AppDocLogic::openLink(const QString& link) {
  if (link.startsWith(u'/')) {
    if (!AppPage::find(link) || !m_navigator) return LinkTarget::none;
    m_navigator->open(link);
    return LinkTarget::route;
  }
  if (link.startsWith(u"http"_s)) {
    // Only http(s) addresses with a host reach the browser ("httpx:" does not).
    if (!IUrlLauncher::openableLink(link)) return LinkTarget::none;
    return m_links && m_links->openLink(link) ? LinkTarget::web : LinkTarget::none;
  }
  if (link.startsWith(u"toc://"_s)) {
    const auto at = m_doc.entryNamed(link.mid(6));
    if (!at) return LinkTarget::none;
    moveTo(*at);
    return LinkTarget::toc;
  }
  return LinkTarget::none;
}

void AppDocLogic::openPicture(const QString& source) {
  // A source that pictureUrl() cannot resolve opens nothing; the gallery gets the source as
  // written, not the resolved address.
  if (!m_navigator || pictureUrl(source).isEmpty()) return;
  m_navigator->openPage(AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s),
                        {{u"images"_s, QStringList{source}}, {u"index"_s, 0}});
}

QString AppDocLogic::pictureUrl(const QString& source) {
  // A path with ".." could lead out of the assets folder and is not resolved as an asset.
  if (source.startsWith(u"assets/"_s) && !source.contains(u".."_s)) return u"qrc:/qt/qml/Savorlark/"_s + source;
  const QUrl url(source, QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s) && !url.host().isEmpty())
    return url.toString();
  if (source.startsWith(u'/')) return QUrl::fromLocalFile(source).toString();
  return {};
}
