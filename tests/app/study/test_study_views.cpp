// The study's review views: the measurement table with its editor, the hourly averages and the
// statistics tree, on small studies built here.
#include "app/study/fRecordData.h"
#include "app/study/frAverages.h"
#include "app/study/frData.h"
#include "app/study/frTables.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/draw/Color.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFontMetrics>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <vector>

// Readable texts in the failure messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using zuvo::test::Reading;
using zuvo::test::TraceSince;
using zuvo::test::readingTime;

using Study = zuvo::test::ComputedStudy;

struct CountingObserver : IMAPAStudyObserver {
    int dataChanges = 0;
    int selectionChanges = 0;
    void studyChanged(TMAPAStudy*) override { ++dataChanges; }
    void selectionChanged(TMAPAStudy*) override { ++selectionChanges; }
};

QStringList rowTexts(const QTableWidget& list, int row)
{
    QStringList texts;
    for (int c = 0; c < list.columnCount(); ++c)
        texts << (list.item(row, c) ? list.item(row, c)->text() : QStringLiteral("<none>"));
    return texts;
}

QStringList headerTexts(const QTableWidget& list)
{
    QStringList texts;
    for (int c = 0; c < list.columnCount(); ++c)
        texts << list.horizontalHeaderItem(c)->text();
    return texts;
}

// Runs fn on the measurement editor once the table shows it modally; the editor is cancelled
// afterwards if fn left it open, so a failing test never hangs.
void whenEditorShows(const std::function<void(TFormRecordData&)>& fn)
{
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* editor = qobject_cast<TFormRecordData*>(QApplication::activeModalWidget());
        if (!editor && waited->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        ASSERT_NE(editor, nullptr) << "the editor never showed";
        fn(*editor);
        if (editor->isVisible()) {
            ADD_FAILURE() << "the editor stayed open";
            editor->reject();
        }
    });
    timer->start(10);
}

// The signal writes dates in the user's short date format.
QString day(int n)
{
    return DateToStr(readingTime(n, 0, 0));
}

// Eight readings across a night: 22:59, 23:30 (two at 23:30), 06:59, 12:00 with an error, 15:00
// with a note, 16:00 rejected.
std::vector<Reading> dayReadings()
{
    return {
        {0, 22, 59, 130, 85, 70}, {0, 23, 30, 120, 75, 60}, {0, 23, 30, 118, 74, 61},
        {1, 6, 59, 121, 80, 70},  {1, 12, 0, 200, 100, 90, 8}, {1, 15, 0, 140, 90, 80},
        {1, 16, 0, 150, 95, 85, 0, true},
    };
}

} // namespace

// ---- measurement table --------------------------------------------------------------------------

TEST(MeasurementTable, RowsShowTheSignalsTextsInColumnOrder)
{
    Study s(dayReadings());
    s.reading(5).note = QStringLiteral("tras el café");
    TFrameTables frame;
    frame.setStudy(&s.study);

    EXPECT_EQ(headerTexts(*frame.table),
              QStringList({"Nº", "Fecha", "Hora", "PA", "FC", "PAM", "PP", "DP", "Medición", "Evento", "Comentario"}));
    // The design's widths; the event column widens to show its recorder message whole.
    const int widths[] = {30, 80, 60, 70, 50, 50, 50, 50, 130, 160, 160};
    for (int c = 0; c < 11; ++c)
        if (c != 9)
            EXPECT_EQ(frame.table->columnWidth(c), widths[c]) << c;
    EXPECT_GE(frame.table->columnWidth(9),
              QFontMetrics(frame.table->font()).horizontalAdvance(frame.table->item(4, 9)->text()) + 6);
    ASSERT_EQ(frame.table->rowCount(), 7);
    EXPECT_EQ(rowTexts(*frame.table, 0),
              QStringList({"1", day(0), "22:59", "130/ 85", "70", "100", " 45", " 9100", "Manual", "", ""}));
    EXPECT_EQ(rowTexts(*frame.table, 5).mid(7), QStringList({"11200", "Manual", "", "tras el café"}));
    // A reading in error: "-" in the five value columns and the recorder's description as event.
    const QStringList error = rowTexts(*frame.table, 4);
    EXPECT_EQ(error.mid(0, 8), QStringList({"5", day(1), "12:00", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(error[9].startsWith("Artefactos de movimiento")) << error[9].toStdString();
    // A rejected reading shows no mode (the whole mode byte decides) and is struck out.
    EXPECT_EQ(rowTexts(*frame.table, 6)[8], "");
    EXPECT_TRUE(frame.tableAdvancedCustomDrawItem(6).struckOut);
    EXPECT_FALSE(frame.tableAdvancedCustomDrawItem(5).struckOut);
    EXPECT_TRUE(frame.sbAverages->isChecked());

    // A refresh rewrites the texts of the same rows.
    s.reading(0).PS = 131;
    frame.updateView();
    EXPECT_EQ(frame.table->item(0, 3)->text(), "131/ 85");
    EXPECT_EQ(frame.table->rowCount(), 7);
}

// The averages button keeps its 80 pixels at least and grows to show its glyph and whole caption.
TEST(MeasurementTable, AveragesButtonShowsItsWholeCaptionInEveryLanguage)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    for (const char* language : {"es", "en", "it", "pt"}) {
        zuvo::i18n::useLanguage(language);
        TFrameTables frame;
        frame.resize(600, 200);
        frame.show();
        QApplication::processEvents();
        const QToolButton* button = frame.sbAverages;
        EXPECT_GE(button->width(), 80) << language;
        EXPECT_GE(button->width(), button->sizeHint().width()) << language << " " << button->text().toStdString();
        EXPECT_EQ(button->height(), 20) << language;
    }
    zuvo::i18n::useLanguage("es");
}

TEST(MeasurementTable, RowColoursFollowThePeriodsTheAnalyzersCount)
{
    struct Case {
        const char *sleep, *wakeup, *specialFrom, *specialTo;
        int hour, minute;
        TRowPeriods::Kind kind;
    };
    const Case cases[] = {
        {"23:00", "07:00", "00:00", "00:00", 22, 59, TRowPeriods::Normal},
        {"23:00", "07:00", "00:00", "00:00", 23, 0, TRowPeriods::Normal}, // the bound itself is not past it
        {"23:00", "07:00", "00:00", "00:00", 23, 30, TRowPeriods::Asleep},
        {"23:00", "07:00", "00:00", "00:00", 6, 59, TRowPeriods::Asleep},
        {"23:00", "07:00", "00:00", "00:00", 7, 0, TRowPeriods::Normal},
        {"23:00", "07:00", "00:00", "00:00", 12, 0, TRowPeriods::Normal},
        {"23:00", "07:00", "14:00", "16:00", 15, 0, TRowPeriods::Special},
        {"23:00", "07:00", "14:00", "16:00", 16, 0, TRowPeriods::Normal}, // the special end is not special
        {"23:00", "07:00", "14:00", "16:00", 16, 1, TRowPeriods::Normal},
        {"23:00", "07:00", "01:00", "03:00", 2, 0, TRowPeriods::Special}, // special wins over asleep
        {"23:00", "07:00", "22:00", "08:00", 23, 30, TRowPeriods::Special}, // wraps past the wake-up
        {"23:00", "07:00", "22:00", "08:00", 22, 30, TRowPeriods::Special},
        {"23:00", "07:00", "22:00", "08:00", 8, 0, TRowPeriods::Normal},
        {"08:00", "16:00", "00:00", "00:00", 10, 0, TRowPeriods::Asleep}, // a shift worker
        {"08:00", "16:00", "00:00", "00:00", 16, 0, TRowPeriods::Normal},
        {"01:00", "09:00", "00:00", "00:00", 0, 30, TRowPeriods::Normal},
        {"01:00", "09:00", "00:00", "00:00", 8, 59, TRowPeriods::Asleep},
    };
    for (const Case& c : cases) {
        TMAPAStudy study;
        study.setSleepTime(c.sleep);
        study.setWakeupTime(c.wakeup);
        study.setSpecialTimeInit(c.specialFrom);
        study.setSpecialTimeEnd(c.specialTo);
        // A time stored a hair off the minute still falls on its minute's side.
        const TDateTime t = readingTime(1, c.hour, c.minute) + 1e-10;
        EXPECT_EQ(TRowPeriods::fromStudy(study).kindOf(t), c.kind)
            << c.sleep << "-" << c.wakeup << " special " << c.specialFrom << "-" << c.specialTo << " at " << c.hour
            << ":" << c.minute;
    }

    // Through the frame, with the study's own colours; edited protocol times apply at the next refresh.
    Study s(dayReadings(), "23:00", "07:00", "14:00", "16:00");
    s.study.sleepColor = 0x404040;
    s.study.specialColor = 0x0000FF;
    TFrameTables frame;
    frame.setStudy(&s.study);
    const QColor window = frame.table->palette().color(QPalette::Base);
    EXPECT_EQ(frame.tableAdvancedCustomDrawItem(0).background, window);
    EXPECT_EQ(frame.tableAdvancedCustomDrawItem(1).background, QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(frame.tableAdvancedCustomDrawItem(5).background, QColor(Qt::red));
    s.study.setSpecialTimeEnd("14:30");
    EXPECT_EQ(frame.tableAdvancedCustomDrawItem(5).background, QColor(Qt::red));
    frame.updateView();
    EXPECT_EQ(frame.tableAdvancedCustomDrawItem(5).background, window);
}

TEST(MeasurementTable, SelectionFollowsTheStudyBothWays)
{
    Study s(dayReadings());
    CountingObserver observer;
    s.study.addObserver(&observer);
    TFrameTables frame;
    frame.setStudy(&s.study);
    EXPECT_TRUE(frame.table->selectionModel()->selectedRows().isEmpty());

    // A row chosen in the list selects its reading in the study.
    frame.table->selectRow(5);
    EXPECT_EQ(s.study.selectedTime, readingTime(1, 15, 0));
    EXPECT_EQ(observer.selectionChanges, 1);

    // A reading chosen elsewhere is selected and focused here.
    s.study.setSelectedTime(readingTime(1, 6, 59));
    EXPECT_EQ(frame.table->currentRow(), 3);
    EXPECT_EQ(frame.table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(observer.selectionChanges, 2);

    // Two readings at one time: each row selects its own reading and keeps the highlight.
    for (int row : {2, 1, 2}) {
        frame.table->selectRow(row);
        EXPECT_EQ(frame.table->currentRow(), row);
        EXPECT_EQ(frame.table->selectionModel()->selectedRows().first().row(), row);
        EXPECT_EQ(s.study.selectedIndex(), row);
        EXPECT_EQ(s.study.selectedTime, readingTime(0, 23, 30));
    }
}

TEST(MeasurementTable, TheSecondReadingOfAMinuteIsTheOneEditedAndRejected)
{
    Study s(dayReadings());
    TFrameTables frame;
    frame.setStudy(&s.study);
    frame.table->selectRow(2);

    bool opened = false;
    whenEditorShows([&](TFormRecordData& editor) {
        opened = true;
        EXPECT_EQ(editor.edPS->text(), "118");
        EXPECT_EQ(editor.edFC->text(), "61");
        editor.edPS->setText("119");
        editor.btOK->click();
    });
    frame.acEdit->trigger();
    ASSERT_TRUE(opened);
    EXPECT_EQ(s.reading(1).PS, 120);
    EXPECT_EQ(s.reading(2).PS, 119);
    EXPECT_EQ(frame.table->currentRow(), 2);

    frame.acReject->trigger();
    EXPECT_EQ(s.reading(1).mode & TSignal::RejectedBit, 0);
    EXPECT_NE(s.reading(2).mode & TSignal::RejectedBit, 0);
    EXPECT_EQ(frame.table->currentRow(), 2);
}

TEST(MeasurementTable, RejectTogglesTheReadingMarksTheStudyAndTraces)
{
    Study s(dayReadings());
    CountingObserver observer;
    s.study.addObserver(&observer);
    TFrameTables frame;
    TFrameData tree;
    frame.setStudy(&s.study);
    tree.setStudy(&s.study);
    const QString acceptedBefore = tree.treeData->topLevelItem(0)->child(1)->text(0);

    // Without a selected row the command does nothing.
    frame.acReject->trigger();
    EXPECT_FALSE(s.study.modified);
    EXPECT_EQ(observer.dataChanges, 0);

    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.table->setFocus();
    frame.table->selectRow(0);
    EXPECT_EQ(frame.acReject->text(), "Rechazar");
    const TraceSince trace;
    QTest::keyClick(frame.table, Qt::Key_F3);
    EXPECT_NE(s.reading(0).mode & TSignal::RejectedBit, 0);
    EXPECT_TRUE(s.study.modified);
    EXPECT_EQ(observer.dataChanges, 1);
    EXPECT_EQ(s.study.completeAnalyzer->excludedCount, 3); // recomputed before the views were told
    EXPECT_TRUE(frame.tableAdvancedCustomDrawItem(0).struckOut);
    EXPECT_EQ(frame.acReject->text(), "Aceptar");
    EXPECT_EQ(frame.table->item(0, 8)->text(), ""); // refreshed by the study's notification
    EXPECT_NE(tree.treeData->topLevelItem(0)->child(1)->text(0), acceptedBefore);

    s.study.modified = false;
    frame.acReject->trigger();
    EXPECT_EQ(s.reading(0).mode & TSignal::RejectedBit, 0);
    EXPECT_TRUE(s.study.modified);
    EXPECT_EQ(observer.dataChanges, 2);
    EXPECT_EQ(frame.acReject->text(), "Rechazar");
    EXPECT_EQ(tree.treeData->topLevelItem(0)->child(1)->text(0), acceptedBefore);
    EXPECT_EQ(trace.written(), QStringList({"Medición Rechazada", "Medición Aceptada"}));

    // The popup offers reject, edit, a separator and restore.
    const QList<QAction*> items = frame.PopupMenu1->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], frame.acReject);
    EXPECT_EQ(items[1], frame.acEdit);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], frame.acRestoreData);
}

// The reading picked with the arrow keys opens in the editor with Enter, and the menu key or
// Shift+F10 opens the list's menu beside that reading, as a right click does.
TEST(MeasurementTable, TheKeyboardOpensTheSelectedReadingAndItsMenu)
{
    Study s(dayReadings());
    TFrameTables frame;
    frame.setStudy(&s.study);
    frame.resize(900, 400);
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::mouseClick(frame.table->viewport(), Qt::LeftButton, {},
                      frame.table->visualRect(frame.table->model()->index(0, 1)).center());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(s.study.selectedIndex(), 3);

    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        QString opened;
        whenEditorShows([&](TFormRecordData& editor) {
            opened = editor.edRecordDateTime->text();
            editor.reject();
        });
        QTest::keyClick(QApplication::focusWidget(), enter);
        EXPECT_EQ(opened, "11/03/2024 06:59") << enter;
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_EQ(QApplication::focusWidget(), frame.table);
    }

    // It opens on the systolic pressure, the value people correct, whole: typed over and entered.
    QString focused;
    whenEditorShows([&](TFormRecordData& editor) {
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        focused = QApplication::focusWidget()->objectName();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("125"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(focused, "edPS");
    EXPECT_EQ(s.reading(3).PS, 125);
    EXPECT_EQ(s.reading(3).PD, 80);
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    const QRect row = frame.table->visualRect(frame.table->model()->index(3, 0));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ASSERT_EQ(QApplication::activePopupWidget(), frame.PopupMenu1);
        // Beside the selected reading, not wherever the mouse happens to be.
        const QPoint corner = frame.table->viewport()->mapFromGlobal(frame.PopupMenu1->pos());
        EXPECT_GE(corner.y(), row.top());
        EXPECT_LE(corner.y(), row.bottom() + 1);
        QTest::keyClick(frame.PopupMenu1, Qt::Key_Escape);
        EXPECT_FALSE(frame.PopupMenu1->isVisible());
    }
}

TEST(MeasurementTable, RestoreBringsBackTheAcquiredValuesWhereAllThreeExist)
{
    Study s(dayReadings());
    s.reading(0).PS = 160;
    s.reading(0).PAM = 1;
    s.reading(0).mode |= TSignal::RejectedBit;
    s.reading(0).note = QStringLiteral("nota");
    s.reading(3).PS = 99;
    s.reading(3).FC_ADQ = 0; // the recorder gave no rate: left as it is
    const TSignal::dataStruct withoutRate = s.reading(3);
    CountingObserver observer;
    s.study.addObserver(&observer);
    TFrameTables frame;
    frame.setStudy(&s.study);

    zuvo::test::ScriptedMessages boxes;
    {
        const TraceSince trace;
        boxes.answer(zuvo::ui::Answer::No);
        frame.acRestoreData->trigger();
        EXPECT_EQ(s.reading(0).PS, 160);
        EXPECT_FALSE(s.study.modified);
        EXPECT_EQ(observer.dataChanges, 0);
        EXPECT_EQ(trace.written(), QStringList({"Click en frTables.Restaurar"}));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "ATENCIÓN");
        EXPECT_EQ(boxes.shown()[0].text, "Se recuperarán todos los valores originales del estudio. \n ¿Desea continuar?");
        EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown()[0].defaultButton, zuvo::ui::Answer::No);
    }

    const TraceSince trace;
    boxes.answer(zuvo::ui::Answer::Yes);
    frame.acRestoreData->trigger();
    EXPECT_EQ(trace.written(), QStringList({"Click en frTables.Restaurar", "Medición restaurada"}));
    const TSignal::dataStruct& r = s.reading(0);
    EXPECT_EQ(r.PS, 130);
    EXPECT_EQ(r.PAM, 100); // floor(85 + 45/3 + 0.5)
    EXPECT_EQ(r.PP, 45);
    EXPECT_EQ(r.DP, 9100);
    EXPECT_NE(r.mode & TSignal::RejectedBit, 0); // rejection, note and mode are not the recorder's
    EXPECT_EQ(r.note, "nota");
    EXPECT_EQ(s.reading(3).PS, withoutRate.PS);
    EXPECT_EQ(s.reading(3).PAM, withoutRate.PAM);
    EXPECT_TRUE(s.study.modified);
    EXPECT_EQ(observer.dataChanges, 1);
    EXPECT_EQ(frame.table->item(0, 3)->text(), "130/ 85");

    // Nothing to restore: the flag stays as it was, the views are refreshed all the same.
    Study none({{0, 10, 0, 120, 80, 70}});
    none.reading(0).FC_ADQ = 0;
    none.reading(0).PS = 150;
    CountingObserver noneObserver;
    none.study.addObserver(&noneObserver);
    TFrameTables other;
    other.setStudy(&none.study);
    boxes.answer(zuvo::ui::Answer::Yes);
    other.acRestoreData->trigger();
    EXPECT_EQ(none.reading(0).PS, 150);
    EXPECT_FALSE(none.study.modified);
    EXPECT_EQ(noneObserver.dataChanges, 1);
}

// ---- measurement editor -------------------------------------------------------------------------

TEST(MeasurementEditor, AcceptedEditWritesTheReadingNotifiesAndMarksTheStudy)
{
    Study s(dayReadings());
    CountingObserver observer;
    s.study.addObserver(&observer);
    TFrameTables frame;
    frame.setStudy(&s.study);
    frame.table->selectRow(3);
    const TraceSince trace;

    bool opened = false;
    whenEditorShows([&](TFormRecordData& editor) {
        opened = true;
        // It opens on the selected reading with its stored texts.
        EXPECT_EQ(editor.windowTitle(), "Datos del registro");
        EXPECT_EQ(editor.edRecordDateTime->text(), "11/03/2024 06:59");
        EXPECT_FALSE(editor.edRecordDateTime->isEnabled());
        EXPECT_EQ(editor.edPS->text(), "121");
        EXPECT_EQ(editor.edPD->text(), " 80");
        EXPECT_EQ(editor.edPAM->text(), " 94");
        EXPECT_EQ(editor.edDP->text(), " 8470");
        EXPECT_EQ(editor.edMedicion->text(), "Manual");
        EXPECT_FALSE(editor.cbReject->isChecked());
        EXPECT_EQ(editor.edNote->maxLength(), 50);

        editor.edPS->setText("140");
        editor.edFC->setText("75");
        EXPECT_EQ(editor.edPAM->text(), "100"); // floor(80 + 60/3 + 0.5)
        EXPECT_EQ(editor.edPP->text(), "60");
        EXPECT_EQ(editor.edDP->text(), "10500");
        editor.edNote->setText("mareo");
        editor.cbReject->setChecked(true);
        EXPECT_EQ(observer.dataChanges, 0);
        editor.btOK->click();
    });
    frame.acEdit->trigger();
    ASSERT_TRUE(opened);

    const TSignal::dataStruct& r = s.reading(3);
    EXPECT_EQ(r.PS, 140);
    EXPECT_EQ(r.PD, 80);
    EXPECT_EQ(r.FC, 75);
    EXPECT_EQ(r.PAM, 100);
    EXPECT_EQ(r.PP, 60);
    EXPECT_EQ(r.DP, 10500);
    EXPECT_EQ(r.PS_ADQ, 121);
    EXPECT_NE(r.mode & TSignal::RejectedBit, 0);
    EXPECT_EQ(r.note, "mareo");
    EXPECT_TRUE(s.study.modified);
    EXPECT_EQ(observer.dataChanges, 1);
    EXPECT_EQ(frame.table->item(3, 10)->text(), "mareo");
    EXPECT_EQ(trace.written(), QStringList({"Click en frTables.Editar", "Click en fRecordData.Aceptar"}));
}

TEST(MeasurementEditor, DerivedFieldsFollowTheTypedValues)
{
    Study s(dayReadings());
    TFormRecordData editor(nullptr, &s.study);
    editor.show();
    struct Case {
        const char *ps, *pd, *fc, *pam, *pp, *dp;
    };
    const Case cases[] = {
        {"121", "80", "70", "94", "41", "8470"},
        {" 95", "60 ", "72", "72", "35", "6840"},
        {"300", "20", "200", "113", "280", "60000"},
        // A value that is no reading's gives no figure at all, never one worked out from 0.
        {"12a", "80", "70", "", "", ""},
        {"", "80", "70", "", "", ""},
        {"1350", "80", "70", "", "", ""},
        {"121", "80", "250", "", "", ""},
        {"121", "-80", "70", "", "", ""},
        // Nor a reading the editor refuses: a diastolic above the systolic.
        {"121", "130", "70", "", "", ""},
        {"120", "120", "70", "120", "0", "8400"},
    };
    for (const Case& c : cases) {
        editor.edPS->setText(c.ps);
        editor.edPD->setText(c.pd);
        editor.edFC->setText(c.fc);
        EXPECT_EQ(editor.edPAM->text(), c.pam) << c.ps << "/" << c.pd << " " << c.fc;
        EXPECT_EQ(editor.edPP->text(), c.pp) << c.ps << "/" << c.pd << " " << c.fc;
        EXPECT_EQ(editor.edDP->text(), c.dp) << c.ps << "/" << c.pd << " " << c.fc;
    }
    zuvo::test::ScriptedMessages boxes;
    boxes.answer(zuvo::ui::Answer::Yes);
    editor.reject();
}

// Selects the whole text of a box as the user does, then types keys into it.
void typeOver(QWidget* box, const QString& keys)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (keys.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
}

TEST(MeasurementEditor, TypingSlipsInTheValuesAreRefusedWhereTyped)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    Study s(dayReadings());
    TFrameTables frame;
    frame.setStudy(&s.study);
    frame.table->selectRow(3); // 121/80, 70 a minute
    zuvo::test::ScriptedMessages boxes;
    TFormRecordData editor(&frame, &s.study);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    const auto* message = editor.findChild<QLabel*>(QStringLiteral("lbValueMessage"));
    ASSERT_NE(message, nullptr);
    QLineEdit* const ps = editor.edPS;
    QLineEdit* const pd = editor.edPD;
    QLineEdit* const fc = editor.edFC;

    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* kept;    // what the box holds
        const char* told;    // under the boxes
    };
    const Case cases[] = {
        {ps, "12O", "12", "Escriba un número entero entre 20 y 300."},  // the letter O, and too low
        {ps, "1350", "1350", "Escriba un número entero entre 20 y 300."}, // one key too many
        {ps, "", "", "Escriba un número entero entre 20 y 300."},
        {pd, "-8", "8", "Escriba un número entero entre 20 y 300."},   // the sign is refused as typed
        {pd, "1,5", "15", "Escriba un número entero entre 20 y 300."},
        {pd, "130", "130", "La presión diastólica no puede ser mayor que la sistólica."},
        {fc, "7O", "7", "Escriba un número entero entre 20 y 200."},
        {fc, "700", "700", "Escriba un número entero entre 20 y 200."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (QLineEdit* box : {ps, pd, fc})
            typeOver(box, box == ps ? QStringLiteral("121") : box == pd ? QStringLiteral("80") : QStringLiteral("70"));
        c.box->setFocus();
        typeOver(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->text(), c.kept);
        editor.btOK->click();
        // Refused where it was typed: the dialog stays open on the box and the reading is as it was.
        EXPECT_TRUE(editor.isVisible());
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), QString::fromUtf8(c.told));
        EXPECT_TRUE(c.box->hasFocus());
        const TSignal::dataStruct& r = s.reading(3);
        EXPECT_EQ(std::vector<int>({r.PS, r.PD, r.FC, r.PAM, r.PP, r.DP}), std::vector<int>({121, 80, 70, 94, 41, 8470}));
    }
    zuvo::test::keepPicture(&editor, QStringLiteral("record-value-refused"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();

    typeOver(fc, QStringLiteral("70"));
    typeOver(pd, QStringLiteral("80"));
    EXPECT_TRUE(message->isHidden());
    typeOver(ps, QStringLiteral("135"));
    editor.btOK->click();
    ASSERT_FALSE(editor.isVisible());
    const TSignal::dataStruct& r = s.reading(3);
    EXPECT_EQ(std::vector<int>({r.PS, r.PD, r.FC, r.PAM, r.PP, r.DP}), std::vector<int>({135, 80, 70, 98, 55, 9450}));

    // A rate the recorder stored past the range, left as it is, would make the new double product
    // wrap in 16 bits (300 x 250): the editor asks for it too once another value changes.
    s.reading(3).FC = 250;
    TFormRecordData again(&frame, &s.study);
    again.show();
    again.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    again.edNote->setText("nota");
    typeOver(again.edPS, QStringLiteral("300"));
    again.btOK->click();
    EXPECT_TRUE(again.isVisible());
    EXPECT_TRUE(again.edFC->hasFocus());
    EXPECT_EQ(again.findChild<QLabel*>(QStringLiteral("lbValueMessage"))->text(), "Escriba un número entero entre 20 y 200.");
    EXPECT_EQ(s.reading(3).PS, 135);
    typeOver(again.edFC, QStringLiteral("72"));
    again.btOK->click();
    ASSERT_FALSE(again.isVisible());
    EXPECT_EQ(s.reading(3).DP, 21600);
}

// A diastolic typed above the systolic is refused with its whole message under the values, in every
// language, and gives no derived values; a valid reading gives them again.
TEST(MeasurementEditor, ADiastolicAboveTheSystolicIsRefusedInFullAndDerivesNothing)
{
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage(language);
        Study s(dayReadings());
        TFrameTables frame;
        frame.setStudy(&s.study);
        frame.table->selectRow(3); // 121/80, 70 a minute
        TFormRecordData editor(&frame, &s.study);
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        QTest::mouseClick(editor.edPD, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("191"));
        for (QLineEdit* derived : {editor.edPAM, editor.edPP, editor.edDP})
            EXPECT_EQ(derived->text(), QString()) << derived->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(editor.isVisible());
        const QLabel* message = editor.lbValueMessage;
        ASSERT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), qtr("La presión diastólica no puede ser mayor que la sistólica."));
        zuvo::test::keepPicture(&editor, QStringLiteral("record-diastolic-refused-%1").arg(QLatin1String(language)));
        // Every line of it, between the heart rate and the mean pressure, inside the dialog.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        const auto top = [&editor](const QWidget* w) { return w->mapTo(&editor, QPoint()).y(); };
        EXPECT_GE(top(message), top(editor.edFC) + editor.edFC->height());
        EXPECT_LE(top(message) + message->height(), top(editor.edPAM));
        EXPECT_LE(top(editor.btOK) + editor.btOK->height(), editor.height());
        EXPECT_EQ(s.reading(3).PD, 80);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("81"));
        EXPECT_EQ(editor.edPAM->text(), "94");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(s.reading(3).PD, 81);
    }
}

// Cancel, the close box and Escape change nothing; what was typed is thrown away only once the user
// agrees, and an editor left as it opened closes without a question.
TEST(MeasurementEditor, CancelOrCloseBoxChangesNothing)
{
    enum class Close { Cancel, CloseBox, Escape };
    for (const Close how : {Close::Cancel, Close::CloseBox, Close::Escape}) {
        SCOPED_TRACE(static_cast<int>(how));
        Study s(dayReadings());
        TFrameTables frame;
        frame.setStudy(&s.study);
        frame.table->selectRow(0);
        zuvo::test::ScriptedMessages boxes;
        const TraceSince trace;
        const auto close = [how](TFormRecordData& editor) {
            if (how == Close::CloseBox)
                editor.close();
            else if (how == Close::Cancel)
                editor.btCancel->click();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        };
        whenEditorShows([&](TFormRecordData& editor) {
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            QTest::mouseClick(editor.edNote, Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("no"));
            editor.edPS->setText("999");
            boxes.answer(zuvo::ui::Answer::No);
            close(editor);
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editor.edNote->text(), "no");
            boxes.answer(zuvo::ui::Answer::Yes);
            close(editor);
        });
        frame.tableDblClick();
        EXPECT_EQ(s.reading(0).PS, 130);
        EXPECT_EQ(s.reading(0).note, "");
        EXPECT_FALSE(s.study.modified);
        EXPECT_EQ(trace.written(), QStringList({"Click en frTables.Editar", "Click en fRecordData.Cancelar"}));
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].text, "Hay datos sin guardar. ¿Desea cerrar y descartarlos?");
        EXPECT_EQ(boxes.shown()[0].defaultButton, zuvo::ui::Answer::No);

        boxes.clear();
        whenEditorShows([&](TFormRecordData& editor) {
            // Escape goes to the focus, which the editor has only once it is active.
            editor.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
            close(editor);
        });
        frame.tableDblClick();
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST(MeasurementEditor, ConfirmingAReadingInErrorKeepsItsStoredValues)
{
    Study s(dayReadings());
    TFrameTables frame;
    frame.setStudy(&s.study);
    frame.table->selectRow(4);
    whenEditorShows([&](TFormRecordData& editor) {
        EXPECT_EQ(editor.edPS->text(), "-");
        EXPECT_EQ(editor.edDP->text(), "-");
        editor.edNote->setText("repetir");
        editor.btOK->click();
    });
    frame.acEditExecute();
    const TSignal::dataStruct& r = s.reading(4);
    EXPECT_EQ(r.PS, 200);
    EXPECT_EQ(r.PD, 100);
    EXPECT_EQ(r.FC, 90);
    EXPECT_EQ(r.DP, 18000);
    EXPECT_EQ(r.note, "repetir");
    EXPECT_TRUE(s.study.modified);
}

TEST(MeasurementEditor, AnUnreadableRecordTimeKeepsTheDialogOpenAndWritesNothing)
{
    Study s(dayReadings());
    CountingObserver observer;
    s.study.addObserver(&observer);
    zuvo::test::ScriptedMessages boxes;
    TFormRecordData editor(nullptr, &s.study);
    editor.show();
    editor.edPS->setText("150");
    for (const char* text : {"31/02/2024 10:00", "11/03/2024 25:00", "", "11-03-2024 06:59"}) {
        boxes.clear();
        editor.edRecordDateTime->setText(text);
        editor.btOK->click();
        EXPECT_TRUE(editor.isVisible()) << text;
        EXPECT_EQ(boxes.texts(), QStringList({"La fecha/hora de inicio de la grabación no es válida"})) << text;
    }
    EXPECT_EQ(s.reading(0).PS, 130);
    EXPECT_EQ(observer.dataChanges, 0);
    boxes.answer(zuvo::ui::Answer::Yes);
    editor.btCancel->click();
    EXPECT_FALSE(editor.isVisible());

    // With no study selection yet, the editor works on the first reading and shows its time.
    TFormRecordData fresh(nullptr, &s.study);
    fresh.show();
    EXPECT_EQ(fresh.edRecordDateTime->text(), "10/03/2024 22:59");
    EXPECT_TRUE(fresh.validateRecordDateTime());
    fresh.reject();

    // An editor without a study opens empty and an accepted edit writes nowhere.
    TFormRecordData unbound(nullptr);
    unbound.show();
    EXPECT_TRUE(unbound.edPS->text().isEmpty());
    unbound.edRecordDateTime->setText("11/03/2024 10:00");
    unbound.btOK->click();
    EXPECT_FALSE(unbound.isVisible());

    // Edit needs a reading.
    Study empty({});
    TFrameTables frame;
    frame.setStudy(&empty.study);
    const TraceSince trace;
    frame.acEditExecute();
    EXPECT_TRUE(trace.written().isEmpty());
    EXPECT_EQ(frame.table->rowCount(), 0);
}

TEST(StudyViewDates, TableAveragesAndEditorWriteOneDateOrder)
{
    // 10 March 2024 under en_US: month first, as the user reads every date.
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    Study s(dayReadings());
    TFrameTables table;
    table.setStudy(&s.study);
    TFrameAverages averages;
    averages.setStudy(&s.study);
    EXPECT_EQ(table.table->item(0, 1)->text(), "3/10/2024");
    EXPECT_EQ(averages.Average->item(0, 0)->text(), "3/10/2024");

    table.table->selectRow(3);
    whenEditorShows([&](TFormRecordData& editor) {
        EXPECT_EQ(editor.edRecordDateTime->text(), "3/11/2024 06:59");
        editor.btOK->click();
    });
    const zuvo::test::ScriptedMessages boxes;
    table.acEdit->trigger();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(s.study.modified);
}

// ---- one reading changed ------------------------------------------------------------------------

namespace {

QStringList allTexts(const QTableWidget& list)
{
    QStringList texts;
    for (int r = 0; r < list.rowCount(); ++r)
        texts += rowTexts(list, r);
    return texts;
}

QStringList treeTexts(const QTreeWidget& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QList<const QTreeWidgetItem*> stack{tree.topLevelItem(i)};
        while (!stack.isEmpty()) {
            const QTreeWidgetItem* item = stack.takeLast();
            texts << item->text(0);
            for (int c = item->childCount() - 1; c >= 0; --c)
                stack << item->child(c);
        }
    }
    return texts;
}

// The review views of a study window, kept up to date by the study's notifications.
struct ReviewViews {
    TFrameTables table;
    TFrameAverages averages;
    TFrameData tree;
    explicit ReviewViews(TMAPAStudy& study)
    {
        table.setStudy(&study);
        averages.setStudy(&study);
        tree.setStudy(&study);
    }
};

} // namespace

// Rejecting, accepting or editing one reading rewrites that reading's row only, and every text of
// the table, the hourly averages and the statistics is what views built afresh on the study show.
TEST(MeasurementTable, OneReadingChangedRewritesItsRowAndTheFiguresStayRight)
{
    Study s(dayReadings());
    ReviewViews views(s.study);
    QTableWidget& table = *views.table.table;
    // Marks every row's comment cell, which only a rewrite of the row clears; answers the rows
    // whose mark is gone and takes the marks away.
    const QString mark = QStringLiteral("\u00B7");
    const auto markRows = [&] {
        for (int r = 0; r < table.rowCount(); ++r)
            table.item(r, 10)->setText(table.item(r, 10)->text() + mark);
    };
    const auto rowsWritten = [&] {
        std::set<int> rows;
        for (int r = 0; r < table.rowCount(); ++r) {
            QTableWidgetItem* cell = table.item(r, 10);
            if (cell->text().endsWith(mark))
                cell->setText(cell->text().chopped(1));
            else
                rows.insert(r);
        }
        return rows;
    };

    const struct {
        const char* change;
        int row;
        std::function<void()> make;
    } changes[] = {
        {"reading 3 rejected", 3, [&] { views.table.acReject->trigger(); }},
        {"reading 3 accepted again", 3, [&] { views.table.acReject->trigger(); }},
        {"reading 6 accepted", 6, [&] { views.table.acReject->trigger(); }},
        {"reading 5 edited", 5,
         [&] {
             whenEditorShows([](TFormRecordData& editor) {
                 editor.edPS->setText("171");
                 editor.edNote->setText("tos");
                 editor.btOK->click();
             });
             views.table.acEdit->trigger();
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        table.selectRow(c.row);
        markRows();
        c.make();
        EXPECT_EQ(rowsWritten(), std::set<int>{c.row});
        ReviewViews fresh(s.study);
        EXPECT_EQ(allTexts(*views.table.table), allTexts(*fresh.table.table));
        EXPECT_EQ(allTexts(*views.averages.Average), allTexts(*fresh.averages.Average));
        EXPECT_EQ(treeTexts(*views.tree.treeData), treeTexts(*fresh.tree.treeData));
    }
    EXPECT_EQ(views.table.table->item(5, 3)->text().left(3), "171");
    EXPECT_EQ(views.table.table->item(5, 10)->text(), "tos");
}

// ---- hourly averages ----------------------------------------------------------------------------

TEST(HourlyAverages, MeansOfTheValidReadingsOfEachClockHour)
{
    Study s({
        {0, 20, 5, 130, 85, 70},
        {0, 20, 35, 131, 86, 71, 0, true},   // rejected
        {0, 20, 50, 140, 90, 80, 8},         // in error
        {0, 23, 10, 120, 80, 60},            // 21:00 and 22:00 have no reading
        {0, 23, 40, 125, 79, 62},
        {1, 0, 30, 110, 70, 55, 0, true},    // only reading of its hour, rejected
        {1, 7, 59, 112, 72, 58},
        {1, 8, 0, 118, 76, 65},
    });
    // A time stored a hair below a full hour belongs to that hour.
    s.reading(6).time = readingTime(1, 8, 0) - 1e-9;
    TFrameAverages frame;
    frame.setStudy(&s.study);

    EXPECT_EQ(headerTexts(*frame.Average), QStringList({"Fecha", "Hora", "PA", "FC", "PAM", "PP", "DP"}));
    ASSERT_EQ(frame.Average->rowCount(), 4);
    EXPECT_EQ(rowTexts(*frame.Average, 0), QStringList({day(0), "20:00 - 21:00", "130/85", "70", "100", "45", "9100"}));
    // 122.5 rounds up to 123, 79.5 to 80; (7200 + 7750) / 2 = 7475.
    EXPECT_EQ(rowTexts(*frame.Average, 1), QStringList({day(0), "23:00 - 00:00", "123/80", "61", "94", "43", "7475"}));
    EXPECT_EQ(rowTexts(*frame.Average, 2), QStringList({day(1), "00:00 - 01:00", "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*frame.Average, 3), QStringList({day(1), "08:00 - 09:00", "115/74", "62", "88", "41", "7083"}));

    // Accepting the hour's only reading fills its row; rejecting it again empties it.
    TFrameTables table;
    table.setStudy(&s.study);
    table.table->selectRow(5);
    table.acReject->trigger();
    EXPECT_EQ(rowTexts(*frame.Average, 2).mid(2), QStringList({"110/70", "55", "83", "40", "6050"}));
    table.acReject->trigger();
    EXPECT_EQ(rowTexts(*frame.Average, 2).mid(2), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(frame.Average->rowCount(), 4);

    // Rows coloured by the period of most of their hour: 23:00 to 00:00 is asleep but for its first
    // minute, whose readings count as awake.
    s.study.sleepColor = 0x00FF00;
    const QColor window = frame.Average->palette().color(QPalette::Base);
    EXPECT_EQ(frame.AverageAdvancedCustomDrawItem(0), window);
    EXPECT_EQ(frame.AverageAdvancedCustomDrawItem(1), QColor(Qt::green));
    EXPECT_EQ(frame.AverageAdvancedCustomDrawItem(2), QColor(Qt::green));
    EXPECT_EQ(frame.AverageAdvancedCustomDrawItem(3), window);
}

TEST(HourlyAverages, EachRowTakesThePeriodOfMostOfItsHour)
{
    struct Case {
        const char *sleep, *wakeup, *specialFrom, *specialTo;
        int hour;
        TRowPeriods::Kind kind;
    };
    const Case cases[] = {
        {"23:00", "07:00", "00:00", "00:00", 22, TRowPeriods::Normal},
        {"23:00", "07:00", "00:00", "00:00", 23, TRowPeriods::Asleep}, // 59 asleep minutes
        {"23:00", "07:00", "00:00", "00:00", 6, TRowPeriods::Asleep},
        {"23:00", "07:00", "00:00", "00:00", 7, TRowPeriods::Normal},
        {"23:30", "07:30", "00:00", "00:00", 23, TRowPeriods::Normal},  // 31 awake minutes, 23:30 among them
        // Split three ways, the most minutes win however few they are; a tie goes to the period
        // met first in the hour.
        {"23:29", "07:29", "23:00", "23:19", 23, TRowPeriods::Asleep},  // 30 asleep, 19 special, 11 awake
        {"23:39", "07:39", "23:00", "23:25", 23, TRowPeriods::Special}, // 25 special, 20 asleep, 15 awake
        {"23:19", "07:19", "23:20", "23:50", 23, TRowPeriods::Special}, // 30 special, 20 awake, 10 asleep
        {"23:29", "07:29", "00:00", "00:00", 23, TRowPeriods::Normal},  // 30 awake first, 30 asleep
        {"23:39", "07:39", "23:00", "23:20", 23, TRowPeriods::Special}, // 20 each, special first
        {"23:39", "07:39", "23:20", "23:40", 23, TRowPeriods::Normal},  // 20 each, awake first
        {"23:34", "07:34", "23:10", "23:35", 23, TRowPeriods::Special}, // 25 special, 25 asleep, 10 awake first
        {"07:29", "23:29", "07:00", "07:30", 7, TRowPeriods::Special},  // a day sleeper: 30 special first, 30 asleep
        {"23:20", "07:20", "00:00", "00:00", 23, TRowPeriods::Asleep},
        {"23:00", "07:00", "14:00", "14:40", 14, TRowPeriods::Special},
        {"23:00", "07:00", "14:00", "14:20", 14, TRowPeriods::Normal},
        {"23:00", "07:00", "22:00", "02:00", 23, TRowPeriods::Special}, // special wins over asleep
        {"23:00", "07:00", "22:00", "02:00", 2, TRowPeriods::Asleep},   // the special end is not special
        {"08:00", "16:00", "00:00", "00:00", 8, TRowPeriods::Asleep},   // a shift worker
        {"08:00", "16:00", "00:00", "00:00", 16, TRowPeriods::Normal},
    };
    for (const Case& c : cases) {
        Study s({{0, c.hour, 10, 120, 80, 60}}, c.sleep, c.wakeup, c.specialFrom, c.specialTo);
        s.study.sleepColor = 0x00FF00;
        s.study.specialColor = 0x0000FF;
        TFrameAverages frame;
        frame.setStudy(&s.study);
        const QColor colours[] = {frame.Average->palette().color(QPalette::Base), QColor(Qt::green), QColor(Qt::red)};
        EXPECT_EQ(frame.AverageAdvancedCustomDrawItem(0), colours[c.kind])
            << c.sleep << "-" << c.wakeup << " special " << c.specialFrom << "-" << c.specialTo << " at " << c.hour;
    }
}

TEST(HourlyAverages, AStudyWithoutReadingsHasNoRows)
{
    Study s({});
    TFrameAverages frame;
    frame.setStudy(&s.study);
    EXPECT_EQ(frame.Average->rowCount(), 0);
    s.study.notifyDataChanged();
    EXPECT_EQ(frame.Average->rowCount(), 0);
}

// ---- statistics tree ----------------------------------------------------------------------------

namespace {

// The texts of a subtree, depth-first, indented by level.
QStringList subtreeTexts(const QTreeWidgetItem* item, int level = 0)
{
    QStringList texts{QString(level * 2, QLatin1Char(' ')) + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        texts += subtreeTexts(item->child(i), level + 1);
    return texts;
}

// Analyzer results set by hand, so the texts are checked apart from the statistics themselves.
void setResults(TMAPAAnalyzer& a, int valid, int excluded, int sysLoad, int diaLoad)
{
    a.validCount = valid;
    a.excludedCount = excluded;
    a.sysLoadCount = sysLoad;
    a.diaLoadCount = diaLoad;
    const TDateTime t = readingTime(0, 14, 35);
    for (int c = 0; c < TMAPAAnalyzer::CHANNEL_COUNT; ++c) {
        TMAPAAnalyzer::StatStruct& s = a.stats[c];
        s.max = 160 + c;
        s.maxTime = t;
        s.min = 60 + c;
        s.minTime = t - 5.0 / 24;
        s.mean = 100 + c;
        s.sd = 12.3f + c;
    }
    a.stats[5].max = 21000;
}

// Fills a tree from a study of 57 readings whose complete analyzer is replaced by known results.
struct TreeFixture {
    Study s{std::vector<Reading>{{0, 8, 5, 120, 80, 70}, {1, 7, 55, 125, 82, 72}}};
    TFrameData frame;
    TreeFixture()
    {
        frame.setStudy(&s.study);
        setResults(*s.study.completeAnalyzer, 52, 5, 12, 7);
        frame.fillStatistics();
    }
};

} // namespace

TEST(StatisticsTree, TotalTextsAsTheClinicianReadsThem)
{
    TreeFixture f;
    QTreeWidget& tree = *f.frame.treeData;
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    EXPECT_EQ(subtreeTexts(tree.topLevelItem(0)), QStringList({
        "Total",
        "  Intervalo=  [08:05 - 07:55]",
        "  Valores Aceptados= 52 (91,23%)",
        "  Valores Rechazados= 5 (8,77%)",
        "  Carga Sístole = 23,08% > 135/120 mmHG",
        "  Carga Diástole = 13,46% > 85/70 mmHG",
        "  Sístole (mmHG)",
        "    Máximo = 160 - (14:35)",
        "    Mínimo = 60 - (09:35)",
        "    Promedio = 100",
        "    Desvío = +/- 12,30",
        "  Diástole (mmHG)",
        "    Máximo = 161 - (14:35)",
        "    Mínimo = 61 - (09:35)",
        "    Promedio = 101",
        "    Desvío = +/- 13,30",
        "  FC (bpm)",
        "    Máximo = 162 - (14:35)",
        "    Mínimo = 62 - (09:35)",
        "    Promedio = 102",
        "    Desvío = +/- 14,30",
        "  PAM (mmHG)",
        "    Máximo = 163 - (14:35)",
        "    Mínimo = 63 - (09:35)",
        "    Promedio = 103",
        "    Desvío = +/- 15,30",
        "  PP (mmHG)",
        "    Máximo = 164 - (14:35)",
        "    Mínimo = 64 - (09:35)",
        "    Promedio = 104",
        "    Desvío = +/- 16,30",
        "  Doble producto",
        "    Máximo = 21000 - (14:35)",
        "    Mínimo = 65 - (09:35)",
        "    Promedio = 105",
        "    Desvío = +/- 17,30",
    }));
}

TEST(StatisticsTree, PeriodsCarryTheirIntervalsLoadsAndUnits)
{
    TreeFixture f;
    TMAPAStudy& study = f.s.study;
    setResults(*study.awakeAnalyzer, 40, 0, 3, 1);
    setResults(*study.asleepAnalyzer, 8, 2, 1, 0);
    f.frame.fillStatistics();
    QTreeWidget& tree = *f.frame.treeData;

    const QStringList awake = subtreeTexts(tree.topLevelItem(1));
    EXPECT_EQ(awake.mid(0, 6), QStringList({"Despierto", "  Intervalo=  [08:05 - 23:00]-[07:00 - 07:55]",
                                             "  Valores Aceptados= 40 (100,00%)", "  Valores Rechazados= 0 (0,00%)",
                                             "  Carga Sístole = 7,50% > 135 mmHG", "  Carga Diástole = 2,50% > 85 mmHG"}));
    EXPECT_TRUE(awake.contains("  PP  (mmHG)"));
    EXPECT_EQ(awake.mid(16, 5), QStringList({"  FC (bpm)", "    Máximo = 162 bpm - (14:35)", "    Mínimo = 62 bpm - (09:35)",
                                             "    Promedio = 102 bpm", "    Desvío = +/- 14,30 bpm"}));

    const QStringList asleep = subtreeTexts(tree.topLevelItem(2));
    EXPECT_EQ(asleep.mid(0, 6), QStringList({"Dormido", "  Intervalo= [23:00 - 07:00]", "  Valores Aceptados= 8 (80,00%)",
                                              "  Valores Rechazados= 2 (20,00%)", "  Carga Sístole = 12,50% > 120 mmHG",
                                              "  Carga Diástole = 0,00% > 70 mmHG"}));
    EXPECT_TRUE(asleep.contains("  PP (mmHG)"));

    // The special period of "00:00"-"00:00" has no readings: no loads, and no figures where the
    // analyzer only holds its reset values.
    const QStringList special = subtreeTexts(tree.topLevelItem(3));
    EXPECT_EQ(special.mid(0, 14),
              QStringList({"Especial", "  Intervalo= [00:00 - 00:00]", "  Valores Aceptados= 0 (0,00%)",
                           "  Valores Rechazados= 0 (0,00%)", "  Sístole (mmHG)", "    Máximo = ---",
                           "    Mínimo = ---", "    Promedio = ---", "    Desvío = ---",
                           "  Diástole (mmHG)", "    Máximo = ---", "    Mínimo = ---",
                           "    Promedio = ---", "    Desvío = ---"}));
    EXPECT_EQ(special.mid(14, 5), QStringList({"  FC (bpm)", "    Máximo = ---", "    Mínimo = ---",
                                               "    Promedio = ---", "    Desvío = ---"}));

    // 3 + 2 loads + 6 groups of 5 under each of the first three periods, 33 under "Especial".
    int nodes = 0;
    for (int i = 0; i < 4; ++i)
        nodes += static_cast<int>(subtreeTexts(tree.topLevelItem(i)).size());
    EXPECT_EQ(nodes, 142);

    // A period without valid readings shows no loads.
    setResults(*study.asleepAnalyzer, 0, 3, 0, 0);
    f.frame.fillStatistics();
    EXPECT_EQ(tree.topLevelItem(2)->childCount(), 3 + 6);
    EXPECT_EQ(tree.topLevelItem(2)->child(2)->text(0), "Valores Rechazados= 3 (100,00%)");
    // Its rejected readings give it no figures either.
    const QStringList asleepRejected = subtreeTexts(tree.topLevelItem(2));
    EXPECT_TRUE(asleepRejected.contains("    Mínimo = ---"));
    EXPECT_FALSE(asleepRejected.join('\n').contains("-1"));
}

TEST(StatisticsTree, TheAwakeIntervalNamesTheStretchesThatOccur)
{
    struct Case {
        std::vector<Reading> rows;
        const char *sleep, *wake, *text;
    };
    const Case cases[] = {
        {{{0, 23, 59, 120, 80, 70}, {1, 23, 0, 120, 80, 70}}, "23:00", "07:00", "  Intervalo=  [07:00 - 23:00]"},
        {{{0, 10, 0, 120, 80, 70}, {1, 10, 0, 120, 80, 70}}, "08:00", "16:00", "  Intervalo=  [16:00 - 08:00]"},
        {{{0, 9, 0, 120, 80, 70}, {2, 9, 0, 120, 80, 70}}, "23:00", "07:00",
         "  Intervalo=  [09:00 - 23:00]-[07:00 - 23:00]-[07:00 - 09:00]"},
        {{{0, 23, 30, 120, 80, 70}, {1, 2, 0, 120, 80, 70}}, "23:00", "07:00", "  Intervalo=  ---"},
    };
    for (const Case& c : cases) {
        Study s(c.rows, c.sleep, c.wake);
        TFrameData frame;
        frame.setStudy(&s.study);
        EXPECT_EQ(subtreeTexts(frame.treeData->topLevelItem(1)).value(1), QString::fromUtf8(c.text));
    }
}

TEST(StatisticsTree, EveryRebuildReturnsToTheDefaultExpansion)
{
    TreeFixture f;
    QTreeWidget& tree = *f.frame.treeData;
    const auto check = [&] {
        QTreeWidgetItem* total = tree.topLevelItem(0);
        EXPECT_TRUE(total->isExpanded());
        for (int c = 0; c < total->childCount(); ++c)
            if (total->child(c)->childCount() > 0)
                EXPECT_TRUE(total->child(c)->isExpanded()) << c;
        for (int p = 1; p < 4; ++p) {
            QTreeWidgetItem* root = tree.topLevelItem(p);
            EXPECT_FALSE(root->isExpanded()) << p;
            for (int c = root->childCount() - 6; c < root->childCount(); ++c)
                EXPECT_TRUE(root->child(c)->isExpanded()) << p << " " << c;
        }
    };
    check();
    tree.topLevelItem(0)->setExpanded(false);
    tree.topLevelItem(2)->setExpanded(true);
    tree.topLevelItem(2)->child(4)->setExpanded(false);
    f.s.study.notifyDataChanged(); // the real analyzers again
    check();
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), "Valores Aceptados= 2 (100,00%)");
    // A selection change leaves the tree alone.
    QTreeWidgetItem* before = tree.topLevelItem(0);
    f.s.study.setSelectedTime(readingTime(1, 7, 55));
    EXPECT_EQ(tree.topLevelItem(0), before);
}

// The tree writes its figures with the separator of the language it speaks, whatever the system's
// locale (these tests run under LC_NUMERIC=C).
TEST(StatisticsTree, FiguresTakeTheInterfaceLanguagesSeparator)
{
    const struct {
        const char* language;
        const char* accepted;
        const char* deviation;
    } cases[] = {{"en", "52 (91.23%)", "+/- 12.30"}, {"es", "52 (91,23%)", "+/- 12,30"},
                 {"it", "52 (91,23%)", "+/- 12,30"}, {"pt", "52 (91,23%)", "+/- 12,30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const zuvo::i18n::Scope restore;
        zuvo::i18n::useLanguage(c.language);
        TreeFixture f;
        const QStringList total = subtreeTexts(f.frame.treeData->topLevelItem(0));
        ASSERT_GT(total.size(), 10);
        EXPECT_TRUE(total[2].endsWith(QLatin1String(c.accepted))) << total[2].toStdString();
        EXPECT_TRUE(total[10].endsWith(QLatin1String(c.deviation))) << total[10].toStdString();
    }
}

// ---- numbers under a "," decimal locale ---------------------------------------------------------

TEST(StudyViewNumbers, CommaLocaleReachesTheTreeButNotTheLists)
{
    if (!zuvo::test::inCommaLocaleChild())
        return;
    ASSERT_EQ(DecimalSeparator(), QLatin1Char(',')); // otherwise this test would prove nothing
    TreeFixture f;
    const QStringList total = subtreeTexts(f.frame.treeData->topLevelItem(0));
    EXPECT_EQ(total.mid(2, 3), QStringList({"  Valores Aceptados= 52 (91,23%)", "  Valores Rechazados= 5 (8,77%)",
                                            "  Carga Sístole = 23,08% > 135/120 mmHG"}));
    EXPECT_EQ(total[10], "    Desvío = +/- 12,30");
    EXPECT_EQ(total[32], "    Máximo = 21000 - (14:35)"); // no thousands separator

    TFrameAverages averages;
    averages.setStudy(&f.s.study);
    EXPECT_EQ(rowTexts(*averages.Average, 0).mid(1), QStringList({"08:00 - 09:00", "120/80", "70", "93", "40", "8400"}));

    // The editor's record time reads back in these settings too.
    TFormRecordData editor(nullptr, &f.s.study);
    editor.show();
    EXPECT_TRUE(editor.validateRecordDateTime()) << editor.edRecordDateTime->text().toStdString();
    editor.reject();
}
