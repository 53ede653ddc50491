#pragma once

#include "platform/core/DateTime.h"

#include <array>
#include <cstdint>
#include <vector>

class TSignal;

// The results of one period of a study: per channel the extremes with their times, the rounded mean
// and the deviation; the valid, excluded and load counts; and, for the complete period, a 24-hour
// single-component cosinor of "PS", "PD" and "FC". Results are read straight from the fields.
class TMAPAAnalyzer {
public:
    // Period modes, numbered as the charts number them.
    enum { COMPLETE_PERIOD = 0, AWAKE_PERIOD = 1, ASLEEP_PERIOD = 2, SPECIAL_PERIOD = 3 };
    static constexpr int CHANNEL_COUNT = 6;
    // The channels of `stats`, in order.
    static const char* const channelNames[CHANNEL_COUNT];

    struct StatStruct {
        std::uint32_t min = 4294967295u; // no valid reading yet
        TDateTime minTime = 0;
        std::uint32_t max = 0;
        TDateTime maxTime = 0;
        std::uint32_t mean = 0; // rounded half up
        float sd = 0;           // population deviation around the rounded mean
        // Cosinor (complete period, "PS", "PD" and "FC" only; 0 when not fitted).
        double mesor = 0;
        double mesorConfidence = 0; // half-width of the one-sided 95 % interval
        double amplitude = 0;
        double acrophase = 0;       // radians, -pi..pi: y = M + A cos(2 pi t + acrophase), t in days
        double rhythmPercent = 0;
        double variationPercent = 0;
        double fallPercent = 0;     // of the awake mean
        // A fall needs valid awake and asleep readings and an awake mean above 0; without them
        // fallPercent stays 0 and means nothing.
        bool hasFall = false;
        // The coefficient of variation needs at least 4 valid readings and a mean above 0; without
        // them variationPercent stays 0 and means nothing.
        bool hasVariation = false;
        // The readings fix a 24-hour curve: mesor, mesorConfidence, amplitude, acrophase and
        // rhythmPercent hold a fit. Otherwise they stay 0 and mean nothing. A curve is kept only
        // when the readings' times of day cover at least half the day and the half-width of its MESOR
        // interval is no wider than the readings' range.
        bool fitted = false;
    };

    // The dipping pattern by the systolic nocturnal fall; the values index the classes in order.
    enum class DippingClass { None = -1, Riser = 0, NonDipper = 1, Dipper = 2, OverDipper = 3 };
    // Riser below 0 %, non-dipper below 10 %, dipper below 20 %, over-dipper from 20 % up; no class
    // without a fall. The cosinor table, the report label and the bold memo all mark this class.
    static DippingClass dippingClass(const StatStruct& systolic);

    // The readings of a signal as the analyzers use them, read once for all four of a study: each
    // reading's six values, whether it is rejected or in error, its time and its time of day.
    struct Readings {
        struct Row {
            std::array<std::uint16_t, CHANNEL_COUNT> values; // in the order of `stats`
            bool excluded;
            int millisecond; // of the day
            int minute;      // of the day, 0..1439
            TDateTime time;
        };
        explicit Readings(const TSignal* signal);
        std::vector<Row> rows;
    };

    TMAPAAnalyzer(TSignal* signal, int periodMode);
    virtual ~TMAPAAnalyzer();
    TMAPAAnalyzer(const TMAPAAnalyzer&) = delete;
    TMAPAAnalyzer& operator=(const TMAPAAnalyzer&) = delete;

    // Times of day (fractions of a day); the interval (start, end) may cross midnight.
    void setPeriod(TDateTime start, TDateTime end);
    void setLimits(int insidePD, int insidePS, int outsidePD, int outsidePS);
    void run();
    // The same over readings already read from this analyzer's signal.
    void run(const Readings& readings);
    // Fits "PS", "PD" and "FC" into stats[0..2]; the study calls it on the complete period only.
    void computeCosinors();
    void computeCosinors(const Readings& readings);
    bool inPeriod(int index);

    // The clock time at which a fitted curve peaks, in minutes of the day (0..1439), worked in single
    // precision as the cosinor table has always shown it; -1 when there is no fit or its amplitude
    // shows as 0.00, where the peak is no more than rounding.
    static int acrophaseMinute(const StatStruct& s);

    // The one-sided 95 % Student t value for df degrees of freedom (df >= 1).
    static double studentT95(int df);

    StatStruct stats[CHANNEL_COUNT]; // "PS", "PD", "FC", "PAM", "PP", "DP"
    int insidePD = 0;  // limits for readings strictly inside (start, end)
    int insidePS = 0;
    int outsidePD = 0; // and for the others
    int outsidePS = 0;
    int sysLoadCount = 0;
    int diaLoadCount = 0;
    int excludedCount = 0; // rejected or in error
    int validCount = 0;
    TSignal* signal;       // not owned
    int periodMode;
    TDateTime periodStart = 0;
    TDateTime periodEnd = 0;

private:
    // The valid readings of the period with one cosine and sine of their time of day each, shared by
    // the three channels' fits.
    struct CosinorTimes;

    void reset();
    void computeStatistics(const Readings& readings);
    void computeCosinor(int channel, const Readings& readings, const CosinorTimes& times, StatStruct& results);
    // The length in minutes of the part of the day from the end forward to the start: a reading lies
    // strictly inside (start, end) when its minutes since the end exceed it.
    int outsideLength() const;
    // By the minutes since the period end and that length.
    bool inPeriodAt(int offset, int length) const;
};
