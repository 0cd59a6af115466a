#pragma once

#include "data/info/sync_receive_info.h"
#include "data/net/result.h"

#include <QByteArray>

#include <cstddef>

// The sync data call's answer read straight from its bytes: each row of the large lists
// becomes its wire record as soon as its closing brace is read, so no tree of the whole
// answer is ever held beside the records (a first sync's answer runs to tens of MB).
// Gives what Result<SyncReceiveDbInfo>::fromJson over the parsed text with
// SyncReceiveDbInfo::fromJson as reader gives, and fails alike: JsonFormatError for
// text that is not JSON (cut short included), JsonTypeError for a wrong envelope or a row
// that is not a record. An answer with code 120 (session ended) comes back without its data
// even when that data could not be read.
//
// The rows of a large answer are found first and read side by side on the compute pool;
// `rowsApartFrom` is the number of rows from which they are (tests set it to read small
// answers that way too).
namespace SyncAnswerReader {
Result<SyncReceiveDbInfo> read(const QByteArray& body);
Result<SyncReceiveDbInfo> readWithRowsApartFrom(const QByteArray& body, size_t rowsApartFrom);
}  // namespace SyncAnswerReader
