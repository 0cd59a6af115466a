/*
 * Makes photo files from a seed, sends them through the program's own picture import and attaches
 * the resulting references to new recipes and notes. All pictures are imported before the first
 * row is written, so a refused import throws without leaving rows behind. The random numbers come
 * from one generator in a fixed sequence of steps, so adding a draw changes the pictures after it.
 */
#include "picture_gen.h"

#include "data/db/daos.h"
#include "functionality/image/disk_image_image_manager.h"

#include "compression_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// A photo-like picture: gradients with a few shapes, so the encoders have real work.
QByteArray photo(QRandomGenerator& rng, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, w, h);
  gradient.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 160, 230));
  gradient.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 90));
  painter.fillRect(image.rect(), gradient);
  for (int i = 0; i < 12; ++i) {
    // The alpha of 160 lets overlapping ellipses mix with each other and the gradient.
    painter.setBrush(QColor::fromHsv(int(rng.bounded(360)), 180, 200, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), 40 + int(rng.bounded(300)),
                        40 + int(rng.bounded(300)));
  }
  // The painter must let go of the image before the writer encodes it.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(85);
  writer.write(image);
  return bytes;
}
}  // namespace

QCoro::Task<int> PictureGen::addPictures(MyDatabase& db, int n, quint32 seed, QString workFolder) {
  QRandomGenerator rng(seed);
  QDir().mkpath(workFolder);
  DiskImageImageManager importer;
  QStringList references;
  // Photos alternate between 3000 x 2000 and 2000 x 3000. The sideways ones go through the
  // orientations in turn: photo 2 gets 5, photo 5 gets 6, photo 8 gets 7, photo 11 gets 8 and
  // photo 14 gets 5 again.
  for (int i = 0; i < n; ++i) {
    const QString file = workFolder + u"/photo_"_s + QString::number(i) + u".jpg"_s;
    const bool portrait = i % 2 == 1;
    const int w = portrait ? kLongSide * 2 / 3 : kLongSide;
    const int h = portrait ? kLongSide : kLongSide * 2 / 3;
    // Every third photo is stored sideways with an orientation tag, as cameras do.
    const QByteArray bytes =
        i % 3 == 2 ? CompressionFixtures::jpegWithOrientation(w, h, 5 + (i / 3) % 4) : photo(rng, w, h);
    CompressionFixtures::write(file, bytes);
    auto import = importer.imageFileToLocalFile(file, ImageResType::recipe);
    const std::optional<QString> reference = co_await std::move(import);
    if (!reference) throw std::runtime_error("picture import refused " + file.toStdString());
    references << *reference;
  }
  // Covers, then steps, then notes, in turn.
  int attached = 0;
  for (int i = 0; i < references.size(); ++i) {
    const QString& reference = references[i];
    // references[i] belongs to photo i, so the sideways photos (i % 3 == 2) are the ones that end
    // up in notes.
    switch (i % 3) {
    case 0: {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = u"photo recipe "_s + QString::number(i);
      r.coverUri = reference;
      r.stepType = 0;
      // This step has no picture, so each reference is attached exactly once and the returned
      // count matches.
      r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"prepare"_s)};
      db.recipeDao().addBean(r);
      break;
    }
    case 1: {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = u"step recipe "_s + QString::number(i);
      r.stepType = 0;
      r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"first"_s), StepInfo(reference, u"second"_s)};
      db.recipeDao().addBean(r);
      break;
    }
    default: {
      auto note = ExperienceInfo::newData(std::nullopt, u"cooked it"_s, QStringList{reference});
      db.experienceDao().addBean(note);
      break;
    }
    }
    ++attached;
  }
  co_return attached;
}
