#include "core/MAPAAnalyzer.h"
#include "tests/core/ReadingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

using zuvo::test::makeSignal;
using zuvo::test::Reading;
using zuvo::test::readingTime;

namespace {

constexpr int PS = 0, PD = 1, FC = 2, PAM = 3, PP = 4, DP = 5;

TDateTime timeOfDay(int hour, int minute)
{
    return EncodeTime(hour, minute, 0, 0);
}

// Runs one analyzer the way the study does: period (sleep, wake-up) or the special interval, the
// limits, then the statistics and, for the complete period, the cosinor.
struct Analysis {
    std::unique_ptr<TRawFileSignal<signed char>> signal;
    TMAPAAnalyzer analyzer;

    Analysis(std::unique_ptr<TRawFileSignal<signed char>> s, int mode, TDateTime start = timeOfDay(23, 0),
             TDateTime end = timeOfDay(7, 0))
        : signal(std::move(s)), analyzer(signal.get(), mode)
    {
        analyzer.setPeriod(start, end);
        analyzer.setLimits(70, 120, 85, 135);
        analyzer.run();
        if (mode == TMAPAAnalyzer::COMPLETE_PERIOD)
            analyzer.computeCosinors();
    }
};

// No 24-hour curve: its figures stay 0.
void expectNoCurve(const TMAPAAnalyzer::StatStruct& s)
{
    EXPECT_FALSE(s.fitted);
    EXPECT_EQ(s.mesor, 0);
    EXPECT_EQ(s.mesorConfidence, 0);
    EXPECT_EQ(s.amplitude, 0);
    EXPECT_EQ(s.acrophase, 0);
    EXPECT_EQ(s.rhythmPercent, 0);
}

void expectNoCosinor(const TMAPAAnalyzer::StatStruct& s)
{
    expectNoCurve(s);
    EXPECT_FALSE(s.hasVariation);
    EXPECT_EQ(s.variationPercent, 0);
    EXPECT_EQ(s.fallPercent, 0);
}

// The cases of a parametrised test print by their name.
template <class Case>
    requires requires(const Case& c) {
        { c.name } -> std::convertible_to<const char*>;
    }
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

} // namespace

TEST(AnalyzerStatistics, MeanRoundsHalfUpAndDeviationIsAroundTheRoundedMean)
{
    // PS 120.5 -> 121, PD 79.5 -> 80, FC 71.5 -> 72; each SD is taken around the rounded mean, and
    // a value below the mean must not wrap around in unsigned arithmetic.
    Analysis a(makeSignal({{0, 10, 0, 120, 80, 70}, {0, 10, 15, 121, 79, 73}}), TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& st = a.analyzer.stats;
    EXPECT_EQ(a.analyzer.validCount, 2);
    EXPECT_EQ(st[PS].mean, 121u);
    EXPECT_NEAR(st[PS].sd, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(st[PD].mean, 80u);
    EXPECT_NEAR(st[PD].sd, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(st[FC].mean, 72u);
    EXPECT_NEAR(st[FC].sd, std::sqrt(2.5), 1e-6);
    // PAM 93 and 93, PP 40 and 42, DP 8400 and 8833.
    EXPECT_EQ(st[PAM].mean, 93u);
    EXPECT_EQ(st[PAM].sd, 0.0f);
    EXPECT_EQ(st[PP].mean, 41u);
    EXPECT_NEAR(st[PP].sd, 1.0, 1e-6);
    EXPECT_EQ(st[DP].mean, 8617u); // 8616.5
    EXPECT_NEAR(st[DP].sd, std::sqrt((217.0 * 217 + 216 * 216) / 2), 1e-2);
}

TEST(AnalyzerStatistics, ExtremesKeepTheFirstReadingWithTheValue)
{
    Analysis a(makeSignal({{0, 10, 0, 130, 70, 80},
                           {0, 11, 0, 110, 90, 60},
                           {0, 12, 0, 130, 70, 80},
                           {0, 13, 0, 110, 90, 60}}),
               TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& ps = a.analyzer.stats[PS];
    EXPECT_EQ(ps.max, 130u);
    EXPECT_EQ(ps.maxTime, readingTime(0, 10, 0));
    EXPECT_EQ(ps.min, 110u);
    EXPECT_EQ(ps.minTime, readingTime(0, 11, 0));
    EXPECT_EQ(a.analyzer.stats[PD].maxTime, readingTime(0, 11, 0));
}

TEST(AnalyzerStatistics, RejectedAndFailedReadingsCountOnlyAsExcluded)
{
    // The excluded readings hold values that would change every figure and be loads.
    Analysis a(makeSignal({{0, 10, 0, 120, 80, 70},
                           {0, 10, 15, 250, 150, 150, 4},
                           {0, 10, 30, 40, 20, 30, 0, true},
                           {0, 10, 45, 124, 82, 72}}),
               TMAPAAnalyzer::COMPLETE_PERIOD);
    const TMAPAAnalyzer& an = a.analyzer;
    EXPECT_EQ(an.excludedCount, 2);
    EXPECT_EQ(an.validCount, 2);
    EXPECT_EQ(an.stats[PS].min, 120u);
    EXPECT_EQ(an.stats[PS].max, 124u);
    EXPECT_EQ(an.stats[PS].mean, 122u);
    EXPECT_NEAR(an.stats[PS].sd, 2.0, 1e-6);
    EXPECT_EQ(an.sysLoadCount, 0);
    EXPECT_EQ(an.diaLoadCount, 0);
}

TEST(AnalyzerStatistics, NoValidReadingLeavesTheResetValuesEvenAfterAnEarlierRun)
{
    auto signal = makeSignal({{0, 8, 0, 130, 80, 70},
                              {0, 13, 30, 141, 86, 75},
                              {0, 19, 0, 125, 79, 72},
                              {1, 2, 0, 112, 66, 58}});
    TMAPAAnalyzer an(signal.get(), TMAPAAnalyzer::COMPLETE_PERIOD);
    an.setPeriod(timeOfDay(23, 0), timeOfDay(7, 0));
    an.setLimits(70, 120, 85, 135);
    an.run();
    an.computeCosinors();
    ASSERT_NE(an.stats[PS].mesor, 0);

    for (auto& d : signal->data)
        d.error = 8;
    an.run();
    an.computeCosinors();
    EXPECT_EQ(an.validCount, 0);
    EXPECT_EQ(an.excludedCount, 4);
    EXPECT_EQ(an.sysLoadCount, 0);
    EXPECT_EQ(an.diaLoadCount, 0);
    for (const auto& s : an.stats) {
        EXPECT_EQ(s.min, 4294967295u);
        EXPECT_EQ(s.max, 0u);
        EXPECT_EQ(s.minTime, 0);
        EXPECT_EQ(s.maxTime, 0);
        EXPECT_EQ(s.mean, 0u);
        EXPECT_EQ(s.sd, 0.0f);
        expectNoCosinor(s);
    }
}

TEST(AnalyzerStatistics, SumsOfLargeValuesDoNotOverflow)
{
    // 70 000 double products of 65 025 add up to more than 2^32.
    std::vector<Reading> rows;
    for (int i = 0; i < 70000; ++i)
        rows.push_back({i / 1440, (i / 60) % 24, i % 60, 255, 80, 255});
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    ASSERT_EQ(a.analyzer.validCount, 70000);
    EXPECT_EQ(a.analyzer.stats[DP].mean, 65025u);
    EXPECT_EQ(a.analyzer.stats[DP].sd, 0.0f);
}

TEST(AnalyzerLoads, LimitsDependOnTheTimeOfDayAndAreStrict)
{
    // Limits: asleep PD 70 and PS 120, awake PD 85 and PS 135; 23:00 and 07:00 belong to the day.
    Analysis a(makeSignal({{0, 2, 0, 120, 70, 60},    // at both asleep limits: no load
                           {0, 2, 10, 121, 71, 60},   // asleep loads
                           {0, 12, 0, 135, 85, 70},   // at both awake limits: no load
                           {0, 12, 10, 136, 86, 70},  // awake loads
                           {0, 23, 0, 130, 80, 70},   // awake: below the awake limits
                           {1, 7, 0, 130, 80, 70},    // awake as well
                           {0, 23, 1, 121, 60, 60}}), // asleep: systolic load only
               TMAPAAnalyzer::COMPLETE_PERIOD);
    EXPECT_EQ(a.analyzer.sysLoadCount, 3);
    EXPECT_EQ(a.analyzer.diaLoadCount, 2);
}

TEST(AnalyzerLoads, SpecialPeriodUsesTheAsleepLimitsStrictlyInsideIt)
{
    Analysis a(makeSignal({{0, 10, 0, 125, 75, 60}, {0, 12, 0, 125, 75, 60}, {0, 14, 0, 125, 75, 60}}),
               TMAPAAnalyzer::SPECIAL_PERIOD, timeOfDay(10, 0), timeOfDay(14, 0));
    EXPECT_EQ(a.analyzer.validCount, 2);
    EXPECT_EQ(a.analyzer.sysLoadCount, 1); // 12:00 only: 10:00 is judged by the awake limits
    EXPECT_EQ(a.analyzer.diaLoadCount, 1);
}

struct PeriodCase {
    int mode;
    int startHour, startMinute, endHour, endMinute;
    int hour, minute;
    bool expected;
};

void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " " << c.startHour << ":" << c.startMinute << "-" << c.endHour << ":" << c.endMinute
        << " at " << c.hour << ":" << c.minute;
}

class AnalyzerPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(AnalyzerPeriod, ReadingBelongsToThePeriod)
{
    const PeriodCase& c = GetParam();
    auto signal = makeSignal({{0, c.hour, c.minute, 120, 80, 70}});
    TMAPAAnalyzer an(signal.get(), c.mode);
    an.setPeriod(timeOfDay(c.startHour, c.startMinute), timeOfDay(c.endHour, c.endMinute));
    EXPECT_EQ(an.inPeriod(0), c.expected);
    an.run();
    EXPECT_EQ(an.validCount, c.expected ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, AnalyzerPeriod, ::testing::Values(
    // Sleep 23:00, wake-up 07:00: the awake period holds both ends, the asleep one neither.
    PeriodCase{1, 23, 0, 7, 0, 7, 0, true}, PeriodCase{1, 23, 0, 7, 0, 23, 0, true},
    PeriodCase{1, 23, 0, 7, 0, 12, 0, true}, PeriodCase{1, 23, 0, 7, 0, 23, 1, false},
    PeriodCase{2, 23, 0, 7, 0, 23, 1, true}, PeriodCase{2, 23, 0, 7, 0, 0, 0, true},
    PeriodCase{2, 23, 0, 7, 0, 6, 59, true}, PeriodCase{2, 23, 0, 7, 0, 7, 0, false},
    PeriodCase{2, 23, 0, 7, 0, 23, 0, false}, PeriodCase{2, 23, 0, 7, 0, 12, 0, false},
    // A night that does not cross midnight.
    PeriodCase{2, 0, 30, 6, 0, 3, 0, true}, PeriodCase{1, 0, 30, 6, 0, 23, 0, true},
    // Special period: start included, end excluded, also across midnight; empty when start = end.
    PeriodCase{3, 10, 0, 14, 0, 10, 0, true}, PeriodCase{3, 10, 0, 14, 0, 13, 59, true},
    PeriodCase{3, 10, 0, 14, 0, 14, 0, false}, PeriodCase{3, 10, 0, 14, 0, 9, 59, false},
    PeriodCase{3, 22, 0, 2, 0, 22, 0, true}, PeriodCase{3, 22, 0, 2, 0, 23, 30, true},
    PeriodCase{3, 22, 0, 2, 0, 1, 59, true}, PeriodCase{3, 22, 0, 2, 0, 2, 0, false},
    PeriodCase{3, 22, 0, 2, 0, 12, 0, false}, PeriodCase{3, 14, 0, 14, 0, 14, 0, false},
    PeriodCase{3, 14, 0, 14, 0, 3, 0, false},
    PeriodCase{0, 14, 0, 14, 0, 3, 0, true}));

TEST(AnalyzerPeriodRule, BoundariesHoldForTimesComputedInDoubles)
{
    // 23:00 as date + 23/24 and as 0.9583...: a hair off the exact minute either way.
    std::vector<TDateTime> times = {45361 + 23.0 / 24, 45361 + 0.95833333333333326, 45362 + 7.0 / 24,
                                    45362 + 0.29166666666666663};
    for (TDateTime t : times) {
        TRawFileSignal<signed char> signal;
        zuvo::test::addReading(signal, {0, 0, 0, 120, 80, 70});
        signal.data[0].time = t;
        TMAPAAnalyzer awake(&signal, TMAPAAnalyzer::AWAKE_PERIOD);
        TMAPAAnalyzer asleep(&signal, TMAPAAnalyzer::ASLEEP_PERIOD);
        for (TMAPAAnalyzer* an : {&awake, &asleep})
            an->setPeriod(23.0 / 24, 7.0 / 24);
        EXPECT_TRUE(awake.inPeriod(0)) << t;
        EXPECT_FALSE(asleep.inPeriod(0)) << t;
    }
}

TEST(AnalyzerPeriodRule, EmptySpecialPeriodCountsNothing)
{
    Analysis a(makeSignal({{0, 14, 0, 120, 80, 70}, {0, 15, 0, 120, 80, 70, 8}}), TMAPAAnalyzer::SPECIAL_PERIOD,
               timeOfDay(14, 0), timeOfDay(14, 0));
    EXPECT_EQ(a.analyzer.validCount, 0);
    EXPECT_EQ(a.analyzer.excludedCount, 0);
}

// --- Cosinor -------------------------------------------------------------------------------------

namespace {

// Made with tests/core/cosinor_fixture.py: numpy least squares and scipy's Student t.
const std::vector<Reading> DayAndNight = {
    {0, 10, 0, 129, 77, 76},  {0, 10, 30, 121, 88, 78}, {0, 11, 0, 130, 84, 70},
    {0, 12, 15, 125, 75, 71}, {0, 13, 15, 132, 76, 73}, {0, 13, 45, 136, 81, 70, 8},
    {0, 15, 0, 122, 78, 80},  {0, 16, 15, 120, 84, 79}, {0, 17, 15, 120, 78, 70},
    {0, 18, 30, 123, 79, 76}, {0, 19, 15, 136, 76, 79}, {0, 20, 5, 136, 88, 80},
    {0, 20, 50, 122, 84, 79}, {0, 21, 35, 130, 76, 78}, {0, 22, 5, 137, 75, 79},
    {0, 22, 50, 134, 85, 78}, {0, 23, 50, 113, 68, 64}, {1, 0, 50, 114, 65, 58, 0, true},
    {1, 1, 35, 110, 62, 64},  {1, 2, 25, 119, 68, 60},  {1, 3, 25, 112, 70, 56},
    {1, 3, 55, 119, 67, 57},  {1, 4, 45, 107, 75, 62},  {1, 5, 45, 104, 71, 56},
    {1, 7, 0, 137, 87, 75},   {1, 7, 50, 130, 84, 77},
};

const std::vector<Reading> Four = {
    {0, 8, 0, 130, 80, 70}, {0, 13, 30, 141, 86, 75}, {0, 19, 0, 125, 79, 72}, {1, 2, 0, 112, 66, 58}};

std::vector<Reading> longRecording()
{
    std::vector<Reading> rows;
    for (int i = 0; i < 200; ++i) {
        const int minutes = 9 * 60 + 7 * i;
        const int hour = (minutes / 60) % 24;
        const bool awake = hour >= 8 && hour <= 21;
        rows.push_back({minutes / 1440, hour, minutes % 60, 105 + (i * 37) % 29 + (awake ? 15 : 0),
                        60 + (i * 13) % 17 + (awake ? 10 : 0), 55 + (i * 11) % 19 + (awake ? 12 : 0)});
    }
    return rows;
}

struct CosinorExpected {
    const char* recording;
    int channel;
    double mesor, mesorConfidence, amplitude, acrophase, rhythmPercent, variationPercent, fallPercent;
};

const CosinorExpected Expected[] = {
    {"dayAndNight", PS, 123.786126923, 3.23555106824, 5.96335242315, 2.03613876954, 18.8484418964, 7.85681770773, 12.8205128205},
    {"dayAndNight", PD, 77.5698572316, 2.26998857842, 5.3833891167, 2.52427629991, 27.2975723008, 9.31785713473, 14.9823248077},
    {"dayAndNight", FC, 71.6896509627, 2.14978909188, 8.49807853452, 2.00017257065, 51.7425085405, 11.7018340384, 21.6046665199},
    // df 1: t = 6.3137.
    {"four", PS, 125.92726555, 2.19569816081, 14.9033668445, 2.92026436042, 99.8898452747, 9.47066590691, 15.1515151515},
    // df 197: t = 1.6449.
    {"long", PS, 127.524636475, 1.06316016036, 9.27493867805, 2.30563140505, 34.9676203164, 8.83324142884, 9.65334324425},
    {"long", PD, 73.6300821985, 0.620973913449, 6.21585872718, 2.2892550739, 41.4411282964, 9.4159263903, 11.1990502572},
    {"long", FC, 70.738063664, 0.710561044423, 7.4648016814, 2.28445613028, 43.8022254126, 11.4466846992, 13.7078813564},
};

std::vector<Reading> recording(const std::string& name)
{
    if (name == "dayAndNight")
        return DayAndNight;
    if (name == "four")
        return Four;
    return longRecording();
}

} // namespace

TEST(AnalyzerCosinor, MatchesAnIndependentLeastSquaresFit)
{
    for (const CosinorExpected& e : Expected) {
        SCOPED_TRACE(std::string(e.recording) + " " + TMAPAAnalyzer::channelNames[e.channel]);
        Analysis a(makeSignal(recording(e.recording)), TMAPAAnalyzer::COMPLETE_PERIOD);
        const auto& s = a.analyzer.stats[e.channel];
        EXPECT_NEAR(s.mesor, e.mesor, 1e-7);
        EXPECT_NEAR(s.mesorConfidence, e.mesorConfidence, 1e-7);
        EXPECT_NEAR(s.amplitude, e.amplitude, 1e-7);
        EXPECT_NEAR(s.acrophase, e.acrophase, 1e-7);
        EXPECT_NEAR(s.rhythmPercent, e.rhythmPercent, 1e-7);
        EXPECT_NEAR(s.variationPercent, e.variationPercent, 1e-7);
        EXPECT_NEAR(s.fallPercent, e.fallPercent, 1e-7);
    }
}

TEST(AnalyzerCosinor, OnlyPressuresAndRateOfTheValidReadingsAreFitted)
{
    // Excluded readings with wild values must not move the fit of the four valid ones.
    std::vector<Reading> rows = Four;
    rows.insert(rows.begin() + 1, {0, 9, 0, 250, 150, 150, 1});
    rows.push_back({1, 4, 0, 40, 20, 20, 0, true});
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    EXPECT_NEAR(a.analyzer.stats[PS].mesor, 125.92726555, 1e-7);
    EXPECT_NEAR(a.analyzer.stats[PS].mesorConfidence, 2.19569816081, 1e-7);
    for (int c : {PAM, PP, DP})
        expectNoCosinor(a.analyzer.stats[c]);
}

TEST(AnalyzerCosinor, ExactCurvesGiveTheirPhaseAndFullRhythm)
{
    // Readings at 00:00, 06:00, 12:00 and 18:00 lying on y = 120 + 10 cos(2 pi t + phase).
    struct Case {
        int values[4];
        double acrophase;
    } cases[] = {{{130, 120, 110, 120}, 0},
                 {{120, 110, 120, 130}, std::numbers::pi / 2},
                 {{120, 130, 120, 110}, -std::numbers::pi / 2},
                 {{110, 120, 130, 120}, std::numbers::pi}};
    for (const Case& c : cases) {
        std::vector<Reading> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back({0, 6 * i, 0, c.values[i], 80, 70});
        Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
        const auto& s = a.analyzer.stats[PS];
        EXPECT_NEAR(s.mesor, 120, 1e-9);
        EXPECT_NEAR(s.amplitude, 10, 1e-9);
        EXPECT_NEAR(std::abs(std::remainder(s.acrophase - c.acrophase, 2 * std::numbers::pi)), 0, 1e-9);
        EXPECT_NEAR(s.rhythmPercent, 100, 1e-9);
        EXPECT_NEAR(s.mesorConfidence, 0, 1e-6);
    }
}

TEST(AnalyzerCosinor, EqualValuesGiveFullRhythmAndNoVariation)
{
    // TSS 0 is taken as 1 for the rhythm only; no reading falls asleep, so there is no fall.
    std::vector<Reading> rows;
    for (int h = 8; h <= 20; h += 2)
        rows.push_back({0, h, 0, 120, 80, 70});
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& s = a.analyzer.stats[PS];
    EXPECT_NEAR(s.mesor, 120, 1e-9);
    EXPECT_NEAR(s.amplitude, 0, 1e-9);
    EXPECT_NEAR(s.rhythmPercent, 100, 1e-9);
    EXPECT_EQ(s.variationPercent, 0);
    EXPECT_EQ(s.fallPercent, 0);
}

TEST(AnalyzerCosinor, ThreeValidReadingsClearAnEarlierFit)
{
    auto signal = makeSignal(Four);
    TMAPAAnalyzer an(signal.get(), TMAPAAnalyzer::COMPLETE_PERIOD);
    an.setPeriod(timeOfDay(23, 0), timeOfDay(7, 0));
    an.run();
    an.computeCosinors();
    ASSERT_NEAR(an.stats[PS].mesorConfidence, 2.19569816081, 1e-7); // df 1

    signal->setValue("Rejected", 2, 1);
    an.run();
    an.computeCosinors();
    EXPECT_EQ(an.validCount, 3);
    for (int c : {PS, PD, FC})
        expectNoCosinor(an.stats[c]);
}

TEST(AnalyzerCosinor, ReadingsAtTwoTimesOfDayGiveNoCurve)
{
    // Two days at 08:00 and 20:00: no 24-hour curve is defined; the figures that need none remain.
    // A heart rate of 0 throughout must not divide by its zero mean.
    Analysis a(makeSignal({{0, 8, 0, 130, 80, 0}, {0, 20, 0, 120, 80, 0},
                           {1, 8, 0, 134, 80, 0}, {1, 20, 0, 124, 80, 0}}),
               TMAPAAnalyzer::COMPLETE_PERIOD, timeOfDay(19, 0), timeOfDay(7, 0));
    const auto& ps = a.analyzer.stats[PS];
    EXPECT_EQ(ps.mesor, 0);
    EXPECT_EQ(ps.amplitude, 0);
    EXPECT_EQ(ps.rhythmPercent, 0);
    EXPECT_EQ(ps.mesorConfidence, 0);
    EXPECT_NEAR(ps.variationPercent, std::sqrt(116.0 / 3) / 127 * 100, 1e-9);
    EXPECT_NEAR(ps.fallPercent, (132.0 - 122.0) / 132.0 * 100, 1e-9);
    expectNoCosinor(a.analyzer.stats[FC]);
}

TEST(AnalyzerCosinor, StudentTValues)
{
    // Rows whose fifth decimal sits near one half, and the ends of the table.
    const std::pair<int, double> rows[] = {{1, 6.3137}, {2, 2.92},   {3, 2.3534},  {15, 1.7531}, {49, 1.6766},
                                           {50, 1.6759}, {82, 1.6636}, {100, 1.6602}, {101, 1.6449}, {197, 1.6449}};
    for (const auto& [df, t] : rows)
        EXPECT_DOUBLE_EQ(TMAPAAnalyzer::studentT95(df), t) << df;
}

// --- Nocturnal fall and dipping class ------------------------------------------------------------

namespace {

struct FallCase {
    const char* name;
    std::vector<int> awake, asleep; // systolic values at 10:00, 14:00, 18:00 and at 02:00, 03:00, 04:00
    bool hasFall;
    double fall;
    TMAPAAnalyzer::DippingClass dipping;
};

class AnalyzerFall : public ::testing::TestWithParam<FallCase> {};

} // namespace

TEST_P(AnalyzerFall, ExactRatiosClassAtTheirBoundaryAndNoDataGivesNoClass)
{
    const FallCase& c = GetParam();
    std::vector<Reading> rows;
    for (std::size_t i = 0; i < c.awake.size(); ++i)
        rows.push_back({0, 10 + 4 * static_cast<int>(i), 0, c.awake[i], 80, 70});
    for (std::size_t i = 0; i < c.asleep.size(); ++i)
        rows.push_back({1, 2 + static_cast<int>(i), 0, c.asleep[i], 70, 60});
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& ps = a.analyzer.stats[PS];
    EXPECT_EQ(ps.hasFall, c.hasFall);
    EXPECT_EQ(ps.fallPercent, c.fall); // exactly: the class boundaries are exact
    EXPECT_EQ(TMAPAAnalyzer::dippingClass(ps), c.dipping);
}

using Dipping = TMAPAAnalyzer::DippingClass;
INSTANTIATE_TEST_SUITE_P(Boundaries, AnalyzerFall, ::testing::Values(
    // Awake mean 370/3: the quotient of the means gives 9.999999999999996 and 19.999999999999993.
    FallCase{"exactly 10", {124, 123, 123}, {111}, true, 10, Dipping::Dipper},
    FallCase{"exactly 20", {124, 123, 123}, {99, 99, 98}, true, 20, Dipping::OverDipper},
    FallCase{"20 from whole means", {125, 125, 125}, {100}, true, 20, Dipping::OverDipper},
    FallCase{"just below 10", {125, 125, 125}, {112, 113, 113}, true, 148.0 / 15, Dipping::NonDipper},
    FallCase{"exactly 0", {120, 120, 120}, {120}, true, 0, Dipping::NonDipper},
    FallCase{"riser", {120, 120, 120}, {121}, true, -100.0 / 120, Dipping::Riser},
    // No asleep or no awake reading, or too few valid ones: no fall and no class.
    FallCase{"no asleep reading", {130, 125, 128, 126}, {}, false, 0, Dipping::None},
    FallCase{"no awake reading", {}, {110, 112, 108, 111}, false, 0, Dipping::None},
    FallCase{"three readings", {124, 123}, {111}, false, 0, Dipping::None}));

TEST(AnalyzerFall, ClassOfAFallThatIsNoNumberIsNone)
{
    TMAPAAnalyzer::StatStruct s;
    s.hasFall = true;
    s.fallPercent = std::nan("");
    EXPECT_EQ(TMAPAAnalyzer::dippingClass(s), Dipping::None);
}

// --- Cosinor on badly conditioned readings --------------------------------------------------------

namespace {

struct ConditionCase {
    const char* name;
    int startMinute, step; // readings at startMinute, startMinute + step, ... of the first day
    std::vector<int> values;
    bool fitted;
};

class AnalyzerCosinorCondition : public ::testing::TestWithParam<ConditionCase> {};

} // namespace

TEST_P(AnalyzerCosinorCondition, FitStaysWithinTheReadingsOrIsWithheld)
{
    const ConditionCase& c = GetParam();
    std::vector<Reading> rows;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        const int minute = c.startMinute + c.step * static_cast<int>(i);
        rows.push_back({0, minute / 60, minute % 60, c.values[i], 80, 70});
    }
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& s = a.analyzer.stats[PS];
    EXPECT_EQ(s.fitted, c.fitted);
    const auto [lowest, highest] = std::minmax_element(c.values.begin(), c.values.end());
    if (s.fitted) {
        EXPECT_GE(s.rhythmPercent, 0);
        EXPECT_LE(s.rhythmPercent, 100);
        EXPECT_GE(s.mesor, *lowest);
        EXPECT_LE(s.mesor, *highest);
        EXPECT_LE(s.amplitude, *highest - *lowest);
    } else {
        expectNoCurve(s);
    }
    // The figures that need no curve remain.
    EXPECT_TRUE(s.hasVariation);
    EXPECT_GT(s.variationPercent, 0);
}

INSTANTIATE_TEST_SUITE_P(Coverage, AnalyzerCosinorCondition, ::testing::Values(
    // Exact least squares gives MESORs of 183 959, 7 475 and 326 and amplitudes far above the range.
    ConditionCase{"4 readings within 3 minutes", 600, 1, {120, 125, 118, 130}, false},
    ConditionCase{"4 rising readings within 3 minutes", 600, 1, {120, 121, 122, 123}, false},
    ConditionCase{"4 readings within 15 minutes", 600, 5, {120, 125, 118, 130}, false},
    ConditionCase{"4 readings within 90 minutes", 600, 30, {120, 125, 118, 130}, false},
    ConditionCase{"a morning", 540, 20, {120, 125, 130, 128, 122, 126}, false},
    ConditionCase{"half a day hourly", 480, 60, {130, 133, 135, 131, 132, 128, 128, 128, 123, 123, 118, 119, 120},
                  true},
    // The least-squares curve of these stays within the readings (MESOR 81, amplitude 4.2), but
    // four readings within three minutes say nothing of a day: MESOR interval +/-8.5 over a range of 6.
    ConditionCase{"4 readings at 06:52-06:55", 412, 1, {78, 78, 78, 84}, false},
    ConditionCase{"2 hours every 15 minutes", 360, 15, {118, 121, 125, 124, 128, 130, 127, 131, 133}, false},
    // Eleven of the day's hours: short of half the day, however well the curve fits them.
    ConditionCase{"11 hours hourly", 480, 60, {130, 133, 135, 131, 132, 128, 128, 128, 123, 123, 118, 119}, false},
    // Half a day, but four scattered readings: MESOR 135 +/-212 over a range of 60.
    ConditionCase{"4 scattered readings over half a day", 480, 240, {120, 160, 100, 150}, false}));

TEST(AnalyzerCosinor, HalfTheDayCountsAroundMidnight)
{
    // 20:00 to 08:00 the next morning is the same twelve hours as 08:00 to 20:00.
    std::vector<Reading> rows;
    const int values[13] = {130, 133, 135, 131, 132, 128, 128, 128, 123, 123, 118, 119, 120};
    for (int i = 0; i < 13; ++i)
        rows.push_back({(20 + i) / 24, (20 + i) % 24, 0, values[i], 80, 70});
    Analysis night(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    EXPECT_TRUE(night.analyzer.stats[PS].fitted);
    rows.pop_back();
    Analysis shorter(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    expectNoCurve(shorter.analyzer.stats[PS]);
}

TEST(AnalyzerCosinor, PeakClockTime)
{
    // The clock time at which the curve peaks, in minutes of the day; none without a fit or
    // with an amplitude that shows as 0.00.
    TMAPAAnalyzer::StatStruct s;
    s.fitted = true;
    s.amplitude = 10;
    struct Case {
        double acrophase;
        int minute;
    } cases[] = {{0, 0}, {-std::numbers::pi / 2, 360}, {std::numbers::pi, 720}, {1.0, 20 * 60 + 10},
                 {2 * std::numbers::pi * (1 - (15 * 60 + 3.5) / 1440), 15 * 60 + 3}};
    for (const Case& c : cases) {
        s.acrophase = c.acrophase;
        EXPECT_EQ(TMAPAAnalyzer::acrophaseMinute(s), c.minute) << c.acrophase;
    }
    s.amplitude = 0.004;
    EXPECT_EQ(TMAPAAnalyzer::acrophaseMinute(s), -1);
    s.amplitude = 10;
    s.fitted = false;
    EXPECT_EQ(TMAPAAnalyzer::acrophaseMinute(s), -1);
}

TEST(AnalyzerCosinor, HalfADayMatchesExactLeastSquares)
{
    // Rational least squares over the same cosines and sines (tests/core/cosinor_fixture.py's model).
    std::vector<Reading> rows;
    const int values[13] = {130, 133, 135, 131, 132, 128, 128, 128, 123, 123, 118, 119, 120};
    for (int i = 0; i < 13; ++i)
        rows.push_back({0, 8 + i, 0, values[i], 80, 70});
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    const auto& s = a.analyzer.stats[PS];
    ASSERT_TRUE(s.fitted);
    EXPECT_NEAR(s.mesor, 125.07343327476907, 1e-9);
    EXPECT_NEAR(s.amplitude, 7.4990194915606425, 1e-9);
    EXPECT_NEAR(s.acrophase, -2.4918009066658793, 1e-9);
    EXPECT_NEAR(s.rhythmPercent, 91.94607341935637, 1e-9);
}

TEST(AnalyzerCosinor, IndependentFitsHoldToTheNinthDecimal)
{
    for (const CosinorExpected& e : Expected) {
        SCOPED_TRACE(std::string(e.recording) + " " + TMAPAAnalyzer::channelNames[e.channel]);
        Analysis a(makeSignal(recording(e.recording)), TMAPAAnalyzer::COMPLETE_PERIOD);
        const auto& s = a.analyzer.stats[e.channel];
        EXPECT_TRUE(s.fitted);
        for (const auto& [value, expected] : {std::pair{s.mesor, e.mesor}, {s.mesorConfidence, e.mesorConfidence},
                                              {s.amplitude, e.amplitude}, {s.acrophase, e.acrophase},
                                              {s.rhythmPercent, e.rhythmPercent}})
            EXPECT_NEAR(value, expected, 1e-9);
    }
}

TEST(AnalyzerStatistics, DeviationAddsEachTermInSinglePrecisionInReadingOrder)
{
    // The long recording's pressures span fewer values than it has readings, its double products
    // more: both ways of adding must give the same single-precision sums bit for bit.
    std::vector<Reading> rows = longRecording();
    Analysis a(makeSignal(rows), TMAPAAnalyzer::COMPLETE_PERIOD);
    for (int c = 0; c < TMAPAAnalyzer::CHANNEL_COUNT; ++c) {
        float sum = 0;
        for (const TSignal::dataStruct& d : a.signal->data) {
            const int values[6] = {d.PS, d.PD, d.FC, d.PAM, d.PP, d.DP};
            const double diff = values[c] - static_cast<double>(a.analyzer.stats[c].mean);
            sum += static_cast<float>(diff * diff / a.analyzer.validCount);
        }
        EXPECT_EQ(a.analyzer.stats[c].sd, std::sqrt(sum)) << TMAPAAnalyzer::channelNames[c];
    }
}
