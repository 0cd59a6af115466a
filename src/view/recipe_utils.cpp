/*
 * Measures recipe text and uses the widths to decide whether two ingredient lines share a row and
 * how much room an amount gets. The layout functions take the measuring function as a parameter,
 * so a caching one can replace the default; measuredWidth and WidthCache both end in
 * widestLineWidth and give the same unscaled width.
 */
#include "view/recipe_utils.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace recipe_utils {

namespace {
constexpr int kMaxLines = 29;
constexpr double kPadding = 24;
constexpr double kAmountGap = 16;
constexpr double kButton = 16;
constexpr double kCheckBox = 48;

// Padding counts even without a name, the gap only with an amount: name 100 and amount 40 give 100
// + 24 + 16 + 40 = 180.
double lineWidth(const QString& name, const QString& amount, const QFont& nameStyle, const QFont& amountStyle,
                 const MeasureWidth& measure) {
  double a = name.isEmpty() ? kPadding : measure(name, nameStyle) + kPadding;
  if (!amount.isEmpty()) a += kAmountGap + measure(amount, amountStyle);
  return a;
}
}  // namespace

QSizeF boundingTextSize(const QString& text, const QFont& style, double textScale) {
  if (text.isEmpty()) return {0, 0};
  const QFontMetricsF metrics(style);
  const auto lines = std::min<qsizetype>(text.count(QLatin1Char('\n')) + 1, kMaxLines);
  // The last line adds its height, not a full line step: three lines with spacing 20 and height 18
  // make 2 * 20 + 18 = 58.
  const double height = metrics.lineSpacing() * static_cast<double>(lines - 1) + metrics.height();
  return {widestLineWidth(text, metrics) * textScale, height * textScale};
}

double widestLineWidth(const QString& text, const QFontMetricsF& metrics) {
  if (text.isEmpty()) return 0;
  // Most texts are one line: measured without making a list of their lines.
  if (!text.contains(QLatin1Char('\n'))) return metrics.horizontalAdvance(text);
  QStringList lines = text.split(QLatin1Char('\n'));
  // Lines past the limit are left out of the width too, matching the height in boundingTextSize.
  if (lines.size() > kMaxLines) lines.resize(kMaxLines);
  double width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  return width;
}

double WidthCache::operator()(const QString& text, const QFont& style) {
  auto font = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const Font& f) { return f.font == style; });
  // Inserting may move the vector's storage, so the iterator is taken anew from insert(). Entries
  // are never dropped while the cache lives.
  if (font == m_fonts.end()) font = m_fonts.insert(m_fonts.end(), Font{style, QFontMetricsF(style), {}});
  const auto known = font->widths.constFind(text);
  if (known != font->widths.constEnd()) return *known;
  const double width = widestLineWidth(text, font->metrics);
  font->widths.insert(text, width);
  return width;
}

double digitLineHeight(const QFont& style, double textScale) {
  return boundingTextSize(u"11"_s, style, textScale).height();
}

double measuredWidth(const QString& text, const QFont& style) { return boundingTextSize(text, style).width(); }

double getFoodListProportionMaxWidth(const QString& name, const QString& amount, const QFont& nameStyle,
                                     const QFont& amountStyle, double width, const MeasureWidth& measure) {
  const double n = name.isEmpty() ? kPadding : measure(name, nameStyle) + kPadding;
  const double m = amount.isEmpty() ? kPadding : measure(amount, amountStyle) + kPadding;
  const double h = width / 2;
  // At width 300 the half is 150. Padded widths of 224 for the name and 64 for the amount give 64;
  // 84 and 224 give 300 - 84 = 216. When both fit their half, or neither does, the result is 150.
  if (n > h && m <= h) return m;
  if (n <= h && m > h) return width - n;
  return h;
}

bool isSingleLineFood(const QString& name1, const QString& amount1, const QString& name2, const QString& amount2,
                      bool withButton, double width, const QFont& nameStyle, const QFont& amountStyle, bool isCheckBox,
                      const MeasureWidth& measure) {
  double a = lineWidth(name1, amount1, nameStyle, amountStyle, measure);
  double b = lineWidth(name2, amount2, nameStyle, amountStyle, measure);
  if (withButton) {
    a += kButton;
    b += kButton;
  }
  if (isCheckBox) {
    a += kCheckBox;
    b += kCheckBox;
  }
  // Each line must fit its own half: at width 400, lines of 180 and 210 give true although they
  // total 390, while exactly 200 still fits.
  return a > width / 2 || b > width / 2 || a + b > width;
}

}  // namespace recipe_utils
