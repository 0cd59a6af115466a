#pragma once

#include "app/navigation/navigator.h"
#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "controller/user_controller.h"
#include "data/info/record_stamps.h"
#include "pager/details/details_rows.h"
#include "pager/edit_recipe/edit_recipe_models.h"
#include "pager/edit_recipe/edit_recipe_ports.h"
#include "pager/edit_recipe/edit_recipe_state.h"
#include "pager/edit_recipe/edit_save_scheduler.h"
#include "view/image_pick/i_stored_image_picker.h"
#include "view/widget/step/step_document_editor.h"
#include "view/services/page_input.h"
#include "view/services/page_ports.h"
#include "view/services/window_capability_inputs.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// The recipe editor: one recipe record in memory that every section writes into. Each edit
// marks the field it touched and the marks are written 300 ms after the last one; pictures
// are written at once; done writes the whole recipe (or deletes a new recipe left empty),
// asks for a sync and leaves. Leaving any other way writes the pending marks at once.
// Line and step rows are keyed (FoodInfo::key, StepInfo::key) and a row's field takes its text
// once, so a rebuild of the rows never moves a caret.
class EditRecipeLogic : public WindowCapabilityInputs {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY inputsChanged)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  // Where the editor's ports come from (the window's).
  Q_PROPERTY(PagePorts* pagePorts MEMBER m_pagePorts NOTIFY inputsChanged REQUIRED)
  // The window's picture picker (the step pictures and the document's picture button).
  Q_PROPERTY(IStoredImagePicker* picker READ picker WRITE setPicker NOTIFY inputsChanged)
  // The new recipe's uid, time and usn.
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  // The route's arguments: "PagerTyp", the analytics entries and (edit mode) "recipeInfo".
  Q_PROPERTY(QVariantMap routeArguments READ routeArguments WRITE setRouteArguments NOTIFY inputsChanged)
  // The step document's editor while the step text mode shows it.
  Q_PROPERTY(StepDocumentEditor* stepEditor READ stepEditor WRITE setStepEditor NOTIFY inputsChanged)

  // Outputs.
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  Q_PROPERTY(int pagerType READ pagerType NOTIFY readyChanged)
  Q_PROPERTY(QString name READ name NOTIFY recipeChanged)
  Q_PROPERTY(QString description READ description NOTIFY recipeChanged)
  Q_PROPERTY(QString originUri READ originUri NOTIFY recipeChanged)
  Q_PROPERTY(QVariant cover READ cover NOTIFY recipeChanged)
  Q_PROPERTY(QStringList tagNames READ tagNames NOTIFY recipeChanged)
  Q_PROPERTY(bool foodTextMode READ foodTextMode NOTIFY modesChanged)
  Q_PROPERTY(bool stepTextMode READ stepTextMode NOTIFY modesChanged)
  Q_PROPERTY(bool showFoodTextTip READ showFoodTextTip NOTIFY modesChanged)
  // The free text of the ingredients as it was last made from the lines.
  Q_PROPERTY(QString foodText READ foodText NOTIFY foodTextReset)
  // The line under which the add row stands (-1: none) and the step whose input has focus.
  Q_PROPERTY(int addFoodIndex READ addFoodIndex NOTIFY addRowsChanged)
  Q_PROPERTY(QString focusedStep READ focusedStep NOTIFY addRowsChanged)
  Q_PROPERTY(bool completing READ completing NOTIFY completingChanged)
  Q_PROPERTY(EditFoodModel* foodModel READ foodModel CONSTANT)
  Q_PROPERTY(EditStepModel* stepModel READ stepModel CONSTANT)
  Q_PROPERTY(DetailsRecordModel* recordModel READ recordModel CONSTANT)

public:
  explicit EditRecipeLogic(QObject* parent = nullptr);
  ~EditRecipeLogic() override;

  // Tests put fakes in place; without, the editor asks its PagePorts at first use (throws
  // without them).
  void setPorts(std::shared_ptr<EditRecipePorts> ports) { m_ports = std::move(ports); }
  void setClock(std::unique_ptr<EditSaveClock> clock);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  SAVORLARK_PAGE_INPUT(TagController, tags, setTags)
  SAVORLARK_PAGE_INPUT(UserController, user, setUser)
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  SAVORLARK_PAGE_INPUT(IStoredImagePicker, picker, setPicker)
  [[nodiscard]] QVariantMap routeArguments() const { return m_arguments; }
  void setRouteArguments(const QVariantMap& arguments);
  [[nodiscard]] StepDocumentEditor* stepEditor() const { return m_stepEditor; }
  void setStepEditor(StepDocumentEditor* editor);

  [[nodiscard]] bool ready() const { return m_state.has_value(); }
  [[nodiscard]] int pagerType() const;
  [[nodiscard]] QString name() const;
  [[nodiscard]] QString description() const;
  [[nodiscard]] QString originUri() const;
  [[nodiscard]] QVariant cover() const;
  [[nodiscard]] QStringList tagNames() const;
  [[nodiscard]] bool foodTextMode() const { return m_state && m_state->foodTextMode; }
  [[nodiscard]] bool stepTextMode() const { return m_state && m_state->stepTextMode; }
  [[nodiscard]] bool showFoodTextTip() const;
  [[nodiscard]] QString foodText() const { return m_foodText; }
  [[nodiscard]] int addFoodIndex() const { return m_addFoodIndex; }
  [[nodiscard]] QString focusedStep() const { return m_focusedStep; }
  [[nodiscard]] bool completing() const { return m_completing; }
  [[nodiscard]] EditFoodModel* foodModel() { return &m_foodModel; }
  [[nodiscard]] EditStepModel* stepModel() { return &m_stepModel; }
  [[nodiscard]] DetailsRecordModel* recordModel() { return &m_recordModel; }
  [[nodiscard]] const std::optional<EditRecipeState>& state() const { return m_state; }
  [[nodiscard]] const EditSaveScheduler& scheduler() const { return m_scheduler; }

  // Makes the state from the route (create mode stores the new recipe at once) and reads the
  // section modes. The page runs it once its inputs are set.
  Q_INVOKABLE void start();
  // The page drew its first frame.
  Q_INVOKABLE void firstFrameShown();
  // The page goes other than by done: pending marks are written now, and a new recipe still
  // empty is deleted. Runs once.
  Q_INVOKABLE void pageClosing();

  // The text inputs.
  Q_INVOKABLE void setName(const QString& text);
  Q_INVOKABLE void setDescription(const QString& text);
  Q_INVOKABLE void setOriginUri(const QString& text);
  Q_INVOKABLE void openOrigin();
  // The cover slot wrote its field (a stored name or null): stored at once.
  Q_INVOKABLE void coverEdited(const QVariant& reference);
  Q_INVOKABLE void jumpToSelectTagPager();
  QCoro::Task<void> selectTagsTask();

  // Ingredient lines by key.
  Q_INVOKABLE void setFoodName(const QString& key, const QString& text);
  Q_INVOKABLE void setFoodAmount(const QString& key, const QString& text);
  Q_INVOKABLE void removeFood(const QString& key);
  // A new line (or heading) after the keyed line, at the end for an empty key; its name
  // input gets the focus (focusRequested).
  Q_INVOKABLE void insertFood(const QString& afterKey, bool isGroup);
  // Enter in a line's name (amount false) or amount input, or in a heading.
  Q_INVOKABLE void foodEnter(const QString& key, bool amount);
  // A line's input got the focus: the add row follows it.
  Q_INVOKABLE void foodFocused(const QString& key);
  Q_INVOKABLE void toggleFoodMode();
  // The ingredient free text changed.
  Q_INVOKABLE void setFoodText(const QString& text);

  // Steps by key.
  Q_INVOKABLE void setStepText(const QString& key, const QString& text);
  Q_INVOKABLE void removeStep(const QString& key);
  // A new empty step after the keyed step, at the end for an empty key; focused.
  Q_INVOKABLE void addStep(const QString& afterKey);
  // Several pictures as new steps after the keyed step (at the end for an empty key).
  Q_INVOKABLE void addPictureSteps(const QString& afterKey);
  QCoro::Task<void> addPictureStepsTask(QString afterKey);
  Q_INVOKABLE void stepFocused(const QString& key, bool focused);
  // A step's picture slot wrote its field: the step list is stored at once.
  Q_INVOKABLE void stepPictureEdited(const QString& key, const QVariant& reference);
  Q_INVOKABLE void toggleStepMode();
  // The step document's stepsEdited: its steps replace the recipe's when they differ.
  Q_INVOKABLE void stepDocumentEdited();
  void applyDocumentSteps(const QList<StepInfo>& steps);
  // The document's picture button: picks one picture; documentPicturePicked gives its name.
  Q_INVOKABLE void pickDocumentPicture();
  QCoro::Task<void> pickDocumentPictureTask();

  // While `dragged` is held over `other`: whether it may take that place (moved when so).
  Q_INVOKABLE bool dragMove(const QString& dragged, const QString& other);

  // Records.
  Q_INVOKABLE void addNoteOnClick();
  QCoro::Task<void> addNoteTask();
  Q_INVOKABLE void openExperience(const QString& uid);
  QCoro::Task<void> openExperienceTask(QString uid);
  Q_INVOKABLE void delExperience(const QString& uid);
  // Long press: the record's text to the clipboard when it has any.
  Q_INVOKABLE void copyExperience(const QString& uid);

  Q_INVOKABLE void toTextDoc();

  // The done button; a second press while one runs does nothing.
  Q_INVOKABLE void completeEditing();
  QCoro::Task<void> completeEditingTask();
  // True when editing is finished (saved, or the empty new recipe deleted).
  QCoro::Task<bool> doneOnClick(bool leave = true);
  // The marked fields; failures are reported here.
  void autoSaveUpdateRecipeFields(const QList<RecipeFieldUpdateType>& fields);
  // The whole recipe; false when storing failed (reported).
  bool autoSaveUpdateRecipe();

Q_SIGNALS:
  void readyChanged();
  void recipeChanged();
  void modesChanged();
  void foodTextReset();
  // A typed or pasted text went over its field's bound and was not taken: the field shows
  // what is kept again.
  void textRefused();
  void addRowsChanged();
  void completingChanged();
  // Put the focus into that input: a line's name (amount false) or amount, or a step's text.
  void focusRequested(const QString& key, bool amount);
  void focusDropped();
  // The document's picture button stored this picture: insert it at the caret.
  void documentPicturePicked(const QString& name);
  // Scroll the step document into view (it was switched on).
  void stepDocumentShown();
  // Leave the page with this result (edit mode: the recipe).
  void closeRequested(const QVariant& result);
  // Leave the page for the new recipe's detail page.
  void openDetailsRequested(const QString& uid);

private:
  void reportError(const QString& what, const QString& detail) const;
  void snack(const QString& text, SnackBarColor colour);
  // The bar that stays until swiped away: a save failed.
  void showFailureBar();
  EditRecipePorts& ports();
  RecipeInfo* recipe() { return m_state ? &m_state->recipeInfo : nullptr; }
  [[nodiscard]] const RecipeInfo* recipe() const { return m_state ? &m_state->recipeInfo : nullptr; }
  void mark(RecipeFieldUpdateType field);
  // False, with the user told which field and its bound, for a text longer than limit (or a
  // list of more entries than limit); nothing of it reaches the record.
  bool withinLimit(qsizetype size, qsizetype limit, const QString& field);
  void showSaveFailure(const std::exception& error);
  // The step list's bounds (how many, the longest text); refused with the bound's message.
  bool stepsWithinLimits(qsizetype count, qsizetype longest);
  void rebuildFood();
  void rebuildSteps();
  void rebuildRecords();
  // Every section changed (a new list, a picked tag, records).
  void refreshAll();
  void finishRecipeCapture(const QString& outcome, const std::optional<QString>& failureCategory = std::nullopt);
  // Holds what the editor shows and releases what it no longer shows.
  void updatePictureHolds();
  void releasePictureHolds();
  void loadStepDocument();
  void start(QCoro::Task<void>&& task);

  std::shared_ptr<EditRecipePorts> m_ports;
  QPointer<RecipeController> m_recipes;
  QPointer<RecordStamps> m_stamps;
  QPointer<TagController> m_tags;
  QPointer<UserController> m_user;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_dialogs;
  QPointer<PagePorts> m_pagePorts;
  QPointer<StepDocumentEditor> m_stepEditor;
  QPointer<IStoredImagePicker> m_picker;
  QVariantMap m_arguments;

  std::optional<EditRecipeState> m_state;
  EditSaveScheduler m_scheduler;
  QString m_foodText;
  // The last ingredient text turned into lines: a notification without a text change turns nothing.
  QString m_lastFoodText;
  int m_addFoodIndex = -1;
  QString m_focusedStep;
  bool m_completing = false;
  bool m_closed = false;
  bool m_surfaceRecorded = false;
  bool m_loadingDocument = false;
  QSet<QString> m_heldPictures;
  EditFoodModel m_foodModel;
  EditStepModel m_stepModel;
  DetailsRecordModel m_recordModel;
};
