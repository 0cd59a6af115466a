/*
 * Works out which of cut, copy, paste and select-all a text field's menu shows. entries() chains
 * the steps: defaultEntries() picks by the state of the field, reorder() fixes the order, and
 * kindName() gives the strings that QML receives.
 */
#include "view/kit/text_menu.h"

using namespace Qt::StringLiterals;

namespace TextMenu {

// A read-only field with part of its text selected gives copy and selectAll; if it is obscured
// too, only selectAll is left.
QList<Kind> defaultEntries(bool hasSelection, bool readOnly, bool obscured, bool canPaste, bool hasText,
                           bool allSelected) {
  QList<Kind> out;
  // A hidden text is never copied out; a read-only one is never changed.
  if (hasSelection && !readOnly && !obscured) out.append(Kind::cut);
  if (hasSelection && !obscured) out.append(Kind::copy);
  if (!readOnly && canPaste) out.append(Kind::paste);
  if (hasText && !allSelected) out.append(Kind::selectAll);
  return out;
}

QList<Kind> reorder(const QList<Kind>& entries) {
  QList<Kind> front;
  for (Kind k : {Kind::cut, Kind::copy, Kind::paste})
    if (entries.contains(k)) front.append(k);
  for (Kind k : entries)
    if (k != Kind::cut && k != Kind::copy && k != Kind::paste) front.append(k);
  return front;
}

QString kindName(Kind k) {
  // There is no default case, so a compiler can warn when a new Kind has no name here.
  switch (k) {
  case Kind::cut: return u"cut"_s;
  case Kind::copy: return u"copy"_s;
  case Kind::paste: return u"paste"_s;
  case Kind::selectAll: return u"selectAll"_s;
  }
  return {};
}

}  // namespace TextMenu

QStringList TextMenuModel::entries(bool hasSelection, bool readOnly, bool obscured, bool canPaste, bool hasText,
                                   bool allSelected) const {
  QStringList out;
  for (auto k :
       TextMenu::reorder(TextMenu::defaultEntries(hasSelection, readOnly, obscured, canPaste, hasText, allSelected)))
    out.append(TextMenu::kindName(k));
  return out;
}
