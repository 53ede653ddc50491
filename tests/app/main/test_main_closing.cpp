// Closing study windows and the main window: the save question and the order.
#include "tests/app/main/MainWindowFixture.h"

namespace {

using zuvo::test::TraceSince;
using zuvo::ui::Answer;

// ---- Closing ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, ClosingAModifiedStudyAsksWhetherToSaveIt)
{
    start();
    const struct {
        Answer answer;
        bool saved;
        bool closed;
    } cases[] = {{Answer::Yes, true, true}, {Answer::No, false, true}, {Answer::Cancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        const int id = addStudy(readings(12, 12));
        const QByteArray before = zuvo::test::readFileBytes(studyFile(id));
        TMDIChild* window = openWindow(id);
        ASSERT_NE(window, nullptr);
        TMAPAStudy* study = window->getStudy();
        study->setProperty("comments", "revisado");
        study->modified = true;

        const TraceSince trace;
        boxes.answer(c.answer);
        EXPECT_EQ(window->close(), c.closed);
        QApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().text, QStringLiteral("¿Desea guardar las modificaciones efectuadas a este estudio?"));
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("ATENCIÓN"));
        EXPECT_EQ(boxes.shown().first().buttons, zuvo::ui::MessageButtons::YesNoCancel);
        boxes.clear();

        const QByteArray after = zuvo::test::readFileBytes(studyFile(id));
        EXPECT_EQ(after != before, c.saved);
        EXPECT_EQ(after.contains("revisado"), c.saved);
        EXPECT_EQ(MAPADatabase->isStudyOpen(id), !c.closed);
        QStringList expected;
        if (c.saved)
            expected << QStringLiteral("Modificaciones guardadas");
        if (c.closed)
            expected << QStringLiteral("Estudio cerrado Id:%1").arg(id);
        EXPECT_EQ(trace.written(), expected);
        if (!c.closed) {
            EXPECT_TRUE(study->modified);
            EXPECT_EQ(MainForm->activeStudyWindow(), window);
            study->modified = false;
            window->close();
            QApplication::processEvents();
        }
    }
    EXPECT_TRUE(MainForm->studyWindows().isEmpty());
}

TEST_F(MainWindowTest, ClosingTheMainWindowClosesStudiesNewestFirstAndStopsAtARefusal)
{
    start();
    std::vector<int> ids;
    for (const char* name : {"Uno", "Dos", "Tres"}) {
        ids.push_back(addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, name, "Paz"));
        openWindow(ids.back())->getStudy()->modified = true;
    }
    ASSERT_EQ(MainForm->studyWindows().size(), 3);
    const TraceSince trace;
    boxes.answer(Answer::No);     // the third
    boxes.answer(Answer::Cancel); // the second refuses

    EXPECT_FALSE(MainForm->close());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(MainForm->isVisible());
    const QList<TMDIChild*> left = MainForm->studyWindows();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0]->getStudy()->getId(), ids[0]);
    EXPECT_EQ(left[1]->getStudy()->getId(), ids[1]);
    EXPECT_TRUE(left[1]->getStudy()->modified);
    EXPECT_FALSE(MAPADatabase->isStudyOpen(ids[2]));
    EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Estudio cerrado Id:%1").arg(ids[2])});

    // Answered this time: both go, newest first, and the main window with them.
    boxes.clear();
    boxes.answer(Answer::No);
    boxes.answer(Answer::No);
    EXPECT_TRUE(MainForm->close());
    QApplication::processEvents();
    EXPECT_EQ(trace.written().mid(1), QStringList({QStringLiteral("Estudio cerrado Id:%1").arg(ids[1]),
                                                   QStringLiteral("Estudio cerrado Id:%1").arg(ids[0])}));
}

// Every view and chart of a study window watches the study while the window is open and stops when it
// closes: a study that outlives its window (here one the database does not hold, so closing the window
// does not release it) holds no observer afterwards, and its changes reach nothing that is gone.
TEST_F(MainWindowTest, AClosedStudyWindowLeavesItsStudyWithoutObservers)
{
    start();
    zuvo::test::ComputedStudy computed(readings(40, 36));
    TMAPAStudy& study = computed.study;
    study.setStudyDateTime("20130521103000");
    TXmlFileMAPAReportData reportData(zuvo::test::makeTempFolder(QStringLiteral("informe")) + QStringLiteral("/1.report"),
                                      true);
    study.setReportData(&reportData);
    MainForm->openStudyWindow(&study);
    TMDIChild* window = MainForm->activeStudyWindow();
    ASSERT_NE(window, nullptr);
    for (const char* view : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "report",
                             "tables", "data"}) {
        window->showView(QLatin1String(view));
        QApplication::processEvents();
    }
    // The eight views that show the study, the report view and each chart of them.
    EXPECT_GT(study.observers.size(), 9u);
    study.notifyDataChanged();

    EXPECT_TRUE(window->close());
    QApplication::processEvents();
    EXPECT_TRUE(MainForm->studyWindows().isEmpty());
    EXPECT_TRUE(study.observers.empty());
    study.notifyDataChanged();
    study.setSelectedTime(zuvo::test::readingTime(0, 12, 0));
}

} // namespace
