#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QVariantMap>

class DialogKit;

// The base of pop-up views that show themselves in the standard sheet: a subclass names its
// QML view (an IPopActivity.qml) and the properties it starts with.
class IPopActivity {
public:
  virtual ~IPopActivity() = default;
  [[nodiscard]] virtual QUrl view() const = 0;
  [[nodiscard]] virtual QVariantMap properties() const { return {}; }
  // Shows the view in the standard sheet of the kit; completes once the sheet has closed.
  QCoro::Task<void> show(DialogKit& kit) const;
};
