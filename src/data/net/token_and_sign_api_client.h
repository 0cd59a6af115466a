#pragma once

#include "data/net/http_net_client.h"
#include "data/net/result.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The base of the API objects: a transport description and a base path.
class IApiClient {
public:
  IApiClient(std::shared_ptr<HttpNetClient> client, std::optional<QString> basePath)
      : m_client(std::move(client)), m_basePath(std::move(basePath)) {}
  virtual ~IApiClient() = default;

  // The base path followed by path, unless path is absolute or there is no base path.
  [[nodiscard]] QString createPath(const QString& path) const;
  QCoro::Task<NetResponse> get(QString path, QList<QPair<QString, QString>> queryParameters = {});
  QCoro::Task<void> download(QString path, QString filePath);
  [[nodiscard]] HttpNetClient& client() const { return *m_client; }

protected:
  std::shared_ptr<HttpNetClient> m_client;
  std::optional<QString> m_basePath;
};

// The signed POST through which every server call goes, turning every outcome into an
// envelope. A code-120 answer becomes 9999 and ends the session one second later.
class TokenAndSignApiClient : public IApiClient {
public:
  using IApiClient::IApiClient;
  template <typename T> using Reader = std::function<T(const OrderedJson&)>;

  // Never fails: transport failures give 11, anything else 12 (both logged).
  template <typename T> QCoro::Task<Result<T>> requestAddTokenAndSign(Reader<T> reader, bool isToken, QString path,
                                                                      std::optional<FormData> formData = std::nullopt,
                                                                      bool isRepeat = true,
                                                                      std::optional<QString> json = std::nullopt) {
    auto task = requestRaw(isToken, isRepeat, path, std::move(formData), std::move(json), true);
    Result<OrderedJson> raw = co_await std::move(task);
    co_return convert<T>(raw, reader, path);
  }

  // The same with the answer's bytes handed, as they arrive, to a reader of its own (which
  // reads the whole envelope as a stream: `feed(data, size)` for each piece, then `finish()`
  // giving Result<T>): its failures give 12 as above, and code 120 ends the session. Nothing
  // of a failed call (cut short, too large, timed out) is given, whatever was fed.
  template <typename T, typename StreamReader>
  QCoro::Task<Result<T>> requestAddTokenAndSignStreamed(std::unique_ptr<StreamReader> reader, bool isToken,
                                                        QString path, bool isRepeat, std::optional<QString> json) {
    StreamReader* into = reader.get();
    auto task = postRaw(isToken, isRepeat, path, std::nullopt, std::move(json), true, true,
                        BodySink{[into](const char* data, qsizetype size) { into->feed(data, size_t(size)); },
                                 [into] { return into->full(); }});
    Posted posted = co_await std::move(task);
    if (posted.failure) co_return posted.failure->template withoutData<T>();
    Result<T> out;
    try {
      // An answer that did not go through the sink (not a 2xx) came whole.
      if (!posted.body.isEmpty()) reader->feed(posted.body.constData(), size_t(posted.body.size()));
      posted.body = QByteArray();
      out = reader->finish();
    } catch (const std::exception& e) {
      co_return caught(path, e.what()).template withoutData<T>();
    }
    if (out.code == 120) co_return sessionEnded().template withoutData<T>();
    co_return out;
  }

  // The upload hand-shakes' twin: "is-token" and "is-repeat" "2", a JSON body; transport
  // and read failures reach the caller.
  template <typename T> QCoro::Task<Result<T>> requestAddTokenAndSignNoCatch(Reader<T> reader, QString json,
                                                                             QString path, bool underBasePath = true) {
    auto task = requestRaw(true, true, path, std::nullopt, std::move(json), false, underBasePath);
    Result<OrderedJson> raw = co_await std::move(task);
    Result<T> out = raw.template withoutData<T>();
    if (raw.data) out.data = reader(*raw.data);
    co_return out;
  }

  // The client's own envelopes.
  static QString networkErrorText(int variant);
  static QString sessionExpiredText();

protected:
  // The answer of a POST, or the envelope standing for its failure.
  struct Posted {
    std::optional<Result<OrderedJson>> failure;
    QByteArray body;
  };
  // With a sink, a successful answer's bytes go there instead of into body.
  QCoro::Task<Posted> postRaw(bool isToken, bool isRepeat, QString path, std::optional<FormData> formData,
                              std::optional<QString> json, bool catching, bool underBasePath = true,
                              BodySink sink = {});
  // Schedules the sign-out and gives the code-9999 envelope of an ended session.
  static Result<OrderedJson> sessionEnded();
  // POST and read the envelope with its data left as JSON. With `catching` on, every
  // failure becomes 11 or 12; otherwise transport and read failures are thrown.
  QCoro::Task<Result<OrderedJson>> requestRaw(bool isToken, bool isRepeat, QString path,
                                              std::optional<FormData> formData, std::optional<QString> json,
                                              bool catching, bool underBasePath = true);
  template <typename T>
  static Result<T> convert(const Result<OrderedJson>& raw, const Reader<T>& reader, const QString& path) {
    Result<T> out = raw.template withoutData<T>();
    if (!raw.data) return out;
    try {
      out.data = reader(*raw.data);
    } catch (const std::exception& e) {
      return caught(path, e.what()).template withoutData<T>();
    }
    return out;
  }
  // Logs "requestV2=>catch:uri:" + path and gives the code-12 envelope.
  static Result<OrderedJson> caught(const QString& path, const char* what);
  // Schedules the expired-session sign-out after 1 s.
  static void scheduleSignOut();
};
