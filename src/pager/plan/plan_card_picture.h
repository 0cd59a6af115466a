#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// What the plan list's day cards draw with: the fonts of the captions, recipe names (plain and
// struck through for a deleted recipe) and meal times, the colours of today's and later cards
// and of past ones, and the sizes of the parts a row holds beside its name (the check box in
// edit mode, a deleted recipe's note and button). One per page; each picture holds a pointer
// to it, so a card made or handed on binds one property instead of a dozen.
class PlanCardLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QFont captionFont MEMBER m_captionFont NOTIFY changed)
  Q_PROPERTY(QFont nameFont MEMBER m_nameFont NOTIFY changed)
  Q_PROPERTY(QFont goneFont MEMBER m_goneFont NOTIFY changed)
  Q_PROPERTY(QFont mealFont MEMBER m_mealFont NOTIFY changed)
  // A line's height in each font, as a text item of it lays its lines out.
  Q_PROPERTY(qreal captionLine MEMBER m_captionLine NOTIFY changed)
  Q_PROPERTY(qreal nameLine MEMBER m_nameLine NOTIFY changed)
  Q_PROPERTY(qreal mealLine MEMBER m_mealLine NOTIFY changed)
  // Today and later: the card's fill and its texts; past days: the history colours.
  Q_PROPERTY(QColor fill MEMBER m_fill NOTIFY changed)
  Q_PROPERTY(QColor textColor MEMBER m_textColor NOTIFY changed)
  Q_PROPERTY(QColor mutedColor MEMBER m_mutedColor NOTIFY changed)
  Q_PROPERTY(QColor historyFill MEMBER m_historyFill NOTIFY changed)
  Q_PROPERTY(QColor historyTextColor MEMBER m_historyTextColor NOTIFY changed)
  Q_PROPERTY(QColor historyMutedColor MEMBER m_historyMutedColor NOTIFY changed)
  Q_PROPERTY(QColor mealColor MEMBER m_mealColor NOTIFY changed)
  // The light under a hovered or pressed row, drawn at 6 % (12 % pressed).
  Q_PROPERTY(QColor lightColor MEMBER m_lightColor NOTIFY changed)
  // The edit mode's check box and a deleted recipe's note (with its button in home mode).
  Q_PROPERTY(QSizeF checkSize MEMBER m_checkSize NOTIFY changed)
  Q_PROPERTY(QSizeF goneSize MEMBER m_goneSize NOTIFY changed)
public:
  explicit PlanCardLook(QObject* parent = nullptr) : QObject(parent) {}

  QFont m_captionFont;
  QFont m_nameFont;
  QFont m_goneFont;
  QFont m_mealFont;
  qreal m_captionLine = 0;
  qreal m_nameLine = 0;
  qreal m_mealLine = 0;
  QColor m_fill{Qt::white};
  QColor m_textColor{Qt::black};
  QColor m_mutedColor{Qt::darkGray};
  QColor m_historyFill{Qt::lightGray};
  QColor m_historyTextColor{Qt::black};
  QColor m_historyMutedColor{Qt::darkGray};
  QColor m_mealColor{Qt::blue};
  QColor m_lightColor{Qt::black};
  QSizeF m_checkSize;
  QSizeF m_goneSize;

  // The meal times' column of a day card (a PlanDayRow) whose meals have `room` across: as wide
  // as its widest name ("Frühstück" whole at any text size), at most a third of the room, but
  // never narrower than its longest word, up to half (the names wrap between words only).
  Q_INVOKABLE qreal mealColumn(const QVariant& row, qreal room) const;

Q_SIGNALS:
  void changed();

private:
  // Each meal time's width in the meal font, measured once per font: a card handed to another
  // day measured its names again, shaping each.
  mutable QHash<QString, qreal> m_mealWidths;
  mutable QFont m_measuredMealFont;
};

// The common part of a card's pictures: the look, past or not, the picture drawn when what it
// shows changes (opaque, on the card's fill) and put in the scene as one texture. The software
// renderer draws a picture as one copy, where each text item cost it its glyphs every frame.
class PlanCardPictureBase : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(PlanCardLook* look READ look WRITE setLook NOTIFY lookChanged)
  Q_PROPERTY(bool history READ history WRITE setHistory NOTIFY historyChanged)
  // The texts drawn shortened with an ellipsis, as they read in full.
  Q_PROPERTY(QStringList elidedTexts READ elidedTexts NOTIFY drawn)
public:
  explicit PlanCardPictureBase(QQuickItem* parent = nullptr);

  [[nodiscard]] PlanCardLook* look() const { return m_look; }
  void setLook(PlanCardLook* look);
  [[nodiscard]] bool history() const { return m_history; }
  void setHistory(bool history);
  [[nodiscard]] QStringList elidedTexts() const { return m_elided; }
  // The picture drawn last (null before the first or when nothing is drawn); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }

Q_SIGNALS:
  void lookChanged();
  void historyChanged();
  // Measured again (the places of the parts the QML puts over the picture may have moved).
  void measured();
  // Drawn again.
  void drawn();

protected:
  void componentComplete() override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

  // Works out the item's implicit height (cheap: no texts shaped but those that changed); says
  // whether the places of the parts over the picture may have moved.
  virtual bool measure() = 0;
  // Draws what the item shows; `elided` collects the texts drawn shortened.
  virtual void draw(QPainter& painter, QStringList& elided) = 0;
  // Nothing to draw: no picture, no node.
  [[nodiscard]] virtual bool blank() const { return false; }

  [[nodiscard]] const PlanCardLook& lookOr() const;
  [[nodiscard]] QColor fill() const;
  [[nodiscard]] QColor textColor() const;
  [[nodiscard]] QColor mutedColor() const;
  // What is shown changed: measured now (the list places its cards by their heights as they
  // are made), drawn before the next frame.
  void changedShown();
  void redraw() { polish(); }
  [[nodiscard]] bool complete() const { return m_complete; }

private:
  QPointer<PlanCardLook> m_look;
  QMetaObject::Connection m_lookConnection;
  bool m_history = false;
  bool m_complete = false;
  QStringList m_elided;
  QImage m_picture;
  bool m_pictureChanged = false;
};

// A day card's caption: the day ("今天", "3月5日") in bold and its weekday beside it, muted.
class PlanCaptionPicture : public PlanCardPictureBase {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
  Q_PROPERTY(QString weekday READ weekday WRITE setWeekday NOTIFY weekdayChanged)
public:
  explicit PlanCaptionPicture(QQuickItem* parent = nullptr) : PlanCardPictureBase(parent) {}
  [[nodiscard]] QString caption() const { return m_caption; }
  void setCaption(const QString& caption);
  [[nodiscard]] QString weekday() const { return m_weekday; }
  void setWeekday(const QString& weekday);

Q_SIGNALS:
  void captionChanged();
  void weekdayChanged();

protected:
  bool measure() override;
  void draw(QPainter& painter, QStringList& elided) override;

private:
  struct Measured {
    QString text;
    QFont font;
    qreal width = 0;
    qreal height = 0;
  };
  QString m_caption;
  QString m_weekday;
  // The caption's and the weekday's widths as last shaped.
  Measured m_measured[2];
};

// A meal time of a day card: its name in the card's meal column (wrapped between words, at most
// three lines) and its recipes beside it, a row each, the name elided to the row's room; a
// deleted recipe's name is struck through and leaves room for its note. The row under the
// pointer is lit. The card's QML keeps what a user does with the rows (taps, menus, the check
// boxes and the deleted recipes' buttons), placed at `rowRect`, `checkRect` and `goneRect`.
class PlanMealPicture : public PlanCardPictureBase {
  Q_OBJECT
  QML_ELEMENT
  // The day card's row (a PlanDayRow) and which of its drawn entries this is: the meal (its
  // name and recipes) or the note is read from the row in place. A card handed to another day
  // hands its meals the new row as it is, where maps of the entries became script objects at
  // every hand-over.
  Q_PROPERTY(QVariant dayRow READ dayRow WRITE setDayRow NOTIFY dayRowChanged)
  Q_PROPERTY(int entryIndex READ entryIndex WRITE setEntryIndex NOTIFY dayRowChanged)
  Q_PROPERTY(QString mealTimeName READ mealTimeName WRITE setMealTimeName NOTIFY mealTimeNameChanged)
  // The recipes as maps of uid, name, recipeId, selected, gone (given here, they replace the
  // row's).
  Q_PROPERTY(QVariantList recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
  Q_PROPERTY(int recipeCount READ recipeCount NOTIFY recipesChanged)
  // The entry is a note: its uid, trimmed text, pictures and tick.
  Q_PROPERTY(bool isNote READ isNote NOTIFY noteChanged)
  Q_PROPERTY(QString noteUid READ noteUid NOTIFY noteChanged)
  Q_PROPERTY(QString note READ note NOTIFY noteChanged)
  Q_PROPERTY(QStringList noteImages READ noteImages NOTIFY noteChanged)
  Q_PROPERTY(bool noteSelected READ noteSelected NOTIFY noteChanged)
  // The meal column's width (the card works it out for all its meals alike).
  Q_PROPERTY(qreal mealWidth READ mealWidth WRITE setMealWidth NOTIFY mealWidthChanged)
  // Rows lie lower and hold a check box.
  Q_PROPERTY(bool editMode READ editMode WRITE setEditMode NOTIFY editModeChanged)
  // The row lit (-1: none) and whether it is pressed (a stronger light).
  Q_PROPERTY(int litRow READ litRow WRITE setLitRow NOTIFY litRowChanged)
  Q_PROPERTY(bool litDown READ litDown WRITE setLitDown NOTIFY litRowChanged)
  // The recipes' column, all rows one under the other.
  Q_PROPERTY(QRectF columnRect READ columnRect NOTIFY measured)
  // The meal name's lines and the recipes' names as drawn (elided ones with their ellipsis).
  Q_PROPERTY(QStringList mealLines READ mealLines NOTIFY drawn)
  Q_PROPERTY(QStringList shownNames READ shownNames NOTIFY drawn)
  // The rows of deleted recipes, in order (a new list only when they change).
  Q_PROPERTY(QVariantList goneRows READ goneRows NOTIFY goneRowsChanged)
  // What a screen reader says for the meal: its name and its recipes'.
  Q_PROPERTY(QString spoken READ spoken NOTIFY measured)
public:
  explicit PlanMealPicture(QQuickItem* parent = nullptr) : PlanCardPictureBase(parent) {}

  [[nodiscard]] QVariant dayRow() const { return m_dayRow; }
  void setDayRow(const QVariant& row);
  [[nodiscard]] int entryIndex() const { return m_entryIndex; }
  void setEntryIndex(int index);
  [[nodiscard]] QString mealTimeName() const { return m_meal; }
  void setMealTimeName(const QString& name);
  [[nodiscard]] QVariantList recipes() const;
  void setRecipes(const QVariantList& recipes);
  [[nodiscard]] int recipeCount() const { return static_cast<int>(m_list.size()); }
  [[nodiscard]] bool isNote() const { return m_isNote; }
  [[nodiscard]] QString noteUid() const { return m_noteUid; }
  [[nodiscard]] QString note() const { return m_note; }
  [[nodiscard]] QStringList noteImages() const { return m_noteImages; }
  [[nodiscard]] bool noteSelected() const { return m_noteSelected; }
  [[nodiscard]] qreal mealWidth() const { return m_mealWidth; }
  void setMealWidth(qreal width);
  [[nodiscard]] bool editMode() const { return m_editMode; }
  void setEditMode(bool edit);
  [[nodiscard]] int litRow() const { return m_litRow; }
  void setLitRow(int row);
  [[nodiscard]] bool litDown() const { return m_litDown; }
  void setLitDown(bool down);
  [[nodiscard]] QRectF columnRect() const;
  [[nodiscard]] QStringList mealLines() const;
  [[nodiscard]] QStringList shownNames() const { return m_shownNames; }
  [[nodiscard]] QVariantList goneRows() const { return m_goneRows; }
  [[nodiscard]] QString spoken() const;

  // The row at a point of the item (-1: none), a row's box, its check box's and its deleted
  // note's boxes (the note's: empty for a recipe not deleted).
  Q_INVOKABLE int rowAt(qreal x, qreal y) const;
  Q_INVOKABLE QRectF rowRect(int row) const;
  Q_INVOKABLE QRectF checkRect(int row) const;
  Q_INVOKABLE QRectF goneRect(int row) const;
  // A row's recipe as given (an empty map past the end), its uid and whether it is ticked.
  Q_INVOKABLE QVariantMap recipeAt(int row) const;
  Q_INVOKABLE QString uidAt(int row) const;
  Q_INVOKABLE bool selectedAt(int row) const;

Q_SIGNALS:
  void dayRowChanged();
  void mealTimeNameChanged();
  void recipesChanged();
  void noteChanged();
  void mealWidthChanged();
  void editModeChanged();
  void litRowChanged();
  void goneRowsChanged();

protected:
  bool measure() override;
  void draw(QPainter& painter, QStringList& elided) override;
  [[nodiscard]] bool blank() const override { return m_rows.empty(); }

private:
  struct Recipe {
    QString uid;
    QString name;
    QString recipeId;
    bool selected = false;
    bool gone = false;
    bool operator==(const Recipe&) const = default;
  };
  // Reads the entry from the row.
  void takeEntry();
  void takeRecipes(std::vector<Recipe> recipes);

  struct Row {
    QString name;
    bool gone = false;
    // The name's line height.
    qreal line = 0;
    qreal top = 0;
    qreal height = 0;
  };
  [[nodiscard]] qreal nameLead() const;
  [[nodiscard]] qreal nameWidth(const Row& row, qreal naturalWidth) const;

  QVariant m_dayRow;
  int m_entryIndex = 0;
  QString m_meal;
  std::vector<Recipe> m_list;
  bool m_isNote = false;
  QString m_noteUid;
  QString m_note;
  QStringList m_noteImages;
  bool m_noteSelected = false;
  qreal m_mealWidth = 0;
  bool m_editMode = false;
  int m_litRow = -1;
  bool m_litDown = false;
  std::vector<Row> m_rows;
  // The meal name's lines as wrapped at the column's width, and their height.
  QStringList m_mealLines;
  bool m_mealElided = false;
  QString m_wrappedMeal;
  qreal m_wrappedWidth = -1;
  QFont m_wrappedFont;
  qreal m_wrappedHeight = 0;
  qreal m_mealHeight = 0;
  qreal m_columnTop = 0;
  qreal m_columnHeight = 0;
  QStringList m_shownNames;
  QVariantList m_goneRows;
};
