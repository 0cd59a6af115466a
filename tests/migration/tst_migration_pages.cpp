// The migration page and the recovery page loaded from their QML files over fake
// migration services. Any QML warning fails a case.

#include "v1_fixture.h"

#include "base/file/app_file_manager.h"
#include "data/settings/kv_data.h"
#include "data/settings/preference_file.h"
#include "main_shell_fakes.h"
#include "pager/migration/v1_migration_logic.h"
#include "qml_page_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A session with nobody signed in: the user step answers with the code given.
class FakeSetup {
public:
  QString root;
  // Neither case changes this, so the user step answers 0 with no user filled in, and a started
  // run ends in the "error" state.
  qint64 code = 0;
  int calls = 0;
  // The hook holds a bare pointer to this object, so the fake has to outlive every run that uses
  // the returned ports.
  V1MigrationPorts hooks() {
    V1MigrationPorts h;
    h.migrationV1User = [this](QString) -> QCoro::Task<Result<UserInfo>> {
      ++calls;
      Result<UserInfo> r;
      r.code = code;
      co_return r;
    };
    h.openSignIn = []() -> QCoro::Task<bool> { co_return false; };
    return h;
  }
};

}  // namespace

class TestMigrationPages : public QObject {
  Q_OBJECT

private:
  // Members are destroyed in reverse order, so the page goes first, while the ports, the fake and
  // the harness it was loaded with still exist.
  struct Loaded {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::shared_ptr<FakeSetup> setup = std::make_shared<FakeSetup>();
    std::shared_ptr<FakeMainShellPorts> ports = std::make_shared<FakeMainShellPorts>();
    std::unique_ptr<QObject> page;
    // Belongs to the page and stays null if loading fails, so each case checks the page before
    // touching this or the helpers below.
    V1MigrationLogic* logic = nullptr;

    // Storage, user, fixture folder and ports are all set up before the load, because the page may
    // read them as it is created.
    explicit Loaded(const QString& path, const std::optional<QString>& userJson = std::nullopt) {
      AppFileManager::instance().initPath();
      KVData::instance().initWith(PreferenceFile::instance());
      if (userJson) KVData::instance().saveUserJson(*userJson);
      setup->root = harness->env().root() + u"/Documents"_s;
      V1Fixture::build(setup->root);
      harness->provide<MainShellPorts>(ports);
      ports->v1Folder = setup->root;
      // The shared pointer is captured by copy, which keeps the fake alive for as long as the
      // ports can hand out its hooks.
      ports->v1Hooks = [s = setup] { return s->hooks(); };
      page = harness->load(path);
      if (page) logic = page->property("logic").value<V1MigrationLogic*>();
    }
    QQuickItem* item(const QString& name) const { return page->findChild<QQuickItem*>(name); }
    // A missing item counts as not shown, and so does one whose parent is hidden, since isVisible
    // gives the effective visibility.
    bool shown(const QString& name) const {
      auto* i = item(name);
      return i && i->isVisible();
    }
    void waitState(const QString& state) const {
      QTRY_COMPARE_WITH_TIMEOUT(logic->state(), state, 5000);
      harness->settle();
    }
  };

private slots:
  void prepareViews_data() {
    QTest::addColumn<bool>("withUser");
    QTest::newRow("local") << false;
    QTest::newRow("net") << true;
  }
  // With a stored user the start button asks for confirmation first; without one the run begins at
  // once. Both rows then meet at the same failed sign-in.
  void prepareViews() {
    QFETCH(bool, withUser);
    Loaded l(u"pager/migration/V1MigrationPage.qml"_s,
             withUser ? std::optional(u"{\"id\":3,\"uid\":\"u3\"}"_s) : std::nullopt);
    QVERIFY(l.page);
    l.waitState(u"prepare"_s);
    QVERIFY(l.shown(u"prepareView"_s));
    QVERIFY(l.shown(u"contactButton"_s));
    const QString text = l.item(u"prepareText"_s)->property("text").toString();
    QCOMPARE(text.contains(u"请选择拥有最新数据的设备进行迁移"_s), !withUser);

    QMetaObject::invokeMethod(l.item(u"startButton"_s), "clicked");
    l.harness->settle();
    QCOMPARE(l.logic->confirmVisible(), withUser);
    if (withUser) {
      // "否" only closes the dialog; "是，开始迁移" starts the run.
      l.logic->cancelConfirm();
      // Still zero calls shows that neither the click nor the cancel reached the user step.
      QCOMPARE(l.setup->calls, 0);
      l.logic->confirm();
    }
    l.waitState(u"error"_s);
    QVERIFY(l.shown(u"errorView"_s));
    QVERIFY(!l.shown(u"startButton"_s));
    QCOMPARE(l.item(u"errorLabel"_s)->property("text").toString(), u"登录失败"_s);
    QVERIFY(l.shown(u"retryButton"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  void recoveryPage() {
    Loaded l(u"pager/migration/MigrationRecoverPage.qml"_s, u"{\"id\":3,\"name\":\"x\"}"_s);
    QVERIFY(l.page);
    l.harness->settle();
    // The stored user has id 3 but no uid, and the label shows 0 rather than falling back to the
    // id.
    QCOMPARE(l.item(u"uidLabel"_s)->property("text").toString(), u"用户uid:0"_s);
    // Checked before the click, so the flag found set afterwards can only come from the button.
    QVERIFY(!KVData::instance().v1MigrationOk());
    QMetaObject::invokeMethod(l.item(u"markDoneButton"_s), "clicked");
    QVERIFY(KVData::instance().v1MigrationOk());
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }
};

QTEST_MAIN(TestMigrationPages)
#include "tst_migration_pages.moc"
