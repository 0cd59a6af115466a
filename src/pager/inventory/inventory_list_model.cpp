/*
 * Flattens the pantry's sections and its three state views into one list of rows that a view reads
 * by role. buildRows takes the filtered sections and views from the controller and passes them in
 * display order to a Builder, which appends heads, gaps, item pairs and dividers and numbers the
 * entries as it goes. Item rows keep the items themselves, and their texts are made when the cells
 * role is read. rebuild hands the new rows to updateRows with a test that tells which old and new
 * rows belong together.
 */
#include "pager/inventory/inventory_list_model.h"

#include "data/info/info_tr.h"

using namespace Qt::StringLiterals;

// A value outside the enum counts as show.
InventoryListType listTypeOf(InventoryPageType page) {
  switch (page) {
  case InventoryPageType::inventoryPager: return InventoryListType::inventoryPager;
  case InventoryPageType::selectToBuyTodo: return InventoryListType::selectToBuyTodo;
  case InventoryPageType::selectToPlan: return InventoryListType::selectToPlan;
  case InventoryPageType::planList: return InventoryListType::planList;
  case InventoryPageType::show: return InventoryListType::show;
  }
  return InventoryListType::show;
}

namespace {

QVariantList cellsValue(const InventoryRow& r) {
  QVariantList out;
  for (const auto& c : r.cells())
    out << QVariantMap{{u"uid"_s, c.uid},       {u"name"_s, c.name},         {u"second"_s, c.second},
                       {u"remark"_s, c.remark}, {u"expiry"_s, c.expiry},     {u"state"_s, c.state},
                       {u"isSelect"_s, c.isSelect}};
  return out;
}

QString sectionTitle(const InventoryShowInfo& s) {
  switch (s.type) {
  case InventoryType::expiring: return u"🟡"_s + infoTr(u"临期"_s);
  case InventoryType::expired: return u"🔴"_s + infoTr(u"过期"_s);
  case InventoryType::useUp: return u"🫙"_s + infoTr(u"用完"_s);
  case InventoryType::normal: break;
  }
  return s.groupName().value_or(QString());
}

// Missing values become empty strings; the row picture leaves out the line of an empty second,
// expiry or remark.
InventoryCell cellOf(const InventoryInfo& i, bool useUpView) {
  InventoryCell c;
  c.uid = i.uid;
  c.name = i.name.value_or(QString());
  c.second = useUpView ? i.group.value_or(QString()) : i.showWeight().value_or(QString());
  c.remark = i.remark.value_or(QString());
  // A used-up item gets no expiry text even when it has a date.
  if (i.expirationDate() && !i.isUseUp()) c.expiry = i.showExpirationDate();
  c.state = inventoryTypeIndex(i.stateType());
  c.isSelect = i.isSelect;
  return c;
}

bool hasItems(const std::optional<InventoryShowInfo>& view) { return view && view->dataListNoUseUpCount() > 0; }

// Collects the rows of one build. It holds references to the controller and the input, so it must
// not outlive the call that made it.
struct Builder {
  const InventoryController& pantry;
  const InventoryListModel::Input& in;
  QList<InventoryRow> rows;
  int entry = 0;

  InventoryRow base(const InventoryShowInfo& s) const {
    InventoryRow r;
    r.sectionType = inventoryTypeIndex(s.type);
    r.group = s.type == InventoryType::normal ? s.groupName() : std::nullopt;
    r.sectionIndex = entry;
    return r;
  }

  // The order of the tests matters: a search section has no button at all, selecting comes before
  // the buttons of the section types, and those are left to the pantry page itself.
  InventoryRow::Trailing trailingOf(const InventoryShowInfo& s) const {
    if (s.isSearch) return InventoryRow::none;
    if (in.selecting) return s.dataListNoUseUpCount() > 0 ? InventoryRow::selectAll : InventoryRow::none;
    if (in.listType != InventoryListType::inventoryPager) return InventoryRow::none;
    switch (s.type) {
    case InventoryType::normal: return s.groupInfo ? InventoryRow::add : InventoryRow::none;
    case InventoryType::useUp: return InventoryRow::shop;
    case InventoryType::expiring: return InventoryRow::knife;
    case InventoryType::expired: break;
    }
    return InventoryRow::none;
  }

  // One section: its head (a gap for the no-group section), then its items two per row.
  void section(const InventoryShowInfo& s, bool noGroup, bool withHead = true) {
    // A pop-up shows its section whole, however the pantry list has it folded.
    const bool open = in.listType == InventoryListType::show || in.listType == InventoryListType::pop ||
                      pantry.isOpen(s) || (s.isSearch && s.groupInfo);
    if (withHead) {
      InventoryRow h = base(s);
      if (noGroup) {
        h.kind = InventoryRow::gap;
      } else {
        h.kind = InventoryRow::head;
        h.title = sectionTitle(s);
        h.count = int(s.dataListNoUseUpCount());
        h.isOpen = open;
        h.trailing = trailingOf(s);
        h.allSelected = s.isAllSelect();
      }
      rows << h;
    }
    if (!open) return;
    // One row serves as a buffer: appending copies it, so clearing held afterwards leaves the
    // stored row whole. Five shown items give rows of two, two and one.
    InventoryRow pair = base(s);
    pair.kind = InventoryRow::items;
    pair.useUpView = s.type == InventoryType::useUp;
    for (const auto& i : s.dataList) {
      if (!s.shows(*i)) continue;
      pair.held << i;
      if (pair.held.size() == 2) {
        rows << pair;
        pair.held.clear();
      }
    }
    if (!pair.held.isEmpty()) rows << pair;
  }

  // An empty view adds no rows but still uses up its entry number, so the sections after it keep
  // their sectionIndex when the view fills or empties.
  void fixedView(const std::optional<InventoryShowInfo>& view, bool divider) {
    if (hasItems(view)) {
      section(*view, false);
      if (divider) {
        InventoryRow d = base(*view);
        d.kind = InventoryRow::divider;
        rows << d;
      }
    }
    ++entry;
  }

  void sectionEntry(const QList<InventoryShowInfo>& sections, qsizetype k) {
    if (k < sections.size()) {
      const InventoryShowInfo& s = sections[k];
      // The first section (normally the one without a group) is left out while it shows nothing.
      if (!(k == 0 && s.dataListNoUseUpCount() == 0)) section(s, !s.groupInfo);
    }
    ++entry;
  }
};

}  // namespace

// Null items are skipped, so there can be fewer cells than held items.
QList<InventoryCell> InventoryRow::cells() const {
  QList<InventoryCell> out;
  out.reserve(held.size());
  for (const InventoryItem& item : held)
    if (item) out << cellOf(*item, useUpView);
  return out;
}

InventoryListModel::InventoryListModel(QObject* parent)
    : ValueListModel<InventoryRow>(
          {
              {"kind", [](const InventoryRow& r) { return int(r.kind); }},
              {"sectionType", [](const InventoryRow& r) { return r.sectionType; }},
              {"groupName", [](const InventoryRow& r) { return r.group.value_or(QString()); }},
              {"hasGroup", [](const InventoryRow& r) { return r.group.has_value(); }},
              {"title", [](const InventoryRow& r) { return r.title; }},
              {"count", [](const InventoryRow& r) { return r.count; }},
              {"isOpen", [](const InventoryRow& r) { return r.isOpen; }},
              {"trailing", [](const InventoryRow& r) { return int(r.trailing); }},
              {"allSelected", [](const InventoryRow& r) { return r.allSelected; }},
              {"cells", [](const InventoryRow& r) { return cellsValue(r); }},
          },
          parent) {}

// The views are fetched before any row is made, because the divider after the expired view depends
// on the expiring view that follows it.
QList<InventoryRow> InventoryListModel::buildRows(const InventoryController& pantry, const Input& input) {
  const QList<InventoryShowInfo> sections = pantry.filterHeldShowList(input.searchText);
  const auto useUp = pantry.filterHeldView(input.searchText, InventoryType::useUp);
  const auto expired = pantry.filterHeldView(input.searchText, InventoryType::expired);
  const auto expiring = pantry.filterHeldView(input.searchText, InventoryType::expiring);
  Builder b{pantry, input, {}, 0};
  // With three sections the used-up view is entry 0 here, the sections are 1 to 3, expired is 4
  // and expiring 5. In the other order expired is 0, expiring 1, the sections 2 to 4 and used-up
  // 5.
  if (input.listType == InventoryListType::selectToBuyTodo) {
    b.fixedView(useUp, false);
    for (qsizetype k = 0; k < sections.size(); ++k) b.sectionEntry(sections, k);
    b.fixedView(expired, false);
    b.fixedView(expiring, false);
  } else {
    // The divider closes the state views: after the expiring view, or after the expired one
    // when no expiring item is shown.
    b.fixedView(expired, !hasItems(expiring));
    b.fixedView(expiring, true);
    for (qsizetype k = 0; k < sections.size(); ++k) b.sectionEntry(sections, k);
    b.fixedView(useUp, false);
  }
  return b.rows;
}

QList<InventoryRow> InventoryListModel::sectionRows(const InventoryController& pantry, const InventoryShowInfo& section,
                                                    const Input& input, bool withHead) {
  Builder b{pantry, input, {}, 0};
  // A section without a group gets no head here whatever withHead says, so its rows start with the
  // items and not with a gap.
  b.section(section, !section.groupInfo, withHead && section.groupInfo);
  return b.rows;
}

// Without a controller the list becomes empty.
void InventoryListModel::rebuild(const InventoryController* pantry, const Input& input) {
  QList<InventoryRow> next = pantry ? buildRows(*pantry, input) : QList<InventoryRow>{};
  updateRows(std::move(next), [](const InventoryRow& a, const InventoryRow& b) {
    // The test asks whether two rows are the same place in the list, not whether they look equal:
    // a head whose count went from 3 to 2 still matches. Held items match as the same object or by
    // equal uid, so an item replaced by a fresh copy keeps its row.
    if (a.kind != b.kind || a.sectionIndex != b.sectionIndex || a.held.size() != b.held.size()) return false;
    for (qsizetype i = 0; i < a.held.size(); ++i)
      if (a.held[i] != b.held[i] && (!a.held[i] || !b.held[i] || a.held[i]->uid != b.held[i]->uid)) return false;
    return true;
  });
}

int InventoryListModel::kindAt(int row) const {
  return row >= 0 && row < rows().size() ? int(rows().at(row).kind) : -1;
}

