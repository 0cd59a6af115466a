#pragma once

#include "pager/output_test/rule_test_ports.h"

class AppServices;

// The rule test page's ports over the program's web importer: the shared rule cache, the
// no-state configuration fetch of the session parts and an import into the signed-in account.
class ProgramRuleTestPorts : public RuleTestPorts {
  Q_OBJECT
public:
  explicit ProgramRuleTestPorts(const AppServices& root, QObject* parent = nullptr);

  QCoro::Task<RecipeWebImporterRuleCacheInfo> loadCacheInfo() override;
  QCoro::Task<std::optional<RecipeWebImporterCachedRules>> loadCachedRules() override;
  QCoro::Task<void> checkRemoteRules() override;
  QCoro::Task<std::optional<RecipeInfo>> parseWithRules(QString text, RecipeImportRuleSet recipeRules,
                                                        RecipeUrlExtractionRuleSet urlRules,
                                                        std::function<void(QString)> showMessage) override;

private:
  const AppServices& m_root;
};
