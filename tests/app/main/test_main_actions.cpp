// The main window's actions as study windows come and go, and the study window's views.
#include "tests/app/main/MainWindowFixture.h"

namespace {

using zuvo::test::TraceSince;

// ---- Actions ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, StudyActionsFollowTheActiveStudyWindow)
{
    // start() makes the forms, shows the main window and runs one update pass, so every action's
    // enabled state is already settled when it is read below.
    start();
    // readings(12, 12) gives twelve good readings, from 10:00 (i = 0) to 12:45 (i = 11: hour 10 +
    // 11/4 = 12, minute (11 % 4) * 15 = 45).
    const int id = addStudy(readings(12, 12));
    // Collects the names of the enabled actions, so a failure shows which actions differ rather
    // than just a count.
    auto enabled = [](std::initializer_list<QAction*> actions) {
        QStringList on;
        for (const QAction* action : actions)
            if (action->isEnabled())
                on << action->objectName();
        return on;
    };
    // The study actions need an active study window; the alwaysOn ones do not depend on one; the
    // alwaysOff ones stay disabled either way.
    const auto studyActions = {MainForm->FileClose, MainForm->FileSaveReport, MainForm->FilePrintReport,
                               MainForm->StudyDemo, MainForm->StudyData, MainForm->ShowGraphics,
                               MainForm->ShowCurves, MainForm->ShowTables, MainForm->ShowHistograms,
                               MainForm->ShowData, MainForm->ShowConclusion, MainForm->ShowDispersion,
                               MainForm->ShowCosinor, MainForm->ShowReport, MainForm->ActionNextView,
                               MainForm->ActionPreviousView};
    const auto alwaysOn = {MainForm->FileNew, MainForm->FileOpen, MainForm->FileOrganizer, MainForm->FileImport,
                           MainForm->FileExit, MainForm->ConfigAnalysis, MainForm->ConfigInstitutionData,
                           MainForm->ConfigLanguage, MainForm->UtilClearRecorder, MainForm->HelpContents,
                           MainForm->HelpAbout, MainForm->B1, MainForm->ActionShowToolbar};
    const auto alwaysOff = {MainForm->StudyUpdateResults, MainForm->HelpIndex};

    EXPECT_EQ(enabled(studyActions), QStringList());
    EXPECT_EQ(enabled(alwaysOn).size(), static_cast<qsizetype>(alwaysOn.size()));
    EXPECT_FALSE(MainForm->Update->isEnabled());
    EXPECT_FALSE(MainForm->FrameHome->isHidden());

    // openWindow recalculates the study, opens its window and runs the update pass itself, so the
    // states can be checked straight away.
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(enabled(studyActions).size(), static_cast<qsizetype>(studyActions.size()));
    EXPECT_EQ(enabled(alwaysOff), QStringList());
    EXPECT_TRUE(MainForm->FrameHome->isHidden());
    EXPECT_TRUE(MainForm->ShowGraphics->isChecked());
    EXPECT_TRUE(MainForm->ShowTables->isChecked());
    EXPECT_FALSE(MainForm->ShowData->isChecked());
    EXPECT_FALSE(MainForm->Update->isEnabled());
    // Marking the study modified does not change any action by itself; Update becomes enabled only
    // at the next updateAll pass.
    window->getStudy()->modified = true;
    zuvo::ui::ActionList::updateAll();
    EXPECT_TRUE(MainForm->Update->isEnabled());

    // Saving clears the mark without asking.
    const TraceSince trace;
    MainForm->Update->trigger();
    EXPECT_FALSE(window->getStudy()->modified);
    EXPECT_FALSE(MainForm->Update->isEnabled());
    EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Modificaciones guardadas")});

    MainForm->FileClose->trigger();
    // Events are processed so that the closing window is gone before activeStudyWindow is asked.
    QApplication::processEvents();
    EXPECT_EQ(MainForm->activeStudyWindow(), nullptr);
    EXPECT_EQ(enabled(studyActions), QStringList());
    EXPECT_FALSE(MainForm->FrameHome->isHidden());
}

TEST_F(MainWindowTest, ViewActionsToggleAndCycleTheViews)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    // Lists the visible views in this fixed order, so the expected lists follow it whatever order
    // the views were shown in.
    auto shown = [window] {
        QStringList views;
        for (const char* name : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "report",
                                 "tables", "data"})
            if (window->isViewVisible(QLatin1String(name)))
                views << QLatin1String(name);
        return views;
    };
    EXPECT_EQ(shown(), QStringList({"graphics", "tables"}));

    // Next replaces graphics with curves and leaves tables as they were; tables sit outside the
    // cycle, as the check at 486 also shows.
    MainForm->ActionNextView->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables"}));
    MainForm->ShowData->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables", "data"}));
    EXPECT_TRUE(MainForm->ShowData->isChecked());
    MainForm->ShowData->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables"}));

    // The report takes the whole window; hiding it leaves the window empty.
    MainForm->ShowReport->trigger();
    EXPECT_EQ(shown(), QStringList({"report"}));
    // From the report, next wraps round to graphics and previous comes back to the report, so the
    // report ends the cycle and graphics starts it.
    MainForm->ActionNextView->trigger();
    EXPECT_EQ(shown(), QStringList({"graphics"}));
    MainForm->ActionPreviousView->trigger();
    EXPECT_EQ(shown(), QStringList({"report"}));
    MainForm->ShowReport->trigger();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_FALSE(MainForm->ShowReport->isChecked());

    // With none of the cycle shown, next starts at the graphics and previous at the report.
    MainForm->ShowTables->trigger();
    EXPECT_EQ(shown(), QStringList({"tables"}));
    MainForm->ActionNextView->trigger();
    EXPECT_EQ(shown(), QStringList({"graphics", "tables"}));
    MainForm->ShowGraphics->trigger();
    EXPECT_EQ(shown(), QStringList({"tables"}));
    MainForm->ActionPreviousView->trigger();
    EXPECT_EQ(shown(), QStringList({"report"}));
}

// ---- Study window -------------------------------------------------------------------------------

TEST_F(MainWindowTest, StudyWindowShowsAndHidesItsBandsByViewName)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    // The averages band is showing, yet "averages" is no view name; it is hidden through the
    // tables view's sbAverages button instead.
    EXPECT_FALSE(window->averagesFrame->isHidden());
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("averages")));
    window->tablesFrame->sbAverages->click();
    EXPECT_TRUE(window->averagesFrame->isHidden());

    window->showView(QStringLiteral("data"));
    EXPECT_FALSE(window->splitterInfo->isHidden());
    // Hiding the data view hides both the splitter and the information panel.
    window->hideView(QStringLiteral("data"));
    EXPECT_TRUE(window->splitterInfo->isHidden());
    EXPECT_TRUE(window->panelInfo->isHidden());

    window->showView(QStringLiteral("report"));
    EXPECT_TRUE(window->panelData->isHidden());
    // Showing the tables after the report leaves the report visible, so both are shown together.
    window->showView(QStringLiteral("tables"));
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("report")));
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("tables")));

    window->showView(QStringLiteral("graphics"));
    // Only graphics was shown, yet the test expects it to be hidden after the cosinor is hidden.
    window->hideView(QStringLiteral("cosinor"));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("graphics")));
    // A name of no view empties the view area.
    window->showView(QStringLiteral("averages"));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("graphics")));
    EXPECT_FALSE(window->panelView->isHidden());

    // The window is restored and resized so that the data panel's height can be compared with a
    // fixed number of pixels.
    window->showNormal();
    window->resize(700, 600);
    QApplication::processEvents();
    EXPECT_EQ(window->panelData->height(), 198);
}

// A picture of one colour only: nothing was drawn on it.
bool blank(const QImage& picture)
{
    // A null picture counts as blank.
    if (picture.isNull())
        return true;
    // Converted first so that pixel() compares values in one format, whatever the source format
    // is.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

TEST_F(MainWindowTest, EveryViewsChartsAreDrawnWhenTheyFirstAppear)
{
    start();
    // Sized so that the trend chart's paint box comes out wider than the 300 pixels checked below.
    MainForm->resize(1100, 750);
    TMDIChild* window = openWindow(addStudy(readings(40, 40)));
    ASSERT_NE(window, nullptr);
    // Lets the charts lay out and paint before their pictures are taken.
    QApplication::processEvents();

    // The trend chart, shown as the window opens, on screen as well as in its bitmap.
    TMAPAGraphic* graphic = window->graphsFrame->graphic;
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->isVisible());
    EXPECT_GT(graphic->paintBox()->width(), 300);
    // The chart's bitmap, the grabbed view panel and the grabbed paint box must each hold more
    // than one colour.
    EXPECT_FALSE(blank(graphic->bitmap()));
    EXPECT_FALSE(blank(window->panelView->grab().toImage()));
    EXPECT_FALSE(blank(graphic->paintBox()->grab().toImage()));

    struct View {
        const char* name;
        std::vector<ChartPanel*> charts;
    };
    // Copies any container of chart pointers into a vector of ChartPanel*, converting each
    // element.
    const auto all = [](const auto& charts) { return std::vector<ChartPanel*>(charts.begin(), charts.end()); };
    const View views[] = {
        {"curves", all(window->curvesFrame->curves)},
        {"cosinor", {window->cosinorFrame->seriesGraphic, window->cosinorFrame->cosinorGraphic}},
        {"dispersion", all(window->dotsFrame->graphics)},
        {"histograms", all(window->histogramsFrame->graphics)},
    };
    // Each view is shown and events are processed before its charts are checked; an ASSERT on a
    // null chart stops the whole test there.
    for (const View& view : views) {
        window->showView(QString::fromLatin1(view.name));
        QApplication::processEvents();
        for (ChartPanel* chart : view.charts) {
            ASSERT_NE(chart, nullptr) << view.name;
            EXPECT_TRUE(chart->isVisible()) << view.name << " " << chart->objectName().toStdString();
            EXPECT_FALSE(blank(chart->bitmap())) << view.name << " " << chart->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, OpeningAStudyGivesItsWindowTheStudyInTheViewsOrder)
{
    start();
    const int id = addStudy(readings(40, 40), TMAPAStudy::ACQUIRED_STUDY, "Ana", "Gomez");
    const TraceSince trace;
    // A zero-delay timer answers the open dialog once the command's modal loop is running; the
    // trigger returns after that accept.
    openThroughDialog(id);

    TMDIChild* window = MainForm->activeStudyWindow();
    ASSERT_NE(window, nullptr);
    // The boxes' texts are joined into the failure message, so any unexpected box can be read.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    TMAPAStudy* study = window->getStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getId(), id);
    EXPECT_TRUE(MAPADatabase->isStudyOpen(id));
    // The date in the title comes from addStudy's study date "20130521103000".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Estudio: Ana Gomez - 21/05/2013"));
    EXPECT_TRUE(window->isMaximized());
    ASSERT_NE(study->completeAnalyzer, nullptr);

    // The views that watch the study registered in the window's order; the others keep it.
    QStringList order;
    // typeid names are implementation-defined, so the pattern is searched for inside the name
    // rather than matched against all of it; the regex is static and built only once.
    static const QRegularExpression viewObserver(QStringLiteral("TFrame(\\w+)MAPAStudyObserver"));
    for (IMAPAStudyObserver* observer : study->observers) {
        const QRegularExpressionMatch match = viewObserver.match(QString::fromLatin1(typeid(*observer).name()));
        if (match.hasMatch())
            order << match.captured(1);
    }
    EXPECT_EQ(order, QStringList({"Tables", "Averages", "Graphs", "Curves", "Cosinor", "Data", "Dots", "Histograms"}));
    // The conclusion and report frames hold the study directly instead of registering as
    // observers.
    EXPECT_EQ(window->conclusionFrame->study, study);
    EXPECT_EQ(window->reportFrame->study, study);

    // The views write lines of their own in between.
    const QStringList lines = trace.written();
    // Only the first and last lines are compared, because the views write lines of their own in
    // between.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Click en fmain.Abrir estudio"));
    EXPECT_EQ(lines.last(), QStringLiteral("Estudio abierto Id:%1").arg(id));
}

} // namespace
