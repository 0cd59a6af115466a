#pragma once

#include "functionality/share/i_cook_file_pages.h"

#include <QUrl>
#include <QVariantMap>

class Navigator;

// The pages of an opened recipe file: one recipe opens the detail page in its file mode,
// several the recipe-file list; each open completes when its page closes.
class AppCookFilePages : public ICookFilePages {
public:
  // The detail page's modes for a recipe of a file: alone (with its save button), or one of
  // the list's (the list saves).
  enum class DetailMode { singleCookFile, listCookFile };

  explicit AppCookFilePages(Navigator& navigator) : m_navigator(navigator) {}

  QCoro::Task<void> openSingleCookFile(RecipeInfo recipe, QString pageId, QString pictureFolder) override;
  QCoro::Task<void> openCookFileList(QList<RecipeFileInfoV1> recipes, QString pictureFolder) override;

  static QUrl listPage();
  // The detail page, or the coming-soon page while the program has none.
  static QUrl detailPage();
  // What the detail page is opened with for a recipe of an open file (pictures read from
  // pictureFolder); the coming-soon page gets them as its route arguments.
  static QVariantMap detailArguments(const RecipeInfo& recipe, const QString& pageId, const QString& pictureFolder,
                                     DetailMode mode);

private:
  Navigator& m_navigator;
};
