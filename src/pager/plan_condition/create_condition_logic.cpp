/*
 * Backs the rule editor and the preview of a single term. The editor keeps only the rule's uid:
 * start() picks or creates the rule, and each getter or edit then looks it up again in the
 * controller's list. An edit changes that entry in place and goes through
 * updatePlanConditionInfo(), which stores it and emits ruleChanged; edits that alter what the rule
 * matches also rerun matchRecipeClick(). Until start() has run the getters give empty values and
 * edits do nothing. The term preview has no start step: each changed input runs its search again.
 */
#include "pager/plan_condition/create_condition_logic.h"

#include "controller/holder_settings.h"

#include <QtDebug>

#include <limits>

using namespace Qt::StringLiterals;

ConditionRecipeModel::ConditionRecipeModel(QObject* parent)
    : ValueListModel<ConditionRecipeRow>({{"uid", [](const ConditionRecipeRow& r) { return QVariant(r.uid); }},
                                          {"name", [](const ConditionRecipeRow& r) { return QVariant(r.name); }},
                                          {"cover", [](const ConditionRecipeRow& r) { return QVariant(r.cover); }},
                                          {"starred", [](const ConditionRecipeRow& r) { return QVariant(r.starred); }},
                                          {"subText", [](const ConditionRecipeRow&) { return QVariant(QString()); }}},
                                         parent) {}

void ConditionRecipeModel::setRecipes(const QList<RecipeInfo>& recipes) {
  QList<ConditionRecipeRow> rows;
  for (const auto& r : recipes) {
    const ShowRecipeInfo shown = r.toShowRecipeInfo();
    rows << ConditionRecipeRow{shown.id, shown.name, shown.cover.value_or(QString()), shown.todoTime.has_value()};
  }
  setRows(rows);
}

namespace plan_condition {

// The order of the checks picks the message: "1.5" and "3000000000" (beyond 32 bits) ask for a
// whole number, while "-5" and "0" get the above-zero text. Spaces around the number are accepted.
QString countProblem(const QString& text) {
  if (text.trimmed().isEmpty()) return qtTrId("内容为空");
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok || n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
    return qtTrId("请输入一个整数");
  if (n <= 0) return qtTrId("数量必须大于0");
  return {};
}

// Works outwards from the rule through a list of open targets. If B holds A and C holds B, asking
// for A finds B first, then C through B. A rule already found is skipped, so the loop ends even
// when stored rules form a cycle.
QSet<QString> containing(const QList<PlanConditionInfo>& rules, const QString& uid) {
  QSet<QString> found;
  QList<QString> open{uid};
  while (!open.isEmpty()) {
    const QString target = open.takeLast();
    for (const auto& r : rules) {
      if (found.contains(r.uid)) continue;
      for (const auto& term : r.expression)
        if (term.i == 2 && term.s == target) {
          found.insert(r.uid);
          open << r.uid;
          break;
        }
    }
  }
  return found;
}

}  // namespace plan_condition

CreateConditionLogic::CreateConditionLogic(QObject* parent) : QObject(parent) {}

void CreateConditionLogic::setPlanConditions(PlanConditionController* c) {
  if (m_conditions == c) return;
  m_conditions = c;
  Q_EMIT inputsChanged();
}

void CreateConditionLogic::setConditionUid(const QString& uid) {
  if (m_conditionUid == uid) return;
  m_conditionUid = uid;
  Q_EMIT inputsChanged();
}

// The pointer leads into the controller's own list, so use it at once and don't keep it across a
// call that adds, removes or reorders rules. It is null when the uid isn't in the list.
PlanConditionInfo* CreateConditionLogic::edited() {
  if (!m_conditions || m_uid.isEmpty()) return nullptr;
  for (auto& r : m_conditions->planConditionInfoList())
    if (r.uid == m_uid) return &r;
  return nullptr;
}

const PlanConditionInfo* CreateConditionLogic::rule() const { return const_cast<CreateConditionLogic*>(this)->edited(); }

QString CreateConditionLogic::numberedName(const QString& base, qsizetype number) {
  // Languages that write words apart take a space before the number ("Automation rules 2"),
  // Chinese and Japanese none ("自动化条件2").
  const QChar last = base.isEmpty() ? QChar() : base.back();
  // Only the last character decides, so a base ending in a Latin letter or a bracket gets the
  // space whatever comes before it. An empty base gives the bare number.
  const bool joined = base.isEmpty() || last.script() == QChar::Script_Han ||
                      last.script() == QChar::Script_Hiragana || last.script() == QChar::Script_Katakana;
  return base + (joined ? QString() : u" "_s) + QString::number(number);
}

void CreateConditionLogic::start() {
  // A new rule is stamped: without the stamps the page waits for them as for its holder.
  if (m_started || !m_conditions || (m_conditionUid.isEmpty() && !m_stamps)) return;
  // Set before anything is stored, so a second call can't add another rule. A conditionUid that
  // changes later doesn't switch the editor either.
  m_started = true;
  if (m_conditionUid.isEmpty()) {
    auto& list = m_conditions->planConditionInfoList();
    PlanConditionInfo fresh = m_stamps->newCondition(SortInfo::getLastSortIndex(list));
    // Counted before the new rule joins the list: with two rules stored, this one gets number 3.
    fresh.name = numberedName(qtTrId("自动化条件"), list.size() + 1);
    try {
      m_conditions->addBean(fresh);
    } catch (const std::runtime_error& e) {
      // A failed store is only logged. The uid is still taken below, and later edits reach the
      // rule only if the controller's list holds it.
      qWarning() << "condition store failed:" << e.what();
    }
    m_uid = fresh.uid;
  } else {
    m_uid = m_conditionUid;
  }
  Q_EMIT ruleChanged();
  matchRecipeClick();
}

QString CreateConditionLogic::name() const {
  const auto* r = rule();
  return r ? r->name.value_or(QString()) : QString();
}
int CreateConditionLogic::count() const {
  const auto* r = rule();
  return r ? int(r->count) : 0;
}
QString CreateConditionLogic::mealTimeName() const {
  const auto* r = rule();
  return r ? r->mealTimeName.value_or(QString()) : QString();
}
int CreateConditionLogic::combineType() const {
  const auto* r = rule();
  return r ? int(r->combineType) : 0;
}
bool CreateConditionLogic::advanced() const { return m_conditions && m_conditions->settings().isAdvancedForAutomation(); }
// A rule already set to combination 1 keeps the choice visible without the advanced setting, so it
// can still be set back.
bool CreateConditionLogic::showMatchMode() const { return advanced() || combineType() == 1; }

QVariantList CreateConditionLogic::terms() const {
  QVariantList out;
  const auto* r = rule();
  if (!r) return out;
  for (int i = 0; i < r->expression.size(); ++i) {
    const auto& t = r->expression[i];
    // For a search term the code is the two-character type prefix: "03egg" gives "03". Other kinds
    // leave it empty, because their value is a uid.
    out << QVariantMap{{u"index"_s, i}, {u"kind"_s, t.i}, {u"text"_s, t.showName.value_or(QString())},
                       {u"code"_s, t.i == 1 ? t.s.left(2) : QString()}, {u"value"_s, t.s}};
  }
  return out;
}

// Call this after changing the entry that edited() returned. The automatic name is renewed first
// so that the stored row and the views get the same one. After a failed store the change stays in
// memory and the views are still told.
void CreateConditionLogic::updatePlanConditionInfo() {
  PlanConditionInfo* r = edited();
  if (!r) return;
  if (r->isAutoName == 1) r->name = r->autoNameText();
  try {
    m_conditions->updateBean(*r);
  } catch (const std::runtime_error& e) {
    qWarning() << "condition store failed:" << e.what();
  }
  Q_EMIT ruleChanged();
}

QString CreateConditionLogic::setCount(const QString& text) {
  const QString problem = plan_condition::countProblem(text);
  if (!problem.isEmpty()) return problem;
  PlanConditionInfo* r = edited();
  if (!r) return {};
  // The conversion can't fail here, since countProblem() has accepted the same trimmed text.
  r->count = text.trimmed().toLongLong();
  updatePlanConditionInfo();
  return {};
}

QString CreateConditionLogic::rename(const QString& text) {
  if (text.isEmpty()) return qtTrId("内容为空");
  PlanConditionInfo* r = edited();
  if (!r) return {};
  // A typed name stays; accepting the unchanged one leaves the automatic name on.
  if (text != r->name.value_or(QString())) r->isAutoName = 0;
  r->name = text;
  // If isAutoName is still 1, this save computes the name afresh and replaces the text just
  // assigned, so the flag has to be settled before it.
  updatePlanConditionInfo();
  return {};
}

void CreateConditionLogic::setMealTime(const QString& name) {
  PlanConditionInfo* r = edited();
  // An empty name is ignored, so this method can't clear a meal time once it is chosen.
  if (!r || name.isEmpty()) return;
  r->mealTimeName = name;
  updatePlanConditionInfo();
}

void CreateConditionLogic::setCombine(int combineType) {
  PlanConditionInfo* r = edited();
  if (!r) return;
  // Every value other than 0 is stored as 1.
  r->combineType = combineType == 0 ? 0 : 1;
  updatePlanConditionInfo();
  // The combination affects which recipes match, so the preview is rerun; setCount() and
  // setMealTime() leave it alone.
  matchRecipeClick();
}

QVariantList CreateConditionLogic::mealTimeChoices() const {
  QVariantList out;
  if (!m_mealTimes) return out;
  for (const auto& m : m_mealTimes->getList())
    out << QVariantMap{{u"selectShowName"_s, m.planMealTimeName}, {u"name"_s, m.planMealTimeName}};
  return out;
}

QVariantList CreateConditionLogic::tagChoices() const {
  QVariantList out;
  const auto* r = rule();
  if (!m_tags || !r) return out;
  QSet<QString> used;
  for (const auto& t : r->expression)
    if (t.i == 0) used.insert(t.s);
  for (const auto& top : m_tags->tagList()) {
    // A top tag already used hides its son tags as well, while a used son tag hides only itself.
    if (used.contains(top.uid)) continue;
    out << QVariantMap{{u"uid"_s, top.uid}, {u"name"_s, top.tagName}};
    for (const auto& son : top.sonTagList.value_or(QList<TagInfo>()))
      if (!used.contains(son.uid)) {
        const QString name = top.tagName + u" · "_s + son.tagName;
        out << QVariantMap{{u"uid"_s, son.uid}, {u"name"_s, name}};
      }
  }
  return out;
}

QVariantList CreateConditionLogic::conditionChoices() const {
  QVariantList out;
  const auto* r = rule();
  if (!m_conditions || !r) return out;
  const auto& all = m_conditions->planConditionInfoList();
  // Three groups are left out: rules that lead back to this one, the rule itself, and rules it
  // already holds as terms.
  QSet<QString> left = plan_condition::containing(all, r->uid);
  left.insert(r->uid);
  for (const auto& t : r->expression)
    if (t.i == 2) left.insert(t.s);
  for (const auto& c : all)
    if (!left.contains(c.uid)) out << QVariantMap{{u"uid"_s, c.uid}, {u"selectShowName"_s, c.selectShowName()}};
  return out;
}

// The common end of all three ways to add a term. It doesn't look for duplicates; the tag and rule
// pickers avoid them by leaving used entries out of their choices.
void CreateConditionLogic::addTerm(ConditionTag term) {
  PlanConditionInfo* r = edited();
  if (!r) return;
  r->expression << term;
  updatePlanConditionInfo();
  matchRecipeClick();
}

void CreateConditionLogic::addTagTerm(const QString& tagUid) {
  if (!m_tags || tagUid.isEmpty()) return;
  const TagInfo* tag = m_tags->getTagPrioritizeMemory(tagUid);
  // The tag's name is stored beside its uid as the text to show. For a tag that isn't found it
  // stays unset, and terms() then gives an empty text.
  addTerm({0, tagUid, tag ? std::optional<QString>(tag->tagName) : std::nullopt});
}

void CreateConditionLogic::addConditionTerm(const QString& conditionUid) {
  if (!m_conditions || conditionUid.isEmpty()) return;
  // Stays unset when the uid isn't in the list or that rule has no name.
  std::optional<QString> name;
  for (const auto& c : m_conditions->planConditionInfoList())
    if (c.uid == conditionUid) name = c.name;
  addTerm({2, conditionUid, name});
}

QString CreateConditionLogic::searchCode(int type, const QString& text) {
  // The type is kept as a prefix of the text: type 2 with "egg" gives "02egg", and any type other
  // than 1 or 2 gets "01". ConditionTermRecipesLogic::searchTypeOf() reads the prefix back, so
  // change both together.
  return (type == 1 ? u"03"_s : type == 2 ? u"02"_s : u"01"_s) + text;
}

void CreateConditionLogic::addSearchTerm(int type, const QString& text) {
  // Name and ingredient searches without text do pass, and are stored as the bare prefix.
  if (type == 0 && text.isEmpty()) return;
  addTerm({1, searchCode(type, text), text});
}

void CreateConditionLogic::replaceSearchTerm(int index, int type, const QString& text) {
  PlanConditionInfo* r = edited();
  // The index has to point at a search term; overwriting a tag or nested rule would put a search
  // code where a uid belongs.
  if (!r || index < 0 || index >= r->expression.size() || r->expression[index].i != 1) return;
  const QString code = searchCode(type, text);
  if (code == r->expression[index].s) return;
  r->expression[index].s = code;
  // The shown text changes along with the code, as terms() reads the two separately.
  r->expression[index].showName = text;
  updatePlanConditionInfo();
  matchRecipeClick();
}

void CreateConditionLogic::removeTerm(int index) {
  PlanConditionInfo* r = edited();
  if (!r || index < 0 || index >= r->expression.size()) return;
  r->expression.removeAt(index);
  updatePlanConditionInfo();
  matchRecipeClick();
}

void CreateConditionLogic::moveTerm(int from, int to) {
  PlanConditionInfo* r = edited();
  // Both positions must be existing ones, because QList::move() doesn't accept an index outside
  // the list.
  if (!r || from < 0 || to < 0 || from >= r->expression.size() || to >= r->expression.size() || from == to) return;
  r->expression.move(from, to);
  // The order is stored; the preview stays as it was.
  updatePlanConditionInfo();
}

// The preview is always replaced: a missing rule, a rule without terms or a failed query empties
// it, so it can't show matches of an earlier state.
void CreateConditionLogic::matchRecipeClick() {
  const auto* r = rule();
  QList<RecipeInfo> found;
  if (r && !r->expression.isEmpty()) {
    try {
      found = m_conditions->queryMatchConditionListRecipe(*r);
    } catch (const std::runtime_error& e) {
      qWarning() << "condition preview failed:" << e.what();
    }
  }
  m_preview.setRecipes(found);
}

// Each setter ends in search(), which does nothing until the controller is set, so the inputs may
// arrive in any order.
void ConditionTermRecipesLogic::setPlanConditions(PlanConditionController* c) {
  if (m_conditions == c) return;
  m_conditions = c;
  Q_EMIT inputsChanged();
  search();
}

void ConditionTermRecipesLogic::setKind(int kind) {
  if (m_kind == kind) return;
  m_kind = kind;
  Q_EMIT termChanged();
  search();
}

void ConditionTermRecipesLogic::setValue(const QString& value) {
  if (m_value == value) return;
  m_value = value;
  Q_EMIT termChanged();
  search();
}

void ConditionTermRecipesLogic::setSearchType(int type) {
  if (m_searchType == type) return;
  m_searchType = type;
  Q_EMIT termChanged();
  search();
}

QString ConditionTermRecipesLogic::searchTypeText() const {
  return m_searchType == 1 ? qtTrId("名称") : m_searchType == 2 ? qtTrId("食材") : qtTrId("全部");
}

int ConditionTermRecipesLogic::searchTypeOf(const QString& code) {
  return code.startsWith(u"02"_s) ? 2 : code.startsWith(u"03"_s) ? 1 : 0;
}

void ConditionTermRecipesLogic::search() {
  if (!m_conditions) return;
  // Only searches need text; the other kinds pass their value on as it is.
  if (m_kind == 1 && m_value.isEmpty()) return;
  // Builds the code the same way as the editor does, so the preview asks for exactly what a stored
  // term would.
  const QString code = m_kind == 1 ? CreateConditionLogic::searchCode(m_searchType, m_value) : m_value;
  try {
    m_matches.setRecipes(m_conditions->queryMatchConditionRecipe({m_kind, code, {}}));
  } catch (const std::runtime_error& e) {
    // The query throws before setRecipes() is reached, so the earlier matches stay on show.
    qWarning() << "term preview failed:" << e.what();
  }
}
