#include "data/info/web_address.h"

#include "base/util/url_launcher.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool WebAddress::isHttpImageUri(const std::optional<QString>& text) {
  // The same rule as the links the launcher opens: http or https with a host.
  return text && IUrlLauncher::openableLink(text->trimmed()).has_value();
}

QString WebAddress::normalizeHttpImageUri(const QString& text) { return isHttpImageUri(text) ? text.trimmed() : text; }

bool WebAddress::isWebAddress(const std::optional<QString>& text) {
  if (!text) return false;
  // \z instead of $: the address must end at the end of the text, not before a final
  // line break.
  static const QRegularExpression re(
      uR"(^((((H|h)(T|t)|(F|f))(T|t)(P|p)((S|s)?))\://)?(www.|[a-zA-Z0-9].)[a-zA-Z0-9\-\.]+\.[a-zA-Z]{2,6}(\:[0-9]{1,5})*(/(\z|[a-zA-Z0-9\.\,\;\?\'\\\+&amp;%\$#\=~_\-]+))*\z)"_s);
  return re.match(*text).hasMatch();
}

bool WebAddress::isWebPicture(const std::optional<QString>& text) { return isHttpImageUri(text) || isWebAddress(text); }
