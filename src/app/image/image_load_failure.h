#pragma once

#include <QString>

#include <functional>
#include <optional>

enum class ImageLoadSource { file, cbFile };

// A local picture that could not be shown, as crash monitoring receives it.
struct ImageLoadFailure {
  ImageLoadSource source = ImageLoadSource::file;
  QString path;       // the stored reference, not the resolved file
  QString causeType;  // the kind of error
  std::optional<bool> fileExists;

  [[nodiscard]] QString toString() const;
  // Equal for failures with equal values, so monitoring sends one event per distinct failure.
  [[nodiscard]] QString deduplicationKey() const;
  static QString sourceName(ImageLoadSource s) {
    return s == ImageLoadSource::file ? QStringLiteral("file") : QStringLiteral("cbFile");
  }
};

// The one process-wide slot through which picture failures reach crash monitoring.
namespace ImageLoadFailureReporter {
using Hook = std::function<void(const ImageLoadFailure&, const QString& stackTrace)>;
void setHook(Hook hook);
// Does nothing while no hook is set; an exception from the hook is swallowed.
void report(const ImageLoadFailure& failure, const QString& stackTrace);
// Logs "image_load_failed.<source>" (not uploaded) and reports; fileExists is tested here.
void reportLocal(ImageLoadSource source, const QString& reference, const QString& resolvedFile,
                 const QString& causeType);
}  // namespace ImageLoadFailureReporter
