#include "core/MAPAStudy.h"

#include "core/Signal.h"

#include <algorithm>

#include <cstdio>
#include <initializer_list>

namespace {

// A protocol time "HH:MM" as a time of day. The text is read as the charts read it ("%2d%1c%2d",
// any separator); what does not parse counts as 0, and hours past the day wrap around it.
TDateTime protocolTime(const std::string& text)
{
    return TStudyPeriods::protocolMinute(text) / 1440.0;
}

// A pressure limit, decimal mmHg ("%4d"); 0 when the text holds no number.
int protocolLimit(const std::string& text)
{
    int value = 0;
    std::sscanf(text.c_str(), "%4d", &value);
    return value;
}

} // namespace

std::optional<int> readPressureLimit(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    int value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9' || value > HighestPressureLimit)
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (value < LowestPressureLimit || value > HighestPressureLimit)
        return std::nullopt;
    return value;
}

TMAPAStudy::TMAPAStudy() = default;

TMAPAStudy::~TMAPAStudy() = default;

void TMAPAStudy::addObserver(IMAPAStudyObserver* observer)
{
    observers.push_back(observer);
}

void TMAPAStudy::removeObserver(IMAPAStudyObserver* observer)
{
    const auto found = std::find(observers.begin(), observers.end(), observer);
    if (found == observers.end())
        return;
    // Emptied, not erased, while the observers are told: the telling goes on by index.
    if (m_telling > 0)
        *found = nullptr;
    else
        observers.erase(found);
}

// By index: an observer may register another one, or remove one, while it is being told.
void TMAPAStudy::tellObservers(void (IMAPAStudyObserver::*tell)(TMAPAStudy*))
{
    struct Depth {
        TMAPAStudy& study;
        explicit Depth(TMAPAStudy& study) : study(study) { ++study.m_telling; }
        ~Depth()
        {
            if (--study.m_telling == 0)
                std::erase(study.observers, nullptr);
        }
    } depth(*this);
    for (std::size_t i = 0; i < observers.size(); ++i)
        if (IMAPAStudyObserver* observer = observers[i])
            (observer->*tell)(this);
}

void TMAPAStudy::notifyDataChanged()
{
    const int size = signal ? signal->size() : 0;
    tellDataChanged({0, size - 1});
}

void TMAPAStudy::notifyReadingChanged(int index)
{
    tellDataChanged({index, index});
}

void TMAPAStudy::notifyProtocolChanged()
{
    tellDataChanged({});
}

TMAPAStudy::ReadingRange TMAPAStudy::changedReadings() const
{
    if (m_touched)
        return *m_touched;
    return {0, (signal ? signal->size() : 0) - 1};
}

void TMAPAStudy::tellDataChanged(ReadingRange touched)
{
    updateAnalyzers();
    resultsCurrent = true;
    ++m_dataChanges;
    // An observer that changes the study in turn tells of its own change inside this one.
    const std::optional<ReadingRange> outer = m_touched;
    m_touched = touched;
    struct Restore {
        std::optional<ReadingRange>& touched;
        std::optional<ReadingRange> outer;
        ~Restore() { touched = outer; }
    } restore{m_touched, outer};
    tellObservers(&IMAPAStudyObserver::studyChanged);
}

void TMAPAStudy::notifySelectionChanged()
{
    selectionCurrent = true;
    tellObservers(&IMAPAStudyObserver::selectionChanged);
}

TDateTime TMAPAStudy::setSelectedTime(TDateTime t)
{
    if (t != selectedTime) {
        const int index = indexOfTime(t);
        if (index < 0)
            return selectedTime;
        selectedTime = signal->getTime(index);
        selectedPosition = index;
        notifySelectionChanged();
    }
    return selectedTime;
}

void TMAPAStudy::setSelectedIndex(int k)
{
    const int size = signal ? signal->size() : 0;
    if (k < 0 || k >= size || (k == selectedIndex() && signal->getTime(k) == selectedTime))
        return;
    selectedTime = signal->getTime(k);
    selectedPosition = k;
    notifySelectionChanged();
}

int TMAPAStudy::selectedIndex() const
{
    const int size = signal ? signal->size() : 0;
    if (selectedPosition >= 0 && selectedPosition < size && signal->getTime(selectedPosition) == selectedTime)
        return selectedPosition;
    return indexOfTime(selectedTime);
}

int TMAPAStudy::indexOfTime(TDateTime t) const
{
    const int size = signal ? signal->size() : 0;
    int i = 0;
    while (i < size - 1 && signal->getTime(i) < t)
        ++i;
    return i < size - 1 ? i : size - 1;
}

TStudyPeriods TMAPAStudy::periods() const
{
    return TStudyPeriods::fromTexts(sleepTime, wakeupTime, specialTimeInit, specialTimeEnd);
}

void TMAPAStudy::updateAnalyzers()
{
    if (!completeAnalyzer)
        completeAnalyzer = std::make_unique<TMAPAAnalyzer>(signal, TMAPAAnalyzer::COMPLETE_PERIOD);
    if (!asleepAnalyzer)
        asleepAnalyzer = std::make_unique<TMAPAAnalyzer>(signal, TMAPAAnalyzer::ASLEEP_PERIOD);
    if (!awakeAnalyzer)
        awakeAnalyzer = std::make_unique<TMAPAAnalyzer>(signal, TMAPAAnalyzer::AWAKE_PERIOD);
    if (!specialAnalyzer)
        specialAnalyzer = std::make_unique<TMAPAAnalyzer>(signal, TMAPAAnalyzer::SPECIAL_PERIOD);
    const std::initializer_list<TMAPAAnalyzer*> analyzers = {
        completeAnalyzer.get(), asleepAnalyzer.get(), awakeAnalyzer.get(), specialAnalyzer.get()};
    // A signal replaced after the first recomputation must not leave the analyzers on the old one.
    for (TMAPAAnalyzer* analyzer : analyzers)
        analyzer->signal = signal;

    const TDateTime sleep = protocolTime(sleepTime);
    const TDateTime wakeup = protocolTime(wakeupTime);
    completeAnalyzer->setPeriod(sleep, wakeup);
    asleepAnalyzer->setPeriod(sleep, wakeup);
    awakeAnalyzer->setPeriod(sleep, wakeup);
    specialAnalyzer->setPeriod(protocolTime(specialTimeInit), protocolTime(specialTimeEnd));

    // Inside the interval means the asleep limits in all four, the special analyzer included.
    const int insidePD = protocolLimit(asleepPD);
    const int insidePS = protocolLimit(asleepPS);
    const int outsidePD = protocolLimit(awakePD);
    const int outsidePS = protocolLimit(awakePS);
    // Each reading is read once for the four analyzers and the cosinor.
    const TMAPAAnalyzer::Readings readings(signal);
    for (TMAPAAnalyzer* analyzer : analyzers) {
        analyzer->setLimits(insidePD, insidePS, outsidePD, outsidePS);
        analyzer->run(readings);
    }
    completeAnalyzer->computeCosinors(readings);
}
