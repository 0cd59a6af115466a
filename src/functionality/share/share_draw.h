#pragma once

#include "data/info/buy_todo_info.h"
#include "data/info/recipe_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

enum class TextStyleType { title, subTitle, body1, cap };
enum class ImageStyleType { specified, original };

// Where share pictures get their pictures from.
struct ShareImageLoader {
  // The bytes of a web picture (the network picture cache); none when it cannot be had.
  // Without a fetcher web pictures are left out.
  std::function<QCoro::Task<std::optional<QByteArray>>(QString address)> fetch;
  // The footer icon; the built-in asset when not set.
  std::function<QImage()> icon;
};

// Records drawing commands while the running y grows; the page is rendered once at the end,
// when its height is known.
class ShareDrawSurface {
public:
  void add(std::function<void(QPainter&)> command) { m_commands.push_back(std::move(command)); }
  // A white page of the size with every command drawn; a null image when it cannot be made.
  [[nodiscard]] QImage render(int width, int height) const;

private:
  std::vector<std::function<void(QPainter&)>> m_commands;
};

// Recipes and shopping lists as one tall PNG: text and pictures top to bottom on a white
// page, with a footer carrying the program's icon and name.
class ShareDraw {
public:
  static constexpr int kRecipeWidth = 1200;
  static constexpr int kBuyWidth = 900;

  explicit ShareDraw(ShareImageLoader loader = {});

  // PNG bytes; empty when the picture cannot be made or encoded.
  QCoro::Task<QByteArray> drawRecipeImage(const RecipeInfo& recipe);
  QCoro::Task<QByteArray> drawTodoFoodImage(const QList<BuyTodoInfo>& list, std::optional<QString> title);

  // "share" + the current time in milliseconds.
  static QString getDrawFileName();
  // PNG bytes of the image, or none.
  static std::optional<QByteArray> imageToUin8List(const QImage& image);
  static QFont font(TextStyleType style);

  // Tests replace the encoder to reach the failure path.
  void setEncoder(std::function<std::optional<QByteArray>(const QImage&)> encoder) { m_encoder = std::move(encoder); }

  double drawText(ShareDrawSurface& surface, const QString& text, TextStyleType style, double x, double y, double gap,
                  double pageWidth);
  QCoro::Task<double> drawImage(ShareDrawSurface& surface, std::optional<QString> reference, ImageStyleType style,
                                double height, double gap, double width, double x, double y);
  double drawShareIconImage(ShareDrawSurface& surface, double pageWidth, double y);
  QCoro::Task<std::optional<QImage>> loadImage(QString reference);

private:
  QCoro::Task<QByteArray> finish(const ShareDrawSurface& surface, int width, double height);

  ShareImageLoader m_loader;
  std::function<std::optional<QByteArray>(const QImage&)> m_encoder;
};
