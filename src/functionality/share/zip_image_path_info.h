#pragma once

#include <QList>
#include <QString>

#include <optional>

// One picture to pack into an export: the user's picture file and its name in "img".
struct ZipImagePathInfo {
  static constexpr QStringView kFolder = u"img";

  QString localPath;
  QString fileName;

  // The reference written into a recipe file's document.
  [[nodiscard]] QString fileNameShow() const { return QStringLiteral("img\\") + fileName; }
  // The link written into Markdown text and the archive entry name.
  [[nodiscard]] QString entryName() const { return QStringLiteral("img/") + fileName; }

  // The picture of a "local_" reference; none when the reference is broken or its file is
  // missing (an export skips such a picture instead of failing).
  static std::optional<ZipImagePathInfo> createZipImagePathInfo(const QString& localReference);
  // Empties "img" in the temporary folder and copies the pictures into it in order; gives
  // the folder, or none when there is no picture. A picture that vanished since it was
  // listed is skipped; other copy failures throw FileSystemError.
  static std::optional<QString> createImageDirectory(const QList<ZipImagePathInfo>& images);
};

// The pictures an export packs, filled while its text is written.
class ZipImagePacker {
public:
  // Lists the picture of a local reference; none when it cannot be packed.
  std::optional<ZipImagePathInfo> pack(const QString& localReference);
  [[nodiscard]] const QList<ZipImagePathInfo>& images() const { return m_images; }

private:
  QList<ZipImagePathInfo> m_images;
};
