#pragma once

#include "platform/core/DateTime.h"

#include <string>
#include <vector>

// The rule that puts a reading into a period, on whole minutes of the day. A period is set by an
// interval (start, end) of the day that runs forward and may cross midnight; "since end" is the time
// of day elapsed since the end going forward, and "length" the part of the day from the end forward to
// the start. In whole minutes: in doubles a reading at 23:00 can land a hair before a 23:00 boundary.
namespace periodrule {

constexpr int MinutesPerDay = 1440;
// The analyzer's period modes.
enum Mode { Complete = 0, Awake = 1, Asleep = 2, Special = 3 };

constexpr int sinceEnd(int minuteOfDay, int endMinute)
{
    const int r = (minuteOfDay - endMinute) % MinutesPerDay;
    return r < 0 ? r + MinutesPerDay : r;
}

constexpr int outsideLength(int startMinute, int endMinute)
{
    return endMinute > startMinute ? MinutesPerDay - (endMinute - startMinute) : startMinute - endMinute;
}

// By the analyzer's period mode: 0 every reading; 1 awake, from the end to the start, both included;
// 2 asleep, strictly inside (start, end); 3 special, from the start included to the end excluded, and
// nothing when both are equal. Any other mode takes no reading.
constexpr bool inPeriod(int mode, int sinceEndMinutes, int length)
{
    switch (mode) {
    case Complete: return true;
    case Awake: return sinceEndMinutes <= length;
    case Asleep: return sinceEndMinutes > length;
    case Special: return length != 0 && sinceEndMinutes >= length;
    default: return false;
    }
}

} // namespace periodrule

// A stretch of time, from start to end (date-times).
struct TTimeSpan {
    TDateTime start = 0;
    TDateTime end = 0;
    friend bool operator==(const TTimeSpan&, const TTimeSpan&) = default;
};

// The periods of a study as its analyzers decide them, on every day of a recording: asleep strictly
// between the sleep and the wake-up time, awake from the wake-up to the sleep time (both included),
// special from its start (included) to its end (excluded). The charts, the tables and the report ask
// it where a reading belongs and where the periods lie on a time axis; a study gives its own
// (TMAPAStudy::periods).
class TStudyPeriods {
public:
    TStudyPeriods() = default;
    // Minutes of the day.
    TStudyPeriods(int sleepMinute, int wakeMinute, int specialStartMinute, int specialEndMinute);
    // From the protocol texts "HH:nn" (any one separator character), read as the study reads them.
    static TStudyPeriods fromTexts(const std::string& sleep, const std::string& wake, const std::string& specialStart,
                                   const std::string& specialEnd);
    // A protocol time text as a minute of the day: "%2d%1c%2d", 0 when it does not parse, hours past
    // the day wrapped around it.
    static int protocolMinute(const std::string& text);

    // The start of the minute t falls in, after rounding to the millisecond: the time the rule reads.
    // A stretch's start and end stand exactly where a reading on that minute does, so stretches cut
    // to readings taken to their minutes last whole minutes or nothing.
    static TDateTime wholeMinute(TDateTime t);

    bool inPeriod(int periodMode, TDateTime t) const;
    // The same for a whole minute of the day.
    bool inPeriodAt(int periodMode, int minuteOfDay) const;
    // Strictly inside (sleep, wake-up): the asleep period, and the readings the asleep limits judge.
    bool asleep(TDateTime t) const;
    bool special(TDateTime t) const;

    // The stretches below are empty for an axis of more than a hundred years.
    // The asleep stretches [sleep, wake-up) that overlap [from, to], cut to it, in time order.
    std::vector<TTimeSpan> asleepSpans(TDateTime from, TDateTime to) const;
    // The special stretches [start, end) that overlap [from, to], cut to it, in time order.
    std::vector<TTimeSpan> specialSpans(TDateTime from, TDateTime to) const;
    // The awake stretches [wake-up, sleep] that meet [from, to], cut to it, in time order; both ends
    // belong to the period, so a recording that starts exactly at the sleep time has an awake
    // stretch of no length there.
    std::vector<TTimeSpan> awakeSpans(TDateTime from, TDateTime to) const;

    int sleepMinute() const { return sleep; }
    int wakeMinute() const { return wake; }

private:
    // The stretches [day + startMinute, + the minutes to endMinute) of every day around [from, to];
    // a whole day when both are equal.
    static std::vector<TTimeSpan> dailySpans(int startMinute, int endMinute, TDateTime from, TDateTime to);
    static std::vector<TTimeSpan> cut(const std::vector<TTimeSpan>& spans, TDateTime from, TDateTime to);

    int sleep = 0;
    int wake = 0;
    int specialStart = 0;
    int specialEnd = 0;
};
