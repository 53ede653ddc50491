#include "core/StudyPeriods.h"


#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double MinutesPerDayD = periodrule::MinutesPerDay;
// Longer than any recording: an axis this long (readings with damaged dates) gets no stretches
// rather than one per day of it.
constexpr double MaxDays = 36600;

int wrapMinute(int minutes)
{
    const int r = minutes % periodrule::MinutesPerDay;
    return r < 0 ? r + periodrule::MinutesPerDay : r;
}

// The date-time of a minute counted from the start of a day (past its end too), written as a reading
// on that minute is: its day plus the minute's fraction, one rounding however the minute was reached.
// Built by adding fractions of a day, a night's end lands a hair off the reading on its wake-up minute.
TDateTime atMinute(double day, int minutes)
{
    const int days = (minutes - wrapMinute(minutes)) / periodrule::MinutesPerDay;
    return (day + days) + wrapMinute(minutes) / MinutesPerDayD;
}

} // namespace

TStudyPeriods::TStudyPeriods(int sleepMinute, int wakeMinute, int specialStartMinute, int specialEndMinute)
    : sleep(wrapMinute(sleepMinute)), wake(wrapMinute(wakeMinute)), specialStart(wrapMinute(specialStartMinute)),
      specialEnd(wrapMinute(specialEndMinute))
{
}

int TStudyPeriods::protocolMinute(const std::string& text)
{
    int hour = 0, minute = 0;
    char separator = 0;
    std::sscanf(text.c_str(), "%2d%1c%2d", &hour, &separator, &minute);
    return wrapMinute(hour * 60 + minute);
}

TStudyPeriods TStudyPeriods::fromTexts(const std::string& sleep, const std::string& wake,
                                       const std::string& specialStart, const std::string& specialEnd)
{
    return TStudyPeriods(protocolMinute(sleep), protocolMinute(wake), protocolMinute(specialStart),
                         protocolMinute(specialEnd));
}

TDateTime TStudyPeriods::wholeMinute(TDateTime t)
{
    return atMinute(DateOf(t), MinuteOfDay(t));
}

bool TStudyPeriods::inPeriod(int periodMode, TDateTime t) const
{
    return inPeriodAt(periodMode, MinuteOfDay(t));
}

bool TStudyPeriods::inPeriodAt(int periodMode, int minute) const
{
    if (periodMode == periodrule::Special)
        return periodrule::inPeriod(periodMode, periodrule::sinceEnd(minute, specialEnd),
                                    periodrule::outsideLength(specialStart, specialEnd));
    return periodrule::inPeriod(periodMode, periodrule::sinceEnd(minute, wake), periodrule::outsideLength(sleep, wake));
}

bool TStudyPeriods::asleep(TDateTime t) const
{
    return inPeriod(periodrule::Asleep, t);
}

bool TStudyPeriods::special(TDateTime t) const
{
    return inPeriod(periodrule::Special, t);
}

std::vector<TTimeSpan> TStudyPeriods::dailySpans(int startMinute, int endMinute, TDateTime from, TDateTime to)
{
    std::vector<TTimeSpan> spans;
    if (!(to >= from) || !std::isfinite(from) || !std::isfinite(to) || to - from > MaxDays)
        return spans;
    int minutes = wrapMinute(endMinute - startMinute);
    if (minutes == 0)
        minutes = periodrule::MinutesPerDay;
    // From the day before the first (a night that began then) to the day after the last (so that the
    // awake stretch after the last day's night has a night to end at).
    const double first = std::floor(from) - 1;
    const double last = std::floor(to) + 1;
    for (double day = first; day <= last; ++day)
        spans.push_back({atMinute(day, startMinute), atMinute(day, startMinute + minutes)});
    return spans;
}

std::vector<TTimeSpan> TStudyPeriods::cut(const std::vector<TTimeSpan>& spans, TDateTime from, TDateTime to)
{
    std::vector<TTimeSpan> out;
    for (const TTimeSpan& s : spans) {
        const TTimeSpan c{std::max(s.start, from), std::min(s.end, to)};
        if (c.end > c.start)
            out.push_back(c);
    }
    return out;
}

std::vector<TTimeSpan> TStudyPeriods::asleepSpans(TDateTime from, TDateTime to) const
{
    return cut(dailySpans(sleep, wake, from, to), from, to);
}

std::vector<TTimeSpan> TStudyPeriods::specialSpans(TDateTime from, TDateTime to) const
{
    if (specialStart == specialEnd)
        return {};
    return cut(dailySpans(specialStart, specialEnd, from, to), from, to);
}

std::vector<TTimeSpan> TStudyPeriods::awakeSpans(TDateTime from, TDateTime to) const
{
    // The closed gaps between the asleep stretches, before they are cut: a gap of no length is the
    // boundary minute itself, which is awake.
    const std::vector<TTimeSpan> nights = dailySpans(sleep, wake, from, to);
    std::vector<TTimeSpan> out;
    for (std::size_t k = 0; k + 1 < nights.size(); ++k) {
        const TTimeSpan c{std::max(nights[k].end, from), std::min(nights[k + 1].start, to)};
        if (c.end >= c.start)
            out.push_back(c);
    }
    return out;
}
