#pragma once

#include "pager/details/details_logic.h"

#include <QCoroSignal>
#include <QHash>
#include <QObject>

// The detail page's outside world for tests: every call recorded; dialogs answer what the
// test set, or wait until it answers (held).
class FakeDetailsPorts : public QObject, public DetailsPorts {
  Q_OBJECT
public:
  bool singleColumn = true;
  // Picture sizes by load address; a missing one cannot be read.
  QHash<QString, QSize> sizes;
  // Size reads wait for release() while held.
  bool holdSizes = false;
  int sizeReads = 0;
  bool deleteAnswer = false;
  int editorOpens = 0;
  std::function<void()> onEditor;
  std::optional<ExperienceInfo> newRecordAnswer;
  std::optional<ExperienceInfo> updateRecordAnswer;
  std::optional<JustRecipeFoodInfo> servingsAnswer;
  std::optional<double> servingsAskedFactor;
  QList<int> shares;
  bool shareFails = false;
  int saves = 0;
  // Saving waits for release() while held; it fails with saveError when set.
  bool holdSave = false;
  QString saveError;
  int saveSkipped = 0;
  int awakeHolds = 0;
  int awakeReleases = 0;

  void release() { Q_EMIT released(); }

  [[nodiscard]] bool isFoodSingleColumn() const override { return singleColumn; }
  QCoro::Task<std::optional<QSize>> imageSize(MyImageInfo picture) override {
    ++sizeReads;
    const QString key = picture.source();
    if (holdSizes) {
      auto wait = qCoro(this, &FakeDetailsPorts::released);
      co_await std::move(wait);
    }
    if (!sizes.contains(key)) throw std::runtime_error("unreadable picture");
    co_return sizes.value(key);
  }
  QCoro::Task<bool> confirmDelete(QString) override { co_return deleteAnswer; }
  QCoro::Task<void> openEditor(RecipeInfo) override {
    ++editorOpens;
    if (onEditor) onEditor();
    co_return;
  }
  QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString) override { co_return newRecordAnswer; }
  QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController&, ExperienceInfo) override {
    co_return updateRecordAnswer;
  }
  QCoro::Task<std::optional<JustRecipeFoodInfo>> adjustServings(std::optional<double> factor, bool,
                                                                QList<FoodInfo>) override {
    servingsAskedFactor = factor;
    co_return servingsAnswer;
  }
  QCoro::Task<void> share(int kind, RecipeInfo) override {
    shares << kind;
    if (shareFails) throw std::runtime_error("share failed");
    co_return;
  }
  QCoro::Task<CookFileSaved> saveCookFileRecipe(RecipeInfo&, QString) override {
    ++saves;
    if (holdSave) {
      auto wait = qCoro(this, &FakeDetailsPorts::released);
      co_await std::move(wait);
    }
    if (!saveError.isEmpty()) throw std::runtime_error(saveError.toStdString());
    co_return CookFileSaved{saveSkipped, 0};
  }
  std::function<void()> holdScreenAwake() override {
    ++awakeHolds;
    return [this] { ++awakeReleases; };
  }

Q_SIGNALS:
  void released();
};

// A page stack for a navigator without QML: records the pages pushed.
class FakeStackHost : public QObject {
  Q_OBJECT
public:
  QList<std::pair<QUrl, QVariantMap>> pushed;
  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant& properties) {
    pushed.append({url.toUrl(), properties.toMap()});
    return QVariant::fromValue<QObject*>(new QObject(this));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& properties) { return pushPage(url, properties); }
  Q_INVOKABLE void popPage() {}
};
