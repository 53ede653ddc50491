// Dates and times: typed, stored in one form, read back under another locale, and the age they give.
#include "tests/app/studies/StudyDataFixture.h"

namespace {

using namespace study_data;

TEST_F(StudyDataDialog, DatesAndTimesTypedAsAUserTypesThem)
{
    TFormStudyData& d = open(true);
    const QLocale locale = QLocale::system();
    // The short format as it is, and with its day and month unpadded.
    QString unpadded = ShortDateFormat();
    unpadded.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    for (const TDateTime date : {EncodeDate(1958, 3, 15), EncodeDate(2001, 12, 31), EncodeDate(1990, 1, 5)}) {
        for (const QString& format : {ShortDateFormat(), unpadded}) {
            const QString typed = locale.toString(ToQDate(date), format);
            SCOPED_TRACE(typed.toStdString());
            d.dtBirthDate->setFocus();
            typeOver(d.dtBirthDate, typed);
            QTest::keyClick(d.dtBirthDate, Qt::Key_Tab);
            EXPECT_EQ(DateToStr(d.dtBirthDate->value()).toStdString(), DateToStr(date).toStdString());
        }
    }
    // The recording's time, typed at the caret without choosing a field first.
    d.SBRecordEdit->click();
    d.DTPRecordTime->setFocus();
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
    zuvo::i18n::useLanguage("it");
    struct Case {
        const char* stored;
        const char* gender;
        const char* sleep;
        TDateTime shown;        // 0: none
        const char* saved;
        const char* savedGender;
    };
    const Case cases[] = {
        {"25/12/1975", "Male", "22.30", EncodeDate(1975, 12, 25), "1975/12/25", "Masculino"},
        // Day first, as the folder's "25/12/1975" proves, though en_US reads month first.
        {"7/3/75", "Femmina", "22:30", EncodeDate(1975, 3, 7), "1975/03/07", "Femmina"},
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
        EXPECT_EQ(d.studyData.sleepTime, "22:30");
        // A kept text gives no age: the stored one stays.
        if (c.shown == 0)
            EXPECT_EQ(d.studyData.patientAge, "48");
    }
}

// An earlier version's "7/3/1975" in a folder whose old dates do not prove their order: the text shows
// as it is stored, gives no age, and OK without touching it writes it back as it was, not a date
// read in the order of the locale the program runs in now.
TEST_F(StudyDataDialog, AnOldBirthDateWhoseOrderNothingProvesIsShownAndKeptAsStored)
{
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    PatientData other;
    other.surname = "Paz";
    other.birthDate = "3/3/1960";
    MAPADatabase->addPatient(other);
    PatientData patient;
    patient.surname = "Ruiz";
    patient.birthDate = "7/3/1975";
    MAPADatabase->addPatient(patient);
    StudyData study;
    study.id = study.patientId = patient.id;
    study.recordingDateTime = "20240302140500";
    study.patientAge = "48";
    study.sleepTime = "23:00";
    study.wakeupTime = "07:00";
    TFormStudyData& d = openEditor(study, false);
    EXPECT_EQ(d.dtBirthDate->text().trimmed(), "7/3/1975");
    EXPECT_TRUE(d.birthDateKept());
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.patientData.birthDate, "7/3/1975");
    EXPECT_EQ(d.studyData.patientAge, "48");
}

TEST_F(StudyDataDialog, ABirthDateIsTakenAsTypedOverAKeptTextOrWithATwoDigitYear)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    // A two-digit year typed into a birth date is a past year, as a stored one is: "58" is 1958.
    QString twoDigitYear = ShortDateFormat();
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
    QTest::keyClicks(d.DTPRecordTime, QStringLiteral("25"));
    EXPECT_EQ(QToolTip::text(), "La hora no es válida");
    QTest::keyClicks(d.DTPRecordTime, QStringLiteral("1"));
    QTest::keyClick(d.DTPRecordTime, Qt::Key_Tab);
    EXPECT_EQ(timeShown(d.DTPRecordTime).left(2), "21");
    // "32" as a day and "13" as a month likewise.
    QToolTip::hideText();
    d.dtBirthDate->setFocus();
    d.dtBirthDate->setValue(EncodeDate(1970, 6, 10));
    const bool monthFirst = ShortDateFormat().indexOf(QLatin1Char('M')) < ShortDateFormat().indexOf(QLatin1Char('d'));
    typeOver(d.dtBirthDate, monthFirst ? QStringLiteral("13") : QStringLiteral("32"));
    EXPECT_EQ(QToolTip::text(), "La fecha no es válida");
    int year = 0, month = 0, day = 0;
    DecodeDate(d.dtBirthDate->value(), year, month, day);
    EXPECT_EQ(monthFirst ? month : day, monthFirst ? 1 : 3);

    // A four-digit slip into the future ("2058") would give a negative age: refused on accepting.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    dialog.reset();
    TFormStudyData& w = open(true);
    w.edSurname->setText(QStringLiteral("Paz"));
    w.dtBirthDate->setValue(EncodeDate(2058, 3, 15));
    w.btOK->click();
    boxes.clear();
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
    study.sleepFrec = "ab:cd";
    TFormStudyData& d = openEditor(study, false);
    d.FraConfig1->dtpEspecialEnd->setTimeOfDay(EncodeTime(15, 5, 0, 0));
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.studyData.sleepTime, "22:30");
    EXPECT_EQ(d.studyData.wakeupTime, "06:45");
    EXPECT_EQ(d.studyData.specialTimeInit, "12:00");
    EXPECT_EQ(d.studyData.specialTimeEnd, "15:05");
    // What is no time is kept as stored, never replaced by the 00:00 its picker shows.
    EXPECT_EQ(d.studyData.sleepFrec, "ab:cd");
    EXPECT_EQ(d.studyData.wakeupFrec, "");
}

TEST(StudyDataParsing, StoredTimesAndBirthDates)
{
    struct Case {
        const char* text;
        int hour, minute;
    };
    for (const Case& c : {Case{"07:30", 7, 30}, Case{"7.05", 7, 5}, Case{"23h", 23, 0}, Case{"", 0, 0},
                          Case{"ab:cd", 0, 0}, Case{"24:00", 0, 0}, Case{"12:75", 0, 0}})
        EXPECT_EQ(MinuteOfDay(TFormStudyData::parseTime(c.text)), c.hour * 60 + c.minute) << c.text;

    EXPECT_EQ(TFormStudyData::parseBirthDate(DateToStr(EncodeDate(1958, 11, 30)).toStdString()), EncodeDate(1958, 11, 30));
    EXPECT_EQ(TFormStudyData::parseBirthDate(""), EncodeDate(1900, 1, 1));
    EXPECT_EQ(TFormStudyData::parseBirthDate("31/31/31/31"), EncodeDate(1900, 1, 1));
}

TEST_F(StudyDataDialog, AgeCountsOnlyBirthdaysReachedByTheRecordingDate)
{
    struct Case {
        TDateTime birth, recording;
        int age;
    };
    TFormStudyData& d = open(false);
    for (const Case& c : {Case{EncodeDate(1970, 3, 10), EncodeDate(2024, 3, 9), 53},
                          Case{EncodeDate(1970, 3, 10), EncodeDate(2024, 3, 10), 54},
                          Case{EncodeDate(1970, 4, 1), EncodeDate(2024, 3, 31), 53},
                          Case{EncodeDate(1970, 2, 28), EncodeDate(2024, 3, 1), 54}}) {
        d.DTPRecordDate->setValue(c.recording);
        EXPECT_EQ(d.computeAge(c.birth), c.age) << DateToStr(c.birth).toStdString() << " " << DateToStr(c.recording).toStdString();
    }
}

} // namespace
