#pragma once

#include "platform/core/DateTime.h"

#include <string>

class TMAPAStudy;

// The study's eight protocol texts in the order every chart reads them and every report graph view
// persists them: the four "HH:nn" times, then the four pressure limits as decimal text. Latin-1.
struct TProtocolBlock {
    std::string sleepTime;
    std::string wakeupTime;
    std::string specialTimeInit;
    std::string specialTimeEnd;
    std::string asleepPD;
    std::string asleepPS;
    std::string awakePD;
    std::string awakePS;

    static TProtocolBlock fromStudy(const TMAPAStudy& study);
};

// A protocol time as read from its text. Values that were not read stay 0.
struct TClockTime {
    int hours = 0;
    int minutes = 0;

    int minuteOfDay() const { return 60 * hours + minutes; }
    // The time of day as a fraction of a day, seconds 0. Computed from whole minutes, so it is the
    // same double as the encoded time of the same clock reading.
    TDateTime dayFraction() const { return minuteOfDay() / 1440.0; }
};

// "%2d%1c%2d": hours, any one separator character, minutes (the charts' reading).
TClockTime readClockTime(const std::string& text);
// "%2d:%2d": hours, a colon, minutes (the zones and the report views' period windows); without the
// colon the minutes stay 0.
TClockTime readClockTimeColon(const std::string& text);
// "%4d": a pressure limit; 0 when the text holds no number.
int readLimit(const std::string& text);
