/*
 * Maps a stored reference to a loadable URL by its kind; a broken one, or a local one without a
 * file, gives an empty URL.
 */
#include "picture_refs.h"

#include "view/widget/step/step_document.h"

QUrl PictureRefs::url(const QString& reference) {
  switch (step_document::pictureKind(reference)) {
  case StepPictureKind::net: return QUrl(reference);
  case StepPictureKind::local: {
    const auto file = step_document::localPictureFile(reference);
    return file ? QUrl::fromLocalFile(*file) : QUrl();
  }
  case StepPictureKind::broken: return {};
  }
  return {};
}
