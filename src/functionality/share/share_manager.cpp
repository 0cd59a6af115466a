/*
 * Carries a share from the user's request to a saved file. The ShareBehavior functions build an
 * event and pass it to shareStartEvent(), which guards against parallel shares, shows the load
 * dialog, has createData() make a temporary file or take an existing one, and passes the path to
 * shareFile(). From there saveDesktopFile() asks for a target and copies the file. A missing path
 * from createData() is a failed share and is announced; a missing path from saveDesktopFile()
 * means nothing was saved and stays silent.
 */
#include "functionality/share/share_manager.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/uuid.h"
#include "base/util/file_util.h"
#include "data/info/info_tr.h"
#include "data/info/web_address.h"
#include "functionality/image/image_util.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/i_share_ui.h"
#include "functionality/share/markdown_help.h"
#include "functionality/share/share_file_name.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

ShareManager& ShareManager::instance() { return *rootService<ShareManager>("ShareManager"); }

QCoro::Task<std::optional<QString>> ShareManager::pngFile(QCoro::Task<QByteArray> drawing) {
  const QByteArray bytes = co_await std::move(drawing);
  // A picture that could not be encoded is a failed share, never an empty file.
  if (bytes.isEmpty()) co_return std::nullopt;
  const QString path = AppFileManager::instance().createTempFile(ShareDraw::getDrawFileName(), u".png"_s);
  co_return FileUtil::uint8ListSaveToFile(path, bytes);
}

// The encoder is replaced only when one is set here; otherwise ShareDraw keeps its own PNG
// encoder.
ShareDraw ShareManager::makeDraw() const {
  ShareDraw draw(m_loader);
  if (m_encoder) draw.setEncoder(m_encoder);
  return draw;
}

// The event's type chooses the work and the cast checks that the object carries the data for it; a
// mismatch ends as none, hence as a failed share. The event is held by value, so data passed on by
// reference stays alive across the awaits.
QCoro::Task<std::optional<QString>> ShareManager::createData(std::shared_ptr<ShareStartEvent> event) {
  switch (event->createEventType) {
  case ShareCreateEventType::drawRecipe:
    if (auto* e = dynamic_cast<ShareStartEventSingleRecipe*>(event.get())) {
      // Lives in this coroutine's frame until the drawing is awaited, which the drawing needs
      // because it uses the object after suspending.
      ShareDraw draw = makeDraw();
      auto file = pngFile(draw.drawRecipeImage(e->data));
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::drawBuy:
    if (auto* e = dynamic_cast<ShareStartEventBuy*>(event.get())) {
      ShareDraw draw = makeDraw();
      auto file = pngFile(draw.drawTodoFoodImage(e->data, e->title));
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::recipeMd:
    if (auto* e = dynamic_cast<ShareStartEventSingleRecipe*>(event.get())) {
      auto file = MarkdownHelp::createSingleRecipeFile(e->data);
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::allRecipeMd:
    if (dynamic_cast<ShareStartEventAllRecipe*>(event.get())) {
      auto file = MarkdownHelp::createAllRecipeFile();
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::recipeCb1:
    if (auto* e = dynamic_cast<ShareStartEventSingleRecipe*>(event.get())) {
      auto file = CBFileHelp::shareRecipe(e->data);
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::galleryImage:
    if (auto* e = dynamic_cast<ShareStartEventGallery*>(event.get())) {
      auto file = galleryImageFile(e->data, e->title);
      co_return co_await std::move(file);
    }
    break;
  case ShareCreateEventType::file:
    // The file exists already, so its path is passed on without a copy.
    if (auto* e = dynamic_cast<ShareStartEventFile*>(event.get())) co_return e->data;
    break;
  }
  co_return std::nullopt;
}

// Takes the picture from the web, the program's resources or the local disk, depending on the
// source. A missing title, or one with nothing usable in it, gives a name made of "share" and the
// time.
QCoro::Task<std::optional<QString>> ShareManager::galleryImageFile(GalleryItem item, std::optional<QString> title) {
  const QString name = ShareFileName::safeName(title.value_or(QString()), ShareDraw::getDrawFileName());
  // The extension follows from the bytes, not from the address or title; an unrecognized format
  // gets none.
  const auto writeBytes = [&name](const QByteArray& bytes) {
    const QString path =
        AppFileManager::instance().createTempFile(name, ImageUtil::getImageFormat(bytes).value_or(QString()));
    return FileUtil::uint8ListSaveToFile(path, bytes);
  };
  if (item.isURL()) {
    if (!m_loader.fetch) co_return std::nullopt;
    auto fetch = m_loader.fetch(item.source);
    const auto bytes = co_await std::move(fetch);
    if (!bytes || bytes->isEmpty()) co_return std::nullopt;
    co_return writeBytes(*bytes);
  }
  if (item.source.startsWith(u"assets/"_s)) {
    // The program's own pictures live in its resources under the same relative name.
    QFile asset(u":/savorlark/"_s + item.source);
    // A name with ".." could lead out of the assets folder, so it is refused.
    if (item.source.contains(u".."_s) || !asset.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return writeBytes(asset.readAll());
  }
  const auto path = PathExtension::localPath(item.source);
  if (!path || !QFileInfo(*path).isFile()) co_return std::nullopt;
  co_return ImageUtil::createTempImage(*path, name);
}

QCoro::Task<void> ShareManager::shareStartEvent(QPointer<QObject> context, std::shared_ptr<ShareStartEvent> event) {
  // One share at a time: a second press while a file is made or its save dialog is open
  // does nothing.
  if (m_running) co_return;
  m_running = true;
  // Remembers whether a context was given at all. A null pointer later on can mean "never given"
  // or "destroyed meanwhile", and only the second one stops the save dialog from opening.
  const bool hasContext = !context.isNull();
  auto ui = IShareUi::instance();
  ui->showLoadDialog();
  // Holds the exception until the flag and the load dialog have been reset.
  std::exception_ptr failure;
  try {
    std::optional<QString> file;
    try {
      // A std::exception while making the file is logged and becomes the failure message below. An
      // exception while saving goes to the outer handler and on to the caller.
      auto create = createData(event);
      file = co_await std::move(create);
    } catch (const std::exception& e) {
      ILogger::ifRegistered(
          [&](ILogger& log) { log.error(u"ShareManager.createData failed"_s, QString::fromUtf8(e.what())); });
      file = std::nullopt;
    }
    if (!file) {
      // This path leaves early, so it has to close the dialog and clear the flag itself.
      ui->closeLoadDialog();
      ui->showSnackBar(infoTr(u"分享失败"_s), 4, 500);
      m_running = false;
      co_return;
    }
    if (!hasContext || !context.isNull()) {
      auto output = shareFile(event->outputEventType, *file);
      co_await std::move(output);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Placed after the try so that it runs on success and on failure; with the flag left set, later
  // shares would return at once.
  m_running = false;
  ui->closeLoadDialog();
  // Rethrown outside the handler: a bare rethrow inside a coroutine's handler breaks the
  // exception state with this compiler.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ShareManager::shareFile(ShareOutputEventType output, QString file) {
  switch (output) {
  case ShareOutputEventType::more: {
    auto more = shareFileToMore(file);
    co_await std::move(more);
    break;
  }
  }
}

QCoro::Task<void> ShareManager::shareFileToMore(QString file) {
  auto save = saveDesktopFile(file, file_util::fileName(file));
  const auto location = co_await std::move(save);
  // No location means no target was chosen, which is not an error, so no message appears.
  if (!location) co_return;
  auto ui = IShareUi::instance();
  QString text = infoTr(u"保存在:%s"_s);
  // The translated text carries a "%s" mark, which arg() would not fill, so it is replaced by
  // hand.
  text.replace(u"%s"_s, *location);
  const QString saved = *location;
  // The action can be pressed long after this coroutine has ended, so it captures the interface
  // and the path by value.
  ui->showSnackBar(text, 3, 800, false,
                   IShareUi::SnackAction{infoTr(u"在文件夹中显示"_s), [ui, saved]() { ui->showInFolder(saved); }});
}

// Returns the chosen target, or none when nothing was picked; read and write errors are thrown.
QCoro::Task<std::optional<QString>> ShareManager::saveDesktopFile(QString sourcePath, QString name) {
  auto pick = IShareUi::instance()->pickSaveFile(name);
  const auto target = co_await std::move(pick);
  if (!target || target->isEmpty() || sourcePath.isEmpty()) co_return std::nullopt;
  QFile source(sourcePath);
  // The source is opened before the writer, so an unreadable source leaves an existing target
  // untouched.
  if (!source.open(QIODevice::ReadOnly)) {
    throw FileSystemError("cannot read " + sourcePath.toStdString() + ": " + source.errorString().toStdString());
  }
  // Written beside the target and renamed over it, so a failed copy never leaves half a file.
  SafeFileWriter out(*target);
  out.open();
  // Copying in pieces of 256 KiB keeps large archives out of memory. The buffer needs no initial
  // content because only the n bytes just read are written.
  QByteArray buffer(256 * 1024, Qt::Uninitialized);
  while (!out.failed()) {
    const qint64 n = source.read(buffer.data(), buffer.size());
    // Throwing here skips commit(), so a partly read file does not replace the target.
    if (n < 0) throw FileSystemError("cannot read " + sourcePath.toStdString());
    if (n == 0) break;
    out.write(buffer.constData(), n);
  }
  // A failed write only ends the loop; it is raised by throwIfFailed(), which comes after commit()
  // so that it covers a failure there too.
  out.commit();
  out.throwIfFailed();
  co_return *target;
}

namespace ShareBehavior {

namespace {
// The QPointer becomes null when the context is destroyed, which shareStartEvent() checks after
// the file is made.
QCoro::Task<void> start(QObject* context, std::shared_ptr<ShareStartEvent> event) {
  auto run = ShareManager::instance().shareStartEvent(QPointer<QObject>(context), std::move(event));
  co_await std::move(run);
}
}  // namespace

QCoro::Task<void> shareRecipe(QObject* context, ShareRecipeType type, RecipeInfo recipe) {
  // The starting value applies to types other than md and image.
  ShareCreateEventType create = ShareCreateEventType::recipeCb1;
  if (type == ShareRecipeType::md) create = ShareCreateEventType::recipeMd;
  if (type == ShareRecipeType::image) create = ShareCreateEventType::drawRecipe;
  auto run = start(context, std::make_shared<ShareStartEventSingleRecipe>(create, std::move(recipe)));
  co_await std::move(run);
}

QCoro::Task<void> shareGalleryImage(QObject* context, GalleryItem item, std::optional<QString> title) {
  auto run = start(context, std::make_shared<ShareStartEventGallery>(std::move(item), std::move(title)));
  co_await std::move(run);
}

QCoro::Task<void> shareBuy(QObject* context, QList<BuyTodoInfo> list) {
  // The translated title becomes the headline of the drawn list.
  auto run = start(context, std::make_shared<ShareStartEventBuy>(std::move(list), infoTr(u"采购清单"_s)));
  co_await std::move(run);
}

QCoro::Task<void> shareAllRecipe(QObject* /*context*/) {
  // An empty notebook has nothing to export: no archive, and no failure to tell.
  if (IShareRecipeStore::instance()->allRecipeIds().isEmpty()) co_return;
  // Runs to its end even when the calling screen closes.
  auto run = start(nullptr, std::make_shared<ShareStartEventAllRecipe>());
  co_await std::move(run);
}

QCoro::Task<void> shareFile(QObject* context, QString file) {
  auto run = start(context, std::make_shared<ShareStartEventFile>(std::move(file)));
  co_await std::move(run);
}

// Writes the text to a temporary file and then shares it like an existing file.
QCoro::Task<void> shareFileText(QObject* context, QString text) {
  // A fresh time-ordered name each time, so two shares never write one file.
  QString file = AppFileManager::instance().createTempTextFile(Uuid::v7(), text, u".txt"_s);
  auto run = shareFile(context, std::move(file));
  co_await std::move(run);
}

}  // namespace ShareBehavior
