/*
 * Checks the rules an image upload answer must pass before the program acts on it. JSON builders
 * make one well-formed item, and each data row bends a single field of it and names the exact
 * refusal text, or an empty string where the answer must be accepted. The items go through the
 * real JSON decoder and then the validator, so both stages run on the same path. Time is a fixed
 * instant passed in as an argument, so the expiry rows give the same result on any day. The
 * remaining tests cover the address rule and the local id computed from an asset's content.
 */
#include "base/util/loopback_http.h"
#include "data/net/release_net_settings.h"
#include "functionality/image/image_upload_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The expiry rows are measured from this instant: the URL of a default upload item ends 10 minutes
// later and its session 60 minutes later. Changing it shifts the "29 s left" and "31 s left" rows
// off their limit.
const QDateTime kNow = QDateTime::fromString(u"2026-01-01T12:00:00Z"_s, Qt::ISODate);

// Builds an item that passes every check as it stands. The session goes into both the field and
// the signed header, because the two have to agree; a row that changes only one of them tests that
// agreement.
QJsonObject uploadItem(const QString& id, const QString& session) {
  return QJsonObject{{u"clientLocalId"_s, id},
                     {u"assetId"_s, 1},
                     {u"objectId"_s, 2},
                     {u"uploadRequired"_s, true},
                     {u"reused"_s, false},
                     {u"uploadSessionId"_s, session},
                     {u"uploadUrl"_s, QString(u"https://store.example/put/"_s + id)},
                     {u"uploadHeaders"_s, QJsonObject{{u"Content-Type"_s, u"image/webp"_s},
                                                      {u"content-md5"_s, u"AAAAAAAAAAAAAAAAAAAAAA=="_s},
                                                      {u"x-oss-meta-upload-session-id"_s, session}}},
                     {u"uploadUrlExpiresAt"_s, u"2026-01-01T12:10:00Z"_s},
                     {u"uploadSessionExpiresAt"_s, u"2026-01-01T13:00:00Z"_s}};
}
// An item that needs no upload: it has a url but no session, headers or expiry. The fractional
// assetId is deliberate, as wrongJsonKindIsUndecodable expects 3.7 to decode to 3.
QJsonObject reusedItem(const QString& id) {
  return QJsonObject{{u"clientLocalId"_s, id}, {u"assetId"_s, 3.7},
                     {u"objectId"_s, 4},       {u"uploadRequired"_s, false},
                     {u"reused"_s, true},      {u"url"_s, QString(u"https://cdn.example/"_s + id + u".webp"_s)}};
}
// Wraps the items as the server's answer object and decodes it, so a row can also fail in
// fromJson, before validation starts.
ImagePrepareUploadResult answer(const QJsonArray& items) {
  return ImagePrepareUploadResult::fromJson(QJsonObject{{u"items"_s, items}});
}
// Turns a refusal into its message so that a row can compare text. An empty result means that
// nothing was thrown; an exception of another type is not caught here and leaves the test as an
// error.
QString failure(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ImageUploadFormatError& e) {
    return e.message();
  }
  return {};
}
}  // namespace

// Qt Test runs each slot ending in _data first and then calls the slot of the same name once per
// row, so the column names have to match the QFETCH names exactly.
class TestUploadProtocol : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void prepareChecks_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QString>("message");
    const QJsonObject a = uploadItem(u"a"_s, u"s1"_s);
    const QJsonObject b = uploadItem(u"b"_s, u"s2"_s);
    // Takes the object by value, so the shared items a and b stay intact for the later rows. An
    // Undefined value stands for "field absent", which is a different case from a field that is
    // present but blank.
    auto with = [](QJsonObject o, const QString& key, const QJsonValue& v) -> QJsonObject {
      if (v.isUndefined())
        o.remove(key);
      else
        o.insert(key, v);
      return o;
    };
    // Replaces the whole header object instead of merging into it, so each row that uses it has to
    // spell out the full set it wants to send.
    auto headers = [&](QJsonObject extra) -> QJsonObject { return with(a, u"uploadHeaders"_s, extra); };
    // The answer comes as b, a for the request a, b: items are matched by id, not by position.
    QTest::newRow("valid, other order") << QStringList{u"a"_s, u"b"_s} << QJsonArray{b, a} << QString();
    QTest::newRow("reused ok") << QStringList{u"r"_s} << QJsonArray{reusedItem(u"r"_s)} << QString();
    // Zero items for zero ids would pass a plain count comparison, so the request itself has to be
    // refused.
    QTest::newRow("empty request") << QStringList{} << QJsonArray{} << u"request clientLocalId set is invalid"_s;
    QTest::newRow("blank id") << QStringList{u"  "_s} << QJsonArray{a} << u"request clientLocalId set is invalid"_s;
    // Both sides hold two entries here, so the count agrees and only a check of the request's own
    // ids can refuse it.
    QTest::newRow("same id twice") << QStringList{u"a"_s, u"a"_s} << QJsonArray{a, a}
                                   << u"request clientLocalId set is invalid"_s;
    QTest::newRow("too many") << QStringList{u"a"_s} << QJsonArray{a, b} << u"response item count mismatch"_s;
    // A blank id is reported as missing, not as an id that differs from the requested one.
    QTest::newRow("missing id") << QStringList{u"a"_s} << QJsonArray{with(a, u"clientLocalId"_s, u" "_s)}
                                << u"clientLocalId is required"_s;
    // Two items answer two ids, so the count is right, yet b has no answer. The repeated a is what
    // gets reported.
    QTest::newRow("duplicate answer") << QStringList{u"a"_s, u"b"_s} << QJsonArray{a, a}
                                      << u"response contains duplicate clientLocalId"_s;
    QTest::newRow("other id") << QStringList{u"a"_s} << QJsonArray{b} << u"response clientLocalId set mismatch"_s;
    QTest::newRow("no state") << QStringList{u"a"_s} << QJsonArray{with(a, u"reused"_s, QJsonValue::Undefined)}
                              << u"prepare response is missing state"_s;
    // uploadRequired and reused are both false here, which leaves the picture neither to be sent
    // nor already stored.
    QTest::newRow("reuse inconsistent") << QStringList{u"r"_s}
                                        << QJsonArray{with(reusedItem(u"r"_s), u"reused"_s, false)}
                                        << u"prepare reuse state is inconsistent"_s;
    QTest::newRow("reused http url") << QStringList{u"r"_s}
                                     << QJsonArray{with(reusedItem(u"r"_s), u"url"_s, u"http://cdn.example/r"_s)}
                                     << u"prepare reuse url must be an HTTPS URL"_s;
    // Ids no 64-bit integer holds are refused, not wrapped into some other id.
    QTest::newRow("assetId past 64 bits") << QStringList{u"r"_s} << QJsonArray{with(reusedItem(u"r"_s), u"assetId"_s, 6.5e33)}
                                          << u"invalid assetId"_s;
    // The signed 64-bit range ends near -9.22e18, so -9.3e18 lies just outside it. The row above
    // exceeds the upper end in the same way.
    QTest::newRow("objectId below 64 bits") << QStringList{u"r"_s}
                                            << QJsonArray{with(reusedItem(u"r"_s), u"objectId"_s, -9.3e18)}
                                            << u"invalid objectId"_s;
    QTest::newRow("reused without objectId")
        << QStringList{u"r"_s} << QJsonArray{with(reusedItem(u"r"_s), u"objectId"_s, QJsonValue::Undefined)}
        << u"prepare reuse is missing canonical IDs"_s;
    // The opposite contradiction: the item asks for an upload and claims reuse at once.
    QTest::newRow("required but reused") << QStringList{u"a"_s} << QJsonArray{with(a, u"reused"_s, true)}
                                         << u"upload-required item cannot be reused"_s;
    QTest::newRow("no session") << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadSessionId"_s, u""_s)}
                                << u"uploadSessionId is required"_s;
    // The second session is " s1 " with blanks around it and still collides with "s1", so sessions
    // are compared trimmed. Its header already carries "s1", which keeps the header check from
    // being the reason for the refusal.
    QTest::newRow("session reused") << QStringList{u"a"_s, u"b"_s}
                                    << QJsonArray{a, with(uploadItem(u"b"_s, u"s1"_s), u"uploadSessionId"_s, u" s1 "_s)}
                                    << u"prepare response reuses a session ID"_s;
    QTest::newRow("http upload url") << QStringList{u"a"_s}
                                     << QJsonArray{with(a, u"uploadUrl"_s, u"http://store.example/x"_s)}
                                     << u"uploadUrl must be an HTTPS URL"_s;
    QTest::newRow("http loopback upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"http://127.0.0.1:18480/store/x"_s)} << QString();
    // Host names ignore case, so the capitals must not turn this into a refusal.
    QTest::newRow("http localhost upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"http://LOCALHOST:9/x"_s)} << QString();
    QTest::newRow("http ipv6 loopback upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"http://[::1]:9/x"_s)} << QString();
    // An address in a private network is still another machine, so plain http to it is refused.
    QTest::newRow("http private address upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"http://10.0.0.1/x"_s)}
        << u"uploadUrl must be an HTTPS URL"_s;
    // The host only begins with the loopback digits; it is a name that can resolve anywhere. A
    // prefix comparison on the address text would let it through.
    QTest::newRow("http lookalike host upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"http://127.0.0.1.example/x"_s)}
        << u"uploadUrl must be an HTTPS URL"_s;
    // A loopback host is not enough by itself: the exception covers the http scheme only.
    QTest::newRow("ftp loopback upload url")
        << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrl"_s, u"ftp://127.0.0.1/x"_s)}
        << u"uploadUrl must be an HTTPS URL"_s;
    // An empty header object gets its own message, apart from the "incomplete" one used when some
    // headers are there.
    QTest::newRow("no headers") << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadHeaders"_s, QJsonObject{})}
                                << u"prepare response is missing headers"_s;
    // Header names are matched without regard to case. The checksum value "x" also passes, so this
    // check does not judge its form.
    QTest::newRow("mixed case headers") << QStringList{u"a"_s}
                                        << QJsonArray{headers({{u"CONTENT-TYPE"_s, u"image/webp"_s},
                                                               {u"Content-MD5"_s, u"x"_s},
                                                               {u"X-Oss-Meta-Upload-Session-Id"_s, u"s1"_s}})}
                                        << QString();
    // The set has to be exact: the three needed headers plus one more are refused with the same
    // message as a missing one.
    QTest::newRow("fourth header") << QStringList{u"a"_s}
                                   << QJsonArray{headers({{u"content-type"_s, u"image/webp"_s},
                                                          {u"content-md5"_s, u"x"_s},
                                                          {u"x-oss-meta-upload-session-id"_s, u"s1"_s},
                                                          {u"x-extra"_s, u"1"_s}})}
                                   << u"prepare upload headers are incomplete"_s;
    QTest::newRow("header missing") << QStringList{u"a"_s}
                                    << QJsonArray{headers({{u"content-type"_s, u"image/webp"_s},
                                                           {u"x-oss-meta-upload-session-id"_s, u"s1"_s}})}
                                    << u"prepare upload headers are incomplete"_s;
    // The header names s2 while the item's own session is s1. All three names are present, so only
    // comparing the values finds the difference.
    QTest::newRow("session header differs") << QStringList{u"a"_s}
                                            << QJsonArray{headers({{u"content-type"_s, u"image/webp"_s},
                                                                   {u"content-md5"_s, u"x"_s},
                                                                   {u"x-oss-meta-upload-session-id"_s, u"s2"_s}})}
                                            << u"prepare upload headers are incomplete"_s;
    QTest::newRow("expiry missing") << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrlExpiresAt"_s, u" "_s)}
                                    << u"uploadUrlExpiresAt is required"_s;
    QTest::newRow("expiry invalid") << QStringList{u"a"_s} << QJsonArray{with(a, u"uploadUrlExpiresAt"_s, u"soon"_s)}
                                    << u"uploadUrlExpiresAt is invalid"_s;
    // The URL lasts until 12:10:00 and the session until 12:09:59. One second is enough to refuse
    // it, because the session must not end before the URL does.
    QTest::newRow("session ends first") << QStringList{u"a"_s}
                                        << QJsonArray{with(a, u"uploadSessionExpiresAt"_s, u"2026-01-01T12:09:59Z"_s)}
                                        << u"upload session expires before PUT URL"_s;
    // With 12:00:00 as now, this row leaves 29 seconds and is refused, while the next leaves 31
    // and passes. The limit lies between them; exactly 30 seconds is not pinned by either row.
    QTest::newRow("29 s left") << QStringList{u"a"_s}
                               << QJsonArray{with(a, u"uploadUrlExpiresAt"_s, u"2026-01-01T12:00:29Z"_s)}
                               << u"upload URL expires too soon"_s;
    QTest::newRow("31 s left") << QStringList{u"a"_s}
                               << QJsonArray{with(a, u"uploadUrlExpiresAt"_s, u"2026-01-01T12:00:31Z"_s)} << QString();
  }
  void prepareChecks() {
    QFETCH(QStringList, ids);
    QFETCH(QJsonArray, items);
    QFETCH(QString, message);
    QHash<QString, ImagePrepareUploadItem> map;
    // Decoding happens inside the lambda, so a format error from either stage is compared with the
    // row's message. The map is assigned only when nothing was thrown.
    QCOMPARE(failure([&] { map = ImageUploadProtocol::validatePrepareResponse(ids, kNow, answer(items)); }), message);
    if (message.isEmpty()) QCOMPARE(map.size(), ids.size());
  }

  // A number where the url text belongs has to fail while decoding, without any call to the
  // validator. Only a non-empty message is demanded, so the decoder's wording may change freely.
  void wrongJsonKindIsUndecodable() {
    QJsonObject item = reusedItem(u"r"_s);
    item.insert(u"url"_s, 5);
    QVERIFY(!failure([&] { answer({item}); }).isEmpty());
    QCOMPARE(answer({reusedItem(u"r"_s)}).items->first().assetId, 3);
  }

  void completeChecks_data() {
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<QString>("message");
    // The state after a finished upload: nothing left to send, not a reuse, the session that was
    // sent, and the final url with both ids. The rows below break one of these at a time.
    const QJsonObject done{{u"clientLocalId"_s, u"a"_s},          {u"assetId"_s, 1},    {u"objectId"_s, 2},
                           {u"uploadRequired"_s, false},          {u"reused"_s, false}, {u"uploadSessionId"_s, u"s1"_s},
                           {u"url"_s, u"https://cdn.example/a"_s}};
    auto with = [](QJsonObject o, const QString& key, const QJsonValue& v) -> QJsonObject {
      if (v.isUndefined())
        o.remove(key);
      else
        o.insert(key, v);
      return o;
    };
    QTest::newRow("ok") << done << QString();
    QTest::newRow("still required") << with(done, u"uploadRequired"_s, true) << u"complete response session mismatch"_s;
    // An absent flag is not read as false, although false is the value that would pass.
    QTest::newRow("no reused") << with(done, u"reused"_s, QJsonValue::Undefined)
                               << u"complete response session mismatch"_s;
    QTest::newRow("other session") << with(done, u"uploadSessionId"_s, u"s2"_s)
                                   << u"complete response session mismatch"_s;
    QTest::newRow("no url") << with(done, u"url"_s, QJsonValue::Undefined) << u"complete url is required"_s;
    QTest::newRow("no ids") << with(done, u"assetId"_s, QJsonValue::Undefined)
                            << u"complete is missing canonical IDs"_s;
  }
  void completeChecks() {
    QFETCH(QJsonObject, item);
    QFETCH(QString, message);
    // What the client remembers from the prepare step: local id to session. The answer has to name
    // s1 for a, which the "other session" row breaks.
    const QMap<QString, QString> sent{{u"a"_s, u"s1"_s}};
    QCOMPARE(failure([&] { ImageUploadProtocol::validateCompleteResponse(sent, answer({item})); }), message);
  }

  // Plain http reaches only this machine, and only in a build made for the development
  // server; the API base and the picture addresses follow the same rule.
  void plainHttpOnlyToLoopbackInDevelopmentBuilds_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loopbackHttp");
    // The flag marks plain http addresses on this machine. It is false here because https is
    // accepted without that exception, in every build.
    QTest::newRow("https") << u"https://store.example/a.png"_s << false;
    QTest::newRow("loopback v4") << u"http://127.0.0.1:8080/store/a.png"_s << true;
    // The whole 127.x.x.x block is loopback, not just 127.0.0.1.
    QTest::newRow("loopback v4 range") << u"http://127.9.9.9/a.png"_s << true;
    QTest::newRow("loopback v6") << u"http://[::1]:8080/a.png"_s << true;
    QTest::newRow("localhost") << u"http://LOCALHOST:8080/a.png"_s << true;
    QTest::newRow("private network") << u"http://192.168.1.2/a.png"_s << false;
    QTest::newRow("public host") << u"http://store.example/a.png"_s << false;
    QTest::newRow("loopback-looking name") << u"http://127.0.0.1.example/a.png"_s << false;
  }
  void plainHttpOnlyToLoopbackInDevelopmentBuilds() {
    QFETCH(QString, address);
    QFETCH(bool, loopbackHttp);
    const bool https = address.startsWith(u"https://"_s);
    const bool expected = https || (loopbackHttp && LoopbackHttp::kBuildAllows);
    QCOMPARE(ImageUploadProtocol::isSecureAddress(address), expected);
    QCOMPARE(ReleaseNetSettings::isAcceptableApiBase(address), expected);
  }

  // The id has to be the same for equal content and change with any of the inputs altered here,
  // since it is what pairs a request with its answer.
  void identityIsStableAndSensitive() {
    CompressionUploadAsset asset;
    asset.originalFileName = u"p.jpg"_s;
    asset.sourceMeta = {u"m"_s, u"s"_s, 10, u"image/jpeg"_s, u"jpeg"_s, 4, 3};
    asset.uploadMeta = {u"m2"_s, u"s2"_s, 5, u"image/webp"_s, u"webp"_s, 4, 3};
    asset.compressPolicy = u"client_webp_v1"_s;
    asset.compressParams = OrderedJson{{"quality", 80}, {"format", "webp"}, {"maxLongSide", 2560}};
    const QString id = ImageUploadProtocol::clientLocalId(asset);
    QCOMPARE(id.size(), 64);
    CompressionUploadAsset reordered = asset;
    // The same three parameters in another order. Equal ids show that the order of insertion does
    // not enter the id.
    reordered.compressParams = OrderedJson{{"maxLongSide", 2560}, {"quality", 80}, {"format", "webp"}};
    QCOMPARE(ImageUploadProtocol::clientLocalId(reordered), id);
    CompressionUploadAsset changed = asset;
    changed.uploadMeta.sha256 = u"s3"_s;
    QVERIFY(ImageUploadProtocol::clientLocalId(changed) != id);
    // Starts again from the untouched asset, so that the quality of 81 is the only difference and
    // the earlier checksum change cannot hide a missing parameter.
    changed = asset;
    (*changed.compressParams)["quality"] = 81;
    QVERIFY(ImageUploadProtocol::clientLocalId(changed) != id);
    // Pins the text form exactly: keys sorted at both levels (b, a becomes a, b and d, c becomes
    // c, d), no spaces, null kept and quotes escaped. A change in any of these would give existing
    // content a new id.
    QCOMPARE(QString::fromStdString(
                 ImageUploadProtocol::canonicalJson(OrderedJson{{"b", 1}, {"a", {{"d", nullptr}, {"c", "x\"y"}}}})),
             u"{\"a\":{\"c\":\"x\\\"y\",\"d\":null},\"b\":1}"_s);
  }
};

// Runs without a GUI application, as nothing here draws. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUploadProtocol)
#include "tst_upload_protocol.moc"
