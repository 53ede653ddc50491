// The new-study wizard: the recording read, what it refuses, the card list, a known patient and its trace lines.
#include "tests/app/studies/StudyDataFixture.h"

namespace {

using namespace study_data;

// Follows one new study through the wizard: the patient on the first page, a card file picked on
// the second, and the final OK reading that file into a new signal while copying every field into
// patientData and studyData.
TEST_F(StudyDataDialog, WizardReadsTheChosenRecordingIntoANewSignal)
{
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);

    // The fixture leaves the recorder at kbn01, whose card files are listed on the second page;
    // the kbn02 test below shows that list hidden.
    EXPECT_EQ(d.sourceName, "kbn01");
    // With the tab bar hidden, only Next and Previous change pages, and Previous stays disabled on
    // the first one.
    EXPECT_TRUE(d.PageControl1->tabBar()->isHidden());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.btOK->text(), "&Siguiente");
    EXPECT_FALSE(d.btPrev->isHidden());
    EXPECT_FALSE(d.btPrev->isEnabled());
    // The recording starts now, as the label and the pickers show.
    const TDateTime start = d.DTPRecordDate->value() + TimeOf(d.DTPRecordTime->value());
    // TDateTime counts days, so 2.0 / 1440 of a day lets the picked start differ from Now by at
    // most two minutes.
    EXPECT_NEAR(start, Now(), 2.0 / 1440);
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(start));

    // The surname and social security texts are longer than their stored fields; the checks below
    // expect them cut to 49 and 30 characters.
    d.edSurname->setText(QString(60, QLatin1Char('S')));
    d.edName->setText(QStringLiteral("María José"));
    d.cbGender->setCurrentIndex(1);
    d.edPatientWeight->setText(QStringLiteral("68"));
    d.edPatientHeight->setText(QStringLiteral("1.70"));
    d.edSocialSecurity->setText(QString(40, QLatin1Char('c')));
    d.edCity->setText(QStringLiteral("Córdoba"));
    d.cbInstitutionName->setEditText(QStringLiteral("Clínica"));
    d.memoComments->setPlainText(QStringLiteral("uno\ndos"));
    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.DTPRecordDate->setValue(EncodeDate(2024, 3, 2));
    d.DTPRecordTime->setTimeOfDay(hm(14, 5));
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(EncodeDate(2024, 3, 2) + hm(14, 5)));
    // The age is taken against the recording date, not today: born 10 March 1970 and recorded 2
    // March 2024 gives 2024 - 1970 = 54, less one because 2 March comes before 10 March, so 53.
    EXPECT_EQ(d.edPatientAge->text(), "53");

    d.btOK->click();
    ASSERT_EQ(d.PageControl1->currentWidget(), d.tsData);
    EXPECT_EQ(d.btOK->text(), "Aceptar");
    EXPECT_TRUE(d.btPrev->isEnabled());
    EXPECT_FALSE(d.fAcqFiles->isHidden());
    ASSERT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 1);

    // The programme's start times come from the recording; its intervals do not.
    const QString awakeInterval = timeShown(d.FraConfig1->dtpAwakeInterval);
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:30");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAsleepInit), "23:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpEspecialInit), "12:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpEspecialEnd), "14:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInterval), awakeInterval);

    d.btOK->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    ASSERT_TRUE(d.isHidden());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    ASSERT_NE(d.signal, nullptr);
    // The fixture recording holds three readings, and the third is dated on the 2 March 2024
    // picked on the first page.
    ASSERT_EQ(d.signal->size(), 3);
    EXPECT_EQ(d.signal->getValue("PS", 0), 128);
    EXPECT_EQ(d.signal->getValue("PD", 1), 85);
    EXPECT_EQ(d.signal->getValue("FC", 2), 68);
    EXPECT_EQ(FormatDateTime("yyyymmddhhnn", d.signal->getTime(2)), "202403021435");

    // Names and texts are stored as Latin-1 bytes, and a line break from the memo is stored as CR
    // LF.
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
    EXPECT_EQ(d.studyData.comments, "uno\r\ndos");
    EXPECT_EQ(d.studyData.recordingDateTime, "20240302140500");

    EXPECT_EQ(d.studyData.wakeupTime, hhnn(7, 30));
    EXPECT_EQ(d.studyData.sleepTime, hhnn(23, 0));
    EXPECT_EQ(d.studyData.specialTimeInit, hhnn(12, 0));
    EXPECT_EQ(d.studyData.specialTimeEnd, hhnn(14, 0));
    // No limit is typed in this test, so these are the values the data page starts with.
    EXPECT_EQ(d.studyData.awakePS, "140");
    EXPECT_EQ(d.studyData.awakePD, "90");
    EXPECT_EQ(d.studyData.asleepPS, "120");
    EXPECT_EQ(d.studyData.asleepPD, "80");
}

// Each refusal shows a single box and keeps the dialog open; the checks come in this order:
// patient, chosen file, readable date-time, then distinct awake and asleep starts.
TEST_F(StudyDataDialog, WizardRefusesIncompleteDataInOrderAndKeepsTheRecordsUntouched)
{
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    const auto lastMessage = [&] { return boxes.shown().isEmpty() ? QString() : boxes.shown().last().text; };

    // No name: back to the first page.
    d.btOK->click();
    // The first click turns the page even with no name. The name is only checked on the final OK,
    // which sends the user back to the first page.
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "Debe ingresar los datos del paciente");
    EXPECT_EQ(boxes.shown().last().kind, MessageKind::Information);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(d.btOK->text(), "&Siguiente");
    EXPECT_FALSE(d.btPrev->isEnabled());

    // No recording chosen.
    d.edSurname->setText(QStringLiteral("Pérez"));
    d.btOK->click();
    // With a surname given, the accept now fails on the missing file and stays on the data page.
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "Debe seleccionar un estudio para descargar");
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);

    // A recording date-time the user's formats cannot read.
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    // The accept reads this label with the user's short date and time formats, so an impossible
    // text like 30 February at hour 25 is refused.
    d.lbRecordingDateTime->setText(QStringLiteral("30/02/2024 25:00"));
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "La fecha/hora de inicio de la grabación no es válida.\nDebe ingresar una fecha/hora en formato << "
                                 + ShortDateFormat() + " " + ShortTimeFormat() + " >>");

    // Awake and asleep starting together.
    d.DTPRecordDateChange();
    // DTPRecordDateChange has just rewritten a readable label from the pickers; the asleep start
    // is now set to the 07:30 awake start read from the recording.
    d.FraConfig1->dtpAsleepInit->setTimeOfDay(hm(7, 30));
    d.btOK->click();
    EXPECT_EQ(lastMessage(), "El horario de inicio de vigilia debe ser diferente al horario de inicio de sueño");
    // Four boxes in all, one for each refusal above.
    EXPECT_EQ(boxes.shown().size(), 4);

    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.signal, nullptr);
    // A refused accept writes nothing: both records still equal their default-constructed values.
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
    // The damaged file comes first on the card and a good copy second, so the same dialog can show
    // both the failure and a later success.
    volumes->list = {card({{"PAC0001.MAP", damaged}, {"PAC0002.MAP", recording()}})};
    TFormStudyData& d = open(true);
    d.edName->setText(QStringLiteral("Ana"));
    d.btOK->click();
    ASSERT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 2);

    // The damaged file is named, in the interface language, whatever the converter said.
    const QString first = volumes->list[0].root + QStringLiteral("PAC0001.MAP");
    // The error box names the file by its full path under the card's root.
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
        // Scope puts the previous language back when the block ends; the locale folder is loaded
        // before switching, so the same failure comes out in English.
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("en");
        d.btOK->click();
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[1].text,
                  QStringLiteral("The file %1 cannot be read: it holds a date or time that is not valid.").arg(first));
        // Cleared so that the counts in the next step start from zero.
        boxes.clear();
    }

    // Gone from the card since it was listed.
    const QString second = volumes->list[0].root + QStringLiteral("PAC0002.MAP");
    // The bytes are kept so the file can be written back afterwards.
    const QByteArray good = zuvo::test::readFileBytes(second);
    // Removed after the list was filled, so the entry is still listed but opening it fails.
    QFile::remove(second);
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0002.MAP"));
    d.btOK->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("No se pudo abrir el archivo %1.").arg(second));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.signal, nullptr);

    // Back on the card: the second accept reads it.
    writeFileBytes(second, good);
    // With the same file selected, the retry succeeds; the box count staying at one shows no new
    // message was raised.
    d.btOK->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_NE(d.signal, nullptr);
    EXPECT_EQ(d.signal->size(), 3);
}

// For the kbn02 recorder the file list stays hidden and empty, the accept needs no file, and the
// awake frequency comes from the configured AwakeInterval of 0:20.
TEST_F(StudyDataDialog, WizardForAnotherRecorderNeedsNoRecordingAndYieldsAnEmptySignal)
{
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    MAPADatabase->writeConfigFloat("acquisition/AwakeInterval", hm(0, 20));
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    d.edSurname->setText(QStringLiteral("Gómez"));
    d.btOK->click();
    EXPECT_TRUE(d.fAcqFiles->isHidden());
    EXPECT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 0);
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_NE(d.signal, nullptr);
    EXPECT_EQ(d.signal->size(), 0);
    EXPECT_EQ(d.studyData.wakeupFrec, hhnn(0, 20));
}

TEST_F(StudyDataDialog, CardListFollowsTheCardsOnlyWhileItsPageShowsInTheActiveDialog)
{
    TFormStudyData& d = open(true);
    QTreeWidget* list = d.fAcqFiles->lvMAPAs;
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    // While the first page shows, a mount change is ignored and the list stays empty.
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 0);  // first page

    d.edSurname->setText(QStringLiteral("X"));
    d.btOK->click();
    // Turning to the data page fills the list from the cards present, and a later mount change
    // adds the second card's file.
    EXPECT_EQ(list->topLevelItemCount(), 1);
    volumes->list.push_back(card({{"PAC0002.MAP", recording()}}));
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 2);

    // Once another window is active, the dialog no longer follows the cards: emptying them leaves
    // both entries listed.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    volumes->list.clear();
    emit d.mountNotifier()->mountsChanged();
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

// A returning patient copied with their age against the recording's date (today, in the wizard); a
// kept birth date that cannot be read for certain gives no age and says so under the date box.
TEST_F(StudyDataDialog, KnownPatientIsCopiedWithItsAgeUntilAFieldCannotBeTaken)
{
    // Stores a study with status 1 for the given patient and closes it, returning the id that
    // copyKnownPatient takes.
    const auto addStudy = [&](PatientData patient, const char* weight, const char* height) {
        StudyData data;
        data.patientWeight = weight;
        data.patientHeight = height;
        data.recordingDateTime = "20240302140500";
        TMAPAStudy* study = MAPADatabase->createStudy(data, patient, new TRawFileSignal<signed char>());
        const int id = study->getId();
        study->setStatus(1);
        MAPADatabase->saveStudy(study);
        MAPADatabase->closeStudy(study);
        return id;
    };
    PatientData full;
    full.surname = "Paz";
    full.name = "Luis";
    full.birthDate = "1960/01/02";
    full.gender = "Masculino";
    full.personID = "123";
    full.city = "Rosario";
    const int fullId = addStudy(full, "80", "1.80");
    PatientData undated = full;
    undated.surname = "Sol";
    undated.name = "Eva";
    undated.birthDate = "";
    const int undatedId = addStudy(undated, "55", "1.60");
    // An earlier version's dates in a folder that proves neither order: 7 March or 3 July.
    PatientData old = full;
    old.surname = "Ruiz";
    old.birthDate = "7/3/1975";
    const int oldId = addStudy(old, "70", "1.70");
    // A date whose day equals its month cannot tell which order the folder uses, so 7/3/1975 stays
    // undecided.
    PatientData proof = full;
    proof.birthDate = "3/3/1960";
    addStudy(proof, "70", "1.70");

    TFormStudyData& d = open(true);
    // The undated patient goes first, so the picker starts empty for Paz's copy below.
    d.copyKnownPatient(undatedId);
    EXPECT_EQ(d.edSurname->text(), "Sol");
    EXPECT_EQ(d.edName->text(), "Eva");
    // No birth date is no reason to stop: the picker shows none, no age, and the rest comes in.
    EXPECT_EQ(d.dtBirthDate->text().trimmed(), "");
    EXPECT_EQ(d.edPatientAge->text(), "");
    EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
    EXPECT_EQ(d.cbGender->currentText(), "Masculino");
    EXPECT_EQ(d.edCity->text(), "Rosario");

    const QDate today = QDate::currentDate();
    // The wizard's recording starts today, so the age is counted against today: on 1 January 2025
    // this gives 2025 - 1960 - 1 = 64, and from 2 January on it gives 65.
    const int age = today.year() - 1960 - (today < QDate(today.year(), 1, 2) ? 1 : 0);
    // Two rounds of Paz, then Ruiz, then Paz again show that a copy leaves no age, date or note
    // behind from the patient before it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        d.copyKnownPatient(fullId);
        EXPECT_EQ(d.edSurname->text(), "Paz");
        EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1960, 1, 2));
        EXPECT_EQ(d.edPatientAge->text(), QString::number(age));
        EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
        EXPECT_EQ(d.cbGender->currentText(), "Masculino");
        EXPECT_EQ(d.edPatientWeight->text(), "80");
        // 80 / 1.80² = 80 / 3.24 = 24.69, written with the Spanish decimal comma.
        EXPECT_EQ(d.edIMC->text(), "24,69");
        EXPECT_EQ(d.edPersonID->text(), "123");
        EXPECT_EQ(d.edCity->text(), "Rosario");

        // Never the age of the patient before.
        d.copyKnownPatient(oldId);
        EXPECT_EQ(d.edSurname->text(), "Ruiz");
        EXPECT_EQ(d.dtBirthDate->text().trimmed(), "7/3/1975");
        EXPECT_EQ(d.edPatientAge->text(), "");
        EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
        EXPECT_EQ(d.lbBirthDateMessage->text(),
                  "La fecha de nacimiento guardada (7/3/1975) no se lee con certeza; escríbala para calcular la edad.");
    }
    // Typed, the date gives the age and the note goes.
    d.dtBirthDate->setFocus(Qt::TabFocusReason);
    // The date is typed in the system's short date form, the way the picker reads it.
    QTest::keyClicks(QApplication::focusWidget(), QLocale::system().toString(QDate(1975, 3, 7), ShortDateFormat()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.edPatientAge->text(), QString::number(today.year() - 1975 - (today < QDate(today.year(), 3, 7) ? 1 : 0)));
    EXPECT_TRUE(d.lbBirthDateMessage->isHidden());

    // An id with no stored study leaves every field as it was.
    d.copyKnownPatient(999);
    EXPECT_EQ(d.edSurname->text(), "Ruiz");
    // Yes is set up in advance as the answer to any question the reject may raise, so the dialog
    // closes.
    boxes.answer(zuvo::ui::Answer::Yes);
    d.reject();
}

// Checks that the age, the accept and the cancel each write one trace line.
TEST_F(StudyDataDialog, TraceLinesOfAgeAcceptAndCancel)
{
    const QString folder = makeTempFolder(QStringLiteral("trace"));
    // The trace is configured once per process: the scenario runs in a fresh one.
    const int rc = zuvo::test::runInChild([&] {
        zuvo::test::traceInto(folder);
        // kbn02 lets the accept go through with no card file.
        MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
        // Never shown: painting after a fork can wait for drawing threads the child does not have.
        TFormStudyData d(nullptr, true, volumes);
        d.FormShow();
        d.DTPRecordDate->setValue(EncodeDate(2024, 3, 9));
        d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
        // Recorded 9 March 2024 and born 10 March 1970 gives 54 less one, so 53, the age the child
        // checks.
        d.dtBirthDateChange();
        d.edName->setText(QStringLiteral("Ana"));
        d.btOK->click();
        d.btOK->click();
        // The accepted dialog hands over a new signal, which the child deletes itself.
        delete d.signal;
        TFormStudyData second(nullptr, true, volumes);
        second.btCancel->click();
        return d.edPatientAge->text() == "53" && d.result() == QDialog::Accepted && second.result() == QDialog::Rejected ? 0 : 1;
    });
    ASSERT_EQ(rc, 0);

    // The expected lines, in order: both dates written without zero padding, then the age, then
    // the two button clicks.
    zuvo::test::expectTraceFileLines(folder, {
        "DTPRecordDate: 2024/3/9", "dateTime: 1970/3/10", "age=53", "Click en fStudyData.Aceptar", "Click en fStudyData.Cancelar",
    });
}

} // namespace
