#include "bench/DataFolderFixture.h"

#include "core/RawFileMAPADatabase.h"
#include "core/StudyFileFormat.h"
#include "platform/core/DateTime.h"
#include "platform/core/Folders.h"
#include "platform/core/Xml.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

TemporaryHome::TemporaryHome()
{
    setenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit().constData(), 1);
}

void xmllintNoout(const QStringList& files)
{
    std::vector<QByteArray> names;
    for (const QString& file : files)
        names.push_back(file.toLocal8Bit());
    std::vector<char*> argv = {const_cast<char*>("xmllint"), const_cast<char*>("--noout")};
    for (QByteArray& name : names)
        argv.push_back(name.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

TMAPADatabase::StudyData sampleStudy(int id)
{
    TMAPADatabase::StudyData d;
    d.id = d.patientId = id;
    d.status = 1;
    d.studyDateTime = "20240312093000";
    d.recordingDateTime = "20240312094500";
    d.sleepTime = "23:00";
    d.wakeupTime = "07:00";
    d.asleepPD = "80";
    d.asleepPS = "120";
    d.awakePD = "90";
    d.awakePS = "140";
    d.patientAge = "63";
    d.patientWeight = "78.5";
    d.patientHeight = "1.72";
    d.institutionName = "Hospital Central";
    d.doctorName = "Dra. Mar\xED" "a N\xFA\xF1" "ez";
    d.referringDoctorName = "Dr. Juan G\xF3mez";
    d.indication = "Control de hipertensi\xF3n";
    d.conclusions = std::string(400, 'c');
    d.buttonEnabled = "1";
    d.displayEnabled = "1";
    return d;
}

TMAPADatabase::PatientData samplePatient(int id)
{
    TMAPADatabase::PatientData p;
    p.id = id;
    p.name = "Jos\xE9";
    p.surname = "P\xE9rez " + std::to_string(id);
    p.gender = "Masculino";
    p.birthDate = "07/12/1960";
    p.personID = std::to_string(20000000 + id);
    p.address = "Av. Siempreviva 742";
    p.city = "C\xF3rdoba";
    p.phoneNumber = "351 555 0000";
    return p;
}

namespace {

QByteArray handEdited(QByteArray bytes, const char* rowName)
{
    bytes.replace("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                  "<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?>\n<!-- copia editada -->\n"
                  "<?editor guardado?>");
    const QByteArray row = QByteArray("<") + rowName + ' ';
    bytes.replace(row, "<!-- fila -->\n\t" + row);
    for (const char* empty : {"<treatment></treatment>", "<treatment/>", "<comments></comments>", "<comments/>",
                              "<state></state>", "<state/>", "<hospitalID></hospitalID>", "<hospitalID/>"}) {
        QByteArray blank(empty);
        const qsizetype close = blank.indexOf('>');
        const QByteArray name = blank.mid(1, close - 1).replace("/", "");
        bytes.replace(empty, "<" + name + ">  \t </" + name + ">");
    }
    return bytes;
}

void writeIndex(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

void writeIndexes(int count, IndexShape shape)
{
    ensureDataFolder();
    const QString root = dataFolderPath();
    XmlWriter studies;
    studies.startElement(QStringLiteral("studyTable"));
    studies.attribute(QStringLiteral("version"), QStringLiteral("1"));
    XmlWriter patients;
    patients.startElement(QStringLiteral("patientTable"));
    patients.attribute(QStringLiteral("version"), QStringLiteral("1"));
    for (int id = 1; id <= count; ++id) {
        writeStudyElement(studies, sampleStudy(id));
        writePatientElement(patients, samplePatient(id));
    }
    QByteArray studyBytes = studies.toBytes();
    QByteArray patientBytes = patients.toBytes();
    if (shape == IndexShape::HandEdited) {
        studyBytes = handEdited(studyBytes, "study");
        patientBytes = handEdited(patientBytes, "patient");
    }
    writeIndex(root + QStringLiteral("STUDIES"), studyBytes);
    writeIndex(root + QStringLiteral("PATIENTS"), patientBytes);
}

qint64 indexFileBytes()
{
    const QString root = dataFolderPath();
    return QFileInfo(root + QStringLiteral("STUDIES")).size() + QFileInfo(root + QStringLiteral("PATIENTS")).size();
}

void readIndexes(TMAPADatabase& database)
{
    TMAPADatabase::StudyData study;
    database.firstStudy(study);
    TMAPADatabase::PatientData patient;
    database.firstPatient(patient);
}

TRawFileSignal<signed char>* dayOfReadings()
{
    auto* signal = new TRawFileSignal<signed char>();
    for (int i = 0; i < 96; ++i) {
        TSignal::dataStruct d;
        d.id = i + 1;
        d.PS = d.PS_ADQ = 120 + i % 20;
        d.PD = d.PD_ADQ = 80 + i % 10;
        d.FC = d.FC_ADQ = 70;
        d.time = EncodeDate(2024, 3, 12) + (9 * 60 + 45 + 15 * i) / 1440.0;
        d.computeDerived();
        signal->data.push_back(d);
    }
    return signal;
}

} // namespace bench
