#include "sync/answer_lists.h"

#include "sync/flat_row_reader.h"
#include "sync/ready_rows.h"
#include "sync/sync_bounds.h"
#include "sync/sync_receive_info.h"

#include <type_traits>
#include <utility>

namespace SyncAnswerReader::detail {
namespace {

// With a ready form, the list's rows may be made ready for their table instead of kept as
// records (see ReadyRows); ready < 0: records only.
template <auto Field, int Ready> class TypedRows final : public ParsedRows {
  using List = typename std::remove_reference_t<decltype(std::declval<SyncReceiveDbInfo&>().*Field)>::value_type;
  using Record = typename List::value_type;
  struct Part {
    RowBatch in;
    List out;
    ReadyRows::Batch ready;
    // The first row outside the sync bounds, and its field.
    std::optional<std::pair<size_t, const char*>> outOfRange;
    // Rows kept as records that were no record of the list: their places in `out` and why.
    std::vector<size_t> unreadable;
    QStringList unreadableWhy;
  };

public:
  TypedRows(const char* key, bool ready) : m_key(key), m_ready(Ready >= 0 && ready) {}

  std::function<void()> take(RowBatch batch) override {
    m_parts.push_back(std::make_unique<Part>(Part{std::move(batch), List(), {}, {}, {}, {}}));
    Part* part = m_parts.back().get();
    return [this, part] { read(*part); };
  }
  void moveTo(SyncReceiveDbInfo& to, ReadyLists& ready) override {
    if constexpr (Ready >= 0) {
      if (m_ready) {
        ReadyList list;
        for (auto& part : m_parts) {
          list.count += part->ready.rows;
          if (part->outOfRange && !list.outOfRange)
            list.outOfRange = SyncBounds::rowField(m_key, part->outOfRange->first, part->outOfRange->second);
          list.batches.push_back(std::move(part->ready));
          part.reset();
        }
        m_parts.clear();
        to.*Field = std::nullopt;
        ready.of(ReadyRows::List(Ready)) = std::move(list);
        return;
      }
    }
    qsizetype count = 0;
    for (const auto& part : m_parts) count += part->out.size();
    List all;
    all.reserve(count);
    // Each part is freed once moved, so that two copies of the array never stand together.
    for (auto& part : m_parts) {
      size_t skip = 0;
      for (qsizetype i = 0; i < part->out.size(); ++i) {
        if (skip < part->unreadable.size() && part->unreadable[skip] == size_t(i)) {
          ++skip;
          continue;
        }
        all.push_back(std::move(part->out[i]));
      }
      to.unreadableRows += part->unreadable.size();
      for (const QString& why : std::as_const(part->unreadableWhy)) ReadyRows::logRefusal(why);
      part.reset();
    }
    m_parts.clear();
    to.*Field = std::move(all);
  }

private:
  void read(Part& part) {
    const std::vector<Span>& spans = part.in.spans;
    const char* text = part.in.text.data();
    if (!m_ready) part.out.resize(qsizetype(spans.size()));
    Record* records = part.out.data();
    for (size_t i = 0; i < spans.size(); ++i) {
      const size_t row = part.in.first + i;
      OrderedJson json;
      try {
        if (!readFlatRow(text + spans[i].begin, text + spans[i].end, json))
          json = OrderedJson::parse(text + spans[i].begin, text + spans[i].end);
      } catch (const std::exception& e) {
        failed(row, true, std::make_exception_ptr(JsonFormatError(e.what())));
        continue;
      }
      if (m_firstRowAt.load(std::memory_order_relaxed) < row) continue;  // the answer is refused anyway
      try {
        if constexpr (Ready >= 0) {
          if (m_ready) {
            // Only the row made ready is kept: the record's texts go with it.
            const Record record = Record::fromJson(json);
            json = OrderedJson();
            if (const char* field = SyncBounds::fieldOutOfRange(record); field && !part.outOfRange)
              part.outOfRange = std::make_pair(row, field);
            ReadyRows::add(part.ready, record);
            continue;
          }
        }
        records[i] = Record::fromJson(json);
      } catch (const JsonTypeError& e) {
        // A row that is no record of its list (a name that is a number, a list that is not
        // one) is left out and counted; the rest of the answer still goes in.
        const QString why = QString::fromUtf8(m_key) + u'[' + QString::number(row) + u"] cannot be read: " +
                            QString::fromUtf8(e.what());
        if (m_ready) {
          ReadyRows::addUnreadable(part.ready, why);
        } else {
          part.unreadable.push_back(i);
          part.unreadableWhy << why;
        }
      } catch (...) {
        failed(row, false, std::current_exception());
      }
    }
    // The bytes are read: only the records stay (assigning an empty string would keep the
    // buffer).
    std::string().swap(part.in.text);
    std::vector<Span>().swap(part.in.spans);
    if (m_ready) part.ready.bytes.shrink_to_fit();
  }

  const char* m_key;
  bool m_ready;
  std::vector<std::unique_ptr<Part>> m_parts;
};

// Ready: the list's ReadyRows::List, or -1 for a list always kept as records (rules, whose
// terms are read against the tags stored before them; the whole lists stored as rows).
template <auto Field, int Ready> RowList rowList(const char* key) {
  return {key, [](const char* name, bool ready) -> std::unique_ptr<ParsedRows> {
            return std::make_unique<TypedRows<Field, Ready>>(name, ready);
          }};
}

constexpr int ready(ReadyRows::List list) { return int(list); }

}  // namespace

const std::array<RowList, kRowLists>& rowLists() {
  using L = ReadyRows::List;
  static const std::array<RowList, kRowLists> lists{
      rowList<&SyncReceiveDbInfo::planList, ready(L::plan)>("planList"),
      rowList<&SyncReceiveDbInfo::recipeList, ready(L::recipe)>("recipeList"),
      rowList<&SyncReceiveDbInfo::experienceList, ready(L::experience)>("experienceList"),
      rowList<&SyncReceiveDbInfo::tagList, ready(L::tag)>("tagList"),
      rowList<&SyncReceiveDbInfo::inventoryList, ready(L::inventory)>("inventoryList"),
      rowList<&SyncReceiveDbInfo::planConditionList, -1>("planConditionList"),
      rowList<&SyncReceiveDbInfo::recipeTagLinkList, ready(L::recipeTagLink)>("recipeTagLinkList"),
      rowList<&SyncReceiveDbInfo::otherList, -1>("otherList"),
  };
  return lists;
}

int rowListIndex(const std::string& key) {
  const auto& lists = rowLists();
  for (size_t i = 0; i < lists.size(); ++i)
    if (key == lists[i].key) return int(i);
  return -1;
}
}  // namespace SyncAnswerReader::detail
