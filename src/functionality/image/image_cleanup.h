#pragma once

#include "image_compression/local_image_reference_replacer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>

// The stored file names the group's rows refer to by local reference.
QSet<QString> imageNameList(const WaitUploadImageSourceGroup& group);

// Pictures an open editor shows but has not saved into a row yet; the clean-up keeps them.
class EditorImageHolds {
public:
  static void hold(const QString& reference);
  static void release(const QString& reference);
  static QSet<QString> names();
};

// Deletes the files of the user's picture folder that nothing needs: no row names them, no
// compression task protects them, no open editor holds them, and they are older than the
// grace period. Files in sub-folders are never touched.
class ImageCleanup {
public:
  static constexpr qint64 kGraceSeconds = 600;
  struct Ports {
    std::function<MyDatabase*()> database;
    std::function<QCoro::Task<QSet<QString>>()> protectedNames;
    std::function<QDateTime()> now;
    static Ports defaults();
  };
  // Gives the names deleted.
  static QCoro::Task<QStringList> clearImage(Ports hooks = Ports::defaults());
};
