// Start-up and shutdown: the forms and the language, the single running copy, the toolbar setting and
// the closing trace line.
#include "tests/app/main/MainWindowFixture.h"
#include "platform/core/Registry.h"

#include <QDirIterator>

namespace {

using zuvo::test::TraceSince;

// A runtime folder of the test's own for the single-instance lock.
void useOwnRuntimeFolder()
{
    // Each call points XDG_RUNTIME_DIR at a new temporary folder, so this test's single-instance
    // lock cannot meet one left by another test or run.
    const QString runtime = zuvo::test::makeTempFolder(QStringLiteral("run"));
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    // Set only after the folder is made and limited to its owner (0700), so code that reads the
    // variable afterwards finds a private, ready folder.
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

// Lists an action list as object names, with "-" for each separator, so a whole toolbar or menu
// can be compared against one string list.
QStringList actionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// ---- Start-up -----------------------------------------------------------------------------------

TEST_F(MainWindowTest, StartUpMakesTheDatabaseAndTheMainWindowAndNoDialog)
{
    // Start-up must make the database, and it must leave no dialog among the main window's
    // children, because dialogs are made only by their commands.
    createForms();
    ASSERT_NE(MAPADatabase, nullptr);
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Tessamond ZUVO"));
    EXPECT_TRUE(MainForm->findChildren<QDialog*>().isEmpty());

    // The about box is made by its command, owned by the main window while it shows.
    bool shown = false;
    // The about box is modal, so trigger() below blocks in its event loop. This zero-delay timer
    // runs inside that loop, finds the box as the active modal widget and closes it.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only leaves the lambda; shown then stays false, and the
        // check after trigger() reports the failure.
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(box->parent(), MainForm);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Acerca de..."));
        EXPECT_EQ(box->ApplicationName->text(), QStringLiteral("Tessamond ZUVO"));
        // The expected text is built from getVersionInfoString, so a version change needs no edit
        // here.
        EXPECT_EQ(box->ProductVersion->text(),
                  QStringLiteral("versión %1 (%2)")
                      .arg(QString::fromStdString(getVersionInfoString("ProductVersion")),
                           QString::fromStdString(getVersionInfoString("FileVersion"))));
        // Rejecting ends the box's modal loop; without it trigger() would never return.
        box->reject();
    });
    MainForm->HelpAbout->trigger();
    EXPECT_TRUE(shown);
    // ProductVersion must be filled while CompanyName reads as empty.
    EXPECT_FALSE(getVersionInfoString("ProductVersion").empty());
    EXPECT_EQ(getVersionInfoString("CompanyName"), "");

    EXPECT_EQ(MainForm->FrameHome->sLabel1->text(), QStringLiteral("Tessamond ZUVO"));
    EXPECT_EQ(MainForm->FrameHome->sLabel2->text(), QStringLiteral("Sistema de Monitoreo ambulatorio de la presión arterial "));
    // Only the tail of the help path is fixed, because the part before it depends on where the
    // program runs; a failure prints the whole path.
    EXPECT_TRUE(MainForm->helpFile.endsWith(QStringLiteral("/locale/TessamondMAPA.pdf"))) << MainForm->helpFile.toStdString();

    // The toolbar order, separators included, is checked whole, so an added, dropped or moved
    // button fails here.
    EXPECT_EQ(actionNames(MainForm->sPanel1->actions()),
              QStringList({"ShowGraphics", "ShowCurves", "ShowHistograms", "ShowDispersion", "ShowCosinor",
                           "ShowConclusion", "-", "ShowTables", "ShowData", "-", "StudyDemo", "ShowReport", "Update"}));
    QStringList menus;
    // Each top-level entry is written as its text, with the & accelerator marks, then a colon and
    // its submenu's action names joined by commas.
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
    EXPECT_EQ(MainForm->FileNew->toolTip(), QStringLiteral("Nuevo estudio"));
    EXPECT_EQ(MainForm->FileNew->statusTip(), QStringLiteral("Crea un nuevo estudio a partir de una grabación"));
    EXPECT_EQ(MainForm->FileImport->statusTip(), QStringLiteral("Importar grabación de Tessamond ZUVO"));
}

// The files below folder, by their path from it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are listed too, so dot files count as writes. Sorting makes the comparison
    // independent of directory order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A first start in an empty folder writes only what the start itself needs (the folder's lock and
// the day's trace) before its window shows; the trace's settings, which the next start reads, are
// stored once the window has been painted; the indexes and the headings wait for their first use.
TEST(FirstStart, WritesNothingTheWindowDoesNotNeedBeforeItIsPainted)
{
    // Runs in a child process so that the start-up's global forms and database begin from nothing.
    // The child's result comes back as status, where 0 means every check held.
    const int status = zuvo::test::runInChild([] {
        // These are the same steps as a real start, in order: data folder, trace settings, start
        // line, forms, then the shown window.
        ensureDataFolder();
        configureTrace();
        Traza::getInstance()->log(1, "Iniciando la aplicacion (Version: %s)", getVersionInfoString("ProductVersion").c_str());
        createForms();
        showMainWindow();
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The snapshot is taken before any event is processed, so it holds only what the start
        // wrote before painting.
        const QStringList before = filesUnder(dataFolderPath());
        const bool settingsBefore = QFileInfo::exists(RegistryKey::iniFilePath());
        QElapsedTimer waited;
        waited.start();
        // Waits up to 10 s, in 50 ms slices of event processing, for the settings file to appear.
        // The loop ends as soon as the file exists.
        while (!QFileInfo::exists(RegistryKey::iniFilePath()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const RegistryKey modules(QStringLiteral("TrazaAplicacion\\Modulos"));
        // The stored trace settings must hold the file prefix, and module COR must read as 1.
        const bool stored = RegistryKey(QStringLiteral("TrazaAplicacion")).readString(QStringLiteral("PrefijoArchivo"))
                                == QStringLiteral("TrazaAplicacion")
                            && modules.readInteger(QStringLiteral("COR")) == 1;
        // Exactly two files are expected: the folder's lock and the trace named by today's date.
        const QStringList expected = {QStringLiteral("LOCK"), QStringLiteral("Traza/TrazaAplicacion_%1.txt").arg(day)};
        // Fails if anything else was written before painting, if the settings already existed, if
        // they were not stored, or if more files appeared afterwards. All four facts are printed
        // to stderr.
        if (before != expected || settingsBefore || !stored || filesUnder(dataFolderPath()) != expected) {
            std::fprintf(stderr, "before: %s; settings before: %d; stored: %d; after: %s\n",
                         qPrintable(before.join(QLatin1Char(','))), settingsBefore, stored,
                         qPrintable(filesUnder(dataFolderPath()).join(QLatin1Char(','))));
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// Each command of the main window makes its dialog whole, named, titled and translated, owned by the
// main window; the dialog goes when it closes, but for the open-study dialog and the organizer, which
// keep their sort state while the main window lives.
TEST_F(MainWindowTest, CommandsMakeTheirDialogsWhenTheyRun)
{
    // Both languages run through the same cases. The language is stored through a separate
    // database object before createForms, so that the start reads it.
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        const bool spanish = std::strcmp(language, "es") == 0;
        {
            // Scoped so that this database object is destroyed before createForms makes its own.
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", language);
        }
        createForms();
        // kept marks the dialogs the main window holds after they close; every other dialog must
        // be deleted once rejected.
        const struct {
            QAction* action;
            const char* name;
            const char* control;
            const char* title;
            bool kept;
        } cases[] = {{MainForm->ConfigAnalysis, "FormConfig", "FraConfig1", "Parámetros predet.", false},
                     {MainForm->ConfigLanguage, "FormLanguageConfig", "cbAppLanguage", "Lenguaje", false},
                     {MainForm->FileImport, "FormImport", "btImport", "Importar grabaciones de Tessamond ZUVO", false},
                     {MainForm->ConfigInstitutionData, "FormInstitutionDataConfig", "pnList", "Datos institucionales",
                      false},
                     {MainForm->FileOrganizer, "FormStudyOrganizer", "btArchiveLoad", "Organizador de estudios", true},
                     {MainForm->FileOpen, "FormOpenStudy", "btRestore", "Abrir estudio", true},
                     {MainForm->UtilClearRecorder, "FormClearRecorder", "lvMAPAs", "Borrar grabadora", false},
                     {MainForm->HelpAbout, "AboutBox", "WebSite", "Acerca de...", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QPointer<QDialog> shown;
            // Each command runs twice: a kept dialog must be the same object both times, and a
            // deleted one must be made anew.
            for (int use = 0; use < 2; ++use) {
                // QPointer becomes null when the dialog is deleted, which the isNull check after
                // trigger() relies on.
                QPointer<QDialog> dialog;
                bool ran = false;
                QTimer::singleShot(0, [&] {
                    ran = true;
                    dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    ASSERT_NE(dialog, nullptr);
                    EXPECT_EQ(dialog->objectName(), QLatin1String(c.name));
                    EXPECT_EQ(dialog->parent(), MainForm);
                    EXPECT_NE(dialog->findChild<QWidget*>(QLatin1String(c.control)), nullptr);
                    // Spanish titles are the source texts. In English the title must equal qtr of
                    // that text, so the test follows the translation catalogue rather than a fixed
                    // English string.
                    if (spanish)
                        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
                    else
                        EXPECT_EQ(dialog->windowTitle(), qtr(c.title));
                    dialog->reject();
                });
                c.action->trigger();
                ASSERT_TRUE(ran) << "never shown";
                // Kept dialogs survive reject(); all others are gone by the time trigger()
                // returns.
                EXPECT_EQ(dialog.isNull(), !c.kept);
                if (use == 1 && c.kept)
                    EXPECT_EQ(dialog, shown) << "the same dialog again";
                shown = dialog;
            }
        }
        // Each pass tears down the forms and the database, so the next createForms reads the newly
        // stored language.
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
    }
}

TEST_F(MainWindowTest, TheInterfaceLanguageIsTheStoredOneOrTheUsersOwn)
{
    const struct {
        const char* stored;
        std::string expected;
    } cases[] = {{"it", "it"}, {"", zuvo::i18n::defaultLanguage()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            // The configuration store of a database made before the main window's own.
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", c.stored);
        }
        zuvo::i18n::useLanguage("pt");
        createForms();
        EXPECT_EQ(zuvo::i18n::currentLanguage(), c.expected);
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
    // The same test binary runs itself as the child. When the marker is set, this process is the
    // child and reads "expected stored" from it; for example "es " means es is expected and
    // nothing is stored.
    const char* const marker = "ZUVO_TEST_LANGUAGE_CHILD";
    if (qEnvironmentVariableIsSet(marker)) {
        const QStringList expected = qEnvironmentVariable(marker).split(QLatin1Char(' '));
        // Nothing is written when no language is stored, so the environment alone decides.
        if (!expected.value(1).isEmpty()) {
            TRawFileMAPADatabase settings;
            settings.writeConfigString("language/application", expected.value(1).toStdString());
        }
        // The program's own translation start, run before the forms, just as a real start would.
        startTranslation(zuvo::test::localeDir());
        createForms();
        EXPECT_EQ(QString::fromStdString(zuvo::i18n::currentLanguage()), expected.value(0));
        if (expected.value(0) == QLatin1String("en"))
            EXPECT_EQ(MainForm->FileNew->text(), QStringLiteral("&New study"));
        destroyForms();
        delete MAPADatabase;
        MAPADatabase = nullptr;
        return;
    }
    // lcAll, lang and language give the child's environment variables. A null field gives an empty
    // value.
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
    // Maps a null case field to an empty QString, so the label and the environment both show it as
    // blank.
    auto value = [](const char* text) { return text ? QString::fromUtf8(text) : QString(); };
    for (const auto& c : cases) {
        const QString label = QStringLiteral("LC_ALL=%1 LANG=%2 LANGUAGE=%3 stored=%4")
                                  .arg(value(c.lcAll), value(c.lang), value(c.language), value(c.stored));
        // LC_MESSAGES is always passed empty, so only LC_ALL, LANG and LANGUAGE from the case
        // count. The label names the case in a failure.
        zuvo::test::expectPassInChild({{"LC_ALL", value(c.lcAll)},
                                       {"LC_MESSAGES", QString()},
                                       {"LANG", value(c.lang)},
                                       {"LANGUAGE", value(c.language)},
                                       {marker, QString::fromUtf8(c.expected) + QLatin1Char(' ') + value(c.stored)}},
                                      label);
    }
}

TEST_F(MainWindowTest, TheToolbarHiddenAtExitIsHiddenAtTheNextStart)
{
    // At the first start the toolbar shows and its action is checked.
    start();
    EXPECT_FALSE(MainForm->sPanel1->isHidden());
    EXPECT_TRUE(MainForm->ActionShowToolbar->isChecked());
    MainForm->ActionShowToolbar->trigger();
    EXPECT_TRUE(MainForm->sPanel1->isHidden());
    // Destroying the forms must have stored ShowToolbar as false. The default of true makes a
    // missing setting fail.
    destroyForms();
    EXPECT_FALSE(zuvo::ui::WindowSettings().readBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), true));
    delete MAPADatabase;
    MAPADatabase = nullptr;

    // A second start must read the setting back: the toolbar hidden and the action unchecked.
    start();
    EXPECT_TRUE(MainForm->sPanel1->isHidden());
    EXPECT_FALSE(MainForm->ActionShowToolbar->isChecked());
}

TEST_F(MainWindowTest, ASecondCopySaysSoAndEndsWithoutFormsOrClosingLine)
{
    // The guard is taken in this process before the child starts, so the child's runApplication
    // meets a held lock.
    useOwnRuntimeFolder();
    // Collects only the trace lines written from here on.
    const TraceSince trace;
    zuvo::ui::SingleInstance running;
    ASSERT_TRUE(running.acquire());

    // ScriptedMessages captures the child's message boxes. The child passes only if runApplication
    // returns 0, the single box says the program is running, and neither forms nor database were
    // made.
    const int status = zuvo::test::runInChild([] {
        zuvo::test::ScriptedMessages childBoxes;
        const int rc = runApplication();
        const bool told = childBoxes.texts() == QStringList{QStringLiteral("Tessamond ZUVO ya se está ejecutando en este equipo.")};
        return rc == 0 && told && MainForm == nullptr && MAPADatabase == nullptr ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // The child's start line must be in the trace, but not the closing line.
    const QStringList lines = trace.written();
    EXPECT_TRUE(lines.contains(QStringLiteral("Iniciando la aplicacion (Version: %1)")
                                   .arg(QString::fromStdString(getVersionInfoString("ProductVersion")))))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Finalizando la aplicacion")));
}

// Another copy with its own runtime folder (another session, another user) passes the single-instance
// guard but not the data folder's lock: it says why in the user's language and ends.
TEST_F(MainWindowTest, ACopyOnADataFolderInUseSaysWhyAndEnds)
{
    // With its own runtime folder the single-instance guard is free. The database opened in this
    // process holds the data folder's lock instead.
    useOwnRuntimeFolder();
    TRawFileMAPADatabase running;
    const int status = zuvo::test::runInChild([] {
        // English is forced so that the message can be matched by its opening in one known
        // language.
        zuvo::i18n::useLanguage("en");
        zuvo::test::ScriptedMessages childBoxes;
        const int rc = runApplication();
        const QStringList texts = childBoxes.texts();
        const bool told = texts.size() == 1 &&
                          texts[0].startsWith(QStringLiteral("Another copy of Tessamond ZUVO is using the data folder"));

        // When the check fails, the texts go to stderr joined by "|", because the child returns
        // only a status.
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
    // Makes closing the last window end the event loop, which is how this run must finish.
    QApplication::setQuitOnLastWindowClosed(true);
    QObject guard;
    // Both timers are parented to guard, so they die with it. The first timer clicks Exit once the
    // loop is running.
    QTimer::singleShot(0, &guard, [] { MainForm->FileExit->trigger(); });
    // Never hangs, whatever happens.
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::quit(); });
    EXPECT_EQ(runApplication(), 0);
    EXPECT_EQ(MainForm, nullptr);
    const QStringList lines = trace.written();
    // The trace must hold the start line first, then the Exit click, then the closing line last,
    // so at least three lines are expected.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Iniciando la aplicacion (Version: ")));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Click en fmain.Salir"));
    EXPECT_EQ(lines.last(), QStringLiteral("Finalizando la aplicacion"));
    // Ending the run keeps the data folder.
    EXPECT_TRUE(QDir(dataFolderPath()).exists());
}

} // namespace

namespace {
// The number of CHANGE writes still allowed before the kill. It is set by the test and read by the
// hook.
int changeRecordsBeforeKill = 0;
void killAtTheCommittedRecord(const QString& path)
{
    // Only writes of the file named CHANGE count. When the countdown reaches zero the process
    // kills itself with SIGKILL, so none of the save's later steps run.
    if (QFileInfo(path).fileName() == QLatin1String("CHANGE") && --changeRecordsBeforeKill == 0)
        ::raise(SIGKILL);
}
} // namespace

// A copy killed in the middle of a save, once the save was committed: the next start finishes it and,
// once its window shows, says so, naming the files.
TEST_F(MainWindowTest, AStartThatFinishesAChangeLeftHalfDoneSaysSoOnceTheWindowShows)
{
    // The killed save happens in a child process so this process survives. The child makes and
    // saves a study, then saves it again with the hook armed.
    const int rc = zuvo::test::runInChild([] {
        TRawFileMAPADatabase db;
        TMAPADatabase::PatientData patient;
        patient.surname = "Sosa";
        TMAPADatabase::StudyData data;
        TMAPAStudy* study = db.createStudy(data, patient, zuvo::test::makeSignal(readings(12, 12)).release());
        study->setStatus(TMAPAStudy::ACQUIRED_STUDY);
        db.saveStudy(study);
        study->setProperty("conclusions", "Guardadas");
        // The change's record as begun, then as committed.
        changeRecordsBeforeKill = 2;
        setSavedFileHook(killAtTheCommittedRecord);
        db.saveStudy(study);
        return 0;
    });
    // A child killed by a signal reports 128 plus the signal's number, which proves the kill
    // rather than a return. The CHANGE record it left is what this start must finish.
    ASSERT_EQ(rc, 128 + SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(dataFolderPath() + QStringLiteral("CHANGE")));

    createForms();
    showMainWindow();
    // The notice waits for the window's first paint.
    EXPECT_TRUE(boxes.texts().isEmpty());
    QElapsedTimer waited;
    waited.start();
    // Runs events in 50 ms slices for up to 10 s until the notice appears.
    while (boxes.texts().isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QStringList texts = boxes.texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("se terminó"))) << texts[0].toStdString();
    // The notice must name the files the change touched: the study file of id 1 and STUDIES.
    EXPECT_TRUE(texts[0].contains(QStringLiteral("00000001.mapa, STUDIES"))) << texts[0].toStdString();
    // The finished change must carry the second save's conclusions; id 1 is the only study the
    // child made.
    TMAPAStudy* study = MAPADatabase->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getProperty("conclusions"), "Guardadas");
    MAPADatabase->closeStudy(study);
}
