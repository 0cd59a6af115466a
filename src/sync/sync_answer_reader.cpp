#include "sync/sync_answer_reader.h"

#include "base/task/worker_pools.h"
#include "sync/answer_envelope.h"
#include "sync/answer_lists.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace SyncAnswerReader::detail;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Follows one value of unknown shape across pieces of the answer, copying its bytes out. It
// only follows strings and nesting; the JSON reader later decides what the bytes are. A
// bare word (number, literal or anything else) runs up to the next delimiter, which is not
// part of it.
class ValueSkipper {
public:
  void begin() {
    m_fresh = true;
    m_bare = m_inString = m_escape = false;
    m_depth = 0;
    m_length = 0;
  }
  // Takes the value's bytes from p on into out; gives where it stopped and sets done when the
  // value ended there.
  const char* run(const char* p, const char* end, std::string& out, bool& done) {
    const char* from = p;
    done = false;
    if (m_fresh && p < end) {
      m_fresh = false;
      if (*p == '"') {
        m_inString = true;
        ++p;
      } else if (*p == '{' || *p == '[') {
        m_depth = 1;
        ++p;
      } else {
        m_bare = true;
      }
    }
    while (p < end) {
      if (m_bare) {
        while (p < end && !isSpace(*p) && *p != ',' && *p != '}' && *p != ']') ++p;
        done = p < end;
        break;
      }
      if (m_escape) {
        m_escape = false;
        ++p;
        continue;
      }
      if (m_inString) {
        while (p < end && *p != '"' && *p != '\\') ++p;
        if (p == end) break;
        if (*p++ == '\\') {
          m_escape = true;
          continue;
        }
        m_inString = false;
        if (m_depth == 0) {
          done = true;
          break;
        }
        continue;
      }
      const char c = *p++;
      if (c == '"') {
        m_inString = true;
      } else if (c == '{' || c == '[') {
        ++m_depth;
      } else if ((c == '}' || c == ']') && --m_depth == 0) {
        done = true;
        break;
      }
    }
    m_length += size_t(p - from);
    out.append(from, size_t(p - from));
    return p;
  }
  [[nodiscard]] size_t length() const { return m_length; }

private:
  bool m_fresh = true;
  bool m_bare = false;
  bool m_inString = false;
  bool m_escape = false;
  int m_depth = 0;
  size_t m_length = 0;
};

}  // namespace

// Cuts the rows of the large lists ({…, "data": {…, "xList": [row, …]}}) out of the answer as
// its bytes come, without reading them, and keeps the rest with each such list written as
// [n]. The rows go to the compute pool a batch at a time; the rest is read by the stream
// reader at the end, so the answer is refused exactly where reading it whole would refuse
// it. An answer that is not an object is kept whole and refused at the end.
struct SyncAnswerReader::Stream::Impl {
  Impl(size_t rowsPerJob, Form form) : m_rowsPerJob(std::max<size_t>(1, rowsPerJob)), m_ready(form == Form::ready) {}
  // An answer given up on (the call failed) leaves its batches not yet begun unread.
  ~Impl() { m_dropped.store(true, std::memory_order_relaxed); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Only follows the bytes (the rows are read on the pool), so that the thread that receives
  // the answer, the main thread, is never held up by it.
  void feed(const char* p, size_t size) {
    const char* end = p + size;
    m_fed += size;
    while (p < end) {
      switch (m_mode) {
      case Mode::broken: return;
      case Mode::after:
      case Mode::whole: m_skeleton.append(p, size_t(end - p)); return;
      case Mode::before:
        if (isSpace(*p)) {
          m_skeleton.push_back(*p++);
        } else if (*p == '{') {
          m_skeleton.push_back(*p++);
          m_mode = Mode::scanning;
          m_step = Step::keyOrClose;
        } else {
          m_mode = Mode::whole;
        }
        break;
      case Mode::scanning: p = step(p, end); break;
      }
    }
  }

  Result<SyncReceiveDbInfo> finish() {
    // Every batch is read before anything is decided.
    for (auto& job : m_jobs) job->finish();
    m_jobs.clear();
#if defined(__GLIBC__)
    // The rows' bytes went through this thread's heap while the records grew in the pool's:
    // what the bytes took is given back now, before the writes need memory of their own.
    if (m_fed >= kTrimFrom) malloc_trim(0);
#endif
    switch (m_mode) {
    case Mode::broken:
      throw JsonFormatError("the answer is not JSON: unexpected byte at offset " + std::to_string(m_brokenAt));
    case Mode::before:
    case Mode::scanning: throw JsonFormatError("the answer ends early, after " + std::to_string(m_fed) + " bytes");
    case Mode::whole:
      if (!OrderedJson::accept(m_skeleton)) throw JsonFormatError("the answer is not JSON");
      throw JsonTypeError("the answer is not a JSON object");
    case Mode::after: break;
    }
    for (const auto& list : m_lists)
      if (list->firstFormat) std::rethrow_exception(list->firstFormat->error);
    return readEnvelope(m_skeleton, m_lists);
  }

private:
  enum class Mode { before, scanning, after, whole, broken };
  // Where the scan stands in the envelope's or the data's members, or in a list's rows.
  enum class Step {
    keyOrClose,
    key,
    inKey,
    colon,
    value,
    inValue,
    commaOrClose,
    rowOrClose,
    row,
    inRow,
    rowCommaOrClose
  };

  // Takes at least one byte.
  const char* step(const char* p, const char* end) {
    switch (m_step) {
    case Step::keyOrClose:
    case Step::key:
      if (isSpace(*p)) return copy(p);
      if (*p == '}' && m_step == Step::keyOrClose) return closeObject(p);
      if (*p != '"') return broken(p, end);
      m_key.clear();
      m_keyEscaped = m_escape = false;
      m_step = Step::inKey;
      return copy(p);
    case Step::inKey: return inKey(p, end);
    case Step::colon:
      if (isSpace(*p)) return copy(p);
      if (*p != ':') return broken(p, end);
      m_step = Step::value;
      return copy(p);
    case Step::value:
      if (isSpace(*p)) return copy(p);
      if (!m_inData && *p == '{' && m_key == "data") {
        m_inData = true;
        m_step = Step::keyOrClose;
        return copy(p);
      }
      if (m_inData && *p == '[') {
        const int list = rowListIndex(m_key);
        if (list >= 0) return openRows(list, p);
      }
      m_skip.begin();
      m_step = Step::inValue;
      return p;
    case Step::inValue: {
      bool done = false;
      p = m_skip.run(p, end, m_skeleton, done);
      if (done) {
        if (m_skip.length() == 0) return broken(p, end);
        m_step = Step::commaOrClose;
      }
      return p;
    }
    case Step::commaOrClose:
      if (isSpace(*p)) return copy(p);
      if (*p == ',') {
        m_step = Step::key;
        return copy(p);
      }
      if (*p == '}') return closeObject(p);
      return broken(p, end);
    case Step::rowOrClose:
    case Step::row:
      if (isSpace(*p)) return p + 1;
      if (*p == ']' && m_step == Step::rowOrClose) return closeRows(p);
      m_batch.spans.push_back({m_batch.text.size(), 0});
      m_skip.begin();
      m_step = Step::inRow;
      return p;
    case Step::inRow: {
      bool done = false;
      p = m_skip.run(p, end, m_batch.text, done);
      if (done) {
        if (m_skip.length() == 0) return broken(p, end);
        m_batch.spans.back().end = m_batch.text.size();
        if (m_batch.spans.size() >= m_rowsPerJob || m_batch.text.size() >= kBatchBytes) dispatch();
        m_step = Step::rowCommaOrClose;
      }
      return p;
    }
    case Step::rowCommaOrClose:
      if (isSpace(*p)) return p + 1;
      if (*p == ',') {
        m_step = Step::row;
        return p + 1;
      }
      if (*p == ']') return closeRows(p);
      return broken(p, end);
    }
    return broken(p, end);
  }

  const char* copy(const char* p) {
    m_skeleton.push_back(*p);
    return p + 1;
  }
  const char* broken(const char* p, const char* end) {
    m_mode = Mode::broken;
    m_brokenAt = m_fed - size_t(end - p);
    return end;
  }
  // A key's bytes up to its closing quote; a key with escapes is decoded by the JSON reader.
  const char* inKey(const char* p, const char* end) {
    const char* from = p;
    while (p < end) {
      if (m_escape) {
        m_escape = false;
      } else if (*p == '\\') {
        m_escape = m_keyEscaped = true;
      } else if (*p == '"') {
        break;
      }
      ++p;
    }
    m_key.append(from, size_t(p - from));
    m_skeleton.append(from, size_t(p - from));
    if (p == end) return p;
    if (m_keyEscaped) {
      try {
        m_key = OrderedJson::parse("\"" + m_key + "\"").get<std::string>();
      } catch (const std::exception&) {
        return broken(p, end);
      }
    }
    m_step = Step::colon;
    return copy(p);
  }
  const char* closeObject(const char* p) {
    if (m_inData) {
      m_inData = false;
      m_step = Step::commaOrClose;
    } else {
      m_mode = Mode::after;
    }
    return copy(p);
  }
  const char* openRows(int list, const char* p) {
    m_skeleton.push_back('[');
    m_skeleton += std::to_string(m_lists.size());
    const RowList& kind = rowLists()[size_t(list)];
    m_lists.push_back(kind.rows(kind.key, m_ready));
    m_batch = RowBatch();
    m_batch.text.reserve(kBatchBytes + kBatchBytes / 4);
    m_step = Step::rowOrClose;
    return p + 1;
  }
  const char* closeRows(const char* p) {
    dispatch();
    m_step = Step::commaOrClose;
    return copy(p);
  }
  // The batch goes to the compute pool; the next one follows on in the list.
  void dispatch() {
    if (m_batch.spans.empty()) return;
    const size_t next = m_batch.first + m_batch.spans.size();
    const size_t bytes = m_batch.text.size();
    m_unread.fetch_add(bytes, std::memory_order_relaxed);
    auto job = m_lists.back()->take(std::move(m_batch));
    m_jobs.push_back(std::make_unique<WorkerPools::AtOnce>(WorkerPools::compute(), 1,
                                                           [this, bytes, job = std::move(job)](size_t) {
                                                             if (!m_dropped.load(std::memory_order_relaxed)) job();
                                                             m_unread.fetch_sub(bytes, std::memory_order_relaxed);
                                                           }));
    m_batch = RowBatch();
    m_batch.first = next;
    m_batch.text.reserve(kBatchBytes + kBatchBytes / 4);
  }

public:
  [[nodiscard]] bool full() const { return m_unread.load(std::memory_order_relaxed) >= kMostUnread; }

private:
  // About the most bytes of rows in one job (a longer row is a job of its own).
  static constexpr size_t kBatchBytes = 128 * 1024;
  // The most bytes of rows waiting for the pool before the answer is read on.
  static constexpr size_t kMostUnread = 4 * 1024 * 1024;
  // An answer from this size on gives back the heap its bytes took once read.
  static constexpr size_t kTrimFrom = 4 * 1024 * 1024;

  size_t m_rowsPerJob;
  bool m_ready;
  std::atomic<bool> m_dropped{false};
  // The bytes of the rows handed to the pool and not yet read.
  std::atomic<size_t> m_unread{0};
  Mode m_mode = Mode::before;
  Step m_step = Step::keyOrClose;
  bool m_inData = false;
  size_t m_fed = 0;
  size_t m_brokenAt = 0;
  std::string m_key;
  bool m_keyEscaped = false;
  bool m_escape = false;
  ValueSkipper m_skip;
  std::string m_skeleton;
  std::vector<std::unique_ptr<ParsedRows>> m_lists;
  RowBatch m_batch;
  // Last, so that ending early waits for the jobs before their rows go.
  std::vector<std::unique_ptr<WorkerPools::AtOnce>> m_jobs;
};


SyncAnswerReader::Stream::Stream(size_t rowsPerJob, Form form) : m_impl(std::make_unique<Impl>(rowsPerJob, form)) {}
SyncAnswerReader::Stream::~Stream() = default;

void SyncAnswerReader::Stream::feed(const char* data, size_t size) { m_impl->feed(data, size); }

bool SyncAnswerReader::Stream::full() const { return m_impl->full(); }

Result<SyncReceiveDbInfo> SyncAnswerReader::Stream::finish() { return m_impl->finish(); }

Result<SyncReceiveDbInfo> SyncAnswerReader::read(const QByteArray& body, Form form) {
  return readInChunks(body, size_t(body.size()), kRowsPerJob, form);
}

Result<SyncReceiveDbInfo> SyncAnswerReader::readInChunks(const QByteArray& body, size_t chunkSize, size_t rowsPerJob,
                                                         Form form) {
  Stream stream(rowsPerJob, form);
  const size_t size = size_t(body.size());
  const size_t step = std::max<size_t>(1, chunkSize);
  for (size_t at = 0; at < size; at += step) stream.feed(body.constData() + at, std::min(step, size - at));
  return stream.finish();
}