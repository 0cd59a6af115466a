#pragma once

#include <QtGlobal>

// The modes a recipe detail page opens in: from storage, embedded in a plan day, or a recipe
// read from a recipe file (alone, or as an entry of the file's list).
enum class DetailsPageType { normal, planCooking, singleCookFile, listCookFile };
// The layout class of the window width: narrow below 720, middle up to below 800, wide from 800.
enum class DetailsPageSizeType { size1Mobile, size2PadH, size3PadW };

[[nodiscard]] inline bool isCookFileType(DetailsPageType type) {
  return type == DetailsPageType::singleCookFile || type == DetailsPageType::listCookFile;
}

// Left, top, right and bottom, in logical pixels.
struct DetailsInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const DetailsInsets&) const = default;
};

// What the detail page sizes by the window: the width class, base paddings, content and
// ingredient-column widths, outer and section paddings and text sizes. Made from the whole
// window (not the page's own area), made again when the window's size changes.
class DetailsPageTheme {
public:
  static constexpr double kMaxContentWidth = 1500;
  static constexpr double kMarkWidth = 4;
  static constexpr double kMarkGap = 3;
  // The plan indicator column beside an embedded plan page.
  static constexpr double kPlanIndicatorWidth = 128;

  DetailsPageTheme() = default;
  // Insets below 0 count as 0.
  DetailsPageTheme(double width, double height, DetailsInsets window = {});

  [[nodiscard]] static DetailsPageSizeType sizeTypeOf(double width);
  // (horizontal, vertical): (24, 24) below 800, (36, 24) from 800.
  [[nodiscard]] static std::pair<double, double> getBasePadding(double width);

  [[nodiscard]] double width() const { return m_width; }
  [[nodiscard]] double height() const { return m_height; }
  [[nodiscard]] DetailsPageSizeType sizeType() const { return m_sizeType; }
  [[nodiscard]] bool isNarrow() const { return m_sizeType == DetailsPageSizeType::size1Mobile; }
  [[nodiscard]] bool isWide() const { return m_sizeType == DetailsPageSizeType::size3PadW; }
  [[nodiscard]] double basePaddingH() const { return m_basePaddingH; }
  [[nodiscard]] double basePaddingV() const { return m_basePaddingV; }
  [[nodiscard]] const DetailsInsets& windowPadding() const { return m_window; }

  // True when the window's width or height is not the one this theme was made for.
  [[nodiscard]] bool update(double width, double height) const;
  [[nodiscard]] double contentWidth(DetailsPageType type) const;
  [[nodiscard]] double slideLeftBarWidth() const { return m_window.right + 48; }
  [[nodiscard]] double foodWidth(DetailsPageType type) const;
  [[nodiscard]] DetailsInsets pagerPadding(DetailsPageType type) const;
  // The plan indicator's left padding: the left inset less 16, at least 0.
  [[nodiscard]] double planIndicatorLeftPadding() const;

  [[nodiscard]] DetailsInsets mobilePadding() const { return {m_basePaddingH, m_basePaddingV, m_basePaddingH, 0}; }
  [[nodiscard]] DetailsInsets mobilePaddingExp() const {
    return {m_basePaddingH, m_basePaddingV, m_basePaddingH - 10, 0};
  }
  [[nodiscard]] DetailsInsets padLeftLayoutPadding() const {
    return {m_basePaddingH, m_basePaddingV, m_basePaddingH / 2, 0};
  }
  [[nodiscard]] DetailsInsets padRightLayoutPadding() const {
    return {m_basePaddingH / 2, m_basePaddingV, m_basePaddingH, 0};
  }
  [[nodiscard]] DetailsInsets padRightLayoutPaddingExp() const {
    return {m_basePaddingH / 2, m_basePaddingV, m_basePaddingH - 14, 0};
  }

  // Text sizes (before the text scale) of the page's styles.
  [[nodiscard]] double titleTextSize() const;
  [[nodiscard]] double subHeadTextSize() const;
  [[nodiscard]] double bodyTextSize() const;
  // Ingredient names, amounts and group headings.
  [[nodiscard]] double foodTextSize() const;

private:
  double m_width = 0;
  double m_height = 0;
  DetailsPageSizeType m_sizeType = DetailsPageSizeType::size1Mobile;
  double m_basePaddingH = 24;
  double m_basePaddingV = 24;
  DetailsInsets m_window;
};
