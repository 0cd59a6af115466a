#pragma once

#include "controller/inventory_controller.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>

// The uses of the pantry page (its members' order picks the floating button).
namespace InventoryPageTypes {
Q_NAMESPACE
QML_NAMED_ELEMENT(InventoryPageType)
enum InventoryPageType { inventoryPager = 0, selectToBuyTodo = 1, selectToPlan = 2, planList = 3, show = 4 };
Q_ENUM_NS(InventoryPageType)
}  // namespace InventoryPageTypes
using InventoryPageType = InventoryPageTypes::InventoryPageType;

// How the pieces of the pantry list behave, by who shows them.
enum class InventoryListType { inventoryPager, planList, pop, selectToBuyTodo, selectToPlan, show };
InventoryListType listTypeOf(InventoryPageType page);

// One item as a row cell shows it.
struct InventoryCell {
  QString uid;
  QString name;
  // The used-up view shows the group here, elsewhere the amount.
  QString second;
  QString remark;
  QString expiry;
  int state = 0;  // inventoryTypeIndex of the item's state
  bool isSelect = false;
};

// One row of the flattened pantry list.
struct InventoryRow {
  enum Kind { head = 0, items = 1, divider = 2, gap = 3 };
  enum Trailing { none = 0, add = 1, shop = 2, knife = 3, selectAll = 4 };
  Kind kind = head;
  // The section the row belongs to: its kind and its group (none: no group or a fixed view).
  int sectionType = 0;  // inventoryTypeIndex
  std::optional<QString> group;
  int sectionIndex = 0;  // entry position, so two rows of equal cells stay apart
  QString title;
  int count = 0;
  bool isOpen = true;
  Trailing trailing = none;
  bool allSelected = false;
  // Items rows: the one or two held items; their cells are made when a view reads the row,
  // so a list of thousands of items builds no texts for rows never shown.
  QList<InventoryItem> held;
  bool useUpView = false;  // the used-up view shows the group in place of the amount
  [[nodiscard]] QList<InventoryCell> cells() const;
};

// The entries of the pantry list (n sections and the three fixed views) flattened into rows
// of heads, item pairs, dividers and gaps, in the order of the list's use.
class InventoryListModel : public ValueListModel<InventoryRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by its page logic")
public:
  explicit InventoryListModel(QObject* parent = nullptr);

  struct Input {
    InventoryListType listType = InventoryListType::inventoryPager;
    bool selecting = false;
    QString searchText;
  };
  // The rows of the holder's current sections and views under the search text.
  static QList<InventoryRow> buildRows(const InventoryController& pantry, const Input& input);
  // The rows of one section alone (the add sheet's group preview).
  static QList<InventoryRow> sectionRows(const InventoryController& pantry, const InventoryShowInfo& section,
                                         const Input& input, bool withHead);
  void rebuild(const InventoryController* pantry, const Input& input);

  // A row's kind (-1 past the ends), which the keyboard's way through the list reads of rows
  // it has not made.
  Q_INVOKABLE [[nodiscard]] int kindAt(int row) const;
};
