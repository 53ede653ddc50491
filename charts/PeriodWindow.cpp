#include "charts/PeriodWindow.h"

#include <cmath>

namespace {

constexpr double MsPerDay = 86400000.0;

long long wholeMs(TDateTime t)
{
    return std::llround(t * MsPerDay);
}

bool inSpecial(const TPeriodInstants& p, TDateTime t)
{
    const int s = MillisecondOfDay(p.specialStart);
    const int e = MillisecondOfDay(p.specialEnd);
    const int f = MillisecondOfDay(t);
    if (s < e)
        return s <= f && f <= e;
    if (s > e)
        return f >= s || f <= e;
    return false;
}

bool inAsleep(const TPeriodInstants& p, TDateTime t)
{
    const long long ms = wholeMs(t);
    return wholeMs(p.sleepStart) <= ms && ms < wholeMs(p.wakeTime);
}

TDateTime dayOf(TDateTime firstReading)
{
    return std::trunc(firstReading);
}

} // namespace

namespace {

// wakeNextDay: the screen charts' rule; otherwise the report views', where the wake-up moves to the
// next day only when it would come before the sleep start.
TPeriodInstants periodInstants(const TProtocolBlock& protocol, TDateTime firstReading,
                               TClockTime (*read)(const std::string&), bool wakeNextDay)
{
    const TClockTime sleep = read(protocol.sleepTime);
    const TClockTime wake = read(protocol.wakeupTime);
    const TDateTime d = dayOf(firstReading);
    TPeriodInstants p;
    p.sleepStart = d + sleep.dayFraction();
    p.wakeTime = d + (wakeNextDay ? 1 : 0) + wake.dayFraction();
    p.specialStart = d + read(protocol.specialTimeInit).dayFraction();
    p.specialEnd = d + read(protocol.specialTimeEnd).dayFraction();
    if (sleep.hours < wake.hours)
        p.sleepStart += 1;
    if (!wakeNextDay && p.sleepStart > p.wakeTime)
        p.wakeTime += 1;
    return p;
}

} // namespace

TPeriodInstants screenPeriodInstants(const TProtocolBlock& protocol, TDateTime firstReading)
{
    return periodInstants(protocol, firstReading, readClockTime, true);
}

TPeriodInstants reportPeriodInstants(const TProtocolBlock& protocol, TDateTime firstReading)
{
    return periodInstants(protocol, firstReading, readClockTimeColon, false);
}

bool inRange(TGraphRange range, const TPeriodInstants& instants, TDateTime t)
{
    switch (range) {
    case grComplete: return true;
    case grAwake: return !inAsleep(instants, t);
    case grAsleep: return inAsleep(instants, t);
    case grSpecial: return inSpecial(instants, t);
    }
    return false;
}

bool inRange(TViewPeriod period, const TPeriodInstants& instants, TDateTime t)
{
    switch (period) {
    case vpComplete: return true;
    case vpAsleep: return inAsleep(instants, t);
    case vpAwake: return !inAsleep(instants, t);
    case vpSpecial: return inSpecial(instants, t);
    }
    return false;
}

TBandOffsets asleepBand(const TProtocolBlock& protocol, TDateTime timeStart)
{
    const double s = readClockTime(protocol.sleepTime).dayFraction();
    double w = readClockTime(protocol.wakeupTime).dayFraction();
    if (s > w)
        w += 1;
    const double d = std::trunc(timeStart);
    TBandOffsets band{d + s - timeStart, d + w - timeStart};
    if (band.start < 0)
        band.start += 1;
    if (band.end < 0)
        band.end += 1;
    return band;
}

std::optional<TBandOffsets> specialBand(const TProtocolBlock& protocol, TDateTime timeStart)
{
    const double s = readClockTime(protocol.specialTimeInit).dayFraction();
    const double e = readClockTime(protocol.specialTimeEnd).dayFraction();
    if (!(e > s))
        return std::nullopt;
    const double f = timeStart - std::trunc(timeStart);
    const auto offset = [f](double t) { return f <= t ? t - f : 1 - f + t; };
    return TBandOffsets{offset(s), offset(e)};
}

std::optional<TBandOffsets> reportSpecialBand(const TProtocolBlock& protocol, TDateTime timeStart)
{
    const double s = readClockTime(protocol.specialTimeInit).dayFraction();
    const double e = readClockTime(protocol.specialTimeEnd).dayFraction();
    if (!(e > s))
        return std::nullopt;
    const double d = std::trunc(timeStart);
    return TBandOffsets{d + s - timeStart, d + e - timeStart};
}
