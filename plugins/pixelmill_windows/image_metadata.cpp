#include "image_metadata.h"

#include <exiv2/webpimage.hpp>

#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

// Exiv2 0.27 hands images out as std::auto_ptr, which the compilers flag as deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace pixelmill_windows {

namespace {

const char* const kOrientationKey = "Exif.Image.Orientation";

// Opens a local file only: Exiv2's own path factory treats "http://…" and similar
// prefixes as remote addresses, and a path from the channel must never reach the network.
Exiv2::Image::AutoPtr openLocalImage(const std::string& path) {
  Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
  return Exiv2::ImageFactory::open(io);
}

void copyContainers(Exiv2::Image& image, MetadataSet& metadata) {
  metadata.exif = image.exifData();
  metadata.iptc = image.iptcData();
  metadata.xmp = image.xmpData();
}

// Opens an image, reads its metadata and runs `work` on it; every Exiv2 error becomes a
// false result with the error's text.
template <typename Open, typename Work>
bool withImage(Open open, const char* noImage, std::string& message, Work work) {
  try {
    Exiv2::Image::AutoPtr image = open();
    // Only the three picture parsers may run: Exiv2's video and raw parsers can loop for
    // minutes on crafted bytes, and a picture of any other kind is refused by the decoder.
    const int type = image.get() == nullptr ? Exiv2::ImageType::none : image->imageType();
    if (type != Exiv2::ImageType::jpeg && type != Exiv2::ImageType::png &&
        type != Exiv2::ImageType::webp) {
      message = noImage;
      return false;
    }
    image->readMetadata();
    work(*image);
    return true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = noImage;
  }
  return false;
}

}  // namespace

bool ReadMetadataFromFile(const std::string& path, MetadataSet& metadata, std::string& message) {
  return withImage([&] { return openLocalImage(path); }, "Failed to open image for EXIF", message,
                   [&](Exiv2::Image& image) { copyContainers(image, metadata); });
}

bool ReadMetadataFromMemory(const std::vector<uint8_t>& bytes, MetadataSet& metadata,
                            std::string& message) {
  const char* noImage = "Failed to open memory image for EXIF";
  if (bytes.empty() || bytes.size() > static_cast<size_t>(LONG_MAX)) {
    message = noImage;
    return false;
  }
  return withImage(
      [&] { return Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size())); },
      noImage, message, [&](Exiv2::Image& image) { copyContainers(image, metadata); });
}

bool WriteMetadataToFile(const std::string& path, const MetadataSet& metadata,
                         std::string& message) {
  return withImage([&] { return openLocalImage(path); }, "Failed to open output image for EXIF",
                   message,
                   [&](Exiv2::Image& image) {
                     image.setExifData(metadata.exif);
                     image.setIptcData(metadata.iptc);
                     image.setXmpData(metadata.xmp);
                     image.writeMetadata();
                   });
}

int ReadExifOrientation(const Exiv2::ExifData& exif) {
  try {
    const auto it = exif.findKey(Exiv2::ExifKey(kOrientationKey));
    if (it == exif.end()) return 1;
    const std::string text = it->toString();
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 1;
    return static_cast<int>(value);
  } catch (...) {
    return 1;
  }
}

void ResetExifOrientation(Exiv2::ExifData& exif) {
  try {
    exif[kOrientationKey] = std::string("1");
  } catch (...) {
    // The output then keeps the source's value; the pixels are already upright.
  }
}

std::string MakeTempPath(const std::string& extension) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  // A random name created exclusively: a guessable name in a shared folder could be
  // planted in advance by another user.
  path += "fic_XXXXXX." + extension;
  const int fd = mkstemps(path.data(), static_cast<int>(extension.size() + 1));
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

}  // namespace pixelmill_windows
