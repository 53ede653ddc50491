#pragma once

#include "tests/core/ReadingsFixture.h"

#include <vector>

namespace zuvo::test {

// Recordings as clinics make them, a reading every 30 minutes with the systolic pressure 128 and the
// diastolic 78: between the asleep limits (120/70) and the awake ones (135/85), so every asleep
// reading lies above its limit and every awake one below its own.
struct RecordingCase {
    const char* name;
    std::vector<Reading> rows;
    const char* sleep;
    const char* wake;
};

inline std::vector<Reading> everyHalfHour(int fromHour, int fromMinute, int hours)
{
    std::vector<Reading> rows;
    const int start = fromHour * 60 + fromMinute;
    for (int m = start; m <= start + hours * 60; m += 30)
        rows.push_back({m / 1440, m / 60 % 24, m % 60, 128, 78, 70});
    return rows;
}

inline std::vector<RecordingCase> recordingCases()
{
    return {
        {"fitted at 23:59", everyHalfHour(23, 59, 24), "23:00", "07:00"},
        {"a shift worker asleep 08:00-16:00 fitted at 10:00", everyHalfHour(10, 0, 24), "08:00", "16:00"},
        {"48 hours", everyHalfHour(10, 15, 48), "23:00", "07:00"},
        {"7 days", everyHalfHour(10, 15, 7 * 24), "23:00", "07:00"},
    };
}

// A night read every half hour from 20:00 to 09:00 with readings exactly at the sleep (23:00) and
// wake-up (07:00) times, which count as awake: the awake readings 128/78, between the asleep limits
// (120/70) and the awake ones (135/85), the asleep readings 110/65 below theirs. No reading counts a
// load; loadAt names one more, from the start, that reads 125/75 and so counts one.
inline std::vector<Reading> nightWithBoundaryReadings(int loadAt = -1)
{
    std::vector<Reading> rows;
    for (int m = 20 * 60, k = 0; m <= 33 * 60; m += 30, ++k) {
        const bool asleep = m > 23 * 60 && m < 31 * 60;
        const bool load = k == loadAt;
        rows.push_back({m / 1440, m / 60 % 24, m % 60, load ? 125 : asleep ? 110 : 128, load ? 75 : asleep ? 65 : 78, 60});
    }
    return rows;
}

} // namespace zuvo::test
