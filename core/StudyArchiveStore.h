#pragma once

#include "core/MAPADatabase.h"

#include <QString>
#include <QStringList>

#include <vector>

// The database operations the archives work through; the study database implements them.
class StudyArchiveStore {
public:
    using StudyData = TMAPADatabase::StudyData;
    using PatientData = TMAPADatabase::PatientData;

    // A study brought in: its index row (status 1) and, when its file has one, its patient row, both
    // under the study's new id.
    struct ImportedStudy {
        StudyData study;
        PatientData patient;
        bool hasPatient = false;
    };

    virtual ~StudyArchiveStore() = default;
    // The data folder, without a final "/".
    virtual const QString& rootPath() const = 0;
    // "<data folder>/%08d.<extension>".
    virtual QString studyFilePath(int id, const QString& extension) const = 0;
    virtual int nextStudyId() const = 0;
    // Starts an import that may make the files `made` (names relative to the data folder, those in the
    // working folder "temp" among them) and the working folder itself: a copy that ends before the
    // import is listed leaves none of them at its next start. One import at a time.
    virtual void beginImport(const QStringList& made) = 0;
    // Takes back the import begun: removes whatever of it was made.
    virtual void abandonImport() noexcept = 0;
    // Lists the studies whose files are in place under their ids, each index written once; the
    // import begun ends here. On failure nothing is listed and the import stays begun.
    virtual void addImportedStudies(const std::vector<ImportedStudy>& studies) = 0;
};
