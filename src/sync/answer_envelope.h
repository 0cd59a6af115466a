#pragma once

#include "data/net/result.h"
#include "sync/answer_lists.h"
#include "sync/sync_receive_info.h"

#include <memory>
#include <string>
#include <vector>

namespace SyncAnswerReader::detail {
// Reads the answer left once its large lists were cut out (each standing as [n], n indexing
// `lists`, whose rows are all read by now), and gives it with those lists' rows moved in.
Result<SyncReceiveDbInfo> readEnvelope(const std::string& skeleton, std::vector<std::unique_ptr<ParsedRows>>& lists);
}  // namespace SyncAnswerReader::detail
