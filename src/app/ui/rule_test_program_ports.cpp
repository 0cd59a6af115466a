/*
 * Answers the rule test page from the program's own services: cache reads go to the shared rule
 * cache, the remote check to the session parts, and a parse through an import helper made for that
 * one call. The root is kept by reference and its members are looked up at each call, so it must
 * outlive this object and its running tasks.
 */
#include "app/ui/rule_test_program_ports.h"

#include "app/app_services.h"
#include "app/later_services.h"
#include "app/session/session_parts.h"
#include "app/shell/app_shell_ports.h"
#include "recipe_web_importer/html_format_helper.h"
#include "recipe_web_importer/import_network.h"

using namespace Qt::StringLiterals;

ProgramRuleTestPorts::ProgramRuleTestPorts(const AppServices& root, QObject* parent)
    : RuleTestPorts(parent), m_root(root) {}

QCoro::Task<RecipeWebImporterRuleCacheInfo> ProgramRuleTestPorts::loadCacheInfo() {
  // Held for the read: a sign-out or restart may replace the one the root hands out.
  const std::shared_ptr<RecipeWebImporterRuleCache> cache = m_root.later->importerRules;
  if (!cache) {
    RecipeWebImporterRuleCacheInfo none;
    none.error = u"the rule cache is not set up yet"_s;
    co_return none;
  }
  auto info = cache->loadCacheInfo();
  RecipeWebImporterRuleCacheInfo loaded = co_await std::move(info);
  co_return loaded;
}

QCoro::Task<std::optional<RecipeWebImporterCachedRules>> ProgramRuleTestPorts::loadCachedRules() {
  const std::shared_ptr<RecipeWebImporterRuleCache> cache = m_root.later->importerRules;
  // An absent cache and a cache without rules look alike to the caller here; loadCacheInfo() is
  // the one that puts the reason into words.
  if (!cache) co_return std::nullopt;
  auto rules = cache->loadCachedRules();
  std::optional<RecipeWebImporterCachedRules> loaded = co_await std::move(rules);
  co_return loaded;
}

QCoro::Task<void> ProgramRuleTestPorts::checkRemoteRules() {
  auto update = m_root.sessionParts->updateNoStateConfig();
  co_await std::move(update);
}

QCoro::Task<std::optional<RecipeInfo>> ProgramRuleTestPorts::parseWithRules(QString text, RecipeImportRuleSet recipeRules,
                                                                            RecipeUrlExtractionRuleSet urlRules,
                                                                            std::function<void(QString)> showMessage) {
  // The helper lives in the coroutine's frame, so it outlasts the co_await below. Its callback
  // holds a copy of showMessage and tests it first, because calling an empty std::function throws.
  HtmlFormatHelper helper(programImportServices(*m_root.sessionParts, *m_root.importNetwork, *m_root.later,
                                                [showMessage](const QString& said) {
                                                  if (showMessage) showMessage(said);
                                                }));
  auto parse = helper.passeWithRuleSet(std::move(text), std::move(recipeRules), std::move(urlRules));
  std::optional<RecipeInfo> recipe = co_await std::move(parse);
  co_return recipe;
}
