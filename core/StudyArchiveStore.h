#pragma once

#include "core/MAPADatabase.h"

#include <QString>

// The database operations the archives work through; the study database implements them.
class StudyArchiveStore {
public:
    using StudyData = TMAPADatabase::StudyData;
    using PatientData = TMAPADatabase::PatientData;

    virtual ~StudyArchiveStore() = default;
    // The data folder, without a final "/".
    virtual const QString& rootPath() const = 0;
    // "<data folder>/%08d.<extension>".
    virtual QString studyFilePath(int id, const QString& extension) const = 0;
    virtual int nextStudyId() const = 0;
    // Writes the study file at `from` (any path) as the study file of newId, every id inside it
    // newId, as saving the study would write it; study and patient receive what is to be listed
    // (status 1), hasPatient whether a patient row is to be made. False, with nothing written, when
    // `from` is not a study that opens (not well-formed, or without its protocol or readings).
    virtual bool writeImportedStudyFile(const QString& from, int newId, StudyData& study, PatientData& patient,
                                        bool& hasPatient) const = 0;
    // Lists a study whose files are in the data folder under study.id, with its patient when given.
    virtual void addImportedStudy(const StudyData& study, const PatientData* patient) = 0;
};
