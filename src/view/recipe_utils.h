#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

// Text measuring and the two measurements that decide how the recipe page lays out its
// ingredient lines (two lines side by side, or one per row).
namespace recipe_utils {

// Laid-out size of the text in the font, left to right, unbounded width, at most 29 lines,
// scaled by textScale; zero for an empty text.
QSizeF boundingTextSize(const QString& text, const QFont& style, double textScale = 1.0);
// The height of one line of digits ("11") in the font.
double digitLineHeight(const QFont& style, double textScale = 1.0);

// Width of a text in a font; the default measures with boundingTextSize.
using MeasureWidth = std::function<double(const QString& text, const QFont& style)>;
double measuredWidth(const QString& text, const QFont& style);
// The same over metrics the caller keeps.
double widestLineWidth(const QString& text, const QFontMetricsF& metrics);

// measuredWidth remembering each text's width per font, over metrics made once per font: a
// page that lays out hundreds of ingredient lines measures each name and amount once.
class WidthCache {
public:
  double operator()(const QString& text, const QFont& style);

private:
  struct Font {
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, double> widths;
  };
  std::vector<Font> m_fonts;
};

// The width left for the amount of one ingredient line.
double getFoodListProportionMaxWidth(const QString& name, const QString& amount, const QFont& nameStyle,
                                     const QFont& amountStyle, double width,
                                     const MeasureWidth& measure = measuredWidth);
// True when two ingredient lines cannot share one row of the given width.
bool isSingleLineFood(const QString& name1, const QString& amount1, const QString& name2, const QString& amount2,
                      bool withButton, double width, const QFont& nameStyle, const QFont& amountStyle,
                      bool isCheckBox = false, const MeasureWidth& measure = measuredWidth);

}  // namespace recipe_utils
