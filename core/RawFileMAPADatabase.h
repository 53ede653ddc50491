#pragma once

#include "core/ConfigStore.h"
#include "core/DataFolder.h"
#include "core/IndexFile.h"
#include "core/MAPADatabase.h"
#include "core/MAPAStudy.h"
#include "core/StudyArchiveStore.h"
#include "platform/core/MadeOnFirstUse.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMAPAReportData;

// The study database on XML files in the data folder: the indexes "STUDIES" and "PATIENTS" and one
// study file "%08d.mapa" per study, with its report settings "%08d.report" beside it. The indexes
// live whole in memory from their first use and are rewritten whole (atomically) after every change.
// The folder and its lock are a DataFolder, each index an IndexFile, the file formats the functions
// of StudyFileFormat.h; the archives reach the database as their StudyArchiveStore.
class TRawFileMAPADatabase : public TMAPADatabase, public StudyArchiveStore {
public:
    using StudyData = TMAPADatabase::StudyData;
    using PatientData = TMAPADatabase::PatientData;

    // Creates the data folder when it is missing and locks it; a missing index is rebuilt from the
    // study files. Each index present is read when first used: the folder is locked from now on, so
    // no other copy can change it in between, and start-up does not read thousands of rows it does
    // not show. An index that cannot be read is kept aside and rebuilt from the study files at that
    // first use, and a notice (takeNotices) says so. Throws EFOpenError, with nothing read or written, when another
    // database (of this process or another copy of the program) holds the folder: each rewrites the
    // indexes whole from its own rows, and two of them would lose each other's studies.
    TRawFileMAPADatabase();
    ~TRawFileMAPADatabase() override;

    // Writes the study's report settings (new ones for status 0) and its study file; the study and
    // its patient are listed (STUDIES and PATIENTS written) with its first save, which the new-study
    // road makes at once, or when another change lists them first. Until then the data folder's
    // record of the change takes all of it back at the next start, should the program end, and so
    // does closing the study. On failure none of these stay; the signal then stays the caller's.
    TMAPAStudy* createStudy(StudyData& data, PatientData& patient, TSignal* signal) override;
    // A limit of the study file that is no pressure limit takes the default (recorded in the study's
    // replacedLimits), and a sleep or wake-up time that is no time of day likewise (replacedTimes), where
    // the period rule would read midnight. Report settings that do not read open as the defaults, the file kept aside and
    // a notice (takeNotices) naming it. A study whose patient row is missing or empty opens with the patient its study
    // file holds, and that row is listed again.
    TMAPAStudy* openStudy(int id) override;
    // A study without any patient text keeps the patient its study file holds: an empty patient is
    // never written over a filled one. The study file and the index rows are one change of the data
    // folder: on failure the folder and the rows are as they were, and a copy killed on the way
    // leaves the old study whole or the new one.
    void saveStudy(TMAPAStudy* study) override;
    // A new study closed before its first save is taken back with its patient, files and rows.
    void closeStudy(TMAPAStudy* study) override;
    // Nothing while the study is open. Unlists every index row of the id (they all open its files),
    // then deletes the data-folder files named by it; the patient row stays. One change of the data
    // folder: a copy killed on the way leaves the study listed with all its files or gone with all.
    void deleteStudy(int id) override;
    bool isStudyOpen(int id) override;
    // Both indexes rebuilt from one reading of each study file, in one change of the data folder;
    // each id at most once: a study file counts only under the name of its own id, which is the
    // file that opening the study reads. A study file that cannot be read stays listed, with what the
    // index knew of it or its id alone, and a notice names it with the reason. The patient index
    // keeps the rows of the patients no study file holds (they have no other copy), and the row of a
    // study file without patient texts. On failure both indexes are as they were.
    void rebuildIndexes() override;
    void addPatient(PatientData& patient) override;
    // The patient's study file and the patient row take the edit in one change of the data folder,
    // then the open study of that id: the rebuilds read the study files, so they keep what the user
    // saved, and never what the user was told had failed.
    void updatePatient(const PatientData& patient) override;
    void deletePatient(int id) override;
    bool findPatient(int id, PatientData& out) override;
    bool firstStudy(StudyData& out) override;
    bool nextStudy(StudyData& out) override;
    bool firstPatient(PatientData& out) override;
    bool nextPatient(PatientData& out) override;
    // From every patient row, each time: an import may bring in dates of another order.
    stored::DateOrder oldDateOrder() override;

    void readConfigString(const std::string& key, std::string& out) override;
    void readConfigFloat(const std::string& key, double& out) override;
    void writeConfigString(const std::string& key, const std::string& value) override;
    void writeConfigFloat(const std::string& key, double value) override;

    void exportStudiesToArchive(const QStringList& ids, const QString& archivePath) override;
    int importStudiesFromArchive(const QString& archivePath) override;
    void importStudyFiles(const QString& pattern) override;

    // The data folder, without a final "/".
    const QString& rootPath() const override { return m_folder.rootPath(); }
    // "<data folder>/%08d.<extension>".
    QString studyFilePath(int id, const QString& extension) const override;

    // 1 + the highest id known to the study index, the patient index and the data-folder files
    // named by eight digits and an extension, so that a new study never reuses a file or a patient
    // row. Throws EFCreateError when that highest id is already the largest int.
    int nextStudyId() const override;

private:
    // The archives' steps (see StudyArchiveStore), reached through that interface alone. The rows of
    // each study, patient and study, take its id (not the next one, which those files have already
    // moved on).
    void beginImport(const QStringList& made) override;
    void abandonImport() noexcept override;
    void addImportedStudies(const std::vector<ImportedStudy>& studies) override;

    struct StudyFileRows {
        std::vector<StudyData> studies;
        std::vector<PatientData> patients;
        // Each study file that could not be read, with the reason.
        QStringList unreadable;
    };
    StudyFileRows readStudyFiles(const IndexRows<StudyData>* known) const;
    std::vector<PatientData> patientRows(std::vector<PatientData>&& fromStudyFiles);
    // Rebuild an index and write it, when it is missing or cannot be read at its first use; answer
    // the study files that could not be read.
    QStringList rebuildStudyIndex();
    QStringList rebuildPatientIndex();
    void noticeRebuiltIndex(const QString& path, const std::string& reason, const QString& damagedCopy);
    void noticeUnreadableStudyFiles(const QStringList& files);
    // Gives each limit of row that is no pressure limit the default; answers what it replaced.
    std::vector<ReplacedLimit> replaceUnreadableLimits(StudyData& row);
    // Gives a sleep or wake-up time of row that is no time of day the default; answers what it replaced.
    std::vector<ReplacedLimit> replaceUnreadableTimes(StudyData& row);
    // Reads the index from its file in the data folder, or rebuilds it.
    template <typename Row>
    void loadIndex(IndexFile<Row>& index, const char* fileName, typename IndexFile<Row>::Read read,
                   QStringList (TRawFileMAPADatabase::*rebuild)());
    IndexFile<StudyData>& studies() const;
    IndexFile<PatientData>& patients() const;
    // Write one index file alone.
    void saveStudyTable();
    void savePatientTable();
    // Starts a change of the data folder (see DataFolder::beginChange), both indexes read first.
    void beginChange(const QStringList& made, const QStringList& folders = {});
    // Writes the files and the indexes named as staged files and commits the change begun, which
    // renames them into place and removes the files `removed`; on failure the change stays begun.
    void commitFiles(std::vector<DataFolder::StagedFile> files, bool withStudies, bool withPatients,
                     const QStringList& removed = {});
    // The same in a change of its own, taken back on failure; nothing when there is nothing to write.
    void writeInOneChange(std::vector<DataFolder::StagedFile> files, bool withStudies, bool withPatients);
    // Whether id is the new study whose files wait for its first save to be listed.
    bool isNewStudyWaiting(int id) const;
    // Lists the new study that waits for its first save, before another change begins.
    void settleNewStudy();
    // Takes back the new study that waits for its first save, its patient with it.
    void takeBackNewStudy();
    std::unique_ptr<TMAPAReportData> makeReportData(int id, bool createNew) const;
    // The settings of a study that is no longer new; a file that does not read gives the defaults,
    // is kept aside, and a notice says so.
    std::unique_ptr<TMAPAReportData> openReportData(int id);

    DataFolder m_folder;
    // Only through studies() and patients(), which read the index on first use.
    MadeOnFirstUse<IndexFile<StudyData>> m_studyRows;
    MadeOnFirstUse<IndexFile<PatientData>> m_patientRows;
    std::vector<TMAPAStudy*> m_openStudies;
    ConfigStore m_settings;
    // The study created last, until its first save lists it or it is taken back.
    int m_newStudyId = 0;
};
