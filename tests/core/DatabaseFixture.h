#pragma once

// What the database suites share: paths in the test's data folder, the indexes walked, a study made
// the way the program makes one, and a study file to damage.

#include "core/DataFileReader.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "core/StudyFileFormat.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <random>

#include <csignal>
#include <functional>
#include <set>

#include <sys/resource.h>

using zuvo::test::readFileBytes;
using zuvo::test::writeFileBytes;
using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

inline QString dataFile(const QString& name)
{
    return dataFolderPath() + name;
}

inline bool exists(const QString& name)
{
    return QFileInfo::exists(dataFile(name));
}

// An index walked with its cursor.
template <typename Row>
std::vector<Row> walk(TMAPADatabase& db, bool (TMAPADatabase::*first)(Row&), bool (TMAPADatabase::*next)(Row&))
{
    std::vector<Row> rows;
    Row row;
    for (bool ok = (db.*first)(row); ok; ok = (db.*next)(row))
        rows.push_back(row);
    return rows;
}

inline std::vector<StudyData> studyRows(TMAPADatabase& db)
{
    return walk(db, &TMAPADatabase::firstStudy, &TMAPADatabase::nextStudy);
}

template <typename Row>
std::vector<int> idsOf(const std::vector<Row>& rows)
{
    std::vector<int> ids;
    for (const Row& row : rows)
        ids.push_back(row.id);
    return ids;
}

inline std::vector<int> studyIds(TMAPADatabase& db)
{
    return idsOf(studyRows(db));
}

inline std::vector<int> patientIds(TMAPADatabase& db)
{
    return idsOf(walk(db, &TMAPADatabase::firstPatient, &TMAPADatabase::nextPatient));
}

inline TRawFileSignal<signed char>* threeReadings()
{
    auto* signal = new TRawFileSignal<signed char>();
    const int values[3][3] = {{128, 84, 72}, {135, 90, 80}, {118, 76, 65}};
    // Across midnight, so that the dates of the readings matter.
    const TDateTime times[3] = {EncodeDate(2024, 3, 12) + EncodeTime(23, 45, 0, 0), EncodeDate(2024, 3, 13),
                                EncodeDate(2024, 3, 13) + EncodeTime(0, 15, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        TSignal::dataStruct d;
        d.id = i + 1;
        d.PS = d.PS_ADQ = values[i][0];
        d.PD = d.PD_ADQ = values[i][1];
        d.FC = d.FC_ADQ = values[i][2];
        d.time = times[i];
        d.mode = i == 1 ? 5 : 0;
        d.note = i == 0 ? QStringLiteral("caf\xE9") : QString();
        d.computeDerived();
        signal->data.push_back(d);
    }
    return signal;
}

// The new-study road: the patient and the study with status 0, set acquired and saved; a first save
// that fails takes the study back, as the new-study command does.
inline TMAPAStudy* newStudy(TMAPADatabase& db, const std::string& surname, PatientData* patientOut = nullptr)
{
    PatientData patient;
    patient.name = "Jos\xE9";
    patient.surname = surname;
    patient.gender = "Masculino";
    patient.birthDate = "07/12/1960";
    patient.city = "C\xF3rdoba";
    StudyData data;
    data.studyDateTime = "20240312093000";
    data.recordingDateTime = "20240312094500";
    data.sleepTime = "23:00";
    data.sleepFrec = "00:30";
    data.wakeupTime = "07:00";
    data.wakeupFrec = "00:15";
    data.specialTimeInit = "00:00";
    data.specialTimeEnd = "00:00";
    data.specialFrec = "00:00";
    data.asleepPD = "80";
    data.asleepPS = "120";
    data.awakePD = "90";
    data.awakePS = "140";
    data.patientAge = "63";
    data.doctorName = "Dra. N\xFA\xF1" "ez";
    data.conclusions = "Patr\xF3n dipper.\nSin hallazgos.";
    data.buttonEnabled = "1";
    data.displayEnabled = "0";
    TMAPAStudy* study = db.createStudy(data, patient, threeReadings());
    if (patientOut)
        *patientOut = patient;
    study->setStatus(1);
    try {
        db.saveStudy(study);
    } catch (...) {
        db.closeStudy(study);
        throw;
    }
    return study;
}

// A study file as the system writes it, to be damaged by the tests.
inline QByteArray studyFileBytes(int id, const char* surname)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                          "<mapaStudy version=\"1\" id=\"%1\" patientId=\"%1\">"
                          "<study id=\"%1\"><patientId>%1</patientId><status>ACQUIRED_STUDY</status>"
                          "<studyDateTime>20240101080000</studyDateTime><doctorName>Dr. %2</doctorName></study>"
                          "<patient id=\"%1\"><name>Ana</name><surname>%2</surname></patient>"
                          "<protocol id=\"1\"><sleepTime>23:00</sleepTime><wakeupTime>07:00</wakeupTime>"
                          "<buttonEnabled>1</buttonEnabled></protocol>"
                          "<resultSet><event id=\"1\" modo=\"0\"><date>2024/01/01</date><time>08:00</time>"
                          "<ps>120</ps><pd>80</pd><fc>70</fc></event></resultSet></mapaStudy>\n")
        .arg(id)
        .arg(QLatin1String(surname))
        .toLatin1();
}
