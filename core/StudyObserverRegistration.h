#pragma once

#include "core/MAPAStudyObserver.h"

#include <memory>

class TMAPAStudy;

// One observer registered with one study, owned by whoever holds this (the view or chart that made
// it). Made, it appends the observer to the study's observers, so the study tells it in registration
// order; gone, it removes it from the study and frees it. A study that goes first ends the
// registration, which then removes nothing.
class StudyObserverRegistration {
public:
    StudyObserverRegistration(TMAPAStudy& study, std::unique_ptr<IMAPAStudyObserver> observer);
    ~StudyObserverRegistration();
    StudyObserverRegistration(const StudyObserverRegistration&) = delete;
    StudyObserverRegistration& operator=(const StudyObserverRegistration&) = delete;

    // Null once the study went.
    TMAPAStudy* study() const { return m_studyLifetime.expired() ? nullptr : m_study; }
    IMAPAStudyObserver& observer() const { return *m_observer; }

private:
    TMAPAStudy* m_study;
    std::weak_ptr<const bool> m_studyLifetime;
    std::unique_ptr<IMAPAStudyObserver> m_observer;
};
