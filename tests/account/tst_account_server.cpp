// The account screens against the development server on loopback, in the program's window:
// register with the server's code and land in the main window, the My tab's sync, a wrong
// password, the tourist, the password reset, binding and unbinding, renaming and the
// account deletion; the questions the pages ask before signing in, signing out and
// unbinding, answered both ways by pressing their buttons.

#include "account_fakes.h"
#include "app/app.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "controller/user_controller.h"
#include "data/db/my_database.h"
#include "data/net/http_net_client.h"
#include "app/app_services.h"
#include "base/service/refresh_hub.h"
#include "data/settings/kv_data.h"
#include "dev_server.h"
#include "no_auth_fixture.h"
#include "pager/login/home_login_logic.h"
#include "pager/login/phone_login_logic.h"
#include "pager/login/set_user_logic.h"
#include "pager/doc/app_doc_logic.h"
#include "pager/my/about_logic.h"
#include "pager/my/my_page_logic.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "text_fit.h"

#include <QFile>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>
#include <QSignalSpy>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kWindow = R"(
import QtQuick
import Savorlark
Item {
    width: 1000
    height: 700
    AppNavigatorHost { anchors.fill: parent }
    DialogOverlay {}
}
)";

const QString kCode = u"4321"_s;
const QString kAddress = u"cook@example.org"_s;
const QString kPassword = u"secret-12"_s;

QObject* currentPage() { return Navigator::instance()->currentItem(); }

template <typename T> T* logicOf(QObject* page) {
  return page ? qobject_cast<T*>(page->property("logic").value<QObject*>()) : nullptr;
}

}  // namespace

class TestAccountServer : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServer> m_server;
  std::unique_ptr<QmlPageHarness> m_harness;
  std::unique_ptr<QObject> m_window;

  // The sign-in page as the start page opens it.
  HomeLoginLogic* openSignIn() {
    Navigator::instance()->replaceAll(AppPage::signInPage(), {{u"openMainOnSuccess"_s, true}});
    m_harness->settle();
    return logicOf<HomeLoginLogic>(currentPage());
  }

  bool registerAndLand(const QString& address) {
    HomeLoginLogic* login = openSignIn();
    if (!login) return false;
    login->selectTab(1);
    login->setAccountText(address);
    if (!runTask(login->clickCodeBtn())) return false;
    login->setCodeText(kCode);
    login->setPasswordText(kPassword);
    login->submit();
    return QTest::qWaitFor([] { return currentPage() && currentPage()->objectName() == u"mainPager"_s; }, 10000);
  }

  // The My tab of the main window.
  MyPageLogic* myTab() {
    QObject* main = currentPage();
    if (!main) return nullptr;
    QMetaObject::invokeMethod(main->property("logic").value<QObject*>(), "jumpToPager", Q_ARG(int, 4));
    auto* loader = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(main), u"tabPage4"_s);
    if (!loader) return nullptr;
    if (!QTest::qWaitFor([loader] { return loader->property("item").value<QObject*>() != nullptr; }, 5000))
      return nullptr;
    return logicOf<MyPageLogic>(loader->property("item").value<QObject*>());
  }

  // The message of the window's snack bar over the pages, else of the page's own.
  QString snack() {
    DialogHost* host = m_harness->dialogs().dialogHost();
    if (!host) return {};
    const QString over = host->property("snack").toMap().value(u"message"_s).toString();
    return over.isEmpty() ? host->property("pageSnack").toMap().value(u"message"_s).toString() : over;
  }

  template <typename T> T* pushed(const QString& modulePath, const QVariantMap& properties = {}) {
    Navigator::instance()->openPage(AppPage::modulePage(modulePath), properties);
    m_harness->settle();
    return logicOf<T>(currentPage());
  }

  // The page stack takes no presses while a page moves in.
  void settlePages() {
    m_harness->settle();
    QVERIFY(page_input::waitStill(qobject_cast<QQuickItem*>(m_window.get())->window()));
    m_harness->settle();
  }
  [[nodiscard]] QQuickItem* shown(const QString& name) const {
    return page_input::shown(qobject_cast<QQuickItem*>(m_window.get()), name);
  }
  [[nodiscard]] QQuickItem* dialogButton(const QString& text) const {
    return page_input::dialogButton(qobject_cast<QQuickItem*>(m_window.get()), text);
  }
  [[nodiscard]] QString dialogText() const {
    QQuickItem* content = shown(u"dialogContent"_s);
    return content ? content->property("text").toString() : QString();
  }
  // Scrolls to the control and presses it (false when it is not shown).
  bool press(QQuickItem* target) {
    if (!target) return false;
    page_input::reveal(target);
    m_harness->settle();
    page_input::click(target);
    m_harness->settle();
    return true;
  }

  // Signed in as a tourist, in the main window.
  bool touristInMainWindow() {
    HomeLoginLogic* login = openSignIn();
    if (!login || !runTask(login->touristSignIn())) return false;
    return QTest::qWaitFor([] { return currentPage() && currentPage()->objectName() == u"mainPager"_s; }, 10000);
  }

  // Binds an e-mail address (purpose 1) or a phone number (purpose 0) on the bind page.
  bool bind(int purpose, const QString& account) {
    auto* page = pushed<PhoneLoginLogic>(u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, purpose}});
    if (!page) return false;
    page->setAccountText(account);
    if (purpose == 1) runTask(page->clickCodeBtn());
    page->setCodeText(kCode);
    page->setPasswordText(kPassword);
    const bool bound = runTask(page->onClickOk());
    Navigator::instance()->back();
    m_harness->settle();
    return bound;
  }

private Q_SLOTS:
  void init() {
    m_server = std::make_unique<DevServer>(DevServer::Options{QString(), kCode, QString(), QString()});
    const QString api = u"http://127.0.0.1:"_s + QString::number(m_server->start()) + u"/v2/"_s;
    qputenv("SAVORLARK_API_BASE", api.toUtf8());
    m_harness = std::make_unique<QmlPageHarness>();
    useKeyFile(m_harness->env());
    m_window = m_harness->loadText(kWindow);
    QVERIFY(m_window);
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    qunsetenv("SAVORLARK_API_BASE");
  }
  void cleanup() {
    if (UserController::instance()->isLogin()) runTask(UserController::instance()->logout());
    HttpClientCache::instance().clear();
    m_window.reset();
    m_harness.reset();
    m_server.reset();
  }

  void registerLandsInMainWindowAndSyncs() {
    QVERIFY(registerAndLand(kAddress));
    auto users = UserController::instance();
    QVERIFY(users->isLogin());
    QCOMPARE(App::instance()->homeEntryPath, u"register"_s);
    MyPageLogic* my = myTab();
    QVERIFY(my);
    QCOMPARE(my->userName(), u"cook"_s);
    // A tap while a pass runs starts none.
    m_server->setRecording(true);
    users->setSyncState(true);
    QVERIFY(!runTask(my->manualSync()));
    QVERIFY(m_server->recorded().isEmpty());
    users->setSyncState(false);
    QVERIFY(runTask(my->manualSync()));
    QVERIFY(std::any_of(m_server->recorded().begin(), m_server->recorded().end(),
                        [](const DevServer::Recorded& r) { return r.path.endsWith(u"/api/data/checkSync"_s); }));
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // Each entry of the My tab opens its page; without root mode the settings row has no long
  // press.
  void myTabEntries() {
    HomeLoginLogic* login = openSignIn();
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    MyPageLogic* my = myTab();
    QVERIFY(my);
    const QList<std::pair<const char*, QString>> entries{
        {"onInfoClick", u"setUserPage"_s},         {"onOpenTagClick", u"tagPage"_s},
        {"onConditionClick", u"planConditionPage"_s}, {"onOpenMealTime", u"mealTimePage"_s},
        {"onOpenSettingClick", u"setPager"_s},     {"onOpenHelperClick", u"appDocPager"_s},
        {"onOpenFeedbackClick", u"feedBackPager"_s}, {"onAboutClick", u"aboutPager"_s},
    };
    for (const auto& [handler, page] : entries) {
      QVERIFY(QMetaObject::invokeMethod(my, handler));
      m_harness->settle();
      QCOMPARE(currentPage()->objectName(), page);
      Navigator::instance()->back();
      m_harness->settle();
      QCOMPARE(currentPage()->objectName(), u"mainPager"_s);
    }
    my->onOpenSettingLongPress();
    m_harness->settle();
    QCOMPARE(currentPage()->objectName(), u"mainPager"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  void wrongPasswordShowsTheServersMessage() {
    QVERIFY(registerAndLand(kAddress));
    runTask(UserController::instance()->logout());
    HomeLoginLogic* login = openSignIn();
    QVERIFY(login);
    login->setAccountText(kAddress);
    login->setPasswordText(u"wrong-password"_s);
    runTask(login->onClickOk());
    QVERIFY(!UserController::instance()->isLogin());
    QTRY_COMPARE_WITH_TIMEOUT(snack(), u"账号或密码错误"_s, 3000);
    QCOMPARE(currentPage()->objectName(), u"homeLoginPage"_s);
    // The right one signs in.
    login->setPasswordText(kPassword);
    login->submit();
    QTRY_VERIFY_WITH_TIMEOUT(UserController::instance()->isLogin(), 10000);
  }

  void touristSignsIn() {
    HomeLoginLogic* login = openSignIn();
    QVERIFY(login);
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    const auto user = UserController::instance()->user();
    QCOMPARE(user->oauthList.size(), 1);
    QCOMPARE(user->oauthList.first().oauthType, 4);
  }

  // The server names a tourist "游客": the My tab and the account page show that name in the
  // reader's language, also after a switch while the My tab shows; the account keeps the
  // server's name.
  void touristNameInTheLanguage_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("after");  // shown after a switch to English
    QTest::newRow("German") << u"de_DE"_s << u"Gast"_s << u"Guest"_s;
    QTest::newRow("English") << u"en_US"_s << u"Guest"_s << u"Guest"_s;
    QTest::newRow("Chinese") << u"zh_CN"_s << u"游客"_s << u"Guest"_s;
  }
  void touristNameInTheLanguage() {
    QFETCH(QString, table);
    QFETCH(QString, shown);
    QFETCH(QString, after);
    AppTranslation* language = m_harness->env().services().translation.get();
    const auto restore = qScopeGuard([language] { language->install(u"zh_CN"_s); });
    language->install(table);
    QVERIFY(touristInMainWindow());
    QVERIFY(myTab());
    m_harness->settle();
    QQuickItem* name = this->shown(u"userName"_s);
    QVERIFY(name);
    QCOMPARE(name->property("text").toString(), shown);
    QCOMPARE(UserController::instance()->user()->name, u"游客"_s);
    language->install(u"en_US"_s);
    m_harness->settle();
    QCOMPARE(name->property("text").toString(), after);
    language->install(table);
    m_harness->settle();
    QVERIFY(pushed<SetUserLogic>(u"pager/login/SetUserPage.qml"_s));
    QQuickItem* row = this->shown(u"nameRow"_s);
    QVERIFY(row);
    QCOMPARE(row->property("value").toString(), shown);
    QCOMPARE(UserController::instance()->user()->name, u"游客"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // The tourist button warns first: "取消" leaves the sign-in page as it was and asks the
  // server nothing; "确定" signs in.
  void touristSignInAsksFirst_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancel") << false;
    QTest::newRow("confirm") << true;
  }
  void touristSignInAsksFirst() {
    QFETCH(bool, confirm);
    QVERIFY(openSignIn());
    settlePages();
    m_server->setRecording(true);
    QVERIFY(press(shown(u"touristLogin"_s)));
    QVERIFY2(dialogText().startsWith(u"游客账号仅为功能体验使用"_s), qPrintable(dialogText()));
    QVERIFY(press(dialogButton(confirm ? u"确定"_s : u"取消"_s)));
    if (confirm) {
      QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
      QVERIFY(UserController::instance()->isLogin());
      return;
    }
    QTRY_VERIFY(dialogText().isEmpty());
    QTest::qWait(500);  // nothing may come: time for a cancelled sign-in to go on wrongly
    QCOMPARE(currentPage()->objectName(), u"homeLoginPage"_s);
    QVERIFY(!UserController::instance()->isLogin());
    QVERIFY(m_server->recorded().isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // The avatar is a circle wherever it is drawn: at a corner of its box the window shows the
  // ground beside it, at its middle the picture. Without an avatar the default head stands in.
  void avatarIsACircle_data() {
    QTest::addColumn<bool>("accountPage");  // else the My tab's card
    QTest::newRow("my tab") << false;
    QTest::newRow("account page") << true;
  }
  void avatarIsACircle() {
    QFETCH(bool, accountPage);
    QVERIFY(touristInMainWindow());
    QVERIFY(myTab());
    if (accountPage) QVERIFY(pushed<SetUserLogic>(u"pager/login/SetUserPage.qml"_s));
    settlePages();
    QQuickItem* head = shown(u"defaultHead"_s);
    QVERIFY(head);
    QTRY_COMPARE(head->property("status").toInt(), 1);  // Image.Ready
    m_harness->settle();
    const QImage shot = head->window()->grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    const auto at = [&](QPointF p) { return shot.pixelColor((head->mapToScene(p) * dpr).toPoint()).rgb(); };
    const QRgb ground = at({-2, head->height() / 2});
    for (const QPointF corner : {QPointF(1, 1), QPointF(head->width() - 2, 1), QPointF(1, head->height() - 2),
                                 QPointF(head->width() - 2, head->height() - 2)})
      QVERIFY2(at(corner) == ground, qPrintable(u"%1,%2: %3, ground %4"_s.arg(corner.x()).arg(corner.y())
                                                    .arg(QColor(at(corner)).name(), QColor(ground).name())));
    QVERIFY(at({head->width() / 2, head->height() / 2}) != ground);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // "退出账号" of a tourist without another method warns that the account is lost: "取消"
  // keeps the session and the page, "是，继续退出" signs out.
  void touristSignOutAsksFirst_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancel") << false;
    QTest::newRow("confirm") << true;
  }
  void touristSignOutAsksFirst() {
    QFETCH(bool, confirm);
    QVERIFY(touristInMainWindow());
    QVERIFY(pushed<SetUserLogic>(u"pager/login/SetUserPage.qml"_s));
    settlePages();
    // Without an avatar the default head stands in, a 40-wide circle like the avatar.
    QQuickItem* head = shown(u"defaultHead"_s);
    QVERIFY(head);
    QCOMPARE(head->width(), 40.0);
    QVERIFY2(head->property("source").toUrl().query().contains(u"r=20"_s), qPrintable(head->property("source").toString()));
    // "是否退出账号？" starts with the keyboard on "取消": Enter alone keeps the session.
    QVERIFY(press(shown(u"logoutButton"_s)));
    QTRY_VERIFY(shown(u"checkboxDialogCancel"_s));
    QQuickWindow* window = shown(u"checkboxDialog"_s)->window();
    QTRY_COMPARE(window->activeFocusItem(), shown(u"checkboxDialogCancel"_s));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(!shown(u"checkboxDialog"_s));
    QTest::qWait(200);  // nothing may come: time for a cancelled sign-out to go on wrongly
    QVERIFY(dialogText().isEmpty());
    QVERIFY(UserController::instance()->isLogin());
    QVERIFY(press(shown(u"logoutButton"_s)));
    QVERIFY(press(shown(u"checkboxDialogOk"_s)));  // local data kept
    QCOMPARE(dialogText(), u"你当前只使用游客账号登入,退出登入后将无法登入"_s);
    QVERIFY(press(dialogButton(confirm ? u"是，继续退出"_s : u"取消"_s)));
    if (confirm) {
      QTRY_VERIFY_WITH_TIMEOUT(!UserController::instance()->isLogin(), 10000);
      QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"homeLoginPage"_s, 10000);
      return;
    }
    QTRY_VERIFY(dialogText().isEmpty());
    QTest::qWait(500);  // nothing may come: time for a cancelled sign-out to go on wrongly
    QVERIFY(UserController::instance()->isLogin());
    QCOMPARE(currentPage()->objectName(), u"setUserPage"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // A bound row of the account page asks before unbinding: "取消" keeps the binding, "确定"
  // unbinds it. With the tourist and one method left, the row asks nothing and says why.
  void unbindAsksFirst_data() {
    QTest::addColumn<bool>("phoneToo");    // a phone number is bound beside the address
    QTest::addColumn<QString>("answer");   // empty: no question is asked
    QTest::addColumn<bool>("emailLeft");
    QTest::addColumn<QString>("snack");
    QTest::newRow("cancel") << true << u"取消"_s << true << QString();
    QTest::newRow("Enter alone") << true << u"Enter"_s << true << QString();
    QTest::newRow("confirm") << true << u"确定"_s << false << u"解绑成功"_s;
    QTest::newRow("the last method") << false << QString() << true
                                     << u"至少需要绑定一个登录方式，否则影响您之后的正常登录"_s;
  }
  void unbindAsksFirst() {
    QFETCH(bool, phoneToo);
    QFETCH(QString, answer);
    QFETCH(bool, emailLeft);
    QFETCH(QString, snack);
    QVERIFY(touristInMainWindow());
    QVERIFY(bind(1, kAddress));
    if (phoneToo) QVERIFY(bind(0, u"13800138000"_s));
    auto* account = pushed<SetUserLogic>(u"pager/login/SetUserPage.qml"_s);
    QVERIFY(account);
    QVERIFY(account->hasEmail());
    settlePages();
    QVERIFY(press(shown(u"emailRow"_s)));
    if (answer.isEmpty()) {
      QVERIFY(dialogText().isEmpty());
    } else {
      QCOMPARE(dialogText(), u"是否要解除绑定"_s);
      // The keyboard starts on "取消": Enter alone keeps the method.
      QQuickWindow* window = shown(u"dialogContent"_s)->window();
      QTRY_COMPARE(window->activeFocusItem(), dialogButton(u"取消"_s));
      if (answer == u"Enter"_s)
        QTest::keyClick(window, Qt::Key_Return);
      else
        QVERIFY(press(dialogButton(answer)));
    }
    if (!snack.isEmpty()) QTRY_COMPARE_WITH_TIMEOUT(this->snack(), snack, 10000);
    QTRY_VERIFY(dialogText().isEmpty());
    QTest::qWait(300);  // nothing more may come: time for a refused unbinding to be sent wrongly
    QCOMPARE(account->hasEmail(), emailLeft);
    const auto& methods = UserController::instance()->user()->oauthList;
    const bool emailBound = std::any_of(methods.begin(), methods.end(), [](const Oauth& o) { return o.oauthType == 5; });
    QCOMPARE(emailBound, emailLeft);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  void findPasswordThenSignInWithIt() {
    QVERIFY(registerAndLand(kAddress));
    runTask(UserController::instance()->logout());
    HomeLoginLogic* login = openSignIn();
    QVERIFY(login);
    login->forgotPassword();
    login->setAccountText(kAddress);
    login->setCodeText(kCode);
    login->setPasswordText(u"new-secret"_s);
    runTask(login->onClickOk());
    QTRY_VERIFY_WITH_TIMEOUT(UserController::instance()->isLogin(), 10000);
    runTask(UserController::instance()->logout());
    login = openSignIn();
    login->setAccountText(kAddress);
    login->setPasswordText(kPassword);
    runTask(login->onClickOk());
    QVERIFY(!UserController::instance()->isLogin());  // the old one is gone
    login->setPasswordText(u"new-secret"_s);
    runTask(login->onClickOk());
    QTRY_VERIFY_WITH_TIMEOUT(UserController::instance()->isLogin(), 10000);
  }

  // Each page of the account and settings screens in a signed-in window, light and dark.
  void pagesShowWithoutWarnings() {
    struct Page {
      QString path;
      QVariantMap properties;
      QString name;
    };
    const QList<Page> pages{
        {u"pager/login/SetUserPage.qml"_s, {}, u"setUserPage"_s},
        {u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 1}}, u"phoneLoginPager"_s},
        {u"pager/login/CancellationAccountPager.qml"_s, {}, u"cancellationAccountPager"_s},
        {u"pager/my/SetPager.qml"_s, {}, u"setPager"_s},
        {u"pager/my/AboutPager.qml"_s, {}, u"aboutPager"_s},
        {u"pager/my/UpdatePager.qml"_s, {}, u"updatePager"_s},
        {u"pager/my/LaboratoryPager.qml"_s, {}, u"laboratoryPager"_s},
        {u"pager/my/DiagnosticLogPager.qml"_s, {}, u"diagnosticLogPager"_s},
        {u"pager/help/HelpWordSegmentPager.qml"_s, {}, u"helpWordSegmentPager"_s},
        {u"pager/start/FeedBackPager.qml"_s, {}, u"feedBackPager"_s},
        {u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"normal"_s}}, u"appDocPager"_s},
        {u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"todoAddToInventoryTip"_s}}, u"appDocPager"_s},
    };
    HomeLoginLogic* login = openSignIn();
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    QVERIFY(myTab());
    for (const int mode : {1, 2}) {
      m_harness->env().services().kvData->setCustomAppearance(static_cast<AppThemeMode>(mode));
      m_harness->env().services().refreshHub->refresh(u"ThemeControllerTag"_s);
      for (const Page& page : pages) {
        Navigator::instance()->openPage(AppPage::modulePage(page.path), page.properties);
        m_harness->settle();
        QCOMPARE(currentPage()->objectName(), page.name);
        Navigator::instance()->back();
        m_harness->settle();
      }
    }
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // German's long words and Japanese: the sign-in tabs do not run under the lock picture, and
  // the settings' choice box is as wide as its longest choice.
  void longTextsFitTheirPlaces_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("choice");  // the duplicates box's first choice
    QTest::addColumn<QString>("appearance");  // the title beside the theme box
    QTest::newRow("German") << u"de_DE"_s << u"Bei gleichem Namen"_s << u"Darstellung"_s;
    QTest::newRow("Japanese") << u"ja_JP"_s << u"名前一致"_s << u"外観"_s;
  }
  void longTextsFitTheirPlaces() {
    QFETCH(QString, table);
    QFETCH(QString, choice);
    QFETCH(QString, appearance);
    AppTranslation language;
    language.install(table);
    HomeLoginLogic* login = openSignIn();
    QVERIFY(login);
    auto* page = qobject_cast<QQuickItem*>(currentPage());
    QQuickItem* tabs = QmlPageHarness::findItem(page, u"loginTabs"_s);
    QQuickItem* picture = QmlPageHarness::findItem(page, u"loginPicture"_s);
    QVERIFY(tabs && picture);
    // The tabs stay clear of the picture in a narrow and in a wide window (where the page's
    // column is widest and the picture nearest the tabs).
    for (const int width : {720, 1280}) {
      qobject_cast<QQuickItem*>(m_window.get())->window()->resize(width, 800);
      qobject_cast<QQuickItem*>(m_window.get())->setSize({qreal(width), 800});
      m_harness->settle();
      const QRectF tabsBox = tabs->mapRectToItem(page, QRectF(0, 0, tabs->width(), tabs->height()));
      const QRectF pictureBox = picture->mapRectToItem(page, QRectF(0, 0, picture->width(), picture->height()));
      QVERIFY2(!tabsBox.intersects(pictureBox), qPrintable(u"the tabs run under the picture at %1"_s.arg(width)));
    }

    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    Navigator::instance()->openPage(AppPage::modulePage(u"pager/my/SetPager.qml"_s));
    m_harness->settle();
    QQuickItem* box = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(currentPage()), u"todoDelBox"_s);
    QVERIFY(box);
    auto* text = box->property("contentItem").value<QQuickItem*>();
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), choice);
    QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5, "the choice is cut");
    // The row's long title beside it is shown whole, on two lines, in a window of the smallest
    // desktop width.
    qobject_cast<QQuickItem*>(m_window.get())->window()->resize(720, 700);
    qobject_cast<QQuickItem*>(m_window.get())->setSize({720, 700});
    m_harness->settle();
    QQuickItem* todoDelRow = box;
    while (todoDelRow && !QmlPageHarness::findItem(todoDelRow, u"rowTitle"_s)) todoDelRow = todoDelRow->parentItem();
    QVERIFY(todoDelRow);
    QQuickItem* todoDelTitle = QmlPageHarness::findItem(todoDelRow, u"rowTitle"_s);
    QVERIFY2(!todoDelTitle->property("truncated").toBool(), qPrintable(todoDelTitle->property("text").toString()));
    // At the largest text size the choice boxes grow with their texts ("Dunkel", not "Dunk"),
    // in the size of the row titles beside them.
    const int before = box->property("font").value<QFont>().pixelSize();
    QObject* settings = currentPage()->property("logic").value<QObject*>();
    QVERIFY(settings);
    settings->setProperty("systemTextScale", false);
    settings->setProperty("textScaleIndex", 7);
    m_harness->settle();
    for (const QString& name : {u"todoDelBox"_s, u"appearanceBox"_s}) {
      QQuickItem* choice = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(currentPage()), name);
      QVERIFY(choice);
      QVERIFY(choice->property("font").value<QFont>().pixelSize() > before);
      auto* shown = choice->property("contentItem").value<QQuickItem*>();
      QTRY_VERIFY2(shown->property("contentWidth").toReal() <= shown->width() + 0.5,
                   qPrintable(name + u": "_s + shown->property("text").toString() + u" is cut"_s));
    }
    QQuickItem* row = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(currentPage()), u"appearanceRow"_s);
    QVERIFY(row);
    int titleSize = 0;
    for (QQuickItem* t : row->findChildren<QQuickItem*>())
      if (t->inherits("QQuickText") && t->property("text").toString() == appearance)
        titleSize = t->property("font").value<QFont>().pixelSize();
    QCOMPARE(box->property("font").value<QFont>().pixelSize(), titleSize);
    settings->setProperty("systemTextScale", true);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // Every text of the account screens fits or wraps: the sign-in page's two tabs, the My tab,
  // the account, bind, deletion, settings and about pages and the sign-out question, in
  // German, Japanese and English, at 720 and 1280 wide and at the default and the largest
  // text size.
  void accountPagesTextsFit_data() { text_fit::addRows(); }
  void accountPagesTextsFit() {
    QFETCH(int, width);
    text_fit::Conditions reading(*m_harness);
    auto* root = qobject_cast<QQuickItem*>(m_window.get());
    root->window()->resize(width, 800);
    root->setSize({qreal(width), 800});
    QStringList cut;
    const auto check = [&](const QString& name) {
      settlePages();
      for (const QString& text : text_fit::cutOnceStill(root)) cut << name + u": "_s + text;
      reading.shot(root, name);
    };
    HomeLoginLogic* login = openSignIn();
    QVERIFY(login);
    reading.apply();
    for (const int tab : {0, 1}) {
      login->selectTab(tab);
      check(u"sign-in-%1"_s.arg(tab));
    }
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    QVERIFY(myTab());
    check(u"my-tab"_s);
    const QList<std::pair<QString, QVariantMap>> pages{
        {u"pager/login/SetUserPage.qml"_s, {}},
        {u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 0}}},
        {u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 1}}},
        {u"pager/login/CancellationAccountPager.qml"_s, {}},
        {u"pager/my/SetPager.qml"_s, {}},
        {u"pager/my/AboutPager.qml"_s, {}},
    };
    for (const auto& [path, properties] : pages) {
      Navigator::instance()->openPage(AppPage::modulePage(path), properties);
      const QString name = path.section(u'/', -1).section(u'.', 0, 0) + properties.value(u"purpose"_s).toString();
      check(name);
      if (path.endsWith(u"SetUserPage.qml"_s)) {
        QVERIFY(press(shown(u"logoutButton"_s)));
        QTRY_VERIFY(shown(u"checkboxDialogText"_s));
        QVERIFY(page_input::waitPlaced(shown(u"checkboxDialog"_s)));
        check(u"sign-out-question"_s);
        QVERIFY(press(shown(u"checkboxDialogCancel"_s)));
        QTRY_VERIFY(!shown(u"checkboxDialogText"_s));
        QVERIFY(UserController::instance()->isLogin());
      }
      Navigator::instance()->back();
      settlePages();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"\n"_s)));
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  // The guide opens from every place through the one call, at that place's section; the
  // about page's laboratory row and "/help_word" show their pages.
  void guideAndHelpPagesThroughTheProgram() {
    HomeLoginLogic* login = openSignIn();
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    AppPage::openAppDoc(*Navigator::instance(), u"addRecipeHtml"_s);
    m_harness->settle();
    QCOMPARE(currentPage()->objectName(), u"appDocPager"_s);
    auto* guide = currentPage()->property("logic").value<AppDocLogic*>();
    QVERIFY(guide);
    QTRY_VERIFY(guide->loaded());
    QVERIFY(guide->page() > 0);  // the section on web imports, not the beginning
    Navigator::instance()->back();
    m_harness->settle();

    Navigator::instance()->open(u"/help_word"_s);
    m_harness->settle();
    QCOMPARE(currentPage()->objectName(), u"helpWordSegmentPager"_s);
    Navigator::instance()->back();
    m_harness->settle();

    Navigator::instance()->open(u"/about"_s);
    m_harness->settle();
    auto* about = currentPage()->property("logic").value<AboutLogic*>();
    QVERIFY(about);
    about->openLaboratory();
    m_harness->settle();
    QCOMPARE(currentPage()->objectName(), u"laboratoryPager"_s);
    Navigator::instance()->back();
    m_harness->settle();
    Navigator::instance()->back();
    m_harness->settle();
    QCOMPARE(currentPage()->objectName(), u"mainPager"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }

  void bindUnbindRenameDelete() {
    HomeLoginLogic* login = openSignIn();
    QVERIFY(runTask(login->touristSignIn()));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"mainPager"_s, 10000);
    auto* account = pushed<SetUserLogic>(u"pager/login/SetUserPage.qml"_s);
    QVERIFY(account);
    QCOMPARE(account->bindings().size(), 1);
    QVERIFY(!account->hasEmail());

    // Bind an e-mail address on the bind page, as the e-mail row opens it.
    auto* bind = pushed<PhoneLoginLogic>(u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 1}});
    QVERIFY(bind);
    bind->setAccountText(u" "_s + kAddress);
    runTask(bind->clickCodeBtn());
    bind->setCodeText(kCode);
    bind->setPasswordText(kPassword);
    QVERIFY(runTask(bind->onClickOk()));
    Navigator::instance()->back();
    m_harness->settle();
    account->updateBoundState();
    QVERIFY(account->hasEmail());
    QCOMPARE(account->email(), kAddress);
    // Tourist plus one: the e-mail binding stays.
    QVERIFY(!account->judgeBundleAllow());
    QVERIFY(!runTask(account->unbind(5)));
    QVERIFY(account->hasEmail());

    // With a phone number too, one of them may go.
    auto* phone = pushed<PhoneLoginLogic>(u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 0}});
    phone->setAccountText(u"13800138000"_s);
    phone->setCodeText(kCode);
    phone->setPasswordText(kPassword);
    QVERIFY(runTask(phone->onClickOk()));
    Navigator::instance()->back();
    m_harness->settle();
    account->updateBoundState();
    QVERIFY(account->hasPhone());
    QVERIFY(account->judgeBundleAllow());
    QVERIFY(runTask(account->unbind(100)));
    QVERIFY(!account->hasPhone());
    QCOMPARE(UserController::instance()->user()->oauthList.size(), 2);

    // The password page of the e-mail binding starts with the address, not editable.
    auto* password = pushed<PhoneLoginLogic>(u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 3}});
    QCOMPARE(password->accountText(), kAddress);
    QVERIFY(!password->accountEditable());
    Navigator::instance()->back();
    m_harness->settle();

    // Renaming: 50 characters are taken, 51 refused before sending.
    // The page and the My tab hear of the new name.
    QSignalSpy shown(account, &SetUserLogic::userChanged);
    QCOMPARE(runTask(account->renameTask(QString(50, u'厨'))), QString());
    QVERIFY(!shown.isEmpty());
    QCOMPARE(UserController::instance()->user()->name, QString(50, u'厨'));
    QCOMPARE(account->name(), QString(50, u'厨'));
    QCOMPARE(runTask(account->renameTask(QString(51, u'厨'))), u"最大长度为50"_s);
    QCOMPARE(UserController::instance()->user()->name, QString(50, u'厨'));

    // Account deletion signs out and keeps the local data.
    const qint64 id = *UserController::instance()->userId();
    const QString folder = App::instance()->database() ? AppFileManager::instance().documentsPath() : QString();
    Navigator::instance()->openPage(AppPage::modulePage(u"pager/login/CancellationAccountPager.qml"_s));
    m_harness->settle();
    QObject* page = currentPage();
    QCOMPARE(page->objectName(), u"cancellationAccountPager"_s);
    // The button asks first, naming what is deleted; "取消" keeps the account.
    auto* pageItem = qobject_cast<QQuickItem*>(page);
    QQuickWindow* window = pageItem->window();
    const auto shownItem = [window](const QString& name) -> QQuickItem* {
      QList<QQuickItem*> stack{window->contentItem()};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeLast();
        if (!i->isVisible()) continue;
        if (i->objectName() == name) return i;
        stack << i->childItems();
      }
      return nullptr;
    };
    const auto press = [&](QQuickItem* target) {
      QVERIFY(target);
      page_input::click(target);
      m_harness->settle();
    };
    press(QmlPageHarness::findItem(pageItem, u"submitCancellation"_s));
    QTRY_VERIFY(shownItem(u"dialogContent"_s));
    QVERIFY(shownItem(u"dialogContent"_s)->property("text").toString().startsWith(u"将删除这个账号"_s));
    // The keyboard starts on "取消": Enter alone keeps the account.
    QTRY_COMPARE(window->activeFocusItem(), shownItem(u"dialogButton0"_s));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(!shownItem(u"dialogContent"_s));
    QTest::qWait(200);  // nothing may come: time for a cancelled deletion to sign out wrongly
    QVERIFY(UserController::instance()->isLogin());
    press(QmlPageHarness::findItem(pageItem, u"submitCancellation"_s));
    QTRY_VERIFY(shownItem(u"dialogButton0"_s));
    press(shownItem(u"dialogButton0"_s));
    QTRY_VERIFY(!shownItem(u"dialogContent"_s));
    QTest::qWait(200);  // nothing may follow the closed dialog: the user stays signed in
    QVERIFY(UserController::instance()->isLogin());
    QCOMPARE(currentPage()->objectName(), u"cancellationAccountPager"_s);
    // "确定" sends it; the user is told once signed out.
    press(QmlPageHarness::findItem(pageItem, u"submitCancellation"_s));
    QTRY_VERIFY(shownItem(u"dialogButton1"_s));
    press(shownItem(u"dialogButton1"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!UserController::instance()->isLogin(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_harness->dialogs().dialogHost()->property("toast").toString(),
                              u"已提交删除申请，账号已退出"_s, 5000);
    QVERIFY(QFile::exists(folder + u"/"_s + QString::number(id) + u"/db.sqlite"_s));
    QTRY_COMPARE_WITH_TIMEOUT(currentPage()->objectName(), u"homeLoginPage"_s, 10000);
    SL_VERIFY_NO_QML_PROBLEMS(*m_harness);
  }
};

QTEST_MAIN(TestAccountServer)
#include "tst_account_server.moc"
