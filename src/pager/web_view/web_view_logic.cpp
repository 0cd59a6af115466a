#include "web_view_logic.h"

#include "base/util/url_launcher.h"

#include <QUrl>

using namespace Qt::StringLiterals;

void WebViewLogic::setRouteArguments(const QVariantMap& arguments) {
  m_arguments = arguments;
  m_address = QUrl::fromPercentEncoding(arguments.value(u"uri"_s).toString().toUtf8());
  Q_EMIT changed();
}

QString WebViewLogic::title() const { return m_arguments.value(u"title"_s).toString(); }

bool WebViewLogic::isOpenable() const { return IUrlLauncher::openableLink(m_address).has_value(); }

bool WebViewLogic::openInBrowser() const { return IUrlLauncher::get()->openLink(m_address); }
