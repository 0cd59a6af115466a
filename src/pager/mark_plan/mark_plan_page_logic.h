#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The plan tab's controller, for now only whether its theme-colour card shows. Registered
// while the plan tab exists.
class MarkPlanPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool showTheme READ showTheme WRITE setShowTheme NOTIFY showThemeChanged)
public:
  explicit MarkPlanPageLogic(QObject* parent = nullptr);
  ~MarkPlanPageLogic() override;
  // The registered one; null while no plan tab exists.
  static MarkPlanPageLogic* registered();

  [[nodiscard]] bool showTheme() const { return m_showTheme; }
  void setShowTheme(bool show);
  // Shows the theme-colour card (the settings page's way to it).
  Q_INVOKABLE void showChangeTheme() { setShowTheme(true); }

Q_SIGNALS:
  void showThemeChanged();

private:
  bool m_showTheme = false;
};
