#pragma once

#include "data/net/result.h"
#include "sync/sync_receive_info.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

// The sync data call's answer read straight from its bytes, as they come in: each row of the
// large lists is cut out as soon as its closing brace arrives and read into its wire record
// on the compute pool a batch at a time, so neither the answer's whole text nor a tree of it
// is ever held beside the records (a first sync's answer runs to tens of MB), and most of it
// is read by the time its last byte arrives.
// Gives what Result<SyncReceiveDbInfo>::fromJson over the parsed text with
// SyncReceiveDbInfo::fromJson as reader gives, and fails alike: JsonFormatError for
// text that is not JSON (cut short included), JsonTypeError for a wrong envelope or a list
// that is not a list. A row that is no record of its list is left out and counted
// (SyncReceiveDbInfo::unreadableRows, or a refused ready row), so one such row cannot stop
// every later sync. An answer with code 120 (session ended) comes back without its data
// even when that data could not be read.
// Its parts: this file's source cuts the bytes apart; answer_lists.h reads the large lists'
// rows (each through flat_row_reader.h) and answer_envelope.h the rest.
namespace SyncAnswerReader {
// Rows read together in one job on the compute pool.
inline constexpr std::size_t kRowsPerJob = 256;

// What the rows of the large lists become: their wire records, or (for the lists the apply
// writes from ready rows) rows made ready for their tables in place of the records
// (SyncReceiveDbInfo::ready), so that the texts are held as UTF-8 and the apply only binds
// and steps. An answer one form refuses, the other refuses alike.
enum class Form { records, ready };

class Stream {
public:
  explicit Stream(std::size_t rowsPerJob = kRowsPerJob, Form form = Form::records);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The answer's next bytes, in order; nothing is decided before finish().
  void feed(const char* data, std::size_t size);
  // Whether the rows handed to the pool and not yet read hold so many bytes that the answer
  // should be read no further for now (the network then holds the rest back): a pool slower
  // than the download never piles the whole answer up.
  [[nodiscard]] bool full() const;
  // Once, after the last bytes: waits for the rows still being read and gives the answer,
  // or throws as above.
  Result<SyncReceiveDbInfo> finish();

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

Result<SyncReceiveDbInfo> read(const QByteArray& body, Form form = Form::records);
// The same fed in pieces of `chunkSize` bytes, `rowsPerJob` rows a job (tests and the fuzzer
// cut answers anywhere).
Result<SyncReceiveDbInfo> readInChunks(const QByteArray& body, std::size_t chunkSize, std::size_t rowsPerJob,
                                       Form form = Form::records);
}  // namespace SyncAnswerReader
