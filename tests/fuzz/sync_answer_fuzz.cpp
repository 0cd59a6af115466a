// libFuzzer entry for the server's sync answers: the bytes are the body of an answer, read as
// the signed client reads it (the {code, msg, data} envelope, then the call's reader), and a
// sync answer's wire records (when within the sync's bounds) are then turned into the records the notebook stores. The
// first byte picks the call: check-sync, sync data or the user record.

#include "fuzz_support.h"

#include "data/info/user_info.h"
#include "data/net/result.h"
#include "sync/sync_answer_reader.h"
#include "sync/sync_bounds.h"
#include "sync/sync_receive_info.h"

#include <functional>

namespace {

template <typename T> std::optional<T> readAnswer(const QByteArray& body, const std::function<T(const OrderedJson&)>& reader) {
  // An empty body never reaches a reader.
  if (body.isEmpty()) return std::nullopt;
  // The client turns every failure of parsing and reading into its own error envelope.
  try {
    OrderedJson doc = Json::parse(body);
    const Result<OrderedJson> envelope = Result<OrderedJson>::fromJson(doc, [](const OrderedJson&) { return OrderedJson(); });
    if (!envelope.data) return std::nullopt;
    return reader(doc["data"]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void storeForms(const SyncReceiveDbInfo& answer);

// As the sync does: an answer with a value out of range is refused whole, before any row is
// converted; a row whose list texts are not JSON stops the write with a JSON error, and the
// sync reports it and writes nothing.
void storeWithinBounds(const SyncReceiveDbInfo& answer) {
  if (!answer.serverMaxUsn || SyncBounds::firstOutOfRange(answer)) return;
  try {
    storeForms(answer);
  } catch (const JsonFormatError&) {
  } catch (const JsonTypeError&) {
  }
}

void storeForms(const SyncReceiveDbInfo& answer) {
  const ConditionNameLookup names{[](const QString&) { return std::optional<QString>(); },
                                  [](const QString&) { return std::optional<QString>(); }};
  auto each = [](const auto& list, auto make) {
    if (!list) return;
    for (const auto& wire : *list) (void)make(wire);
  };
  each(answer.planList, [](const PlanReceive& w) { return PlanInfo::receive(w); });
  each(answer.inventoryList, [](const InventoryReceive& w) { return InventoryInfo::receive(w); });
  each(answer.recipeList, [](const RecipeReceive& w) { return RecipeInfo::receive(w); });
  each(answer.experienceList, [](const ExperienceReceive& w) { return ExperienceInfo::receive(w); });
  each(answer.tagList, [](const TagReceive& w) { return TagInfo::receive(w); });
  each(answer.planConditionList, [&names](const PlanConditionReceive& w) { return PlanConditionInfo::receive(w, names); });
  each(answer.recipeTagLinkList, [](const RecipeTagLinkReceive& w) { return RecipeTagLinkInfo::receive(w); });
  each(answer.otherList, [](const OtherReceive& w) { return OtherInfo::receive(w); });
}

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  switch (input.pick % 3) {
    case 0:
      if (const auto check = readAnswer<CheckSyncResult>(
              input.rest, [](const OrderedJson& v) { return CheckSyncResult::fromJson(v); }))
        (void)check->toJson();
      break;
    case 1:
      if (const auto answer = readAnswer<SyncReceiveDbInfo>(
              input.rest, [](const OrderedJson& v) { return SyncReceiveDbInfo::fromJson(v); }))
        storeWithinBounds(*answer);
      // The program's own reader of the sync answer, straight from the bytes: fed whole, and
      // in pieces of a few bytes with each row read on its own on the compute pool, as a
      // download may give it. The client turns a reader's failure into its error envelope.
      for (const size_t chunk : {size_t(0), size_t(3)}) {
        if (input.rest.isEmpty()) break;
        try {
          const Result<SyncReceiveDbInfo> read = chunk ? SyncAnswerReader::readInChunks(input.rest, chunk, 1)
                                                       : SyncAnswerReader::read(input.rest);
          if (read.data) storeWithinBounds(*read.data);
        } catch (const std::exception&) {
        }
      }
      // As the sync reads it: each row made ready for its table while the answer is read
      // (a row that cannot become a table row is kept as a failure for the write).
      if (!input.rest.isEmpty()) {
        try {
          (void)SyncAnswerReader::readInChunks(input.rest, 5, 2, SyncAnswerReader::Form::ready);
        } catch (const std::exception&) {
        }
      }
      break;
    default:
      if (const auto user = readAnswer<UserInfo>(input.rest, [](const OrderedJson& v) { return UserInfo::fromJson(v); }))
        (void)user->toJson();
      break;
  }
  return 0;
}
