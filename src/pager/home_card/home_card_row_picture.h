#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickImageResponse;

// A recipe row of the home cards drawn as one opaque picture: the card's sides (or the page
// where the row lies on no card), the 120 × 80 cover with rounded corners (its placeholder
// until the decoded cover is in), the name on up to two lines and the date below it, and the
// trailing button's picture with its keyboard ring. A long card reuses a handful of rows
// while it scrolls, and the renderer moves one opaque picture per row far quicker than the
// dozen items and clipped glyphs a row of separate items makes; the picture is drawn again
// only when what it shows changes. The cover and the button's picture come from the app's
// picture provider, decoded off the main thread at their shown size; decoded pictures are
// kept for a while, so a row scrolled back into view shows its cover at once.
class HomeCardRowPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY subtitleChanged)
  // The picture provider's address of the cover ("image://savorlark/…"); empty: the placeholder.
  Q_PROPERTY(QString coverSource READ coverSource WRITE setCoverSource NOTIFY coverSourceChanged)
  // The trailing button's picture, an address of the same provider; empty: none drawn.
  Q_PROPERTY(QString iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
  Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY lookChanged)
  // The trailing button's box; the texts end 12 before it.
  Q_PROPERTY(QRectF trailingRect READ trailingRect WRITE setTrailingRect NOTIFY trailingRectChanged)
  // The keyboard is on the trailing button: its ring is drawn.
  Q_PROPERTY(bool ring READ ring WRITE setRing NOTIFY ringChanged)
  // The card's outline lies this far in from each side, the page outside it; 0: no card, the
  // row lies on the page.
  Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY insetChanged)
  Q_PROPERTY(QColor pageFill READ pageFill WRITE setPageFill NOTIFY lookChanged)
  Q_PROPERTY(QColor cardFill READ cardFill WRITE setCardFill NOTIFY lookChanged)
  Q_PROPERTY(QColor cardLine READ cardLine WRITE setCardLine NOTIFY lookChanged)
  Q_PROPERTY(QColor placeholder READ placeholder WRITE setPlaceholder NOTIFY lookChanged)
  Q_PROPERTY(QFont nameFont READ nameFont WRITE setNameFont NOTIFY lookChanged)
  Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY lookChanged)
  Q_PROPERTY(QFont subtitleFont READ subtitleFont WRITE setSubtitleFont NOTIFY lookChanged)
  Q_PROPERTY(QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY lookChanged)
  // The trailing button's fill (transparent: none), its ring's colour and corner radius.
  Q_PROPERTY(QColor buttonFill READ buttonFill WRITE setButtonFill NOTIFY lookChanged)
  Q_PROPERTY(QColor ringColor READ ringColor WRITE setRingColor NOTIFY lookChanged)
  Q_PROPERTY(qreal buttonRadius READ buttonRadius WRITE setButtonRadius NOTIFY lookChanged)
  // The answer for the cover is in and drawn (the cover, or the provider's error picture).
  Q_PROPERTY(bool coverReady READ coverReady NOTIFY coverReadyChanged)
  // The name's lines as drawn (elided on the last), then the date's line if there is one.
  Q_PROPERTY(QStringList shownLines READ shownLines NOTIFY pictureChanged)
  // The cover's box in the item.
  Q_PROPERTY(QRectF coverRect READ coverRect NOTIFY insetChanged)
public:
  explicit HomeCardRowPicture(QQuickItem* parent = nullptr);
  ~HomeCardRowPicture() override;

  [[nodiscard]] QString name() const { return m_name; }
  void setName(const QString& name);
  [[nodiscard]] QString subtitle() const { return m_subtitle; }
  void setSubtitle(const QString& subtitle);
  [[nodiscard]] QString coverSource() const { return m_cover.source; }
  void setCoverSource(const QString& source);
  [[nodiscard]] QString iconSource() const { return m_icon.source; }
  void setIconSource(const QString& source);
  [[nodiscard]] qreal iconSize() const { return m_iconSize; }
  void setIconSize(qreal size);
  [[nodiscard]] QRectF trailingRect() const { return m_trailingRect; }
  void setTrailingRect(const QRectF& rect);
  [[nodiscard]] bool ring() const { return m_ring; }
  void setRing(bool ring);
  [[nodiscard]] qreal inset() const { return m_inset; }
  void setInset(qreal inset);
  [[nodiscard]] QColor pageFill() const { return m_pageFill; }
  void setPageFill(const QColor& color);
  [[nodiscard]] QColor cardFill() const { return m_cardFill; }
  void setCardFill(const QColor& color);
  [[nodiscard]] QColor cardLine() const { return m_cardLine; }
  void setCardLine(const QColor& color);
  [[nodiscard]] QColor placeholder() const { return m_placeholder; }
  void setPlaceholder(const QColor& color);
  [[nodiscard]] QFont nameFont() const { return m_nameFont; }
  void setNameFont(const QFont& font);
  [[nodiscard]] QColor nameColor() const { return m_nameColor; }
  void setNameColor(const QColor& color);
  [[nodiscard]] QFont subtitleFont() const { return m_subtitleFont; }
  void setSubtitleFont(const QFont& font);
  [[nodiscard]] QColor subtitleColor() const { return m_subtitleColor; }
  void setSubtitleColor(const QColor& color);
  [[nodiscard]] QColor buttonFill() const { return m_buttonFill; }
  void setButtonFill(const QColor& color);
  [[nodiscard]] QColor ringColor() const { return m_ringColor; }
  void setRingColor(const QColor& color);
  [[nodiscard]] qreal buttonRadius() const { return m_buttonRadius; }
  void setButtonRadius(qreal radius);
  [[nodiscard]] bool coverReady() const { return m_cover.answered && !m_cover.source.isEmpty(); }
  [[nodiscard]] QStringList shownLines() const { return m_shownLines; }
  [[nodiscard]] QRectF coverRect() const;
  // The picture drawn last (null before the first); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }

  // The cover's size and corner radius and the row's height.
  static constexpr qreal kCoverWidth = 120;
  static constexpr qreal kCoverHeight = 80;
  static constexpr qreal kCoverRadius = 12;
  static constexpr qreal kRowHeight = 80 + 16;

Q_SIGNALS:
  void nameChanged();
  void subtitleChanged();
  void coverSourceChanged();
  void iconSourceChanged();
  // Each of the row's own places has its signal: a binding that reads one (the trailing
  // control's place follows the inset) is not woken by the others.
  void trailingRectChanged();
  void ringChanged();
  void insetChanged();
  void lookChanged();
  void coverReadyChanged();
  void pictureChanged();

protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  struct ResponseDeleter {
    void operator()(QQuickImageResponse* response) const;
  };
  // A picture asked of the provider: its address, the size it was asked at, the answer.
  struct Slot {
    QString source;
    QSize asked;
    QImage image;
    bool answered = false;
    std::unique_ptr<QQuickImageResponse, ResponseDeleter> pending;
  };
  void ask(Slot& slot, QSize pixels);
  void setSource(Slot& slot, const QString& source);
  void redraw();
  void draw(QPainter& painter, qreal ratio);
  template <typename T> void setLook(T& member, const T& value, void (HomeCardRowPicture::*changed)());

  QString m_name;
  QString m_subtitle;
  Slot m_cover;
  Slot m_icon;
  qreal m_iconSize = 24;
  QRectF m_trailingRect;
  bool m_ring = false;
  qreal m_inset = 0;
  QColor m_pageFill{Qt::white};
  QColor m_cardFill{Qt::white};
  QColor m_cardLine{Qt::lightGray};
  QColor m_placeholder{Qt::lightGray};
  QFont m_nameFont;
  QColor m_nameColor{Qt::black};
  QFont m_subtitleFont;
  QColor m_subtitleColor{Qt::darkGray};
  QColor m_buttonFill{Qt::transparent};
  QColor m_ringColor{Qt::blue};
  qreal m_buttonRadius = 0;
  QStringList m_shownLines;
  QImage m_picture;
  bool m_pictureChanged = false;
};
