#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Format helpers for pictures that leave or enter the program as files.
class ImageUtil {
public:
  // A new picture name: a version-7 UUID without its hyphens (32 hex digits).
  static QString createImaName();
  // The dotted extension of the picture format told by the content (".jpg", ".png",
  // ".webp", ".gif", ".bmp", ".tiff", ".ico", ".pnm", ".tga", ".psd", ".exr", ".pvr");
  // none when no format is recognised.
  static std::optional<QString> getImageFormat(const QByteArray& bytes);
  // The name to pack a picture file under: a name with an extension becomes a new unique
  // name with that extension; one without gets the extension found in the content (when
  // the file exists and is a known picture), else it stays as it is.
  static QString getImageAddFormat(const QString& path);
  // Copies the file into the temporary folder as name + its extension (or the one found in
  // its content); gives the copy. Throws FileSystemError.
  static QString createTempImage(const QString& file, const QString& name);
};
