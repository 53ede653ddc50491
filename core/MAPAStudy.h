#pragma once

#include "core/MAPAAnalyzer.h"
#include "core/MAPAStudyObserver.h"
#include "core/StudyPeriods.h"
#include "core/StoredValues.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSignal;
class TMAPAReportData;

// The range of a pressure limit, mmHg: what the limit boxes' arrows allow.
constexpr int LowestPressureLimit = 40;
constexpr int HighestPressureLimit = 300;
// A pressure limit text: a whole number of that range, blanks around allowed; nothing otherwise.
std::optional<int> readPressureLimit(const std::string& text);

// A value of a study file's protocol that the study could not use and replaced by the default when
// it was opened: a limit that was no pressure limit, or a period's start that was no time of day.
struct ReplacedLimit {
    std::string field; // "awakePS", "awakePD", "asleepPS", "asleepPD"; "sleepTime", "wakeupTime"
    std::string stored;
    std::string used;
};

// One open study in memory: identity, texts, readings, protocol, selection and the four period
// analyzers, which every data change recomputes before the observers are told.
//
// The texts are Latin-1. The protocol setters keep at most the characters the stored forms hold
// ("yyyymmddhhnnss" date-times, "HH:MM" times, limits of up to 4 digits); a time written with another
// separator by an earlier version ("22.30") is taken in the colon form.
class TMAPAStudy {
public:
    static constexpr int NEW_STUDY = 0;
    static constexpr int ACQUIRED_STUDY = 1;
    static constexpr int PROCESSED_STUDY = 2;

    TMAPAStudy();
    // Releases the analyzers; the signal, the report data and the observers belong to others.
    ~TMAPAStudy();
    TMAPAStudy(const TMAPAStudy&) = delete;
    TMAPAStudy& operator=(const TMAPAStudy&) = delete;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    int getPatientId() const { return patientId; }
    void setPatientId(int value) { patientId = value; }
    int getStatus() const { return status; }
    void setStatus(int value) { status = value; }
    TSignal* getSignal() const { return signal; }
    void setSignal(TSignal* value) { signal = value; }
    TMAPAReportData* getReportData() const { return reportData; }
    void setReportData(TMAPAReportData* value) { reportData = value; }

    const std::string& getStudyDateTime() const { return studyDateTime; }
    void setStudyDateTime(const std::string& value) { studyDateTime = value.substr(0, DateTimeLength); }
    const std::string& getRecordingDateTime() const { return recordingDateTime; }
    void setRecordingDateTime(const std::string& value) { recordingDateTime = value.substr(0, DateTimeLength); }

    const std::string& getSleepTime() const { return sleepTime; }
    void setSleepTime(const std::string& value) { sleepTime = storedTime(value); }
    const std::string& getSleepFrec() const { return sleepFrec; }
    void setSleepFrec(const std::string& value) { sleepFrec = storedTime(value); }
    const std::string& getWakeupTime() const { return wakeupTime; }
    void setWakeupTime(const std::string& value) { wakeupTime = storedTime(value); }
    const std::string& getWakeupFrec() const { return wakeupFrec; }
    void setWakeupFrec(const std::string& value) { wakeupFrec = storedTime(value); }
    const std::string& getSpecialTimeInit() const { return specialTimeInit; }
    void setSpecialTimeInit(const std::string& value) { specialTimeInit = storedTime(value); }
    const std::string& getSpecialTimeEnd() const { return specialTimeEnd; }
    void setSpecialTimeEnd(const std::string& value) { specialTimeEnd = storedTime(value); }
    const std::string& getSpecialFrec() const { return specialFrec; }
    void setSpecialFrec(const std::string& value) { specialFrec = storedTime(value); }

    const std::string& getAsleepPD() const { return asleepPD; }
    void setAsleepPD(const std::string& value) { asleepPD = value.substr(0, LimitLength); }
    const std::string& getAsleepPS() const { return asleepPS; }
    void setAsleepPS(const std::string& value) { asleepPS = value.substr(0, LimitLength); }
    const std::string& getAwakePD() const { return awakePD; }
    void setAwakePD(const std::string& value) { awakePD = value.substr(0, LimitLength); }
    const std::string& getAwakePS() const { return awakePS; }
    void setAwakePS(const std::string& value) { awakePS = value.substr(0, LimitLength); }

    // An absent key is inserted with an empty value first. The text stays valid while its entry lives.
    const std::string& getProperty(const std::string& key) { return properties[key]; }
    void setProperty(const std::string& key, const std::string& value) { properties[key] = value; }

    // Appends; an observer added twice is called twice.
    void addObserver(IMAPAStudyObserver* observer);
    // Recomputes the analyzers, then tells every observer, in registration order. Any reading may
    // have changed.
    void notifyDataChanged();
    // The same for a change of one reading's values (an edit, an exclusion): the views that show the
    // readings one by one rewrite only that one.
    void notifyReadingChanged(int index);
    // The same for a change that touched no reading (periods, limits, patient and study texts).
    void notifyProtocolChanged();
    // The readings the change being told touched, first to last (none when last < first); every
    // reading outside a notification.
    struct ReadingRange {
        int first = 0;
        int last = -1;
        bool empty() const { return last < first; }
    };
    ReadingRange changedReadings() const;
    // How many data changes were told so far: what was built from the study is current while this stays.
    unsigned long long dataChanges() const { return m_dataChanges; }
    void notifySelectionChanged();
    // Selects the first reading not earlier than t (the last one when all are earlier) and notifies
    // when t differs from the selected time; returns the selected time. Without readings nothing changes.
    TDateTime setSelectedTime(TDateTime t);
    // The first reading not earlier than t; the last when all are earlier; -1 without readings.
    int indexOfTime(TDateTime t) const;
    // The periods of the protocol texts, read as the analyzers are given them: where each reading
    // belongs and where the periods lie on every day.
    TStudyPeriods periods() const;
    // Selects reading k by its position and notifies when it was not the selected one; nothing for a
    // position that holds no reading. Two readings of one minute are told apart only this way.
    void setSelectedIndex(int k);
    // The selected reading: the one chosen by position while the selected time is still its time,
    // otherwise the first reading of the selected time (indexOfTime); -1 without readings.
    int selectedIndex() const;
    void updateAnalyzers();

    int id = 0;
    int patientId = 0;
    int status = NEW_STUDY;
    std::map<std::string, std::string> properties;
    TSignal* signal = nullptr;             // not owned
    TMAPAReportData* reportData = nullptr; // not owned
    std::string studyDateTime = "00000000000000";     // "yyyymmddhhnnss"
    std::string recordingDateTime = "00000000000000";
    std::string sleepTime = "00:00";       // start of the asleep period
    std::string sleepFrec = "00:00";       // recorder intervals: shown, never computed with
    std::string wakeupTime = "00:00";      // end of the asleep period
    std::string wakeupFrec = "00:00";
    std::string specialTimeInit = "00:00";
    std::string specialTimeEnd = "00:00";
    std::string specialFrec = "00:00";
    std::string asleepPD;                  // pressure limits, decimal mmHg
    std::string asleepPS;
    std::string awakePD;
    std::string awakePS;
    // What opening the study replaced, for the opener to tell the user.
    std::vector<ReplacedLimit> replacedLimits;
    std::vector<ReplacedLimit> replacedTimes;
    TColor sleepColor = 0xC0C0C0;
    TColor specialColor = 0xF5F5F5;
    bool resultsCurrent = true;
    bool selectionCurrent = true;
    TDateTime selectedTime = 0;            // always a reading's own time once set
    int selectedPosition = -1;             // the reading chosen with selectedTime; see selectedIndex
    std::vector<IMAPAStudyObserver*> observers; // not owned
    bool modified = false;                 // unsaved edits of the readings
    // Made by the first recomputation; null before. Positions 0..3: complete, asleep, awake, special.
    std::unique_ptr<TMAPAAnalyzer> completeAnalyzer;
    std::unique_ptr<TMAPAAnalyzer> asleepAnalyzer;
    std::unique_ptr<TMAPAAnalyzer> awakeAnalyzer;
    std::unique_ptr<TMAPAAnalyzer> specialAnalyzer;

private:
    static std::string storedTime(const std::string& value) { return stored::colonTime(value).substr(0, TimeLength); }

    void tellDataChanged(ReadingRange touched);

    // Set only while the observers are told of a change of some readings, or of none.
    std::optional<ReadingRange> m_touched;
    unsigned long long m_dataChanges = 0;
    static constexpr std::size_t DateTimeLength = 16;
    static constexpr std::size_t TimeLength = 5;
    static constexpr std::size_t LimitLength = 4;
};
