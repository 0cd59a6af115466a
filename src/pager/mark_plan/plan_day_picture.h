#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <utility>
#include <vector>

// One line of text shaped for drawing.
struct ShapedLine;
using PlanDayLine = ShapedLine;
class QPainter;
// Text wrapped to a width, at most some lines, the last elided (see plan_day_picture.cpp).
struct PlanDayWrapped;
// A meal's entries' names laid out as one text, a line each (see plan_day_picture.cpp).
struct PlanMealLines;

// What the calendar's day pictures draw with: the fonts of the date, the "no plan" line, the
// meal times, the entries' lines and a note's mark and text, and the rows' colours. One per
// calendar; a row made or handed on binds one property instead of a dozen.
class PlanDayLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QFont dateFont MEMBER m_dateFont NOTIFY changed)
  Q_PROPERTY(QFont noPlanFont MEMBER m_noPlanFont NOTIFY changed)
  Q_PROPERTY(QFont titleFont MEMBER m_titleFont NOTIFY changed)
  Q_PROPERTY(QFont lineFont MEMBER m_lineFont NOTIFY changed)
  Q_PROPERTY(QFont noteFont MEMBER m_noteFont NOTIFY changed)
  Q_PROPERTY(QFont noteMarkFont MEMBER m_noteMarkFont NOTIFY changed)
  Q_PROPERTY(QString noPlanText MEMBER m_noPlanText NOTIFY changed)
  // A day's fill and texts, and the selected day's; the date of the selected day; the faint
  // texts (the meal times, "no plan", a deleted recipe's line).
  Q_PROPERTY(QColor fill MEMBER m_fill NOTIFY changed)
  Q_PROPERTY(QColor textColor MEMBER m_textColor NOTIFY changed)
  Q_PROPERTY(QColor selectedFill MEMBER m_selectedFill NOTIFY changed)
  Q_PROPERTY(QColor selectedTextColor MEMBER m_selectedTextColor NOTIFY changed)
  Q_PROPERTY(QColor selectedDateColor MEMBER m_selectedDateColor NOTIFY changed)
  Q_PROPERTY(QColor faintColor MEMBER m_faintColor NOTIFY changed)
public:
  explicit PlanDayLook(QObject* parent = nullptr) : QObject(parent) {}

  QFont m_dateFont;
  QFont m_noPlanFont;
  QFont m_titleFont;
  QFont m_lineFont;
  QFont m_noteFont;
  QFont m_noteMarkFont;
  QString m_noPlanText;
  QColor m_fill{Qt::white};
  QColor m_textColor{Qt::black};
  QColor m_selectedFill{Qt::lightGray};
  QColor m_selectedTextColor{Qt::black};
  QColor m_selectedDateColor{Qt::blue};
  QColor m_faintColor{Qt::darkGray};

Q_SIGNALS:
  void changed();
};

// A calendar day's texts drawn as one picture: the date (wrapped, before the day's name where
// it can be), "no plan" or the day's blocks one under the other: a meal's time and its
// entries' names, a line each (a deleted recipe's struck through and faint), a note's mark and
// its text in at most two lines (the text itself a label over it). A row of text items per block was most of what the tab's
// first frame made and laid out, and the software renderer drew their glyphs at every frame.
// The row's QML keeps what a user does (taps, menus), finding entries and notes by place, and
// a note's text and pictures, placed as `notes` says.
class PlanDayPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanDayLook* look READ look WRITE setLook NOTIFY lookChanged)
  Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY dateTextChanged)
  Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
  // Nothing planned to show: "no plan" under the date.
  Q_PROPERTY(bool empty READ empty WRITE setEmpty NOTIFY emptyChanged)
  // The day's blocks as the calendar's model gives them (see PlanCalendarRow).
  Q_PROPERTY(QVariantList blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)
  // The width the texts are laid out to; the picture may reach further (a name longer than
  // the row runs on into its padding).
  Q_PROPERTY(qreal textWidth READ textWidth WRITE setTextWidth NOTIFY textWidthChanged)
  // The part of the item its view shows (from sightTop, sightHeight tall; a negative height:
  // all of it): a day is drawn as far as it is in sight.
  Q_PROPERTY(qreal sightTop READ sightTop WRITE setSightTop NOTIFY sightChanged)
  Q_PROPERTY(qreal sightHeight READ sightHeight WRITE setSightHeight NOTIFY sightChanged)
  // The date's line: the day's menu button stands at its end, centred on it.
  Q_PROPERTY(qreal headHeight READ headHeight NOTIFY measured)
  // The day's notes, whose texts and pictures the row shows over the picture (a text item
  // cuts a long note as the other texts of the tab): {uid, y, textX, textWidth, text, imagesY,
  // images} each.
  Q_PROPERTY(QVariantList notes READ notes NOTIFY notesChanged)
  // What is drawn, for a screen reader and checks: the date's lines, each meal's names a line
  // each, the names struck through, whether "no plan" shows, the texts cut with an ellipsis.
  Q_PROPERTY(QString shownDate READ shownDate NOTIFY measured)
  Q_PROPERTY(QStringList mealLines READ mealLines NOTIFY measured)
  Q_PROPERTY(QStringList struckNames READ struckNames NOTIFY measured)
  Q_PROPERTY(QStringList noteTexts READ noteTexts NOTIFY measured)
  Q_PROPERTY(bool noPlanShown READ noPlanShown NOTIFY measured)
  Q_PROPERTY(QStringList elidedTexts READ elidedTexts NOTIFY measured)
public:
  explicit PlanDayPicture(QQuickItem* parent = nullptr);
  ~PlanDayPicture() override;

  [[nodiscard]] PlanDayLook* look() const { return m_look; }
  void setLook(PlanDayLook* look);
  [[nodiscard]] QString dateText() const { return m_dateText; }
  void setDateText(const QString& text);
  [[nodiscard]] bool selected() const { return m_selected; }
  void setSelected(bool selected);
  [[nodiscard]] bool empty() const { return m_empty; }
  void setEmpty(bool empty);
  [[nodiscard]] QVariantList blocks() const { return m_blocks; }
  void setBlocks(const QVariantList& blocks);
  [[nodiscard]] qreal textWidth() const { return m_textWidth; }
  void setTextWidth(qreal width);
  [[nodiscard]] qreal sightTop() const { return m_sightTop; }
  void setSightTop(qreal top);
  [[nodiscard]] qreal sightHeight() const { return m_sightHeight; }
  void setSightHeight(qreal height);
  [[nodiscard]] qreal headHeight() const { return m_headHeight; }
  [[nodiscard]] QVariantList notes() const { return m_notes; }
  [[nodiscard]] QString shownDate() const;
  [[nodiscard]] QStringList mealLines() const;
  [[nodiscard]] QStringList struckNames() const;
  [[nodiscard]] QStringList noteTexts() const;
  [[nodiscard]] bool noPlanShown() const { return m_noPlanLine != nullptr; }
  [[nodiscard]] QStringList elidedTexts() const;
  // The picture drawn last (null before the first) and the height of the item its top row
  // shows: a tall day's picture holds only the band around the sight; for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }
  [[nodiscard]] qreal pictureTop() const { return m_drawnTop; }

  // The uid of the entry whose line is at a point of the item, or null.
  Q_INVOKABLE QVariant entryAt(qreal x, qreal y) const;
  // The uid of the note whose text is at a point of the item, or an empty string.
  Q_INVOKABLE QString noteAt(qreal x, qreal y) const;
  // The box of a meal's lines (by its place among the day's meals), and of the date.
  Q_INVOKABLE QRectF linesRect(int meal) const;
  Q_INVOKABLE QRectF dateRect() const;

Q_SIGNALS:
  void lookChanged();
  void dateTextChanged();
  void selectedChanged();
  void emptyChanged();
  void blocksChanged();
  void textWidthChanged();
  void sightChanged();
  void notesChanged();
  // Laid out again: the height and the places of the parts over the picture may have moved.
  void measured();

protected:
  void componentComplete() override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  struct Entry {
    QString uid;
    QString name;
    bool gone = false;
    // Its line's place in the meal's lines.
    qreal top = 0;
  };
  struct Block {
    bool meal = true;
    QString uid;
    qreal top = 0;
    qreal height = 0;
    // A meal: its time (elided to the width) and its entries' lines.
    QString title;
    QString titleShown;
    std::shared_ptr<const PlanDayLine> titleLine;
    qreal linesTop = 0;
    qreal linesHeight = 0;
    std::vector<Entry> entries;
    std::shared_ptr<const PlanMealLines> lines;
    // A note: its text's lines (for its height) and its mark's.
    QString text;
    std::shared_ptr<const PlanDayWrapped> textLines;
    std::shared_ptr<const PlanDayLine> mark;
    qreal rowHeight = 0;
    QStringList images;
  };

  // Lays everything out for the width and says whether anything moved.
  void measure();
  void changed();
  [[nodiscard]] const PlanDayLook& lookOr() const;
  // The band of the item to have drawn, in whole pixels of the window (of ratio `ratio`), and
  // whether the drawn band holds it.
  [[nodiscard]] std::pair<qreal, qreal> wanted(qreal ratio) const;
  [[nodiscard]] bool drawnCovers(std::pair<qreal, qreal> band) const;
  // Draws what lies between two heights of the item.
  void draw(QPainter& painter, qreal from, qreal to) const;
  [[nodiscard]] qreal ratio() const;

  QPointer<PlanDayLook> m_look;
  QMetaObject::Connection m_lookConnection;
  QString m_dateText;
  bool m_selected = false;
  bool m_empty = true;
  QVariantList m_blocks;
  qreal m_textWidth = 0;
  bool m_complete = false;

  std::shared_ptr<const PlanDayWrapped> m_dateLines;
  qreal m_dateTop = 0;
  qreal m_dateHeight = 0;
  qreal m_headHeight = 24;
  std::shared_ptr<const PlanDayLine> m_noPlanLine;
  std::vector<Block> m_blockList;
  QVariantList m_notes;

  qreal m_sightTop = 0;
  qreal m_sightHeight = -1;
  // The band of the item the picture holds, its top on a whole pixel of the window.
  qreal m_drawnTop = 0;
  qreal m_drawnBottom = 0;
  bool m_redrawAll = true;
  QImage m_picture;
  // The picture before the last: once its texture is gone it serves as the next one's memory.
  QImage m_spare;
  bool m_pictureChanged = false;
};
