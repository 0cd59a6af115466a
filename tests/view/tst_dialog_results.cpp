// Every dialog and sheet of the kit that hands its caller a value, opened as the program
// opens it, over the program's dialog layer: its confirm and cancel controls pressed with the
// pointer, Enter and Esc typed, and the value the caller receives checked.

#include "qml_page_harness.h"
#include "run_task.h"

#include "view/kit/dialog_kit.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/popup/adjust_food_dialog.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Opacity is not passed down to an item's own value, so a control inside a faded-out dialog still
// reports 1. The walk up the parents finds the 0 above it. A null item skips the loop and counts
// as not shown.
bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return item != nullptr;
}

QString describeFactor(const std::optional<JustRecipeFoodInfo>& info) {
  if (!info) return u"none"_s;
  // Indexed by the number of the activity, so the order here must match the enum's. A value with
  // activity 2 and the text ×2 reads "val ×2"; one without text ends in "-".
  const char* names[] = {"clear", "def", "val"};
  return QString::fromLatin1(names[int(info->activity)]) + u" "_s + info->peopleText.value_or(u"-"_s);
}

// The program's page stack and dialog layer in a window 800 wide.
struct Layer {
  // Declared before root and therefore destroyed after it, so the loaded items go while the
  // harness that loaded them still exists.
  QmlPageHarness harness;
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;

  Layer() {
    root = harness.loadText(QmlPageHarness::kNavigatorLayer);
    item = qobject_cast<QQuickItem*>(root.get());
    // A failed load leaves item null. window() and the helpers below use item unchecked, so a test
    // must check it first.
    if (!item) return;
    item->window()->resize(800, 700);
    item->setSize({800, 700});
    harness.settle();
  }
  [[nodiscard]] QQuickWindow* window() const { return item->window(); }
  // The shown item of that name, waiting for its dialog to come up.
  QQuickItem* waitFor(const QString& name) {
    QQuickItem* found = nullptr;
    // Looks the item up afresh on each poll, because the dialog may not have been created yet or
    // may still be fading in. After 3 seconds it gives up, and an item that exists but is hidden
    // is returned as null.
    QTest::qWaitFor(
        [&] {
          harness.settle();
          found = QmlPageHarness::findItem(item, name);
          return shown(found);
        },
        3000);
    return shown(found) ? found : nullptr;
  }
  // A press of the pointer in the middle of the named control.
  bool click(const QString& name) {
    QQuickItem* control = waitFor(name);
    if (!control) return false;
    // The pointer event needs window coordinates, so the centre of the control is mapped from its
    // own coordinates to the scene.
    const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    harness.settle();
    return true;
  }
  bool type(const QString& field, const QString& text) {
    QQuickItem* input = waitFor(field);
    if (!input) return false;
    input->forceActiveFocus();
    // Empties the field first, so a value it opened with does not mix with the typed one.
    input->setProperty("text", QString());
    // Sends real key presses so that the field's own input handling runs. toLatin1 limits the text
    // to Latin-1 characters, which is why the rows type Soup and digits.
    for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    harness.settle();
    // False when the field refused or changed a character, so a step fails where it happened and
    // not at the final comparison.
    return input->property("text").toString() == text;
  }
  void key(Qt::Key key) {
    QTest::keyClick(window(), key);
    harness.settle();
  }
};

// How a row finishes its dialog: a control's name, "Enter" or "Esc".
void finish(Layer& l, const QString& how) {
  // QVERIFY2 returns from this function only. A control that is not found is recorded as a
  // failure, but the test body carries on after the call.
  if (how == u"Enter"_s) l.key(Qt::Key_Return);
  else if (how == u"Esc"_s) l.key(Qt::Key_Escape);
  else QVERIFY2(l.click(how), qPrintable(how));
}

}  // namespace

class TestDialogResults : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // dialog: which one; steps: what is done before the finish (a control to press, or
  // "field=text" to type); finish: the control, Enter or Esc; caller: what the caller gets.
  void callerGetsTheValue_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("finishWith");
    QTest::addColumn<QString>("caller");
    const QStringList two{u"factorField=2"_s};
    QTest::newRow("servings: typed at once, 确定") << u"factor"_s << QStringList{u"focused:factorField"_s, u"factorField=2"_s}
                                                << u"factorOk"_s << u"val ×2"_s;
    QTest::newRow("servings: Enter") << u"factor"_s << two << u"Enter"_s << u"val ×2"_s;
    QTest::newRow("servings: ÷ 确定") << u"factor"_s << QStringList{u"factorOperation_1"_s, u"factorField=3"_s}
                                      << u"factorOk"_s << u"val ÷3"_s;
    QTest::newRow("servings: 设为默认用量") << u"factor"_s << QStringList{u"factorField=2"_s, u"factorDefault"_s}
                                            << u"factorOk"_s << u"def ×2"_s;
    // Enter on a check box confirms, as on the desktop; Space is the box's own.
    QTest::newRow("servings: Enter with the focus on the check box")
        << u"factor"_s << QStringList{u"factorField=2"_s, u"tab:factorDefault"_s} << u"Enter"_s << u"val ×2"_s;
    QTest::newRow("servings: Space ticks the check box, Enter")
        << u"factor"_s << QStringList{u"factorField=2"_s, u"tab:factorDefault"_s, u"Space"_s} << u"Enter"_s
        << u"def ×2"_s;
    // Resetting is an answer of its own: the caller gets a value with the activity clear and no
    // text, whereas cancelling gives it no value at all.
    QTest::newRow("servings: 重置") << u"factorSet"_s << QStringList{} << u"factorReset"_s << u"clear -"_s;
    // Pressing factorOk with 0 must leave the dialog up, otherwise factorCancel could not be found
    // afterwards.
    QTest::newRow("servings: 0 stays open, 取消") << u"factor"_s << QStringList{u"factorField=0"_s, u"factorOk"_s}
                                                << u"factorCancel"_s << u"none"_s;
    QTest::newRow("servings: 取消") << u"factor"_s << two << u"factorCancel"_s << u"none"_s;
    QTest::newRow("servings: Esc") << u"factor"_s << two << u"Esc"_s << u"none"_s;
    QTest::newRow("portions: 确定") << u"portions"_s << QStringList{u"weightPortionField=2"_s} << u"weightPortionOk"_s
                                    << u"2"_s;
    QTest::newRow("portions: Enter") << u"portions"_s << QStringList{u"weightPortionField=1.5"_s} << u"Enter"_s
                                     << u"1.5"_s;
    QTest::newRow("portions: 取消") << u"portions"_s << QStringList{u"weightPortionField=2"_s}
                                    << u"weightPortionCancel"_s << u"none"_s;
    QTest::newRow("portions: Esc") << u"portions"_s << QStringList{u"weightPortionField=2"_s} << u"Esc"_s << u"none"_s;
    QTest::newRow("text: typed at once, 确定") << u"text"_s << QStringList{u"focused:dialogField"_s, u"dialogField=Soup"_s}
                                             << u"dialogOk"_s << u"Soup"_s;
    QTest::newRow("text: Enter") << u"text"_s << QStringList{u"dialogField=Soup"_s} << u"Enter"_s << u"Soup"_s;
    QTest::newRow("text: Enter with the focus on the check box")
        << u"text"_s << QStringList{u"dialogField=Soup"_s, u"tab:dialogCheckBox"_s} << u"Enter"_s << u"Soup"_s;
    QTest::newRow("text: 取消") << u"text"_s << QStringList{u"dialogField=Soup"_s} << u"dialogCancel"_s << u"none"_s;
    // Chips count from 0, so chip1 is the second entry, the one with id 2.
    QTest::newRow("choice: a chip") << u"choice"_s << QStringList{} << u"chip1"_s << u"2 午餐"_s;
    QTest::newRow("choice: Esc") << u"choice"_s << QStringList{} << u"Esc"_s << u"none"_s;
  }
  void callerGetsTheValue() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, steps);
    QFETCH(QString, finishWith);
    QFETCH(QString, caller);
    Layer l;
    QVERIFY2(l.item, qPrintable(l.harness.problems().join(u'\n')));
    DialogKit& kit = l.harness.dialogs();
    // The host's list of routes tells, after the finish, whether the dialog is really gone.
    auto* host = qvariant_cast<QObject*>(l.item->property("overlay"))->findChild<OverlayDialogHost*>();
    QVERIFY(host);

    // Each opener as its callers use it; `received` gives what the caller got once closed.
    std::function<QString()> received;
    // Holds the opener's task while the steps operate the dialog. It is moved out when the result
    // is read, so received can be called only once.
    std::optional<QCoro::Task<std::optional<JustRecipeFoodInfo>>> factor;
    std::optional<QCoro::Task<std::optional<double>>> portions;
    // The script callback writes the text into this object. If it never runs, got stays null and
    // is reported as none.
    QJSValue state = l.harness.engine().evaluate(u"({ got: null })"_s);
    // Attached before a dialog opens, so no closing can be missed.
    QSignalSpy closed(&kit, &DialogKit::closed);
    int route = -1;
    if (dialog.startsWith(u"factor"_s)) {
      const QList<FoodInfo> lines{FoodInfo(true, u"食材"_s, std::nullopt), FoodInfo(false, u"面粉"_s, u"200g"_s)};
      // factorSet opens the dialog with a factor of 2 already in place, giving the reset row
      // something to clear.
      factor.emplace(showAdJustFoodCoefficient(&kit, dialog == u"factorSet"_s ? std::optional(2.0) : std::nullopt,
                                               true, dialog == u"factorPick"_s ? lines : QList<FoodInfo>{}));
      received = [&]() -> QString { return describeFactor(runTask(std::move(*factor))); };
    } else if (dialog == u"portions"_s) {
      portions.emplace(showAdJustPlanWeight(&kit));
      received = [&]() -> QString {
        const std::optional<double> got = runTask(std::move(*portions));
        // The default number format drops trailing zeros, so 2.0 reads "2" and 1.5 reads "1.5".
        return got ? QString::number(*got) : u"none"_s;
      };
    } else if (dialog == u"text"_s) {
      // The function looks up state when it is called, not when it is evaluated, so it is enough
      // to set the global on the next line, before the dialog opens.
      const QJSValue onOk = l.harness.engine().evaluate(u"(function(t, c) { state.got = t })"_s);
      l.harness.engine().globalObject().setProperty(u"state"_s, state);
      kit.showTextFieldCheckboxDialog(u"名称"_s, onOk, {{u"checkText"_s, u"同时修改"_s}});
      received = [&]() -> QString {
        const QJSValue got = state.property(u"got"_s);
        return got.isNull() ? u"none"_s : got.toString();
      };
    } else if (dialog == u"choice"_s) {
      // This opener returns a route number, not a task; the choice arrives later through the
      // closed signal under the same number.
      route = kit.showSelectWrapBottomSheet(
          l.harness.engine().evaluate(u"[{selectShowName:'早餐', id: 1}, {selectShowName:'午餐', id: 2}]"_s));
      received = [&]() -> QString {
        for (const QList<QVariant>& c : closed) {
          if (c.at(0).toInt() != route) continue;
          const QVariantMap chosen = c.at(1).value<QVariant>().toMap();
          // An empty map means the sheet was closed without a choice.
          if (chosen.isEmpty()) return u"none"_s;
          return chosen.value(u"id"_s).toString() + u" "_s + chosen.value(u"selectShowName"_s).toString();
        }
        // No closing was recorded for this route; the text makes that visible in the failed
        // comparison.
        return u"still open"_s;
      };
    }
    l.harness.settle();
    for (const QString& step : steps) {
      // "focused:name": that input has the keyboard focus by itself.
      if (step.startsWith(u"focused:"_s)) {
        QQuickItem* input = l.waitFor(step.mid(8));
        QVERIFY2(input, qPrintable(step));
        // Focus may arrive a moment after the dialog is shown, so this waits for it. Nothing is
        // clicked first, since the point is that the user can type at once.
        QTRY_VERIFY2(input->hasActiveFocus(), qPrintable(step));
        continue;
      }
      // "tab:name": Tab until that control has the keyboard, as a user reaches it.
      if (step.startsWith(u"tab:"_s)) {
        QQuickItem* control = l.waitFor(step.mid(4));
        QVERIFY2(control, qPrintable(step));
        // Ten presses at most, so a control that Tab never reaches fails the check below instead
        // of looping forever.
        for (int i = 0; i < 10 && !control->hasActiveFocus(); ++i) l.key(Qt::Key_Tab);
        QVERIFY2(control->hasActiveFocus(), qPrintable(step));
        continue;
      }
      if (step == u"Space"_s) {
        l.key(Qt::Key_Space);
        continue;
      }
      // For "factorField=2" the sign is at 11, giving the field factorField and the text 2. A step
      // without the sign is a control to press.
      const qsizetype eq = step.indexOf(u'=');
      if (eq > 0) QVERIFY2(l.type(step.left(eq), step.mid(eq + 1)), qPrintable(step));
      else QVERIFY2(l.click(step), qPrintable(step));
    }
    finish(l, finishWith);
    // Must come before received(), which takes the result of a dialog that has already closed.
    QTRY_VERIFY(host->routes().isEmpty());
    QCOMPARE(received(), caller);
    SL_VERIFY_NO_QML_PROBLEMS(l.harness);
  }
};

QTEST_MAIN(TestDialogResults)
#include "tst_dialog_results.moc"
