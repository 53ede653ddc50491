// The study commands: the open command's error levels, the new study, the study data and the
// report actions.
#include "tests/app/main/MainWindowFixture.h"

namespace {

using zuvo::test::TraceSince;
using zuvo::ui::Answer;

// Runs fn on the study-data dialog once a command shows it modally; the dialog is cancelled
// afterwards if fn left it open, so a failing test never hangs.
void whenStudyDataShows(const std::function<void(TFormStudyData&)>& fn)
{
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<TFormStudyData*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        ASSERT_NE(dialog, nullptr) << "the study-data dialog never showed";
        fn(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the study-data dialog stayed open";
            dialog->reject();
        }
    });
    timer->start(10);
}

// ---- Open command errors ------------------------------------------------------------------------

// The database with an open that fails with something that is no exception of the system's.
class ThrowingDatabase : public TRawFileMAPADatabase {
public:
    TMAPAStudy* openStudy(int) override { throw 42; }
};

TEST_F(MainWindowTest, TheOpenCommandReportsEachKindOfFailureAtItsLevel)
{
    start();
    const int single = addStudy(readings(1, 1));
    const int fewValid = addStudy(readings(40, 3));
    const int stillNew = addStudy(readings(12, 12), TMAPAStudy::NEW_STUDY);
    const int damaged = addStudy(readings(12, 12));
    {
        // One reading's systolic pressure is no number.
        QByteArray bytes = zuvo::test::readFileBytes(studyFile(damaged));
        const qsizetype at = bytes.indexOf("<ps>");
        ASSERT_GE(at, 0);
        bytes.insert(at + 4, "x");
        zuvo::test::writeFileBytes(studyFile(damaged), bytes);
    }
    const QString notYet = QStringLiteral("Esta función aún no está implementada.");

    {
        SCOPED_TRACE("a single reading");
        const TraceSince trace;
        openThroughDialog(single);
        EXPECT_EQ(MainForm->activeStudyWindow(), nullptr);
        EXPECT_TRUE(boxes.texts().isEmpty());
        EXPECT_FALSE(MAPADatabase->isStudyOpen(single));
        EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Click en fmain.Abrir estudio")});
    }
    {
        SCOPED_TRACE("three valid readings of forty");
        openThroughDialog(fewValid);
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("El estudio no contiene la cantidad mínima de mediciones válidas para el "
                                             "análisis. Revise la tabla de eventos para averiguar las causas o "
                                             "contáctese con el servicio técnico.")});
        ASSERT_NE(MainForm->activeStudyWindow(), nullptr);
        EXPECT_EQ(MainForm->activeStudyWindow()->getStudy()->getId(), fewValid);
        boxes.clear();
    }
    {
        SCOPED_TRACE("a study still new");
        const TraceSince trace;
        openThroughDialog(stillNew);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error al abrir estudio: ") + notYet});
        EXPECT_EQ(trace.written().value(1), QStringLiteral("Error al abrir estudio (1): ") + notYet);
        EXPECT_EQ(MainForm->studyWindows().size(), 1);
        boxes.clear();
    }
    {
        SCOPED_TRACE("readings that do not read");
        const TraceSince trace;
        openThroughDialog(damaged);
        // The user reads which file, in the interface language; the trace keeps the converter's text.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error al abrir estudio: El archivo del estudio %1 no se "
                                                            "puede leer: tiene un dato que no es válido.")
                                                 .arg(studyFile(damaged))});
        EXPECT_TRUE(trace.written().value(1).startsWith(QStringLiteral("Error al abrir estudio (2): '")))
            << trace.written().value(1).toStdString();
        EXPECT_EQ(MainForm->studyWindows().size(), 1);
        boxes.clear();
    }
    {
        SCOPED_TRACE("anything else");
        ASSERT_TRUE(MainForm->FormClose());
        QApplication::processEvents();
        delete MAPADatabase;
        MAPADatabase = new ThrowingDatabase;
        const TraceSince trace;
        openThroughDialog(single);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error no especificado al abrir estudio")});
        EXPECT_EQ(trace.written().value(1), QStringLiteral("Error no especificado al abrir estudio"));
    }
}

// ---- New study and study data -------------------------------------------------------------------

TEST_F(MainWindowTest, TheFirstNewStudySettlesTheSourceAndOpensTheWizardInTheSameClick)
{
    start();
    std::string source;
    MAPADatabase->readConfigString("acquisition/source", source);
    ASSERT_EQ(source, "");
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        bool wizard = false;
        std::string sourceWhenShown;
        whenStudyDataShows([&](TFormStudyData& dialog) {
            wizard = dialog.newStudy;
            MAPADatabase->readConfigString("acquisition/source", sourceWhenShown);
            dialog.reject();
        });
        MainForm->FileNew->trigger();
        EXPECT_TRUE(wizard);
        EXPECT_EQ(sourceWhenShown, "Memory card");
    }
    TMAPADatabase::StudyData row;
    EXPECT_FALSE(MAPADatabase->firstStudy(row));
}

// The save right after the creation fails (here once the study file is in place): nothing of the
// study stays, neither listed nor open with its readings.
TEST_F(MainWindowTest, ANewStudyWhoseFirstSaveFailsLeavesNothingBehind)
{
    start();
    static int studyFileSaves = 0;
    studyFileSaves = 0;
    setSavedFileHook([](const QString& path) {
        if (path.endsWith(QLatin1String(".mapa")) && ++studyFileSaves == 2)
            throw EFCreateError("No queda espacio en el dispositivo");
    });
    TMAPADatabase::PatientData patient;
    patient.surname = "Sosa";
    TMAPADatabase::StudyData data;
    EXPECT_THROW(MainForm->storeNewStudy(data, patient, zuvo::test::makeSignal(readings(12, 12))), EFCreateError);
    setSavedFileHook(nullptr);
    EXPECT_EQ(studyFileSaves, 2);
    TMAPADatabase::StudyData row;
    EXPECT_FALSE(MAPADatabase->firstStudy(row));
    EXPECT_FALSE(MAPADatabase->findPatient(data.id, patient));
    EXPECT_FALSE(MAPADatabase->isStudyOpen(data.id));
    EXPECT_EQ(QDir(dataFolderPath()).entryList({QStringLiteral("0*")}, QDir::Files), QStringList());
}

TEST_F(MainWindowTest, ANewStudyIsStoredWholeAndShownOnlyWhenAsked)
{
    start();
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        TMAPADatabase::PatientData patient;
        patient.name = "Luis";
        patient.surname = "Sosa";
        TMAPADatabase::StudyData data;
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        data.recordingDateTime = "20240310100000";
        boxes.answer(answer);
        MainForm->storeNewStudy(data, patient, zuvo::test::makeSignal(readings(12, 12)));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("¿Desea visualizar el estudio ahora?")});
        boxes.clear();

        const int id = data.id;
        EXPECT_EQ(patient.id, id);
        for (const QString& file : {QStringLiteral("STUDIES"), QStringLiteral("PATIENTS"),
                                    QStringLiteral("%1.mapa").arg(id, 8, 10, QLatin1Char('0')),
                                    QStringLiteral("%1.report").arg(id, 8, 10, QLatin1Char('0'))})
            EXPECT_TRUE(QFile::exists(dataFolderPath() + file)) << file.toStdString();
        EXPECT_EQ(data.studyDateTime.size(), 14u);
        if (answer == Answer::No) {
            EXPECT_EQ(MainForm->activeStudyWindow(), nullptr);
            EXPECT_FALSE(MAPADatabase->isStudyOpen(id));
            // Stored as acquired: the open command shows it.
            openThroughDialog(id);
        }
        TMDIChild* window = MainForm->activeStudyWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getStudy()->getId(), id);
        EXPECT_EQ(window->getStudy()->getStatus(), TMAPAStudy::ACQUIRED_STUDY);
        EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Estudio: Luis Sosa - ")));
        window->close();
        QApplication::processEvents();
    }
}

TEST_F(MainWindowTest, StudyDataOnItsParametersPageRecomputesTheStudyAndSavesIt)
{
    start();
    // Readings from 10:00 to 12:45, all awake until the asleep period starts at 11:00.
    const int id = addStudy(readings(12, 12));
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    TMAPAStudy* study = window->getStudy();
    ASSERT_EQ(study->asleepAnalyzer->validCount, 0);

    QWidget* page = nullptr;
    whenStudyDataShows([&page](TFormStudyData& dialog) {
        page = dialog.PageControl1->currentWidget() == dialog.tsData ? dialog.tsData : nullptr;
        dialog.FraConfig1->dtpAsleepInit->setTimeOfDay(EncodeTime(11, 0, 0, 0));
        dialog.btOK->click();
    });
    const TraceSince trace;
    MainForm->StudyData->trigger();
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(trace.written().value(0), QStringLiteral("Click en fmain.Datos del estudio"));
    EXPECT_EQ(study->getSleepTime(), "11:00");
    EXPECT_GT(study->asleepAnalyzer->validCount, 0);
    EXPECT_EQ(study->asleepAnalyzer->validCount + study->awakeAnalyzer->validCount, 12);
    EXPECT_EQ(study->getProperty("patient/name"), "Ana");
    EXPECT_TRUE(zuvo::test::readFileBytes(studyFile(id)).contains("11:00"));

    // The study's own data opens on the other page; cancelled, nothing changes.
    whenStudyDataShows([&page](TFormStudyData& dialog) {
        page = dialog.PageControl1->currentWidget() == dialog.tsDemo ? dialog.tsDemo : nullptr;
        dialog.reject();
    });
    MainForm->StudyDemo->trigger();
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(study->getSleepTime(), "11:00");
}

// The wizard's known-patient button picks the study in the main window's own open-study dialog.
TEST_F(MainWindowTest, TheWizardPicksAKnownPatientThroughTheOpenStudyDialog)
{
    start();
    const int id = addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, "Eva", "Rey");
    QString surname;
    QString name;
    whenStudyDataShows([&](TFormStudyData& dialog) {
        QTimer::singleShot(0, [id] {
            auto* open = qobject_cast<TFormOpenStudy*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open, &MainForm->openStudyDialog());
            open->selectedStudyId = id;
            open->accept();
        });
        dialog.SpeedButton3->click();
        surname = dialog.edSurname->text();
        name = dialog.edName->text();
        dialog.reject();
    });
    MainForm->FileNew->trigger();
    EXPECT_EQ(surname, QStringLiteral("Rey"));
    EXPECT_EQ(name, QStringLiteral("Eva"));
}

TEST_F(MainWindowTest, SavingTheReportShowsTheReportViewFirstAndBuildsItOnlyThen)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    zuvo::test::ScriptedChoosers choosers;
    choosers.answerFile(std::nullopt);
    choosers.answerFile(std::nullopt);

    MainForm->FileSaveReport->trigger();
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("report")));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("tables")));
    ASSERT_EQ(choosers.calls().size(), 1);
    const ReportTemplate* built = window->reportFrame->report;
    ASSERT_NE(built, nullptr);

    MainForm->FileSaveReport->trigger();
    EXPECT_EQ(choosers.calls().size(), 2);
    EXPECT_EQ(window->reportFrame->report, built);
}

} // namespace
