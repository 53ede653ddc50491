#include "core/MAPAStudy.h"
#include "core/StudyObserverRegistration.h"
#include "tests/core/ReadingsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using zuvo::test::makeSignal;
using zuvo::test::readingTime;

namespace {

// Records every call, with what the study held at that moment.
struct RecordingObserver : IMAPAStudyObserver {
    std::string name;
    std::vector<std::string>* log;
    int validCountSeen = -1;

    RecordingObserver(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void studyChanged(TMAPAStudy* study) override
    {
        log->push_back(name + ":data");
        validCountSeen = study->specialAnalyzer ? study->specialAnalyzer->validCount : -1;
    }
    void selectionChanged(TMAPAStudy*) override { log->push_back(name + ":selection"); }
};

} // namespace

TEST(Study, NewStudyDefaults)
{
    TMAPAStudy study;
    EXPECT_EQ(study.getId(), 0);
    EXPECT_EQ(study.getStatus(), TMAPAStudy::NEW_STUDY);
    EXPECT_EQ(study.getStudyDateTime(), "00000000000000");
    EXPECT_EQ(study.getRecordingDateTime(), "00000000000000");
    for (const std::string* time : {&study.sleepTime, &study.sleepFrec, &study.wakeupTime, &study.wakeupFrec,
                                    &study.specialTimeInit, &study.specialTimeEnd, &study.specialFrec})
        EXPECT_EQ(*time, "00:00");
    EXPECT_EQ(study.sleepColor, 0xC0C0C0);
    EXPECT_EQ(study.specialColor, 0xF5F5F5);
    EXPECT_TRUE(study.resultsCurrent);
    EXPECT_TRUE(study.selectionCurrent);
    EXPECT_FALSE(study.modified);
    EXPECT_EQ(study.selectedTime, 0);
    EXPECT_EQ(study.getSignal(), nullptr);
    EXPECT_EQ(study.completeAnalyzer, nullptr);
}

TEST(Study, AbsentPropertyReadsEmptyAndIsThenPresent)
{
    TMAPAStudy study;
    EXPECT_EQ(study.getProperty("doctorName"), "");
    ASSERT_EQ(study.properties.count("doctorName"), 1u);
    study.setProperty("patient/name", "Mar\xED" "a");
    EXPECT_EQ(study.getProperty("patient/name"), "Mar\xED" "a");
}

TEST(Study, TextSettersKeepWhatTheStoredFormsHold)
{
    TMAPAStudy study;
    study.setSleepTime("23:00:59");
    study.setSpecialFrec("0:15");
    study.setAsleepPS("1234");
    study.setAwakePD("98765");
    study.setStudyDateTime("2024031014300099");
    study.setRecordingDateTime("202403101430009999");
    EXPECT_EQ(study.getSleepTime(), "23:00");
    EXPECT_EQ(study.getSpecialFrec(), "00:15");
    // A time written with the user's separator by an earlier version reads in the colon form; a
    // text that is no time stays as it is.
    study.setSleepTime("22.30");
    study.setWakeupTime("7.05");
    study.setSpecialTimeInit("ab:cd");
    study.setSpecialTimeEnd("25:00");
    EXPECT_EQ(study.getSleepTime(), "22:30");
    EXPECT_EQ(study.getWakeupTime(), "07:05");
    EXPECT_EQ(study.getSpecialTimeInit(), "ab:cd");
    EXPECT_EQ(study.getSpecialTimeEnd(), "25:00");
    EXPECT_EQ(study.getAsleepPS(), "1234"); // a 4-digit limit stays whole
    EXPECT_EQ(study.getAwakePD(), "9876");
    EXPECT_EQ(study.getStudyDateTime(), "2024031014300099");
    EXPECT_EQ(study.getRecordingDateTime(), "2024031014300099");
}

TEST(Study, SelectedTimeSnapsToAReadingAndNotifiesOnlyOnChange)
{
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}, {0, 10, 15, 120, 80, 70}, {0, 10, 30, 120, 80, 70}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    std::vector<std::string> log;
    RecordingObserver observer("a", &log);
    study.addObserver(&observer);

    struct Step {
        int hour, minute;
        int selectedHour, selectedMinute;
        size_t notifications;
    } steps[] = {
        {10, 7, 10, 15, 1},  // between two readings: the later one
        {10, 15, 10, 15, 1}, // the selected time again: no notification
        {10, 14, 10, 15, 2}, // snaps to the same reading but differs from it: notifies
        {11, 0, 10, 30, 3},  // after the last reading: the last one
        {9, 0, 10, 0, 4},    // before the first: the first one
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.hour) + ":" + std::to_string(s.minute));
        const TDateTime selected = study.setSelectedTime(readingTime(0, s.hour, s.minute));
        EXPECT_EQ(selected, readingTime(0, s.selectedHour, s.selectedMinute));
        EXPECT_EQ(study.selectedTime, selected);
        EXPECT_EQ(log.size(), s.notifications);
    }
    EXPECT_EQ(log.back(), "a:selection");
}

TEST(Study, EitherReadingOfOneMinuteCanBeSelected)
{
    // A repeated measurement: readings 1 and 2 share 10:15.
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}, {0, 10, 15, 150, 95, 80}, {0, 10, 15, 128, 82, 72},
                              {0, 10, 30, 121, 80, 70}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    std::vector<std::string> log;
    RecordingObserver observer("a", &log);
    study.addObserver(&observer);

    study.setSelectedIndex(2);
    EXPECT_EQ(study.selectedIndex(), 2);
    EXPECT_EQ(study.selectedTime, readingTime(0, 10, 15));
    EXPECT_EQ(log.size(), 1u);
    // The same reading again, or its time (as a redrawn view sets it): it stays, unannounced.
    study.setSelectedIndex(2);
    study.setSelectedTime(readingTime(0, 10, 15));
    EXPECT_EQ(study.selectedIndex(), 2);
    EXPECT_EQ(log.size(), 1u);
    // Its twin by position is another reading.
    study.setSelectedIndex(1);
    EXPECT_EQ(study.selectedIndex(), 1);
    EXPECT_EQ(log.size(), 2u);
    // A time chosen elsewhere (a chart click) takes the first reading of that time.
    study.setSelectedIndex(3);
    study.setSelectedTime(readingTime(0, 10, 10));
    EXPECT_EQ(study.selectedIndex(), 1);
    // Positions that hold no reading change nothing; the first reading is selected even before any
    // selection (the selected time 0 is no reading's).
    study.setSelectedIndex(4);
    study.setSelectedIndex(-1);
    EXPECT_EQ(study.selectedIndex(), 1);
    TMAPAStudy fresh;
    fresh.setSignal(signal.get());
    EXPECT_EQ(fresh.selectedIndex(), 0);
    fresh.setSelectedIndex(0);
    EXPECT_EQ(fresh.selectedTime, readingTime(0, 10, 0));
}

TEST(Study, WithoutReadingsTheSelectionStaysAsItWas)
{
    TMAPAStudy study;
    std::vector<std::string> log;
    RecordingObserver observer("a", &log);
    study.addObserver(&observer);
    EXPECT_EQ(study.indexOfTime(readingTime(0, 10, 0)), -1);
    EXPECT_EQ(study.setSelectedTime(readingTime(0, 10, 0)), 0);

    TRawFileSignal<signed char> empty;
    study.setSignal(&empty);
    EXPECT_EQ(study.indexOfTime(readingTime(0, 10, 0)), -1);
    EXPECT_EQ(study.setSelectedTime(readingTime(0, 10, 0)), 0);
    EXPECT_EQ(study.selectedTime, 0);
    EXPECT_TRUE(log.empty());
}

TEST(Study, DataChangeRecomputesBeforeTellingEachObserverInOrder)
{
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}, {0, 14, 0, 120, 80, 70}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    study.setSpecialTimeInit("09:00");
    study.setSpecialTimeEnd("12:00");
    std::vector<std::string> log;
    RecordingObserver a("a", &log), b("b", &log), c("c", &log);
    study.addObserver(&a);
    study.addObserver(&b);
    study.addObserver(&c);
    study.addObserver(&a); // twice: told twice

    study.notifyDataChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"a:data", "b:data", "c:data", "a:data"}));
    EXPECT_EQ(b.validCountSeen, 1);
    EXPECT_TRUE(study.resultsCurrent);

    log.clear();
    study.notifySelectionChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"a:selection", "b:selection", "c:selection", "a:selection"}));
}

// A view owns its observer through a registration: the study tells it in registration order until the
// registration goes, also when it goes while the study is telling, and a study that goes first leaves
// the registration nothing to remove.
TEST(Study, ARegisteredObserverIsToldUntilItsRegistrationGoes)
{
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}});
    std::vector<std::string> log;
    std::unique_ptr<StudyObserverRegistration> a, c, d;
    struct Dropping : RecordingObserver {
        std::function<void()> drop;
        Dropping(std::vector<std::string>* l, std::function<void()> d) : RecordingObserver("b", l), drop(std::move(d)) {}
        void studyChanged(TMAPAStudy* study) override
        {
            RecordingObserver::studyChanged(study);
            if (drop)
                std::exchange(drop, nullptr)();
        }
    };
    {
        TMAPAStudy study;
        study.setSignal(signal.get());
        a = std::make_unique<StudyObserverRegistration>(study, std::make_unique<RecordingObserver>("a", &log));
        // b drops the one told before it, the one after it, and registers another: the last is told
        // after b, the one after b is not told any more, and none is told twice.
        StudyObserverRegistration b(study, std::make_unique<Dropping>(&log, [&] {
            a.reset();
            c.reset();
            d = std::make_unique<StudyObserverRegistration>(study, std::make_unique<RecordingObserver>("d", &log));
        }));
        c = std::make_unique<StudyObserverRegistration>(study, std::make_unique<RecordingObserver>("c", &log));
        EXPECT_EQ(b.study(), &study);

        study.notifyDataChanged();
        EXPECT_EQ(log, (std::vector<std::string>{"a:data", "b:data", "d:data"}));
        EXPECT_EQ(study.observers, (std::vector<IMAPAStudyObserver*>{&b.observer(), &d->observer()}));
        log.clear();
        study.notifySelectionChanged();
        EXPECT_EQ(log, (std::vector<std::string>{"b:selection", "d:selection"}));
    }
    // The study went first: its registration removes nothing when it goes.
    EXPECT_EQ(d->study(), nullptr);
    d.reset();
}

// Each kind of change recomputes the results once, tells each observer once, and says which readings
// it touched only while the observers are told.
TEST(Study, EachChangeSaysWhichReadingsItTouched)
{
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}, {0, 11, 0, 130, 85, 72}, {0, 12, 0, 125, 82, 71}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    study.notifyDataChanged();

    struct Seen : IMAPAStudyObserver {
        std::vector<std::pair<int, int>> ranges;
        std::vector<int> excluded;
        void studyChanged(TMAPAStudy* s) override
        {
            ranges.emplace_back(s->changedReadings().first, s->changedReadings().last);
            excluded.push_back(s->completeAnalyzer->excludedCount);
        }
        void selectionChanged(TMAPAStudy*) override {}
    } seen;
    study.addObserver(&seen);

    const struct {
        const char* change;
        std::function<void()> tell;
        std::pair<int, int> touched;
    } cases[] = {
        {"any reading", [&] { study.notifyDataChanged(); }, {0, 2}},
        {"reading 1 rejected",
         [&] {
             signal->setValue(SignalChannel::Rejected, 1, 1);
             study.notifyReadingChanged(1);
         },
         {1, 1}},
        {"no reading", [&] { study.notifyProtocolChanged(); }, {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        seen.ranges.clear();
        const unsigned long long before = study.dataChanges();
        c.tell();
        EXPECT_EQ(seen.ranges, (std::vector<std::pair<int, int>>{c.touched}));
        EXPECT_EQ(study.dataChanges(), before + 1);
        // Outside a notification every reading counts as touched.
        EXPECT_EQ(study.changedReadings().first, 0);
        EXPECT_EQ(study.changedReadings().last, 2);
    }
    // The rejected reading was out of the results before the observers were told.
    EXPECT_EQ(seen.excluded, (std::vector<int>{0, 1, 1}));
}

// An observer that changes the study in turn: the rest of the first change is told with its own range.
TEST(Study, AChangeToldInsideAnotherKeepsEachRange)
{
    auto signal = makeSignal({{0, 10, 0, 120, 80, 70}, {0, 11, 0, 130, 85, 72}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    struct Nested : IMAPAStudyObserver {
        bool once = false;
        void studyChanged(TMAPAStudy* s) override
        {
            if (!once) {
                once = true;
                s->notifyReadingChanged(0);
            }
        }
        void selectionChanged(TMAPAStudy*) override {}
    } nested;
    struct Seen : IMAPAStudyObserver {
        std::vector<std::pair<int, int>> ranges;
        void studyChanged(TMAPAStudy* s) override
        {
            ranges.emplace_back(s->changedReadings().first, s->changedReadings().last);
        }
        void selectionChanged(TMAPAStudy*) override {}
    } seen;
    study.addObserver(&nested);
    study.addObserver(&seen);
    study.notifyProtocolChanged();
    EXPECT_EQ(seen.ranges, (std::vector<std::pair<int, int>>{{0, 0}, {0, -1}}));
    EXPECT_EQ(study.dataChanges(), 2u);
}

TEST(Study, AnalyzersFollowTheProtocolTexts)
{
    // Sleep 23:00, wake-up 07:00, special 10:00-14:00; asleep limits 70/120, awake 85/135.
    auto signal = makeSignal({{0, 10, 0, 125, 75, 60},  // awake, special start
                              {0, 12, 0, 125, 75, 60},  // awake, inside the special period
                              {0, 23, 0, 125, 75, 60},  // awake
                              {0, 23, 30, 125, 75, 60}, // asleep: loads by the asleep limits
                              {1, 7, 0, 125, 75, 60},   // awake
                              {1, 8, 0, 140, 90, 60, 0, true}});
    TMAPAStudy study;
    study.setSignal(signal.get());
    study.setSleepTime("23:00");
    study.setWakeupTime("07:00");
    study.setSpecialTimeInit("10:00");
    study.setSpecialTimeEnd("14:00");
    study.setAsleepPD("70");
    study.setAsleepPS("120");
    study.setAwakePD("85");
    study.setAwakePS("135");
    study.updateAnalyzers();

    struct Expected {
        const TMAPAAnalyzer* analyzer;
        int mode, valid, excluded, loads;
    } expected[] = {
        {study.completeAnalyzer.get(), 0, 5, 1, 1},
        {study.asleepAnalyzer.get(), 2, 1, 0, 1},
        {study.awakeAnalyzer.get(), 1, 4, 1, 0},
        {study.specialAnalyzer.get(), 3, 2, 0, 1}, // inside the special period: asleep limits
    };
    for (const Expected& e : expected) {
        ASSERT_NE(e.analyzer, nullptr);
        SCOPED_TRACE(e.mode);
        EXPECT_EQ(e.analyzer->periodMode, e.mode);
        EXPECT_EQ(e.analyzer->validCount, e.valid);
        EXPECT_EQ(e.analyzer->excludedCount, e.excluded);
        EXPECT_EQ(e.analyzer->sysLoadCount, e.loads);
        EXPECT_EQ(e.analyzer->diaLoadCount, e.loads);
        EXPECT_EQ(e.analyzer->insidePS, 120);
        EXPECT_EQ(e.analyzer->insidePD, 70);
        EXPECT_EQ(e.analyzer->outsidePS, 135);
        EXPECT_EQ(e.analyzer->outsidePD, 85);
    }
    // The cosinor is fitted on the complete period only.
    EXPECT_NEAR(study.completeAnalyzer->stats[0].mesor, 125, 1e-9);
    EXPECT_EQ(study.awakeAnalyzer->stats[0].mesor, 0);

    // A special period that starts where it ends holds nothing.
    study.setSpecialTimeEnd("10:00");
    const TMAPAAnalyzer* special = study.specialAnalyzer.get();
    study.updateAnalyzers();
    EXPECT_EQ(study.specialAnalyzer.get(), special);
    EXPECT_EQ(special->validCount, 0);
    EXPECT_EQ(special->excludedCount, 0);
}

TEST(Study, ReplacedSignalIsAnalyzed)
{
    auto first = makeSignal({{0, 10, 0, 120, 80, 70}});
    TMAPAStudy study;
    study.setSignal(first.get());
    study.notifyDataChanged();
    auto second = makeSignal({{0, 10, 0, 130, 80, 70}, {0, 11, 0, 132, 80, 70}});
    study.setSignal(second.get());
    first.reset();
    study.notifyDataChanged();
    EXPECT_EQ(study.completeAnalyzer->validCount, 2);
    EXPECT_EQ(study.completeAnalyzer->stats[0].mean, 131u);
}
