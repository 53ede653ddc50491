#pragma once

class TMAPAStudy;

// Told by a study when its data and results or its selected reading change. The study does not own
// its observers: a view or chart owns each of its own through a StudyObserverRegistration, which
// removes it from the study when the view or chart goes.
class IMAPAStudyObserver {
public:
    virtual void studyChanged(TMAPAStudy* study) = 0;
    virtual void selectionChanged(TMAPAStudy* study) = 0;
    virtual ~IMAPAStudyObserver() = default;
};
