#pragma once

#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

class TMAPAStudy;

// What the on-screen charts read from and write into their study beyond drawing.

// The time of the first (last) reading; 0 without a study or without readings.
TDateTime firstReadingTime(const TMAPAStudy* study);
TDateTime lastReadingTime(const TMAPAStudy* study);

// Writes a period colour of the study (&TMAPAStudy::sleepColor or &TMAPAStudy::specialColor) and
// tells whether it changed. The colour belongs to the study: every chart of it shows the colour at
// its next redraw. Without a study nothing changes.
bool writePeriodColour(TMAPAStudy* study, TColor TMAPAStudy::*which, TColor colour);

// The plus and minus keys of the charts that move the study's selection: selects the reading after
// (plus) or before (minus) the study's current one by position, staying at the first and the last,
// and answers true. False, changing nothing, for any other key, without a study or without readings.
bool stepSelection(TMAPAStudy* study, int virtualKey);
