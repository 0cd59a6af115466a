/*
 * Keeps the inputs of a grid layout next to the layout worked out from them, for QML to bind to.
 * The inputs are writable properties and the results read-only ones, so data goes one way: in
 * through a setter, out through a getter that reads m_style. Inputs and results have a notify
 * signal each, so a binding on a result reruns on layoutChanged and not merely because an input
 * was set.
 */
#pragma once

#include "recipe_grid_list_style.h"

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>

// The grid layout a RecipeGridList lays its cards out by, from its width, the wanted card
// width and the window; recomputed when any input changes.
class RecipeGridMetrics : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputsChanged)
  Q_PROPERTY(double itemWidth READ itemWidth WRITE setItemWidth NOTIFY inputsChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
  Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY inputsChanged)
  Q_PROPERTY(QFont titleMedium READ titleMedium WRITE setTitleMedium NOTIFY inputsChanged)
  Q_PROPERTY(QFont titleSmall READ titleSmall WRITE setTitleSmall NOTIFY inputsChanged)
  Q_PROPERTY(int count READ count NOTIFY layoutChanged)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY layoutChanged)
  Q_PROPERTY(double cardHeight READ cardHeight NOTIFY layoutChanged)
  Q_PROPERTY(double imageWidth READ imageWidth NOTIFY layoutChanged)
  Q_PROPERTY(double imageHeight READ imageHeight NOTIFY layoutChanged)
  Q_PROPERTY(bool nameIsTitleMedium READ nameIsTitleMedium NOTIFY layoutChanged)
public:
  explicit RecipeGridMetrics(QObject* parent = nullptr);

  [[nodiscard]] double width() const { return m_width; }
  void setWidth(double value);
  [[nodiscard]] double itemWidth() const { return m_itemWidth; }
  void setItemWidth(double value);
  [[nodiscard]] double windowWidth() const { return m_windowWidth; }
  void setWindowWidth(double value);
  [[nodiscard]] double textScale() const { return m_textScale; }
  void setTextScale(double value);
  [[nodiscard]] QFont titleMedium() const { return m_titleMedium; }
  void setTitleMedium(const QFont& font);
  [[nodiscard]] QFont titleSmall() const { return m_titleSmall; }
  void setTitleSmall(const QFont& font);

  // These getters compute nothing: they read m_style as last stored, so reading several of them in
  // one binding costs no layout work.
  [[nodiscard]] int count() const { return m_style.count; }
  [[nodiscard]] double cardWidth() const { return m_style.width; }
  [[nodiscard]] double cardHeight() const { return m_style.height; }
  [[nodiscard]] double imageWidth() const { return m_style.imageSize.width(); }
  [[nodiscard]] double imageHeight() const { return m_style.imageSize.height(); }
  [[nodiscard]] bool nameIsTitleMedium() const;

  // The card width of a size class (GridItemSize as int) for a grid width.
  Q_INVOKABLE static double itemWidthFormType(int size, double width, double windowWidth);

Q_SIGNALS:
  // Shared by the six inputs, so a binding on one of them also reruns when another is set.
  void inputsChanged();
  void layoutChanged();

private:
  void recompute();

  double m_width = 0;
  // The one size with a starting value above zero; width and windowWidth stay 0 until they are
  // set.
  double m_itemWidth = 200;
  double m_windowWidth = 0;
  double m_textScale = 1;
  // Until set, both fonts are default-constructed, which in Qt means the application's default
  // font.
  QFont m_titleMedium;
  QFont m_titleSmall;
  TextImageGridItemStyle m_style;
};
