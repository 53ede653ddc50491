// The main window's suites: a fresh data folder with Spanish texts, the start-up forms made on demand,
// scripted message boxes.
#pragma once

#include "app/main/Startup.h"
#include "app/main/fAbout.h"
#include "app/settings/fAcquire.h"
#include "app/settings/fAuxConfig.h"
#include "app/study/fChildWin.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/PreparedReport.h"
#include "app/settings/fClearRecorder.h"
#include "app/settings/fConfig.h"
#include "app/settings/fConnectRecorder.h"
#include "app/studies/fImport.h"
#include "app/settings/fInstitutionDataConfig.h"
#include "app/studies/fLanguageConfig.h"
#include "app/main/fMain.h"
#include "app/studies/fOpenStudy.h"
#include "app/studies/fPatientData.h"
#include "app/studies/fPatientList.h"
#include "app/study/fRecordData.h"
#include "app/studies/fStudyData.h"
#include "app/studies/fStudyOrganizer.h"
#include "app/settings/frConfig.h"
#include "app/study/frAverages.h"
#include "app/study/frData.h"
#include "app/study/frCosinor.h"
#include "app/study/frCurves.h"
#include "app/study/frDots.h"
#include "app/study/frGraphs.h"
#include "app/study/frHistograms.h"
#include "app/main/frHome.h"
#include "app/study/frTables.h"
#include "charts/ChartPanel.h"
#include "charts/CosinorGraphic.h"
#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "charts/MAPAGraphic.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/SaveFile.h"
#include "platform/draw/Color.h"
#include "platform/report/ReportPreview.h"
#include "platform/core/I18n.h"
#include "platform/draw/Canvas.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/WindowSettings.h"
#include "report/fPhraseEdit.h"
#include "report/fReportDataEditor.h"
#include "report/fReportOptions.h"
#include "report/fReportProgress.h"
#include "report/frConclusionView.h"
#include "report/frReport.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QCommandLinkButton>
#include <QTest>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPainter>
#include <QScreen>
#include <QRegularExpression>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <functional>
#include <typeinfo>
#include <vector>

// Failures print texts, not characters.

// Failures print texts, not characters.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Readings one quarter-hour apart from 10:00; `valid` of them good, the rest recorder errors.
inline std::vector<zuvo::test::Reading> readings(int count, int valid)
{
    std::vector<zuvo::test::Reading> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({0, 10 + i / 4, (i % 4) * 15, 120 + i % 7, 80 - i % 5, 70, i < valid ? 0 : 1});
    return rows;
}

// Every dialog a command makes, made as it makes it (the open-study dialog and the organizer are the
// main window's own).
inline std::vector<std::unique_ptr<QDialog>> everyCommandsDialog()
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.emplace_back(new TFormStudyData(MainForm, false));
    auto* config = new TFormConfig(MainForm);
    config->FraConfig1->PageControl1->setCurrentWidget(config->FraConfig1->tsValues);
    dialogs.emplace_back(config);
    dialogs.emplace_back(new TFormRecordData(MainForm));
    dialogs.emplace_back(new TFormPatientList(MainForm));
    dialogs.emplace_back(new TFormPatientData(MainForm));
    dialogs.emplace_back(new TFormAuxConfig(MainForm, QString(), nullptr));
    dialogs.emplace_back(new TFormLanguageConfig(MainForm));
    dialogs.emplace_back(new TFormImport(MainForm));
    dialogs.emplace_back(new TFormConnectRecorder(MainForm));
    dialogs.emplace_back(new TFormInstitutionDataConfig(MainForm));
    dialogs.emplace_back(new TFormClearRecorder(MainForm));
    dialogs.emplace_back(new TAboutBox(MainForm));
    dialogs.emplace_back(new TFormReportOptions(MainForm));
    dialogs.emplace_back(new TFormReportDataEditor(MainForm));
    dialogs.emplace_back(new TFormPhraseEdit(MainForm));
    return dialogs;
}

// Runs fn on a dialog of that class once a command shows it modally; the dialog is cancelled
// afterwards if fn left it open, so a failing test never hangs.
template <class Dialog>
void whenShown(const std::function<void(Dialog&)>& fn)
{
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        ASSERT_NE(dialog, nullptr) << Dialog::staticMetaObject.className() << " never showed";
        fn(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << Dialog::staticMetaObject.className() << " stayed open";
            dialog->reject();
        }
    });
    timer->start(10);
}

inline void whenStudyDataShows(const std::function<void(TFormStudyData&)>& fn)
{
    whenShown<TFormStudyData>(fn);
}

// The report view's pages once its preparation has laid out the last, between events as in the program.
inline const PreparedReport& wholeReport(TFrameReport* view)
{
    for (int round = 0; view->isPreparing() && round < 1000; ++round)
        QApplication::processEvents();
    EXPECT_FALSE(view->isPreparing());
    return view->frxPreview1->report();
}

// The start-up forms in a fresh data folder, Spanish texts, scripted message boxes.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("es");
        {
            // The main window speaks the configured language, whatever the test run's own.
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", "es");
        }
        // The trace opens its file only when configured before its first line.
        const zuvo::test::TraceSince configured;
        // Only the whole run's own test ends the message loop with the last window.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }

    void start()
    {
        createForms();
        MainForm->show();
        zuvo::ui::ActionList::updateAll();
    }

    // A study stored as the new-study command stores it, with readings and a study date of
    // 21 May 2013; released afterwards, as after its window closed.
    int addStudy(const std::vector<zuvo::test::Reading>& rows, int status = TMAPAStudy::ACQUIRED_STUDY,
                 const char* name = "Ana", const char* surname = "Gomez")
    {
        TMAPADatabase::PatientData patient;
        patient.name = name;
        patient.surname = surname;
        TMAPADatabase::StudyData data;
        data.studyDateTime = "20130521103000";
        data.recordingDateTime = "20130521100000";
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        data.awakePS = "135";
        data.awakePD = "85";
        data.asleepPS = "120";
        data.asleepPD = "70";
        TMAPAStudy* study = MAPADatabase->createStudy(data, patient, zuvo::test::makeSignal(rows).release());
        study->setStatus(status);
        MAPADatabase->saveStudy(study);
        const int id = study->getId();
        MAPADatabase->closeStudy(study);
        return id;
    }

    // Runs the open command with the open dialog answering the study id.
    void openThroughDialog(int id)
    {
        QTimer::singleShot(0, [id] {
            TFormOpenStudy& dialog = MainForm->openStudyDialog();
            dialog.selectedStudyId = id;
            dialog.accept();
        });
        MainForm->FileOpen->trigger();
    }

    TMDIChild* openWindow(int id)
    {
        TMAPAStudy* study = MAPADatabase->openStudy(id);
        MainForm->recalculateStudy(study);
        MainForm->openStudyWindow(study);
        zuvo::ui::ActionList::updateAll();
        return MainForm->activeStudyWindow();
    }

    QString studyFile(int id) const
    {
        return static_cast<TRawFileMAPADatabase*>(MAPADatabase)->studyFilePath(id, QStringLiteral("mapa"));
    }

    zuvo::test::ScriptedMessages boxes;
};
