#pragma once

#include "core/AuxTables.h"
#include "core/HeadingTable.h"
#include "core/StoredValues.h"

#include <QStringList>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TMAPAStudy;
class TSignal;

// The program's single store of patients and studies. Failures reach the caller as the system's
// exceptions (parser, conversion, file errors); the database never shows a message.
class TMAPADatabase {
public:
    // One row of the study index. Texts are Latin-1; each holds at most its width - 1 characters
    // (the widths of the stored forms, terminator included). The protocol fields and the two recorder
    // settings are not part of the index file: they are meaningful only while a study is created or
    // saved.
    struct StudyData {
        static constexpr std::size_t DateTimeWidth = 16;   // "yyyymmddhhnnss"
        static constexpr std::size_t TimeWidth = 6;        // "HH:nn"
        static constexpr std::size_t LimitWidth = 4;       // decimal mmHg
        static constexpr std::size_t FigureWidth = 10;     // age, weight, height
        static constexpr std::size_t NameWidth = 50;
        static constexpr std::size_t TextWidth = 100;
        static constexpr std::size_t ConclusionsWidth = 4000;
        static constexpr std::size_t SettingWidth = 2;     // one character

        int id = 0;
        int patientId = 0;
        int status = 0;                 // 0 new, 1 acquired, 2 processed
        std::string studyDateTime;
        std::string recordingDateTime;
        std::string sleepTime, sleepFrec, wakeupTime, wakeupFrec, specialTimeInit, specialTimeEnd, specialFrec;
        std::string asleepPD, asleepPS, awakePD, awakePS;
        std::string patientAge, patientWeight, patientHeight;
        std::string institutionName, doctorName, referringDoctorName;
        std::string treatment, indication, comments;
        std::string conclusions;
        std::string buttonEnabled, displayEnabled;

        // Cuts every text to its width - 1 characters.
        void fitToWidths();
        bool operator==(const StudyData&) const = default;
    };

    // One row of the patient index; same text rule.
    struct PatientData {
        static constexpr std::size_t NameWidth = 50;
        static constexpr std::size_t GenderWidth = 10;
        static constexpr std::size_t DateWidth = 16;        // the user's short date format

        int id = 0;
        std::string name, surname;
        std::string gender;
        std::string birthDate;
        std::string personID, hospitalID, socialSecurity, address, city, state, phoneNumber;

        void fitToWidths();
        bool operator==(const PatientData&) const = default;
    };

    virtual ~TMAPADatabase() = default;
    TMAPADatabase(const TMAPADatabase&) = delete;
    TMAPADatabase& operator=(const TMAPADatabase&) = delete;

    // Gives data.id, data.patientId and patient.id the next id and makes the study with that new
    // patient, listed as open: a new patient and the study made for it are one change, listed by the
    // study's first save. The study takes the signal over.
    virtual TMAPAStudy* createStudy(StudyData& data, PatientData& patient, TSignal* signal) = 0;
    // Null when no index row has the id; throws when the study file cannot be read.
    virtual TMAPAStudy* openStudy(int id) = 0;
    virtual void saveStudy(TMAPAStudy* study) = 0;
    // Destroys the study with its signal and report data; nothing for a study that is not open.
    virtual void closeStudy(TMAPAStudy* study) = 0;
    // Refused without a word while the study is open.
    virtual void deleteStudy(int id) = 0;
    virtual bool isStudyOpen(int id) = 0;
    // "Restablecer datos": both indexes rebuilt from the study files.
    virtual void rebuildIndexes() = 0;
    // Writes the new id into the record.
    virtual void addPatient(PatientData& patient) = 0;
    virtual void updatePatient(const PatientData& patient) = 0;
    virtual void deletePatient(int id) = 0;
    // Empties out (id 0, empty texts) and answers false when no row has the id.
    virtual bool findPatient(int id, PatientData& out) = 0;
    // Cursor walks over the indexes, in index order.
    virtual bool firstStudy(StudyData& out) = 0;
    virtual bool nextStudy(StudyData& out) = 0;
    virtual bool firstPatient(PatientData& out) = 0;
    virtual bool nextPatient(PatientData& out) = 0;
    // The order of day and month that the patients' birth dates an earlier version wrote in its
    // user's short date format prove (stored::DateOrderEvidence): the order to read such an old date
    // in, when either order makes one. Unproven when nothing proves it.
    virtual stored::DateOrder oldDateOrder() { return stored::DateOrder::Unproven; }

    // Report headings, edited in place and then saved.
    std::vector<HeadingData>& getHeadings() { return m_headings.getHeadings(); }
    // Rewrites "HEADINGS" from getHeadings().
    void saveHeadingTable() { m_headings.saveHeadingTable(); }
    // The auxiliary word lists, edited in place and then saved (the study-data dialog's).
    AuxTables& auxTables() { return m_auxTables; }

    // The configuration store (texts in UTF-8).
    // The stored text, or the default when it is missing or empty.
    virtual void readConfigString(const std::string& key, std::string& out) = 0;
    // 0.0 when missing; throws ERegistryException for a value that is not a number.
    virtual void readConfigFloat(const std::string& key, double& out) = 0;
    virtual void writeConfigString(const std::string& key, const std::string& value) = 0;
    virtual void writeConfigFloat(const std::string& key, double value) = 0;

    // Study archives and the folder import. ids are decimal texts; importStudiesFromArchive answers the
    // new id of the last study brought in (0 when none); pattern is a folder, "/" and a file mask.
    virtual void exportStudiesToArchive(const QStringList& ids, const QString& archivePath) = 0;
    virtual int importStudiesFromArchive(const QString& archivePath) = 0;
    virtual void importStudyFiles(const QString& pattern) = 0;

    // The data folder, without a final "/": the study files, the indexes, the headings, the word
    // lists and the phrase files live there.
    virtual const QString& rootPath() const = 0;
    // The file of study id with that extension ("mapa" the study, "report" its report settings):
    // "<data folder>/%08d.<extension>".
    virtual QString studyFilePath(int id, const QString& extension) const = 0;

    // What the database did on its own that the user must hear of (an index that could not be read
    // and was rebuilt), in the interface language, oldest first; taking them empties the list. The
    // windows show them once the command that led to them is done.
    QStringList takeNotices() { return std::exchange(m_notices, QStringList()); }

protected:
    // dataFolder: where "HEADINGS" and "AUXTABLES" live.
    explicit TMAPADatabase(const QString& dataFolder) : m_headings(dataFolder), m_auxTables(dataFolder) {}

    void addNotice(const QString& text) { m_notices.push_back(text); }

    HeadingTable m_headings;
    AuxTables m_auxTables;

private:
    QStringList m_notices;
};

// The program's one database, made by the main window and never destroyed.
extern TMAPADatabase* MAPADatabase;
