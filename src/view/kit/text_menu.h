#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>

// The entries of the text fields' context menu.
namespace TextMenu {
enum class Kind { cut, copy, paste, selectAll };

// What the platform's menu offers for a field, in its usual order.
QList<Kind> defaultEntries(bool hasSelection, bool readOnly, bool obscured, bool canPaste, bool hasText,
                           bool allSelected);
// Cut, copy and paste (the first of each) to the front in that order, then every other
// kind in its order; a second entry of a moved kind is dropped.
QList<Kind> reorder(const QList<Kind>& entries);
QString kindName(Kind k);
}  // namespace TextMenu

// The menu entries for QML: names ("cut", "copy", "paste", "selectAll") in menu order.
class TextMenuModel : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TextMenu)
  QML_SINGLETON
public:
  using QObject::QObject;
  Q_INVOKABLE QStringList entries(bool hasSelection, bool readOnly, bool obscured, bool canPaste, bool hasText,
                                  bool allSelected) const;
};
