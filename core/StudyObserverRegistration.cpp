#include "core/StudyObserverRegistration.h"

#include "core/MAPAStudy.h"

StudyObserverRegistration::StudyObserverRegistration(TMAPAStudy& study, std::unique_ptr<IMAPAStudyObserver> observer)
    : m_study(&study), m_studyLifetime(study.m_lifetime), m_observer(std::move(observer))
{
    study.addObserver(m_observer.get());
}

StudyObserverRegistration::~StudyObserverRegistration()
{
    if (TMAPAStudy* study = this->study())
        study->removeObserver(m_observer.get());
}
