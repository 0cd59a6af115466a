#pragma once

#include "view/theme/theme_state.h"

#include <QBasicTimer>
#include <QColor>
#include <QHash>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <vector>

class QAbstractItemModel;

// A model's tags as chips that flow in lines, drawn as one picture per line. The drawer of the
// plan tab shows hundreds of tags: a chip made of items (a button, its background, its text, its
// handlers and their bindings) cost about a quarter of a millisecond each to make, a seventh of
// the tab's first frame; a line of chips drawn as a picture costs a text measure per chip.
// The chips still behave as buttons: a tap chooses one, a long press or the right button asks
// for its menu, and the flow is one stop of the keyboard's Tab where the arrows move between
// the chips and Space or Enter presses the one with the ring.
// The model's rows give the chip's "uid" and "tagName" roles.
class TagChipFlow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The chosen chip's uid; empty: none.
  Q_PROPERTY(QString selectedUid READ selectedUid WRITE setSelectedUid NOTIFY lookChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
  // The chips' button styles (fill by state, corner radius), plain and chosen.
  Q_PROPERTY(QmlButtonStyle style READ style WRITE setStyle NOTIFY lookChanged)
  Q_PROPERTY(QmlButtonStyle selectedStyle READ selectedStyle WRITE setSelectedStyle NOTIFY lookChanged)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY lookChanged)
  Q_PROPERTY(QColor selectedTextColor READ selectedTextColor WRITE setSelectedTextColor NOTIFY lookChanged)
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY lookChanged)
  // The chip the keyboard is on (-1: none); it shows its ring while the flow has the keyboard.
  Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
  explicit TagChipFlow(QQuickItem* parent = nullptr);
  ~TagChipFlow() override;

  [[nodiscard]] QAbstractItemModel* model() const { return m_model; }
  void setModel(QAbstractItemModel* model);
  [[nodiscard]] int count() const { return static_cast<int>(m_chips.size()); }
  [[nodiscard]] QString selectedUid() const { return m_selected; }
  void setSelectedUid(const QString& uid);
  [[nodiscard]] QFont font() const { return m_font; }
  void setFont(const QFont& font);
  [[nodiscard]] QmlButtonStyle style() const { return m_style; }
  void setStyle(const QmlButtonStyle& style);
  [[nodiscard]] QmlButtonStyle selectedStyle() const { return m_selectedStyle; }
  void setSelectedStyle(const QmlButtonStyle& style);
  [[nodiscard]] QColor textColor() const { return m_textColor; }
  void setTextColor(const QColor& colour);
  [[nodiscard]] QColor selectedTextColor() const { return m_selectedTextColor; }
  void setSelectedTextColor(const QColor& colour);
  [[nodiscard]] qreal spacing() const { return m_spacing; }
  void setSpacing(qreal spacing);
  [[nodiscard]] int currentIndex() const { return m_current; }
  void setCurrentIndex(int index);

  // A chip's box in the flow, its shown name and the chip at a point (-1: none).
  Q_INVOKABLE QRectF chipRect(int index) const;
  Q_INVOKABLE QString chipName(int index) const;
  Q_INVOKABLE QString chipUid(int index) const;
  Q_INVOKABLE int indexAt(qreal x, qreal y) const;
  Q_INVOKABLE int indexOfName(const QString& name) const;
  // The lines drawn again since the flow was made; for tests.
  [[nodiscard]] int linesDrawn() const { return m_linesDrawn; }
  // The names laid out (shaped) by any flow since the program started; for tests.
  [[nodiscard]] static int namesShaped();
  // The line pictures painted by any flow since the program started (a line taken from the
  // kept ones is not painted); for tests.
  [[nodiscard]] static int linesPainted();

  // A chip's text stands this far in from its sides, and its box 6 in from the chip's top
  // and bottom (the template button's insets the chips were drawn with).
  static constexpr qreal kSidePadding = 8;
  static constexpr qreal kInset = 6;

Q_SIGNALS:
  void modelChanged();
  void countChanged();
  void lookChanged();
  void currentIndexChanged();
  void clicked(const QString& uid);
  void longClicked(const QString& uid, QPointF windowPos);

protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  struct Chip {
    QString uid;
    QString name;
    QString shown;  // elided to the flow's width
    QRectF box;
    qreal ascent = 0;
    int line = 0;
    // Its place and text in its line's key, made with the layout (the state is added at each
    // polish).
    QString key;
  };
  // A name laid out once on one line: its size and its glyph runs (top at 0), measured and
  // drawn from the same layout.
  struct Shaped {
    qreal width = 0;
    qreal height = 0;
    qreal ascent = 0;
    QList<QGlyphRun> runs;
  };
  // What a line was drawn with: when it differs, the line is drawn again.
  struct Line {
    QString key;
    QImage picture;
    bool changed = true;
    qreal top = 0;
    qreal height = 0;
  };
  void readModel();
  [[nodiscard]] const Shaped& shaped(const QString& text) const;
  void relayout();
  void restyle();
  void setPressed(int index);
  void askMenu(int index, QPointF at);
  [[nodiscard]] std::vector<QString> lineKeys() const;
  [[nodiscard]] int nearestOnLine(int line, qreal x) const;
  void drawLine(int line, Line& out) const;
  // What every line is drawn with besides its chips (font, styles, colours), for the kept lines.
  [[nodiscard]] QString lookKey() const;

  QPointer<QAbstractItemModel> m_model;
  int m_uidRole = -1;
  int m_nameRole = -1;
  QString m_selected;
  QFont m_font;
  QmlButtonStyle m_style;
  QmlButtonStyle m_selectedStyle;
  QColor m_textColor = Qt::black;
  QColor m_selectedTextColor = Qt::black;
  qreal m_spacing = 8;
  int m_current = -1;
  bool m_keyboardRing = false;
  int m_pressed = -1;
  bool m_longPressed = false;
  QPointF m_pressAt;
  QBasicTimer m_holdTimer;
  std::vector<Chip> m_chips;
  std::vector<Line> m_lines;
  int m_linesDrawn = 0;
  QString m_lookKey;
};
