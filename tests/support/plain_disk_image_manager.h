#pragma once

#include "functionality/image/i_disk_image_manager.h"

#include <QStringList>

// Picture import without compression: a readable picture of at most 20 MiB is copied into
// the user's picture folder under a new name. Stands in for the picture store in tests and
// test tools until the real one is composed there.
class PlainDiskImageManager : public IDiskImageManager {
public:
  static constexpr qint64 kMaxBytes = 20971520;

  QCoro::Task<std::optional<QString>> imageFileToLocalFile(QString file, ImageResType kind) override;
  QCoro::Task<std::optional<QString>> downNetImageToLocal(QString address) override;
  QCoro::Task<std::optional<QString>> saveCookImage(QString unpackFolder, QString fileName,
                                                    std::function<void()> onReject) override;

  // The files handed to saveCookImage, in order (tests look at them).
  QStringList cookFilesSeen;

  // The import itself; none when the file is refused.
  static std::optional<QString> importFile(const QString& file);
};
