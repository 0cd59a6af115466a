#pragma once

#include <QString>

#include <functional>

// One picture of the picture gallery: a local path or a web address.
struct GalleryItem {
  QString source;

  [[nodiscard]] bool isURL() const;
  // The address to load the picture from, as the image pipeline maps references.
  [[nodiscard]] QString displayImage(const std::function<QString(const QString&)>& toDisplayImageUrl) const {
    return toDisplayImageUrl ? toDisplayImageUrl(source) : source;
  }
};
