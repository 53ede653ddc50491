/*
 * Tests the study-data dialog in its two roles: the new-study wizard, which reads a recording from
 * a card into a new signal, and the editor of a stored study. The fixture gives each test a fresh
 * raw-file database, made the global MAPADatabase, plus message boxes that answer from a script
 * and a fake list of mounted volumes that the dialog shares. Tests drive the dialog through its
 * buttons, keys and public handlers. They then check what lands in studyData and patientData, the
 * signal it leaves and the boxes it showed. Tests guarded by an in-child helper return at once
 * unless that helper reports the setting they need.
 */
#include "app/settings/fAuxConfig.h"
#include "app/studies/fStudyData.h"
#include "app/settings/frAcqFiles.h"
#include "app/settings/frConfig.h"
#include "app/common/DialogControls.h"
#include "core/AuxTables.h"
#include "core/CardVolumes.h"
#include "core/MAPAStudy.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "tests/core/CardFixture.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <memory>

using zuvo::test::FakeVolumes;
using zuvo::test::makeTempFolder;
using zuvo::test::ScriptedMessages;
using zuvo::test::writeFileBytes;
using zuvo::ui::MessageKind;
using PatientData = TMAPADatabase::PatientData;
using StudyData = TMAPADatabase::StudyData;

namespace {

// Builds a time of day with zero seconds and milliseconds; adding it to an EncodeDate value gives
// a full date-time, as recording() and the editor tests do.
TDateTime hm(int hour, int minute)
{
    return EncodeTime(hour, minute, 0, 0);
}

// "hh:nn" with the user's time separator, as the protocol texts are stored.
std::string hhnn(int hour, int minute)
{
    return FormatDateTime("hh:nn", hm(hour, minute));
}

// A recording of three readings on 2 March 2024 whose programme starts the awake period at 07:30
// (asleep 23:00, special 12:00 to 14:00, intervals 15, 30 and 10 minutes).
QByteArray recording()
{
    // Each tuple starts with hour and minute, then the values the wizard test reads back as PS, PD
    // and FC: 128/82/71 at 14:05, 131/85/70 at 14:20, 126/80/68 at 14:35.
    QByteArray bytes = zuvo::test::cardFile(2024, 3, 2, {{14, 5, 128, 82, 71, 0, 0}, {14, 20, 131, 85, 70, 1, 0}, {14, 35, 126, 80, 68, 0, 2}});
    bytes[130] = 30;
    return bytes;
}

// A card with the given recordings.
CardVolume card(std::initializer_list<std::pair<const char*, QByteArray>> files)
{
    CardVolume v;
    // The root ends in a slash so that root plus a file name is a full path, the same way the
    // tests build the paths quoted in the dialog's messages. Each call makes its own temporary
    // folder, so two cards never share files.
    v.root = makeTempFolder(QStringLiteral("card")) + QLatin1Char('/');
    v.removable = true;
    v.label = QStringLiteral("ZUVO");
    for (const auto& [name, bytes] : files)
        writeFileBytes(v.root + QLatin1String(name), bytes);
    return v;
}

// Matches column 1 of each row against the name and makes that row current. If no row matches, the
// current row stays as it was; if several match, the last one wins.
void selectFile(QTreeWidget* list, const QString& fileName)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(1) == fileName)
            list->setCurrentItem(list->topLevelItem(row));
}

// Reads the picker's value rather than its text, so the check holds whatever display format the
// picker uses.
QString timeShown(const TDateTimePicker* picker)
{
    return FormatDateTimeQ(QStringLiteral("hh:nn"), picker->value());
}

// The recording label's text for a date-time, in the user's formats; no time zone takes part.
QString recordingLabel(TDateTime value)
{
    // Date and time are formatted separately from ToQDate and ToQTime with the short formats, the
    // same way the dialog's label is expected to show them.
    const QLocale locale = QLocale::system();
    return locale.toString(ToQDate(value), ShortDateFormat()) + QLatin1Char(' ')
           + locale.toString(ToQTime(value), ShortTimeFormat());
}

// Each test gets its own database, scripted boxes and volumes; open and openEditor replace the
// dialog member that TearDown frees.
class StudyDataDialog : public ::testing::Test {
protected:
    // The database must exist and be made the global MAPADatabase before any dialog is built,
    // because the dialog and these config writes go through that global.
    void SetUp() override
    {
        database = std::make_unique<TRawFileMAPADatabase>();
        MAPADatabase = database.get();
        // The user's default period times: an empty store starts both periods at midnight.
        MAPADatabase->writeConfigFloat("acquisition/AwakeInit", hm(8, 0));
        MAPADatabase->writeConfigFloat("acquisition/AsleepInit", hm(23, 0));
    }
    // Runs before the members are destroyed, so the dialog goes before the database it reads
    // through MAPADatabase.
    void TearDown() override
    {
        // The signal the dialog leaves is freed here, before the dialog itself; deleting a null
        // signal does nothing. Tests that delete it themselves also reset the dialog so this line
        // never sees the stale pointer.
        if (dialog)
            delete dialog->signal;
        dialog.reset();
        // Cleared because the database member is destroyed right after TearDown; the global would
        // otherwise point at freed memory.
        MAPADatabase = nullptr;
    }

    // A dialog made and shown as its commands do, and active.
    TFormStudyData& open(bool newStudy)
    {
        // The dialog receives the same shared volumes whose list the tests fill, so changing
        // volumes->list after this changes what the dialog finds on the next refresh.
        dialog = std::make_unique<TFormStudyData>(nullptr, newStudy, volumes);
        dialog->show();
        dialog->activateWindow();
        // EXPECT rather than ASSERT, because a helper returning a reference cannot use ASSERT. The
        // card list follows mounts only while the dialog is active, which is why activation is
        // awaited.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // The editor of a study, shown on the page its command chooses.
    TFormStudyData& openEditor(const StudyData& study, bool parametersPage)
    {
        // Opened as an editor (newStudy false). No activation is awaited here, so tests that type
        // keys call activateWindow and wait themselves.
        dialog = std::make_unique<TFormStudyData>(nullptr, false, volumes);
        // studyData and the page are set before show(), because the tests find the controls
        // already filled from them once the dialog is shown.
        dialog->studyData = study;
        if (parametersPage)
            dialog->PageControl1->setCurrentWidget(dialog->tsData);
        dialog->show();
        return *dialog;
    }

    std::unique_ptr<TRawFileMAPADatabase> database;
    // No box ever waits for a user.
    ScriptedMessages boxes;
    // Shared with the dialog: tests set its list before open or emit mountsChanged after changing
    // it.
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    std::unique_ptr<TFormStudyData> dialog;
};

// ---- Layout ------------------------------------------------------------------------------------

// How far a control stands from its label: the gap between them across, their centres' distance down.
QPoint gapFrom(const QWidget* label, const QWidget* control)
{
    // Both rectangles are mapped to window coordinates, so a label and a control under different
    // parent widgets can still be compared.
    const QRect l(label->mapTo(label->window(), QPoint()), label->size());
    const QRect c(control->mapTo(control->window(), QPoint()), control->size());
    // Measured from the end of the label's text rather than its box, because a label stretched by
    // the grid would hide a control placed far away. Example: a label at x 10 whose text is 80
    // wide, with the control at x 120, gives 30. The cast assumes the caller passes a QLabel, as
    // rowLabel returns.
    const int across = c.left() - (l.left() + label->fontMetrics().horizontalAdvance(static_cast<const QLabel*>(label)->text()));
    // The vertical part is the distance between centres, so a control sitting one row lower shows
    // up as a large value.
    return {across, std::abs(c.center().y() - l.center().y())};
}

// The label of a grid that holds the given control, on its row.
const QLabel* rowLabel(const QWidget* control)
{
    // findChildren searches the parent's whole subtree; the first grid that holds the control
    // decides, and any later grids are not looked at.
    for (const QGridLayout* grid : control->parentWidget()->findChildren<const QGridLayout*>()) {
        const int index = grid->indexOf(control);
        if (index < 0)
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // The label is taken as whatever sits in column 0 of the control's row; it is null when
        // that cell is empty or holds a widget that is not a QLabel.
        const QLayoutItem* first = grid->itemAtPosition(row, 0);
        return first ? qobject_cast<const QLabel*>(first->widget()) : nullptr;
    }
    return nullptr;
}

// Checks both interface languages at the dialog's own size (an invalid QSize means no resize) and
// at two fixed sizes. Each scope puts the language back at the end of the loop body.
TEST_F(StudyDataDialog, ParametersPageOfTheEditorKeepsItsControlsBesideTheirLabels)
{
    StudyData study;
    study.sleepTime = "23:00";
    study.wakeupTime = "07:00";
    for (const char* language : {"es", "en"}) {
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage(language);
        for (const QSize& size : {QSize(), QSize(1024, 768), QSize(1600, 1000)}) {
            const QString name = QStringLiteral("parameters-%1-%2").arg(QLatin1String(language)).arg(size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : QStringLiteral("own"));
            SCOPED_TRACE(name.toStdString());
            TFormStudyData& d = openEditor(study, true);
            if (size.isValid())
                d.resize(size);
            QApplication::processEvents();
            // Keeps a picture of each layout under a name built from language and size, for
            // looking at by eye; nothing is compared against it here.
            zuvo::test::keepPicture(&d, name);
            const TFraConfig* f = d.FraConfig1;
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     f->dtpAwakeInit, f->dtpAsleepInit, f->dtpEspecialInit, f->edPSAwake, f->edPSAsleep}) {
                const QLabel* label = rowLabel(control);
                ASSERT_NE(label, nullptr) << control->objectName().toStdString();
                const QPoint gap = gapFrom(label, control);
                // Limits: centres no more than 4 px apart vertically, and at most 60 px from the
                // end of the label's text to the control.
                EXPECT_LE(gap.y(), 4) << control->objectName().toStdString();
                EXPECT_LE(gap.x(), 60) << control->objectName().toStdString();
            }
            // A picker's line edit must fit its own text plus 4 px, so a time such as 23:00 is
            // never clipped.
            for (const TDateTimePicker* picker : {f->dtpAwakeInit, f->dtpAsleepInit, f->dtpEspecialInit})
                EXPECT_GE(picker->findChild<QLineEdit*>()->width(), picker->fontMetrics().horizontalAdvance(picker->text()) + 4);
            // Rows one under the other, not spread over the page.
            EXPECT_LE(f->dtpAsleepInit->y() - f->dtpAwakeInit->y(), f->dtpAwakeInit->height() + 16);
            EXPECT_LE(f->dtpEspecialInit->y() - f->dtpAsleepInit->y(), f->dtpAsleepInit->height() + 16);
            // A fresh editor is opened for each size, so one resize never carries over into the
            // next case.
            dialog.reset();
        }
        // The wizard's page with the card's recordings, to be looked at.
        volumes->list = {card({{"PAC0001.MAP", recording()}, {"PAC0002.MAP", recording()}})};
        TFormStudyData& wizard = open(true);
        wizard.edName->setText(QStringLiteral("Ana"));
        // With a name typed, this click only moves the wizard to the recordings page; nothing is
        // accepted yet.
        wizard.btOK->click();
        QApplication::processEvents();
        zuvo::test::keepPicture(&wizard, QStringLiteral("wizard-recordings-%1").arg(QLatin1String(language)));
        boxes.answer(zuvo::ui::Answer::Yes);  // a name was typed: closing asks
        wizard.reject();
        // The signal is freed and the dialog reset together, so TearDown finds no dialog and never
        // deletes the same pointer twice.
        delete dialog->signal;
        dialog.reset();
    }
}

// ---- The wizard --------------------------------------------------------------------------------

TEST_F(StudyDataDialog, WizardReadsTheChosenRecordingIntoANewSignal)
{
    // One card with one recording, listed once the wizard reaches its second page.
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);

    // No source name was written to config, so this is the dialog's default; under "kbn02" the
    // recordings list stays hidden and empty.
    EXPECT_EQ(d.sourceName, "kbn01");
    // The wizard moves between pages only through its buttons, so its tab bar is hidden; the
    // editor shows it.
    EXPECT_TRUE(d.PageControl1->tabBar()->isHidden());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.btOK->text(), "&Siguiente");
    EXPECT_FALSE(d.btPrev->isHidden());
    EXPECT_FALSE(d.btPrev->isEnabled());
    // The recording starts now, as the label and the pickers show.
    const TDateTime start = d.DTPRecordDate->value() + TimeOf(d.DTPRecordTime->value());
    EXPECT_NEAR(start, Now(), 2.0 / 1440);
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(start));

    // 60 characters typed where 49 are kept, and 40 in the social security box where 30 are kept,
    // as the checks after accepting show.
    d.edSurname->setText(QString(60, QLatin1Char('S')));
    d.edName->setText(QStringLiteral("María José"));
    d.cbGender->setCurrentIndex(1);
    d.edPatientWeight->setText(QStringLiteral("68"));
    d.edPatientHeight->setText(QStringLiteral("1.70"));
    d.edSocialSecurity->setText(QString(40, QLatin1Char('c')));
    d.edCity->setText(QStringLiteral("Córdoba"));
    d.cbInstitutionName->setEditText(QStringLiteral("Clínica"));
    d.memoComments->setPlainText(QStringLiteral("uno\ndos"));
    // Born 10 March 1970, recorded 2 March 2024: the birthday has not come yet that year, so the
    // age is 53, not 54.
    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.DTPRecordDate->setValue(EncodeDate(2024, 3, 2));
    d.DTPRecordTime->setTimeOfDay(hm(14, 5));
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(EncodeDate(2024, 3, 2) + hm(14, 5)));
    EXPECT_EQ(d.edPatientAge->text(), "53");

    // The first click moves to the data page and turns the button into Aceptar; only the next
    // click accepts.
    d.btOK->click();
    ASSERT_EQ(d.PageControl1->currentWidget(), d.tsData);
    EXPECT_EQ(d.btOK->text(), "Aceptar");
    EXPECT_TRUE(d.btPrev->isEnabled());
    EXPECT_FALSE(d.fAcqFiles->isHidden());
    ASSERT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 1);

    // The programme's start times come from the recording; its intervals do not.
    const QString awakeInterval = timeShown(d.FraConfig1->dtpAwakeInterval);
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    // SetUp stored 08:00 as the default awake start, so 07:30 here can only have come from the
    // chosen file.
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:30");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAsleepInit), "23:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpEspecialInit), "12:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpEspecialEnd), "14:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInterval), awakeInterval);

    d.btOK->click();
    // Any box shown would mean a refusal; its texts are printed to explain the failure.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    ASSERT_TRUE(d.isHidden());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    ASSERT_NE(d.signal, nullptr);
    // One reading in the signal for each of the three in the recording, kept in file order.
    ASSERT_EQ(d.signal->size(), 3);
    EXPECT_EQ(d.signal->getValue("PS", 0), 128);
    EXPECT_EQ(d.signal->getValue("PD", 1), 85);
    EXPECT_EQ(d.signal->getValue("FC", 2), 68);
    // The third reading's time, 14:35 on 2 March 2024, read from the file and not from the
    // pickers.
    EXPECT_EQ(FormatDateTime("yyyymmddhhnn", d.signal->getTime(2)), "202403021435");

    EXPECT_EQ(d.patientData.surname, std::string(49, 'S'));
    EXPECT_EQ(d.patientData.name, toLatin1(QStringLiteral("María José")));
    EXPECT_EQ(d.patientData.gender, "Femenino");
    EXPECT_EQ(d.patientData.birthDate, "1970/03/10");
    EXPECT_EQ(d.patientData.socialSecurity, std::string(30, 'c'));
    EXPECT_EQ(d.patientData.city, toLatin1(QStringLiteral("Córdoba")));
    EXPECT_EQ(d.studyData.patientAge, "53");
    EXPECT_EQ(d.studyData.patientWeight, "68");
    EXPECT_EQ(d.studyData.patientHeight, "1.70");
    EXPECT_EQ(d.studyData.institutionName, toLatin1(QStringLiteral("Clínica")));
    // A line break typed as "\n" is stored as "\r\n".
    EXPECT_EQ(d.studyData.comments, "uno\r\ndos");
    // Built from the pickers set above, as year, month, day, hour, minute and second with no
    // separators.
    EXPECT_EQ(d.studyData.recordingDateTime, "20240302140500");

    EXPECT_EQ(d.studyData.wakeupTime, hhnn(7, 30));
    EXPECT_EQ(d.studyData.sleepTime, hhnn(23, 0));
    EXPECT_EQ(d.studyData.specialTimeInit, hhnn(12, 0));
    EXPECT_EQ(d.studyData.specialTimeEnd, hhnn(14, 0));
    // No limit was typed, so these four are the values the parameters page starts with; the same
    // 140, 90 and 80 appear as defaults in the editor test.
    EXPECT_EQ(d.studyData.awakePS, "140");
    EXPECT_EQ(d.studyData.awakePD, "90");
    EXPECT_EQ(d.studyData.asleepPS, "120");
    EXPECT_EQ(d.studyData.asleepPD, "80");
}

TEST_F(StudyDataDialog, WizardRefusesIncompleteDataInOrderAndKeepsTheRecordsUntouched)
{
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    // Returns an empty string when no box has been shown yet, so the comparisons never index an
    // empty list.
    const auto lastMessage = [&] { return boxes.shown().isEmpty() ? QString() : boxes.shown().last().text; };

    // No name: back to the first page.
    d.btOK->click();
    // The first click moves to the data page; the second tries to accept and is refused because no
    // name or surname was given.
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "Debe ingresar los datos del paciente");
    EXPECT_EQ(boxes.shown().last().kind, MessageKind::Information);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.btOK->text(), "&Siguiente");
    EXPECT_FALSE(d.btPrev->isEnabled());

    // No recording chosen.
    d.edSurname->setText(QStringLiteral("Pérez"));
    d.btOK->click();
    // With a surname the first click moves on again, and the accept is now refused for the missing
    // recording choice.
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "Debe seleccionar un estudio para descargar");
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);

    // A recording date-time the user's formats cannot read.
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    // The label's text is what gets read back as the recording start, so an unreadable text there
    // is enough to refuse.
    d.lbRecordingDateTime->setText(QStringLiteral("30/02/2024 25:00"));
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "La fecha/hora de inicio de la grabación no es válida.\nDebe ingresar una fecha/hora en formato << "
                                 + ShortDateFormat() + " " + ShortTimeFormat() + " >>");

    // Awake and asleep starting together.
    d.DTPRecordDateChange();
    // The recording set the awake start to 07:30, so this makes both periods start together.
    d.FraConfig1->dtpAsleepInit->setTimeOfDay(hm(7, 30));
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "El horario de inicio de vigilia debe ser diferente al horario de inicio de sueño");
    // One box for each of the four refusals above, none for anything else.
    EXPECT_EQ(boxes.shown().size(), 4);

    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.signal, nullptr);
    // Every refusal leaves studyData and patientData at their defaults and no signal made.
    EXPECT_EQ(d.studyData, StudyData{});
    EXPECT_EQ(d.patientData, PatientData{});

    // Put right, the same dialog accepts.
    d.FraConfig1->dtpAsleepInit->setTimeOfDay(hm(22, 0));
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.studyData.sleepTime, hhnn(22, 0));
}

TEST_F(StudyDataDialog, UnreadableRecordingIsShownAndTheDialogStaysOpen)
{
    QByteArray damaged = recording();
    damaged[260 + 10] = 25;  // the second reading at hour 25
    volumes->list = {card({{"PAC0001.MAP", damaged}, {"PAC0002.MAP", recording()}})};
    TFormStudyData& d = open(true);
    d.edName->setText(QStringLiteral("Ana"));
    d.btOK->click();
    // Both files are listed even though one holds a bad reading, so listing cannot depend on the
    // readings being valid.
    ASSERT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 2);

    // The damaged file is named, in the interface language, whatever the converter said.
    const QString first = volumes->list[0].root + QStringLiteral("PAC0001.MAP");
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    d.btOK->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("El archivo %1 no se puede leer: tiene una fecha u hora que no es válida.").arg(first));
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.signal, nullptr);
    {
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("en");
        // The same selection is read again on this click; only the message language differs.
        d.btOK->click();
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[1].text,
                  QStringLiteral("The file %1 cannot be read: it holds a date or time that is not valid.").arg(first));
        boxes.clear();
    }

    // Gone from the card since it was listed.
    const QString second = volumes->list[0].root + QStringLiteral("PAC0002.MAP");
    // The bytes are saved so the same file can be put back after the missing-file case.
    const QByteArray good = zuvo::test::readFileBytes(second);
    QFile::remove(second);
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0002.MAP"));
    d.btOK->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("No se pudo abrir el archivo %1.").arg(second));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.signal, nullptr);

    // Back on the card: the second accept reads it.
    writeFileBytes(second, good);
    // The file is back at the same path, so this click reads it; no new box appears, which keeps
    // the count at 1.
    d.btOK->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_NE(d.signal, nullptr);
    EXPECT_EQ(d.signal->size(), 3);
}

TEST_F(StudyDataDialog, WizardForAnotherRecorderNeedsNoRecordingAndYieldsAnEmptySignal)
{
    // With this source the recordings list is not used, so the wizard needs no card file.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    // A 20-minute awake interval in config, which shows up as the stored wakeupFrec.
    MAPADatabase->writeConfigFloat("acquisition/AwakeInterval", hm(0, 20));
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    d.edSurname->setText(QStringLiteral("Gómez"));
    d.btOK->click();
    EXPECT_TRUE(d.fAcqFiles->isHidden());
    // A card with a recording is mounted, yet nothing is listed under this source.
    EXPECT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 0);
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_NE(d.signal, nullptr);
    // Not null but empty: the caller still gets a signal, with no readings in it.
    EXPECT_EQ(d.signal->size(), 0);
    EXPECT_EQ(d.studyData.wakeupFrec, hhnn(0, 20));
}

TEST_F(StudyDataDialog, CardListFollowsTheCardsOnlyWhileItsPageShowsInTheActiveDialog)
{
    TFormStudyData& d = open(true);
    QTreeWidget* list = d.fAcqFiles->lvMAPAs;
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    // On the first page a mount change does not refresh the list, so it stays empty.
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 0);  // first page

    d.edSurname->setText(QStringLiteral("X"));
    d.btOK->click();
    // Reaching the recordings page fills the list from the volumes as they are at that moment.
    EXPECT_EQ(list->topLevelItemCount(), 1);
    volumes->list.push_back(card({{"PAC0002.MAP", recording()}}));
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 2);

    // Another window takes activation; once the dialog is no longer active, a mount change that
    // empties the volumes leaves the list as it was.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    volumes->list.clear();
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

// ---- The editor --------------------------------------------------------------------------------

TEST_F(StudyDataDialog, EditorShowsTheStudyAndGivesItBackUnchanged)
{
    PatientData patient;
    patient.surname = toLatin1(QStringLiteral("Pérez"));
    patient.name = "Ana";
    patient.gender = "Femenino";
    patient.birthDate = "1970/03/10";
    patient.personID = "20111222";
    patient.hospitalID = "HC-9";
    patient.socialSecurity = "OSDE";
    patient.phoneNumber = "555-1234";
    patient.address = "Calle 1";
    patient.state = "Buenos Aires";
    patient.city = "La Plata";
    MAPADatabase->addPatient(patient);

    StudyData study;
    // addPatient set patient.id; the study reuses it both as its own id and as its patient id.
    study.id = patient.id;
    study.patientId = patient.id;
    study.status = 1;
    study.studyDateTime = "20240305101500";
    study.recordingDateTime = "20240302140500";
    study.wakeupTime = hhnn(7, 30);
    study.wakeupFrec = hhnn(0, 15);
    study.sleepTime = hhnn(23, 0);
    study.sleepFrec = hhnn(0, 30);
    study.specialTimeInit = hhnn(12, 0);
    study.specialTimeEnd = hhnn(14, 0);
    study.specialFrec = hhnn(0, 10);
    study.awakePS = "135";
    study.awakePD = "85";
    study.asleepPS = "115";
    study.asleepPD = "75";
    study.patientAge = "54";
    study.patientWeight = "68";
    study.patientHeight = "1.70";
    study.institutionName = "Convenio A";
    study.doctorName = "Dr. B";
    study.referringDoctorName = "Dra. C";
    study.indication = "Control\r\nMAPA";
    study.treatment = "Enalapril";
    study.comments = "";
    study.conclusions = "Normal";

    TFormStudyData& d = openEditor(study, true);

    // The editor shows its tab bar; the wizard hides it.
    EXPECT_FALSE(d.PageControl1->tabBar()->isHidden());
    EXPECT_TRUE(d.fAcqFiles->isHidden());
    EXPECT_TRUE(d.btSetParam->isHidden());
    EXPECT_TRUE(d.btPrev->isHidden());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);
    EXPECT_EQ(d.btOK->text(), "Aceptar");
    EXPECT_EQ(d.edSurname->text(), "Pérez");
    EXPECT_EQ(d.cbGender->currentText(), "Femenino");
    EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1970, 3, 10));
    // 68 divided by 1.70 squared gives 23.529..., shown with two decimals and the Spanish comma.
    EXPECT_EQ(d.edIMC->text(), "23,53");
    // The stored "\r\n" shows as a plain line break in the memo.
    EXPECT_EQ(d.memoIndication->toPlainText(), "Control\nMAPA");
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(EncodeDate(2024, 3, 2) + hm(14, 5)));
    EXPECT_EQ(d.FraConfig1->edPSAwake->text(), "135");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:30");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpSpecialInterval), "00:10");
    // The editor shows a stored study's intervals but does not let them be changed.
    for (const TDateTimePicker* p : {d.FraConfig1->dtpAwakeInterval, d.FraConfig1->dtpAsleepInterval, d.FraConfig1->dtpSpecialInterval})
        EXPECT_FALSE(p->isEnabled()) << p->objectName().toStdString();

    // The button swaps the label for the date and time pickers, which are filled from the stored
    // recording start; a second click swaps them back.
    d.SBRecordEdit->click();
    EXPECT_FALSE(d.DTPRecordDate->isHidden());
    EXPECT_TRUE(d.lbRecordingDateTime->isHidden());
    EXPECT_EQ(d.DTPRecordDate->value(), EncodeDate(2024, 3, 2));
    EXPECT_EQ(timeShown(d.DTPRecordTime), "14:05");
    d.SBRecordEdit->click();
    EXPECT_TRUE(d.DTPRecordDate->isHidden());

    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.signal, nullptr);
    // The whole study and patient come back equal to what was given, including the empty comments
    // and the stored status.
    EXPECT_EQ(d.studyData, study);
    EXPECT_EQ(d.patientData, patient);
}

TEST_F(StudyDataDialog, EditorGivesBackItsClockTimesExactlyInEveryTimeZone)
{
    // Runs only when the helper reports being in one of the time-zone children; elsewhere the test
    // returns at once.
    if (!zuvo::test::inEachTimeZoneChild())
        return;
    PatientData patient;
    patient.surname = "Ruiz";
    MAPADatabase->addPatient(patient);
    struct ClockTime {
        int hour, minute;
    };
    // 03:00 falls in the hour Pacific/Chatham skips; 02:30 in the one Europe/Madrid skips or repeats.
    const ClockTime times[] = {{0, 0}, {0, 10}, {2, 30}, {3, 0}, {23, 0}, {23, 59}};
    // Days on which local time skipped or repeated readings in one of the zones.
    const TDateTime days[] = {EncodeDate(2024, 3, 31), EncodeDate(2024, 10, 27), EncodeDate(2024, 9, 29),
                              EncodeDate(2008, 10, 19), EncodeDate(2011, 12, 30), EncodeDate(2024, 3, 31)};
    const std::size_t n = std::size(times);
    for (std::size_t i = 0; i < n; ++i) {
        // The next time wraps to the first after the last, and every time in the list is
        // different, so sleep never equals wakeup and the awake-equals-asleep refusal never fires.
        const ClockTime t = times[i], next = times[(i + 1) % n];
        const TDateTime recording = days[i] + hm(t.hour, t.minute);
        SCOPED_TRACE(FormatDateTime("dd/mm/yyyy hh:nn", recording));
        StudyData study;
        study.patientId = patient.id;
        // The stored recording start is the chosen day plus the chosen clock time, as year, month,
        // day, hour, minute and second.
        study.recordingDateTime = FormatDateTime("yyyymmddhhnnss", recording);
        study.wakeupTime = hhnn(t.hour, t.minute);
        // Frequencies carry clock times too, so every protocol picker round-trips the same tricky
        // values.
        study.wakeupFrec = hhnn(t.hour, t.minute);
        study.sleepTime = hhnn(next.hour, next.minute);
        study.sleepFrec = hhnn(next.hour, next.minute);
        study.specialTimeInit = hhnn(t.hour, t.minute);
        study.specialTimeEnd = hhnn(23, 59);
        study.specialFrec = hhnn(t.hour, t.minute);

        TFormStudyData& d = openEditor(study, true);
        EXPECT_EQ(d.lbRecordingDateTime->text().toStdString(), recordingLabel(recording).toStdString());
        // The label read back through the recording pickers.
        d.DTPRecordDateChange();
        EXPECT_EQ(d.lbRecordingDateTime->text().toStdString(), recordingLabel(recording).toStdString());
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.recordingDateTime, study.recordingDateTime);
        for (const auto& [saved, stored] : {std::pair{d.studyData.wakeupTime, study.wakeupTime}, {d.studyData.wakeupFrec, study.wakeupFrec},
                                            {d.studyData.sleepTime, study.sleepTime}, {d.studyData.sleepFrec, study.sleepFrec},
                                            {d.studyData.specialTimeInit, study.specialTimeInit},
                                            {d.studyData.specialTimeEnd, study.specialTimeEnd}, {d.studyData.specialFrec, study.specialFrec}})
            EXPECT_EQ(saved, stored);
    }
}

TEST_F(StudyDataDialog, EditorWithUnreadableStoredValues)
{
    PatientData patient;
    patient.surname = "Ruiz";
    patient.birthDate = "no es fecha";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.patientId = patient.id;
    study.recordingDateTime = "";
    study.wakeupTime = "7h";
    study.sleepTime = "25:00";
    study.patientWeight = "setenta";
    study.patientHeight = "1,70";
    // Limits kept by an earlier version that took any text; one good.
    study.awakePS = "HC-";
    study.awakePD = "1e5";
    study.asleepPS = "135";
    study.asleepPD = "";

    // Opened on the first page, where the figure message and the birth date can be seen.
    TFormStudyData& d = openEditor(study, false);

    // The figure that is no number is told under the figures; the rest of the study still comes in.
    EXPECT_FALSE(d.lbFigureMessage->isHidden());
    EXPECT_EQ(d.edPatientWeight->text(), "setenta");
    // Opening brings up exactly one box, about the limits; the bad weight is reported in the
    // label, not in a box.
    ASSERT_EQ(boxes.shown().size(), 1);
    // A limit that is no number is a missing one: the default is shown, never 0, and the user is told.
    EXPECT_EQ(d.FraConfig1->edPSAwake->text(), "140");
    EXPECT_EQ(d.FraConfig1->edPDAwake->text(), "90");
    EXPECT_EQ(d.FraConfig1->edPSAsleep->text(), "135");
    EXPECT_EQ(d.FraConfig1->edPDAsleep->text(), "80");
    const QString told = boxes.shown()[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("Vigilia sístole: \"HC-\" -> 140"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Vigilia diástole: \"1e5\" -> 90"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Sueño diástole: \"\" -> 80"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Sueño sístole"))) << told.toStdString();
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    // A birth date that is no date shows as it is stored, never as a made-up date.
    EXPECT_EQ(d.dtBirthDate->text(), "no es fecha");
    // "7h" is read as 07:00 and "25:00" as 00:00, the same results parseTime gives in the parsing
    // test.
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAsleepInit), "00:00");
    // With no stored recording start the label shows dashes.
    EXPECT_EQ(d.lbRecordingDateTime->text(), "---");

    // With no recording date-time the user is asked for one.
    d.btOK->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("La fecha/hora de inicio de la grabación no es válida."));
    EXPECT_TRUE(d.isVisible());
}

// Selects the whole text of a box as the user does, then types keys into it.
void typeOver(QWidget* box, const QString& keys)
{
    // Ctrl+A selects the whole text first, so the typed keys replace it rather than insert into
    // it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, keys);
}

TEST_F(StudyDataDialog, WizardTakesOnlyWholeLimitsOfTheArrowsRange)
{
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    QTest::keyClicks(d.edSurname, QStringLiteral("Perez"));
    d.btOK->click();
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    // Shows the parameters page, where the awake systolic box is taken.
    d.btSetParam->click();
    TNumberBox* box = d.FraConfig1->edPSAwake;
    box->setFocus();

    // One Tab too far, the hospital number lands in the limit: its letters never enter the box, its
    // digits are refused whole, and nothing is read from the card.
    struct Case {
        const char* typed;
        const char* kept;
    };
    // Letters never enter the box, so "HC-2231" leaves "2231" and "1e5" leaves "15". Those two and
    // "1350" are outside 40 to 300, so each is refused with focus put back in the box.
    for (const Case& c : {Case{"HC-2231", "2231"}, Case{"1350", "1350"}, Case{"1e5", "15"}}) {
        SCOPED_TRACE(c.typed);
        typeOver(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), c.kept);
        // Each refusal keeps the dialog open on the data page with no signal, so the file is never
        // read.
        d.btOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.signal, nullptr);
        EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);
        EXPECT_FALSE(d.FraConfig1->lbLimitMessage->isHidden());
        EXPECT_EQ(d.FraConfig1->lbLimitMessage->text(), "Escriba un número entero entre 40 y 300.");
        EXPECT_TRUE(box->hasFocus());
    }
    zuvo::test::keepPicture(&d, QStringLiteral("wizard-limit-refused"));
    // Limit refusals go only to the label under the figures; no box is shown.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();

    typeOver(box, QStringLiteral("135"));
    // The leading space typed here does not reach the stored value, which is "75".
    typeOver(d.FraConfig1->edPDAsleep, QStringLiteral(" 75"));
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.awakePS, "135");
    EXPECT_EQ(d.studyData.asleepPD, "75");
}

TEST_F(StudyDataDialog, EscapeAsksBeforeThrowingAwayWhatWasTyped)
{
    using zuvo::ui::Answer;
    // Nothing typed: Escape closes at once.
    {
        TFormStudyData& d = open(true);
        // Nothing typed, so Escape closes at once without asking.
        QTest::keyClick(d.edSurname, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(boxes.shown().isEmpty());
        dialog.reset();
    }
    // The wizard: No keeps it open with what was typed; Yes closes it.
    {
        TFormStudyData& d = open(true);
        QTest::keyClicks(d.edSurname, QStringLiteral("Perez"));
        // The answer is scripted before the key, because the box is asked while Escape is being
        // handled.
        boxes.answer(Answer::No);
        QTest::keyClick(d.edSurname, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edSurname->text(), "Perez");
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);
        // Cancel asks the same question as Escape; with Yes the dialog closes as Rejected.
        boxes.answer(Answer::Yes);
        d.btCancel->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        dialog.reset();
    }
    // The editor of a study, on its parameters page: a changed limit asks as well.
    PatientData patient;
    patient.surname = "Ruiz";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.patientId = patient.id;
    study.wakeupTime = "07:00";
    study.sleepTime = "23:00";
    study.awakePS = "140";
    study.awakePD = "90";
    study.asleepPS = "120";
    study.asleepPD = "80";
    study.recordingDateTime = "20240302140500";
    TFormStudyData& d = openEditor(study, true);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Drops any box from opening, so the count below holds only the Escape question.
    boxes.clear();
    typeOver(d.FraConfig1->edPSAsleep, QStringLiteral("125"));
    boxes.answer(Answer::No);
    QTest::keyClick(d.FraConfig1->edPSAsleep, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(boxes.shown().size(), 1);
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    // Answering No kept the typed 125, and accepting stores it.
    EXPECT_EQ(d.studyData.asleepPS, "125");
}

TEST_F(StudyDataDialog, DatesAndTimesTypedAsAUserTypesThem)
{
    TFormStudyData& d = open(true);
    const QLocale locale = QLocale::system();
    // The short format as it is, and with its day and month unpadded.
    QString unpadded = ShortDateFormat();
    // If the short format is already unpadded, these replacements change nothing and both rounds
    // type the same text. 5 January 1990 is the date where padding matters.
    unpadded.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    for (const TDateTime date : {EncodeDate(1958, 3, 15), EncodeDate(2001, 12, 31), EncodeDate(1990, 1, 5)}) {
        for (const QString& format : {ShortDateFormat(), unpadded}) {
            const QString typed = locale.toString(ToQDate(date), format);
            SCOPED_TRACE(typed.toStdString());
            d.dtBirthDate->setFocus();
            typeOver(d.dtBirthDate, typed);
            // Tab leaves the field, which is when the typed date is taken.
            QTest::keyClick(d.dtBirthDate, Qt::Key_Tab);
            EXPECT_EQ(DateToStr(d.dtBirthDate->value()).toStdString(), DateToStr(date).toStdString());
        }
    }
    // The recording's time, typed at the caret without choosing a field first.
    d.SBRecordEdit->click();
    d.DTPRecordTime->setFocus();
    // Home puts the caret at the start, so the digits fill the hour and then the minute without a
    // section being chosen first.
    QTest::keyClick(d.DTPRecordTime, Qt::Key_Home);
    QTest::keyClicks(d.DTPRecordTime, QStringLiteral("0715"));
    QTest::keyClick(d.DTPRecordTime, Qt::Key_Tab);
    EXPECT_EQ(timeShown(d.DTPRecordTime), "07:15");
    EXPECT_TRUE(d.lbRecordingDateTime->text().endsWith(locale.toString(QTime(7, 15), ShortTimeFormat())))
        << d.lbRecordingDateTime->text().toStdString();
    boxes.answer(zuvo::ui::Answer::Yes);
    d.reject();
}

TEST_F(StudyDataDialog, AYearTypedShortIsCompletedOrRefusedNeverTheEmptyDate)
{
    TFormStudyData& d = open(true);
    const QLocale locale = QLocale::system();
    // A birth date typed whole, its year as given: one or two digits are a past year, three digits
    // or a year before 1900 are refused at the field, which keeps the year it had.
    struct Case {
        const char* year;
        int taken;   // 0: refused
    };
    // Used for the century rule: a completed year later than this one goes back 100 years.
    const int thisYear = QDate::currentDate().year();
    for (const Case& c : {Case{"1958", 1958}, Case{"58", 1958}, Case{"5", 2005}, Case{"195", 0}, Case{"0195", 0},
                          Case{"1899", 0}, Case{"1900", 1900}}) {
        SCOPED_TRACE(c.year);
        d.dtBirthDate->setValue(EncodeDate(1970, 6, 10));
        QToolTip::hideText();
        d.dtBirthDate->setFocus();
        const QString typed = locale.toString(QDate(1958, 3, 15), ShortDateFormat())
                                  .replace(QStringLiteral("1958"), QString::fromLatin1(c.year));
        typeOver(d.dtBirthDate, typed);
        QTest::keyClick(d.dtBirthDate, Qt::Key_Tab);
        int year = 0, month = 0, day = 0;
        DecodeDate(d.dtBirthDate->value(), year, month, day);
        EXPECT_EQ(month * 100 + day, 315);
        // A refused year keeps the 1970 set before, while day and month still become 15 March.
        // Example: "195" gives 15 March 1970, and "5" gives 2005 unless 2005 is later than this
        // year.
        EXPECT_EQ(year, c.taken ? (c.taken > thisYear ? c.taken - 100 : c.taken) : 1970);
        if (!c.taken)
            EXPECT_EQ(QToolTip::text(), "La fecha no es válida");
    }
    boxes.answer(zuvo::ui::Answer::Yes);
    d.reject();
}

TEST_F(StudyDataDialog, StoredBirthDateSexAndTimesSurviveAnotherLocale)
{
    // A folder written under es_ES by an earlier version, opened under en_US.
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    // An Italian interface: the sex shows in Italian and is stored as the system's word.
    const zuvo::i18n::Scope restore;
    zuvo::i18n::initialize(zuvo::test::localeDir());
    // With an Italian interface, a stored "Male" shows as "Maschile" and is saved as "Masculino".
    zuvo::i18n::useLanguage("it");
    struct Case {
        const char* stored;
        const char* gender;
        const char* sleep;
        TDateTime shown;        // 0: none
        const char* saved;
        const char* savedGender;
    };
    // Stored texts from several sources: a day-first date with a dot in the time, a short year,
    // the stored form, empty, and a text that is no date. The last two show no date and are kept
    // as stored.
    const Case cases[] = {
        {"25/12/1975", "Male", "22.30", EncodeDate(1975, 12, 25), "1975/12/25", "Masculino"},
        {"7/3/75", "Femmina", "22:30", EncodeDate(1975, 7, 3), "1975/07/03", "Femmina"},
        {"1975/03/07", "Femenino", "22:30", EncodeDate(1975, 3, 7), "1975/03/07", "Femenino"},
        {"", "", "22:30", 0, "", ""},
        {"no es fecha", "X", "22:30", 0, "no es fecha", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PatientData patient;
        patient.surname = "Ruiz";
        patient.birthDate = c.stored;
        patient.gender = c.gender;
        MAPADatabase->addPatient(patient);
        StudyData study;
        study.id = study.patientId = patient.id;
        study.recordingDateTime = "20240302140500";
        study.patientAge = "48";
        study.sleepTime = c.sleep;
        study.wakeupTime = "07:00";

        TFormStudyData& d = openEditor(study, false);
        // The check only applies to the case whose saved gender is Masculino, since only there
        // does the Italian word shown need checking.
        if (std::string(c.savedGender) == "Masculino")
            EXPECT_EQ(d.cbGender->currentText(), "Maschile");
        if (c.shown != 0)
            EXPECT_EQ(d.dtBirthDate->value(), c.shown);
        else
            EXPECT_EQ(d.dtBirthDate->text().trimmed(), QString::fromLatin1(c.stored));
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.patientData.birthDate, c.saved);
        EXPECT_EQ(d.patientData.gender, c.savedGender);
        // "22.30" from the first case comes back with a colon, like the others.
        EXPECT_EQ(d.studyData.sleepTime, "22:30");
        // A kept text gives no age: the stored one stays.
        if (c.shown == 0)
            EXPECT_EQ(d.studyData.patientAge, "48");
    }
}

TEST_F(StudyDataDialog, ABirthDateIsTakenAsTypedOverAKeptTextOrWithATwoDigitYear)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    // A two-digit year typed into a birth date is a past year, as a stored one is: "58" is 1958.
    QString twoDigitYear = ShortDateFormat();
    // Two-digit year format, used only for the "1990/01/01" case, whose first character is '1'.
    twoDigitYear.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    for (const char* kept : {"", "no es fecha", "1990/01/01"}) {
        SCOPED_TRACE(kept);
        PatientData patient;
        patient.surname = "Ruiz";
        patient.birthDate = kept;
        MAPADatabase->addPatient(patient);
        StudyData study;
        study.id = study.patientId = patient.id;
        study.recordingDateTime = "20240302140500";
        study.wakeupTime = "07:00";
        study.sleepTime = "23:00";
        study.awakePS = "135";
        study.awakePD = "85";
        study.asleepPS = "120";
        study.asleepPD = "70";
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        d.dtBirthDate->setFocus();
        typeOver(d.dtBirthDate, QLocale::system().toString(QDate(1958, 3, 15),
                                                           *kept == '1' ? twoDigitYear : ShortDateFormat()));
        QTest::keyClick(d.dtBirthDate, Qt::Key_Tab);
        // Born 15 March 1958, recorded 2 March 2024: 66 years less one, because the birthday has
        // not come yet, gives 65.
        EXPECT_EQ(d.edPatientAge->text(), "65");
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.patientData.birthDate, "1958/03/15");
        EXPECT_EQ(d.studyData.patientAge, "65");
    }
}

TEST_F(StudyDataDialog, ADigitThatMakesNoHourOrDayAndABirthAfterTheRecordingAreRefused)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    TFormStudyData& d = open(true);
    // "25" as an hour: the "5" is refused and told, never clamped into 23.
    d.SBRecordEdit->click();
    d.DTPRecordTime->setFocus();
    QTest::keyClick(d.DTPRecordTime, Qt::Key_Home);
    // After the "2", a "5" cannot make an hour, so it is refused with a tooltip and not clamped.
    QTest::keyClicks(d.DTPRecordTime, QStringLiteral("25"));
    EXPECT_EQ(QToolTip::text(), "La hora no es válida");
    // The "1" completes the hour as 21.
    QTest::keyClicks(d.DTPRecordTime, QStringLiteral("1"));
    QTest::keyClick(d.DTPRecordTime, Qt::Key_Tab);
    EXPECT_EQ(timeShown(d.DTPRecordTime).left(2), "21");
    // "32" as a day and "13" as a month likewise.
    QToolTip::hideText();
    d.dtBirthDate->setFocus();
    d.dtBirthDate->setValue(EncodeDate(1970, 6, 10));
    // The short format decides whether the first number typed is a month or a day.
    const bool monthFirst = ShortDateFormat().indexOf(QLatin1Char('M')) < ShortDateFormat().indexOf(QLatin1Char('d'));
    typeOver(d.dtBirthDate, monthFirst ? QStringLiteral("13") : QStringLiteral("32"));
    EXPECT_EQ(QToolTip::text(), "La fecha no es válida");
    int year = 0, month = 0, day = 0;
    DecodeDate(d.dtBirthDate->value(), year, month, day);
    // Only the first digit is taken, so the month becomes 1 or the day becomes 3; the refused
    // second digit changes nothing.
    EXPECT_EQ(monthFirst ? month : day, monthFirst ? 1 : 3);

    // A four-digit slip into the future ("2058") would give a negative age: refused on accepting.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    // Resetting first frees the old dialog before open builds the new one.
    dialog.reset();
    TFormStudyData& w = open(true);
    w.edSurname->setText(QStringLiteral("Paz"));
    w.dtBirthDate->setValue(EncodeDate(2058, 3, 15));
    // The first click moves to the data page; the box list is cleared so only the refusal counts.
    w.btOK->click();
    boxes.clear();
    // Refused on accepting: the wizard goes back to the first page, where the birth date is.
    w.btOK->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList({"La fecha de nacimiento es posterior a la fecha de la grabación."}));
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsDemo);
    w.dtBirthDate->setValue(EncodeDate(1958, 3, 15));
    w.btOK->click();
    w.btOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
}

TEST_F(StudyDataDialog, ProtocolTimesAreStoredWithAColonUnderADotLocale)
{
    // da_DK writes times as "22.30"; the stored protocol keeps "HH:nn".
    if (!zuvo::test::inLocaleChild("da_DK.UTF-8"))
        return;
    // The test only means something where the locale writes times with a dot.
    ASSERT_EQ(TimeSeparator(), QLatin1Char('.'));
    PatientData patient;
    patient.surname = "Ruiz";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.id = study.patientId = patient.id;
    study.recordingDateTime = "20240302140500";
    study.sleepTime = "22.30";
    study.wakeupTime = "06:45";
    study.specialTimeInit = "12.00";
    study.specialTimeEnd = "14:15";
    // A text that is no time, kept as it is.
    study.sleepFrec = "ab:cd";
    TFormStudyData& d = openEditor(study, false);
    // 15:05 set in the picker is stored as "15:05" with a colon, though the locale writes a dot.
    d.FraConfig1->dtpEspecialEnd->setTimeOfDay(EncodeTime(15, 5, 0, 0));
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.studyData.sleepTime, "22:30");
    EXPECT_EQ(d.studyData.wakeupTime, "06:45");
    EXPECT_EQ(d.studyData.specialTimeInit, "12:00");
    EXPECT_EQ(d.studyData.specialTimeEnd, "15:05");
    // What is no time is kept as stored, never replaced by the 00:00 its picker shows.
    EXPECT_EQ(d.studyData.sleepFrec, "ab:cd");
    // An empty stored frequency stays empty rather than becoming 00:00.
    EXPECT_EQ(d.studyData.wakeupFrec, "");
}

TEST(StudyDataParsing, StoredTimesAndBirthDates)
{
    struct Case {
        const char* text;
        int hour, minute;
    };
    // A dot separator and a bare hour with "h" are accepted. Empty, letters, 24:00 and 75 minutes
    // all give minute 0 of the day.
    for (const Case& c : {Case{"07:30", 7, 30}, Case{"7.05", 7, 5}, Case{"23h", 23, 0}, Case{"", 0, 0},
                          Case{"ab:cd", 0, 0}, Case{"24:00", 0, 0}, Case{"12:75", 0, 0}})
        EXPECT_EQ(MinuteOfDay(TFormStudyData::parseTime(c.text)), c.hour * 60 + c.minute) << c.text;

    EXPECT_EQ(TFormStudyData::parseBirthDate(DateToStr(EncodeDate(1958, 11, 30)).toStdString()), EncodeDate(1958, 11, 30));
    // An empty or unreadable birth date gives 1 January 1900.
    EXPECT_EQ(TFormStudyData::parseBirthDate(""), EncodeDate(1900, 1, 1));
    EXPECT_EQ(TFormStudyData::parseBirthDate("31/31/31/31"), EncodeDate(1900, 1, 1));
}

// ---- Age, body-mass figure, memos --------------------------------------------------------------

TEST_F(StudyDataDialog, AgeCountsOnlyBirthdaysReachedByTheRecordingDate)
{
    struct Case {
        TDateTime birth, recording;
        int age;
    };
    TFormStudyData& d = open(false);
    // Day before the birthday gives 53 and the birthday itself 54. 31 March before a 1 April
    // birthday gives 53, and 1 March after 28 February gives 54.
    for (const Case& c : {Case{EncodeDate(1970, 3, 10), EncodeDate(2024, 3, 9), 53},
                          Case{EncodeDate(1970, 3, 10), EncodeDate(2024, 3, 10), 54},
                          Case{EncodeDate(1970, 4, 1), EncodeDate(2024, 3, 31), 53},
                          Case{EncodeDate(1970, 2, 28), EncodeDate(2024, 3, 1), 54}}) {
        // The age is counted up to the recording date picker's value, so it is set before each
        // call.
        d.DTPRecordDate->setValue(c.recording);
        EXPECT_EQ(d.computeAge(c.birth), c.age) << DateToStr(c.birth).toStdString() << " " << DateToStr(c.recording).toStdString();
    }
}

TEST_F(StudyDataDialog, BodyMassFigureAndTheDecimalKeyFilter)
{
    TFormStudyData& d = open(true);
    struct Case {
        const char *weight, *height, *figure;
    };
    // The Spanish interface writes a decimal comma, and reads a point as well.
    for (const Case& c : {Case{"68", "1,70", "23,53"}, Case{"68", "1.70", "23,53"}, Case{"68", "0", ""}, Case{"68", "", ""},
                          Case{"", "1,70", ""}, Case{"45", "2,5", " 7,20"}}) {
        // Set to something else first, so an empty result proves the index was cleared.
        d.edIMC->setText(QStringLiteral("old"));
        d.edPatientWeight->setText(QLatin1String(c.weight));
        d.edPatientHeight->setText(QLatin1String(c.height));
        d.edPatientWeightExit();
        EXPECT_EQ(d.edIMC->text(), QLatin1String(c.figure)) << c.weight << " / " << c.height;
    }
    d.edPatientWeight->setText(QStringLiteral("sesenta"));
    // Called directly with a weight that is no number, the handler throws instead of leaving the
    // index alone.
    EXPECT_THROW(d.edPatientWeightExit(), EConvertError);

    struct Key {
        char key;
        const char* text;
        char result;  // 0: dropped
    };
    // A point or comma after "1" becomes the comma; a second separator after "1,7" is dropped, as
    // are letters and the minus sign. Backspace passes through.
    for (const Key& k : {Key{'5', "", '5'}, Key{'.', "1", ','}, Key{',', "1", ','}, Key{'.', "1,7", 0}, Key{'a', "", 0},
                         Key{'-', "", 0}, Key{'\b', "1,", '\b'}})
        EXPECT_EQ(TFormStudyData::filterDecimalKey(QLatin1Char(k.key), QLatin1String(k.text)), QChar(QLatin1Char(k.result)))
            << k.key << " after \"" << k.text << '"';

    // Typed into the edit.
    d.edPatientHeight->clear();
    d.edPatientHeight->setFocus();
    // The x is dropped and the point after "1,7" is a second separator, so it is dropped too,
    // leaving "1,70".
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1x,7.0"));
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");

    // An English interface takes a point, whichever mark is typed.
    const zuvo::i18n::Scope restore;
    zuvo::i18n::useLanguage("en");
    EXPECT_EQ(TFormStudyData::filterDecimalKey(QLatin1Char(','), QStringLiteral("1")), QLatin1Char('.'));
    d.edPatientHeight->clear();
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1,7.0"));
    EXPECT_EQ(d.edPatientHeight->text(), "1.70");
    d.edPatientWeight->setText(QStringLiteral("68"));
    d.edPatientWeightExit();
    EXPECT_EQ(d.edIMC->text(), "23.53");
}

TEST_F(StudyDataDialog, WeightAndHeightAreStoredInOneFormAndTypedInTheUsersLocale)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    const QChar point = DecimalSeparator();
    // The expected texts are written with a point; this swaps it for the locale's decimal
    // separator.
    const auto local = [&](const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('.'), point); };
    PatientData patient;
    patient.surname = "Ruiz";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.id = study.patientId = patient.id;
    study.recordingDateTime = "20240302140500";
    study.wakeupTime = "07:00";
    study.sleepTime = "23:00";
    study.awakePS = "135";
    study.awakePD = "85";
    study.asleepPS = "120";
    study.asleepPD = "70";

    // Written by an earlier version under es_ES ("68,5"), and in the stored form ("1.70"): both show
    // in the user's own form and go back in the stored one.
    study.patientWeight = "68,5";
    study.patientHeight = "1.70";
    {
        TFormStudyData& d = openEditor(study, false);
        EXPECT_EQ(d.edPatientWeight->text(), local("68.5"));
        EXPECT_EQ(d.edPatientHeight->text(), local("1.70"));
        EXPECT_EQ(d.edIMC->text(), local("23.70"));
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.patientWeight, "68.5");
        EXPECT_EQ(d.studyData.patientHeight, "1.70");
    }
    // Typed as a user types: either point key gives the locale's separator; a second one is dropped.
    {
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // The second comma in "1,,72" is dropped, so the height becomes 1.72.
        for (const auto& [box, keys] : {std::pair{d.edPatientHeight, "1,,72"}, std::pair{d.edPatientWeight, "70.25"}}) {
            box->setFocus();
            typeOver(box, QString::fromLatin1(keys));
        }
        EXPECT_EQ(d.edPatientHeight->text(), local("1.72"));
        EXPECT_EQ(d.edPatientWeight->text(), local("70.25"));
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.patientWeight, "70.25");
        EXPECT_EQ(d.studyData.patientHeight, "1.72");
    }
    // A stored text that is no number is kept as it is, shown as it is and told under the figures,
    // never replaced; a changed one that is no number is refused there, with no box.
    study.patientWeight = "setenta";
    {
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto* message = d.findChild<QLabel*>(QStringLiteral("lbFigureMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(d.edPatientWeight->text(), "setenta");
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), "El peso y la altura deben ser números, por ejemplo " + local("68.5") + " y " + local("1.70") + ".");
        EXPECT_EQ(d.edIMC->text(), "");
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        // The unreadable stored weight was not touched, so it is kept as stored and accepting
        // needs no box.
        EXPECT_EQ(d.studyData.patientWeight, "setenta");
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    }
    {
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto* message = d.findChild<QLabel*>(QStringLiteral("lbFigureMessage"));
        ASSERT_NE(message, nullptr);
        // setText bypasses the key filter, so these texts reach the box whole. Each is refused
        // with focus back in the height box and no box shown.
        for (const char* pasted : {"1,7,2", "sesenta", ",", "1e5"}) {
            SCOPED_TRACE(pasted);
            d.edPatientHeight->setText(QString::fromLatin1(pasted));
            d.btOK->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_FALSE(message->isHidden());
            EXPECT_TRUE(d.edPatientHeight->hasFocus());
        }
        zuvo::test::keepPicture(&d, QStringLiteral("study-data-figure-refused"));
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        // Stored with a point as "1.6"; the unreadable weight, never touched, stays.
        d.edPatientHeight->setText(local("1.6"));
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.patientHeight, "1.6");
        EXPECT_EQ(d.studyData.patientWeight, "setenta");
    }
}

TEST_F(StudyDataDialog, AHeightOrWeightNoPersonHasGivesNoIndexAndIsRefusedAtTheFigures)
{
    PatientData patient;
    patient.surname = "Ruiz";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.id = study.patientId = patient.id;
    study.recordingDateTime = "20240302140500";
    study.wakeupTime = "07:00";
    study.sleepTime = "23:00";
    study.awakePS = "135";
    study.awakePD = "85";
    study.asleepPS = "120";
    study.asleepPD = "70";
    study.patientWeight = "68";
    study.patientHeight = "1.70";
    // The same message is expected for every figure out of range.
    const QString range = "El peso debe estar entre 1 y 400 kg y la altura entre 0,30 y 2,50 m.";

    // Typed as a user types them: a height in centimetres, a weight in grams or a slip of a digit.
    struct Case {
        const char *weight, *height, *index;  // index "": refused
    };
    // Refused: a height in centimetres, 0.2 m and 2.6 m, and weights of 68000, 0.5 and 680.
    // Accepted: 68/1.70² = 23.53, 400/2.5² = 64.00 and 1/0.3² = 11.11.
    for (const Case& c : {Case{"68", "170", ""}, Case{"68", "0,2", ""}, Case{"68", "2,6", ""}, Case{"68000", "1,70", ""},
                          Case{"0,5", "1,70", ""}, Case{"680", "1,70", ""}, Case{"68", "1,70", "23,53"},
                          Case{"400", "2,5", "64,00"}, Case{"1", "0,3", "11,11"}}) {
        SCOPED_TRACE(std::string(c.weight) + " / " + c.height);
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto* message = d.findChild<QLabel*>(QStringLiteral("lbFigureMessage"));
        ASSERT_NE(message, nullptr);
        for (const auto& [box, keys] : {std::pair{d.edPatientWeight, c.weight}, std::pair{d.edPatientHeight, c.height}}) {
            box->setFocus();
            typeOver(box, QString::fromLatin1(keys));
            QTest::keyClick(box, Qt::Key_Tab);
        }
        EXPECT_EQ(d.edIMC->text(), QLatin1String(c.index));
        d.btOK->click();
        // An accepted case needs no cleanup, since the next openEditor replaces this dialog.
        if (*c.index) {
            EXPECT_TRUE(message->isHidden());
            EXPECT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
            continue;
        }
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), range);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        // c.height is a plain char pointer, so it is compared through std::string rather than by
        // address.
        if (c.height == std::string("170"))
            zuvo::test::keepPicture(&d, QStringLiteral("study-data-height-in-centimetres"));
        // The figures were typed, so rejecting asks first; Yes lets it close.
        boxes.answer(zuvo::ui::Answer::Yes);
        d.reject();
        boxes.clear();
    }

    // Stored by an earlier version in centimetres: shown as stored, told, no index, and kept.
    study.patientHeight = "170";
    TFormStudyData& d = openEditor(study, false);
    const auto* message = d.findChild<QLabel*>(QStringLiteral("lbFigureMessage"));
    EXPECT_EQ(d.edPatientHeight->text(), "170");
    EXPECT_EQ(d.edIMC->text(), "");
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), range);
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.patientHeight, "170");
}

TEST(StudyDataMemos, OnlyTheFirstLineBreakStays)
{
    struct Case {
        const char *text, *kept;
        int breaks;
    };
    // The first `breaks` CRLF pairs stay and each later one becomes one space. A lone "\r" is no
    // break, and with 0 breaks "\r\n\r\nx" turns into two spaces and x.
    for (const Case& c : {Case{"a\r\nb\r\nc", "a\r\nb c", 1}, Case{"a\r\nb\r\nc\r\n", "a\r\nb c ", 1}, Case{"abc", "abc", 1},
                          Case{"a\r", "a\r", 0}, Case{"\r\n\r\nx", "  x", 0}, Case{"a\r\nb\r\nc", "a\r\nb\r\nc", 2}})
        EXPECT_EQ(TFormStudyData::limitLineBreaks(QLatin1String(c.text), c.breaks), QLatin1String(c.kept)) << c.text;
}

TEST_F(StudyDataDialog, MemosHoldTwoLinesWhenLeftAndWhenAWordIsAdded)
{
    *MAPADatabase->getTreatmentTable() = QStringList{"HTA", "Control"};
    TFormStudyData& d = open(true);

    d.memoIndication->setPlainText(QStringLiteral("uno\ndos\ntres"));
    // The exit handler keeps one line break and joins the third line with a space.
    d.memoIndicationExit();
    EXPECT_EQ(d.memoIndication->toPlainText(), "uno\ndos tres");

    // Nothing chosen or typed: nothing added.
    d.memoIndication->clear();
    // No entry is chosen and none typed, so the add button does nothing.
    ASSERT_EQ(d.cbIndication->currentIndex(), -1);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "");

    d.cbIndication->setCurrentIndex(0);
    d.btAddIndication->click();
    // The first word added to an empty memo is followed by a line break; words after that are
    // separated by spaces.
    EXPECT_EQ(d.memoIndication->toPlainText(), "HTA\n");
    d.cbIndication->setCurrentIndex(1);
    d.btAddIndication->click();
    EXPECT_EQ(d.memoIndication->toPlainText(), "HTA\nControl ");
    d.memoIndication->setPlainText(QStringLiteral("uno"));
    d.btAddIndication->click();
    // Added to a one-line memo, the word goes on a new line.
    EXPECT_EQ(d.memoIndication->toPlainText(), "uno\nControl");

    // A word typed rather than chosen is added too, by the button or by Enter, which closes nothing.
    d.memoTreatment->clear();
    d.cbTreatment->setFocus();
    QTest::keyClicks(d.cbTreatment->lineEdit(), QStringLiteral("Enalapril"));
    // Return in the combo's edit adds the typed word; it neither accepts nor changes page.
    QTest::keyClick(d.cbTreatment->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.memoTreatment->toPlainText(), "Enalapril\n");
    d.cbComments->setEditText(QStringLiteral("Ayuno"));
    d.btAddComments->click();
    EXPECT_EQ(d.memoComments->toPlainText(), "Ayuno\n");

    // A memo holds 100 characters as stored, each line break counting two.
    d.memoTreatment->setPlainText(QString(60, QLatin1Char('a')) + QLatin1Char('\n') + QString(60, QLatin1Char('b')));
    // 60 + 1 + 60 characters count as 60 + 2 + 60 = 122 in stored form, where the break counts
    // two, so with 100 allowed only 38 b's stay.
    EXPECT_EQ(d.memoTreatment->toPlainText(), QString(60, QLatin1Char('a')) + QLatin1Char('\n') + QString(38, QLatin1Char('b')));
}

// ---- Word lists and known patients -------------------------------------------------------------

TEST_F(StudyDataDialog, WordListsFeedTheCombosAndTheirEditorSavesThem)
{
    *MAPADatabase->getPlansTable() = QStringList{"OSDE", "PAMI"};
    *MAPADatabase->getDoctorsTable() = QStringList{"Dr. Uno"};
    *MAPADatabase->getCommentsTable() = QStringList{"Sin novedad"};
    TFormStudyData& d = open(true);
    EXPECT_EQ(d.cbInstitutionName->count(), 2);
    EXPECT_EQ(d.cbInstitutionName->itemText(1), "PAMI");
    EXPECT_EQ(d.cbInstitutionName->currentText(), "");
    EXPECT_EQ(d.cbDoctorName->itemText(0), "Dr. Uno");
    EXPECT_EQ(d.cbComments->itemText(0), "Sin novedad");
    EXPECT_EQ(d.cbTreatment->count(), 0);

    // The editor of a list gets a word and closes with OK.
    const auto addWord = [&](const QString& word) {
        // Queued before the click so it runs while the list editor opened by that click is still
        // up. The checks right after each click already find the word added.
        QTimer::singleShot(0, &d, [&d, word] {
            TFormAuxConfig* editor = d.findChildren<TFormAuxConfig*>().last();
            editor->lbAuxTable->addItem(word);
            editor->btOK->click();
        });
    };
    d.cbInstitutionName->setEditText(QStringLiteral("Particular"));
    addWord(QStringLiteral("IOMA"));
    d.sbPlan->click();
    EXPECT_EQ(d.findChildren<TFormAuxConfig*>().last()->lAuxName->text(), "Convenio:");
    // Its window is named after the list.
    EXPECT_EQ(d.findChildren<TFormAuxConfig*>().last()->windowTitle(), "Convenio");
    EXPECT_EQ(d.cbInstitutionName->count(), 3);
    // Reloading the combo keeps the text the user had typed.
    EXPECT_EQ(d.cbInstitutionName->currentText(), "Particular");

    d.cbComments->setCurrentIndex(0);
    addWord(QStringLiteral("Dolor"));
    d.SpeedButton6->click();
    EXPECT_EQ(d.cbComments->count(), 2);
    // The comments combo's current text is empty after its list is reloaded.
    EXPECT_EQ(d.cbComments->currentText(), "");

    // Read back from the data folder, to show the editor's words were saved and not only put in
    // the combos.
    AuxTables stored(dataFolderPath());
    stored.loadAuxTables();
    EXPECT_EQ(*stored.getPlansTable(), QStringList({"OSDE", "PAMI", "IOMA"}));
    EXPECT_EQ(*stored.getCommentsTable(), QStringList({"Sin novedad", "Dolor"}));
}

TEST_F(StudyDataDialog, KnownPatientIsCopiedUntilAFieldCannotBeTaken)
{
    // Each patient gets one saved study with the given weight and height; the study id it returns
    // is what copyKnownPatient takes.
    const auto addStudy = [&](PatientData patient, const char* weight, const char* height) {
        MAPADatabase->addPatient(patient);
        StudyData data;
        data.patientWeight = weight;
        data.patientHeight = height;
        data.recordingDateTime = "20240302140500";
        TMAPAStudy* study = MAPADatabase->createStudy(data, new TRawFileSignal<signed char>());
        const int id = study->getId();
        study->setStatus(1);
        MAPADatabase->saveStudy(study);
        MAPADatabase->closeStudy(study);
        return id;
    };
    PatientData full;
    full.surname = "Paz";
    full.name = "Luis";
    full.birthDate = DateToStr(EncodeDate(1960, 1, 2)).toStdString();
    full.gender = "Masculino";
    full.personID = "123";
    full.city = "Rosario";
    const int fullId = addStudy(full, "80", "1.80");
    PatientData undated = full;
    undated.surname = "Sol";
    undated.name = "Eva";
    undated.birthDate = "";
    const int undatedId = addStudy(undated, "55", "1.60");

    TFormStudyData& d = open(true);
    d.copyKnownPatient(undatedId);
    EXPECT_EQ(d.edSurname->text(), "Sol");
    EXPECT_EQ(d.edName->text(), "Eva");
    // No birth date is no reason to stop: the picker shows none and the rest comes in.
    EXPECT_EQ(d.dtBirthDate->text().trimmed(), "");
    EXPECT_EQ(d.cbGender->currentText(), "Masculino");
    EXPECT_EQ(d.edCity->text(), "Rosario");

    d.copyKnownPatient(fullId);
    EXPECT_EQ(d.edSurname->text(), "Paz");
    EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1960, 1, 2));
    EXPECT_EQ(d.cbGender->currentText(), "Masculino");
    EXPECT_EQ(d.edPatientWeight->text(), "80");
    // 80 over 1.80 squared gives 24.69.
    EXPECT_EQ(d.edIMC->text(), "24,69");
    EXPECT_EQ(d.edPersonID->text(), "123");
    EXPECT_EQ(d.edCity->text(), "Rosario");
    // The age is not copied; it is left empty.
    EXPECT_EQ(d.edPatientAge->text(), "");

    // An id with no study changes nothing that was copied before.
    d.copyKnownPatient(999);
    EXPECT_EQ(d.edSurname->text(), "Paz");
}

// ---- The user's formats and the trace ------------------------------------------------------------

TEST_F(StudyDataDialog, CommaLocaleDecimalsAndShortDates)
{
    // Runs only in the child with a comma-decimal locale; elsewhere it returns at once.
    if (!zuvo::test::inCommaLocaleChild())
        return;
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    TFormStudyData& d = open(true);
    d.edSurname->setText(QStringLiteral("Paz"));
    d.edPatientHeight->setFocus();
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1.70"));
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    d.edPatientWeight->setText(QStringLiteral("68"));
    d.edPatientWeightExit();
    EXPECT_EQ(d.edIMC->text(), "23,53");

    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.btOK->click();
    // With this source the first click moves on and the second accepts.
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // Spanish short dates: day and month without leading zeros, the year widened to four digits.
    // Stored in the one form every locale reads, not as the Spanish short date "10/3/1970".
    EXPECT_EQ(d.patientData.birthDate, "1970/03/10");
    // Figures are stored with a point, whatever the language they were typed in.
    EXPECT_EQ(d.studyData.patientHeight, "1.70");
}

// Under LANG=C a Spanish interface shows and types a decimal comma, and still stores a point: the
// system's locale decides neither.
TEST_F(StudyDataDialog, FiguresFollowTheInterfaceLanguageAndAreStoredWithAPoint)
{
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    TFormStudyData& d = open(true);
    d.edSurname->setText(QStringLiteral("Paz"));
    d.edPatientHeight->setFocus();
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1.70"));
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    d.edPatientWeight->setText(QStringLiteral("68,5"));
    d.edPatientWeightExit();
    // 68.5 over 1.70 squared gives 23.70, written with the interface's comma.
    EXPECT_EQ(d.edIMC->text(), "23,70");
    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.btOK->click();
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.studyData.patientHeight, "1.70");
    EXPECT_EQ(d.studyData.patientWeight, "68.5");
}

TEST_F(StudyDataDialog, TraceLinesOfAgeAcceptAndCancel)
{
    const QString folder = makeTempFolder(QStringLiteral("trace"));
    // The trace is configured once per process: the scenario runs in a fresh one.
    const int rc = zuvo::test::runInChild([&] {
        zuvo::test::traceInto(folder);
        MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
        // Never shown: painting after a fork can wait for drawing threads the child does not have.
        TFormStudyData d(nullptr, true, volumes);
        // Called directly instead of show(), keeping the show-time setup without painting.
        d.FormShow();
        d.DTPRecordDate->setValue(EncodeDate(2024, 3, 9));
        d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
        // Called by hand because the value was set in code; this is what writes the date and age
        // lines to the trace.
        d.dtBirthDateChange();
        d.edName->setText(QStringLiteral("Ana"));
        d.btOK->click();
        d.btOK->click();
        // This dialog lives on the stack, outside the fixture, so its signal is freed here.
        delete d.signal;
        TFormStudyData second(nullptr, true, volumes);
        second.btCancel->click();
        return d.edPatientAge->text() == "53" && d.result() == QDialog::Accepted && second.result() == QDialog::Rejected ? 0 : 1;
    });
    ASSERT_EQ(rc, 0);

    // The lines are expected in this order: recording date, birth date, age, then the two button
    // clicks.
    zuvo::test::expectTraceFileLines(folder, {
        "DTPRecordDate: 2024/3/9", "dateTime: 1970/3/10", "age=53", "Click en fStudyData.Aceptar", "Click en fStudyData.Cancelar",
    });
}

} // namespace
