// The program's frame: start-up and its forms, the single running copy, the main window's actions,
// the study window with its views, the open command with its error levels, and the closing of study
// windows with the save question.
#include "app/main/Startup.h"
#include "app/main/fAbout.h"
#include "app/settings/fAcquire.h"
#include "app/settings/fAuxConfig.h"
#include "app/study/fChildWin.h"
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
#include "charts/CosinorGraphic.h"
#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "charts/MAPAGraphic.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAStudy.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/SaveFile.h"
#include "platform/core/I18n.h"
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
#include <QAbstractItemView>
#include <QGroupBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QSplitterHandle>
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
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using zuvo::test::Reading;
using zuvo::test::TraceSince;
using zuvo::ui::Answer;

// A runtime folder of the test's own for the single-instance lock.
void useOwnRuntimeFolder()
{
    // The XDG base-directory rules expect a runtime folder that only its owner can read, so the
    // folder is narrowed to 0700 before the environment names it.
    const QString runtime = zuvo::test::makeTempFolder(QStringLiteral("run"));
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    // The variable is set on this process's environment, so later single-instance checks here read
    // this folder and not a real session's, and so does any child that inherits the environment.
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

// Readings one quarter-hour apart from 10:00; `valid` of them good, the rest recorder errors.
std::vector<Reading> readings(int count, int valid)
{
    // Each reading takes its time from its index: index 5 falls at 10 + 5/4 = 11 hours and (5 % 4)
    // * 15 = 15 minutes, with values 125 and 80. The last field is 0 for the first `valid`
    // readings and 1 after them.
    std::vector<Reading> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({0, 10 + i / 4, (i % 4) * 15, 120 + i % 7, 80 - i % 5, 70, i < valid ? 0 : 1});
    // Twelve readings run from 10:00 to 12:45 and forty run to 19:45; later tests count on these
    // spans.
    return rows;
}

// Runs fn on the study-data dialog once a command shows it modally; the dialog is cancelled
// afterwards if fn left it open, so a failing test never hangs.
void whenStudyDataShows(const std::function<void(TFormStudyData&)>& fn)
{
    // The command shows the dialog through a modal loop that blocks the caller, so the test can
    // reach the dialog only from a timer that fires inside that loop; the timer must therefore be
    // started before the command is triggered.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    // The lambda captures both pointers by value, so each firing sees the same timer and stopwatch
    // until they are released.
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<TFormStudyData*>(QApplication::activeModalWidget());
        // Until a study-data dialog is the active modal widget, the timer keeps polling every 10
        // ms, for at most 5000 ms.
        if (!dialog && waited->elapsed() < 5000)
            return;
        // The timer stops before fn runs, so fn runs at most once even if it takes longer than one
        // tick.
        timer->stop();
        // The deletion is deferred to the event loop because this code runs inside the timer's own
        // timeout emission.
        timer->deleteLater();
        delete waited;
        // ASSERT only leaves this lambda, not the test, but it keeps fn from ever receiving a null
        // dialog.
        ASSERT_NE(dialog, nullptr) << "the study-data dialog never showed";
        fn(*dialog);
        // Rejecting ends the modal loop, so the command returns and the test goes on even when fn
        // left the dialog open.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the study-data dialog stayed open";
            dialog->reject();
        }
    });
    // With a 10 ms interval, the 5000 ms limit allows about five hundred checks before the timer
    // gives up.
    timer->start(10);
}

// The start-up forms in a fresh data folder, Spanish texts, scripted message boxes.
class MainWindowTest : public ::testing::Test {
protected:
    // Every test begins with Spanish texts and Spanish stored as the interface language, so the
    // expected captions and messages below are Spanish unless a test stores another language.
    void SetUp() override
    {
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("es");
        {
            // The main window speaks the configured language, whatever the test run's own.
            TRawFileMAPADatabase settings;
            // The braces end this database before any test makes its forms; a database still alive
            // on the same folder holds the data folder's lock, as the in-use test shows.
            settings.writeConfigString("language/application", "es");
        }
        // The trace opens its file only when configured before its first line.
        const TraceSince configured;
        // Only the whole run's own test ends the message loop with the last window.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The forms go first, then the database. The pointer is reset so the next start-up, and checks
    // that expect no database, find none. Deleting a database that a test already deleted and
    // reset is harmless, because deleting nullptr does nothing.
    void TearDown() override
    {
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }

    // Action states are refreshed once by hand, so checks made right after start-up see the
    // enabled flags the current windows call for.
    void start()
    {
        createForms();
        MainForm->show();
        zuvo::ui::ActionList::updateAll();
    }

    // A study stored as the new-study command stores it, with readings and a study date of
    // 21 May 2013; released afterwards, as after its window closed.
    int addStudy(const std::vector<Reading>& rows, int status = TMAPAStudy::ACQUIRED_STUDY,
                 const char* name = "Ana", const char* surname = "Gomez")
    {
        // The patient is added before the study is created, in the same order the new-study
        // command uses.
        TMAPADatabase::PatientData patient;
        patient.name = name;
        patient.surname = surname;
        MAPADatabase->addPatient(patient);
        TMAPADatabase::StudyData data;
        // The date-time fields use fourteen digits, year through seconds; 20130521103000 is what
        // later shows as 21/05/2013 in the window title.
        data.studyDateTime = "20130521103000";
        data.recordingDateTime = "20130521100000";
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        data.awakePS = "135";
        data.awakePD = "85";
        data.asleepPS = "120";
        data.asleepPD = "70";
        // The signal made from the rows is released to createStudy, and the study holds it from
        // then on.
        TMAPAStudy* study = MAPADatabase->createStudy(data, zuvo::test::makeSignal(rows).release());
        // The status is set before the save, so the stored file carries it; a NEW_STUDY status
        // makes the open command fail later.
        study->setStatus(status);
        MAPADatabase->saveStudy(study);
        const int id = study->getId();
        // Closing releases the study, so later opens load it back from the stored files rather
        // than reusing this object.
        MAPADatabase->closeStudy(study);
        return id;
    }

    // Runs the open command with the open dialog answering the study id.
    void openThroughDialog(int id)
    {
        // The zero-delay call is queued before the trigger and runs inside the open dialog's modal
        // loop. It chooses the study and accepts, as a user would.
        QTimer::singleShot(0, [id] {
            FormOpenStudy->selectedStudyId = id;
            FormOpenStudy->accept();
        });
        // When trigger returns, the command has finished, so callers can check windows, boxes and
        // trace at once.
        MainForm->FileOpen->trigger();
    }

    // This opens a window without the open dialog: load, recalculate, then show. The window is
    // returned as the active one, which is the window just opened.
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
        // The cast relies on the live database being the raw-file kind or derived from it, as
        // ThrowingDatabase is.
        return static_cast<TRawFileMAPADatabase*>(MAPADatabase)->studyFilePath(id, QStringLiteral("mapa"));
    }

    // Message boxes during a test are answered from a queue filled with answer() and recorded for
    // texts() and shown(); clear() empties the record between steps.
    zuvo::test::ScriptedMessages boxes;
};

// Separators become "-", so a menu or toolbar layout compares as one list of names, dividers
// included.
QStringList actionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// ---- Start-up -----------------------------------------------------------------------------------

TEST_F(MainWindowTest, StartUpMakesTheDatabaseThenEveryDialogOwnedByTheMainWindowInOrder)
{
    // createForms alone makes the database and the main window with its dialogs; nothing is shown
    // here.
    createForms();
    ASSERT_NE(MAPADatabase, nullptr);
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Tessamond ZUVO"));

    // Children keep their creation order; each dialog is the one its program-wide pointer holds.
    QStringList made;
    QList<const QObject*> dialogs;
    // Qt keeps an object's children in the order they were added, so this list gives the creation
    // order of the dialogs.
    for (const QObject* child : MainForm->children())
        if (qobject_cast<const QDialog*>(child)) {
            made << child->metaObject()->className();
            dialogs << child;
        }
    // The expected order lists the dialogs from the organizer through the phrase editor, as the
    // main window creates them.
    const QStringList expected = {"TFormStudyOrganizer", "TFormStudyData", "TFormReportOptions",
                                  "TFormReportDataEditor", "TFormRecordData", "TFormPatientList", "TFormPatientData",
                                  "TFormOpenStudy", "TFormLanguageConfig", "TFormImport", "TFormConnectRecorder",
                                  "TFormConfig", "TFormClearRecorder", "TFormAuxConfig", "TFormAcquire", "TAboutBox",
                                  "TFormInstitutionDataConfig", "TFormReportProgress", "TFormPhraseEdit"};
    EXPECT_EQ(made, expected);
    const QList<const QObject*> pointers = {FormStudyOrganizer, FormStudyData, FormReportOptions,
                                            FormReportDataEditor, FormRecordData, FormPatientList, FormPatientData,
                                            FormOpenStudy, FormLanguageConfig, FormImport, FormConnectRecorder,
                                            FormConfig, FormClearRecorder, FormAuxConfig, FormAcquire, AboutBox,
                                            FormInstitutionDataConfig, FormReportProgress, FormPhraseEdit};
    // Comparing pointers, not only class names, shows that each global holds the very dialog the
    // main window owns.
    EXPECT_EQ(dialogs, pointers);
    EXPECT_EQ(FormOpenStudy->parent(), MainForm);
    EXPECT_EQ(AboutBox->parent(), MainForm);

    EXPECT_EQ(AboutBox->windowTitle(), QStringLiteral("Acerca de..."));
    // Its labels are made when it first shows.
    AboutBox->show();
    EXPECT_EQ(AboutBox->ApplicationName->text(), QStringLiteral("Tessamond ZUVO"));
    EXPECT_EQ(AboutBox->ProductVersion->text(),
              QStringLiteral("versión %1 (%2)")
                  .arg(QString::fromStdString(getVersionInfoString("ProductVersion")),
                       QString::fromStdString(getVersionInfoString("FileVersion"))));
    AboutBox->hide();
    // The product version must be non-empty, while the company entry is expected to be empty.
    EXPECT_FALSE(getVersionInfoString("ProductVersion").empty());
    EXPECT_EQ(getVersionInfoString("CompanyName"), "");

    EXPECT_EQ(MainForm->FrameHome->sLabel1->text(), QStringLiteral("Tessamond ZUVO"));
    EXPECT_EQ(MainForm->FrameHome->sLabel2->text(), QStringLiteral("Sistema de Monitoreo ambulatorio de la presión arterial "));
    // The help path ends with the Spanish manual's name in the locale folder, since Spanish is the
    // stored language.
    EXPECT_TRUE(MainForm->helpFile.endsWith(QStringLiteral("/locale/TessamondMAPA.pdf"))) << MainForm->helpFile.toStdString();

    // The toolbar groups the chart views, then tables and data, then the study and report actions,
    // with separators between the groups.
    EXPECT_EQ(actionNames(MainForm->sPanel1->actions()),
              QStringList({"ShowGraphics", "ShowCurves", "ShowHistograms", "ShowDispersion", "ShowCosinor",
                           "ShowConclusion", "-", "ShowTables", "ShowData", "-", "StudyDemo", "ShowReport", "Update"}));
    QStringList menus;
    for (const QAction* menu : MainForm->MainMenu1->actions())
        menus << menu->text() + QLatin1Char(':') + actionNames(menu->menu()->actions()).join(QLatin1Char(','));
    EXPECT_EQ(menus, QStringList({
                         "&Archivo:FileNew,FileOpen,FileClose,-,FileSaveReport,FilePrintReport,-,FileOrganizer,"
                         "FileImport,-,FileExit",
                         "&Estudio:StudyDemo,StudyData,StudyUpdateResults",
                         "&Ver:ShowGraphics,ShowCurves,ShowTables,ShowHistograms,ShowData,ShowConclusion,-,"
                         "ActionNextView,ActionPreviousView,-,ShowReport,-,ActionShowToolbar",
                         "&Configurar:ConfigAnalysis,ConfigInstitutionData,ConfigLanguage",
                         "&Utilidades:UtilClearRecorder",
                         "A&yuda:HelpContents,B1,HelpIndex,HelpAbout",
                     }));
    // The tooltip and status tip of an action are checked separately, since each is translated on
    // its own.
    EXPECT_EQ(MainForm->FileNew->toolTip(), QStringLiteral("Nuevo estudio"));
    EXPECT_EQ(MainForm->FileNew->statusTip(), QStringLiteral("Crea un nuevo estudio a partir de una grabación"));
    EXPECT_EQ(MainForm->FileImport->statusTip(), QStringLiteral("Importar grabación de Tessamond ZUVO"));
}

// The dialogs made at start-up whose controls nothing reads before they show make them only when
// shown: they cost start-up nothing, and still show whole, translated like the others, and look as
// the same dialog made at once.
TEST_F(MainWindowTest, DialogsMadeAtStartUpMakeTheirControlsWhenFirstShown)
{
    // Both languages run in one test, and each builds its own forms from scratch, so the deferred
    // making of controls is checked in each language.
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        // Only the Spanish run compares titles with the table, which holds Spanish titles.
        const bool spanish = std::strcmp(language, "es") == 0;
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        // The language stored just before this call decides which language these forms speak.
        createForms();
        // The same dialog, made at once.
        const auto made = [](auto* dialog) {
            using Dialog = std::remove_pointer_t<decltype(dialog)>;
            // The inner lambda captures nothing; it uses only the type taken from the argument.
            return std::function<QDialog*()>([] { return new Dialog(MainForm); });
        };
        const struct {
            QDialog* dialog;
            const char* control;
            const char* title;
            std::function<QDialog*()> atOnce;
        } cases[] = {{FormStudyData, "PageControl1", "Datos del estudio", [] { return new TFormStudyData(MainForm, false); }},
                     {FormConfig, "FraConfig1", "Parámetros predet.", made(FormConfig)},
                     {FormAcquire, "btStart", "Adquisición de ZUVO", made(FormAcquire)},
                     {FormRecordData, "edPS", "Datos del registro", made(FormRecordData)},
                     {FormPatientList, "listPatients", "Lista de pacientes", made(FormPatientList)},
                     {FormPatientData, "edSurname", "Datos del paciente", made(FormPatientData)},
                     {FormAuxConfig, "lbAuxTable", "", [] { return new TFormAuxConfig(MainForm, QString(), nullptr); }},
                     {FormLanguageConfig, "cbAppLanguage", "Lenguaje", made(FormLanguageConfig)},
                     {FormImport, "btImport", "Importar grabaciones de Tessamond ZUVO", made(FormImport)},
                     {FormConnectRecorder, "labelDevice", "Conectar grabadora", made(FormConnectRecorder)},
                     {FormInstitutionDataConfig, "pnList", "Datos institucionales", made(FormInstitutionDataConfig)},
                     {FormStudyOrganizer, "btArchiveLoad", "Organizador de estudios", made(FormStudyOrganizer)},
                     {FormOpenStudy, "btRestore", "Abrir estudio", made(FormOpenStudy)},
                     {FormClearRecorder, "lvMAPAs", "Borrar grabadora", made(FormClearRecorder)},
                     {AboutBox, "WebSite", "Acerca de...", made(AboutBox)},
                     {FormReportOptions, "checkPrintDataTable", "Opciones avanzadas", made(FormReportOptions)},
                     {FormReportDataEditor, "dataGrid", "Modificación de datos del informe", made(FormReportDataEditor)},
                     {FormPhraseEdit, "frmEdit", "Frase predefinida", made(FormPhraseEdit)}};
        // The card dialog watches the mounts from the start; a change before it shows finds no list to refill.
        ASSERT_NE(FormClearRecorder->mountNotifier(), nullptr);
        // A mount change comes before the card dialog has its list, so this emission checks that
        // it is simply passed over.
        emit FormClearRecorder->mountNotifier()->mountsChanged();
        for (const auto& c : cases) {
            // Before the first show, the named control must not exist yet; this is what shows that
            // it is made late.
            EXPECT_EQ(c.dialog->findChild<QWidget*>(QLatin1String(c.control)), nullptr) << c.control;
            const QString title = c.dialog->windowTitle();
            // In English the title is still captured, so the next check can compare it after the
            // controls appear.
            if (spanish)
                EXPECT_EQ(title, QString::fromUtf8(c.title));
            c.dialog->show();
            // The title must stay as it was, so showing does not translate the window a second
            // time.
            EXPECT_EQ(c.dialog->windowTitle(), title) << "translated once, before the controls";
            EXPECT_NE(c.dialog->findChild<QWidget*>(QLatin1String(c.control)), nullptr) << c.control;
            // This picture of the late-made dialog is compared pixel by pixel with a copy that
            // made its controls at once.
            const QImage shown = c.dialog->grab().toImage();
            c.dialog->hide();
            // The unique_ptr deletes the copy at the end of each round, so copies do not pile up
            // under the main window.
            std::unique_ptr<QDialog> atOnce(c.atOnce());
            atOnce->show();
            EXPECT_EQ(atOnce->windowTitle(), c.dialog->windowTitle()) << c.control;
            // QImage equality compares size, format and every pixel, so any difference in layout
            // or text fails this case.
            EXPECT_EQ(atOnce->grab().toImage(), shown) << c.control;
            atOnce->hide();
        }
        // The cancel button is checked once, after the loop, to confirm that the study-data
        // dialog's later-made buttons are translated too.
        if (spanish)
            EXPECT_EQ(FormStudyData->findChild<QPushButton*>(QStringLiteral("btCancel"))->text(), QStringLiteral("Cancelar"));
        // Each language round tears everything down, so the next createForms reads the newly
        // stored language.
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

TEST_F(MainWindowTest, TheInterfaceLanguageIsTheStoredOneOrTheUsersOwn)
{
    // A stored "it" must win; an empty stored value must fall back to whatever defaultLanguage()
    // gives.
    const struct {
        const char* stored;
        std::string expected;
    } cases[] = {{"it", "it"}, {"", zuvo::i18n::defaultLanguage()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            // The configuration store of a database made before the main window's own.
            TRawFileMAPADatabase settings;
            // An empty string is written for the second case, so no stored language is in force
            // for it.
            settings.writeConfigString("language/application", c.stored);
        }
        // Portuguese is forced first, so the result cannot be a language left over from the
        // previous case.
        zuvo::i18n::useLanguage("pt");
        createForms();
        EXPECT_EQ(zuvo::i18n::currentLanguage(), c.expected);
        // The title is the same in every language, so it only shows that the forms were built.
        EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Tessamond ZUVO"));
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

// Each case in a fresh copy of the program's tests, started with only that environment, through the
// program's own start-up; the copy answers by the marker what it found.
TEST(StartUpLanguage, TheUsersLanguageOrEnglishForAnyOtherAndForNone)
{
    // The same test binary runs twice. The parent starts a child with this variable set to
    // "expected stored", and the child checks that one case.
    const char* const marker = "ZUVO_TEST_LANGUAGE_CHILD";
    if (qEnvironmentVariableIsSet(marker)) {
        // The value "es es" gives expected "es" and stored "es"; "en " gives "en" and an empty
        // stored value, which value(1) then reads as empty.
        const QStringList expected = qEnvironmentVariable(marker).split(QLatin1Char(' '));
        // Nothing is written when no language is stored, so the program's start-up has to choose
        // from the locale variables alone.
        if (!expected.value(1).isEmpty()) {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", expected.value(1).toStdString());
        }
        // startTranslation is the program's own start-up choice, and the result is read back
        // through currentLanguage().
        startTranslation(zuvo::test::localeDir());
        createForms();
        EXPECT_EQ(QString::fromStdString(zuvo::i18n::currentLanguage()), expected.value(0));
        // For English, one real menu caption is also checked, so a catalogue is actually in use
        // and the check rests on more than a code.
        if (expected.value(0) == QLatin1String("en"))
            EXPECT_EQ(MainForm->FileNew->text(), QStringLiteral("&New study"));
        // The child cleans up like the fixture does, though its process ends soon after.
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
        return;
    }
    const struct {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* stored;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, "", "en"},
        {nullptr, "C", nullptr, "", "en"},
        {nullptr, "C.UTF-8", nullptr, "", "en"},
        {nullptr, "POSIX", nullptr, "", "en"},
        {"C", "es_ES.UTF-8", nullptr, "", "en"},
        {nullptr, "C", "es", "", "en"},  // as gettext, LANGUAGE counts only beside a real locale
        {nullptr, "de_DE.UTF-8", nullptr, "", "en"},
        {nullptr, "en_GB.UTF-8", nullptr, "", "en"},
        {nullptr, "es_AR.UTF-8", nullptr, "", "es"},
        {nullptr, "it_IT.UTF-8", nullptr, "", "it"},
        {nullptr, "pt_BR.UTF-8", nullptr, "", "pt"},
        {"es_ES.UTF-8", "en_US.UTF-8", nullptr, "", "es"},
        {nullptr, "de_DE.UTF-8", "it:en", "", "it"},
        {nullptr, "de_DE.UTF-8", nullptr, "es", "es"},
        {nullptr, nullptr, nullptr, "pt", "pt"},
    };
    // A null pointer becomes a null QString, which the child helper receives for a variable that
    // should be absent.
    auto value = [](const char* text) { return text ? QString::fromUtf8(text) : QString(); };
    for (const auto& c : cases) {
        // The label names all four inputs, so a failing case says which environment produced it.
        const QString label = QStringLiteral("LC_ALL=%1 LANG=%2 LANGUAGE=%3 stored=%4")
                                  .arg(value(c.lcAll), value(c.lang), value(c.language), value(c.stored));
        // Each case runs in its own process, because the locale variables are read at start-up and
        // cannot be changed inside one process.
        zuvo::test::expectPassInChild({{"LC_ALL", value(c.lcAll)},
                                       {"LC_MESSAGES", QString()},
                                       {"LANG", value(c.lang)},
                                       {"LANGUAGE", value(c.language)},
                                       {marker, QString::fromUtf8(c.expected) + QLatin1Char(' ') + value(c.stored)}},
                                      label);
    }
}

// The toolbar's visibility is kept through the window settings and read back at the next start.
TEST_F(MainWindowTest, TheToolbarHiddenAtExitIsHiddenAtTheNextStart)
{
    start();
    EXPECT_FALSE(MainForm->sPanel1->isHidden());
    EXPECT_TRUE(MainForm->ActionShowToolbar->isChecked());
    // Triggering the checked action unchecks it and hides the toolbar.
    MainForm->ActionShowToolbar->trigger();
    EXPECT_TRUE(MainForm->sPanel1->isHidden());
    // The setting is written while the forms are destroyed, so it is read only after destroyForms.
    destroyForms();
    EXPECT_FALSE(zuvo::ui::WindowSettings().readBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), true));
    delete MAPADatabase;
    MAPADatabase = nullptr;

    // The second start reads the stored value: the toolbar starts hidden and its action starts
    // unchecked. TearDown cleans up this second set of forms.
    start();
    EXPECT_TRUE(MainForm->sPanel1->isHidden());
    EXPECT_FALSE(MainForm->ActionShowToolbar->isChecked());
}

TEST_F(MainWindowTest, ASecondCopySaysSoAndEndsWithoutFormsOrClosingLine)
{
    // This process holds the single-instance lock in a private runtime folder, and the child that
    // runApplication runs in meets that lock.
    useOwnRuntimeFolder();
    const TraceSince trace;
    zuvo::ui::SingleInstance running;
    ASSERT_TRUE(running.acquire());

    // runInChild returns the child's exit status, so the child folds all its checks into 0 for
    // pass or 1 for fail.
    const int status = zuvo::test::runInChild([] {
        zuvo::test::ScriptedMessages childBoxes;
        // runApplication is the program's whole start-up and run, the same code a real launch
        // uses.
        const int rc = runApplication();
        const bool told = childBoxes.texts() == QStringList{QStringLiteral("Tessamond ZUVO ya se está ejecutando en este equipo.")};
        // A refused second copy must return 0, show exactly one message, and leave neither main
        // window nor database behind.
        return rc == 0 && told && MainForm == nullptr && MAPADatabase == nullptr ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    const QStringList lines = trace.written();
    // The child's lines appear in this trace, so the start line is written before the
    // single-instance check refuses the copy.
    EXPECT_TRUE(lines.contains(QStringLiteral("Iniciando la aplicacion (Version: %1)")
                                   .arg(QString::fromStdString(getVersionInfoString("ProductVersion")))))
        << lines.join(QLatin1Char('\n')).toStdString();
    // No closing line is written, because the run ended before any forms existed.
    EXPECT_FALSE(lines.contains(QStringLiteral("Finalizando la aplicacion")));
}

// Another copy with its own runtime folder (another session, another user) passes the single-instance
// guard but not the data folder's lock: it says why in the user's language and ends.
TEST_F(MainWindowTest, ACopyOnADataFolderInUseSaysWhyAndEnds)
{
    useOwnRuntimeFolder();
    // This database, alive in the parent, holds the data folder while the child tries to start.
    TRawFileMAPADatabase running;
    const int status = zuvo::test::runInChild([] {
        // English is chosen before runApplication, and the message is expected in English.
        zuvo::i18n::useLanguage("en");
        zuvo::test::ScriptedMessages childBoxes;
        const int rc = runApplication();
        const QStringList texts = childBoxes.texts();
        // Only the start of the message is compared, since the rest of it varies.
        const bool told = texts.size() == 1 &&
                          texts[0].startsWith(QStringLiteral("Another copy of Tessamond ZUVO is using the data folder"));
        // The child's own gtest results are not passed back, so the texts go to stderr to explain
        // a failing status.
        if (!told)
            std::fprintf(stderr, "%s\n", qPrintable(texts.join(QLatin1Char('|'))));
        return rc == 0 && told && MainForm == nullptr ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(MainWindowTest, ARunEndsWhenTheMainWindowClosesWithTheClosingLine)
{
    useOwnRuntimeFolder();
    const TraceSince trace;
    // With this flag on, closing the main window ends runApplication's event loop, which is the
    // behaviour under test.
    QApplication::setQuitOnLastWindowClosed(true);
    // Both timers are tied to guard, so a timer that has not fired by the end of the test is
    // dropped with it instead of firing later.
    QObject guard;
    // The exit command is queued, so it runs inside runApplication's loop once the main window
    // exists.
    QTimer::singleShot(0, &guard, [] { MainForm->FileExit->trigger(); });
    // Never hangs, whatever happens.
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::quit(); });
    EXPECT_EQ(runApplication(), 0);
    // After the run, the globals for the main window and the dialogs are back to null.
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(FormOpenStudy, nullptr);
    const QStringList lines = trace.written();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Iniciando la aplicacion (Version: ")));
    // The exit click is written just before the closing line, with nothing written between the
    // two.
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Click en fmain.Salir"));
    EXPECT_EQ(lines.last(), QStringLiteral("Finalizando la aplicacion"));
    // The data folder stays in place after the run.
    EXPECT_TRUE(QDir(dataFolderPath()).exists());
}

// ---- Actions ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, StudyActionsFollowTheActiveStudyWindow)
{
    // addStudy runs after start() because the database exists only once the forms are made.
    start();
    const int id = addStudy(readings(12, 12));
    // The lambda returns the names of the enabled actions, so a failure lists exactly which action
    // is wrong.
    auto enabled = [](std::initializer_list<QAction*> actions) {
        QStringList on;
        for (const QAction* action : actions)
            if (action->isEnabled())
                on << action->objectName();
        return on;
    };
    // These actions need an active study window. The next two lists never depend on one: one
    // always stays on, the other always stays off.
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
    // Comparing the count against the list's own size requires every action in the list to be
    // enabled.
    EXPECT_EQ(enabled(alwaysOn).size(), static_cast<qsizetype>(alwaysOn.size()));
    // Update depends on the study being modified, not merely open.
    EXPECT_FALSE(MainForm->Update->isEnabled());
    EXPECT_FALSE(MainForm->FrameHome->isHidden());

    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(enabled(studyActions).size(), static_cast<qsizetype>(studyActions.size()));
    EXPECT_EQ(enabled(alwaysOff), QStringList());
    // The home frame is hidden while a study window is open and comes back when none is left.
    EXPECT_TRUE(MainForm->FrameHome->isHidden());
    // A new window shows graphics and tables, and their actions are checked to match.
    EXPECT_TRUE(MainForm->ShowGraphics->isChecked());
    EXPECT_TRUE(MainForm->ShowTables->isChecked());
    EXPECT_FALSE(MainForm->ShowData->isChecked());
    EXPECT_FALSE(MainForm->Update->isEnabled());
    // The modified flag is set directly, and the actions are refreshed by hand, because they do
    // not follow the flag on their own.
    window->getStudy()->modified = true;
    zuvo::ui::ActionList::updateAll();
    EXPECT_TRUE(MainForm->Update->isEnabled());

    // Saving clears the mark without asking.
    const TraceSince trace;
    // Update saves without a question; the trace gets exactly one line, and the flag is cleared.
    MainForm->Update->trigger();
    EXPECT_FALSE(window->getStudy()->modified);
    EXPECT_FALSE(MainForm->Update->isEnabled());
    EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Modificaciones guardadas")});

    MainForm->FileClose->trigger();
    // processEvents lets the closing window finish before the checks, since the active window
    // updates only afterwards.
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
    // The views are listed in one fixed order whatever order they were shown in, so comparisons do
    // not depend on history.
    auto shown = [window] {
        QStringList views;
        for (const char* name : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "report",
                                 "tables", "data"})
            if (window->isViewVisible(QLatin1String(name)))
                views << QLatin1String(name);
        return views;
    };
    // A new window shows graphics together with tables; tables are outside the next/previous cycle
    // and stay put.
    EXPECT_EQ(shown(), QStringList({"graphics", "tables"}));

    // Next replaces graphics with curves and keeps tables.
    MainForm->ActionNextView->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables"}));
    // Data toggles on its own and joins the views already shown; a second trigger removes it.
    MainForm->ShowData->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables", "data"}));
    EXPECT_TRUE(MainForm->ShowData->isChecked());
    MainForm->ShowData->trigger();
    EXPECT_EQ(shown(), QStringList({"curves", "tables"}));

    // The report takes the whole window; hiding it leaves the window empty.
    MainForm->ShowReport->trigger();
    EXPECT_EQ(shown(), QStringList({"report"}));
    // Next from the report wraps around to graphics, and previous from graphics goes back to the
    // report, so the cycle is a ring.
    MainForm->ActionNextView->trigger();
    EXPECT_EQ(shown(), QStringList({"graphics"}));
    MainForm->ActionPreviousView->trigger();
    EXPECT_EQ(shown(), QStringList({"report"}));
    // Hiding the report shows nothing in its place, and its action is left unchecked.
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
    // Previous with no cycle view shown picks the report, the end of the ring; tables go away with
    // it.
    EXPECT_EQ(shown(), QStringList({"report"}));
}

// ---- Study window -------------------------------------------------------------------------------

TEST_F(MainWindowTest, StudyWindowShowsAndHidesItsBandsByViewName)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    // The averages band is visible, yet averages is not a view name, so isViewVisible does not
    // report it.
    EXPECT_FALSE(window->averagesFrame->isHidden());
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("averages")));
    // The table frame's averages button hides the band directly.
    window->tablesFrame->sbAverages->click();
    EXPECT_TRUE(window->averagesFrame->isHidden());

    window->showView(QStringLiteral("data"));
    EXPECT_FALSE(window->splitterInfo->isHidden());
    // Hiding data hides both the splitter and the info panel.
    window->hideView(QStringLiteral("data"));
    EXPECT_TRUE(window->splitterInfo->isHidden());
    EXPECT_TRUE(window->panelInfo->isHidden());

    // The report hides the data panel; tables shown afterwards sit beside the report.
    window->showView(QStringLiteral("report"));
    EXPECT_TRUE(window->panelData->isHidden());
    window->showView(QStringLiteral("tables"));
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("report")));
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("tables")));

    window->showView(QStringLiteral("graphics"));
    // Hiding cosinor while graphics is shown is expected to leave graphics hidden as well.
    window->hideView(QStringLiteral("cosinor"));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("graphics")));
    // A name of no view empties the view area.
    window->showView(QStringLiteral("averages"));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("graphics")));
    // After an unknown name the view panel itself stays visible, only empty.
    EXPECT_FALSE(window->panelView->isHidden());

    // The window leaves its maximized state, so the resize takes effect; processEvents applies the
    // layout before the data band's height is read.
    window->showNormal();
    window->resize(700, 600);
    QApplication::processEvents();
    EXPECT_EQ(window->panelData->height(), 198);
}

// A picture of one colour only: nothing was drawn on it.
bool blank(const QImage& picture)
{
    // A null picture counts as blank, so a chart that never made its bitmap fails the later
    // checks.
    if (picture.isNull())
        return true;
    // Converting to RGB32 makes pixel() give comparable values whatever format the source had.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Each pixel is compared with the top-left one, and the first difference proves something was
    // drawn.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

TEST_F(MainWindowTest, EveryViewsChartsAreDrawnWhenTheyFirstAppear)
{
    start();
    // The window is made large so each chart gets a real width; the trend chart must be wider than
    // 300.
    MainForm->resize(1100, 750);
    TMDIChild* window = openWindow(addStudy(readings(40, 40)));
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();

    // The trend chart, shown as the window opens, on screen as well as in its bitmap.
    TMAPAGraphic* graphic = window->graphsFrame->graphic;
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->isVisible());
    EXPECT_GT(graphic->paintBox()->width(), 300);
    // The trend chart is checked in its own bitmap and in two grabs from the screen, since drawing
    // into the bitmap alone would not show it.
    EXPECT_FALSE(blank(graphic->bitmap()));
    EXPECT_FALSE(blank(window->panelView->grab().toImage()));
    EXPECT_FALSE(blank(graphic->paintBox()->grab().toImage()));

    struct View {
        const char* name;
        std::vector<ChartPanel*> charts;
    };
    // This lambda copies any container of chart pointers into a vector, so views with chart lists
    // and views with named charts share one loop.
    const auto all = [](const auto& charts) { return std::vector<ChartPanel*>(charts.begin(), charts.end()); };
    const View views[] = {
        {"curves", all(window->curvesFrame->curves)},
        {"cosinor", {window->cosinorFrame->seriesGraphic, window->cosinorFrame->cosinorGraphic}},
        {"dispersion", all(window->dotsFrame->graphics)},
        {"histograms", all(window->histogramsFrame->graphics)},
    };
    for (const View& view : views) {
        // The views are shown one at a time, and processEvents gives each chart its first
        // appearance before its bitmap is checked.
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
    // Name and surname are passed explicitly because the window title check below depends on them.
    const int id = addStudy(readings(40, 40), TMAPAStudy::ACQUIRED_STUDY, "Ana", "Gomez");
    const TraceSince trace;
    // The trace starts before the command, so its first line is the click line.
    openThroughDialog(id);

    TMDIChild* window = MainForm->activeStudyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    TMAPAStudy* study = window->getStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getId(), id);
    EXPECT_TRUE(MAPADatabase->isStudyOpen(id));
    // The title joins name, surname and the study date; 20130521103000 shows as 21/05/2013.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Estudio: Ana Gomez - 21/05/2013"));
    EXPECT_TRUE(window->isMaximized());
    // Opening has already run the analysis, so the complete analyzer exists.
    ASSERT_NE(study->completeAnalyzer, nullptr);

    // The views that watch the study registered in the window's order; the others keep it.
    QStringList order;
    // Each observer's typeid name contains its class name, so this pattern captures the middle
    // part, for example Tables from TFrameTablesMAPAStudyObserver. Observers of other classes are
    // skipped.
    static const QRegularExpression viewObserver(QStringLiteral("TFrame(\\w+)MAPAStudyObserver"));
    for (IMAPAStudyObserver* observer : study->observers) {
        const QRegularExpressionMatch match = viewObserver.match(QString::fromLatin1(typeid(*observer).name()));
        if (match.hasMatch())
            order << match.captured(1);
    }
    // The order is the order in which the views registered; the conclusion and report frames take
    // the study as a pointer rather than by registering.
    EXPECT_EQ(order, QStringList({"Tables", "Averages", "Graphs", "Curves", "Cosinor", "Data", "Dots", "Histograms"}));
    EXPECT_EQ(window->conclusionFrame->study, study);
    EXPECT_EQ(window->reportFrame->study, study);

    // The views write lines of their own in between.
    const QStringList lines = trace.written();
    // Lines from the views come in between, so only the first and last lines are compared exactly.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Click en fmain.Abrir estudio"));
    EXPECT_EQ(lines.last(), QStringLiteral("Estudio abierto Id:%1").arg(id));
}

// ---- Texts in the interface language ------------------------------------------------------------

// Every text a widget shows or tells: captions, titles, tips, list and table entries, headers, tabs.
QStringList shownTexts(const QWidget* root)
{
    QStringList texts;
    // Empty or whitespace-only texts are dropped, so blank captions do not clutter the lists.
    auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    // findChildren searches all descendants, not only direct children, so the list covers the root
    // and everything below it.
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<const QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        // Only windows contribute their titles; a child widget's title is never shown.
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->statusTip());
        for (const QAction* action : w->actions()) {
            add(action->text());
            add(action->toolTip());
            add(action->statusTip());
        }
        // Each widget gives only its own kind of text, checked in this order; the tooltips and
        // actions above were already taken from every widget.
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(group->title());
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            const QAbstractItemModel* model = view->model();
            // A view without a model is skipped; continue also skips nothing else here, since this
            // is the last branch.
            if (!model)
                continue;
            for (int c = 0; c < model->columnCount(); ++c)
                add(model->headerData(c, Qt::Horizontal).toString());
            // The model's rows are walked breadth-first from the invisible root, collecting the
            // display text and tooltip of each cell.
            QList<QModelIndex> pending{QModelIndex()};
            while (!pending.isEmpty()) {
                const QModelIndex parent = pending.takeFirst();
                for (int r = 0; r < model->rowCount(parent); ++r)
                    for (int c = 0; c < model->columnCount(parent); ++c) {
                        const QModelIndex index = model->index(r, c, parent);
                        add(index.data().toString());
                        add(index.data(Qt::ToolTipRole).toString());
                        // Only column 0 items are queued as parents, because tree children hang
                        // off the first column.
                        if (c == 0 && model->hasChildren(index))
                            pending << index;
                    }
            }
        }
    }
    return texts;
}

// A Spanish text left in another interface: one the catalogue translates, or one in Spanish letters.
QStringList untranslated(const QStringList& texts)
{
    // A text counts as untranslated if qtr changes it, meaning the catalogue still knows it as a
    // source, or if it has Spanish letters or marks.
    static const QRegularExpression spanishLetters(QStringLiteral("[áéíóúñ¿¡ÁÉÍÓÚÑ]"));
    QStringList left;
    for (const QString& text : texts)
        if ((qtr(text.toUtf8().constData()) != text || text.contains(spanishLetters)) && !left.contains(text))
            left << text;
    return left;
}

TEST_F(MainWindowTest, TheEnglishInterfaceShowsNoSpanishText)
{
    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("language/application", "en");
    }
    start();
    ASSERT_EQ(zuvo::i18n::currentLanguage(), "en");
    // Recorder messages in the measurement table too.
    TMDIChild* window = openWindow(addStudy(readings(40, 30)));
    ASSERT_NE(window, nullptr);
    QStringList texts;
    for (const char* view : {"graphics", "curves", "histograms", "dispersion", "cosinor", "conclusion", "data",
                             "tables", "report"}) {
        // Every view is shown in turn, and its texts are gathered while it is visible; a picture
        // of each is kept for inspection.
        window->showView(QString::fromLatin1(view));
        QApplication::processEvents();
        zuvo::test::keepPicture(MainForm, QStringLiteral("view-%1-en").arg(QLatin1String(view)));
        texts << shownTexts(window);
    }
    // Menu captions, items, tooltips and status tips are added separately, since shownTexts
    // reaches menus only through widget actions.
    for (const QAction* menu : MainForm->MainMenu1->actions()) {
        texts << menu->text();
        for (const QAction* action : menu->menu()->actions())
            texts << action->text() << action->toolTip() << action->statusTip();
    }
    // Dialogs that make their controls when first shown make them now, so that their texts count.
    const auto makeControls = [](auto*... dialogs) { (dialogs->makeControlsNow(), ...); };
    makeControls(FormStudyData, FormConfig, FormRecordData, FormPatientList, FormPatientData, FormAuxConfig,
                 FormLanguageConfig, FormImport, FormConnectRecorder, FormInstitutionDataConfig, FormStudyOrganizer,
                 FormOpenStudy, FormClearRecorder, AboutBox, FormReportOptions, FormReportDataEditor, FormPhraseEdit);
    // The acquisition dialog is shown by no command.
    FormAcquire->setParent(nullptr);
    texts << shownTexts(MainForm);
    // Passing the dialog's own flags back keeps it a separate window; setParent without flags
    // would reset them.
    FormAcquire->setParent(MainForm, FormAcquire->windowFlags());
    const QStringList left = untranslated(texts);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// The buttons of Qt's own save dialog, as the user sees them.
QStringList saveDialogButtons()
{
    // A non-native dialog is built from Qt widgets, so its button box can be found and read.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

TEST_F(MainWindowTest, QtsOwnDialogsSpeakTheInterfaceLanguage)
{
    // Without Qt's Spanish catalogue the buttons would stay English, so the test is skipped rather
    // than failed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm")))
        GTEST_SKIP() << "Qt's catalogues are not installed (qt6-translations-l10n)";
    start();
    // The interface is Spanish after start(), so Qt's own buttons are expected in Spanish too.
    EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
    const struct {
        const char* language;
        QStringList buttons;
    } cases[] = {{"it", {"Annulla", "Salva"}}, {"pt", {"Cancelar", "Salvar"}}, {"en", {"Cancel", "Save"}},
                 {"es", {"Cancelar", "Guardar"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Each switch of the interface language also switches the catalogue Qt's own dialogs use.
        zuvo::i18n::useLanguage(c.language);
        EXPECT_EQ(saveDialogButtons(), c.buttons);
    }
    {
        // The report's language, used for a while, is not the interface's.
        const zuvo::i18n::Scope report;
        zuvo::i18n::useLanguage("it");
        EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
    }
    EXPECT_EQ(saveDialogButtons(), QStringList({"Cancelar", "Guardar"}));
}

// ---- Help ---------------------------------------------------------------------------------------

TEST_F(MainWindowTest, HelpOpensTheManualInTheInterfaceLanguageOrSaysWhyNot)
{
    // The expected help path sits in the locale folder beside the program, not beside the test
    // binary.
    const QString programLocale = QCoreApplication::applicationDirPath() + QStringLiteral("/locale/");
    const struct {
        const char* language;
        const char* manual;  // inside the locale folder
    } cases[] = {{"es", "TessamondMAPA.pdf"}, {"en", "en/TessamondMAPA.pdf"}, {"it", "en/TessamondMAPA.pdf"},
                 {"pt", "en/TessamondMAPA.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", c.language);
        }
        start();
        EXPECT_EQ(MainForm->helpFile, programLocale + QLatin1String(c.manual));
        // The test programs live apart from the program, beside the same built locale folder.
        MainForm->helpFile = zuvo::test::localeDir() + QLatin1Char('/') + QLatin1String(c.manual);
        // The recording shell captures the URLs the help action asks to open instead of launching
        // a viewer.
        zuvo::test::RecordingShell shell;
        MainForm->HelpContents->trigger();
        // The manual is opened as a single local file URL, and no message is shown.
        EXPECT_EQ(shell.opened, QList<QUrl>{QUrl::fromLocalFile(MainForm->helpFile)});
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }

    {
        TRawFileMAPADatabase settings;
        settings.writeConfigString("language/application", "es");
    }
    start();
    zuvo::test::RecordingShell shell;
    // This path under the temporary root holds no manual, so the not-found message is shown, and
    // nothing is opened.
    MainForm->helpFile = zuvo::test::tempRoot() + QStringLiteral("/locale/TessamondMAPA.pdf");
    MainForm->HelpContents->trigger();
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No se encuentra el manual del usuario: ") + MainForm->helpFile});
    boxes.clear();

    // No program to show it.
    MainForm->helpFile = zuvo::test::localeDir() + QStringLiteral("/TessamondMAPA.pdf");
    // Now the file exists, but the shell reports failure, which brings up the second message
    // naming the same path.
    shell.result = false;
    MainForm->HelpContents->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No se pudo abrir el manual del usuario: ") + MainForm->helpFile});
}

TEST(UserManual, EachLanguageIsBuiltIntoAPdfWithTheMainRoad)
{
    const struct {
        const char* file;
        QStringList headings;
    } manuals[] = {
        {"TessamondMAPA.pdf",
         {"Manual del usuario", "Un estudio nuevo a partir de la tarjeta", "Corregir mediciones", "Períodos y umbrales",
          "Conclusiones", "El informe", "Archivar estudios", "F1"}},
        {"en/TessamondMAPA.pdf",
         {"User manual", "A new study from the card", "Correcting readings", "Periods and thresholds", "Conclusions",
          "The report", "Archiving studies", "F1"}},
    };
    for (const auto& manual : manuals) {
        SCOPED_TRACE(manual.file);
        // The manuals come from the built locale folder, checked for both the Spanish root and the
        // English subfolder.
        const QString pdf = zuvo::test::localeDir() + QLatin1Char('/') + QLatin1String(manual.file);
        ASSERT_TRUE(QFileInfo(pdf).isFile());
        EXPECT_TRUE(zuvo::test::readFileBytes(pdf).startsWith("%PDF-"));
        // The PDF's text goes to standard output through "-", so the headings can be searched in
        // it.
        const zuvo::test::ToolRun text = zuvo::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // A negative exit code means the tool could not be run, and the test is skipped.
        if (text.exitCode < 0)
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        ASSERT_EQ(text.exitCode, 0) << text.output.toStdString();
        // simplified() collapses line breaks and runs of spaces, so a heading that wraps inside
        // the PDF still matches.
        const QString words = QString::fromUtf8(text.output).simplified();
        for (const QString& heading : manual.headings)
            EXPECT_TRUE(words.contains(heading)) << heading.toStdString();
    }
}

// ---- Layouts that show their texts ---------------------------------------------------------------

const QSize ScreenSizes[] = {{1024, 768}, {1600, 1000}};

QString pictureName(const char* what, const char* language, const QSize& size)
{
    // The name joins part, language and size, for example "study-en-1024x768".
    return QStringLiteral("%1-%2-%3x%4").arg(QLatin1String(what), QLatin1String(language)).arg(size.width()).arg(size.height());
}

// The grey levels of a part of a picture, darkest and lightest.
std::pair<int, int> greyRange(const QImage& picture, const QRect& area)
{
    // Starting dark at 255 and light at 0 means the first pixel sets both values.
    int dark = 255, light = 0;
    // A QRect's right and bottom lie inside it, so the loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            dark = std::min(dark, grey);
            light = std::max(light, grey);
        }
    return {dark, light};
}

TEST_F(MainWindowTest, HomePageButtonsStayReadableUnderTheMouse)
{
    start();
    MainForm->resize(1024, 768);
    // The window must be exposed before hover events and grabs mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    TFrameHome* home = MainForm->FrameHome;
    for (QCommandLinkButton* button : {home->btNewStudy, home->btOpenStudy, home->btOrganizer, home->btExit}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Moving the pointer over the button puts it into its hover look, which is what gets
        // checked.
        QTest::mouseMove(button);
        // On a real X server the pointer's move comes back as an event a little later.
        for (int wait = 0; wait < 100 && !button->underMouse(); ++wait)
            QTest::qWait(10);
        // The wait loop gives the pointer up to 100 × 10 ms = 1 s to register, and the test fails
        // if it never does.
        ASSERT_TRUE(button->underMouse());
        const QImage picture = button->grab().toImage();
        if (button == home->btNewStudy)
            zuvo::test::keepPicture(MainForm, QStringLiteral("home-hover"));
        // The caption and note, right of the arrow: letters against what is behind them.
        const auto [dark, light] = greyRange(picture, QRect(48, 6, picture.width() - 60, picture.height() - 12));
        // A gap above 120 grey levels between the darkest and lightest pixel means the letters
        // stand out from the hovered background.
        EXPECT_GT(light - dark, 120) << dark << " " << light;
    }
}

// The entries of a list cut by their column, as "column: text".
QStringList cutEntries(const QTableWidget* list)
{
    QStringList cut;
    const QFontMetrics metrics(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        const int width = list->columnWidth(c);
        // A header whose size hint exceeds the column width has a cut caption.
        if (list->horizontalHeader()->sectionSizeHint(c) > width)
            cut << QStringLiteral("%1: caption").arg(c);
        // A cell is cut when its text width plus 6 passes the column width: a 76-pixel text in an
        // 80-pixel column needs 82 and is listed.
        for (int r = 0; r < list->rowCount(); ++r)
            if (const QTableWidgetItem* item = list->item(r, c))
                // The style's margin on either side of a cell's text.
                if (metrics.horizontalAdvance(item->text()) + 6 > width)
                    cut << QStringLiteral("%1: %2").arg(c).arg(item->text());
    }
    return cut;
}

// The entries of a tree that run past its visible width.
QStringList cutEntries(const QTreeWidget* tree)
{
    QStringList cut;
    const QFontMetrics metrics(tree->font());
    // The iterator visits every item, including those under collapsed parents.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        const QRect cell = tree->visualItemRect(*it);
        // Items the view does not lay out give an invalid rectangle and are skipped. The cell's
        // left edge includes indentation, so deeper items have less room.
        if (cell.isValid() && cell.left() + metrics.horizontalAdvance((*it)->text(0)) + 6 > tree->viewport()->width())
            cut << (*it)->text(0);
    }
    return cut;
}

TEST_F(MainWindowTest, TheStudyWindowShowsItsStatisticsAndAveragesWhole)
{
    // Each language runs at both screen sizes, since longer texts or smaller windows cut entries
    // first.
    for (const char* language : {"es", "en"}) {
        {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        start();
        const int id = addStudy(readings(40, 30));
        for (const QSize& size : ScreenSizes) {
            SCOPED_TRACE(pictureName("study", language, size).toStdString());
            MainForm->resize(size);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
            // The home picture is taken with the pointer over the new-study button, showing its
            // hover look.
            QTest::mouseMove(MainForm->FrameHome->btNewStudy);
            QTest::qWait(50);
            zuvo::test::keepPicture(MainForm, pictureName("home", language, size));
            // The study is opened again for each size and closed at the end of each round, so each
            // window fits its panes to the current size.
            TMDIChild* window = openWindow(id);
            ASSERT_NE(window, nullptr);
            window->showView(QStringLiteral("data"));
            QApplication::processEvents();
            // The whole tree open, as far down as the user may open it.
            window->dataFrame->treeData->expandAll();
            QApplication::processEvents();
            zuvo::test::keepPicture(MainForm, pictureName("study", language, size));

            EXPECT_EQ(cutEntries(window->dataFrame->treeData), QStringList());
            EXPECT_EQ(cutEntries(window->averagesFrame->Average), QStringList());
            // The averages pane shows every column of its table.
            const QTableWidget* averages = window->averagesFrame->Average;
            // The header's full length must fit the viewport, so no column of the averages table
            // is scrolled out of view.
            EXPECT_LE(averages->horizontalHeader()->length(), averages->viewport()->width());
            // The measurement table's recorder messages and modes.
            const QTableWidget* table = window->tablesFrame->table;
            QStringList cut;
            // Only columns 8 and 9 are checked; cut entries in other columns of the measurement
            // table do not count.
            for (const QString& entry : cutEntries(table))
                if (entry.startsWith(QLatin1String("8:")) || entry.startsWith(QLatin1String("9:")))
                    cut << entry;
            EXPECT_EQ(cut, QStringList());
            window->close();
            QApplication::processEvents();
        }
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

TEST_F(MainWindowTest, PaneWidthsTheUserDragsAreKeptForTheNextStudyWindow)
{
    start();
    MainForm->resize(1600, 1000);
    const int id = addStudy(readings(40, 30));
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    window->showView(QStringLiteral("data"));
    QApplication::processEvents();
    // These widths are the ones the window fits on its own, before any drag.
    const int fitted = window->panelInfo->width();
    const int averagesFitted = window->averagesFrame->width();

    // Dragged by the user: the statistics band 60 wider, the averages 40 wider.
    auto drag = [](QSplitterHandle* handle, int dx) {
        // The press starts at the handle's centre; the release uses the same local point because
        // the handle has followed the pointer.
        const QPoint from(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(dx, 0));
        // The handle has moved under the mouse by now.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from);
        QApplication::processEvents();
    };
    // Dragging a handle 60 left widens the pane to its right by 60; the averages handle moves 40
    // the same way.
    drag(window->Splitters->handle(1), -60);
    drag(window->dataSplitter->handle(1), -40);
    const int infoWidth = window->panelInfo->width();
    const int averagesWidth = window->averagesFrame->width();
    // A tolerance of 2 pixels allows for the splitter's rounding.
    EXPECT_NEAR(infoWidth, fitted + 60, 2);
    EXPECT_NEAR(averagesWidth, averagesFitted + 40, 2);
    // Closing the window keeps the dragged widths for the next window.
    window->close();
    QApplication::processEvents();

    window = openWindow(id);
    window->showView(QStringLiteral("data"));
    QApplication::processEvents();
    // The reopened window must match the dragged widths exactly.
    EXPECT_EQ(window->panelInfo->width(), infoWidth);
    EXPECT_EQ(window->averagesFrame->width(), averagesWidth);
}

// ---- Open command errors ------------------------------------------------------------------------

// The database with an open that fails with something that is no exception of the system's.
class ThrowingDatabase : public TRawFileMAPADatabase {
public:
    // An int is thrown, so the open command's last, catch-all level is what handles it.
    TMAPAStudy* openStudy(int) override { throw 42; }
};

TEST_F(MainWindowTest, TheOpenCommandReportsEachKindOfFailureAtItsLevel)
{
    start();
    // The studies are stored in the order of the cases below: one reading, three valid of forty, a
    // study still new, and a damaged file.
    const int single = addStudy(readings(1, 1));
    const int fewValid = addStudy(readings(40, 3));
    const int stillNew = addStudy(readings(12, 12), TMAPAStudy::NEW_STUDY);
    const int damaged = addStudy(readings(12, 12));
    {
        // One reading's systolic pressure is no number.
        QByteArray bytes = zuvo::test::readFileBytes(studyFile(damaged));
        // The first "<ps>" tag belongs to the first reading, whose value 120 becomes "x120" once x
        // is inserted after the four-character tag.
        const qsizetype at = bytes.indexOf("<ps>");
        ASSERT_GE(at, 0);
        bytes.insert(at + 4, "x");
        zuvo::test::writeFileBytes(studyFile(damaged), bytes);
    }
    const QString notYet = QStringLiteral("Esta función aún no está implementada.");

    {
        SCOPED_TRACE("a single reading");
        const TraceSince trace;
        // A single reading opens nothing and says nothing; the study is released again, and only
        // the click line is written.
        openThroughDialog(single);
        EXPECT_EQ(MainForm->activeStudyWindow(), nullptr);
        EXPECT_TRUE(boxes.texts().isEmpty());
        EXPECT_FALSE(MAPADatabase->isStudyOpen(single));
        EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Click en fmain.Abrir estudio")});
    }
    {
        SCOPED_TRACE("three valid readings of forty");
        // Too few valid readings still open a window; the message only warns.
        openThroughDialog(fewValid);
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("El estudio no contiene la cantidad mínima de mediciones válidas para el "
                                             "análisis. Revise la tabla de eventos para averiguar las causas o "
                                             "contáctese con el servicio técnico.")});
        ASSERT_NE(MainForm->activeStudyWindow(), nullptr);
        EXPECT_EQ(MainForm->activeStudyWindow()->getStudy()->getId(), fewValid);
        // The warning is cleared so the next case sees only its own boxes.
        boxes.clear();
    }
    {
        SCOPED_TRACE("a study still new");
        const TraceSince trace;
        openThroughDialog(stillNew);
        // A still-new study gets the not-implemented error, written at level 1; the window count
        // stays at the one from the previous case.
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
        // Level 2 keeps the converter's own text in the trace, after the opening quote.
        EXPECT_TRUE(trace.written().value(1).startsWith(QStringLiteral("Error al abrir estudio (2): '")))
            << trace.written().value(1).toStdString();
        EXPECT_EQ(MainForm->studyWindows().size(), 1);
        boxes.clear();
    }
    {
        SCOPED_TRACE("anything else");
        // All windows close before the database is replaced, so none holds a study of the deleted
        // database.
        ASSERT_TRUE(MainForm->FormClose());
        QApplication::processEvents();
        delete MAPADatabase;
        // The old database is deleted first, which frees the data folder for the throwing one;
        // TearDown deletes this one.
        MAPADatabase = new ThrowingDatabase;
        const TraceSince trace;
        openThroughDialog(single);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error no especificado al abrir estudio")});
        // The unspecified-error text is both shown and written as the second trace line.
        EXPECT_EQ(trace.written().value(1), QStringLiteral("Error no especificado al abrir estudio"));
    }
}

// ---- New study and study data -------------------------------------------------------------------

TEST_F(MainWindowTest, TheFirstNewStudySettlesTheSourceAndOpensTheWizardInTheSameClick)
{
    start();
    std::string source;
    // A fresh data folder has no acquisition source stored.
    MAPADatabase->readConfigString("acquisition/source", source);
    ASSERT_EQ(source, "");
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        bool wizard = false;
        std::string sourceWhenShown;
        // The dialog is read while it shows, so the check proves the source was stored before the
        // wizard opened, within the same click.
        whenStudyDataShows([&](TFormStudyData& dialog) {
            wizard = dialog.newStudy;
            MAPADatabase->readConfigString("acquisition/source", sourceWhenShown);
            dialog.reject();
        });
        MainForm->FileNew->trigger();
        EXPECT_TRUE(wizard);
        // The second click sees the same stored source and still opens the wizard.
        EXPECT_EQ(sourceWhenShown, "Memory card");
    }
    TMAPADatabase::StudyData row;
    // Both wizards were cancelled, so no study was stored.
    EXPECT_FALSE(MAPADatabase->firstStudy(row));
}

// The save right after the creation fails (here once the study file is in place): nothing of the
// study stays, neither listed nor open with its readings.
TEST_F(MainWindowTest, ANewStudyWhoseFirstSaveFailsLeavesNothingBehind)
{
    start();
    // The hook is a lambda without captures, so its counter lives in a static, reset at the start
    // of each run.
    static int studyFileSaves = 0;
    studyFileSaves = 0;
    setSavedFileHook([](const QString& path) {
        // Only saves of an existing study file count; the second one throws, failing the save
        // right after creation.
        if (path.endsWith(QLatin1String(".mapa")) && QFileInfo::exists(path) && ++studyFileSaves == 2)
            throw EFCreateError("No queda espacio en el dispositivo");
    });
    TMAPADatabase::PatientData patient;
    patient.surname = "Sosa";
    TMAPADatabase::StudyData data;
    EXPECT_THROW(MainForm->storeNewStudy(data, patient, zuvo::test::makeSignal(readings(12, 12))), EFCreateError);
    // The hook is removed before the checks, so the database's later work is not affected by it.
    setSavedFileHook(nullptr);
    EXPECT_EQ(studyFileSaves, 2);
    TMAPADatabase::StudyData row;
    EXPECT_FALSE(MAPADatabase->firstStudy(row));
    // No patient stays either, under the id the failed call gave the data.
    EXPECT_FALSE(MAPADatabase->findPatient(data.id, patient));
    EXPECT_FALSE(MAPADatabase->isStudyOpen(data.id));
    // No file starting with 0 stays, since study files carry an eight-digit zero-padded id, such
    // as 00000001.mapa.
    EXPECT_EQ(QDir(dataFolderPath()).entryList({QStringLiteral("0*")}, QDir::Files), QStringList());
}

TEST_F(MainWindowTest, ANewStudyIsStoredWholeAndShownOnlyWhenAsked)
{
    start();
    // No runs first and checks that nothing opens; Yes checks that the window opens right after
    // storing.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        TMAPADatabase::PatientData patient;
        patient.name = "Luis";
        patient.surname = "Sosa";
        TMAPADatabase::StudyData data;
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        data.recordingDateTime = "20240310100000";
        // The queued answer replies to the question whether to show the study now.
        boxes.answer(answer);
        MainForm->storeNewStudy(data, patient, zuvo::test::makeSignal(readings(12, 12)));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("¿Desea visualizar el estudio ahora?")});
        boxes.clear();

        const int id = data.id;
        // The patient and the study are expected to get the same id.
        EXPECT_EQ(patient.id, id);
        for (const QString& file : {QStringLiteral("STUDIES"), QStringLiteral("PATIENTS"),
                                    QStringLiteral("%1.mapa").arg(id, 8, 10, QLatin1Char('0')),
                                    QStringLiteral("%1.report").arg(id, 8, 10, QLatin1Char('0'))})
            EXPECT_TRUE(QFile::exists(dataFolderPath() + file)) << file.toStdString();
        // The study date is filled in with all fourteen digits, year through seconds.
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
        // Closing each window before the next round keeps activeStudyWindow pointing at the study
        // just stored.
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
    // With sleep at 23:00 and readings from 10:00 to 12:45, none falls in the asleep period.
    ASSERT_EQ(study->asleepAnalyzer->validCount, 0);

    QWidget* page = nullptr;
    whenStudyDataShows([&page](TFormStudyData& dialog) {
        // The parameters command opens the dialog on its data page, and the page is noted before
        // OK is clicked.
        page = dialog.PageControl1->currentWidget() == dialog.tsData ? dialog.tsData : nullptr;
        dialog.FraConfig1->dtpAsleepInit->setTimeOfDay(EncodeTime(11, 0, 0, 0));
        // Setting the asleep start to 11:00 and clicking OK is the same path a user would take.
        dialog.btOK->click();
    });
    const TraceSince trace;
    MainForm->StudyData->trigger();
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(trace.written().value(0), QStringLiteral("Click en fmain.Datos del estudio"));
    EXPECT_EQ(study->getSleepTime(), "11:00");
    EXPECT_GT(study->asleepAnalyzer->validCount, 0);
    // Some readings move to asleep; awake and asleep together still count all twelve, so none is
    // lost.
    EXPECT_EQ(study->asleepAnalyzer->validCount + study->awakeAnalyzer->validCount, 12);
    // Recomputing keeps the patient's name in the study.
    EXPECT_EQ(study->getProperty("patient/name"), "Ana");
    // The stored file holds the new time, so the change was saved and not only applied in memory.
    EXPECT_TRUE(zuvo::test::readFileBytes(studyFile(id)).contains("11:00"));

    // The study's own data opens on the other page; cancelled, nothing changes.
    whenStudyDataShows([&page](TFormStudyData& dialog) {
        // The demographics command opens the dialog on its other page; cancelling leaves the sleep
        // time unchanged.
        page = dialog.PageControl1->currentWidget() == dialog.tsDemo ? dialog.tsDemo : nullptr;
        dialog.reject();
    });
    MainForm->StudyDemo->trigger();
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(study->getSleepTime(), "11:00");
}

TEST_F(MainWindowTest, SavingTheReportShowsTheReportViewFirstAndBuildsItOnlyThen)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    zuvo::test::ScriptedChoosers choosers;
    // Both file choosers are cancelled, so no report file is written.
    choosers.answerFile(std::nullopt);
    choosers.answerFile(std::nullopt);

    MainForm->FileSaveReport->trigger();
    // The report view replaces the others, tables included, before the file is chosen.
    EXPECT_TRUE(window->isViewVisible(QStringLiteral("report")));
    EXPECT_FALSE(window->isViewVisible(QStringLiteral("tables")));
    ASSERT_EQ(choosers.calls().size(), 1);
    // The report is built on the first save and kept in the frame.
    const ReportTemplate* built = window->reportFrame->report;
    ASSERT_NE(built, nullptr);

    MainForm->FileSaveReport->trigger();
    EXPECT_EQ(choosers.calls().size(), 2);
    // The second save asks for a file again but reuses the same report instead of building
    // another.
    EXPECT_EQ(window->reportFrame->report, built);
}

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
        // The file before any change is compared with the file after closing, to tell whether the
        // close saved.
        const QByteArray before = zuvo::test::readFileBytes(studyFile(id));
        TMDIChild* window = openWindow(id);
        ASSERT_NE(window, nullptr);
        TMAPAStudy* study = window->getStudy();
        study->setProperty("comments", "revisado");
        study->modified = true;

        const TraceSince trace;
        boxes.answer(c.answer);
        // close() returns false when Cancel keeps the window.
        EXPECT_EQ(window->close(), c.closed);
        QApplication::processEvents();
        // Exactly one question is shown, with the warning title and yes/no/cancel buttons.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().text, QStringLiteral("¿Desea guardar las modificaciones efectuadas a este estudio?"));
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("ATENCIÓN"));
        EXPECT_EQ(boxes.shown().first().buttons, zuvo::ui::MessageButtons::YesNoCancel);
        boxes.clear();

        const QByteArray after = zuvo::test::readFileBytes(studyFile(id));
        // Both the changed bytes and the new comment have to appear only when saving.
        EXPECT_EQ(after != before, c.saved);
        EXPECT_EQ(after.contains("revisado"), c.saved);
        EXPECT_EQ(MAPADatabase->isStudyOpen(id), !c.closed);
        QStringList expected;
        // The trace has the saved line only for Yes and the closed line only when the window goes.
        if (c.saved)
            expected << QStringLiteral("Modificaciones guardadas");
        if (c.closed)
            expected << QStringLiteral("Estudio cerrado Id:%1").arg(id);
        EXPECT_EQ(trace.written(), expected);
        if (!c.closed) {
            // After a refusal the study is still marked modified, and its window is still the
            // active one.
            EXPECT_TRUE(study->modified);
            EXPECT_EQ(MainForm->activeStudyWindow(), window);
            // The flag is cleared so this last close asks nothing and does not use up a queued
            // answer.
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
    // Three studies with windows open in order, each marked modified so every close asks.
    for (const char* name : {"Uno", "Dos", "Tres"}) {
        ids.push_back(addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, name, "Paz"));
        openWindow(ids.back())->getStudy()->modified = true;
    }
    ASSERT_EQ(MainForm->studyWindows().size(), 3);
    const TraceSince trace;
    // Answers go to the newest window first: No closes the third, and Cancel makes the second
    // refuse.
    boxes.answer(Answer::No);     // the third
    boxes.answer(Answer::Cancel); // the second refuses

    // The refusal stops the main window's close, so the first study is never asked about.
    EXPECT_FALSE(MainForm->close());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(MainForm->isVisible());
    const QList<TMDIChild*> left = MainForm->studyWindows();
    ASSERT_EQ(left.size(), 2);
    // The two older windows remain in their original order, and the refusing one keeps its mark.
    EXPECT_EQ(left[0]->getStudy()->getId(), ids[0]);
    EXPECT_EQ(left[1]->getStudy()->getId(), ids[1]);
    EXPECT_TRUE(left[1]->getStudy()->modified);
    EXPECT_FALSE(MAPADatabase->isStudyOpen(ids[2]));
    EXPECT_EQ(trace.written(), QStringList{QStringLiteral("Estudio cerrado Id:%1").arg(ids[2])});

    // Answered this time: both go, newest first, and the main window with them.
    boxes.clear();
    // Two Nos answer the second and then the first study.
    boxes.answer(Answer::No);
    boxes.answer(Answer::No);
    EXPECT_TRUE(MainForm->close());
    QApplication::processEvents();
    // mid(1) skips the first attempt's line; the rest of the trace shows the second and then the
    // first study closing, newest first.
    EXPECT_EQ(trace.written().mid(1), QStringList({QStringLiteral("Estudio cerrado Id:%1").arg(ids[1]),
                                                   QStringLiteral("Estudio cerrado Id:%1").arg(ids[0])}));
}

} // namespace
