/*
 * Backs the developer hub: it formats read-outs, flips stored switches, edits the API base
 * override, raises test errors and opens pages by name. Stored values are not cached here; getters
 * ask the ports each time, so a change shows once the changed signal makes QML read them again.
 * Writes that take time run as detached coroutines holding guarded pointers, because the page or
 * the ports may go away before they finish.
 */
#include "pager/dev/dev_page_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
QString boolText(bool v) { return v ? u"true"_s : u"false"_s; }

// The co_return is never reached, but it makes this a coroutine: the exception is then stored in
// the returned task rather than thrown at the caller.
QCoro::Task<void> failWith(QString message) {
  throw std::runtime_error(message.toStdString());
  co_return;
}

// The hub's pages by name; an empty path is a page still to come.
struct DevPageEntry {
  const char16_t* name;
  const char16_t* path;
};
constexpr DevPageEntry kPages[] = {
    {u"textField", u"pager/dev/TextFieldTestPager.qml"},
    {u"snackBar", u"pager/dev/SnackBarDebugPage.qml"},
    {u"failing", u"pager/dev/FailingWidgetPage.qml"},
    {u"design", u"pager/dev/DesignTemplatePager.qml"},
    {u"database", u"pager/dev/DatabaseBrowserPage.qml"},
    {u"signIn", u"pager/login/HomeLoginPage.qml"},
    {u"timing", u"pager/dev/TimeoutPager.qml"},
    {u"symbols", u"pager/dev/SymbolsIconTestPager.qml"},
    {u"v1", u"pager/dev/V1TestPage.qml"},
    {u"ruleTest", u"pager/output_test/OutputTestPage.qml"},
    {u"compressionQueue", u"pager/dev/ImageCompressionDebugPage.qml"},
    {u"crashReport", u"pager/dev/CrashReportValidationPage.qml"},
};
}  // namespace

DevPageLogic::DevPageLogic(QObject* parent) : QObject(parent) {}

QString DevPageLogic::supDebugLabel() const {
  // Without ports this reads false, while the compression label reads true, matching that switch's
  // default when nothing is stored.
  return u"supDebug="_s + boolText(m_ports && m_ports->supDebug());
}

QString DevPageLogic::compressionLabel() const {
  return u"图片压缩="_s + boolText(!m_ports || m_ports->compressionEnabled());
}

// An absent override and a stored empty one both give an empty string here, as the field needs a
// text; debugUrlLine keeps them apart by writing "null" for the absent one.
QString DevPageLogic::debugUrl() const { return m_ports ? m_ports->debugUrl().value_or(QString()) : QString(); }

QString DevPageLogic::debugUrlLine() const {
  const std::optional<QString> stored = m_ports ? m_ports->debugUrl() : std::nullopt;
  return u"debugUrl="_s + stored.value_or(u"null"_s);
}

QStringList DevPageLogic::configurationLines() const {
  if (!m_ports) return {};
  const DevHubPorts::Configuration c = m_ports->configuration();
  return {u"域名="_s + c.apiBaseUrl, u"isRelease="_s + boolText(c.isRelease)};
}

QStringList DevPageLogic::placeLines() const {
  if (!m_ports) return {};
  QStringList lines{u"locale="_s + m_ports->locale(), u"platform locale="_s + m_ports->platformLocale(),
                    u"language type="_s + m_ports->languageType()};
  lines << m_ports->folderLines();
  return lines;
}

// Whole numbers below 1e15 get one decimal, so 24 gives "24.0". Everything else takes Qt's default
// format with six significant digits: 23.5 stays "23.5" and 1234.5678 becomes "1234.57".
// Infinities and NaN go that way too.
QString DevPageLogic::decimalText(qreal value) {
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
    return QString::number(value, 'f', 1);
  return QString::number(value);
}

QString DevPageLogic::screenLine(qreal width, qreal height, qreal textScale) const {
  return u"width="_s + decimalText(width) + u" height="_s + decimalText(height) + u" extScaleFactor="_s + decimalText(textScale);
}

QString DevPageLogic::insetsText(qreal top, qreal bottom, qreal right, qreal left) const {
  return u"padding.top="_s + decimalText(top) + u" \npadding.bottom="_s + decimalText(bottom) + u"\npadding.right="_s +
         decimalText(right) + u" \npadding.left="_s + decimalText(left);
}

void DevPageLogic::firstFrame() {
  if (!m_ports) return;
  const DevHubPorts::Configuration c = m_ports->configuration();
  // Kept in a member, unlike the other read-outs, so the text stays empty until the first frame
  // has called this.
  m_buildText = u"buildNumber="_s + QString::number(c.buildNumber) + u"  vName="_s + c.versionName;
  Q_EMIT changed();
}

void DevPageLogic::toggleSupDebug() {
  if (!m_ports) return;
  m_ports->setSupDebug(!m_ports->supDebug());
  Q_EMIT changed();
}

void DevPageLogic::toggleCompression() { runDetached(toggleCompressionTask()); }

QCoro::Task<void> DevPageLogic::toggleCompressionTask() {
  QPointer<DevPageLogic> self = this;
  QPointer<DevHubPorts> ports = m_ports;
  if (!ports) co_return;
  // The new value is the opposite of what is stored at this moment, not of what the label last
  // showed.
  auto change = ports->setCompressionEnabled(!ports->compressionEnabled());
  co_await std::move(change);
  // Signalled only after the write has finished, so the label reads the new value; if the page is
  // gone, the switch has still been changed.
  if (self) Q_EMIT self->changed();
}

void DevPageLogic::proxyEdited(const QString& text) {
  if (!m_ports) return;
  QPointer<DevHubPorts> ports = m_ports;
  // In this order, and without a redraw: the field keeps its caret.
  runDetached([](QPointer<DevHubPorts> ports, QString text) -> QCoro::Task<void> {
    if (!ports) co_return;
    // An emptied field stores an empty string and does not remove the key; only clearProxy passes
    // none. The switch written next is then off, since it follows whether the text is empty.
    auto url = ports->setDebugUrl(text);
    co_await std::move(url);
    if (!ports) co_return;
    auto proxy = ports->setOpenProxy(!text.isEmpty());
    co_await std::move(proxy);
  }(ports, text));
}

void DevPageLogic::presetProxy() {
  if (!m_ports) return;
  // The pointers and the base are passed as parameters, not captured: a coroutine copies its
  // parameters into its own frame, while captures would die with the temporary lambda at the first
  // suspension. The proxy switch is left as it is, here and in clearProxy.
  runDetached([](QPointer<DevPageLogic> self, QPointer<DevHubPorts> ports, QString base) -> QCoro::Task<void> {
    if (!ports) co_return;
    auto url = ports->setDebugUrl(base);
    co_await std::move(url);
    if (self) Q_EMIT self->changed();
  }(this, m_ports, m_ports->configuration().apiBaseUrl));
}

void DevPageLogic::clearProxy() {
  if (!m_ports) return;
  runDetached([](QPointer<DevPageLogic> self, QPointer<DevHubPorts> ports) -> QCoro::Task<void> {
    if (!ports) co_return;
    auto url = ports->setDebugUrl(std::nullopt);
    co_await std::move(url);
    if (self) Q_EMIT self->changed();
  }(this, m_ports));
}

void DevPageLogic::writeTestLogs() {
  if (!m_ports) return;
  m_ports->log(DevHubPorts::LogLevel::verbose, u"v打开外部网页"_s);
  m_ports->log(DevHubPorts::LogLevel::info, u"i打开外部网页"_s);
  m_ports->log(DevHubPorts::LogLevel::error, u"e打开外部网页"_s);
  m_ports->log(DevHubPorts::LogLevel::warning, u"w打开外部网页"_s);
}

void DevPageLogic::reportManualError() {
  if (m_ports) m_ports->log(DevHubPorts::LogLevel::error, u"上报手动错误"_s);
}

// The message is taken by value in failWith, so the task owns its text.
void DevPageLogic::raiseTestError(const QString& message) { runDetached(failWith(message)); }

void DevPageLogic::openInternalPage() {
  if (m_ports) m_ports->openWebView(m_ports->configuration().internalPage);
}

// An unknown name gives an empty URL, which openPage ignores. A known name with an empty path
// gives the coming-soon page instead, so a page can be listed before it exists.
QUrl DevPageLogic::pageUrl(const QString& name) {
  for (const DevPageEntry& e : kPages) {
    if (name != QStringView(e.name)) continue;
    const QString path = QString::fromUtf16(e.path);
    return path.isEmpty() ? AppPage::comingSoonPage() : AppPage::modulePage(path);
  }
  return {};
}

void DevPageLogic::openPage(const QString& name) {
  const QUrl url = pageUrl(name);
  if (!m_navigator || url.isEmpty()) return;
  // The sign-in page in its start mode: a sign-in replaces every page with the main window.
  if (name == u"signIn")
    m_navigator->openPage(url, {{u"openMainOnSuccess"_s, true}});
  else
    m_navigator->openPage(url, {{u"routeName"_s, name}});
}
