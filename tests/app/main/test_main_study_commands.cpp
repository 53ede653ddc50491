// The study commands: the open command's error levels, the new study, the study data and the
// report actions.
#include "tests/app/main/MainWindowFixture.h"

namespace {

using zuvo::test::TraceSince;
using zuvo::ui::Answer;

// The lines of text on the pages the report view of window shows, once all are laid out.
QStringList printedTexts(TMDIChild* window)
{
    QStringList texts;
    for (const PreparedPage& page : wholeReport(window->reportFrame).pages())
        for (const PreparedItem& item : page.items())
            if (const auto* t = std::get_if<PreparedText>(&item.content))
                for (const PreparedTextLine& line : t->lines)
                    texts << line.text;
    return texts;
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
    const int badDate = addStudy(readings(12, 12));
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
        SCOPED_TRACE("a study date that does not decode");
        TMAPAStudy* study = MAPADatabase->openStudy(badDate);
        study->setStudyDateTime("20131341103000");
        MAPADatabase->saveStudy(study);
        MAPADatabase->closeStudy(study);
        openThroughDialog(badDate);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error al abrir estudio: La fecha del estudio no es "
                                                            "válida: \"20131341103000\".")});
        EXPECT_EQ(MainForm->studyWindows().size(), 1);
        boxes.clear();
    }
    // A failed open leaves nothing open: the organizer can delete the study at once.
    for (const int id : {stillNew, badDate}) {
        EXPECT_FALSE(MAPADatabase->isStudyOpen(id)) << id;
        MAPADatabase->deleteStudy(id);
        EXPECT_FALSE(QFileInfo::exists(studyFile(id))) << id;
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
// study stays, neither listed nor open with its readings, nor its patient.
TEST_F(MainWindowTest, ANewStudyWhoseFirstSaveFailsLeavesNothingBehind)
{
    start();
    static int studyFileSaves = 0;
    studyFileSaves = 0;
    setSavedFileHook([](const QString& path) {
        if (path.endsWith(QLatin1String(".mapa")) && QFileInfo::exists(path) && ++studyFileSaves == 2)
            throw EFCreateError("No queda espacio en el dispositivo");
    });
    TMAPADatabase::PatientData patient;
    patient.surname = "Sosa";
    TMAPADatabase::StudyData data;
    EXPECT_THROW(MainForm->storeNewStudy(data, patient, zuvo::test::makeSignal(readings(12, 12))), EFCreateError);
    setSavedFileHook(nullptr);
    // Written by the creation, replaced by the first save, put back.
    EXPECT_EQ(studyFileSaves, 3);
    TMAPADatabase::StudyData row;
    EXPECT_FALSE(MAPADatabase->firstStudy(row));
    EXPECT_FALSE(MAPADatabase->findPatient(data.id, patient));
    EXPECT_FALSE(MAPADatabase->isStudyOpen(data.id));
    EXPECT_EQ(QDir(dataFolderPath()).entryList({QStringLiteral("0*"), QStringLiteral("CHANGE")}, QDir::Files),
              QStringList());
    // Nothing of the commit stays aside either.
    EXPECT_EQ(QDir(dataFolderPath() + QStringLiteral(".zuvo-temp")).entryList(QDir::Files | QDir::Hidden),
              QStringList());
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
        // As the wizard gives them: whole numbers.
        data.awakePS = "140";
        data.awakePD = "90";
        data.asleepPS = "120";
        data.asleepPD = "80";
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

// Two medications typed into their box, each entered with Enter, as a receptionist types them
// (clicked into, keys to the widget with the focus), are what the study file keeps and the report
// prints, a line each; Enter once more, in the empty box, accepts the dialog.
TEST_F(MainWindowTest, AMedicationEnteredWithEnterReachesTheStudyFileAndTheReport)
{
    start();
    const int id = addStudy(readings(12, 12));
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    whenStudyDataShows([this](TFormStudyData& dialog) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseClick(dialog.cbTreatment->lineEdit(), Qt::LeftButton);
        for (const QString& item : {QStringLiteral("Enalapril 10"), QStringLiteral("Amlodipina 5")}) {
            QTest::keyClicks(QApplication::focusWidget(), item);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "Enter in the empty box did not accept the dialog";
            boxes.answer(Answer::Yes);
            dialog.reject();
        }
    });
    MainForm->StudyDemo->trigger();
    const QByteArray file = zuvo::test::readFileBytes(studyFile(id));
    EXPECT_TRUE(file.contains("Enalapril 10") && file.contains("Amlodipina 5") && !file.contains("10Amlodipina"))
        << file.toStdString();

    window->showView(QStringLiteral("report"));
    QStringList printed = printedTexts(window);
    for (QString& line : printed)
        line = line.trimmed();
    EXPECT_TRUE(printed.contains(QStringLiteral("Enalapril 10"))) << printed.join('\n').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Amlodipina 5"))) << printed.join('\n').toStdString();
}

// The wizard's known-patient button picks the study in the main window's own open-study dialog, a
// study open in a window as well: copying a returning patient's data opens nothing. The open command
// still refuses that study.
TEST_F(MainWindowTest, TheWizardPicksAKnownPatientThroughTheOpenStudyDialog)
{
    start();
    const int id = addStudy(readings(12, 12), TMAPAStudy::ACQUIRED_STUDY, "Eva", "Rey");
    ASSERT_NE(openWindow(id), nullptr);
    const auto pickRow = [id] {
        auto* open = qobject_cast<TFormOpenStudy*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open, &MainForm->openStudyDialog());
        for (int i = 0; i < open->listStudies->topLevelItemCount(); ++i)
            if (open->listStudies->topLevelItem(i)->text(0) == QString::number(id))
                open->listStudies->setCurrentItem(open->listStudies->topLevelItem(i));
        zuvo::ui::ActionList::updateAll();
        open->btOK->click();
        if (open->isVisible())
            open->reject();
    };
    QString surname;
    QString name;
    whenStudyDataShows([&](TFormStudyData& dialog) {
        QTimer::singleShot(0, pickRow);
        dialog.SpeedButton3->click();
        surname = dialog.edSurname->text();
        name = dialog.edName->text();
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        boxes.answer(zuvo::ui::Answer::Yes);  // the patient picked is typed data: closing asks
        dialog.reject();
    });
    MainForm->FileNew->trigger();
    EXPECT_EQ(surname, QStringLiteral("Rey"));
    EXPECT_EQ(name, QStringLiteral("Eva"));

    boxes.clear();
    QTimer::singleShot(0, pickRow);
    MainForm->FileOpen->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("El estudio seleccionado ya se encuentra abierto en edición")});
}

// A new period is one change: the study is told once, each chart in sight draws once, and the table
// rewrites no text (no reading changed) while its rows take the new period colours.
TEST_F(MainWindowTest, StudyDataRefreshesEachViewOnce)
{
    start();
    const int id = addStudy(readings(12, 12));
    TMDIChild* window = openWindow(id);
    ASSERT_NE(window, nullptr);
    TMAPAStudy* study = window->getStudy();
    QApplication::processEvents();
    struct Counting : IMAPAStudyObserver {
        int told = 0;
        void studyChanged(TMAPAStudy*) override { ++told; }
        void selectionChanged(TMAPAStudy*) override {}
    } counting;
    study->addObserver(&counting);
    TMAPAGraphic* chart = window->graphsFrame->graphic;
    ASSERT_TRUE(chart->isVisible());
    const int drawn = chart->drawCount();
    // A text no refresh would write: it stays unless the row is written again.
    QTableWidgetItem* note = window->tablesFrame->table->item(0, 10);
    note->setText(QStringLiteral("marca"));
    const int row1130 = 6; // 11:30, awake until the asleep period starts at 11:00
    const QColor awake = window->tablesFrame->tableAdvancedCustomDrawItem(row1130).background;

    whenStudyDataShows([](TFormStudyData& dialog) {
        dialog.FraConfig1->dtpAsleepInit->setTimeOfDay(EncodeTime(11, 0, 0, 0));
        dialog.btOK->click();
    });
    MainForm->StudyData->trigger();
    QApplication::processEvents();

    EXPECT_EQ(study->getSleepTime(), "11:00");
    EXPECT_EQ(counting.told, 1);
    EXPECT_EQ(chart->drawCount(), drawn + 1);
    EXPECT_EQ(note->text(), "marca");
    const QColor asleep = window->tablesFrame->tableAdvancedCustomDrawItem(row1130).background;
    EXPECT_NE(asleep, awake);
    EXPECT_EQ(asleep, toQColor(study->sleepColor));
}

// Showing the report view again shows the pages already prepared, unless something the report is
// built from changed since.
TEST_F(MainWindowTest, TheReportIsPreparedAgainOnlyAfterAChange)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    TMAPAStudy* study = window->getStudy();
    TFrameReport* view = window->reportFrame;
    // Texts the study lacks are added empty as the report reads them: no change for the report.
    study->properties.clear();
    const auto showAgain = [window] {
        window->showView(QStringLiteral("graphics"));
        window->showView(QStringLiteral("report"));
        // The template of the report form built last: a new one for every preparation.
        return window->reportFrame->report;
    };
    window->showView(QStringLiteral("report"));
    const ReportTemplate* shown = view->report;
    ASSERT_NE(shown, nullptr);
    ASSERT_GT(view->frxPreview1->pageCount(), 0);
    EXPECT_EQ(showAgain(), shown);

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a reading rejected",
         [study] {
             study->getSignal()->setValue(SignalChannel::Rejected, 3, 1);
             study->notifyReadingChanged(3);
         }},
        {"a new period", [study] { study->setSleepTime("11:00"); }},
        {"the conclusions", [study] { study->setProperty("conclusions", "{\\rtf1 Normal.}"); }},
        {"a report option", [study] { study->getReportData()->setOption("printExcluded", "true"); }},
        {"a user datum", [study] { study->getReportData()->setUserData("doctorName", "Dra. Paz"); }},
        {"the trend style", [view] { view->viewStyle = 2; }},
        {"the heading", [] { MAPADatabase->writeConfigString("institution/name", "Clínica Sur"); }},
        {"the report language", [] { MAPADatabase->writeConfigString("language/report", "it"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        const ReportTemplate* rebuilt = showAgain();
        EXPECT_NE(rebuilt, shown);
        shown = rebuilt;
        EXPECT_EQ(showAgain(), shown);
    }
}

// A report on screen follows the heading and the report language chosen from the configuration menu
// at once, its heading list too, and its PDF is that report.
TEST_F(MainWindowTest, TheReportOnScreenFollowsTheHeadingAndLanguageChosenInTheConfigurationMenu)
{
    const QString folder = zuvo::test::makeTempFolder("logos");
    const auto picture = [&](const char* name, Qt::GlobalColor colour) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        image.save(path, "PNG");
        return path;
    };
    const QString red = picture("norte.png", Qt::red);
    const QString blue = picture("sur.png", Qt::blue);
    start();
    MAPADatabase->getHeadings() = {{"Clinica Norte", "", red, "", "0", "", "", "true"},
                                   {"Hospital Sur", "", blue, "", "0", "", "", "false"}};
    MAPADatabase->writeConfigString("institution/name", "Clinica Norte");
    MAPADatabase->writeConfigString("institution/logo", red.toStdString());
    MAPADatabase->writeConfigString("language/report", "es");
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    window->showView(QStringLiteral("report"));
    TFrameReport* view = window->reportFrame;
    const auto shown = [view](const QString& text) {
        for (const PreparedPage& page : wholeReport(view).pages())
            for (const PreparedItem& item : page.items())
                if (const auto* t = std::get_if<PreparedText>(&item.content))
                    for (const PreparedTextLine& line : t->lines)
                        if (line.text == text)
                            return true;
        return false;
    };
    const auto logoColour = [view] {
        for (const PreparedItem& item : view->frxPreview1->report().page(0).items())
            if (const auto* p = std::get_if<PreparedPicture>(&item.content); p && item.name == QLatin1String("PictureLogo"))
                return p->image.pixel(p->image.rect().center());
        return QRgb(0);
    };
    ASSERT_TRUE(shown(QStringLiteral("Clinica Norte")));
    EXPECT_EQ(view->cbHeadings->currentText(), QStringLiteral("Clinica Norte"));

    whenShown<TFormInstitutionDataConfig>([](TFormInstitutionDataConfig& dialog) {
        dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(1));
        dialog.btDefault->click();
        dialog.btClose->click();
    });
    MainForm->ConfigInstitutionData->trigger();
    EXPECT_TRUE(shown(QStringLiteral("Hospital Sur")));
    EXPECT_FALSE(shown(QStringLiteral("Clinica Norte")));
    EXPECT_EQ(logoColour(), qRgb(0, 0, 255));
    EXPECT_EQ(view->cbHeadings->currentText(), QStringLiteral("Hospital Sur"));

    whenShown<TFormLanguageConfig>([](TFormLanguageConfig& dialog) {
        dialog.cbReportLanguage->setCurrentIndex(int(dialog.reportLanguageCodes.indexOf(QStringLiteral("en"))));
        dialog.btOK->click();
    });
    MainForm->ConfigLanguage->trigger();
    EXPECT_TRUE(shown(QStringLiteral("Statistical data")));

    zuvo::test::ScriptedChoosers choosers;
    const QString pdf = folder + QStringLiteral("/informe.pdf");
    choosers.answerFile(pdf);
    MainForm->FileSaveReport->trigger();
    const zuvo::test::ToolRun run = zuvo::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (run.exitCode != 0)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = QString::fromUtf8(run.output);
    EXPECT_TRUE(text.contains(QStringLiteral("Hospital Sur")));
    EXPECT_TRUE(text.contains(QStringLiteral("Statistical data")));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
}

// The texts of a tree's rows and of all rows below them.
QStringList treeTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        texts << (*it)->text(0) + QLatin1Char(' ') + (*it)->text(1);
    return texts;
}

TEST_F(MainWindowTest, LimitsTypedInTheStudysParametersReachEveryViewAtOnce)
{
    start();
    TMDIChild* window = openWindow(addStudy(readings(12, 12)));
    ASSERT_NE(window, nullptr);
    window->showView(QStringLiteral("histograms"));
    const auto marker = [window](int channel, int period) {
        return window->histogramsFrame->graphics[static_cast<std::size_t>(channel * 4 + period)]->getMeanValue();
    };
    ASSERT_EQ(marker(0, 1), std::stoi(window->getStudy()->getAwakePS()));
    // The report, built once shown, with the loads over the limits.
    window->showView(QStringLiteral("report"));
    const auto reportTexts = [window] { return printedTexts(window); };
    ASSERT_FALSE(reportTexts().filter(QStringLiteral("> 135")).isEmpty()) << reportTexts().join('\n').toStdString();

    whenStudyDataShows([](TFormStudyData& dialog) {
        for (const auto& [box, typed] : {std::pair{dialog.FraConfig1->edPSAwake, "150"}, std::pair{dialog.FraConfig1->edPDAsleep, "65"}}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromLatin1(typed));
        }
        dialog.btOK->click();
    });
    MainForm->StudyData->trigger();
    ASSERT_EQ(window->getStudy()->getAwakePS(), "150");

    // The histograms' markers follow without reopening the study, as the trend and the tree do.
    EXPECT_EQ(marker(0, 1), 150);  // systolic, awake
    EXPECT_EQ(marker(1, 2), 65);   // diastolic, asleep
    const QStringList tree = treeTexts(window->dataFrame->treeData);
    EXPECT_TRUE(tree.filter(QStringLiteral("150")).size() > 0) << tree.join('\n').toStdString();
    // The report shown is built again; hidden, it is built again when next shown, printed or saved.
    EXPECT_FALSE(reportTexts().filter(QStringLiteral("> 150")).isEmpty()) << reportTexts().join('\n').toStdString();
    EXPECT_TRUE(reportTexts().filter(QStringLiteral("> 135")).isEmpty());
    window->showView(QStringLiteral("graphics"));
    window->getStudy()->setAwakePS("160");
    window->getStudy()->notifyDataChanged();
    EXPECT_EQ(window->reportFrame->frxPreview1->pageCount(), 0);
    EXPECT_EQ(marker(0, 1), 160);
}

TEST_F(MainWindowTest, OpeningAStudyWhoseLimitsAreNoNumberTellsWhichDefaultsItUses)
{
    start();
    const int id = addStudy(readings(12, 12));
    {
        TMAPAStudy* study = MAPADatabase->openStudy(id);
        study->setAwakePS("HC-");
        study->setSleepTime("2x:00");
        MAPADatabase->saveStudy(study);
        MAPADatabase->closeStudy(study);
    }
    openThroughDialog(id);
    TMDIChild* window = MainForm->activeStudyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getStudy()->getAwakePS(), "140");
    EXPECT_EQ(window->histogramsFrame->graphics[1]->getMeanValue(), 140);
    // The asleep period starts at the program's 23:00, not at the midnight "2x:00" would read as.
    EXPECT_EQ(window->getStudy()->periods().sleepMinute(), 23 * 60);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral("Sueño: \"2x:00\" -> 23:00")))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[1].text.endsWith(QStringLiteral("Vigilia sístole: \"HC-\" -> 140")))
        << boxes.shown()[1].text.toStdString();
}

// Report settings emptied by a full disk: the study opens with the default settings, and a warning
// says which file could not be read and where it was kept.
TEST_F(MainWindowTest, AStudyWhoseReportSettingsAreEmptyOpensAndSaysWhereTheyWereKept)
{
    start();
    const int id = addStudy(readings(12, 12));
    const QString settings = static_cast<TRawFileMAPADatabase*>(MAPADatabase)->studyFilePath(id, "report");
    zuvo::test::writeFileBytes(settings, QByteArray());
    openThroughDialog(id);
    TMDIChild* window = MainForm->activeStudyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getStudy()->getId(), id);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Warning);
    EXPECT_TRUE(boxes.shown()[0].text.contains(settings + ".damaged")) << boxes.shown()[0].text.toStdString();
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
