/*
 * Tries recipe import rules on a pasted text and shows the state of the rule cache. A parse first
 * refreshes the cache read-out, then loads the rules of the selected source, hands them with the
 * input to the ports, and puts the recipe or the failure in the result text. A remote check ends
 * with the same refresh. The buttons start detached tasks; since the page can be destroyed during
 * a wait, these keep a guarded pointer to it and test it before using members again.
 */
#include "pager/output_test/output_test_logic.h"

#include "base/task/unhandled_task_error.h"
#include "recipe_web_importer/recipe_builtin_rules.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {
QString boolText(bool v) { return v ? u"true"_s : u"false"_s; }
// A dash marks a missing value, so it stays distinct from an empty string or a 0.
QString orDash(const std::optional<QString>& v) { return v ? *v : u"-"_s; }
QString orDash(const std::optional<qint64>& v) { return v ? QString::number(*v) : u"-"_s; }
}  // namespace

QString recipeRuleTestSourceLabel(int index) {
  return index > 0 ? qtTrId("远程缓存规则") : qtTrId("插件内置规则");
}

QCoro::Task<std::optional<RecipeRuleTestRules>> RecipeRuleTestRulesLoader::load(RecipeRuleTestSource source) const {
  RecipeRuleTestRules rules;
  if (source == RecipeRuleTestSource::remoteCache) {
    // Calling an empty std::function throws, so a missing cache operation counts as no rules. The
    // two built-in operations have no such test and must be set.
    if (!m_operations.loadCachedRules) co_return std::nullopt;
    auto cached = m_operations.loadCachedRules();
    std::optional<RecipeWebImporterCachedRules> found = co_await std::move(cached);
    if (!found) co_return std::nullopt;
    rules.recipeRules = std::move(found->recipeRules);
    rules.urlRules = std::move(found->urlRules);
  } else {
    rules.recipeRules = m_operations.loadBuiltinRecipeRules();
    rules.urlRules = m_operations.loadBuiltinUrlRules(u"share_url_extraction"_s);
  }
  co_return rules;
}

OutputTestLogic::OutputTestLogic(QObject* parent)
    : QObject(parent), m_resultText(qtTrId("无内容")), m_cacheInfoText(qtTrId("规则缓存：读取中")) {}

void OutputTestLogic::setInputText(const QString& text) {
  if (m_inputText == text) return;
  m_inputText = text;
  Q_EMIT inputTextChanged();
}

void OutputTestLogic::setSelectedSource(int index) {
  // Index 0 and negative indexes select the built-in rules.
  const RecipeRuleTestSource source = index > 0 ? RecipeRuleTestSource::remoteCache : RecipeRuleTestSource::builtin;
  if (m_source == source) return;
  m_source = source;
  Q_EMIT selectedSourceChanged();
}

void OutputTestLogic::setResultText(const QString& text) {
  if (m_resultText == text) return;
  m_resultText = text;
  Q_EMIT resultTextChanged();
}

void OutputTestLogic::setCacheInfoText(const QString& text) {
  if (m_cacheInfoText == text) return;
  m_cacheInfoText = text;
  Q_EMIT cacheInfoTextChanged();
}

void OutputTestLogic::setChecking(bool value) {
  if (m_checking == value) return;
  m_checking = value;
  Q_EMIT checkingChanged();
}

void OutputTestLogic::setParsing(bool value) {
  if (m_parsing == value) return;
  m_parsing = value;
  Q_EMIT parsingChanged();
}

QString OutputTestLogic::cacheInfoTextOf(const RecipeWebImporterRuleCacheInfo& info) {
  const QString active =
      info.source == RecipeWebImporterRuleSource::remote ? recipeRuleTestSourceLabel(1) : recipeRuleTestSourceLabel(0);
  const QString status = info.lastUpdateStatus ? recipeRuleUpdateStatusName(*info.lastUpdateStatus) : u"-"_s;
  // The time must be both present and valid, because an invalid QDateTime would print as an empty
  // string instead of the dash.
  const QString time = info.lastUpdateTime && info.lastUpdateTime->isValid()
                           ? info.lastUpdateTime->toString(Qt::ISODateWithMs)
                           : u"-"_s;
  return qtTrId("当前生效：") + active + u"\n"_s + qtTrId("远程启用：") + boolText(info.enabled) + u"，manifest="_s +
         orDash(info.manifestVersion) + u"，rules="_s + orDash(info.rulesVersion) + u"\nsha256="_s +
         info.shortSha256() + u"，size="_s + orDash(info.size) + u"，fallbackToBuiltin="_s +
         boolText(info.fallbackToBuiltinRules) + u"\nupdatedAt="_s + orDash(info.updatedAt) + u"\nurl="_s +
         orDash(info.url) + u"\n"_s + qtTrId("最后检查：") + status + u"，"_s + orDash(info.lastUpdateMessage) +
         u"，"_s + time + u"\n"_s + qtTrId("错误：") + orDash(info.error);
}

void OutputTestLogic::init() { refresh(); }

void OutputTestLogic::refresh() { runDetached(refreshRuleCacheInfo()); }

QCoro::Task<void> OutputTestLogic::refreshRuleCacheInfo() {
  QPointer<OutputTestLogic> self = this;
  QPointer<RuleTestPorts> ports = m_ports;
  // Each read takes a number and shows its text only if that is still the newest. If reads 1 and 2
  // overlap and 1 ends last, 1 no longer equals the counter's 2 and its text is dropped.
  const int read = ++m_cacheReads;
  setCacheInfoText(qtTrId("规则缓存：读取中"));
  if (!ports) co_return;
  QString text;
  try {
    auto load = ports->loadCacheInfo();
    text = cacheInfoTextOf(co_await std::move(load));
  } catch (const std::exception& e) {
    // A failed read goes through the same layout as a good one: only the error is filled in, and
    // it appears on the last line.
    RecipeWebImporterRuleCacheInfo failed;
    failed.error = QString::fromUtf8(e.what());
    text = cacheInfoTextOf(failed);
  }
  // A slower earlier read never replaces a newer one.
  if (self && read == self->m_cacheReads) self->setCacheInfoText(text);
}

RecipeRuleTestRulesLoader OutputTestLogic::defaultLoader() {
  // The operations capture the guarded ports and not this object, so the loader does not depend on
  // the page staying alive.
  QPointer<RuleTestPorts> ports = m_ports;
  RecipeRuleTestRulesLoader::Operations operations;
  operations.loadCachedRules = [ports]() -> QCoro::Task<std::optional<RecipeWebImporterCachedRules>> {
    // This outer lambda is no coroutine; it only returns a task, so its capture is not needed once
    // the call has returned. The inner lambda supplies a finished task with no rules.
    if (!ports) return []() -> QCoro::Task<std::optional<RecipeWebImporterCachedRules>> { co_return std::nullopt; }();
    return ports->loadCachedRules();
  };
  operations.loadBuiltinRecipeRules = [] { return RecipeBuiltinRules::loadAllRecipeRuleSets(); };
  operations.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
  return RecipeRuleTestRulesLoader(std::move(operations));
}

QCoro::Task<std::optional<RecipeInfo>> OutputTestLogic::parseWithSelectedRules() {
  QPointer<OutputTestLogic> self = this;
  // The loader is a local of this coroutine because load() is a member coroutine that refers to
  // its object, which must outlive the wait.
  const RecipeRuleTestRulesLoader loader = m_loader ? *m_loader : defaultLoader();
  // Source and input are copied before the first wait, so edits made while the rules load do not
  // affect this parse.
  const RecipeRuleTestSource source = m_source;
  const QString input = m_inputText;
  auto load = loader.load(source);
  std::optional<RecipeRuleTestRules> rules = co_await std::move(load);
  // parseTask shows this error's own text, so the message is already translated and fit for the
  // user.
  if (!rules) throw RecipeRuleTestStateError(qtTrId("没有可用的远程缓存规则，请先检查远程规则").toStdString());
  // Either can vanish during the load. If only the ports are gone, parseTask catches this as a
  // general failure and does not show this text.
  if (!self || !self->m_ports) throw std::runtime_error("the page is gone");
  // The guard covers a message that arrives after the page is destroyed.
  auto showMessage = [self](QString text) {
    if (self) Q_EMIT self->message(text);
  };
  auto parse = self->m_ports->parseWithRules(input, std::move(rules->recipeRules), std::move(rules->urlRules),
                                             std::move(showMessage));
  std::optional<RecipeInfo> recipe = co_await std::move(parse);
  co_return recipe;
}

void OutputTestLogic::parse() { runDetached(parseTask()); }

QCoro::Task<void> OutputTestLogic::parseTask() {
  QPointer<OutputTestLogic> self = this;
  setParsing(true);
  auto refreshed = refreshRuleCacheInfo();
  co_await std::move(refreshed);
  if (!self) co_return;
  // Read before the parse waits, so the result names the rules it used even if the selection
  // changes meanwhile. A change made during the refresh above still counts.
  const QString label = self->selectedRuleSourceLabel();
  std::optional<QString> failure;
  std::optional<RecipeInfo> recipe;
  try {
    auto parsed = self->parseWithSelectedRules();
    recipe = co_await std::move(parsed);
  } catch (const RecipeRuleTestStateError& e) {
    // Failures are only noted in the handlers; they are shown after the check that the page still
    // exists.
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = qtTrId("请检查网址是否正确");
  }
  if (!self) co_return;
  if (failure) {
    self->setResultText(qtTrId("解析失败：") + *failure);
    Q_EMIT self->message(*failure);
  } else {
    // A parse that ends without a recipe is not a failure and prints "recipeInfo: null".
    self->setResultText(qtTrId("规则来源：") + label + u"\nrecipeInfo: "_s + (recipe ? recipe->toString() : u"null"_s));
  }
  // Success and failure both arrive here, so neither leaves the page marked as parsing.
  self->setParsing(false);
}

void OutputTestLogic::copyResult() {
  if (!m_clipboard) return;
  m_clipboard->copy(m_resultText);
  Q_EMIT message(qtTrId("复制成功"));
}

// Input "a" with result "b" gives "inputText:a", a line break, then "b".
QString OutputTestLogic::sendText() const { return u"inputText:"_s + m_inputText + u"\n"_s + m_resultText; }

void OutputTestLogic::send() { runDetached(sendTask()); }

QCoro::Task<void> OutputTestLogic::sendTask() {
  QPointer<OutputTestLogic> self = this;
  QPointer<InfoPorts> info = m_info;
  if (!info) co_return;
  std::optional<QString> failure;
  try {
    // The text is built before the wait, so later edits do not change what is shared. Only a
    // failure sends a message from here.
    auto share = info->shareText(sendText());
    co_await std::move(share);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure && self) Q_EMIT self->message(*failure);
}

void OutputTestLogic::checkRemote() { runDetached(checkRemoteRules()); }

QCoro::Task<void> OutputTestLogic::checkRemoteRules() {
  // The flag is tested and set with no wait in between, so a second press finds it already set.
  if (m_checking) co_return;
  QPointer<OutputTestLogic> self = this;
  QPointer<RuleTestPorts> ports = m_ports;
  setChecking(true);
  if (ports) {
    try {
      auto check = ports->checkRemoteRules();
      // An exception must not leave the task here, or the read-out would stay old and the flag
      // set, refusing every later check.
      co_await std::move(check);
    } catch (...) {
      // The ports record a failed fetch in the cache; the read-out below shows it.
    }
  }
  if (!self) co_return;
  auto refreshed = self->refreshRuleCacheInfo();
  co_await std::move(refreshed);
  // Cleared only after the read-out has finished, so a new check cannot start before then.
  if (self) self->setChecking(false);
}
