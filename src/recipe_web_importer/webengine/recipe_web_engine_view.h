#pragma once

#include "recipe_web_importer/recipe_page_fetcher.h"

#include <QPointer>

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

// The headless page of the importer over Qt WebEngine: a QWebEnginePage without a view in an
// off-the-record profile of its own, so nothing of an import is stored. The program must set
// Qt::AA_ShareOpenGLContexts before it creates its application object.
class RecipeWebEngineView : public IRecipeHeadlessView {
  Q_OBJECT
public:
  RecipeWebEngineView();
  ~RecipeWebEngineView() override;

  void load(const QUrl& address, const QMap<QString, QString>& headers,
            const std::optional<QString>& userAgent) override;
  QCoro::Task<QString> evaluate(QString script) override;

private:
  void onLoadingChanged(const QWebEngineLoadingInfo& info);

  std::unique_ptr<QWebEngineProfile> m_profile;
  std::unique_ptr<QWebEnginePage> m_page;
  bool m_finished = false;
};

// Makes one view per headless fetch.
RecipeHeadlessViewFactory recipeWebEngineViewFactory();
