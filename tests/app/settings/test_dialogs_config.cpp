/*
 * Drives the settings dialogs through their widgets against a fresh raw-file study database. It
 * covers the analysis-parameters frame and its dialog, the date and time pickers in each time
 * zone, the card recording list and clean-up dialog, the word-list editor, the report-headings
 * dialog, and the trace lines that saving and a declined deletion write. Each fixture test
 * installs a new TRawFileMAPADatabase as the global MAPADatabase before any widget is built, so
 * the widgets read and write that store, and helpers read values back as text, floats or registry
 * presence. Card tests share a FakeVolumes with the frames. ScriptedMessages and ScriptedChoosers
 * answer message boxes and file choosers and record what was shown. Tests that depend on the time
 * zone or on the per-process trace run their scenarios through child-process helpers.
 */
#include "app/settings/fAuxConfig.h"
#include "app/settings/fClearRecorder.h"
#include "app/settings/fConfig.h"
#include "app/settings/fInstitutionDataConfig.h"
#include "app/settings/frAcqFiles.h"
#include "app/settings/frConfig.h"
#include "app/common/DialogControls.h"
#include "core/AuxTables.h"
#include "core/CardVolumes.h"
#include "core/HeadingTable.h"
#include "core/MemoryCardMAPADevice.h"
#include "core/MountChangeNotifier.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/Folders.h"
#include "platform/core/Registry.h"
#include "tests/core/CardFixture.h"
#include "tests/core/TraceFixture.h"
#include "platform/core/I18n.h"
#include "tests/support/KeyboardLayouts.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using zuvo::test::FakeVolumes;
using zuvo::test::makeTempFolder;
using zuvo::test::ScriptedChoosers;
using zuvo::test::ScriptedMessages;
using zuvo::test::writeFileBytes;
using zuvo::ui::Answer;

namespace {

// Registry key under which stored() looks for value names, to tell a config key that loading wrote
// apart from one it left out.
const QString ConfigKey = QStringLiteral("Software\\Norlix\\Tessamond ZUVO\\DB\\Config");

// Every test works on a fresh study database in its own data folder.
class SettingsDialogs : public ::testing::Test {
protected:
    // A new database per test gives every test an empty store. MAPADatabase only borrows the owned
    // object, so it must be set here, before any dialog or frame is constructed and reads it.
    void SetUp() override
    {
        database = std::make_unique<TRawFileMAPADatabase>();
        MAPADatabase = database.get();
    }
    // Clears the global before the fixture's unique_ptr destroys the database, so the pointer
    // never outlives what it points to.
    void TearDown() override { MAPADatabase = nullptr; }

    // The read's result is ignored and value starts empty, so a key that cannot be read comes back
    // as an empty string.
    static std::string text(const char* key)
    {
        std::string value;
        MAPADatabase->readConfigString(key, value);
        return value;
    }
    // value starts at 0 and is returned whatever the read reports, so an absent key and a key
    // stored as 0 both give 0 here.
    static double number(const char* key)
    {
        double value = 0;
        MAPADatabase->readConfigFloat(key, value);
        return value;
    }
    // Asks the registry itself whether the name exists. Only this helper can tell a key never
    // written from one written as 0 or as empty text.
    static bool stored(const char* key) { return RegistryKey(ConfigKey).valueExists(QLatin1String(key)); }
    // Absolute form of the data folder, where the word-list file is reopened after saving to check
    // what reached it.
    static QString dataFolder() { return QDir(dataFolderPath()).absolutePath(); }

    // Owns the database for the whole test; MAPADatabase points into it.
    std::unique_ptr<TRawFileMAPADatabase> database;
};

// Builds a time of day with zero seconds and milliseconds. Tests add it to a date, as in day +
// hm(12, 0) for noon on that day, and compare it against what the store and the pickers give back.
TDateTime hm(int hour, int minute)
{
    return EncodeTime(hour, minute, 0, 0);
}

// Reduces a picker's value to hours and minutes, so checks ignore its date and seconds: a value of
// any day plus hm(13, 45) shows as "13:45".
QString shown(const TDateTimePicker* picker)
{
    return FormatDateTimeQ(QStringLiteral("hh:nn"), picker->value());
}

// Copies the list texts in row order, so reorderings such as moving an entry up show in the
// comparison.
QStringList entries(const QListWidget* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

// ---- Analysis parameters -------------------------------------------------------------------------

TEST_F(SettingsDialogs, ParametersFrameOnAnEmptyStoreFillsOnlyTheLimits)
{
    // Nothing is written before loadConfig, so every key is missing. The four limits fall back to
    // 140, 90, 120 and 80 and are written back, while the seven time pickers stay at zero and
    // their keys stay absent.
    TFraConfig frame;
    frame.loadConfig();

    EXPECT_EQ(frame.edPSAwake->text(), "140");
    EXPECT_EQ(frame.edPDAwake->text(), "90");
    EXPECT_EQ(frame.edPSAsleep->text(), "120");
    EXPECT_EQ(frame.edPDAsleep->text(), "80");
    // Two of the four limits are read back from the store as well, to show that loading wrote them
    // and did not just display them.
    EXPECT_EQ(text("acquisition/AwakePS"), "140");
    EXPECT_EQ(text("acquisition/AsleepPD"), "80");
    // A missing time reads 0 and is left unstored.
    for (const TDateTimePicker* p : {frame.dtpAwakeInit, frame.dtpAsleepInit, frame.dtpEspecialInit, frame.dtpEspecialEnd,
                                     frame.dtpAwakeInterval, frame.dtpAsleepInterval, frame.dtpSpecialInterval})
        EXPECT_EQ(shown(p), "00:00") << p->objectName().toStdString();
    // stored() is needed here because number() would also give 0 if the key had been written as 0.
    EXPECT_FALSE(stored("acquisition/AwakeInit"));
    EXPECT_FALSE(stored("acquisition/AsleepInterval"));
    // The memory-card recorder keeps its own intervals.
    EXPECT_EQ(frame.sourceName, "kbn01");
    // With nothing stored the frame's sourceName reads kbn01, and for that source the awake
    // interval picker and the interval label are hidden.
    EXPECT_TRUE(frame.dtpAwakeInterval->isHidden());
    EXPECT_TRUE(frame.lbInterval->isHidden());
}

TEST_F(SettingsDialogs, ParametersFrameReplacesUnreadableValuesWithTheirFallbacks)
{
    // One row per stored time: the key, a pointer-to-member that picks the frame's picker so one
    // loop checks all rows, the text the picker must show after the unreadable value, and the
    // float expected back in the store.
    struct TimeCase {
        const char* key;
        TDateTimePicker* TFraConfig::*picker;
        const char* shown;
        double storedAfter;
    };
    // Each key below is given the text "07:15", which the float reader does not take. Each is
    // therefore replaced by the fallback this table expects: 08:00 and 23:00 for the two starts, 5
    // whole days for the awake interval and 00:30 for the asleep interval.
    const TimeCase times[] = {
        {"acquisition/AwakeInit", &TFraConfig::dtpAwakeInit, "08:00", hm(8, 0)},
        {"acquisition/AsleepInit", &TFraConfig::dtpAsleepInit, "23:00", hm(23, 0)},
        // A whole number of days: the picker shows midnight.
        {"acquisition/AwakeInterval", &TFraConfig::dtpAwakeInterval, "00:00", 5.0},
        {"acquisition/AsleepInterval", &TFraConfig::dtpAsleepInterval, "00:30", hm(0, 30)},
    };
    for (const TimeCase& c : times)
        MAPADatabase->writeConfigString(c.key, "07:15");
    // A stored date and time loads its time of day only.
    MAPADatabase->writeConfigFloat("acquisition/SpecialInit", 41234 + hm(13, 45));
    // NaN is written as a real float yet still counts as unreadable. It is replaced by 0 in the
    // store and named in the summary box.
    MAPADatabase->writeConfigFloat("acquisition/SpecialEnd", std::numeric_limits<double>::quiet_NaN());
    // The four limit texts are a number followed by a unit, exponent notation, a leading space and
    // a leading code with a sign. Of these, only " 95" is accepted as a whole number.
    MAPADatabase->writeConfigString("acquisition/AwakePS", "150 mmHg");
    MAPADatabase->writeConfigString("acquisition/AwakePD", "1e5");
    MAPADatabase->writeConfigString("acquisition/AsleepPS", " 95");
    MAPADatabase->writeConfigString("acquisition/AsleepPD", "HC-");

    // Created before the frame so that it records the single summary box loadConfig shows after
    // replacing values.
    ScriptedMessages boxes;
    TFraConfig frame;
    frame.loadConfig();

    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.key);
        // frame.*c.picker follows the member pointer from the table row to this frame's picker.
        EXPECT_EQ(shown(frame.*c.picker), c.shown);
        EXPECT_DOUBLE_EQ(number(c.key), c.storedAfter);
    }
    EXPECT_EQ(shown(frame.dtpEspecialInit), "13:45");
    // The stored special start is not rewritten: its date part stays in the store while the picker
    // holds only its time.
    EXPECT_EQ(number("acquisition/SpecialInit"), 41234 + hm(13, 45));
    // The NaN end is stored back as 0, and the picker shows 13:45 because of the rule that keeps
    // the end at or after the start.
    EXPECT_EQ(number("acquisition/SpecialEnd"), 0.0);
    EXPECT_EQ(shown(frame.dtpEspecialEnd), "13:45");  // kept at or after the special start
    // A limit that is no whole number is a missing one, never 0: its default is shown and stored.
    EXPECT_EQ(frame.edPSAwake->text(), "140");
    EXPECT_EQ(frame.edPDAwake->text(), "90");
    // " 95" is accepted and shown as 95, yet the store keeps the text exactly as it was written,
    // leading space included.
    EXPECT_EQ(frame.edPSAsleep->text(), "95");
    EXPECT_EQ(frame.edPDAsleep->text(), "80");
    EXPECT_EQ(text("acquisition/AwakePS"), "140");
    EXPECT_EQ(text("acquisition/AwakePD"), "90");
    EXPECT_EQ(text("acquisition/AsleepPS"), " 95");
    EXPECT_EQ(text("acquisition/AsleepPD"), "80");
    // And the user is told, once, what was replaced.
    ASSERT_EQ(boxes.shown().size(), 1);
    // The summary names every replaced key. AsleepPS is missing from it because its value was
    // accepted. For AwakePD the summary shows the raw text and its replacement, as "\"1e5\" ->
    // 90".
    const QString told = boxes.shown()[0].text;
    for (const char* key : {"acquisition/AwakeInit", "acquisition/SpecialEnd", "acquisition/AwakePS", "acquisition/AwakePD",
                            "acquisition/AsleepPD"})
        EXPECT_TRUE(told.contains(QLatin1String(key))) << key << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("acquisition/AsleepPS"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\"1e5\" -> 90"))) << told.toStdString();

    // Read again, the stored defaults need no word.
    TFraConfig again;
    // The second frame finds the defaults the first one stored, so there is nothing to replace and
    // the box count stays at one.
    again.loadConfig();
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(SettingsDialogs, ParametersFrameShowsIntervalsOnlyForOtherRecorders)
{
    // Only the exact lower-case "kbn01" hides the intervals. "KBN01" shows them, so the source
    // comparison is case-sensitive.
    for (const auto& [source, visible] : {std::pair{"kbn01", false}, std::pair{"kbn02", true}, std::pair{"KBN01", true}}) {
        SCOPED_TRACE(source);
        MAPADatabase->writeConfigString("acquisition/sourceName", source);
        TFraConfig frame;
        frame.loadConfig();
        // All five interval widgets, the pickers and both labels alike, follow the source rule
        // together.
        for (QWidget* w : std::initializer_list<QWidget*>{frame.dtpAwakeInterval, frame.dtpAsleepInterval,
                                                          frame.dtpSpecialInterval, frame.lbInterval,
                                                          frame.lbIntervalFormat})
            EXPECT_EQ(!w->isHidden(), visible) << w->objectName().toStdString();
    }
}

TEST_F(SettingsDialogs, ParametersFrameKeepsTheSpecialEndAfterItsStart)
{
    TFraConfig frame;
    frame.loadConfig();
    frame.dtpEspecialEnd->setTimeOfDay(hm(9, 0));
    // A 10:00 start after a 09:00 end pulls the end up to 10:00 at once.
    frame.dtpEspecialInit->setTimeOfDay(hm(10, 0));
    EXPECT_EQ(shown(frame.dtpEspecialEnd), "10:00");

    // An earlier end typed by hand is undone when the end picker is entered again.
    frame.dtpEspecialEnd->setTimeOfDay(hm(8, 0));
    EXPECT_EQ(shown(frame.dtpEspecialEnd), "08:00");
    // entered is emitted directly, standing in for the user moving into the end picker. The frame
    // then compares the end with the start and raises the end to 10:00.
    emit frame.dtpEspecialEnd->entered();
    EXPECT_EQ(shown(frame.dtpEspecialEnd), "10:00");
    // Moving the start back to 07:00 leaves the end at 10:00: the rule only ever raises the end,
    // never lowers it.
    frame.dtpEspecialInit->setTimeOfDay(hm(7, 0));
    EXPECT_EQ(shown(frame.dtpEspecialEnd), "10:00");
}

TEST_F(SettingsDialogs, ParametersFrameDialShowsTheAsleepAndSpecialSectorsClockwise)
{
    TFraConfig frame;
    frame.loadConfig();
    // All times are still zero from loading, so the asleep and awake starts are equal and the dial
    // has no coloured sector.
    frame.drawClock();
    const QColor white(Qt::white), navy(0, 0, 128), aqua(0, 255, 255);
    // Reads one pixel of the dial image. The checks below take (60, 60) as the dial centre, with
    // 24 hours going once round clockwise from the top, 15 degrees per hour.
    auto at = [&](int x, int y) { return frame.Image1->pixmap().toImage().pixelColor(x, y); };
    // Equal times: no sector.
    EXPECT_EQ(at(60, 15), white);

    frame.dtpAsleepInit->setTimeOfDay(hm(23, 0));
    frame.dtpAwakeInit->setTimeOfDay(hm(7, 0));  // redraws the dial
    // From 23:00 over the top to 07:00: midnight (top) and 06:00 (right) asleep, 12:00 and 18:00 not.
    EXPECT_EQ(at(60, 15), navy);
    EXPECT_EQ(at(105, 60), navy);
    EXPECT_EQ(at(60, 105), white);
    EXPECT_EQ(at(15, 60), white);
    // 20:00, before the asleep start.
    EXPECT_EQ(at(60 - 35, 60 - 20), white);

    // The 12:00 to 14:00 special sector starts at the bottom and runs clockwise, which is to its
    // left on screen. 13:00 (195 degrees) lies left of the bottom and is aqua, and 11:00 (165
    // degrees) lies right of it and stays white.
    frame.dtpEspecialInit->setTimeOfDay(hm(12, 0));
    frame.dtpEspecialEnd->setTimeOfDay(hm(14, 0));
    frame.drawClock();
    EXPECT_EQ(at(50, 100), aqua);   // 13:00
    EXPECT_EQ(at(70, 100), white);  // 11:00
}

TEST_F(SettingsDialogs, ParametersFrameEnteringAnIntervalSelectsItsMinutes)
{
    // kbn02 keeps the interval pickers visible, so they can take focus, and 01:15 gives the asleep
    // interval a known value to enter with.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    MAPADatabase->writeConfigFloat("acquisition/AsleepInterval", hm(1, 15));
    TFraConfig frame;
    frame.loadConfig();
    // The window must be active for focus changes and key clicks to reach the pickers.
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    // Tab leaves the awake interval for the next row, the asleep start, and that for its interval.
    frame.dtpAwakeInterval->setFocus(Qt::OtherFocusReason);
    // Focus alone puts the awake interval on its minutes section, before any key is sent.
    ASSERT_EQ(frame.dtpAwakeInterval->currentSection(), QDateTimeEdit::MinuteSection);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(frame.dtpAsleepInit->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(frame.dtpAsleepInterval->hasFocus());
    EXPECT_EQ(frame.dtpAsleepInterval->currentSection(), QDateTimeEdit::MinuteSection);
    EXPECT_EQ(shown(frame.dtpAsleepInterval), "01:15");
    // enteredValue holds what the picker contained when focus arrived, here the stored 01:15.
    EXPECT_EQ(frame.enteredValue, hm(1, 15));
    // The arrow keys then step the minutes.
    QTest::keyClick(frame.dtpAsleepInterval, Qt::Key_Up);
    // Because the minutes section is selected, one Up press changes 01:15 to 01:16 and leaves the
    // hours alone.
    EXPECT_EQ(shown(frame.dtpAsleepInterval), "01:16");
}

// ---- Clock readings in every time zone ----------------------------------------------------------

struct ClockTime {
    // Hour and minute of one reading, kept apart from any date so the same list can be replayed on
    // each test day.
    int hour, minute;
};
// 03:00 falls in the hour Pacific/Chatham skips; 02:30 in the one Europe/Madrid skips or repeats.
constexpr ClockTime StoredTimes[] = {{0, 0}, {0, 10}, {2, 30}, {3, 0}, {23, 0}, {23, 59}};

// Zero-pads both fields: {2, 30} gives "02:30". The typing test later sends left(2) as the hours
// and right(2) as the minutes.
QString clockText(ClockTime t)
{
    return QStringLiteral("%1:%2").arg(t.hour, 2, 10, QLatin1Char('0')).arg(t.minute, 2, 10, QLatin1Char('0'));
}

TEST(TimePickers, GiveBackStoredDaysAndTimesExactlyInEveryTimeZone)
{
    // The body runs only where inEachTimeZoneChild() returns true; otherwise this test ends at
    // once and checks nothing in this process.
    if (!zuvo::test::inEachTimeZoneChild())
        return;
    // The pickers' own date, in the local mean time of the early zones, and days on which local time
    // skipped or repeated readings: summer time in Madrid and Chatham, midnight in Buenos Aires in
    // 2008, all of 30/12/2011 in Apia.
    const TDateTime days[] = {0,
                              EncodeDate(2024, 3, 31),
                              EncodeDate(2024, 10, 27),
                              EncodeDate(2024, 9, 29),
                              EncodeDate(2008, 10, 19),
                              EncodeDate(2011, 12, 30)};
    // Two stand-alone pickers, one for dates and one for times, reused across every day and time
    // below.
    TDateTimePicker date(TDateTimePicker::Kind::Date, nullptr);
    TDateTimePicker time(TDateTimePicker::Kind::Time, nullptr);
    for (const TDateTime day : days) {
        SCOPED_TRACE(DateToStr(day).toStdString());
        // The date picker must give back the exact day it was given, and show the same text
        // DateToStr produces for it.
        date.setValue(day);
        EXPECT_EQ(date.value(), day);
        EXPECT_EQ(date.text().toStdString(), DateToStr(day).toStdString());
        for (const ClockTime t : StoredTimes) {
            SCOPED_TRACE(clockText(t).toStdString());
            // Checks the date part, the time of day to the millisecond and the shown text
            // together, so a reading moved by a skipped or repeated hour fails at least one of
            // them.
            const auto expectReading = [&] {
                EXPECT_EQ(DateOf(time.value()), day);
                EXPECT_EQ(MillisecondOfDay(time.value()), MillisecondOfDay(hm(t.hour, t.minute)));
                EXPECT_EQ(time.text().toStdString(), clockText(t).toStdString());
            };
            // Two ways in must agree: setting the full date and time at once, and setting noon on
            // that day and then only the time of day.
            time.setValue(day + hm(t.hour, t.minute));
            expectReading();
            time.setValue(day + hm(12, 0));
            time.setTimeOfDay(hm(t.hour, t.minute));
            expectReading();
        }
    }
}

TEST_F(SettingsDialogs, ProtocolTimesComeBackExactlyInEveryTimeZone)
{
    if (!zuvo::test::inEachTimeZoneChild())
        return;
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    const char* const keys[] = {"acquisition/AwakeInit",     "acquisition/AsleepInit",    "acquisition/SpecialInit",
                                "acquisition/SpecialEnd",    "acquisition/AwakeInterval", "acquisition/AsleepInterval",
                                "acquisition/SpecialInterval"};
    // A stored protocol time must come back as a pure time of day: date part 0 and the same
    // milliseconds since midnight as hm gives.
    const auto expectStored = [&](const char* key, ClockTime t) {
        const double value = number(key);
        EXPECT_EQ(DateOf(value), 0.0) << key;
        EXPECT_EQ(MillisecondOfDay(value), MillisecondOfDay(hm(t.hour, t.minute))) << key;
    };

    // Loaded, shown and saved again.
    for (const ClockTime t : StoredTimes) {
        SCOPED_TRACE(clockText(t).toStdString());
        // All seven keys get the same time so that one pass covers every picker, the intervals
        // included, since kbn02 keeps them shown.
        for (const char* key : keys)
            MAPADatabase->writeConfigFloat(key, hm(t.hour, t.minute));
        TFraConfig frame;
        frame.loadConfig();
        // The pickers display the time separator returned by TimeSeparator(), so the expected text
        // swaps ':' for it.
        for (const TDateTimePicker* p : {frame.dtpAwakeInit, frame.dtpAsleepInit, frame.dtpEspecialInit, frame.dtpEspecialEnd,
                                         frame.dtpAwakeInterval, frame.dtpAsleepInterval, frame.dtpSpecialInterval})
            EXPECT_EQ(p->text().toStdString(), clockText(t).replace(QLatin1Char(':'), TimeSeparator()).toStdString())
                << p->objectName().toStdString();
        // Saving right after loading must write each time back unchanged, with no date attached.
        frame.saveConfig();
        for (const char* key : keys)
            expectStored(key, t);
    }

    // Typed by the user, hours then minutes.
    TFraConfig frame;
    frame.loadConfig();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // One picker is typed into repeatedly. Each time is saved before the next is typed, so every
    // reading is checked on its own.
    TDateTimePicker* picker = frame.dtpAsleepInit;
    picker->setFocus(Qt::OtherFocusReason);
    for (const ClockTime t : StoredTimes) {
        SCOPED_TRACE(clockText(t).toStdString());
        // Each section is selected before its digits are typed so they replace only that field.
        // For example, 23:59 sends "23" to the hours and "59" to the minutes.
        picker->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(picker, clockText(t).left(2));
        picker->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(picker, clockText(t).right(2));
        frame.saveConfig();
        expectStored("acquisition/AsleepInit", t);
    }
}

TEST_F(SettingsDialogs, DefaultParametersDialogStoresTheLimitsOnlyOnSave)
{
    // A time that sits on a page the test never shows. It checks that saving writes it back
    // exactly as it was loaded.
    MAPADatabase->writeConfigFloat("acquisition/AsleepInit", hm(22, 0));
    ScriptedMessages boxes;
    {
        TFormConfig dialog;
        // The values page is brought to the front. Its limit boxes already show the defaults,
        // although nothing is stored yet.
        dialog.FraConfig1->PageControl1->setCurrentWidget(dialog.FraConfig1->tsValues);
        dialog.show();
        EXPECT_TRUE(dialog.FraConfig1->Panel1->isHidden());
        EXPECT_EQ(dialog.FraConfig1->edPSAwake->text(), "140");
        dialog.FraConfig1->edPSAwake->setText("199");
        // A changed limit is not thrown away unasked.
        boxes.answer(Answer::No);
        // Cancel with a changed limit asks a Yes/No question. Answered No, the dialog stays open
        // and keeps the typed 199.
        dialog.btCancel->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.FraConfig1->edPSAwake->text(), "199");
        boxes.answer(Answer::Yes);
        dialog.btCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);
    }
    // After the cancelled dialog is gone the store still holds the default 140, so an edited limit
    // reaches the store only through Save.
    EXPECT_EQ(text("acquisition/AwakePS"), "140");
    {
        // Nothing changed: closes without a question.
        TFormConfig dialog;
        dialog.show();
        // reject() with nothing changed closes the dialog without asking, so the box count stays
        // at two.
        dialog.reject();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(boxes.shown().size(), 2);
    }

    TFormConfig dialog;
    dialog.FraConfig1->PageControl1->setCurrentWidget(dialog.FraConfig1->tsValues);
    dialog.show();
    EXPECT_EQ(dialog.FraConfig1->edPSAwake->text(), "140");  // what was cancelled is gone
    dialog.FraConfig1->edPSAwake->setText("150");
    dialog.FraConfig1->edPDAwake->setText("95");
    dialog.FraConfig1->edPSAsleep->setText("125");
    // The trailing space is accepted here and dropped on save, so the store gets "85". A value
    // loaded from the store, like " 95" earlier, keeps its space.
    dialog.FraConfig1->edPDAsleep->setText("85 ");
    dialog.btSave->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(text("acquisition/AwakePS"), "150");
    EXPECT_EQ(text("acquisition/AwakePD"), "95");
    EXPECT_EQ(text("acquisition/AsleepPS"), "125");
    EXPECT_EQ(text("acquisition/AsleepPD"), "85");
    // The hidden times are written back as they were loaded.
    EXPECT_DOUBLE_EQ(number("acquisition/AsleepInit"), hm(22, 0));
    // Save writes every time key, the hidden intervals included, so keys that loading left out
    // exist afterwards.
    EXPECT_TRUE(stored("acquisition/SpecialInterval"));
}

TEST_F(SettingsDialogs, UpDownStepsWithinItsRangeFromWhatTheEditShows)
{
    TFraConfig frame;
    frame.loadConfig();
    // The arrows step from what the box shows and stop at the range's ends. 299 goes up to 300,
    // another step stays at 300, and text that is not a number steps down to the floor, 40.
    frame.edPSAwake->setText("299");
    frame.UpDown1->stepBy(1);
    EXPECT_EQ(frame.edPSAwake->text(), "300");
    frame.UpDown1->stepBy(1);
    EXPECT_EQ(frame.edPSAwake->text(), "300");
    frame.edPDAwake->setText("abc");
    frame.UpDown3->stepBy(-1);
    EXPECT_EQ(frame.edPDAwake->text(), "40");
}

// Selects the whole text of a box as the user does, then types keys into it.
void typeOver(QWidget* box, const QString& keys)
{
    // Ctrl+A first, so the typed keys replace the old text instead of being inserted into it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, keys);
}

TEST_F(SettingsDialogs, DefaultParametersDialogTakesOnlyWholeLimitsOfTheArrowsRange)
{
    ScriptedMessages boxes;
    TFormConfig dialog;
    dialog.FraConfig1->PageControl1->setCurrentWidget(dialog.FraConfig1->tsValues);  // as its command shows it
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TNumberBox* box = dialog.FraConfig1->edPSAwake;
    const QLabel* message = dialog.FraConfig1->lbLimitMessage;
    box->setFocus();
    EXPECT_TRUE(message->isHidden());

    // Letters and signs never enter the box, and the box says why; digits are never cut.
    struct Case {
        const char* typed;
        const char* kept;
    };
    // Non-digits are dropped as they are typed: "HC-2231" leaves 2231 and "1e5" leaves 15. These,
    // 1350 and 39 all lie outside 40 to 300, so each Save is refused. Each refusal leaves the
    // store at 140, shows the inline message and puts focus back in the box.
    for (const Case& c : {Case{"HC-2231", "2231"}, Case{"1e5", "15"}, Case{"1350", "1350"}, Case{"39", "39"}}) {
        SCOPED_TRACE(c.typed);
        typeOver(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), c.kept);
        dialog.btSave->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(text("acquisition/AwakePS"), "140");
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), "Escriba un número entero entre 40 y 300.");
        EXPECT_TRUE(box->hasFocus());
    }
    // The refusals appear only in the label; no message box was raised for any of them.
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A whole number of the range is taken, and the message goes as soon as the box holds one.
    typeOver(box, QStringLiteral("300"));
    // Typing a valid value hides the message at once, before any Save.
    EXPECT_TRUE(message->isHidden());
    // 40 and 300 are the two ends of the range, and both are accepted on Save.
    typeOver(dialog.FraConfig1->edPDAsleep, QStringLiteral("40"));
    zuvo::test::keepPicture(&dialog, QStringLiteral("default-parameters"));
    dialog.btSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(text("acquisition/AwakePS"), "300");
    EXPECT_EQ(text("acquisition/AsleepPD"), "40");
}

TEST_F(SettingsDialogs, LimitBoxTellsWhyAKeyWasRefused)
{
    for (const char* language : {"es", "en", "it", "pt"}) {
        SCOPED_TRACE(language);
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage(language);
        TFormConfig dialog;
        dialog.FraConfig1->PageControl1->setCurrentWidget(dialog.FraConfig1->tsValues);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        TNumberBox* box = dialog.FraConfig1->edPDAwake;
        const QLabel* message = dialog.FraConfig1->lbLimitMessage;
        box->setFocus();
        // End puts the caret after "90". The "x" typed there is refused, so the text stays 90 and
        // the message appears.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, QStringLiteral("x"));
        EXPECT_EQ(box->text(), "90");
        EXPECT_FALSE(message->isHidden());
        // The expected text goes through qtr, so it matches whichever of the four languages is
        // active in this pass.
        EXPECT_EQ(message->text(), qtr("Escriba un número entero entre %1 y %2.").arg(40).arg(300));
        // The message is read whole inside its group, in every language.
        QApplication::processEvents();
        // A height for the label's width no greater than its actual height means the wrapped text
        // fits the label. The right-edge check keeps the label inside the group box.
        EXPECT_LE(message->heightForWidth(message->width()), message->height());
        EXPECT_LE(message->geometry().right(), dialog.FraConfig1->GroupBox1->contentsRect().right());
        zuvo::test::keepPicture(&dialog, QStringLiteral("default-parameters-refused-%1").arg(QLatin1String(language)));
        // Leaving a box out of range says so too; its arrows bring it back into the range.
        typeOver(box, QStringLiteral("5"));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(box->number(), std::nullopt);
        // One step up from a box with no valid number lands on the floor of 40 and hides the
        // message again.
        dialog.FraConfig1->UpDown3->stepBy(1);
        EXPECT_EQ(box->number(), 40);
        EXPECT_TRUE(message->isHidden());
    }
}

TEST_F(SettingsDialogs, TimePickersTakeTimesTypedAsAUserTypesThem)
{
    // kbn02 shows the interval pickers. The stored 07:00 and 00:15 give the first cases a known
    // text to click into.
    MAPADatabase->writeConfigString("acquisition/sourceName", "kbn02");
    MAPADatabase->writeConfigFloat("acquisition/AwakeInit", hm(7, 0));
    MAPADatabase->writeConfigFloat("acquisition/AwakeInterval", hm(0, 15));
    TFraConfig frame;
    frame.loadConfig();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    TDateTimePicker* picker = frame.dtpAwakeInit;
    EXPECT_EQ(picker->text(), QStringLiteral("07") + TimeSeparator() + QStringLiteral("00"));  // no separator after
    // The picker's inner line edit, which the mouse clicks below are aimed at.
    QLineEdit* line = picker->findChild<QLineEdit*>();
    const auto clickAt = [&](int character) {
        // Puts the caret before the given character. x is the width of the text up to that
        // character plus 3 pixels, so 0 clicks just inside the left edge.
        const int x = line->fontMetrics().horizontalAdvance(line->text().left(character)) + 3;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
    };

    struct Case {
        int caret;  // -1: the whole text selected with Ctrl+A
        const char* typed;
        int hour, minute;
    };
    // The cases run in order, each starting from the time the previous one left. Typing "1530"
    // from the start gives 15:30. "0645" after the first digit still gives 06:45. "7:05" uses its
    // own separator, and "9.5" reads '.' as one, giving 09:05. The last case clicks at character
    // 4, inside the minutes of 09:05, so "20" replaces only the minutes, giving 09:20.
    for (const Case& c : {Case{0, "1530", 15, 30}, Case{1, "0645", 6, 45}, Case{0, "7:05", 7, 5}, Case{-1, "2359", 23, 59},
                          Case{-1, "9.5", 9, 5}, Case{4, "20", 9, 20}}) {
        SCOPED_TRACE(c.typed);
        if (c.caret < 0) {
            picker->setFocus();
            QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        } else {
            clickAt(c.caret);
        }
        QTest::keyClicks(picker, QString::fromLatin1(c.typed));
        // Tab leaves the picker, after which the typed time is read back.
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_EQ(shown(picker), QStringLiteral("%1:%2").arg(c.hour, 2, 10, QLatin1Char('0')).arg(c.minute, 2, 10, QLatin1Char('0')));
    }
    // Entered with Tab, an interval takes the minutes typed, or a whole time typed on a keyboard whose
    // ":" (Spanish) or digits (French) need Shift.
    frame.dtpAwakeInterval->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(frame.dtpAwakeInterval, QStringLiteral("20"));
    EXPECT_EQ(shown(frame.dtpAwakeInterval), "00:20");
    using zuvo::test::KeyboardLayout;
    for (const KeyboardLayout layout : {KeyboardLayout::es, KeyboardLayout::fr}) {
        SCOPED_TRACE(zuvo::test::layoutName(layout));
        // Reset to 00:30 before each layout, so both layouts start from the same value.
        frame.dtpAsleepInterval->setTimeOfDay(hm(0, 30));
        frame.dtpAsleepInterval->setFocus(Qt::TabFocusReason);
        zuvo::test::typeOnLayout(layout, QStringLiteral("1:15"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(shown(frame.dtpAsleepInterval), "01:15");
        // Neither layout leaves the inline refusal message showing after its shifted keys.
        EXPECT_TRUE(frame.lbTimeMessage->isHidden());
    }
}

// ---- Card recordings -----------------------------------------------------------------------------

// A card holding the given files, each a valid recording.
CardVolume card(const QString& name, std::initializer_list<const char*> files)
{
    // Every named file gets the same one-reading recording. The volume fields set below are what
    // the card, serial and label columns of the list show.
    const QString root = makeTempFolder(name) + QLatin1Char('/');
    for (const char* file : files)
        writeFileBytes(root + QLatin1String(file), zuvo::test::cardFile(2013, 5, 21, {{8, 30, 120, 80, 70, 1, 0}}));
    CardVolume v;
    v.root = root;
    v.removable = true;
    // Shown in the list as "1A2B - 3C4D": the serial's two 16-bit halves in hex, as the deletion
    // test expects.
    v.serial = 0x1A2B3C4D;
    v.label = QStringLiteral("ZUVO");
    v.fileSystem = QStringLiteral("vfat");
    return v;
}

// Sorted, because the tests compare which names appear and do not rely on the list's row order.
QStringList column(const QTreeWidget* list, int col)
{
    QStringList out;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        out << list->topLevelItem(row)->text(col);
    out.sort();
    return out;
}

// Matches on column 1, the file name. The last matching row is the one left current, and the
// selection is unchanged if no row matches.
void selectFile(QTreeWidget* list, const QString& fileName)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(1) == fileName)
            list->setCurrentItem(list->topLevelItem(row));
}

TEST_F(SettingsDialogs, CardListDeletesTheSelectedRecordingOnlyWhenConfirmed)
{
    auto volumes = std::make_shared<FakeVolumes>();
    // Only .MAP files become rows. The .TXT beside PAC0001.MAP is removed together with it, as
    // checked further down.
    const CardVolume a = card(QStringLiteral("a"), {"PAC0001.MAP", "PAC0001.TXT", "PAC0002.MAP"});
    volumes->list = {a};
    ScriptedMessages boxes;
    TfraAcqFiles frame(nullptr, volumes);
    frame.refreshFileList();

    ASSERT_EQ(column(frame.lvMAPAs, 1), QStringList({"PAC0001.MAP", "PAC0002.MAP"}));
    const QTreeWidgetItem* first = frame.lvMAPAs->topLevelItem(0);
    EXPECT_EQ(first->text(2), "ZUVO");
    // The card column shows the volume label, and its tooltip shows the card's root path.
    EXPECT_EQ(first->toolTip(2), a.root);
    EXPECT_EQ(first->text(3), "1A2B - 3C4D");
    EXPECT_EQ(first->text(4), "ZUVO");
    // Column 0 is the same start text as the device's first file entry, so rows and device files
    // line up.
    EXPECT_EQ(first->text(0), frame.getDevice()->files[0].startText);

    // Nothing selected: no question, nothing deleted.
    frame.btDelete->click();
    EXPECT_TRUE(boxes.shown().isEmpty());

    selectFile(frame.lvMAPAs, QStringLiteral("PAC0001.MAP"));
    boxes.answer(Answer::No);
    frame.btDelete->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("ATENCION!!! \n ¿Confirma la eliminación seleccionada?"));
    EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);
    // The confirmation's default button is No, so pressing Enter by accident deletes nothing.
    EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::No);
    EXPECT_TRUE(QFile::exists(a.root + "PAC0001.MAP"));

    boxes.answer(Answer::Yes);
    frame.btDelete->click();
    EXPECT_FALSE(QFile::exists(a.root + "PAC0001.MAP"));
    EXPECT_FALSE(QFile::exists(a.root + "PAC0001.TXT"));
    EXPECT_EQ(column(frame.lvMAPAs, 1), QStringList({"PAC0002.MAP"}));

    // Gone behind the list's back: the failure is shown and the list rescanned.
    selectFile(frame.lvMAPAs, QStringLiteral("PAC0002.MAP"));
    // Removed behind the list's back, so the confirmed delete that follows finds no file.
    QFile::remove(a.root + "PAC0002.MAP");
    boxes.clear();
    boxes.answer(Answer::Yes);
    frame.btDelete->click();
    // Two boxes are expected: the confirmation answered Yes, then the error. clear() emptied the
    // earlier record, so counting starts from zero.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].kind, zuvo::ui::MessageKind::Error);
    EXPECT_EQ(boxes.shown()[1].text, "El estudio NO pudo ser borrado.");
    // The rescan after the failure finds neither recording on the card, so the list ends empty.
    EXPECT_EQ(frame.lvMAPAs->topLevelItemCount(), 0);
}

TEST_F(SettingsDialogs, CardListNeverShowsRowsTheDeviceNoLongerHas)
{
    auto volumes = std::make_shared<FakeVolumes>();
    volumes->list = {card(QStringLiteral("a"), {"PAC0001.MAP", "PAC0002.MAP"})};
    ScriptedMessages boxes;
    TfraAcqFiles frame(nullptr, volumes);
    frame.btRefresh->click();
    ASSERT_EQ(frame.lvMAPAs->topLevelItemCount(), 2);

    // A failed scan is shown; the rows it dropped leave the list too, so no row can delete another file.
    volumes->fail = true;
    // With fail set, the fake volume scan fails and the frame shows this error text in one box.
    frame.btRefresh->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "GetLogicalDriveStrings() failed.");
    // The row count equals the device's file count, so no row is left pointing at a file the
    // device no longer lists.
    EXPECT_EQ(frame.lvMAPAs->topLevelItemCount(), static_cast<int>(frame.getDevice()->files.size()));
    EXPECT_EQ(frame.lvMAPAs->topLevelItemCount(), 0);
}

// The entries of a list that its columns or its visible width cut, as "column: text".
QStringList cutEntries(const QTreeWidget* list)
{
    QStringList cut;
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString text = list->topLevelItem(row)->text(c);
            // right is where an entry ends inside the viewport: the column's scrolled position
            // plus the text width plus 6 pixels of padding. An entry counts as cut if that padded
            // width exceeds its column, or if its end passes the visible width.
            const int right = list->header()->sectionViewportPosition(c) + metrics.horizontalAdvance(text) + 6;
            if (metrics.horizontalAdvance(text) + 6 > list->columnWidth(c) || right > list->viewport()->width())
                cut << QStringLiteral("%1: %2").arg(c).arg(text);
        }
    return cut;
}

TEST_F(SettingsDialogs, CardListsNameEachCardAndShowTheFileItDeletes)
{
    // Two cards alike but for their devices, mounted deep down; one without device or label.
    auto volumes = std::make_shared<FakeVolumes>();
    // A long mount path makes the root tooltips long while the names shown in the list stay short.
    const QString deep = QStringLiteral("media/usuario/una carpeta de montaje bastante larga/");
    CardVolume a = card(deep + QStringLiteral("a"), {"PAC0001.MAP"});
    // Both cards carry the label ZUVO, but with a device path set the list names them sdb1 and
    // sdc1, as expected below.
    a.device = QStringLiteral("/dev/sdb1");
    CardVolume b = card(deep + QStringLiteral("b"), {"PAC0002.MAP"});
    b.device = QStringLiteral("/dev/sdc1");
    CardVolume c = card(QStringLiteral("LECTOR"), {"PAC0003.MAP"});
    c.label.clear();
    // Without label or serial, this card is expected to show LECTOR, the last part of its root.
    c.serial = 0;
    volumes->list = {a, b, c};

    {
        // The same dialog in English, to be looked at.
        const zuvo::i18n::Scope restore;
        zuvo::i18n::initialize(zuvo::test::localeDir());
        zuvo::i18n::useLanguage("en");
        // The English dialog only produces a picture to look at; the checks below use the Spanish
        // one.
        TFormClearRecorder english(nullptr, volumes);
        english.show();
        QApplication::processEvents();
        zuvo::test::keepPicture(&english, QStringLiteral("card-cleanup-en"));
    }
    TFormClearRecorder dialog(nullptr, volumes);
    dialog.show();
    QApplication::processEvents();
    zuvo::test::keepPicture(&dialog, QStringLiteral("card-cleanup-es"));
    const QTreeWidget* list = dialog.fAcqFiles->lvMAPAs;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    QStringList names, tips;
    for (int row = 0; row < 3; ++row) {
        names << list->topLevelItem(row)->text(2);
        tips << list->topLevelItem(row)->toolTip(2);
    }
    names.sort();
    tips.sort();
    // The sorted names and tooltips are compared separately, since the rows may come in any order.
    EXPECT_EQ(names, QStringList({"LECTOR", "sdb1", "sdc1"}));
    QStringList roots{a.root, b.root, c.root};
    roots.sort();
    EXPECT_EQ(tips, roots);
    // No entry may be cut off by its column or by the list's visible width.
    EXPECT_EQ(cutEntries(list), QStringList());
}

TEST_F(SettingsDialogs, CleanUpDialogFollowsTheCardsWhileItIsActive)
{
    auto volumes = std::make_shared<FakeVolumes>();
    TFormClearRecorder dialog(nullptr, volumes);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.fAcqFiles->lvMAPAs->topLevelItemCount(), 0);

    volumes->list = {card(QStringLiteral("a"), {"PAC0007.MAP"})};
    // mountsChanged is emitted directly in place of a real mount event. While the dialog is the
    // active window, the list rescans at once.
    emit dialog.mountNotifier()->mountsChanged();
    EXPECT_EQ(column(dialog.fAcqFiles->lvMAPAs, 1), QStringList({"PAC0007.MAP"}));
    volumes->list.clear();
    emit dialog.mountNotifier()->mountsChanged();
    EXPECT_EQ(dialog.fAcqFiles->lvMAPAs->topLevelItemCount(), 0);

    // Another window active: the list waits.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    volumes->list = {card(QStringLiteral("b"), {"PAC0008.MAP"})};
    // With another window active, the same signal leaves the list empty, although the card now
    // holds a file.
    emit dialog.mountNotifier()->mountsChanged();
    EXPECT_EQ(dialog.fAcqFiles->lvMAPAs->topLevelItemCount(), 0);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape ends the dialog with TFormClearRecorder::AbortResult.
    EXPECT_EQ(dialog.result(), TFormClearRecorder::AbortResult);
}

// ---- Word lists ----------------------------------------------------------------------------------

TEST_F(SettingsDialogs, WordListEditsACopyAndTheCallerSavesItToTheFile)
{
    // The dialog gets the plans table by pointer but edits a copy of it. The table is overwritten
    // only when OK is clicked.
    QStringList* plans = MAPADatabase->auxTables().getPlansTable();
    *plans = QStringList{"Alfa", "Beta", "Gamma"};
    {
        TFormAuxConfig dialog(nullptr, QStringLiteral("Planes"), plans);
        dialog.show();
        EXPECT_EQ(dialog.lAuxName->text(), "Planes");
        EXPECT_EQ(dialog.lbAuxTable->currentRow(), 0);
        dialog.btDelete->click();
        // Created after the delete, so the only recorded box is the question asked on cancel. Yes
        // there lets the changed copy be thrown away.
        ScriptedMessages boxes;
        boxes.answer(Answer::Yes);
        dialog.btCancel->click();
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    EXPECT_EQ(*plans, QStringList({"Alfa", "Beta", "Gamma"}));

    TFormAuxConfig dialog(nullptr, QStringLiteral("Planes"), plans);
    dialog.show();
    EXPECT_TRUE(dialog.btAdd->isEnabled());
    // The confirm button is disabled outside the typing state entered by Add or Edit.
    EXPECT_FALSE(dialog.sbCheck->isEnabled());

    // "Agregar": typing state, then the new entry is appended and selected.
    dialog.btAdd->click();
    EXPECT_TRUE(dialog.edAuxItem->isEnabled());
    EXPECT_EQ(dialog.edAuxItem->text(), "");
    EXPECT_FALSE(dialog.btAdd->isEnabled());
    EXPECT_FALSE(dialog.btDelete->isEnabled());
    EXPECT_TRUE(dialog.sbCheck->isEnabled());
    dialog.edAuxItem->setText("Delta");
    dialog.sbCheck->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(dialog.lbAuxTable->currentRow(), 3);
    EXPECT_FALSE(dialog.edAuxItem->isEnabled());
    EXPECT_TRUE(dialog.btAdd->isEnabled());

    // "Editar" then discard leaves the entry; then confirm replaces it in place.
    dialog.lbAuxTable->setCurrentRow(1);
    EXPECT_EQ(dialog.edAuxItem->text(), "Beta");
    dialog.btEdit->click();
    dialog.edAuxItem->setText("Beta 2");
    dialog.sbCancel->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(dialog.edAuxItem->text(), "Beta");
    dialog.btEdit->click();
    EXPECT_EQ(dialog.edAuxItem->text(), "Beta");
    dialog.edAuxItem->setText("Beta 2");
    dialog.sbCheck->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta 2", "Gamma", "Delta"}));

    // ">" moves the entry up, "<" down; neither passes the ends.
    dialog.lbAuxTable->setCurrentRow(0);
    // Up on the first row and down on the last row change nothing. Two presses of SpeedButton1
    // then carry Delta from row 3 up to row 1.
    dialog.SpeedButton1->click();
    dialog.lbAuxTable->setCurrentRow(3);
    dialog.SpeedButton2->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta 2", "Gamma", "Delta"}));
    dialog.SpeedButton1->click();
    dialog.SpeedButton1->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Delta", "Beta 2", "Gamma"}));
    dialog.lbAuxTable->setCurrentRow(0);
    // Deleting row 0 removes Alfa from the copy only; the caller's list is still the original.
    dialog.btDelete->click();
    EXPECT_EQ(*plans, QStringList({"Alfa", "Beta", "Gamma"}));  // untouched until accepted

    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(*plans, QStringList({"Delta", "Beta 2", "Gamma"}));
    // saveAuxTables writes to the data folder. A separate AuxTables read from that folder shows
    // the new order reached the file, and that the untouched doctors table is empty.
    MAPADatabase->auxTables().saveAuxTables();
    AuxTables file(dataFolder());
    file.loadAuxTables();
    EXPECT_EQ(*file.getPlansTable(), QStringList({"Delta", "Beta 2", "Gamma"}));
    EXPECT_TRUE(file.getDoctorsTable()->isEmpty());
}

TEST_F(SettingsDialogs, WordListOnAnEmptyList)
{
    ScriptedMessages boxes;
    QStringList words;
    TFormAuxConfig dialog(nullptr, QStringLiteral("Médicos"), &words);
    dialog.show();

    // Confirming an edit with no entry selected is refused and changes nothing.
    dialog.btEdit->click();
    // Edit with nothing selected still opens the box for typing. It is the confirm that refuses,
    // with an error box, leaving the list empty and the box disabled.
    dialog.edAuxItem->setText("x");
    dialog.sbCheck->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Error);
    EXPECT_EQ(dialog.lbAuxTable->count(), 0);
    EXPECT_FALSE(dialog.edAuxItem->isEnabled());

    dialog.btAdd->click();
    dialog.edAuxItem->setText("Pérez");
    dialog.sbCheck->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Pérez"}));
    // The only entry added to an empty list becomes the selected row.
    EXPECT_EQ(dialog.lbAuxTable->currentRow(), 0);
    dialog.btOK->click();
    EXPECT_EQ(words, QStringList({"Pérez"}));
}

// Disabling the edit box moves the focus, and the focus change refreshes the dialog's buttons and its
// edit box while the entry is being confirmed.
TEST_F(SettingsDialogs, WordListKeepsTheTypedWordWhenTheFocusLeavesTheEditBox)
{
    QStringList words{QStringLiteral("Alfa")};
    TFormAuxConfig dialog(nullptr, QStringLiteral("Planes"), &words);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    dialog.btAdd->click();
    ASSERT_EQ(QApplication::focusWidget(), dialog.edAuxItem);
    QTest::keyClicks(dialog.edAuxItem, QStringLiteral("Beta"));
    dialog.sbCheck->click();
    // Clicking confirm moves focus away from the edit box, yet "Beta", typed before the click, is
    // still appended.
    EXPECT_NE(QApplication::focusWidget(), dialog.edAuxItem);
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta"}));

    dialog.lbAuxTable->setCurrentRow(0);
    dialog.btEdit->click();
    ASSERT_EQ(QApplication::focusWidget(), dialog.edAuxItem);
    // selectAll first, so "Gamma" replaces "Alfa" in row 0 instead of being appended to it.
    dialog.edAuxItem->selectAll();
    QTest::keyClicks(dialog.edAuxItem, QStringLiteral("Gamma"));
    dialog.sbCheck->click();
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Gamma", "Beta"}));
    dialog.btOK->click();
    EXPECT_EQ(words, QStringList({"Gamma", "Beta"}));
}

TEST_F(SettingsDialogs, WordListEnterAddsTheTypedWordAndClosingAsksBeforeLosingIt)
{
    ScriptedMessages boxes;
    QStringList words{QStringLiteral("Alfa")};
    TFormAuxConfig dialog(nullptr, QStringLiteral("Planes"), &words);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Enter confirms the word being typed; the dialog stays open.
    dialog.btAdd->click();
    QTest::keyClicks(dialog.edAuxItem, QStringLiteral("Beta"));
    // Return in the edit box confirms the word and does not trigger the dialog's default button.
    QTest::keyClick(dialog.edAuxItem, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta"}));
    EXPECT_FALSE(dialog.edAuxItem->isEnabled());

    // Escape drops only the word being typed.
    dialog.btAdd->click();
    QTest::keyClicks(dialog.edAuxItem, QStringLiteral("Gamma"));
    // Escape inside the edit box cancels only the typing, without a question and without closing
    // the dialog.
    QTest::keyClick(dialog.edAuxItem, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(entries(dialog.lbAuxTable), QStringList({"Alfa", "Beta"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Closing with a changed list asks; No keeps the dialog and the list.
    boxes.answer(Answer::No);
    // Escape on the list means closing. The list now differs from the original by Beta, so a
    // Yes/No question is asked, and No keeps the dialog open.
    QTest::keyClick(dialog.lbAuxTable, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].buttons, zuvo::ui::MessageButtons::YesNo);

    // "&Aceptar" while a word is typed keeps that word too.
    dialog.btAdd->click();
    QTest::keyClicks(dialog.edAuxItem, QStringLiteral("Delta"));
    // OK with a word still being typed appends Delta before the copy is handed back to the caller.
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(words, QStringList({"Alfa", "Beta", "Delta"}));
}

// ---- Report headings -----------------------------------------------------------------------------

std::vector<HeadingData> headingsFile()
{
    // Reads the headings from the file in the data folder through a new HeadingTable. The result
    // is independent of the copy the database holds in memory.
    HeadingTable table(QDir(dataFolderPath()).absolutePath());
    table.loadHeadingTable();
    return table.getHeadings();
}

QString picture(const QString& name)
{
    // Writes a 12x8 red PNG into its own temp folder and returns its path, giving the logo chooser
    // a real image to load.
    const QString path = makeTempFolder(name) + QStringLiteral("/") + name + QStringLiteral(".png");
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path);
    return path;
}

TEST_F(SettingsDialogs, HeadingsDialogWithoutHeadingsOffersOnlyAdding)
{
    TFormInstitutionDataConfig dialog;
    dialog.show();
    EXPECT_EQ(dialog.lvHeadings->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.btAdd->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.btEdit, dialog.btDel, dialog.btDefault, dialog.editInstitutionName,
                                                      dialog.memoData, dialog.Button1, dialog.cbSign, dialog.btOK})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(dialog.editInstitutionName->text(), "");
}

TEST_F(SettingsDialogs, HeadingsDialogWritesEveryChangeAndKeepsTheDefaultInTheSettings)
{
    ScriptedMessages boxes;
    ScriptedChoosers files;
    const QString logo = picture(QStringLiteral("logo"));
    TFormInstitutionDataConfig dialog;
    dialog.show();

    // Adding needs a name; the panel stays open.
    dialog.btAdd->click();
    // OK with an empty name is refused with a message, and the edit panel stays open.
    dialog.btOK->click();
    ASSERT_EQ(boxes.texts(), QStringList({"Debe ingresar un nombre válido"}));
    EXPECT_TRUE(dialog.editInstitutionName->isEnabled());

    dialog.editInstitutionName->setText("Clínica Norte");
    dialog.editDepartment->setText("Cardiología");
    dialog.memoData->setPlainText("Calle 1\nTel. 555");
    // answerFile sets the path the next file chooser returns, so Button1 picks the logo.
    files.answerFile(logo);
    dialog.Button1->click();
    EXPECT_EQ(dialog.editLogo->text(), logo);
    EXPECT_FALSE(dialog.imgLogo->isHidden());
    dialog.cbSign->setChecked(true);
    dialog.btOK->click();
    EXPECT_FALSE(dialog.editInstitutionName->isEnabled());

    dialog.btAdd->click();
    dialog.editInstitutionName->setText("Hospital Sur");
    dialog.memoData->setPlainText("Av. 2");
    dialog.btOK->click();

    std::vector<HeadingData> stored = headingsFile();
    ASSERT_EQ(stored.size(), 2u);
    // The memo's two lines go into two separate fields, and the sign check box is stored as "1" or
    // "0". selected stays "false" until a default is chosen.
    EXPECT_EQ(stored[0], (HeadingData{"Clínica Norte", "Cardiología", logo, "", "1", "Calle 1", "Tel. 555", "false"}));
    EXPECT_EQ(stored[1], (HeadingData{"Hospital Sur", "", "", "", "0", "Av. 2", "", "false"}));
    EXPECT_EQ(text("institution/name"), "");  // no default yet

    // Re-selecting the first shows its values and picture.
    dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(0));
    EXPECT_TRUE(dialog.cbSign->isChecked());
    EXPECT_EQ(dialog.memoData->toPlainText(), "Calle 1\nTel. 555");
    EXPECT_FALSE(dialog.imgLogo->isHidden());

    // The second becomes the default: bold, flagged in the file, copied into the settings.
    dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(1));
    dialog.btDefault->click();
    EXPECT_TRUE(dialog.lvHeadings->topLevelItem(1)->font(0).bold());
    EXPECT_FALSE(dialog.lvHeadings->topLevelItem(0)->font(0).bold());
    EXPECT_EQ(headingsFile()[1].selected, "true");
    EXPECT_EQ(text("institution/name"), "Hospital Sur");
    // data[1] is empty because the second heading's memo had only one line.
    EXPECT_EQ(text("institution/data[0]"), "Av. 2");
    EXPECT_EQ(text("institution/data[1]"), "");
    EXPECT_EQ(text("institution/printSign"), "0");

    // Editing another heading leaves the settings alone; editing the default rewrites them.
    dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(0));
    // The first heading is not the default, so editing it changes the file but not the institution
    // settings.
    dialog.btEdit->click();
    dialog.editDepartment->setText("Cardiología infantil");
    dialog.btOK->click();
    EXPECT_EQ(headingsFile()[0].department, "Cardiología infantil");
    EXPECT_EQ(text("institution/name"), "Hospital Sur");
    dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(1));
    dialog.btEdit->click();
    dialog.editInstitutionName->setText("Hospital del Sur");
    dialog.cbSign->setChecked(true);
    dialog.btOK->click();
    EXPECT_EQ(text("institution/name"), "Hospital del Sur");
    EXPECT_EQ(text("institution/printSign"), "1");
    EXPECT_EQ(headingsFile()[1].name, "Hospital del Sur");

    // Deleting: "No" keeps it; "Yes" on the default empties the settings and leaves no default.
    boxes.clear();
    // The default heading is still the current one, so this question is about deleting it.
    boxes.answer(Answer::No);
    dialog.btDel->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "Atención");
    EXPECT_EQ(boxes.shown()[0].text, "Desea eliminar este rótulo?");
    EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::No);
    EXPECT_EQ(headingsFile().size(), 2u);
    boxes.answer(Answer::Yes);
    // Yes deletes the current heading, which is the default, so the remaining heading is not
    // flagged as selected.
    dialog.btDel->click();
    stored = headingsFile();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Clínica Norte");
    EXPECT_EQ(stored[0].selected, "false");
    for (const char* key : {"institution/name", "institution/department", "institution/data[0]", "institution/data[1]",
                            "institution/logo", "institution/sign"})
        EXPECT_EQ(text(key), "") << key;
    EXPECT_EQ(text("institution/printSign"), "0");
    EXPECT_EQ(dialog.lvHeadings->currentItem(), nullptr);
    EXPECT_FALSE(dialog.btEdit->isEnabled());
    EXPECT_EQ(dialog.editInstitutionName->text(), "");

    // A new showing rebuilds the list from the database.
    dialog.hide();
    dialog.show();
    ASSERT_EQ(dialog.lvHeadings->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.editInstitutionName->text(), "Clínica Norte");
}

TEST_F(SettingsDialogs, HeadingsDialogEditPanel)
{
    ScriptedMessages boxes;
    ScriptedChoosers files;
    const QString logo = picture(QStringLiteral("logo"));
    // Written straight into the database's headings and not into the file. This single heading is
    // the default, and its sign path does not exist.
    MAPADatabase->getHeadings() = {HeadingData{"Clínica", "", logo, "/no/such/sign.png", "1", "Uno", "", "true"}};
    TFormInstitutionDataConfig dialog;
    dialog.show();
    EXPECT_TRUE(dialog.lvHeadings->topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(dialog.imgLogo->isHidden());
    EXPECT_TRUE(dialog.imgSign->isHidden());  // a missing file shows nothing
    EXPECT_EQ(dialog.editSign->text(), "/no/such/sign.png");

    // "Cancelar" after "Agregar" brings the selected heading back, picture included, and adds nothing.
    dialog.btAdd->click();
    // Add clears the picture and locks the list until the new heading is confirmed or cancelled.
    EXPECT_TRUE(dialog.imgLogo->isHidden());
    EXPECT_FALSE(dialog.lvHeadings->isEnabled());
    dialog.memoData->setPlainText("a\nb\nc\nd");
    EXPECT_EQ(dialog.memoData->toPlainText(), "a\nb");  // at most two lines
    // Cancel restores the heading that was selected before Add, its picture included.
    dialog.btCancel->click();
    EXPECT_EQ(dialog.lvHeadings->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.editInstitutionName->text(), "Clínica");
    EXPECT_EQ(dialog.memoData->toPlainText(), "Uno");
    EXPECT_FALSE(dialog.imgLogo->isHidden());
    EXPECT_TRUE(dialog.lvHeadings->isEnabled());

    // The chooser starts at an existing picture; a file that is no picture is reported and not shown.
    dialog.btEdit->click();
    const QString notPicture = makeTempFolder(QStringLiteral("bad")) + QStringLiteral("/bad.png");
    writeFileBytes(notPicture, "not a picture");
    files.answerFile(notPicture);
    dialog.Button1->click();
    ASSERT_EQ(files.calls().size(), 1);
    // proposed is the path the chooser opened at: the current logo, because that file exists.
    EXPECT_EQ(files.calls()[0].proposed, logo);
    EXPECT_EQ(dialog.editLogo->text(), notPicture);
    // The chosen path is kept in the edit box even though the file is no picture; only the image
    // stays hidden, and an error box is shown.
    EXPECT_TRUE(dialog.imgLogo->isHidden());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, zuvo::ui::MessageKind::Error);
    // An empty answer from the chooser leaves the sign path as it was.
    files.answerFile(std::nullopt);
    dialog.Button2->click();
    // The sign path points to no file, so the chooser is offered no starting path.
    EXPECT_EQ(files.calls()[1].proposed, "");  // the signature file does not exist
    EXPECT_EQ(dialog.editSign->text(), "/no/such/sign.png");
}

TEST_F(SettingsDialogs, HeadingsDialogAsksBeforeEscapeThrowsAwayAHeadingBeingEdited)
{
    ScriptedMessages boxes;
    MAPADatabase->getHeadings() = {HeadingData{"Clínica", "", "", "", "0", "", "", "true"}};
    TFormInstitutionDataConfig dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Viewing only: Escape closes at once.
    QTest::keyClick(dialog.lvHeadings, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());

    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.btAdd->click();
    QTest::keyClicks(dialog.editInstitutionName, QStringLiteral("Hospital"));
    boxes.answer(Answer::No);
    // With a heading being typed, Escape asks first. No keeps the dialog open, the typed name and
    // the panel enabled.
    QTest::keyClick(dialog.editInstitutionName, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.editInstitutionName->text(), "Hospital");
    EXPECT_TRUE(dialog.editInstitutionName->isEnabled());
    ASSERT_EQ(boxes.shown().size(), 1);

    // Yes: the typing is dropped, nothing is written.
    boxes.answer(Answer::Yes);
    QTest::keyClick(dialog.editInstitutionName, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // The file is still empty and the database keeps its one in-memory heading, so discarding the
    // typing wrote nothing.
    EXPECT_EQ(headingsFile().size(), 0U);
    EXPECT_EQ(MAPADatabase->getHeadings().size(), 1U);
}

// ---- Trace lines ---------------------------------------------------------------------------------

TEST_F(SettingsDialogs, SavingAndDeclinedDeletionWriteTheirTraceLines)
{
    const QString folder = makeTempFolder(QStringLiteral("trace"));
    const CardVolume a = card(QStringLiteral("a"), {"PAC0001.MAP"});
    // The trace is configured once per process, and lines logged before that keep today's file
    // closed: the scenario runs in a fresh process on another day.
    const int rc = zuvo::test::runInChild([&] {
        zuvo::test::traceInto(folder);

        TFormConfig dialog;
        dialog.FraConfig1->PageControl1->setCurrentWidget(dialog.FraConfig1->tsValues);
        dialog.show();
        // Save with nothing changed still logs each limit with its default, and each time with
        // value 0, which the trace formats as the date 30/12/1899.
        dialog.btSave->click();

        auto volumes = std::make_shared<FakeVolumes>();
        volumes->list = {a};
        ScriptedMessages boxes;
        TfraAcqFiles frame(nullptr, volumes);
        frame.refreshFileList();
        frame.lvMAPAs->setCurrentItem(frame.lvMAPAs->topLevelItem(0));
        boxes.answer(Answer::No);
        frame.btDelete->click();
        // Returns 0 only if the declined delete showed its single question and left the file in
        // place, so the trace check runs on a known scenario.
        return boxes.shown().size() == 1 && QFile::exists(a.root + "PAC0001.MAP") ? 0 : 1;
    });
    ASSERT_EQ(rc, 0);

    // The last expected line is the click on delete. It was answered No, so the trace shows no
    // deletion after it.
    zuvo::test::expectTraceFileLines(folder, {
        "Click en fConfig.Grabar",
        "Valor seteado acquisition/AwakePS :140",
        "Valor seteado acquisition/AwakePD :90",
        "Valor seteado acquisition/AsleepPS :120",
        "Valor seteado acquisition/AsleepPD :80",
        "Valor seteado acquisition/AwakeInit: 30/12/1899",
        "Valor seteado acquisition/AsleepInit: 30/12/1899",
        "Valor seteado acquisition/SpecialInit: 30/12/1899",
        "Valor seteado acquisition/SpecialEnd: 30/12/1899",
        "Valor seteado acquisition/AwakeInterval: 30/12/1899",
        "Valor seteado acquisition/AsleepInterval: 30/12/1899",
        "Valor seteado acquisition/SpecialInterval: 30/12/1899",
        "Click en frAcqFiles.Borrar estudio",
    });
}

} // namespace
