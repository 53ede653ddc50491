// Figures: pressure limits, weight, height and the body-mass index, typed and stored whatever the locale.
#include "tests/app/studies/StudyDataFixture.h"

namespace {

using namespace study_data;

TEST_F(StudyDataDialog, WizardTakesOnlyWholeLimitsOfTheArrowsRange)
{
    volumes->list = {card({{"PAC0001.MAP", recording()}})};
    TFormStudyData& d = open(true);
    QTest::keyClicks(d.edSurname, QStringLiteral("Perez"));
    d.btOK->click();
    selectFile(d.fAcqFiles->lvMAPAs, QStringLiteral("PAC0001.MAP"));
    d.btSetParam->click();
    TNumberBox* box = d.FraConfig1->edPSAwake;
    box->setFocus();

    // One Tab too far, the hospital number lands in the limit: its letters never enter the box, its
    // digits are refused whole, and nothing is read from the card.
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"HC-2231", "2231"}, Case{"1350", "1350"}, Case{"1e5", "15"}}) {
        SCOPED_TRACE(c.typed);
        typeOver(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), c.kept);
        d.btOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.signal, nullptr);
        EXPECT_EQ(d.PageControl1->currentWidget(), d.tsData);
        EXPECT_FALSE(d.FraConfig1->lbLimitMessage->isHidden());
        EXPECT_EQ(d.FraConfig1->lbLimitMessage->text(), "Escriba un número entero entre 40 y 300.");
        EXPECT_TRUE(box->hasFocus());
    }
    zuvo::test::keepPicture(&d, QStringLiteral("wizard-limit-refused"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();

    typeOver(box, QStringLiteral("135"));
    typeOver(d.FraConfig1->edPDAsleep, QStringLiteral(" 75"));
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.awakePS, "135");
    EXPECT_EQ(d.studyData.asleepPD, "75");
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
        d.edIMC->setText(QStringLiteral("old"));
        d.edPatientWeight->setText(QLatin1String(c.weight));
        d.edPatientHeight->setText(QLatin1String(c.height));
        d.edPatientWeightExit();
        EXPECT_EQ(d.edIMC->text(), QLatin1String(c.figure)) << c.weight << " / " << c.height;
    }
    d.edPatientWeight->setText(QStringLiteral("sesenta"));
    EXPECT_THROW(d.edPatientWeightExit(), EConvertError);

    struct Key {
        char key;
        const char* text;
        char result;  // 0: dropped
    };
    for (const Key& k : {Key{'5', "", '5'}, Key{'.', "1", ','}, Key{',', "1", ','}, Key{'.', "1,7", 0}, Key{'a', "", 0},
                         Key{'-', "", 0}, Key{'\b', "1,", '\b'}})
        EXPECT_EQ(TFormStudyData::filterDecimalKey(QLatin1Char(k.key), QLatin1String(k.text)), QChar(QLatin1Char(k.result)))
            << k.key << " after \"" << k.text << '"';

    // Typed into the edit.
    d.edPatientHeight->clear();
    d.edPatientHeight->setFocus();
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
        EXPECT_EQ(d.studyData.patientWeight, "setenta");
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    }
    {
        TFormStudyData& d = openEditor(study, false);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto* message = d.findChild<QLabel*>(QStringLiteral("lbFigureMessage"));
        ASSERT_NE(message, nullptr);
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
    const QString range = "El peso debe estar entre 1 y 400 kg y la altura entre 0,30 y 2,50 m.";

    // Typed as a user types them: a height in centimetres, a weight in grams or a slip of a digit.
    struct Case {
        const char *weight, *height, *index;  // index "": refused
    };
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
        if (c.height == std::string("170"))
            zuvo::test::keepPicture(&d, QStringLiteral("study-data-height-in-centimetres"));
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

TEST_F(StudyDataDialog, CommaLocaleDecimalsAndShortDates)
{
    if (!zuvo::test::inCommaLocaleChild())
        return;
    TFormStudyData& d = openWizardWithoutRecording();
    d.edPatientHeight->setFocus();
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1.70"));
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    d.edPatientWeight->setText(QStringLiteral("68"));
    d.edPatientWeightExit();
    EXPECT_EQ(d.edIMC->text(), "23,53");

    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.btOK->click();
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
    TFormStudyData& d = openWizardWithoutRecording();
    d.edPatientHeight->setFocus();
    QTest::keyClicks(d.edPatientHeight, QStringLiteral("1.70"));
    EXPECT_EQ(d.edPatientHeight->text(), "1,70");
    d.edPatientWeight->setText(QStringLiteral("68,5"));
    d.edPatientWeightExit();
    EXPECT_EQ(d.edIMC->text(), "23,70");
    d.dtBirthDate->setValue(EncodeDate(1970, 3, 10));
    d.btOK->click();
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.studyData.patientHeight, "1.70");
    EXPECT_EQ(d.studyData.patientWeight, "68.5");
}

} // namespace
