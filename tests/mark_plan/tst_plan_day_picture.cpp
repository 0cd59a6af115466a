// A calendar day drawn as one picture: its texts stand where text items of the same fonts put
// them (so that rows keep their heights), and a point finds the entry or the note drawn there.

#include "pager/mark_plan/plan_day_picture.h"
#include "qml_page_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kFixture = R"(
import QtQuick
import QtQuick.Controls
import Savorlark
Item {
    width: 240
    height: 800
    property alias day: day
    PlanDayLook {
        id: look
        dateFont: dateText.font
        noPlanFont: lineText.font
        titleFont: titleText.font
        lineFont: lineText.font
        noteFont: noteText.font
        noteMarkFont: noteText.font
        noPlanText: "无计划"
    }
    PlanDayPicture {
        id: day
        objectName: "day"
        width: 234
        height: implicitHeight
        textWidth: 228
        look: look
    }
    // The texts as text items lay them out, for their heights.
    Text { id: dateText; objectName: "dateText"; visible: false; width: 228; wrapMode: Text.WrapAtWordBoundaryOrAnywhere; font.pixelSize: 14 }
    Text { id: titleText; objectName: "titleText"; visible: false; font.pixelSize: 11 }
    Text { id: lineText; objectName: "lineText"; visible: false; textFormat: Text.PlainText; font.pixelSize: 12 }
    Label { id: noteText; objectName: "noteText"; visible: false; width: 204; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; font.pixelSize: 12 }
})";

QVariantMap meal(const QString& title, const QStringList& uids, const QStringList& names, const QVariantList& gone = {}) {
  QVariantMap block{{u"kind"_s, u"meal"_s}, {u"title"_s, title}, {u"uids"_s, uids}, {u"lines"_s, names.join(u'\n')},
                    {u"anyGone"_s, !gone.isEmpty()}};
  if (!gone.isEmpty()) block.insert(u"gone"_s, gone);
  return block;
}
QVariantMap note(const QString& uid, const QString& text, const QStringList& images = {}) {
  return {{u"kind"_s, u"note"_s}, {u"uid"_s, uid}, {u"text"_s, text}, {u"images"_s, images}};
}

QRectF linesRect(PlanDayPicture* day, int meal) { return day->linesRect(meal); }

}  // namespace

class TestPlanDayPicture : public QObject {
  Q_OBJECT

  QmlPageHarness m_harness;
  std::unique_ptr<QObject> m_root;
  PlanDayPicture* m_day = nullptr;

  QQuickItem* probe(const QString& name) const { return QmlPageHarness::findItem(qobject_cast<QQuickItem*>(m_root.get()), name); }
  // A text item's height showing text.
  qreal heightOf(const QString& probeName, const QString& text) const {
    QQuickItem* item = probe(probeName);
    item->setProperty("text", text);
    return item->implicitHeight();
  }

private Q_SLOTS:
  void init() {
    m_root = m_harness.loadText(kFixture);
    QVERIFY2(m_root, qPrintable(m_harness.problems().join(u'\n')));
    m_day = qobject_cast<PlanDayPicture*>(m_root->property("day").value<QObject*>());
    QVERIFY(m_day);
  }
  void cleanup() {
    m_root.reset();
    m_harness.settle();
  }

  // The date, each meal's lines and a note's text are as tall as text items of the same font
  // showing them; blocks stand 2 apart under the date's line, the row ends 10 under the last.
  void textsStandAsTextItemsPutThem_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("noteText");
    QTest::newRow("one line") << u"12/28(今)"_s << false << QStringList{u"菜1"_s} << QString();
    QTest::newRow("latin and CJK lines, selected") << u"12/28(Morgen)"_s << true
                                                 << QStringList{u"Pasta"_s, u"红烧肉"_s, u"Gâteau 菜"_s} << QString();
    QTest::newRow("a date of two lines and a long note")
        << u"12/28(Übermorgen, ein sehr langer Tag)"_s << false << QStringList{u"a"_s}
        << u"买菜，两行的备注：一直写下去直到它需要第二行才能放下这么多的字，还有第三行"_s;
  }
  void textsStandAsTextItemsPutThem() {
    QFETCH(QString, date);
    QFETCH(bool, selected);
    QFETCH(QStringList, names);
    QFETCH(QString, noteText);
    QVariantList blocks{meal(u"午餐"_s, names, names)};
    if (!noteText.isEmpty()) blocks << note(u"n1"_s, noteText);
    m_day->setDateText(date);
    m_day->setSelected(selected);
    m_day->setEmpty(false);
    m_day->setBlocks(blocks);

    QQuickItem* dateProbe = probe(u"dateText"_s);
    dateProbe->setWidth(228 - (selected ? 24 : 0));
    dateProbe->setProperty("font", QVariant::fromValue([&] {
                             QFont f = dateProbe->property("font").value<QFont>();
                             f.setBold(selected);
                             return f;
                           }()));
    const qreal dateHeight = heightOf(u"dateText"_s, QString(date).replace(u'(', u"\u200B("_s));
    QCOMPARE(m_day->dateRect().height(), dateHeight);
    const qreal head = std::max<qreal>(dateHeight, 24);
    QCOMPARE(m_day->headHeight(), head);

    const QRectF lines = linesRect(m_day, 0);
    const qreal titleHeight = heightOf(u"titleText"_s, u"午餐"_s);
    QCOMPARE(lines.top(), head + 2 + titleHeight + 1);
    QCOMPARE(lines.height(), heightOf(u"lineText"_s, names.join(u'\n')));
    qreal end = lines.bottom();
    if (!noteText.isEmpty()) {
      // The note's row: its mark and its text side by side.
      const qreal mark = heightOf(u"noteText"_s, u"📝"_s);
      QQuickItem* noteProbe = probe(u"noteText"_s);
      noteProbe->setProperty("text", noteText);
      end += 2 + std::max(mark, noteProbe->implicitHeight());
      QCOMPARE(m_day->noteTexts(), QStringList{noteText});
    }
    QCOMPARE(m_day->implicitHeight(), end + 10);
    QCOMPARE(m_day->mealLines(), QStringList{names.join(u'\n')});
  }

  // The middle of each entry's line finds that entry, in every meal; the meal's time, the
  // date, a note and a point beside the texts find none; a note's text finds the note.
  void aPointFindsTheEntryOrNoteDrawnThere() {
    m_day->setDateText(u"12/28(今)"_s);
    m_day->setEmpty(false);
    m_day->setBlocks({meal(u"早"_s, {u"a1"_s, u"a2"_s}, {u"粥"_s, u"Toast"_s}),
                      note(u"n1"_s, u"记得买菜"_s, {u"image://x/1"_s}),
                      meal(u"晚"_s, {u"b1"_s, u"b2"_s, u"b3"_s}, {u"面"_s, u"Salat"_s, u"汤"_s}, {false, true, false})});
    QCOMPARE(m_day->mealLines(), (QStringList{u"粥\nToast"_s, u"面\nSalat\n汤"_s}));
    QCOMPARE(m_day->struckNames(), QStringList{u"Salat"_s});
    const QList<QStringList> uids{{u"a1"_s, u"a2"_s}, {u"b1"_s, u"b2"_s, u"b3"_s}};
    for (int m = 0; m < uids.size(); ++m) {
      const QRectF box = linesRect(m_day, m);
      const qreal line = box.height() / uids.at(m).size();
      for (int i = 0; i < uids.at(m).size(); ++i)
        QCOMPARE(m_day->entryAt(4, box.top() + line * (i + 0.5)).toString(), uids.at(m).at(i));
      QVERIFY(m_day->entryAt(4, box.top() - 3).isNull());
      QVERIFY(m_day->entryAt(m_day->textWidth() + 1, box.center().y()).isNull());
      QVERIFY(m_day->entryAt(-1, box.center().y()).isNull());
    }
    QVERIFY(m_day->entryAt(4, m_day->dateRect().center().y()).isNull());
    // The note stands between the meals, its text beside its mark, its pictures under it.
    const qreal noteTop = linesRect(m_day, 0).bottom() + 2;
    QCOMPARE(m_day->noteAt(30, noteTop + 4), u"n1"_s);
    QVERIFY(m_day->entryAt(30, noteTop + 4).isNull());
    QVERIFY(m_day->noteAt(4, linesRect(m_day, 1).center().y()).isEmpty());
    const QVariantList notes = m_day->notes();
    QCOMPARE(notes.size(), 1);
    const QVariantMap shown = notes.first().toMap();
    QCOMPARE(shown.value(u"uid"_s).toString(), u"n1"_s);
    QCOMPARE(shown.value(u"text"_s).toString(), u"记得买菜"_s);
    QCOMPARE(shown.value(u"y"_s).toReal(), noteTop);
    QVERIFY(shown.value(u"textX"_s).toReal() > 0);
    QCOMPARE(shown.value(u"images"_s).toStringList(), QStringList{u"image://x/1"_s});
    const qreal imagesY = shown.value(u"imagesY"_s).toReal();
    QVERIFY(imagesY > noteTop && imagesY + 36 + 2 <= linesRect(m_day, 1).top());
  }

  // A deleted recipe's line is drawn otherwise than the same name not deleted (struck through,
  // faint); an empty day draws "no plan" under its date, a day of a voice entry alone (no
  // blocks, not empty) its date only.
  void aDeletedLineIsDrawnStruckAndAnEmptyDaySaysSo() {
    m_day->setDateText(u"12/28"_s);
    m_day->setEmpty(false);
    const auto lineRows = [&](bool gone) {
      m_day->setBlocks({meal(u"午"_s, {u"u"_s}, {u"Salat"_s}, gone ? QVariantList{true} : QVariantList{})});
      m_harness.settle();
      m_day->window()->grabWindow();
      const QImage picture = m_day->picture();
      const QRectF box = linesRect(m_day, 0);
      return picture.copy(QRectF(box.topLeft() * picture.devicePixelRatio(), box.size() * picture.devicePixelRatio()).toRect());
    };
    const QImage plain = lineRows(false);
    const QImage struck = lineRows(true);
    QVERIFY(!plain.isNull());
    QCOMPARE(struck.size(), plain.size());
    QVERIFY(struck != plain);
    QVERIFY(!m_day->noPlanShown());
    m_day->setBlocks({});
    QVERIFY(!m_day->noPlanShown());
    QCOMPARE(m_day->implicitHeight(), m_day->headHeight() + 10);
    m_day->setEmpty(true);
    QVERIFY(m_day->noPlanShown());
    QCOMPARE(m_day->implicitHeight(), m_day->headHeight() + 2 + heightOf(u"lineText"_s, u"无计划"_s));
  }

  // A tall day drawn as far as it is in sight: at each place of the sight, scrolled on, back
  // and jumped, and after it is handed another day, the band its picture holds covers the sight
  // and has the very pixels of the day drawn whole, deleted lines and notes among them.
  void aTallDayDrawnAsItScrollsHasThePixelsOfItDrawnWhole() {
    const auto tallDay = [](const QString& prefix, int count) {
      QVariantList blocks;
      for (int m = 0; m < 3; ++m) {
        QStringList uids, names;
        QVariantList gone;
        for (int i = 0; i < count; ++i) {
          uids << prefix + QString::number(m * 1000 + i);
          names << (i % 7 == 3 ? u"Gâteau "_s : prefix) + QString::number(m * 1000 + i);
          gone << (i % 11 == 5);
        }
        blocks << meal(u"餐"_s + QString::number(m), uids, names, gone);
        if (m == 1) blocks << note(u"n"_s + prefix, u"备注 "_s + prefix);
      }
      return blocks;
    };
    QQuickWindow* window = m_day->window();
    QVERIFY(window);
    const auto drawn = [&] {
      m_harness.settle();
      window->grabWindow();
    };
    // Empty when the band drawn last covers the sight and matches the day drawn whole.
    const auto matches = [&](const QImage& whole, const QImage& band, qreal top, qreal sightTop,
                             qreal sightHeight) -> QString {
      const qreal ratio = band.devicePixelRatio();
      const qreal bottom = top + band.height() / ratio;
      const qreal sightEnd = std::min(sightTop + sightHeight, m_day->height());
      if (top > std::max<qreal>(0, sightTop) || bottom < sightEnd)
        return u"band %1-%2 for the sight %3-%4"_s.arg(top).arg(bottom).arg(sightTop).arg(sightEnd);
      if (band.height() >= whole.height()) return u"drawn whole at %1"_s.arg(sightTop);
      const QImage part = whole.copy(0, int(std::lround(top * ratio)), whole.width(), band.height());
      if (part.convertToFormat(QImage::Format_RGB32) != band.convertToFormat(QImage::Format_RGB32))
        return u"band %1-%2 differs from the day drawn whole"_s.arg(top).arg(bottom);
      return {};
    };
    const auto check = [&](const QImage& whole, qreal sightTop, qreal sightHeight) {
      m_day->setSightHeight(sightHeight);
      m_day->setSightTop(sightTop);
      drawn();
      return matches(whole, m_day->picture(), m_day->pictureTop(), sightTop, sightHeight);
    };
    m_day->setDateText(u"12/28(今)"_s);
    m_day->setEmpty(false);
    for (const QString& prefix : {u"菜"_s, u"Soup "_s}) {
      // A row handed on draws its new day in the band of its sight.
      m_day->setSightHeight(400);
      m_day->setSightTop(1130);
      m_day->setBlocks(tallDay(prefix, 60));
      drawn();
      const QImage handedOn = m_day->picture();
      const qreal handedOnTop = m_day->pictureTop();
      m_day->setSightHeight(-1);
      drawn();
      const QImage whole = m_day->picture();
      QCOMPARE(m_day->pictureTop(), 0.0);
      QVERIFY(whole.height() / whole.devicePixelRatio() >= m_day->height());
      QVERIFY(m_day->height() > 2000);
      QCOMPARE(matches(whole, handedOn, handedOnTop, 1130, 400), QString());
      for (qreal top = -60; top < m_day->height(); top += 170) QCOMPARE(check(whole, top, 400), QString());
      for (qreal top = m_day->height() - 150; top > -100; top -= 230) QCOMPARE(check(whole, top, 400), QString());
      for (qreal top : {1500.5, 10.0, 1800.25, 1650.0}) QCOMPARE(check(whole, top, 400), QString());
      // The same day selected: drawn afresh in the selected colours.
      m_day->setSelected(true);
      m_day->setSightHeight(-1);
      drawn();
      const QImage selected = m_day->picture();
      QVERIFY(selected != whole);
      QCOMPARE(check(selected, 900, 300), QString());
      m_day->setSelected(false);
    }
  }
};

QTEST_MAIN(TestPlanDayPicture)
#include "tst_plan_day_picture.moc"
