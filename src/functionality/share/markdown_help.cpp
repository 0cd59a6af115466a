/*
 * Builds Markdown text from recipes and packs it with the local pictures it links to. Producing
 * the text also fills m_images, so the text must be complete before createArchive copies the
 * pictures; the static entry points keep that order and use a fresh MarkdownHelp per archive, so
 * pictures of one export do not reach another. Absent or empty parts are mostly left out of the
 * text.
 */
#include "functionality/share/markdown_help.h"

#include "base/file/app_file_manager.h"
#include "base/zip/zip_file_help.h"
#include "data/info/info_tr.h"
#include "data/info/web_address.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/share_file_name.h"

using namespace Qt::StringLiterals;

namespace {

bool isEmpty(const std::optional<QString>& text) { return !text || text->isEmpty(); }

// Writes marker, "\n", text and "\n" when there is text.
void writeRecipeMdText(QString& out, QStringView marker, const std::optional<QString>& text) {
  if (isEmpty(text)) return;
  out += marker;
  out += u'\n';
  out += *text;
  out += u'\n';
}

// A named group becomes a heading, anything else a list item: "egg" with "2" gives "* egg  2".
// Trimming drops the two joining spaces when one side is missing, so "2" alone gives "* 2", and an
// entry with neither gives an empty string the caller skips.
QString foodLine(const FoodInfo& food) {
  if (food.isGroup && !isEmpty(food.name)) return u"##### "_s + *food.name;
  const QString joined = food.name.value_or(QString()) + u"  "_s + food.proportion.value_or(QString());
  const QString text = joined.trimmed();
  if (text.isEmpty()) return {};
  return u"* "_s + text;
}

}  // namespace

// Web pictures stay links to their address and are not packed. A local one is registered with the
// packer first, because the link must use the name the picture has inside the archive.
QString MarkdownHelp::getImageMdShow(const std::optional<QString>& reference) {
  if (isEmpty(reference)) return {};
  if (WebAddress::isWebPicture(reference)) return u"![image_net]("_s + *reference + u")\n"_s;
  const auto image = m_images.pack(*reference);
  if (!image) return {};
  return u"![image_local]("_s + image->entryName() + u")\n"_s;
}

// With an origin address the title is a link even if the name is missing, giving "# [](address)";
// without either there is no title.
std::optional<QString> MarkdownHelp::getTitleMdText(const std::optional<QString>& name,
                                                    const std::optional<QString>& originUri) {
  if (!isEmpty(originUri)) return u"# ["_s + name.value_or(QString()) + u"]("_s + *originUri + u")\n"_s;
  if (isEmpty(name)) return std::nullopt;
  return u"# "_s + *name + u'\n';
}

QString MarkdownHelp::recipeToMarkdownText(const RecipeInfo& recipe) {
  QString out;
  // The picture and title texts already end in a newline and the writer adds another, so a blank
  // line follows each.
  writeRecipeMdText(out, u"<!--cover-->", getImageMdShow(recipe.coverUri));
  writeRecipeMdText(out, u"<!--title-->", getTitleMdText(recipe.recipeName, recipe.originUri));
  writeRecipeMdText(out, u"<!--description-->", recipe.recipeDescription);
  if (!FoodInfo::isNull(recipe.foodList)) {
    out += u"<!--food-->\n"_s;
    for (const auto& food : *recipe.foodList) {
      const QString line = foodLine(food);
      if (!line.isEmpty()) out += line + u'\n';
    }
    out += u'\n';
  }
  if (!StepInfo::isNull(recipe.stepList)) {
    out += u"<!--step-->\n#### "_s + infoTr(u"步骤"_s) + u'\n';
    int number = 0;
    for (const auto& step : *recipe.stepList) {
      // The number rises only for steps with a description: of three steps where the second has
      // just a picture, the texts are numbered 1 and 2, with that picture between them.
      if (!isEmpty(step.description)) out += QString::number(++number) + u". "_s + *step.description + u'\n';
      out += getImageMdShow(step.imageUri);
    }
    out += u'\n';
  }
  if (recipe.expList && !recipe.expList->isEmpty()) {
    out += u"<!--experienceInfo-->\n#### "_s + infoTr(u"记录"_s) + u'\n';
    for (const auto& note : *recipe.expList) {
      // The time is written for every note, even one with no content or pictures.
      out += ExperienceInfo::timeText(note.updateTime) + u'\n';
      if (!isEmpty(note.content)) out += u"* "_s + *note.content + u'\n';
      if (note.imageUris) {
        for (const auto& image : *note.imageUris) out += getImageMdShow(image);
      }
    }
  }
  return out;
}

QString MarkdownHelp::recipeListToMarkdownText(const QList<RecipeInfo>& recipes) {
  QString out;
  for (const auto& recipe : recipes) {
    out += recipeToMarkdownText(recipe);
    out += kSeparator;
  }
  return out;
}

QString MarkdownHelp::createMDFile(const QString& text, const QString& title) {
  return AppFileManager::instance().createTempTextFile(title, text, u".md"_s);
}

// The cleaned title names both the Markdown file and the archive, with the translated fallback
// handed to safeName. The archive is closed before its path is given out.
std::optional<QString> MarkdownHelp::createArchive(const QString& text, const QString& title) {
  const QString safeTitle = ShareFileName::safeName(title, infoTr(u"未命名"_s));
  const QString mdFile = createMDFile(text, safeTitle);
  const auto imageFolder = ZipImagePathInfo::createImageDirectory(m_images.images());
  ZipFileHelp zip(safeTitle);
  zip.createFile();
  zip.addFile(mdFile);
  zip.addDirectory(imageFolder);
  zip.close();
  return zip.zipFile();
}

// Nothing is awaited here, so the body has finished when the call returns and the recipe reference
// is not used afterwards.
QCoro::Task<std::optional<QString>> MarkdownHelp::createSingleRecipeFile(const RecipeInfo& recipe) {
  MarkdownHelp help;
  const QString text = help.recipeToMarkdownText(recipe);
  if (text.isEmpty()) co_return std::nullopt;
  co_return help.createArchive(text, recipe.recipeNameShow());
}

std::optional<QString> MarkdownHelp::createRecipeListFile(const QList<RecipeInfo>& recipes, const QString& title) {
  MarkdownHelp help;
  // The text argument is evaluated before createArchive's body runs, so the picture list is filled
  // by then. An empty recipe list is not turned away here; createAllRecipeFile stops earlier when
  // the holder has no uids.
  return help.createArchive(help.recipeListToMarkdownText(recipes), title);
}

QCoro::Task<std::optional<QString>> MarkdownHelp::createAllRecipeFile() {
  auto store = IShareRecipeStore::instance();
  const QStringList ids = store->allRecipeIds();
  if (ids.isEmpty()) co_return std::nullopt;
  auto load = store->getRecipes(ids);
  const QList<RecipeInfo> recipes = co_await std::move(load);
  co_return createRecipeListFile(recipes, infoTr(u"所有菜谱"_s));
}
