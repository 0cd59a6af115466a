#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct GalleryItem;

// The picture gallery's state: the pictures and the one shown, how each picture is read, and
// the gesture rules (zoom steps and limits, when a slide closes the page). The page applies
// them to touch, mouse, wheel and touchpad alike.
class GalleryPagerState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs: the picture references (stored names, web addresses, built-in "assets/…"), the
  // start index, and a title passed on when sharing.
  Q_PROPERTY(QStringList images READ images WRITE setImages NOTIFY imagesChanged REQUIRED)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
  // Outputs: per picture {source: the picture loader's address, empty when broken; broken}.
  Q_PROPERTY(QVariantList pictures READ pictures NOTIFY imagesChanged)
  Q_PROPERTY(int count READ count NOTIFY imagesChanged)
  // The rules as numbers for the page.
  Q_PROPERTY(qreal minScale MEMBER kMinScale CONSTANT)
  Q_PROPERTY(qreal maxScale MEMBER kMaxScale CONSTANT)
  Q_PROPERTY(int doubleTapMs MEMBER kDoubleTapMs CONSTANT)
  Q_PROPERTY(int springBackMs MEMBER kSpringBackMs CONSTANT)
public:
  // Zoom limits, and how far a gesture may overshoot them before springing back.
  static constexpr qreal kMinScale = 0.9;
  static constexpr qreal kMaxScale = 3.0;
  static constexpr qreal kOvershootMin = 0.7;
  static constexpr qreal kOvershootMax = 3.5;
  // The double tap's zoom steps, in order.
  static constexpr qreal kFirstStep = 1.0;
  static constexpr qreal kSecondStep = 2.0;
  // A slide closes the page when it has moved farther than this up or down.
  static constexpr qreal kCloseDistance = 100;
  // A slid picture shrinks with the distance, down to this.
  static constexpr qreal kSlideMinScale = 0.8;
  static constexpr int kDoubleTapMs = 150;
  static constexpr int kSpringBackMs = 500;

  using Share = std::function<void(QObject* context, const GalleryItem& item, const QString& title)>;

  explicit GalleryPagerState(QObject* parent = nullptr);

  [[nodiscard]] const QStringList& images() const { return m_images; }
  void setImages(const QStringList& images);
  [[nodiscard]] int index() const { return m_index; }
  void setIndex(int index);
  [[nodiscard]] const QString& title() const { return m_title; }
  void setTitle(const QString& title);
  [[nodiscard]] QVariantList pictures() const;
  [[nodiscard]] int count() const { return int(m_images.size()); }

  // The loader's address of a reference: a web address loads from the network; "assets…"
  // only from the program's own resources; anything else is a stored picture name of the
  // user's picture folder. Empty when the reference names nothing it may read.
  [[nodiscard]] static QString pictureSource(const QString& reference);

  // The zoom a double tap goes to from the present one: the second step from exactly the
  // first, else back to the first.
  Q_INVOKABLE static qreal doubleTapTarget(qreal scale);
  // Whether letting go of a slide by (dx, dy) closes the page: only the vertical distance
  // counts, either way.
  Q_INVOKABLE static bool closesOnRelease(qreal dx, qreal dy);
  // The scale of a picture slid by (dx, dy) in a page of the given size: it shrinks with the
  // distance against the page's diagonal and keeps that scale while the page leaves, so a
  // slid picture goes from where it was let go.
  Q_INVOKABLE static qreal slideScale(qreal dx, qreal dy, qreal width, qreal height);
  // A zoom during a gesture (held within the overshoot) and where it settles afterwards.
  Q_INVOKABLE static qreal duringGesture(qreal scale);
  Q_INVOKABLE static qreal settled(qreal scale);
  // A wheel turn of angleDelta eighths of a degree zooms like a pinch: 15° = ×1.25.
  Q_INVOKABLE static qreal wheelZoom(qreal scale, qreal angleDelta);

  // Shares the picture shown now, with the title, through the share manager.
  Q_INVOKABLE void share(QObject* context);
  // Tests put a recorder in place of the share manager.
  void setShare(Share share) { m_share = std::move(share); }

Q_SIGNALS:
  void imagesChanged();
  void indexChanged();
  void titleChanged();

private:
  QStringList m_images;
  int m_index = 0;
  QString m_title;
  Share m_share;
};
