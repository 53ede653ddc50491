#pragma once

class TMAPAStudy;

// Told by a study when its data and results or its selected reading change. Observers are not owned
// by the study and are never removed from it.
class IMAPAStudyObserver {
public:
    virtual void studyChanged(TMAPAStudy* study) = 0;
    virtual void selectionChanged(TMAPAStudy* study) = 0;
    virtual ~IMAPAStudyObserver() = default;
};
