#pragma once

#include "recipe_web_importer/recipe_import_rule.h"

#include <QString>
#include <QUrl>

#include <optional>

// One fetched page: its final address, decoded HTML and how it was fetched.
struct RecipeFetchedPage {
  QUrl url;
  QString html;
  RecipeFetchMethod method = RecipeFetchMethod::http;
  std::optional<int> statusCode;
  bool cancelled = false;

  // The placeholder page that reports a cancellation.
  static RecipeFetchedPage cancelledPage(const QUrl& url, RecipeFetchMethod method) {
    return RecipeFetchedPage{url, QString(), method, std::nullopt, true};
  }
};
