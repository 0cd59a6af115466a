#pragma once

#include "base/service/service_interface.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// What a picture is for; decides its stored name (avatars carry the user's uid).
enum class ImageResType { head, recipe, expAndPlan, normal };

// The one way pictures enter the user's picture folder: every import is validated, copied
// under a new name and queued for compression; callers get the "local_" reference back.
class IDiskImageManager : public ServiceInterface<IDiskImageManager> {
public:
  virtual ~IDiskImageManager() = default;

  // A file the caller already has; nothing when it is refused.
  virtual QCoro::Task<std::optional<QString>> imageFileToLocalFile(QString file, ImageResType kind) = 0;
  // Downloads an http(s) picture and imports it as a recipe picture.
  virtual QCoro::Task<std::optional<QString>> downNetImageToLocal(QString address) = 0;
  // Imports one plain-named file of a recipe file's own unpack folder; onReject runs when it
  // is refused.
  virtual QCoro::Task<std::optional<QString>> saveCookImage(QString unpackFolder, QString fileName,
                                                            std::function<void()> onReject) = 0;
};
