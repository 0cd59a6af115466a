#pragma once

#include "view/services/page_input.h"
#include "app/navigation/navigator.h"
#include "controller/meal_time_controller.h"
#include "controller/plan_condition_controller.h"
#include "controller/tag_controller.h"
#include "data/info/record_stamps.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// A recipe the condition previews show, as a card of the recipe grid.
struct ConditionRecipeRow {
  QString uid;
  QString name;
  QString cover;
  bool starred = false;
};

class ConditionRecipeModel : public ValueListModel<ConditionRecipeRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the condition pages' logics")
public:
  explicit ConditionRecipeModel(QObject* parent = nullptr);
  void setRecipes(const QList<RecipeInfo>& recipes);
};

namespace plan_condition {
// The count dialog's check: "" for a whole number above 0 (within 32 bits), else the text
// that keeps the dialog open.
[[nodiscard]] QString countProblem(const QString& text);
// The uids of the rules that hold the rule, directly or through others: offering one of them
// as a term would make a cycle.
[[nodiscard]] QSet<QString> containing(const QList<PlanConditionInfo>& rules, const QString& uid);
}  // namespace plan_condition

// The condition editor: one rule's count, meal time, name, combination and terms, every
// change stored at once, and a preview of what the rule matches now. Opened without a uid it
// makes and stores a new rule first.
class CreateConditionLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanConditionController* planConditions READ planConditions WRITE setPlanConditions NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(MealTimeController* mealTimes READ mealTimes WRITE setMealTimes NOTIFY inputsChanged)
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY inputsChanged)
  // A new rule's uid, time and usn.
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  Q_PROPERTY(QString conditionUid READ conditionUid WRITE setConditionUid NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(QString uid READ uid NOTIFY ruleChanged)
  Q_PROPERTY(QString name READ name NOTIFY ruleChanged)
  Q_PROPERTY(int count READ count NOTIFY ruleChanged)
  Q_PROPERTY(QString mealTimeName READ mealTimeName NOTIFY ruleChanged)
  Q_PROPERTY(int combineType READ combineType NOTIFY ruleChanged)
  Q_PROPERTY(bool showMatchMode READ showMatchMode NOTIFY ruleChanged)
  Q_PROPERTY(bool advanced READ advanced NOTIFY inputsChanged)
  Q_PROPERTY(QVariantList terms READ terms NOTIFY ruleChanged)
  Q_PROPERTY(ConditionRecipeModel* preview READ preview CONSTANT)
public:
  // A new rule's name: the translated base and the rule's number.
  static QString numberedName(const QString& base, qsizetype number);
  explicit CreateConditionLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanConditionController* planConditions() const { return m_conditions; }
  void setPlanConditions(PlanConditionController* c);
  SAVORLARK_PAGE_INPUT(MealTimeController, mealTimes, setMealTimes)
  SAVORLARK_PAGE_INPUT(TagController, tags, setTags)
  [[nodiscard]] const QString& conditionUid() const { return m_conditionUid; }
  void setConditionUid(const QString& uid);

  [[nodiscard]] QString uid() const { return m_uid; }
  [[nodiscard]] QString name() const;
  [[nodiscard]] int count() const;
  [[nodiscard]] QString mealTimeName() const;
  [[nodiscard]] int combineType() const;
  [[nodiscard]] bool showMatchMode() const;
  [[nodiscard]] bool advanced() const;
  [[nodiscard]] QVariantList terms() const;
  [[nodiscard]] ConditionRecipeModel* preview() { return &m_preview; }
  [[nodiscard]] const PlanConditionInfo* rule() const;

  // Opens the rule: the given one, or a new one stored at once.
  Q_INVOKABLE void start();
  Q_INVOKABLE QString countProblem(const QString& text) const { return plan_condition::countProblem(text); }
  // Each returns "" when stored, else the text the dialog shows.
  Q_INVOKABLE QString setCount(const QString& text);
  Q_INVOKABLE QString rename(const QString& text);
  Q_INVOKABLE void setMealTime(const QString& name);
  Q_INVOKABLE void setCombine(int combineType);
  // The pickers' choices: meal times [{selectShowName}], tags not used yet [{uid, name}],
  // rules that may be nested [{uid, selectShowName}].
  Q_INVOKABLE QVariantList mealTimeChoices() const;
  Q_INVOKABLE QVariantList tagChoices() const;
  Q_INVOKABLE QVariantList conditionChoices() const;
  Q_INVOKABLE void addTagTerm(const QString& tagUid);
  Q_INVOKABLE void addConditionTerm(const QString& conditionUid);
  // A search rule: type 0 all, 1 name, 2 ingredients. Type all with no text adds nothing.
  Q_INVOKABLE void addSearchTerm(int type, const QString& text);
  // Replaces a search term's rule; nothing when it is unchanged.
  Q_INVOKABLE void replaceSearchTerm(int index, int type, const QString& text);
  Q_INVOKABLE void removeTerm(int index);
  Q_INVOKABLE void moveTerm(int from, int to);
  // The preview again from the rule as it is.
  Q_INVOKABLE void matchRecipeClick();

  static QString searchCode(int type, const QString& text);

Q_SIGNALS:
  void inputsChanged();
  void ruleChanged();

private:
  PlanConditionInfo* edited();
  // The save of every change: the automatic name, the stored row, the views told.
  void updatePlanConditionInfo();
  void addTerm(ConditionTag term);

  QPointer<PlanConditionController> m_conditions;
  QPointer<MealTimeController> m_mealTimes;
  QPointer<TagController> m_tags;
  QPointer<RecordStamps> m_stamps;
  QString m_conditionUid;
  QString m_uid;
  bool m_started = false;
  ConditionRecipeModel m_preview;
};

// The recipes one term finds: the search rule page's preview (the text as one word, as the
// rule will match it) and the matched-recipe page of a tag or nested rule.
class ConditionTermRecipesLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(PlanConditionController* planConditions READ planConditions WRITE setPlanConditions NOTIFY inputsChanged REQUIRED)
  // 0 tag, 1 search text, 2 nested rule.
  Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY termChanged)
  // The tag's or rule's uid; for a search, its text.
  Q_PROPERTY(QString value READ value WRITE setValue NOTIFY termChanged)
  // The search type: 0 all, 1 name, 2 ingredients.
  Q_PROPERTY(int searchType READ searchType WRITE setSearchType NOTIFY termChanged)
  Q_PROPERTY(QString searchTypeText READ searchTypeText NOTIFY termChanged)
  Q_PROPERTY(ConditionRecipeModel* matches READ matches CONSTANT)
public:
  explicit ConditionTermRecipesLogic(QObject* parent = nullptr) : QObject(parent) {}
  [[nodiscard]] PlanConditionController* planConditions() const { return m_conditions; }
  void setPlanConditions(PlanConditionController* c);
  [[nodiscard]] int kind() const { return m_kind; }
  void setKind(int kind);
  [[nodiscard]] const QString& value() const { return m_value; }
  void setValue(const QString& value);
  [[nodiscard]] int searchType() const { return m_searchType; }
  void setSearchType(int type);
  [[nodiscard]] QString searchTypeText() const;
  [[nodiscard]] ConditionRecipeModel* matches() { return &m_matches; }
  // The type of a stored search value by its first two characters ("02" ingredients, "03"
  // name, else all).
  Q_INVOKABLE static int searchTypeOf(const QString& code);

Q_SIGNALS:
  void inputsChanged();
  void termChanged();

private:
  // A search with no text keeps what it showed.
  void search();

  QPointer<PlanConditionController> m_conditions;
  int m_kind = 1;
  QString m_value;
  int m_searchType = 0;
  ConditionRecipeModel m_matches;
};
