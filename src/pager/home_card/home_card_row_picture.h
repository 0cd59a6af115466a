#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>


class QQuickImageResponse;

// What every recipe row of a card page draws with: the card's colours, the rows' fonts and
// text colours and the card button's fill, ring colour and corner radius. One per page
// (`HomeCardRowLook` sets it from the theme); each row holds a pointer to it, so a row made
// or reused binds one property instead of a dozen, and a change of theme redraws every row
// at once. An item so that the fonts it is given can follow the page's own.
class HomeCardLook : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor pageFill READ pageFill WRITE setPageFill NOTIFY pageFillChanged)
  Q_PROPERTY(QColor cardFill READ cardFill WRITE setCardFill NOTIFY cardFillChanged)
  Q_PROPERTY(QColor cardLine READ cardLine WRITE setCardLine NOTIFY cardLineChanged)
  // The cover's placeholder, also the ground of a cover that failed.
  Q_PROPERTY(QColor placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
  Q_PROPERTY(QFont nameFont READ nameFont WRITE setNameFont NOTIFY nameFontChanged)
  Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY nameColorChanged)
  Q_PROPERTY(QFont subtitleFont READ subtitleFont WRITE setSubtitleFont NOTIFY subtitleFontChanged)
  Q_PROPERTY(QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleColorChanged)
  // The card button's fill (transparent: none), its ring's colour and corner radius.
  Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
  Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY foregroundChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
  // The values as the rows read them, with plain defaults.
  struct Values {
    QColor pageFill{Qt::white};
    QColor cardFill{Qt::white};
    QColor cardLine{Qt::lightGray};
    QColor placeholder{Qt::lightGray};
    QFont nameFont;
    QColor nameColor{Qt::black};
    QFont subtitleFont;
    QColor subtitleColor{Qt::darkGray};
    QColor background{Qt::transparent};
    QColor foreground{Qt::blue};
    qreal radius = 0;
  };

  explicit HomeCardLook(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

  [[nodiscard]] const Values& values() const { return m_v; }
  [[nodiscard]] QColor pageFill() const { return m_v.pageFill; }
  void setPageFill(const QColor& color) { set(m_v.pageFill, color, &HomeCardLook::pageFillChanged); }
  [[nodiscard]] QColor cardFill() const { return m_v.cardFill; }
  void setCardFill(const QColor& color) { set(m_v.cardFill, color, &HomeCardLook::cardFillChanged); }
  [[nodiscard]] QColor cardLine() const { return m_v.cardLine; }
  void setCardLine(const QColor& color) { set(m_v.cardLine, color, &HomeCardLook::cardLineChanged); }
  [[nodiscard]] QColor placeholder() const { return m_v.placeholder; }
  void setPlaceholder(const QColor& color) { set(m_v.placeholder, color, &HomeCardLook::placeholderChanged); }
  [[nodiscard]] QFont nameFont() const { return m_v.nameFont; }
  void setNameFont(const QFont& font) { set(m_v.nameFont, font, &HomeCardLook::nameFontChanged); }
  [[nodiscard]] QColor nameColor() const { return m_v.nameColor; }
  void setNameColor(const QColor& color) { set(m_v.nameColor, color, &HomeCardLook::nameColorChanged); }
  [[nodiscard]] QFont subtitleFont() const { return m_v.subtitleFont; }
  void setSubtitleFont(const QFont& font) { set(m_v.subtitleFont, font, &HomeCardLook::subtitleFontChanged); }
  [[nodiscard]] QColor subtitleColor() const { return m_v.subtitleColor; }
  void setSubtitleColor(const QColor& color) { set(m_v.subtitleColor, color, &HomeCardLook::subtitleColorChanged); }
  [[nodiscard]] QColor background() const { return m_v.background; }
  void setBackground(const QColor& color) { set(m_v.background, color, &HomeCardLook::backgroundChanged); }
  [[nodiscard]] QColor foreground() const { return m_v.foreground; }
  void setForeground(const QColor& color) { set(m_v.foreground, color, &HomeCardLook::foregroundChanged); }
  [[nodiscard]] qreal radius() const { return m_v.radius; }
  void setRadius(qreal radius) { set(m_v.radius, radius, &HomeCardLook::radiusChanged); }

Q_SIGNALS:
  // Each value has its own signal, so a value worked out from another one is not woken by
  // the rest; `lookChanged` follows any of them.
  void pageFillChanged();
  void cardFillChanged();
  void cardLineChanged();
  void placeholderChanged();
  void nameFontChanged();
  void nameColorChanged();
  void subtitleFontChanged();
  void subtitleColorChanged();
  void backgroundChanged();
  void foregroundChanged();
  void radiusChanged();
  void lookChanged();

private:
  template <typename T> void set(T& member, const T& value, void (HomeCardLook::*changed)()) {
    if (member == value) return;
    member = value;
    Q_EMIT(this->*changed)();
    Q_EMIT lookChanged();
  }

  Values m_v;
};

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
  // The control at the row's end, placed by the row 16 in from the card's side and centred
  // beside the cover; the row draws its picture when `iconSource` is set (a bare
  // `HomeCardRowButton`), any other control draws itself.
  Q_PROPERTY(QQuickItem* trailing READ trailing WRITE setTrailing NOTIFY trailingChanged)
  // The trailing control's box; the texts end 12 before it.
  Q_PROPERTY(QRectF trailingRect READ trailingRect NOTIFY trailingRectChanged)
  // The keyboard is on the trailing control whose picture the row draws: its ring is drawn.
  Q_PROPERTY(bool ring READ ring NOTIFY ringChanged)
  // The card's outline lies this far in from each side, the page outside it; 0: no card, the
  // row lies on the page.
  Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY insetChanged)
  // The page's colours and fonts; without one the rows draw with plain defaults.
  Q_PROPERTY(HomeCardLook* look READ look WRITE setLook NOTIFY lookChanged)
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
  [[nodiscard]] QQuickItem* trailing() const { return m_trailing; }
  void setTrailing(QQuickItem* control);
  [[nodiscard]] QRectF trailingRect() const { return m_trailingRect; }
  [[nodiscard]] bool ring() const { return m_ring; }
  [[nodiscard]] qreal inset() const { return m_inset; }
  void setInset(qreal inset);
  [[nodiscard]] HomeCardLook* look() const { return m_look; }
  void setLook(HomeCardLook* look);
  // The look's values the row draws with (the defaults without a look).
  [[nodiscard]] QColor pageFill() const { return lookOr().pageFill; }
  [[nodiscard]] QColor cardFill() const { return lookOr().cardFill; }
  [[nodiscard]] QColor placeholder() const { return lookOr().placeholder; }
  [[nodiscard]] QColor ringColor() const { return lookOr().foreground; }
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
  void trailingChanged();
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
  // A picture asked of the provider: its address, the size it was asked at, the answer, and
  // while it is to come the answer's key (shared by every row that asks for it).
  struct Slot {
    QString source;
    QSize asked;
    QImage image;
    bool answered = false;
    QString waitingFor;
  };
  void ask(Slot& slot, QSize pixels);
  void stopWaiting(Slot& slot);
  void answered(const QString& key, const QImage& image);
  void setSource(Slot& slot, const QString& source);
  void redraw();
  // Puts the trailing control in its place and works out the ring.
  void placeTrailing();
  void updateRing();
  void draw(QPainter& painter, qreal ratio);
  template <typename T> void setPlace(T& member, const T& value, void (HomeCardRowPicture::*changed)());
  [[nodiscard]] const HomeCardLook::Values& lookOr() const;

  QString m_name;
  QString m_subtitle;
  Slot m_cover;
  Slot m_icon;
  qreal m_iconSize = 24;
  QPointer<QQuickItem> m_trailing;
  QRectF m_trailingRect;
  bool m_ring = false;
  qreal m_inset = 0;
  QPointer<HomeCardLook> m_look;
  QStringList m_shownLines;
  QImage m_picture;
  bool m_pictureChanged = false;
};
