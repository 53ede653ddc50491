#pragma once

#include "platform/core/DateTime.h"

#include <optional>

class TMAPAStudy;

// The plus and minus keys of the charts that move the study's selection: the time of the reading
// after (plus) or before (minus) the study's current one, staying at the first and the last. Nothing
// for any other key, without a study or without readings.
std::optional<TDateTime> steppedSelection(const TMAPAStudy* study, int virtualKey);
