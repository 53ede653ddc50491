#include "charts/PeriodWindow.h"

#include "core/StudyPeriods.h"

#include <algorithm>

TStudyPeriods periodsOf(const TProtocolBlock& protocol)
{
    return TStudyPeriods::fromTexts(protocol.sleepTime, protocol.wakeupTime, protocol.specialTimeInit,
                                    protocol.specialTimeEnd);
}

bool inRange(TGraphRange range, const TStudyPeriods& periods, TDateTime t)
{
    switch (range) {
    case grComplete: return true;
    case grAwake: return periods.inPeriod(periodrule::Awake, t);
    case grAsleep: return periods.inPeriod(periodrule::Asleep, t);
    case grSpecial: return periods.inPeriod(periodrule::Special, t);
    }
    return false;
}

bool inRange(TViewPeriod period, const TStudyPeriods& periods, TDateTime t)
{
    switch (period) {
    case vpComplete: return true;
    case vpAsleep: return periods.inPeriod(periodrule::Asleep, t);
    case vpAwake: return periods.inPeriod(periodrule::Awake, t);
    case vpSpecial: return periods.inPeriod(periodrule::Special, t);
    }
    return false;
}

std::vector<TColumns> columnsOf(const std::vector<TTimeSpan>& spans, const std::function<int(TDateTime)>& x)
{
    std::vector<TColumns> columns;
    columns.reserve(spans.size());
    for (const TTimeSpan& s : spans)
        columns.push_back({x(s.start), x(s.end)});
    return columns;
}

std::vector<TLimitStep> limitSteps(const std::vector<TColumns>& asleepColumns, int left, int right)
{
    std::vector<TLimitStep> steps;
    int x = left;
    for (const TColumns& c : asleepColumns) {
        if (c.x1 > x)
            steps.push_back({x, c.x1, false});
        steps.push_back({c.x1, c.x2, true});
        x = c.x2;
    }
    if (x < right || steps.empty())
        steps.push_back({x, right, false});
    return steps;
}

std::vector<TColumns> zoneNightColumns(const TStudyPeriods& periods, TDateTime from, TDateTime to,
                                       const std::vector<TDateTime>& readings, const std::function<int(TDateTime)>& x,
                                       const std::function<int(TDateTime)>& readingX)
{
    constexpr double Minute = 1.0 / periodrule::MinutesPerDay;
    // A time stored a hair below its minute still reads as that minute.
    constexpr double Hair = 1e-9;
    const auto firstAtOrAfter = [&](TDateTime t) {
        return std::lower_bound(readings.begin(), readings.end(), t - Hair) - readings.begin();
    };
    // Whether a reading lies within the minute that starts at the boundary.
    const auto onMinute = [&](std::ptrdiff_t k, TDateTime boundary, int minute) {
        return k < std::ptrdiff_t(readings.size()) && readings[std::size_t(k)] < boundary + Minute - Hair &&
               MinuteOfDay(readings[std::size_t(k)]) == minute;
    };
    std::vector<TColumns> nights;
    for (const TTimeSpan& night : periods.asleepSpans(from, to)) {
        TColumns c{x(night.start), x(night.end)};
        // The sleep minute's readings, then the first after them: its column is the night's first.
        if (const std::ptrdiff_t k = firstAtOrAfter(night.start); onMinute(k, night.start, periods.sleepMinute())) {
            const std::ptrdiff_t next = firstAtOrAfter(night.start + Minute);
            c.x1 = next < std::ptrdiff_t(readings.size()) && readings[std::size_t(next)] < night.end
                       ? readingX(readings[std::size_t(next)])
                       : c.x2;
        }
        // The wake-up minute's first reading and the one before it, whose column is the night's last.
        if (const std::ptrdiff_t k = firstAtOrAfter(night.end); k > 0 && onMinute(k, night.end, periods.wakeMinute()))
            c.x2 = readings[std::size_t(k - 1)] > night.start ? readingX(readings[std::size_t(k - 1)]) + 1 : c.x1;
        if (c.x2 > c.x1)
            nights.push_back(c);
    }
    return nights;
}

std::vector<TTimeSpan> overlapsOf(const std::vector<TTimeSpan>& a, const std::vector<TTimeSpan>& b)
{
    std::vector<TTimeSpan> out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const TTimeSpan both{std::max(a[i].start, b[j].start), std::min(a[i].end, b[j].end)};
        if (both.end > both.start)
            out.push_back(both);
        // The stretch that ends first meets nothing further on.
        if (a[i].end < b[j].end)
            ++i;
        else
            ++j;
    }
    return out;
}

std::vector<TDayArc> dailyOverlaps(int aFrom, int aTo, int bFrom, int bTo)
{
    constexpr int Day = periodrule::MinutesPerDay;
    const auto wrap = [](int m) { return (m % Day + Day) % Day; };
    const auto length = [&](int from, int to) { return wrap(to - from) == 0 ? Day : wrap(to - from); };
    aFrom = wrap(aFrom);
    bFrom = wrap(bFrom);
    const int aEnd = aFrom + length(aFrom, aTo);
    const int bLength = length(bFrom, bTo);
    // a laid from aFrom on; b on the day before, the same day and the day after.
    std::vector<std::pair<int, int>> runs;
    for (int shift = -Day; shift <= Day; shift += Day) {
        const int from = std::max(aFrom, bFrom + shift);
        const int to = std::min(aEnd, bFrom + shift + bLength);
        if (to > from)
            runs.emplace_back(from, to);
    }
    // The runs lie in order along a: one that starts where the last ended goes on with it, and a
    // whole day's a closes around the dial.
    std::vector<std::pair<int, int>> joined;
    for (const auto& run : runs) {
        if (!joined.empty() && joined.back().second == run.first)
            joined.back().second = run.second;
        else
            joined.push_back(run);
    }
    if (joined.size() > 1 && joined.back().second - joined.front().first == Day) {
        joined.front().first = joined.back().first;
        joined.pop_back();
    }
    std::vector<TDayArc> arcs;
    for (const auto& [from, to] : joined)
        arcs.push_back({wrap(from), wrap(to)});
    return arcs;
}

TColor overlapColour(TColor asleep, TColor special)
{
    TColor mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (asleep >> shift) & 0xFF;
        const int b = (special >> shift) & 0xFF;
        mixed |= ((a * b + 127) / 255) << shift;
    }
    return mixed;
}
