#include "charts/ProtocolBlock.h"

#include "core/MAPAStudy.h"

#include <cstdio>

TProtocolBlock TProtocolBlock::fromStudy(const TMAPAStudy& study)
{
    return {study.sleepTime, study.wakeupTime, study.specialTimeInit, study.specialTimeEnd,
            study.asleepPD,  study.asleepPS,   study.awakePD,         study.awakePS};
}

// sscanf with "%d" reads no decimal point or grouping, so the user's locale cannot change the result.
TClockTime readClockTime(const std::string& text)
{
    TClockTime t;
    char separator = 0;
    std::sscanf(text.c_str(), "%2d%1c%2d", &t.hours, &separator, &t.minutes);
    return t;
}

TClockTime readClockTimeColon(const std::string& text)
{
    TClockTime t;
    std::sscanf(text.c_str(), "%2d:%2d", &t.hours, &t.minutes);
    return t;
}

int readLimit(const std::string& text)
{
    int value = 0;
    std::sscanf(text.c_str(), "%4d", &value);
    return value;
}
