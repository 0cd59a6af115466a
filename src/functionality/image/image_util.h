#pragma once

#include "functionality/image/i_disk_image_manager.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Format helpers for pictures that leave or enter the program as files.
class ImageUtil {
public:
  // A new picture name: a version-7 UUID without its hyphens (32 hex digits).
  static QString createImaName();
  // The stored name of a picture of this kind: avatars carry the owner's uid ("0" without
  // one) before "-h-".
  static QString createImaName(ImageResType kind, const QString& uid);
  // How the avatar names of the user with that uid begin: the one rule of the import and
  // the upload.
  static QString avatarNamePrefix(const QString& uid);
  // The signed-in user's uid; empty when there is none.
  static QString signedInUid();
  // The same for recipe pictures.
  static QString getImaName() { return createImaName(); }
  // True when the file must not be imported: missing, or more than 20 MiB.
  static bool isFileTooLarge(const QString& file);
  static constexpr qint64 kMaxImportBytes = 20971520;
  // Old plain-http addresses of the legacy image host load from the picture CDN instead.
  static QString toDisplayImageUrl(const QString& address);
  static constexpr QStringView kLegacyImageHost = u"img.savorlark.invalid";
  static constexpr QStringView kImageCdnHost = u"cdn.savorlark.invalid";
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
