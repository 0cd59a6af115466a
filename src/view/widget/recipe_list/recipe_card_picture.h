#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickImageResponse;

// A recipe card's cover with its name under it, shown as ONE picture: the cover decoded at its
// box's size through the picture provider, the name's one line drawn under it (elided at the
// right) on the ground colour, both put together on the compute pool. A scrolling grid then
// moves, clips and draws one scene node per card, and the main thread lays out no text when a
// card takes another row. While the cover decodes the box shows the placeholder colour with
// the name already under it; a cover that cannot be read comes back from the provider as the
// error glyph on the placeholder colour. Without a cover (or a cover box of no height) it is
// the name line alone, as high as a one-line text of its font.
class RecipeCardPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The cover's reference ("local_…" or a web address); empty: no cover box is drawn.
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  // The cover box's height, the item's implicit height being that and the name line's (0: the
  // name line alone); negative (the default): the box takes what the name line leaves of the
  // height the owner gives, and no text is measured on the main thread.
  Q_PROPERTY(qreal coverHeight READ coverHeight WRITE setCoverHeight NOTIFY coverHeightChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(qreal topPadding READ topPadding WRITE setTopPadding NOTIFY paddingChanged)
  Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding NOTIFY paddingChanged)
  // The colour behind the item, when it is known and opaque: the picture is then opaque, which
  // the software renderer draws as a plain copy and lets hide what lies under it. Transparent
  // (the default): the name line keeps its own alpha.
  Q_PROPERTY(QColor ground READ ground WRITE setGround NOTIFY groundChanged)
  // The cover box's colour while its picture loads, and the error glyph's ground.
  Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY placeholderColorChanged)
  // The star badge at the cover's top right (a cover's only: the name line alone has none), in
  // the badge's colour with the star in starColor.
  Q_PROPERTY(bool starred READ starred WRITE setStarred NOTIFY starChanged)
  Q_PROPERTY(QColor starColor READ starColor WRITE setStarColor NOTIFY starChanged)
  Q_PROPERTY(QColor badgeColor READ badgeColor WRITE setBadgeColor NOTIFY starChanged)
  // As an Image's status: Null without a cover, Loading until the picture showing the cover (or
  // the error glyph) is in place, Ready then, Error when the provider refused the address.
  Q_PROPERTY(int status READ status NOTIFY statusChanged)
  // The cover could not be read: the box shows the error glyph, and reload() asks again.
  Q_PROPERTY(bool broken READ broken NOTIFY brokenChanged)
  // The cover box's height in the picture shown (0 without one).
  Q_PROPERTY(qreal shownBoxHeight READ shownBoxHeight NOTIFY pictureChanged)
  // The name as shown (elided to the width), once drawn.
  Q_PROPERTY(QString shownText READ shownText NOTIFY pictureChanged)
public:
  // The values of Image.Status.
  enum Status { Null = 0, Ready = 1, Loading = 2, Error = 3 };

  explicit RecipeCardPicture(QQuickItem* parent = nullptr);
  ~RecipeCardPicture() override;

  [[nodiscard]] QString source() const { return m_source; }
  void setSource(const QString& source);
  [[nodiscard]] qreal coverHeight() const { return m_coverHeight; }
  void setCoverHeight(qreal height);
  [[nodiscard]] QString text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] QFont font() const { return m_font; }
  void setFont(const QFont& font);
  [[nodiscard]] QColor color() const { return m_color; }
  void setColor(const QColor& color);
  [[nodiscard]] qreal topPadding() const { return m_topPadding; }
  void setTopPadding(qreal padding);
  [[nodiscard]] qreal leftPadding() const { return m_leftPadding; }
  void setLeftPadding(qreal padding);
  [[nodiscard]] QColor ground() const { return m_ground; }
  void setGround(const QColor& ground);
  [[nodiscard]] QColor placeholderColor() const { return m_placeholder; }
  void setPlaceholderColor(const QColor& color);
  [[nodiscard]] bool starred() const { return m_starred; }
  void setStarred(bool starred);
  [[nodiscard]] QColor starColor() const { return m_starColor; }
  void setStarColor(const QColor& color);
  [[nodiscard]] QColor badgeColor() const { return m_badgeColor; }
  void setBadgeColor(const QColor& color);
  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] QString shownText() const { return m_shown; }
  [[nodiscard]] bool broken() const { return m_broken; }
  [[nodiscard]] qreal shownBoxHeight() const { return m_boxHeight; }
  // Reads the cover again (the user's retry of one that could not be read).
  Q_INVOKABLE void reload();
  // The picture shown (null while there is none); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }

  // What one picture is made of, in the item's pixels.
  struct Look {
    QSize pixels;
    qreal ratio = 1;
    QString source;
    qreal coverHeight = -1;
    QString text;
    QFont font;
    QColor color;
    QColor ground;
    QColor placeholder;
    qreal topPadding = 0;
    qreal leftPadding = 0;
    bool starred = false;
    QColor starColor;
    QColor badgeColor;
    bool operator==(const Look&) const = default;
    [[nodiscard]] bool hasCover() const { return !source.isEmpty(); }
  };
  // The name line measured for a look: its height, the cover box (in the item's units) and the
  // name as shown, elided to the width.
  struct Measured {
    qreal nameHeight = 0;
    QSizeF box;
    QString shown;
  };
  static Measured measure(const Look& look);
  struct Drawn {
    // In the order they are shown: the placeholder while a web cover is asked for, the
    // placeholder while a file decodes, the picture with its cover (or without one).
    enum Stage { None = 0, Waiting = 1, Placeholder = 2, Final = 3 };
    Stage stage = Final;
    QImage picture;
    QString shown;
    qreal boxHeight = 0;
    // The cover decoded for it, and its address, which names the box's size.
    QImage cover;
    QString coverKey;
    // Waiting: the size to ask the provider for at coverKey.
    QSize coverPixels;
  };
  // Puts the picture together; any thread. cover: the decoded cover, drawn filling its box
  // (cropped at the sides that stick out; one to one when it has the box's size); null: the
  // placeholder colour.
  static Drawn draw(const Look& look, const Measured& measured, const QImage& cover);
  // A one-line text's height in the font, as a text item lays it out (the fonts the text falls
  // back to included); measured once per text and font on the main thread.
  static qreal lineHeight(const QString& text, const QFont& font);

Q_SIGNALS:
  void sourceChanged();
  void coverHeightChanged();
  void textChanged();
  void fontChanged();
  void colorChanged();
  void paddingChanged();
  void groundChanged();
  void placeholderColorChanged();
  void starChanged();
  void statusChanged();
  void pictureChanged();
  void brokenChanged();

protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  void changed();
  void updateImplicitHeight();
  void setStatus(Status status);
  void setBroken(bool broken);
  void showPicture(const QImage& picture);
  void dropRequest();
  // Draws the look on the compute pool: the cover at hand when it is the one at coverKey, else
  // decoded there (a file) or asked of the provider (a web address) once the box is measured.
  void startDrawing(const QImage& cover, const QString& coverKey, bool placeholderFirst);
  void drawn(quint64 generation, const Drawn& result);
  void requestCover(const QString& key, QSize pixels);

  QString m_source;
  qreal m_coverHeight = -1;
  QString m_text;
  QFont m_font;
  QColor m_color{Qt::black};
  qreal m_topPadding = 0;
  qreal m_leftPadding = 0;
  QColor m_ground{Qt::transparent};
  QColor m_placeholder{Qt::lightGray};
  bool m_starred = false;
  QColor m_starColor{Qt::black};
  QColor m_badgeColor{Qt::white};
  Status m_status = Null;
  QString m_shown;
  bool m_broken = false;
  qreal m_boxHeight = 0;

  // What the pictures in the making are drawn from; each change of it is a new generation.
  Look m_look;
  bool m_hasLook = false;
  quint64 m_generation = 0;
  // The decoded cover at the address m_coverKey (which names the box's size), kept while the
  // item shows it, so a change of colours or star draws again without decoding.
  QString m_coverKey;
  QImage m_cover;
  QPointer<QQuickImageResponse> m_request;
  // The stage of the picture shown in this generation (Drawn::Stage).
  int m_stage = 0;
  // The picture shown is of the same recipe: it stays until the final one of this generation.
  bool m_keepShown = false;
  QImage m_picture;
  bool m_pictureChanged = false;
};
