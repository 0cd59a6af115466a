#pragma once

#include "data/info/recipe_info.h"
#include "functionality/share/zip_image_path_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Markdown archives: one Markdown file and the local pictures it links to, for other tools.
class MarkdownHelp {
public:
  static constexpr QStringView kSeparator = u"***\n***\n";

  // The archive of one recipe (title = its shown name); none when its text is empty.
  static QCoro::Task<std::optional<QString>> createSingleRecipeFile(const RecipeInfo& recipe);
  // The archive of every recipe of the recipe state holder, named "所有菜谱"; none when the
  // holder has no recipe.
  static QCoro::Task<std::optional<QString>> createAllRecipeFile();
  // The archive of the given recipes under the given title (the tool and the above).
  static std::optional<QString> createRecipeListFile(const QList<RecipeInfo>& recipes, const QString& title);

  // The text of one recipe; its local pictures are listed for packing.
  QString recipeToMarkdownText(const RecipeInfo& recipe);
  // The texts of the recipes in order, each followed by the separator.
  QString recipeListToMarkdownText(const QList<RecipeInfo>& recipes);
  // The picture line + "\n", or "" for no picture (or a local picture that cannot be packed).
  QString getImageMdShow(const std::optional<QString>& reference);
  static std::optional<QString> getTitleMdText(const std::optional<QString>& name,
                                               const std::optional<QString>& originUri);
  // Writes the text to the temporary file title + ".md" and gives it.
  static QString createMDFile(const QString& text, const QString& title);

  [[nodiscard]] const QList<ZipImagePathInfo>& images() const { return m_images.images(); }

private:
  // Writes the .md file, the picture folder and the archive.
  std::optional<QString> createArchive(const QString& text, const QString& title);

  ZipImagePacker m_images;
};
