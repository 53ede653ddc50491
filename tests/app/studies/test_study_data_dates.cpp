// Dates and times: typed, stored in one form, read back under another locale, and the age they give.
#include "tests/app/studies/StudyDataFixture.h"
#include "tests/support/KeyboardLayouts.h"

#include <QDateTimeEdit>
#include <QRegularExpression>

namespace {

using namespace study_data;
using zuvo::test::KeyboardLayout;
using zuvo::test::KeyRow;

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
    // A birth date typed whole, its year as given: one or two digits are a past year; three digits
    // or a year before 1900 refuse the date, which stays as it was, and say so under the box.
    struct Case {
        const char* year;
        int taken;   // 0: refused
    };
    const int thisYear = QDate::currentDate().year();
    for (const Case& c : {Case{"1958", 1958}, Case{"58", 1958}, Case{"5", 2005}, Case{"195", 0}, Case{"0195", 0},
                          Case{"1899", 0}, Case{"1900", 1900}}) {
        SCOPED_TRACE(c.year);
        d.dtBirthDate->setValue(EncodeDate(1970, 6, 10));
        d.dtBirthDate->setFocus();
        const QString typed = locale.toString(QDate(1958, 3, 15), ShortDateFormat())
                                  .replace(QStringLiteral("1958"), QString::fromLatin1(c.year));
        typeOver(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (c.taken) {
            EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(c.taken > thisYear ? c.taken - 100 : c.taken, 3, 15));
            EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
        } else {
            EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1970, 6, 10));
            EXPECT_EQ(d.lbBirthDateMessage->text(), "La fecha no es válida; escríbala como 31/12/1990.");
            EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
        }
    }
    boxes.answer(zuvo::ui::Answer::Yes);
    d.reject();
}

// Where a person puts the caret in a time box before typing.
enum class Caret { OnHours, OnMinutes, RightOfText, AllSelected, TabbedIn, BacktabbedIn };

// Clicks a box as a person does: at a character of its text (past its end: right of the text), on the
// widget that is there.
void clickAt(QDateTimeEdit* box, int character)
{
    QLineEdit* edit = box->findChild<QLineEdit*>();
    // Just right of where the caret goes before that character (a line edit keeps 2 pixels of its own).
    const int x = edit->contentsRect().left() + edit->textMargins().left() + 2
                  + edit->fontMetrics().horizontalAdvance(edit->text().left(character)) + 3;
    const QPoint at = character >= edit->text().size() ? QPoint(edit->width() - 3, edit->height() / 2)
                                                       : QPoint(x, edit->height() / 2);
    const QPoint inWindow = edit->mapTo(box->window(), at);
    QWidget* target = box->window()->childAt(inWindow);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(box->window(), inWindow));
}

void placeCaret(QDateTimeEdit* box, Caret caret)
{
    switch (caret) {
    case Caret::OnHours:
        clickAt(box, 1);
        break;
    case Caret::OnMinutes:
        clickAt(box, 4);
        break;
    case Caret::RightOfText:
        clickAt(box, 99);
        break;
    case Caret::AllSelected:
        clickAt(box, 4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        break;
    case Caret::TabbedIn:
        box->setFocus(Qt::TabFocusReason);
        break;
    case Caret::BacktabbedIn:
        box->setFocus(Qt::BacktabFocusReason);
        break;
    }
}

// A time typed into a time box gives that time wherever the caret was, or is refused under the box,
// which keeps its time; the refusal holds the dialog until a time is typed again.
TEST_F(StudyDataDialog, ATimeTypedAnywhereInItsBoxGivesThatTimeOrIsRefusedThere)
{
    TFormStudyData& d = openWizardWithoutRecording();
    struct Case {
        const char* shown;
        Caret caret;
        const char* typed;
        const char* taken;  // nullptr: refused
    };
    const Case cases[] = {
        {"23:00", Caret::RightOfText, "2230", "22:30"}, {"09:05", Caret::OnMinutes, "1300", "13:00"},
        {"09:05", Caret::OnMinutes, "30", "09:30"},     {"09:05", Caret::OnMinutes, "7:45", "07:45"},
        {"09:05", Caret::OnHours, "7:45", "07:45"},     {"23:00", Caret::RightOfText, "0715", "07:15"},
        {"23:00", Caret::AllSelected, "2230", "22:30"}, {"23:00", Caret::TabbedIn, "930", "09:30"},
        {"23:00", Caret::BacktabbedIn, "2230", "22:30"}, {"23:00", Caret::OnHours, "2560", nullptr},
        {"23:00", Caret::AllSelected, "22305", nullptr}, {"09:05", Caret::OnMinutes, "9:75", nullptr},
    };
    const auto typeInto = [&](TDateTimePicker* box, QLabel* message) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(box->objectName().toStdString()) + " " + c.shown + " " + c.typed);
            const QTime shown = QTime::fromString(QLatin1String(c.shown), QStringLiteral("HH:mm"));
            box->setTimeOfDay(hm(shown.hour(), shown.minute()));
            placeCaret(box, c.caret);
            ASSERT_EQ(QApplication::focusWidget(), box);
            QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(timeShown(box), c.taken ? c.taken : c.shown);
            if (c.taken) {
                EXPECT_TRUE(message->isHidden());
            } else {
                EXPECT_EQ(message->text(), "La hora no es válida; escríbala como 23:30.");
                EXPECT_TRUE(message->isVisible());
            }
        }
    };
    d.SBRecordEdit->click();
    typeInto(d.DTPRecordTime, d.lbRecordingMessage);
    d.DTPRecordTime->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1405"));
    EXPECT_EQ(timeShown(d.DTPRecordTime), "14:05");
    d.btOK->click();
    d.btSetParam->click();
    typeInto(d.FraConfig1->dtpAsleepInit, d.FraConfig1->lbTimeMessage);

    // Refused when accepting too, at the box, without a box of its own; a time typed again puts it right.
    d.FraConfig1->dtpEspecialEnd->setFocus();
    d.btOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), d.FraConfig1->dtpAsleepInit);
    EXPECT_TRUE(d.FraConfig1->lbTimeMessage->isVisible());
    placeCaret(d.FraConfig1->dtpAsleepInit, Caret::AllSelected);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2245"));
    EXPECT_TRUE(d.FraConfig1->lbTimeMessage->isHidden());
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.sleepTime, "22:45");
}

// A date that does not exist, or typed in the other order, is refused under its box with what was
// wrong, under day-first and month-first locales: the box keeps its date, nothing typed after the
// refusal lands in another field, and accepting stops at the box until a date is typed again.
TEST_F(StudyDataDialog, ADateThatDoesNotExistIsRefusedUnderItsBoxUntilPutRight)
{
    if (!zuvo::test::inClinicLocalesChild())
        return;
    TFormStudyData& d = openWizardWithoutRecording();
    const QString format = ShortDateFormat();
    const QChar separator = format[format.indexOf(QRegularExpression(QStringLiteral("[^dMy]")))];
    const bool monthFirst = format.indexOf(QLatin1Char('M')) < format.indexOf(QLatin1Char('d'));
    // Day, month and year as a person types them: two-digit day and month, in the given order.
    const auto typed = [&](int day, int month, int year, bool inMonthFirstOrder) {
        const QString dd = QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        return (inMonthFirstOrder ? mm + separator + dd : dd + separator + mm) + separator + QString::number(year);
    };
    const TDateTime before = EncodeDate(1970, 6, 10);
    struct Case {
        int day, month, year;
        bool exists;
    };
    for (const Case& c : {Case{29, 2, 1957, false}, Case{31, 2, 1958, false}, Case{31, 4, 2000, false},
                          Case{29, 2, 1956, true}, Case{31, 12, 1958, true}}) {
        SCOPED_TRACE(typed(c.day, c.month, c.year, monthFirst).toStdString());
        d.dtBirthDate->setValue(before);
        d.dtBirthDate->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), typed(c.day, c.month, c.year, monthFirst));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d.dtBirthDate->value(), c.exists ? EncodeDate(c.year, c.month, c.day) : before);
        if (c.exists) {
            EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
        } else {
            // The fields as far as they were typed: "31/2" is no date of any year.
            const QString told = d.lbBirthDateMessage->text();
            EXPECT_TRUE(told.startsWith("La fecha ") && told.endsWith(" no existe.") && told.contains(QString::number(c.day))
                        && told.contains(QString::number(c.month)))
                << told.toStdString();
            EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
        }
    }

    // 15 March 1958 in the other order: refused at the field that cannot be 15, and the rest of it
    // goes into no other field.
    d.dtBirthDate->setValue(before);
    d.dtBirthDate->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), typed(15, 3, 1958, !monthFirst));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.dtBirthDate->value(), before);
    EXPECT_EQ(d.lbBirthDateMessage->text(), QStringLiteral("La fecha no es válida; escríbala como %1.")
                                                .arg(QLocale::system().toString(QDate(1990, 12, 31), format)));

    // Still told when accepting, at the box; typed again, the date is taken and the dialog accepts.
    d.btOK->click();
    d.btOK->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.tsDemo);
    EXPECT_EQ(QApplication::focusWidget(), d.dtBirthDate);
    EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), typed(15, 3, 1958, monthFirst));
    EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
    d.btOK->click();
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.patientData.birthDate, "1958/03/15");
}

// The modifiers a typist presses alone between keys: a thumb resting on AltGr, a lock key, a Shift
// pressed early.
constexpr Qt::Key StrayKeys[] = {Qt::Key_AltGr, Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_Control,
                                 Qt::Key_Meta,  Qt::Key_Shift,    Qt::Key_Alt};

// Types text on a layout, with (strays) one of those modifiers pressed and released alone before each key.
void typeOnLayout(KeyboardLayout layout, const QString& text, KeyRow row, bool strays)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (strays)
            zuvo::test::pressAlone(StrayKeys[i % std::size(StrayKeys)]);
        zuvo::test::typeOnLayout(layout, text.mid(i, 1), row);
    }
}

// A date typed on a clinic's keyboard, "/" with Shift where the layout needs it, digits from the main
// row (with Shift on a French one) or the keypad: the date it says, or refused whole with the reason
// under the box and OK held there. A modifier pressed alone changes nothing.
TEST_F(StudyDataDialog, ADateTypedOnAnyKeyboardLayoutIsTakenOrRefusedWhole)
{
    if (!zuvo::test::inLocalesChild({"es_ES.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8",
                                     "it_IT.UTF-8", "pt_PT.UTF-8"}))
        return;
    struct Case {
        const char* locale;
        KeyboardLayout layout;
        KeyRow row;
        const char* typed;
        int year, month, day;  // year 0: refused
    };
    using enum KeyboardLayout;
    const Case cases[] = {
        {"es_ES", es, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"es_ES", es, KeyRow::Main, "7/3/1975", 1975, 3, 7},
        {"es_ES", es, KeyRow::Keypad, "21/07/1964", 1964, 7, 21},
        {"es_ES", es, KeyRow::Main, "31/04/1975", 0, 0, 0},
        {"es_ES", es, KeyRow::Main, "21/07/19645", 0, 0, 0},
        {"en_GB", it, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"en_GB", gb, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"en_GB", us, KeyRow::Main, "7/3/1975", 1975, 3, 7},
        {"en_GB", it, KeyRow::Keypad, "31/04/1975", 0, 0, 0},
        {"en_US", us, KeyRow::Main, "7/21/1964", 1964, 7, 21},
        {"en_US", us, KeyRow::Keypad, "07/21/1964", 1964, 7, 21},
        {"en_US", es, KeyRow::Main, "21/07/1964", 0, 0, 0},
        {"de_DE", de, KeyRow::Main, "21.07.1964", 1964, 7, 21},
        {"de_DE", de, KeyRow::Main, "7/3/1975", 1975, 3, 7},
        {"de_DE", de, KeyRow::Keypad, "21/07/1964", 1964, 7, 21},
        {"fr_FR", fr, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"fr_FR", fr, KeyRow::Main, "7/3/1975", 1975, 3, 7},
        {"fr_FR", fr, KeyRow::Keypad, "21/07/1964", 1964, 7, 21},
        {"fr_FR", fr, KeyRow::Main, "31/04/1975", 0, 0, 0},
        {"it_IT", it, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"it_IT", it, KeyRow::Main, "7/3/1975", 1975, 3, 7},
        {"pt_PT", pt, KeyRow::Main, "21/07/1964", 1964, 7, 21},
        {"pt_PT", pt, KeyRow::Keypad, "7/3/1975", 1975, 3, 7},
    };
    // Recorded on 2 March 2024.
    TFormStudyData& d = openEditor(storedStudy(), false);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.edSurname->setText(QStringLiteral("Ruiz"));
    d.SBRecordEdit->click();
    const TDateTime before = EncodeDate(1970, 6, 10);
    const TDateTime recorded = EncodeDate(2024, 3, 2);
    for (const Case& c : cases) {
        if (!zuvo::test::childLocale().startsWith(QLatin1String(c.locale)))
            continue;
        for (const bool strays : {false, true}) {
            for (TDateTimePicker* box : {static_cast<TDateTimePicker*>(d.dtBirthDate), d.DTPRecordDate}) {
                SCOPED_TRACE(std::string(c.locale) + " " + zuvo::test::layoutName(c.layout)
                             + (c.row == KeyRow::Keypad ? " keypad " : " ") + c.typed + (strays ? " with strays " : " ")
                             + box->objectName().toStdString());
                QLabel* message = box == d.dtBirthDate ? d.lbBirthDateMessage : d.lbRecordingMessage;
                d.DTPRecordDate->setValue(recorded);
                d.dtBirthDate->setValue(before);
                box->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), box);
                typeOnLayout(c.layout, QString::fromLatin1(c.typed), c.row, strays);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (c.year) {
                    const TDateTime date = EncodeDate(c.year, c.month, c.day);
                    EXPECT_EQ(DateToStr(box->value()).toStdString(), DateToStr(date).toStdString());
                    EXPECT_TRUE(message->isHidden()) << message->text().toStdString();
                    if (box == d.dtBirthDate) {
                        EXPECT_EQ(d.dtBirthDate->storedText(), QString::asprintf("%04d/%02d/%02d", c.year, c.month, c.day).toStdString());
                        EXPECT_EQ(d.edPatientAge->text().toInt(), d.computeAge(date));
                    }
                    continue;
                }
                EXPECT_EQ(DateToStr(box->value()).toStdString(), DateToStr(box == d.dtBirthDate ? before : recorded).toStdString());
                EXPECT_TRUE(message->isVisible());
                EXPECT_TRUE(message->text().startsWith(QStringLiteral("La fecha "))) << message->text().toStdString();
                d.btOK->click();
                EXPECT_TRUE(d.isVisible());
                EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
                EXPECT_EQ(QApplication::focusWidget(), box);
            }
        }
    }
    // On a Spanish keyboard, the birth date is stored as typed, with its age.
    if (zuvo::test::childLocale().startsWith(QLatin1String("es_ES"))) {
        d.DTPRecordDate->setValue(recorded);
        d.dtBirthDate->setFocus(Qt::TabFocusReason);
        zuvo::test::typeOnLayout(KeyboardLayout::es, QStringLiteral("21/07/1964"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.patientData.birthDate, "1964/07/21");
        EXPECT_EQ(d.studyData.patientAge, "59");
    }
}

// A time typed on any layout, its ":" with Shift where the layout needs it, into every time box: the
// time it says, or refused whole over what the box held ("24:00" is no 22:00), told under the box, and
// OK held there until a time is typed again.
TEST_F(StudyDataDialog, ATimeTypedOnAnyKeyboardLayoutIsTakenOrRefusedWhole)
{
    struct Case {
        const char* typed;
        const char* taken;  // nullptr: refused
    };
    const Case cases[] = {{"23:45", "23:45"}, {"24:00", nullptr}, {"25:00", nullptr}, {"23:60", nullptr}, {"7:05", "07:05"}};
    TFormStudyData& d = openEditor(storedStudy(), false);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.edSurname->setText(QStringLiteral("Ruiz"));
    d.SBRecordEdit->click();
    TFraConfig* f = d.FraConfig1;
    const std::pair<TDateTimePicker*, QLabel*> timeBoxes[] = {
        {d.DTPRecordTime, d.lbRecordingMessage}, {f->dtpAwakeInit, f->lbTimeMessage}, {f->dtpAsleepInit, f->lbTimeMessage},
        {f->dtpEspecialInit, f->lbTimeMessage},  {f->dtpEspecialEnd, f->lbTimeMessage}};
    for (const KeyboardLayout layout : zuvo::test::EveryLayout) {
        for (const KeyRow row : {KeyRow::Main, KeyRow::Keypad}) {
            for (const bool strays : {false, true}) {
                for (const auto& [box, message] : timeBoxes) {
                    for (const Case& c : cases) {
                        SCOPED_TRACE(std::string(zuvo::test::layoutName(layout)) + (row == KeyRow::Keypad ? " keypad " : " ")
                                     + c.typed + (strays ? " with strays " : " ") + box->objectName().toStdString());
                        d.PageControl1->setCurrentWidget(box == d.DTPRecordTime ? d.tsDemo : d.tsData);
                        box->setTimeOfDay(hm(22, 30));
                        box->setFocus(Qt::TabFocusReason);
                        ASSERT_EQ(QApplication::focusWidget(), box);
                        typeOnLayout(layout, QString::fromLatin1(c.typed), row, strays);
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        EXPECT_EQ(timeShown(box), c.taken ? c.taken : "22:30");
                        if (c.taken) {
                            EXPECT_TRUE(message->isHidden()) << message->text().toStdString();
                            continue;
                        }
                        EXPECT_EQ(message->text(), "La hora no es válida; escríbala como 23:30.");
                        EXPECT_TRUE(message->isVisible());
                        d.btOK->click();
                        EXPECT_TRUE(d.isVisible());
                        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
                        EXPECT_EQ(QApplication::focusWidget(), box);
                    }
                }
            }
        }
    }
    d.PageControl1->setCurrentWidget(d.tsData);
    f->dtpAsleepInit->setFocus(Qt::TabFocusReason);
    zuvo::test::typeOnLayout(KeyboardLayout::es, QStringLiteral("23:45"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    d.btOK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(d.studyData.sleepTime, "23:45");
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
    EXPECT_EQ(d.edPatientAge->text(), "48");
    EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
    EXPECT_EQ(d.lbBirthDateMessage->text(),
              "La fecha de nacimiento guardada (7/3/1975) no se lee con certeza; escríbala para calcular la edad.");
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
        if (*kept != '1') {
            // A date that does not exist typed over the kept text leaves the kept text.
            typeOver(QApplication::focusWidget(),
                     QLocale::system().toString(QDate(1958, 4, 30), ShortDateFormat()).replace("30", "31"));
            EXPECT_TRUE(d.birthDateKept());
            EXPECT_EQ(d.dtBirthDate->storedText(), kept);
            EXPECT_TRUE(d.lbBirthDateMessage->isVisible());
        }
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
    // "25" as an hour is refused and told under the box, never clamped into 23, and the "1" typed
    // after it goes into no field.
    d.SBRecordEdit->click();
    d.DTPRecordTime->setTimeOfDay(hm(9, 5));
    d.DTPRecordTime->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("251"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(timeShown(d.DTPRecordTime), "09:05");
    EXPECT_TRUE(d.lbRecordingMessage->text().startsWith("La hora no es válida")) << d.lbRecordingMessage->text().toStdString();
    EXPECT_TRUE(d.lbRecordingMessage->isVisible());
    // "32" as a day and "13" as a month likewise.
    d.dtBirthDate->setValue(EncodeDate(1970, 6, 10));
    d.dtBirthDate->setFocus();
    const bool monthFirst = ShortDateFormat().indexOf(QLatin1Char('M')) < ShortDateFormat().indexOf(QLatin1Char('d'));
    typeOver(QApplication::focusWidget(), monthFirst ? QStringLiteral("13") : QStringLiteral("32"));
    EXPECT_EQ(d.dtBirthDate->value(), EncodeDate(1970, 6, 10));
    EXPECT_TRUE(d.lbBirthDateMessage->text().startsWith("La fecha no es válida")) << d.lbBirthDateMessage->text().toStdString();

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

// A study stored without its age (as a looked-up patient's was) shows and stores the age its birth date
// gives on the recording's date; where the recording's date is no date, the stored age stays.
TEST_F(StudyDataDialog, TheEditorShowsTheAgeOfTheBirthDateOnTheRecordingsDate)
{
    PatientData patient;
    patient.surname = "Ruiz";
    patient.birthDate = "1958/03/15";
    MAPADatabase->addPatient(patient);
    struct Case {
        const char* recorded;
        const char* storedAge;
        const char* shown;
    };
    for (const Case& c : {Case{"20240302140500", "", "65"}, Case{"20240315080000", "65", "66"},
                          Case{"20241341103000", "65", "65"}}) {
        SCOPED_TRACE(c.recorded);
        StudyData study = storedStudy();
        study.id = study.patientId = patient.id;
        study.recordingDateTime = c.recorded;
        study.patientAge = c.storedAge;
        TFormStudyData& d = openEditor(study, false);
        EXPECT_EQ(d.edPatientAge->text(), c.shown);
        EXPECT_TRUE(d.lbBirthDateMessage->isHidden());
        if (std::string(c.recorded) == "20241341103000") {
            // Refused for its recording date; the age is as stored.
            boxes.clear();
            d.btOK->click();
            EXPECT_EQ(boxes.shown().size(), 1);
            continue;
        }
        d.btOK->click();
        ASSERT_EQ(d.result(), QDialog::Accepted) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(d.studyData.patientAge, c.shown);
    }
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
