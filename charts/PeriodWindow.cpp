#include "charts/PeriodWindow.h"

#include "core/StudyPeriods.h"

TStudyPeriods periodsOf(const TProtocolBlock& protocol)
{
    return TStudyPeriods::fromTexts(protocol.sleepTime, protocol.wakeupTime, protocol.specialTimeInit,
                                    protocol.specialTimeEnd);
}

bool belongsToPeriod(TGraphRange range, const TStudyPeriods& periods, TDateTime t)
{
    switch (range) {
    case grComplete: return true;
    case grAwake: return periods.inPeriod(periodrule::Awake, t);
    case grAsleep: return periods.inPeriod(periodrule::Asleep, t);
    case grSpecial: return periods.inPeriod(periodrule::Special, t);
    }
    return false;
}

bool belongsToPeriod(TViewPeriod period, const TStudyPeriods& periods, TDateTime t)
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
