#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

// How a picture is described everywhere it is shown: where it comes from, its kind, its
// display size, fit, corner radius and tint.
class MyImageInfo {
  Q_GADGET
  Q_PROPERTY(QString path MEMBER path)
  Q_PROPERTY(ImageType type MEMBER type)
  Q_PROPERTY(qreal width MEMBER width)                // < 0: none
  Q_PROPERTY(qreal height MEMBER height)              // < 0: none
  Q_PROPERTY(qreal cornerRadius MEMBER cornerRadius)  // < 0: none
  Q_PROPERTY(BoxFit fit MEMBER fit)
  Q_PROPERTY(int icon MEMBER icon)        // code point of an icon glyph, 0: none
  Q_PROPERTY(QColor color MEMBER color)   // invalid: no tint
  Q_PROPERTY(QColor errorGround MEMBER errorGround)  // invalid: the error glyph on a clear ground
  Q_PROPERTY(QString source READ source)  // the image provider address, empty: nothing
public:
  enum class ImageType { svg, assets, file, net, icon, cbFile };
  Q_ENUM(ImageType)
  enum class BoxFit { cover, contain, fill, fitWidth, fitHeight, none };
  Q_ENUM(BoxFit)

  QString path;
  ImageType type = ImageType::file;
  qreal width = -1;
  qreal height = -1;
  qreal cornerRadius = -1;
  BoxFit fit = BoxFit::cover;
  int icon = 0;
  QColor color;
  // What the error glyph of a picture that cannot be shown is drawn on, so it matches the
  // view's own placeholder.
  QColor errorGround;

  static MyImageInfo create(const QString& path, std::optional<qreal> width = std::nullopt);
  static MyImageInfo userImage(const QString& path, std::optional<qreal> width = std::nullopt,
                               std::optional<qreal> height = std::nullopt,
                               std::optional<qreal> cornerRadius = std::nullopt);
  static MyImageInfo cbImage(const QString& path, std::optional<qreal> width = std::nullopt,
                             std::optional<qreal> height = std::nullopt,
                             std::optional<qreal> cornerRadius = std::nullopt);
  static MyImageInfo svg24(const QString& path, const QColor& color = {}, double textScale = 1.0);
  static MyImageInfo iconGlyph(int codePoint, qreal size, const QColor& color = {});

  // Nothing is shown for an empty path, except an icon.
  [[nodiscard]] bool isEmpty() const { return path.isEmpty() && type != ImageType::icon; }
  // "image://savorlark/<kind>/<encoded path>" with the tint and the decode bounds as query
  // items; empty for an empty descriptor and for icons.
  [[nodiscard]] QString source() const;
  static QString typeName(ImageType type);
  bool operator==(const MyImageInfo&) const = default;
};
Q_DECLARE_METATYPE(MyImageInfo)
