#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BinaryMessenger;
class MethodChannel;

// The program's side of the file-open plug-in's channel "com.vennic/docklatch": a path from
// a window message goes to onOpenFile, once init has run.
class Docklatch {
public:
  static constexpr const char* kChannel = "com.vennic/docklatch";
  Docklatch();
  ~Docklatch();
  Docklatch(const Docklatch&) = delete;
  Docklatch& operator=(const Docklatch&) = delete;
  void init(BinaryMessenger& messenger);
  void openPlatformFile(const std::optional<QString>& path) const;
  [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
  std::function<void(const QString& path)> onOpenFile;

private:
  bool m_isEnabled = false;
  std::unique_ptr<MethodChannel> m_channel;
};

// Recipe files handed over by the host: "com.vennic.recipe/cb" (links, which do nothing
// here, and "openFile") and the file-open plug-in's paths. A file is imported once a user
// is signed in; hand-overs run one after another, so two imports never overlap.
class CBChannel : public QObject {
  Q_OBJECT
public:
  static constexpr const char* kChannel = "com.vennic.recipe/cb";

  explicit CBChannel(QObject* parent = nullptr);
  ~CBChannel() override;
  static std::shared_ptr<CBChannel> instance();

  // Sets up both channels; a failure is logged as "cb init" and the program runs on.
  void init(BinaryMessenger& messenger);
  // Waits (checking every second) until a user is signed in, then starts the import of the
  // file when it is a recipe file. Queued behind hand-overs still running.
  QCoro::Task<void> openFile(const QString& path);

  [[nodiscard]] Docklatch& docklatch() { return m_docklatch; }
  // Tests shorten the sign-in check.
  void setLoginPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

Q_SIGNALS:
  void handOverDone(const QString& path);

private:
  QCoro::Task<void> handOver(QString path);

  Docklatch m_docklatch;
  std::unique_ptr<MethodChannel> m_cbChannel;
  std::chrono::milliseconds m_pollInterval{1000};
  // The hand-over running now; the next one waits for it.
  bool m_busy = false;
};
