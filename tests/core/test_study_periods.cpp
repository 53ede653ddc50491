#include "core/StudyPeriods.h"

#include "ReadingsFixture.h"
#include "core/MAPAAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using zuvo::test::ComputedStudy;
using zuvo::test::Reading;
using zuvo::test::readingTime;

namespace {

// A reading every `step` minutes for `hours` hours from the given start.
std::vector<Reading> every(int step, int hours, int fromDay, int fromHour, int fromMinute)
{
    std::vector<Reading> rows;
    const int start = (fromDay * 24 + fromHour) * 60 + fromMinute;
    for (int m = start; m <= start + hours * 60; m += step)
        rows.push_back({m / 1440, m / 60 % 24, m % 60, 120 + m % 40, 80, 70});
    return rows;
}

std::string spansText(const std::vector<TTimeSpan>& spans)
{
    std::string text;
    for (const TTimeSpan& s : spans)
        text += "[" + FormatDateTime("d hh:nn", s.start) + " - " + FormatDateTime("d hh:nn", s.end) + "]";
    return text;
}

} // namespace

// The study's periods put each reading where its analyzers count it, on every day of a recording,
// whatever the protocol: night sleepers, shift workers, sleep and wake-up in one hour, equal times,
// special periods over midnight.
TEST(StudyPeriods, EveryReadingFallsWhereTheAnalyzersCountIt)
{
    struct Case {
        const char *sleep, *wake, *specialFrom, *specialTo;
    };
    const Case cases[] = {
        {"23:00", "07:00", "10:00", "14:00"}, {"08:00", "16:00", "22:00", "02:00"},
        {"07:10", "07:50", "07:10", "07:50"}, {"12:00", "12:00", "14:00", "14:00"},
        {"22.30", "06.45", "06.45", "22.30"},
    };
    // 7 days from 23:59, a reading every 7 minutes: every minute of the day meets every bound.
    const std::vector<Reading> rows = every(7, 7 * 24, 0, 23, 59);
    for (const Case& c : cases) {
        ComputedStudy s(rows, c.sleep, c.wake, c.specialFrom, c.specialTo);
        const TStudyPeriods periods = s.study.periods();
        for (TMAPAAnalyzer* a : {s.study.awakeAnalyzer.get(), s.study.asleepAnalyzer.get(), s.study.specialAnalyzer.get()}) {
            int counted = 0;
            for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
                const bool in = periods.inPeriod(a->periodMode, s.signal->getTime(i));
                EXPECT_EQ(in, a->inPeriod(i)) << c.sleep << "-" << c.wake << " mode " << a->periodMode << " reading " << i;
                counted += in;
            }
            EXPECT_EQ(counted, a->validCount) << c.sleep << "-" << c.wake << " mode " << a->periodMode;
        }
    }
}

TEST(StudyPeriods, StretchesOfEveryDayOnAnAxis)
{
    struct Case {
        const char* name;
        TStudyPeriods periods;
        TDateTime from, to;
        const char *asleep, *awake, *special;
    };
    const auto at = [](int day, int hour, int minute) { return readingTime(day, hour, minute); };
    const int h = 60;
    const Case cases[] = {
        // Starting inside the night: the first stretch is cut at the start, none runs backwards.
        {"from 23:59", TStudyPeriods(23 * h, 7 * h, 0, 0), at(0, 23, 59), at(1, 23, 30),
         "[10 23:59 - 11 07:00][11 23:00 - 11 23:30]", "[11 07:00 - 11 23:00]", ""},
        {"a shift worker fitted at 10:00", TStudyPeriods(8 * h, 16 * h, 12 * h, 13 * h), at(0, 10, 0), at(1, 10, 0),
         "[10 10:00 - 10 16:00][11 08:00 - 11 10:00]", "[10 16:00 - 11 08:00]", "[10 12:00 - 10 13:00]"},
        {"48 hours", TStudyPeriods(23 * h, 7 * h, 22 * h, 2 * h), at(0, 10, 0), at(2, 10, 0),
         "[10 23:00 - 11 07:00][11 23:00 - 12 07:00]", "[10 10:00 - 10 23:00][11 07:00 - 11 23:00][12 07:00 - 12 10:00]",
         "[10 22:00 - 11 02:00][11 22:00 - 12 02:00]"},
        // A recording that starts at the sleep time has one awake reading there.
        {"from 23:00", TStudyPeriods(23 * h, 7 * h, 0, 0), at(0, 23, 0), at(1, 8, 0), "[10 23:00 - 11 07:00]",
         "[10 23:00 - 10 23:00][11 07:00 - 11 08:00]", ""},
        // Within the night: nothing awake.
        {"01:00 to 03:00", TStudyPeriods(23 * h, 7 * h, 0, 0), at(0, 1, 0), at(0, 3, 0), "[10 01:00 - 10 03:00]", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spansText(c.periods.asleepSpans(c.from, c.to)), c.asleep) << c.name;
        EXPECT_EQ(spansText(c.periods.awakeSpans(c.from, c.to)), c.awake) << c.name;
        EXPECT_EQ(spansText(c.periods.specialSpans(c.from, c.to)), c.special) << c.name;
    }

    // An axis no recording spans (damaged dates) has no stretches instead of one per day.
    EXPECT_TRUE(TStudyPeriods(23 * h, 7 * h, 0, 0).asleepSpans(0, 1e300).empty());
    EXPECT_TRUE(TStudyPeriods(23 * h, 7 * h, 0, 0).awakeSpans(at(0, 1, 0), at(0, 0, 0)).empty());

    // Seven days: seven nights, each from 23:00 to 07:00.
    const std::vector<TTimeSpan> nights = TStudyPeriods(23 * h, 7 * h, 0, 0).asleepSpans(at(0, 10, 0), at(7, 10, 0));
    ASSERT_EQ(nights.size(), 7u);
    for (int d = 0; d < 7; ++d) {
        EXPECT_NEAR(nights[d].start, at(d, 23, 0), 1e-9) << d;
        EXPECT_NEAR(nights[d].end, at(d + 1, 7, 0), 1e-9) << d;
    }
}

// The stretches begin and end exactly where a reading on their minute stands, whatever the minutes:
// built by adding fractions of a day, a night's end landed a hair before or after the reading on its
// wake-up minute, and a recording that starts or ends there seemed to hold a night or a day of no
// length.
TEST(StudyPeriods, StretchesEndWhereTheReadingsOnTheirMinutesStand)
{
    const TDateTime firstDay = readingTime(0, 0, 0);
    for (const int sleep : {22 * 60, 23 * 60, 23 * 60 + 30, 2 * 60})
        for (int wake = 0; wake < 1440; ++wake) {
            if (wake == sleep)
                continue;
            const TStudyPeriods periods(sleep, wake, 0, 0);
            const auto reading = [&](TDateTime dayOf, int minute) {
                const int day = static_cast<int>(std::floor(dayOf) - firstDay);
                return readingTime(day, minute / 60, minute % 60);
            };
            for (const TTimeSpan& night : periods.asleepSpans(readingTime(0, 12, 0), readingTime(7, 12, 0))) {
                // The first and last are cut at the axis, at noon.
                if (night.start != readingTime(0, 12, 0))
                    ASSERT_EQ(night.start, reading(night.start, sleep)) << sleep << " " << wake;
                if (night.end != readingTime(7, 12, 0))
                    ASSERT_EQ(night.end, reading(night.end, wake)) << sleep << " " << wake;
            }
        }

    // A reading is taken to its minute as the rule reads it: seconds dropped, a time a hair below a
    // minute on that minute.
    EXPECT_EQ(TStudyPeriods::wholeMinute(readingTime(0, 23, 0) + 30.0 / 86400), readingTime(0, 23, 0));
    EXPECT_EQ(TStudyPeriods::wholeMinute(readingTime(1, 7, 0) - 1e-9), readingTime(1, 7, 0));
    EXPECT_EQ(TStudyPeriods::wholeMinute(readingTime(1, 7, 0)), readingTime(1, 7, 0));
}
