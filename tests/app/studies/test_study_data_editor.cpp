// The study data dialog editing a stored study: its layout, what it gives back, unreadable stored values, leaving it.
#include "tests/app/studies/StudyDataFixture.h"

namespace {

using namespace study_data;

// Runs for both languages and three window sizes and keeps a picture of each. An invalid QSize
// means the editor keeps its own size, so the picture name is, for example, "parameters-es-own" or
// "parameters-en-1024x768".
TEST_F(StudyDataDialog, ParametersPageOfTheEditorKeepsItsControlsBesideTheirLabels)
{
    StudyData study;
    study.sleepTime = "23:00";
    study.wakeupTime = "07:00";
    for (const char* language : {"es", "en"}) {
        // Held for one language iteration, so initialize and useLanguage below run while it is
        // alive.
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage(language);
        for (const QSize& size : {QSize(), QSize(1024, 768), QSize(1600, 1000)}) {
            const QString name = QStringLiteral("parameters-%1-%2").arg(QLatin1String(language)).arg(size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : QStringLiteral("own"));
            SCOPED_TRACE(name.toStdString());
            // The fixture owns the dialog. The returned reference is only used until
            // dialog.reset() at the end of this size iteration.
            TFormStudyData& d = openEditor(study, true);
            if (size.isValid())
                d.resize(size);
            // Lets pending layout and resize events run before the picture is kept and the
            // geometry is measured.
            QApplication::processEvents();
            zuvo::test::keepPicture(&d, name);
            const TFraConfig* f = d.FraConfig1;
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     f->dtpAwakeInit, f->dtpAsleepInit, f->dtpEspecialInit, f->edPSAwake, f->edPSAsleep}) {
                // Each control must have a label on its row. A null label stops this size
                // iteration before gapFrom is called.
                const QLabel* label = rowLabel(control);
                ASSERT_NE(label, nullptr) << control->objectName().toStdString();
                // The label may sit at most 4 px off vertically and at most 60 px away
                // horizontally.
                const QPoint gap = gapFrom(label, control);
                EXPECT_LE(gap.y(), 4) << control->objectName().toStdString();
                EXPECT_LE(gap.x(), 60) << control->objectName().toStdString();
            }
            // The inner line edit of each time picker must be at least 4 px wider than its text,
            // so the shown time is not clipped.
            for (const TDateTimePicker* picker : {f->dtpAwakeInit, f->dtpAsleepInit, f->dtpEspecialInit})
                EXPECT_GE(picker->findChild<QLineEdit*>()->width(), picker->fontMetrics().horizontalAdvance(picker->text()) + 4);
            // Rows one under the other, not spread over the page.
            EXPECT_LE(f->dtpAsleepInit->y() - f->dtpAwakeInit->y(), f->dtpAwakeInit->height() + 16);
            EXPECT_LE(f->dtpEspecialInit->y() - f->dtpAsleepInit->y(), f->dtpAsleepInit->height() + 16);
            // Destroys the editor before the next size or the wizard opens it again.
            dialog.reset();
        }
        // The wizard's page with the card's recordings, to be looked at.
        volumes->list = {card({{"PAC0001.MAP", recording()}, {"PAC0002.MAP", recording()}})};
        TFormStudyData& wizard = open(true);
        wizard.edName->setText(QStringLiteral("Ana"));
        wizard.btOK->click();
        QApplication::processEvents();
        zuvo::test::keepPicture(&wizard, QStringLiteral("wizard-recordings-%1").arg(QLatin1String(language)));
        boxes.answer(zuvo::ui::Answer::Yes);  // a name was typed: closing asks
        wizard.reject();
        // The test deletes the object held in signal by hand before the dialog is reset.
        delete dialog->signal;
        dialog.reset();
    }
}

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
    // addPatient is expected to fill patient.id, which the study takes on the next lines.
    MAPADatabase->addPatient(patient);

    StudyData study;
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
    study.patientAge = "53";  // born 10 March 1970, recorded 2 March 2024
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

    // In the editor the tab bar is visible, while the acquisition frame, btSetParam and btPrev are
    // hidden.
    EXPECT_FALSE(d.PageControl1->tabBar()->isHidden());
    EXPECT_TRUE(d.fAcqFiles->isHidden());
    EXPECT_TRUE(d.btSetParam->isHidden());
    EXPECT_TRUE(d.btPrev->isHidden());
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);
    EXPECT_EQ(d.btOK->text(), "Aceptar");
    EXPECT_EQ(d.edSurname->text(), "Pérez");
    EXPECT_EQ(d.cbGender->currentText(), "Femenino");
    EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1970, 3, 10));
    // IMC is weight over height squared: 68 / (1.70 × 1.70) = 68 / 2.89 ≈ 23.529. It is shown with
    // two decimals and a comma, as "23,53".
    EXPECT_EQ(d.edIMC->text(), "23,53");
    EXPECT_EQ(d.memoIndication->toPlainText(), "Control\nMAPA");
    // The stored "20240302140500" is read as yyyymmddhhnnss, which is 2 March 2024 at 14:05.
    EXPECT_EQ(d.lbRecordingDateTime->text(), recordingLabel(EncodeDate(2024, 3, 2) + hm(14, 5)));
    EXPECT_EQ(d.FraConfig1->edPSAwake->text(), "135");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:30");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpSpecialInterval), "00:10");
    // In the editor the three interval pickers are shown but cannot be changed.
    for (const TDateTimePicker* p : {d.FraConfig1->dtpAwakeInterval, d.FraConfig1->dtpAsleepInterval, d.FraConfig1->dtpSpecialInterval})
        EXPECT_FALSE(p->isEnabled()) << p->objectName().toStdString();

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
    // The whole study must compare equal to what was stored, so the indication shown with "\n" is
    // given back with its stored "\r\n".
    EXPECT_EQ(d.studyData, study);
    EXPECT_EQ(d.patientData, patient);
}

TEST_F(StudyDataDialog, EditorGivesBackItsClockTimesExactlyInEveryTimeZone)
{
    // The body only runs where inEachTimeZoneChild returns true. Anywhere else the test ends
    // without checks.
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
    // times and days are paired by index, so six recordings are built, each on its own day.
    const std::size_t n = std::size(times);
    for (std::size_t i = 0; i < n; ++i) {
        // next wraps around, so the last time, 23:59, is paired with times[0], 00:00. Each sleep
        // time is the clock time after the wake-up time.
        const ClockTime t = times[i], next = times[(i + 1) % n];
        const TDateTime recording = days[i] + hm(t.hour, t.minute);
        SCOPED_TRACE(FormatDateTime("dd/mm/yyyy hh:nn", recording));
        StudyData study;
        study.patientId = patient.id;
        // For example, index 2 gives 29 Sep 2024 at 02:30, stored as "20240929023000".
        study.recordingDateTime = FormatDateTime("yyyymmddhhnnss", recording);
        study.wakeupTime = hhnn(t.hour, t.minute);
        study.wakeupFrec = hhnn(t.hour, t.minute);
        study.sleepTime = hhnn(next.hour, next.minute);
        study.sleepFrec = hhnn(next.hour, next.minute);
        study.specialTimeInit = hhnn(t.hour, t.minute);
        // The special period always ends at 23:59, so it never ends before any of its start times.
        study.specialTimeEnd = hhnn(23, 59);
        study.specialFrec = hhnn(t.hour, t.minute);

        TFormStudyData& d = openEditor(study, true);
        EXPECT_EQ(d.lbRecordingDateTime->text().toStdString(), recordingLabel(recording).toStdString());
        // The label read back through the recording pickers.
        d.DTPRecordDateChange();
        EXPECT_EQ(d.lbRecordingDateTime->text().toStdString(), recordingLabel(recording).toStdString());
        d.btOK->click();
        // If the editor does not accept, the texts of every message box shown are printed, so a
        // refused time can be seen.
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.recordingDateTime, study.recordingDateTime);
        // Each of the seven stored clock times must come back as the same text, whatever the local
        // zone does on that day.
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
    // The birth date, the empty recording date-time, the times, the weight and the height are all
    // stored as text the editor must cope with.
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

    TFormStudyData& d = openEditor(study, false);

    // The figure that is no number is told under the figures; the rest of the study still comes in.
    EXPECT_FALSE(d.lbFigureMessage->isHidden());
    EXPECT_EQ(d.edPatientWeight->text(), "setenta");
    ASSERT_EQ(boxes.shown().size(), 1);
    // A limit that is no number is a missing one: the default is shown, never 0, and the user is told.
    EXPECT_EQ(d.FraConfig1->edPSAwake->text(), "140");
    EXPECT_EQ(d.FraConfig1->edPDAwake->text(), "90");
    EXPECT_EQ(d.FraConfig1->edPSAsleep->text(), "135");
    EXPECT_EQ(d.FraConfig1->edPDAsleep->text(), "80");
    // The message lists each rejected limit with its stored text and the default used. "1e5"
    // counts as rejected, and the readable sleep systolic limit of 135 is not listed.
    const QString told = boxes.shown()[0].text;
    EXPECT_TRUE(told.contains(QStringLiteral("Vigilia sístole: \"HC-\" -> 140"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Vigilia diástole: \"1e5\" -> 90"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Sueño diástole: \"\" -> 80"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Sueño sístole"))) << told.toStdString();
    // A height written with a comma is shown as it is stored.
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    // A birth date that is no date shows as it is stored, never as a made-up date.
    EXPECT_EQ(d.dtBirthDate->text(), "no es fecha");
    // "7h" shows as 07:00 and "25:00" shows as 00:00.
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAwakeInit), "07:00");
    EXPECT_EQ(timeShown(d.FraConfig1->dtpAsleepInit), "00:00");
    // With an empty recording date-time the label shows "---".
    EXPECT_EQ(d.lbRecordingDateTime->text(), "---");

    // With no recording date-time the user is asked for one.
    d.btOK->click();
    // Clicking OK adds a second box, and the dialog stays open.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("La fecha/hora de inicio de la grabación no es válida."));
    EXPECT_TRUE(d.isVisible());
}

TEST_F(StudyDataDialog, EscapeAsksBeforeThrowingAwayWhatWasTyped)
{
    using zuvo::ui::Answer;
    // Nothing typed: Escape closes at once, also after the card's recordings were listed on the
    // second page (and listed again as a card came).
    {
        TFormStudyData& d = open(true);
        // Escape is sent to whichever widget has focus, which is how a user's key press reaches
        // the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(boxes.shown().isEmpty());
        dialog.reset();
    }
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    {
        TFormStudyData& d = open(true);
        d.btOK->click();
        ASSERT_EQ(d.PageControl1->currentWidget(), d.tsData);
        volumes->list.push_back(card({{"PAC0002.MAP", recording()}}));
        // Emitting mountsChanged by hand makes the dialog list recordings again. The list then
        // holds the recordings of both cards.
        emit d.mountNotifier()->mountsChanged();
        ASSERT_EQ(d.fAcqFiles->lvMAPAs->topLevelItemCount(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        dialog.reset();
    }
    // The wizard: No keeps it open with what was typed; Yes closes it.
    {
        boxes.clear();
        TFormStudyData& d = open(true);
        QTest::keyClicks(d.edSurname, QStringLiteral("Perez"));
        // The answer is set before Escape, so the question that Escape raises gets No.
        boxes.answer(Answer::No);
        QTest::keyClick(d.edSurname, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edSurname->text(), "Perez");
        ASSERT_EQ(boxes.shown().size(), 1);
        // The question offers Yes and No, with No as the default, so pressing Enter keeps what was
        // typed.
        EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown()[0].text, "Hay datos sin guardar. ¿Desea cerrar y descartarlos?");
        EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::No);
        // The queued Yes answers the question raised by btCancel. The dialog closes and reports
        // Rejected.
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
    StudyData study = storedStudy();
    study.patientId = patient.id;
    // The editor opened on either page, its pages looked at and nothing changed: no question.
    for (const bool parametersPage : {false, true}) {
        TFormStudyData& d = openEditor(study, parametersPage);
        // The window is activated so that the focus widget used for Escape belongs to this dialog.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Boxes are cleared here, so only questions raised from this point on are counted.
        boxes.clear();
        QTabBar* tabs = d.PageControl1->tabBar();
        // Switches away, back, and away again, for example 0, 1, 0 when the editor opens with
        // true. Only looking at the pages must not count as a change.
        for (const int tab : {parametersPage ? 0 : 1, parametersPage ? 1 : 0, parametersPage ? 0 : 1})
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << parametersPage;
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        dialog.reset();
    }
    TFormStudyData& d = openEditor(study, true);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    boxes.clear();
    // A changed sleep systolic limit is a change, so Escape must ask. No keeps the editor open.
    typeOver(d.FraConfig1->edPSAsleep, QStringLiteral("125"));
    boxes.answer(Answer::No);
    QTest::keyClick(d.FraConfig1->edPSAsleep, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(boxes.shown().size(), 1);
    // After the No answer the editor is still usable. OK accepts, and the typed 125 is given back
    // in asleepPS.
    d.btOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.asleepPS, "125");
}

} // namespace
