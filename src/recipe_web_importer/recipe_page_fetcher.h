#pragma once

#include "recipe_web_importer/recipe_import_options.h"
#include "recipe_web_importer/recipe_import_result.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The outcome of one fetch; a response without a page is a failed fetch.
struct RecipeFetchResponse {
  std::optional<RecipeFetchedPage> page;
  std::optional<int> statusCode;
  std::optional<QString> error;
  bool needsVerification = false;
  std::optional<RecipeImportFailureReason> failureReason;
  // Why there is no page, where the fetch could tell.
  RecipeImportFailureDetail detail = RecipeImportFailureDetail::none;
};

// The most bytes of a page body or web-view snapshot that are read; larger pages are not content.
inline constexpr qint64 kRecipeMaxPageBytes = 10 * 1024 * 1024;
// The user agent of HTTP fetches whose rule names none.
extern const char* const kRecipeDefaultUserAgent;

// A page loaded in a web view without a window. Implemented over Qt WebEngine in its own
// library; tests use fakes.
class IRecipeHeadlessView : public QObject {
  Q_OBJECT
public:
  ~IRecipeHeadlessView() override = default;
  virtual void load(const QUrl& address, const QMap<QString, QString>& headers,
                    const std::optional<QString>& userAgent) = 0;
  // The script's result in text form (empty when it gave nothing).
  virtual QCoro::Task<QString> evaluate(QString script) = 0;

Q_SIGNALS:
  void loadFinished();
  // Only for the main document of http(s) addresses.
  void mainDocumentHttpError(int statusCode);
  void mainDocumentLoadError(QString error);
};
using RecipeHeadlessViewFactory = std::function<std::unique_ptr<IRecipeHeadlessView>()>;

// Plain HTTP GET with manual redirects, the shared time budget and the import's cookie jar.
class RecipeHttpPageFetcher {
public:
  explicit RecipeHttpPageFetcher(QNetworkAccessManager* network) : m_network(network) {}
  QCoro::Task<RecipeFetchResponse> fetch(QUrl address, RecipeFetchMethod method, RecipeImportOptions options);

private:
  QNetworkAccessManager* m_network;
};

// One entry for the three fetch methods; never throws.
class RecipePageFetcher {
public:
  explicit RecipePageFetcher(std::shared_ptr<RecipeHttpPageFetcher> http, RecipeHeadlessViewFactory headless = {})
      : m_http(std::move(http)), m_headless(std::move(headless)) {}
  virtual ~RecipePageFetcher() = default;
  virtual QCoro::Task<RecipeFetchResponse> fetch(QUrl address, RecipeFetchMethod method, RecipeImportOptions options);

private:
  QCoro::Task<RecipeFetchResponse> fetchHeadless(QUrl address, RecipeImportOptions options);
  QCoro::Task<RecipeFetchResponse> fetchInteractive(QUrl address, RecipeImportOptions options);

  std::shared_ptr<RecipeHttpPageFetcher> m_http;
  RecipeHeadlessViewFactory m_headless;
};

using RecipeScriptEvaluator = std::function<QCoro::Task<QString>(QString script)>;

// Polls the page every 100 ms until it is ready and unchanged for the settle time.
QCoro::Task<RecipeFetchedPage> waitForRecipeWebView(std::shared_ptr<RecipeImportCancellation> cancellation,
                                                    RecipeReadyCondition condition, RecipeScriptEvaluator evaluate,
                                                    QUrl address, RecipeFetchMethod method);

// The ready probe evaluated in the page.
QString recipeReadyProbeScript(const QStringList& selectors);

bool recipeIsMainDocumentRequest(std::optional<bool> mainFrame, const QString& scheme);
