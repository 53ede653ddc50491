#pragma once

#include "core/ConfigStore.h"
#include "core/DamagedFile.h"
#include "core/IndexRows.h"
#include "core/MAPADatabase.h"
#include "core/MAPAStudy.h"
#include "core/StudyArchive.h"
#include "platform/core/FileLock.h"
#include "platform/core/MadeOnFirstUse.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QDomElement;
class TMAPAReportData;
class XmlWriter;
class ZipReader;
template <typename T> class TRawFileSignal;

// The study database on XML files in the data folder: the indexes "STUDIES" and "PATIENTS" and one
// study file "%08d.mapa" per study, with its report settings "%08d.report" beside it. The indexes
// live whole in memory from their first use and are rewritten whole (atomically) after every change.
class TRawFileMAPADatabase : public TMAPADatabase, public StudyArchiveStore {
public:
    using StudyData = TMAPADatabase::StudyData;
    using PatientData = TMAPADatabase::PatientData;

    // Creates the data folder when it is missing and locks it; a missing index is rebuilt from the
    // study files. Each index present is read when first used: the folder is locked from now on, so
    // no other copy can change it in between, and start-up does not read thousands of rows it does
    // not show. An index that cannot be read leaves that index empty and is kept aside before it is
    // first rewritten. Throws EFOpenError, with nothing read or written, when another
    // database (of this process or another copy of the program) holds the folder: each rewrites the
    // indexes whole from its own rows, and two of them would lose each other's studies.
    TRawFileMAPADatabase();
    ~TRawFileMAPADatabase() override;

    // Writes the study's report settings (new ones for status 0) and its study file, and only then
    // lists it. On failure none of these stay, nor the patient added for it just before; the signal
    // then stays the caller's.
    TMAPAStudy* createStudy(StudyData& data, TSignal* signal) override;
    // A limit of the study file that is no pressure limit takes the default (recorded in the study's
    // replacedLimits).
    TMAPAStudy* openStudy(int id) override;
    void saveStudy(TMAPAStudy* study) override;
    void closeStudy(TMAPAStudy* study) override;
    // Nothing while the study is open. Unlists every index row of the id (they all open its files),
    // then deletes the data-folder files named by it; the patient row stays.
    void deleteStudy(int id) override;
    bool isStudyOpen(int id) override;
    // Both rebuild their index from the study files, each id at most once: a study file counts only
    // under the name of its own id, which is the file that opening the study reads.
    void rebuildPatientTable() override;
    void rebuildStudyTable() override;
    void addPatient(PatientData& patient) override;
    void updatePatient(const PatientData& patient) override;
    void deletePatient(int id) override;
    bool findPatient(int id, PatientData& out) override;
    bool firstStudy(StudyData& out) override;
    bool nextStudy(StudyData& out) override;
    bool firstPatient(PatientData& out) override;
    bool nextPatient(PatientData& out) override;

    void saveAuxTables() override;
    void savePlansTable() override;
    void saveDoctorsTable() override;
    void saveRefersTable() override;
    void saveTreatmentTable() override;
    void saveMedicationTable() override;
    void saveCommentsTable() override;
    // Rewrites "HEADINGS" from getHeadings().
    void saveHeadingTable();

    std::string defaultConfigValue(const std::string& key) override;
    void readConfigString(const std::string& key, std::string& out) override;
    void readConfigFloat(const std::string& key, double& out) override;
    void writeConfigString(const std::string& key, const std::string& value) override;
    void writeConfigFloat(const std::string& key, double value) override;

    void exportStudiesToArchive(const QStringList& ids, const QString& archivePath) override;
    int importStudiesFromArchive(const QString& archivePath) override;
    void importStudyFiles(const QString& pattern) override;
    // The archive's entry of oldId with that extension, into the data folder under newId; false when
    // the archive has no such entry.
    bool extractArchivedFile(const ZipReader& archive, const QString& extension, int oldId, int newId);
    // Registers a study whose files were brought into the data folder under study.id: the study row
    // and, when given, the patient row both take that id (not the next one, which those files have
    // already moved on). Both indexes are rewritten.
    void addImportedStudy(const StudyData& study, const PatientData* patient) override;

    // The data folder, without a final "/".
    const QString& rootPath() const override { return m_rootPath; }
    // "<data folder>/%08d.<extension>".
    QString studyFilePath(int id, const QString& extension) const override;

    // 1 + the highest id known to the study index, the patient index and the data-folder files
    // named by eight digits and an extension, so that a new study never reuses a file or a patient
    // row. createStudy leaves out the patient added just before it, whose id the study shares.
    // Throws EFCreateError when that highest id is already the largest int.
    int nextStudyId() const override;

    // ---- The data-folder file formats ----
    static void writeStudyElement(XmlWriter& writer, const StudyData& data);
    // id from the "id" attribute (0 when absent; EConvertError when not a number), patientId := id,
    // the status from its word (unchanged for another word), the texts cut to their widths.
    static void readStudyElement(const QDomElement& element, StudyData& data);
    static void writePatientElement(XmlWriter& writer, const PatientData& data);
    static void readPatientElement(const QDomElement& element, PatientData& data);
    static void writeProtocolElement(XmlWriter& writer, const StudyData& data);
    // From the root's first "protocol" child; throws when there is none.
    static void readProtocol(const QDomElement& root, StudyData& data);
    static void writeResultSetElement(XmlWriter& writer, const TSignal* signal);
    // From the root's first "resultSet" child; throws when there is none or an event is malformed.
    static std::unique_ptr<TRawFileSignal<signed char>> readSignal(const QDomElement& root);
    // Both of a study file at once, as readProtocol and readSignal read them from its DOM, with the
    // same errors, but without building a DOM for a well-formed file. From bytes: false, with
    // nothing read, when the file is left to the DOM.
    static bool readProtocolAndSignal(const QByteArray& bytes, StudyData& data,
                                      std::unique_ptr<TRawFileSignal<signed char>>& signal);
    static std::unique_ptr<TRawFileSignal<signed char>> readProtocolAndSignal(const QString& path, StudyData& data);
    // The whole study file: root "mapaStudy" with the patient, study, protocol and readings.
    static void writeStudyFile(const QString& path, const StudyData& study, const PatientData& patient,
                               const TSignal* signal);
    // The study element of a study file (patientId := id, status := 1); false when the file cannot
    // be read.
    static bool readStudyFile(const QString& path, StudyData& out);
    // The patient element of a study file, with the root's id; false when the file cannot be read.
    static bool readPatientFile(const QString& path, PatientData& out);
    // See StudyArchiveStore.
    bool writeImportedStudyFile(const QString& from, int newId, StudyData& study, PatientData& patient,
                                bool& hasPatient) const override;

private:
    // Gives each limit of row that is no pressure limit the default; answers what it replaced.
    std::vector<ReplacedLimit> replaceUnreadableLimits(StudyData& row);
    // An index as held in memory, defined with the database.
    template <typename Row>
    struct Index;
    void loadStudyTable(Index<StudyData>& index);
    void loadPatientTable(Index<PatientData>& index);
    Index<StudyData>& studies() const;
    Index<PatientData>& patients() const;
    void saveStudyTable();
    void savePatientTable();
    QString indexPath(const char* name) const;
    // The rows of an index file; throws on any error (a row without an id included). rowXml receives
    // each row's element as it stands in the file when it can be written back so, else an empty
    // piece: views into fileBytes, the file as read, which must outlive them.
    static void readStudyTable(const QString& path, IndexRows<StudyData>& rows, std::vector<QByteArray>& rowXml,
                               QByteArray& fileBytes);
    static void readPatientTable(const QString& path, IndexRows<PatientData>& rows, std::vector<QByteArray>& rowXml,
                                 QByteArray& fileBytes);
    std::unique_ptr<TMAPAReportData> makeReportData(int id, bool createNew) const;
    QStringList studyFileNames() const;
    bool isFileOfId(const QString& name, int id) const;
    // Temporary save files left by a copy that ended in the middle of a save, and the working folder
    // of an import that ended half-way.
    void removeStaleTemporaries();
    int nextIdBeside(int ignoredPatientId) const;

    QString m_rootPath;
    // "LOCK" in the data folder, held while this object lives.
    FileLock m_folderLock;
    // Only through studies() and patients(), which read the index on first use.
    MadeOnFirstUse<Index<StudyData>> m_studyRows;
    MadeOnFirstUse<Index<PatientData>> m_patientRows;
    int m_studyCursor = 0;
    int m_patientCursor = 0;
    std::vector<TMAPAStudy*> m_openStudies;
    ConfigStore m_settings;
    // The patient added last, until its study is created: that study shares its id.
    int m_pendingPatientId = 0;
};
