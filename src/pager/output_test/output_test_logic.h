#pragma once

#include "view/services/page_input.h"

#include "base/util/clipboard.h"
#include "pager/my/info_ports.h"
#include "pager/output_test/rule_test_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// The rule source a test parse uses.
enum class RecipeRuleTestSource { builtin = 0, remoteCache = 1 };
// "插件内置规则" or "远程缓存规则" (translated); any index above 0 is the remote cache.
QString recipeRuleTestSourceLabel(int index);

// The rules of one test parse.
struct RecipeRuleTestRules {
  RecipeImportRuleSet recipeRules;
  RecipeUrlExtractionRuleSet urlRules;
};

// Loads the rules of a source over three operations its maker supplies (tests replace them).
class RecipeRuleTestRulesLoader {
public:
  struct Operations {
    std::function<QCoro::Task<std::optional<RecipeWebImporterCachedRules>>()> loadCachedRules;
    std::function<RecipeImportRuleSet()> loadBuiltinRecipeRules;
    std::function<RecipeUrlExtractionRuleSet(const QString& ruleSetId)> loadBuiltinUrlRules;
  };
  explicit RecipeRuleTestRulesLoader(Operations operations) : m_operations(std::move(operations)) {}
  // None when the remote cache holds no usable rules.
  QCoro::Task<std::optional<RecipeRuleTestRules>> load(RecipeRuleTestSource source) const;

private:
  Operations m_operations;
};

// The parse asked for rules the remote cache does not hold.
class RecipeRuleTestStateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The web-import rule test page: which rules the importer uses, a check of the remote rules
// on demand (one at a time), and one import of a pasted text against the chosen rules.
class OutputTestLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(RuleTestPorts* ports READ ports WRITE setPorts NOTIFY portsChanged REQUIRED)
  Q_PROPERTY(InfoPorts* info READ info WRITE setInfo NOTIFY portsChanged REQUIRED)
  Q_PROPERTY(Clipboard* clipboard MEMBER m_clipboard NOTIFY portsChanged)
  Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
  Q_PROPERTY(QString resultText READ resultText NOTIFY resultTextChanged)
  Q_PROPERTY(QString cacheInfoText READ cacheInfoText NOTIFY cacheInfoTextChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
  Q_PROPERTY(bool parsing READ parsing NOTIFY parsingChanged)
  Q_PROPERTY(int selectedSource READ selectedSource WRITE setSelectedSource NOTIFY selectedSourceChanged)
  Q_PROPERTY(QString selectedRuleSourceLabel READ selectedRuleSourceLabel NOTIFY selectedSourceChanged)
public:
  explicit OutputTestLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT_TELLS(RuleTestPorts, ports, setPorts, portsChanged)
  SAVORLARK_PAGE_INPUT_TELLS(InfoPorts, info, setInfo, portsChanged)
  // Replaces the rule loads (tests); by default the ports' cache and the built-in rules.
  void setRulesLoader(RecipeRuleTestRulesLoader loader) { m_loader = std::move(loader); }

  [[nodiscard]] QString inputText() const { return m_inputText; }
  void setInputText(const QString& text);
  [[nodiscard]] QString resultText() const { return m_resultText; }
  [[nodiscard]] QString cacheInfoText() const { return m_cacheInfoText; }
  [[nodiscard]] bool checking() const { return m_checking; }
  [[nodiscard]] bool parsing() const { return m_parsing; }
  [[nodiscard]] int selectedSource() const { return int(m_source); }
  void setSelectedSource(int index);
  [[nodiscard]] QString selectedRuleSourceLabel() const { return recipeRuleTestSourceLabel(int(m_source)); }

  // The page's cache read-out for what the cache reports.
  static QString cacheInfoTextOf(const RecipeWebImporterRuleCacheInfo& info);

  // The page's start: the cache read once.
  Q_INVOKABLE void init();
  Q_INVOKABLE void refresh();
  QCoro::Task<void> refreshRuleCacheInfo();
  // "检查远程规则": a second press while one check runs is ignored.
  Q_INVOKABLE void checkRemote();
  QCoro::Task<void> checkRemoteRules();
  // Throws RecipeRuleTestStateError when the remote cache holds no usable rules.
  QCoro::Task<std::optional<RecipeInfo>> parseWithSelectedRules();
  // "解析内容".
  Q_INVOKABLE void parse();
  QCoro::Task<void> parseTask();
  // "复制" and "发送".
  Q_INVOKABLE void copyResult();
  Q_INVOKABLE void send();
  QCoro::Task<void> sendTask();
  // The text "发送" shares.
  [[nodiscard]] QString sendText() const;

Q_SIGNALS:
  void portsChanged();
  void inputTextChanged();
  void resultTextChanged();
  void cacheInfoTextChanged();
  void checkingChanged();
  void parsingChanged();
  void selectedSourceChanged();
  // A message for a snack bar.
  void message(const QString& text);

private:
  void setResultText(const QString& text);
  void setCacheInfoText(const QString& text);
  void setChecking(bool value);
  void setParsing(bool value);
  [[nodiscard]] RecipeRuleTestRulesLoader defaultLoader();

  QPointer<RuleTestPorts> m_ports;
  QPointer<InfoPorts> m_info;
  QPointer<Clipboard> m_clipboard;
  std::optional<RecipeRuleTestRulesLoader> m_loader;
  QString m_inputText;
  QString m_resultText;
  QString m_cacheInfoText;
  bool m_checking = false;
  bool m_parsing = false;
  RecipeRuleTestSource m_source = RecipeRuleTestSource::builtin;
  // Only the newest cache read is shown.
  int m_cacheReads = 0;
};
