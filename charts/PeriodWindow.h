#pragma once

#include "charts/ProtocolBlock.h"
#include "core/StudyPeriods.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <functional>
#include <vector>

// The two numberings of the periods. They differ in awake and asleep, so each has its own type and
// a value of one is never taken for the other. Both are held in an int, so a code that names no
// period (a damaged persisted number) is still a value of the type, which selects nothing.
// The screen charts' range, numbered as the analyzer's period mode.
enum TGraphRange : int { grComplete = 0, grAwake = 1, grAsleep = 2, grSpecial = 3 };
// The report views' period: the position of the study's analyzer (complete, asleep, awake, special).
// Persisted as this number.
enum TViewPeriod : int { vpComplete = 0, vpAsleep = 1, vpAwake = 2, vpSpecial = 3 };

// The periods the protocol texts give, read as the study reads them for its analyzers: the report
// views carry only the texts.
TStudyPeriods periodsOf(const TProtocolBlock& protocol);

// Whether a reading at t belongs to the period, as the analyzers decide it (every day, on the
// reading's whole minute). An unknown period value takes no reading.
bool inRange(TGraphRange range, const TStudyPeriods& periods, TDateTime t);
bool inRange(TViewPeriod period, const TStudyPeriods& periods, TDateTime t);

// A run of columns of a time axis, from x1 to x2.
struct TColumns {
    int x1 = 0;
    int x2 = 0;
};

// The columns of each stretch, given a time's column.
std::vector<TColumns> columnsOf(const std::vector<TTimeSpan>& spans, const std::function<int(TDateTime)>& x);

// The stretches of a time axis under one period's limits, left to right, covering left to right.
struct TLimitStep {
    int x1 = 0;
    int x2 = 0;
    bool asleep = false;
};
std::vector<TLimitStep> limitSteps(const std::vector<TColumns>& asleepColumns, int left, int right);

// The columns of the nights a zone chart judges its readings by (its asleep limit's stretches, from
// x1 up to before x2): those of the asleep stretches of [from, to] at x,
// except that where readings lie on a night's sleep minute (awake, as the analyzers count them) the
// night begins at the column of the next reading, and where they lie on its wake-up minute it ends at
// the column of the reading before them, each at readingX. The line from such a reading to its
// neighbour in the night is so judged against the awake limit, which both lie below unless one
// counts a load. readings: the valid readings' times in order.
std::vector<TColumns> zoneNightColumns(const TStudyPeriods& periods, TDateTime from, TDateTime to,
                                       const std::vector<TDateTime>& readings, const std::function<int(TDateTime)>& x,
                                       const std::function<int(TDateTime)>& readingX);

// Where a stretch of a and one of b lie at once, in time order; a and b each in time order.
std::vector<TTimeSpan> overlapsOf(const std::vector<TTimeSpan>& a, const std::vector<TTimeSpan>& b);

// A run of the 24-hour dial, clockwise from one minute of the day to another (equal: the whole day).
struct TDayArc {
    int from = 0;
    int to = 0;
};
// Where two daily stretches meet on the dial, [aFrom, aTo) and [bFrom, bTo) clockwise in minutes of
// the day, each whole day long when its ends are equal; one arc for each run, across midnight too.
std::vector<TDayArc> dailyOverlaps(int aFrom, int aTo, int bFrom, int bTo);

// The colour where a night and a special period meet: both colours multiplied, as two tinted films
// laid one over the other show them, so that each period shows through the other.
TColor overlapColour(TColor asleep, TColor special);
