// Pictures as the running program handles them for a signed-in session against the
// development server on loopback: the registered upload driver rewrites rows and the
// session's holders show the addresses at once; a failed attempt is logged with its record's
// fields and reaches crash monitoring; a broken reference received from elsewhere stays for
// the repair page and never stops the sync; an imported avatar uploads.
#include "app/app.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/session/app_session_parts.h"
#include "base/file/app_file_manager.h"
#include "controller/session_holders.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/my_database.h"
#include "data/net/api_clients.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "dev_server.h"
#include "functionality/image/avatar_signed_upload_client.h"
#include "functionality/image/disk_image_image_manager.h"
#include "functionality/image/image_repair.h"
#include "functionality/image/image_sync_progress.h"
#include "functionality/image/image_util.h"

#include "../diagnostics/diagnostics_fakes.h"
#include "compression_fixtures.h"
#include "no_auth_fixture.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the program's logger forwarded to crash monitoring under one event name.
QList<FakeErrorSink::Call> forwarded(const FakeErrorSink& sink, const QString& event) {
  QList<FakeErrorSink::Call> out;
  for (const auto& c : sink.calls)
    if (c.eventName == event) out << c;
  return out;
}

QString pictureOf(const QString& name, int width) {
  CompressionFixtures::writePicture(AppFileManager::instance().imagePath() + name, width, 40, "png");
  return PathExtension::kLocalPrefix.toString() + name;
}

}  // namespace

class TestPictureSyncSession : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  std::unique_ptr<DevServer> m_server;
  std::shared_ptr<FakeErrorSink> m_sink;
  QString m_base;

  SessionHolders& holders() { return *std::dynamic_pointer_cast<AppSessionParts>(SessionParts::current())->holders(); }
  MyDatabase& db() { return *UserController::instance()->host().openDatabase(); }
  static std::optional<QString> uploadPictures() {
    return runTask(IImageUploadDriver::instance()->uploadAllImage([](const QString&) {}));
  }
  std::optional<QString> heldCover(const QString& uid) {
    const ShowRecipeRow row = holders().recipes.getShowRecipeInfoFormMemory(uid);
    return row ? row->cover : std::nullopt;
  }
  std::optional<QStringList> heldPlanImages(const QString& uid) {
    for (const auto& [day, list] : holders().plans.planMap())
      for (const auto& entry : list)
        if (entry.uid == uid) return entry.image;
    return std::nullopt;
  }

private Q_SLOTS:
  void init() {
    m_server = std::make_unique<DevServer>(DevServer::Options{});
    m_base = u"http://127.0.0.1:"_s + QString::number(m_server->start());
    qputenv("SAVORLARK_API_BASE", QString(m_base + u"/v2/"_s).toUtf8());
    m_env = std::make_unique<AppTestEnv>();
    useKeyFile(*m_env);
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());

    // A tourist account of the development server, signed in through the user controller.
    std::optional<OauthLoginResp> resp;
    OauthLoginHelp::instance().setListen({}, [&resp](const OauthLoginResp& r) { resp = r; }, {});
    OauthLoginHelp::instance().login(OauthType::tourist);
    OauthLoginHelp::instance().setListen({}, {}, {});
    QVERIFY(resp);
    const Result<UserInfo> answer = runTask(ApiCache::find<UserApi>()->registerUser(
        oauthTypeId(resp->oauthType), resp->oauthId, resp->oauthToken, resp->credential, std::nullopt, resp->name));
    QCOMPARE(answer.code, 0);
    QVERIFY(runTask(UserController::instance()->loginNet(*answer.data, HomeEntryPath::login)));
    QTRY_VERIFY(holders().plans.pagerState() != HolderState::PagerState::loading);
    QVERIFY(IImageUploadDriver::isRegistered());
    // In place of the crash monitoring the session start registered.
    QVERIFY(LoggedErrorSink::isRegistered());
    ServiceRegistry::global().remove<LoggedErrorSink>();
    m_sink = std::make_shared<FakeErrorSink>();
    LoggedErrorSink::registerInstance(m_sink);
    QCOMPARE(LoggedErrorSink::instance().get(), m_sink.get());
  }
  void cleanup() {
    if (UserController::instance() && UserController::instance()->isLogin())
      runTask(UserController::instance()->logout());
    ServiceRegistry::global().remove<LoggedErrorSink>();
    m_sink.reset();
    qunsetenv("SAVORLARK_API_BASE");
    m_env.reset();
    m_server.reset();
  }

  // The upload writes addresses into the rows; the recipe and plan holders show them
  // without waiting for another load.
  void holdersShowAddressesAfterTheUpload() {
    const QString cover = pictureOf(ImageUtil::getImaName() + u".png"_s, 60);
    const QString note = pictureOf(ImageUtil::getImaName() + u".png"_s, 61);
    RecipeInfo recipe;
    recipe.uid = u"r-pictures"_s;
    recipe.recipeName = u"Soup"_s;
    recipe.coverUri = cover;
    holders().recipes.insertRecipe(recipe);
    const qint64 day = holders().plans.planMap().empty() ? 0 : holders().plans.planMap().begin()->first;
    holders().plans.addNote(day, u"lunch"_s, {note});
    QString noteUid;
    for (const auto& entry : holders().plans.getPlanList(day))
      if (entry.image && entry.image->contains(note)) noteUid = entry.uid;
    QVERIFY(!noteUid.isEmpty());
    QCOMPARE(heldCover(recipe.uid), cover);

    QCOMPARE(uploadPictures(), std::nullopt);

    const QString store = m_base + u"/store/"_s;
    QVERIFY2(heldCover(recipe.uid).value_or(QString()).startsWith(store), qPrintable(heldCover(recipe.uid).value_or(u"none"_s)));
    QCOMPARE(heldCover(recipe.uid), db().recipeDao().queryBean(recipe.uid)->coverUri);
    const QStringList images = heldPlanImages(noteUid).value_or(QStringList());
    QCOMPARE(images.size(), 1);
    QVERIFY2(images.first().startsWith(store), qPrintable(images.first()));
    QVERIFY(forwarded(*m_sink, u"image_sync_failure"_s).isEmpty());
  }

  // A failed attempt is logged as "image_sync_failure" with the record's fields in its text
  // and the stack where it was made, and reaches crash monitoring; the user sees the
  // network text. The diagnostic log keeps the same record.
  void failedAttemptIsLoggedWithItsFields() {
    holders().plans.addNote(0, u"n"_s, {pictureOf(ImageUtil::getImaName() + u".png"_s, 62)});
    m_server.reset();  // the prepare call finds no server
    HttpClientCache::instance().clear();

    const std::optional<QString> text = uploadPictures();
    QCOMPARE(text, u"图片上传连接失败或超时，请检查网络后重试"_s);
    const auto logged = forwarded(*m_sink, u"image_sync_failure"_s);
    QCOMPARE(logged.size(), 1);
    const auto fields = imageSyncDiagnosticFieldsOf(logged[0].error.value_or(QString()));
    QVERIFY2(fields, qPrintable(logged[0].error.value_or(u"none"_s)));
    const QList<QPair<QString, QString>> expected{{u"stage"_s, u"prepareRequest"_s},
                                                  {u"code"_s, u"NetTransportError"_s},
                                                  {u"causeType"_s, u"NetTransportError"_s},
                                                  {u"networkType"_s, u"connectionError"_s}};
    QCOMPARE(*fields, expected);
    QVERIFY(logged[0].stackTrace && !logged[0].stackTrace->isEmpty());
    QVERIFY(forwarded(*m_sink, u"image_upload_stopped"_s).isEmpty());  // not forwarded

    runTask(DiagnosticLogService::instance()->drained());
    bool written = false;
    QDirIterator files(m_env->root(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : file.readAll().split('\n'))
        if (line.contains("image_sync_failure") && line.contains("networkType=connectionError") &&
            line.contains("stackTrace"))
          written = true;
    }
    QVERIFY(written);
  }

  // A row received from another device naming "local_../../../etc/passwd" is a broken
  // picture: listed for repair, never uploaded, and the sync of the account goes on.
  void brokenReceivedReferenceDoesNotStopTheSync() {
    RecipeInfo received;
    received.uid = u"r-received"_s;
    received.recipeName = u"From elsewhere"_s;
    received.usn = 1;
    received.updateTime = MicroTime::fromSeconds(1000);
    received.createTime = MicroTime::fromSeconds(1000);
    received.stepType = 0;
    received.stepList = QList<StepInfo>{StepInfo(u"local_../../../etc/passwd"_s, u"one"_s)};
    db().recipeDao().addBean(received, false);
    // Every later pass too: each has a new picture to take along.
    for (int pass = 0; pass < 2; ++pass) {
      holders().plans.addNote(0, u"n"_s, {pictureOf(ImageUtil::getImaName() + u".png"_s, 63 + pass)});
      QVERIFY2(runTask(UserController::instance()->sync(true)), qPrintable(UserController::instance()->syncStatus()));
    }
    QCOMPARE(*db().recipeDao().queryBean(received.uid)->stepList->first().imageUri, u"local_../../../etc/passwd"_s);
    QVERIFY(WaitUploadImageSourceGroup::checkImage(db()).plans->isEmpty());  // the good picture went up

    auto repair = ImageRepairController::instance();
    runTask(repair->refresh(false));
    QStringList broken;
    for (const auto& b : repair->brokenReferences()) broken << b.path;
    QCOMPARE(broken, QStringList{u"local_../../../etc/passwd"_s});
  }

  // An avatar imported for the signed-in user uploads to the development server under the
  // one naming rule of both sides.
  void importedAvatarUploads() {
    const QString outside = m_env->root() + u"/face.png"_s;
    CompressionFixtures::writePicture(outside, 80, 80, "png");
    DiskImageImageManager images;
    const std::optional<QString> reference = runTask(images.imageFileToLocalFile(outside, ImageResType::head));
    QVERIFY(reference);
    const QString uid = UserController::instance()->user()->uid;
    QVERIFY2(PathExtension::localFileName(*reference).startsWith(uid + u"-h-"_s), qPrintable(*reference));

    AvatarSignedUploadClient client;
    const UserInfo user = runTask(client.upload(*PathExtension::localPath(*reference)));
    QVERIFY2(user.avatar && user.avatar->startsWith(m_base + u"/store/avatar-"_s),
             qPrintable(user.avatar.value_or(u"none"_s)));
  }

  // The program's HTTP client reports a stalled answer as a time-out, which the picture
  // sync shows as the network text.
  void stalledCallIsATimeOut() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QNetworkAccessManager manager;
    HttpClient::Settings settings;
    settings.manager = &manager;
    settings.timeout = std::chrono::milliseconds(300);
    HttpClient client(settings);
    NetRequest request;
    request.path = u"http://127.0.0.1:"_s + QString::number(silent.serverPort()) + u"/api/images/prepare-upload"_s;
    std::optional<ImageSyncFailure> failure;
    try {
      runTask(client.send(request));
    } catch (const NetTransportError& e) {
      failure = ImageSyncFailure::fromCause(ImageSyncStage::prepareRequest, u"NetTransportError"_s, e);
    }
    QVERIFY(failure);
    QCOMPARE(failure->networkType, u"receiveTimeout"_s);
    QCOMPARE(imageSyncUserMessageKey(*failure), u"sync_image_network_error"_s);
  }
};

QTEST_GUILESS_MAIN(TestPictureSyncSession)
#include "tst_picture_sync_session.moc"
