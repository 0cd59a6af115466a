#pragma once

#include "data/info/buy_todo_info.h"
#include "data/info/gallery_item.h"
#include "data/info/recipe_info.h"
#include "functionality/share/share_draw.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

enum class SharePlatformType { more };
enum class ShareCreateEventType { drawRecipe, drawBuy, recipeMd, allRecipeMd, recipeCb1, galleryImage, file };
enum class ShareOutputEventType { more };
// The formats a user can pick for one recipe, in this order.
enum class ShareRecipeType { cb1, md, image };

// What to share: what to produce, where it goes and the payload of the subclass.
struct ShareStartEvent {
  ShareStartEvent(ShareCreateEventType create, std::optional<QString> eventTitle = std::nullopt)
      : createEventType(create), title(std::move(eventTitle)) {}
  virtual ~ShareStartEvent() = default;

  SharePlatformType platformType = SharePlatformType::more;
  ShareCreateEventType createEventType;
  ShareOutputEventType outputEventType = ShareOutputEventType::more;
  std::optional<QString> title;
};

struct ShareStartEventSingleRecipe : ShareStartEvent {
  ShareStartEventSingleRecipe(ShareCreateEventType create, RecipeInfo recipe)
      : ShareStartEvent(create), data(std::move(recipe)) {}
  RecipeInfo data;
};

struct ShareStartEventAllRecipe : ShareStartEvent {
  ShareStartEventAllRecipe() : ShareStartEvent(ShareCreateEventType::allRecipeMd) {}
};

struct ShareStartEventBuy : ShareStartEvent {
  ShareStartEventBuy(QList<BuyTodoInfo> list, QString eventTitle)
      : ShareStartEvent(ShareCreateEventType::drawBuy, std::move(eventTitle)), data(std::move(list)) {}
  QList<BuyTodoInfo> data;
};

struct ShareStartEventGallery : ShareStartEvent {
  ShareStartEventGallery(GalleryItem item, std::optional<QString> eventTitle)
      : ShareStartEvent(ShareCreateEventType::galleryImage, std::move(eventTitle)), data(std::move(item)) {}
  GalleryItem data;
};

struct ShareStartEventFile : ShareStartEvent {
  explicit ShareStartEventFile(QString file) : ShareStartEvent(ShareCreateEventType::file), data(std::move(file)) {}
  QString data;
};

// The one share pipeline: produces the file of an event in the temporary folder and hands it
// to the output, which on this desktop is a "save a copy as…" dialog.
class ShareManager {
public:
  static ShareManager& instance();

  // Web pictures for share pictures and gallery shares; none configured: they are left out.
  void setImageLoader(ShareImageLoader loader) { m_loader = std::move(loader); }
  [[nodiscard]] const ShareImageLoader& imageLoader() const { return m_loader; }
  // Tests replace the PNG encoder of share pictures to reach the failure path.
  void setDrawEncoder(std::function<std::optional<QByteArray>(const QImage&)> encoder) {
    m_encoder = std::move(encoder);
  }

  // context: the calling screen; once it is gone nothing is output. Null: always output.
  // While one share runs, another start does nothing.
  QCoro::Task<void> shareStartEvent(QPointer<QObject> context, std::shared_ptr<ShareStartEvent> event);
  // The produced file, or none when the event gives nothing (also when its kind does not
  // fit the create type).
  QCoro::Task<std::optional<QString>> createData(std::shared_ptr<ShareStartEvent> event);
  QCoro::Task<void> shareFile(ShareOutputEventType output, QString file);
  QCoro::Task<void> shareFileToMore(QString file);
  // Asks where to save a copy; copies the file there and gives the path, or none.
  QCoro::Task<std::optional<QString>> saveDesktopFile(QString sourcePath, QString name);

private:
  QCoro::Task<std::optional<QString>> galleryImageFile(GalleryItem item, std::optional<QString> title);
  // The drawn picture as a temporary "share<ms>.png"; none when drawing gave no bytes.
  static QCoro::Task<std::optional<QString>> pngFile(QCoro::Task<QByteArray> drawing);
  [[nodiscard]] ShareDraw makeDraw() const;

  ShareImageLoader m_loader;
  std::function<std::optional<QByteArray>(const QImage&)> m_encoder;
  bool m_running = false;
};

// The share entry points that screens call.
namespace ShareBehavior {
QCoro::Task<void> shareRecipe(QObject* context, ShareRecipeType type, RecipeInfo recipe);
QCoro::Task<void> shareGalleryImage(QObject* context, GalleryItem item, std::optional<QString> title);
QCoro::Task<void> shareBuy(QObject* context, QList<BuyTodoInfo> list);
QCoro::Task<void> shareAllRecipe(QObject* context);
QCoro::Task<void> shareFile(QObject* context, QString file);
// The text (UTF-8) in a new temporary "<UUID v7>.txt", shared as shareFile shares a file.
QCoro::Task<void> shareFileText(QObject* context, QString text);
}  // namespace ShareBehavior
