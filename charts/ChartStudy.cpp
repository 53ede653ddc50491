/*
 * Reads the first and last reading times, writes a period colour and steps the selection for the
 * charts; each of these goes through readingCount, which treats a missing study or signal as
 * having no readings.
 */
#include "charts/ChartStudy.h"

#include "charts/ChartPanel.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"

namespace {

// Zero without a study or its signal, so callers index the signal only when the count is positive.
int readingCount(const TMAPAStudy* study)
{
    return study && study->signal ? study->signal->size() : 0;
}

} // namespace

TDateTime firstReadingTime(const TMAPAStudy* study)
{
    return readingCount(study) > 0 ? study->signal->getTime(0) : 0;
}

TDateTime lastReadingTime(const TMAPAStudy* study)
{
    const int count = readingCount(study);
    return count > 0 ? study->signal->getTime(count - 1) : 0;
}

bool writePeriodColour(TMAPAStudy* study, TColor TMAPAStudy::*which, TColor colour)
{
    // An unchanged colour is not written and answers false, so callers skip the redraw.
    if (!study || study->*which == colour)
        return false;
    study->*which = colour;
    return true;
}

bool stepSelection(TMAPAStudy* study, int virtualKey)
{
    const bool plus = virtualKey == ChartPanel::VK_ADD || virtualKey == ChartPanel::VK_OEM_PLUS;
    const bool minus = virtualKey == ChartPanel::VK_SUBTRACT || virtualKey == ChartPanel::VK_OEM_MINUS;
    const int count = readingCount(study);
    if ((!plus && !minus) || count == 0)
        return false;
    // Clamped at both ends: with 5 readings last is 4, so plus at 4 stays 4 and minus at 0 stays
    // 0.
    const int last = count - 1;
    const int current = study->selectedIndex();
    // By position: the two readings of a repeated measurement share one time.
    study->setSelectedIndex(plus ? (current < last ? current + 1 : last) : (current > 0 ? current - 1 : 0));
    return true;
}
