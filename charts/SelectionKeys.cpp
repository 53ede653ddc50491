#include "charts/SelectionKeys.h"

#include "charts/ChartPanel.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"

std::optional<TDateTime> steppedSelection(const TMAPAStudy* study, int virtualKey)
{
    const bool plus = virtualKey == ChartPanel::VK_ADD || virtualKey == ChartPanel::VK_OEM_PLUS;
    const bool minus = virtualKey == ChartPanel::VK_SUBTRACT || virtualKey == ChartPanel::VK_OEM_MINUS;
    if ((!plus && !minus) || !study || !study->signal || study->signal->size() == 0)
        return std::nullopt;
    const int last = study->signal->size() - 1;
    const int current = study->indexOfTime(study->selectedTime);
    const int next = plus ? (current < last ? current + 1 : last) : (current > 0 ? current - 1 : 0);
    return study->signal->getTime(next);
}
