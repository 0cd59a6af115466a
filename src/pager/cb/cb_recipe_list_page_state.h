#pragma once

#include "view/services/page_input.h"

#include "controller/recipe_controller.h"
#include "data/info/recipe_info.h"
#include "data/info/record_stamps.h"
#include "functionality/share/cook_file_saver.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>

// One recipe of an opened recipe file; its selection mark is the row's tick.
struct CookFileRecipeRow {
  RecipeInfo recipe;
  // The cover as the picture loader reads it while the file is open (empty: none or broken).
  QString coverAddress;
};

// The recipes of the open file in file order: recipeId, recipeRow (the row that RecipeItem
// shows), selected.
class CookFileRecipeModel : public ValueListModel<CookFileRecipeRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a CBRecipeListPageState makes its model")
public:
  explicit CookFileRecipeModel(QObject* parent = nullptr);
};

// The recipe-file list page's state: the file's recipes with their ticks, and the save of the
// ticked ones into the session's recipe holder, all of them or none. One save runs at a time;
// the page closes when it ends, whatever happened (saved or failed).
class CBRecipeListPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged REQUIRED)
  // QList<RecipeInfo>, made by the opener from the file's entries (all ticked).
  Q_PROPERTY(QVariant cookFileRecipes READ cookFileRecipes WRITE setCookFileRecipes NOTIFY rowsChanged)
  // This open's unpack folder of pictures (the only place pictures are read from).
  Q_PROPERTY(QString pictureFolder READ pictureFolder WRITE setPictureFolder NOTIFY rowsChanged)
  // Where the ticked recipes are saved, and the ids of the detail pages it opens.
  Q_PROPERTY(CookFileSaver* saver MEMBER m_saver NOTIFY inputsChanged)
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(CookFileRecipeModel* model READ model CONSTANT)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY rowsChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
  Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY savingChanged)
  // While a save runs: how many of its recipes have their pictures in, of how many.
  Q_PROPERTY(int savedCount READ savedCount NOTIFY saveProgressChanged)
  Q_PROPERTY(int saveTotal READ saveTotal NOTIFY saveProgressChanged)
public:
  explicit CBRecipeListPageState(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(RecipeController, recipes, setRecipes, recipesChanged)
  [[nodiscard]] QVariant cookFileRecipes() const;
  void setCookFileRecipes(const QVariant& recipes);
  void setRecipeList(const QList<RecipeInfo>& recipes);
  [[nodiscard]] const QString& pictureFolder() const { return m_pictureFolder; }
  void setPictureFolder(const QString& folder);

  [[nodiscard]] CookFileRecipeModel* model() { return &m_model; }
  [[nodiscard]] bool isEmpty() const { return m_model.rows().isEmpty(); }
  [[nodiscard]] int selectedCount() const;
  [[nodiscard]] bool allSelected() const;
  [[nodiscard]] bool isSaving() const { return m_saving; }
  [[nodiscard]] int savedCount() const { return m_savedCount; }
  [[nodiscard]] int saveTotal() const { return m_saveTotal; }
  // Something is ticked and no save has started: a save is the page's last act (it closes
  // when the save ends), so a second press never stores the recipes twice.
  [[nodiscard]] bool canSave() const { return !m_saving && !m_saved && selectedCount() > 0; }

  // Sets every tick, or clears them all when all are set.
  Q_INVOKABLE void toggleAll();
  Q_INVOKABLE void setSelected(int row, bool selected);
  Q_INVOKABLE void toggle(int row);
  // The detail page's arguments for a row (a fresh page id each time); empty out of range.
  Q_INVOKABLE QVariantMap detailArguments(int row) const;
  Q_INVOKABLE QUrl detailPage() const;
  // Saves the ticked recipes as one unit: the pictures of each are copied out of the unpack
  // folder (the progress counts them), then all are stored in one transaction. Ends in saved()
  // or saveFailed() with none stored; the failure then goes on to the program's error
  // handling, which logs it. Nothing happens unless canSave.
  Q_INVOKABLE void save();

Q_SIGNALS:
  void recipesChanged();
  void inputsChanged();
  void rowsChanged();
  void selectionChanged();
  void savingChanged();
  void saveProgressChanged();
  // skippedPictures: pictures of the file that could not be read (left out); alreadyHeld:
  // saved recipes the notebook held already.
  void saved(int skippedPictures, int alreadyHeld);
  // reason: why, in words (the disk full, ...); no recipe was stored.
  void saveFailed(const QString& reason);

private:
  QCoro::Task<void> runSave();
  void setRows(QList<CookFileRecipeRow> rows);

  QPointer<RecipeController> m_recipes;
  QString m_pictureFolder;
  QPointer<CookFileSaver> m_saver;
  QPointer<RecordStamps> m_stamps;
  CookFileRecipeModel m_model;
  bool m_saving = false;
  bool m_saved = false;
  int m_savedCount = 0;
  int m_saveTotal = 0;
};
