/*
 * Checks the file-based study database end to end in its data folder: creating the folder, saving
 * and reopening studies, deletion, handing out ids, damaged or hand-edited index files, a folder
 * lock, and crash safety. Helpers at the top walk the study and patient indexes through the
 * database's first/next cursor pairs, and build a patient, a study and a three-reading signal
 * through the same calls the program makes for a new study. The streaming readers for index tables
 * and study files are compared with a DOM parse of the same bytes, on fixed and random documents.
 * Crash tests run a change in a child process killed after a chosen number of saved files, then
 * check what a restart finds.
 */
#include "core/IndexTableReader.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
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
#include <optional>
#include <random>

#include <csignal>
#include <functional>
#include <set>

#include <sys/resource.h>

using zuvo::test::readFileBytes;
using zuvo::test::writeFileBytes;
using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

namespace {

// Joins the name onto the folder path by plain concatenation, adding no separator, so it relies on
// dataFolderPath() ending in one; it is also given subpaths such as "temp/...".
QString dataFile(const QString& name)
{
    return dataFolderPath() + name;
}

bool exists(const QString& name)
{
    // QFileInfo::exists is also true for a folder of that name, which the tests that put a folder
    // where an index file belongs rely on when they restore it.
    return QFileInfo::exists(dataFile(name));
}

// An index walked with its cursor.
template <typename Row>
std::vector<Row> walk(TMAPADatabase& db, bool (TMAPADatabase::*first)(Row&), bool (TMAPADatabase::*next)(Row&))
{
    // One Row object is filled by each cursor call and copied into the vector, so the result keeps
    // the cursor's order; an empty index gives an empty vector because first returns false at
    // once.
    std::vector<Row> rows;
    Row row;
    for (bool ok = (db.*first)(row); ok; ok = (db.*next)(row))
        rows.push_back(row);
    return rows;
}

std::vector<StudyData> studyRows(TMAPADatabase& db)
{
    // Rows come back in cursor order, which the listed-twice test shows is the order of the index
    // file, duplicates included.
    return walk(db, &TMAPADatabase::firstStudy, &TMAPADatabase::nextStudy);
}

template <typename Row>
std::vector<int> idsOf(const std::vector<Row>& rows)
{
    // Works for any row type with an int id member; used for both study and patient rows.
    std::vector<int> ids;
    for (const Row& row : rows)
        ids.push_back(row.id);
    return ids;
}

std::vector<int> studyIds(TMAPADatabase& db)
{
    return idsOf(studyRows(db));
}

std::vector<int> patientIds(TMAPADatabase& db)
{
    // The patient cursor is walked the same way as the study cursor.
    return idsOf(walk(db, &TMAPADatabase::firstPatient, &TMAPADatabase::nextPatient));
}

TRawFileSignal<signed char>* threeReadings()
{
    // The caller owns the returned signal.
    auto* signal = new TRawFileSignal<signed char>();
    // Each inner triple is PS, PD and FC of one reading; the acquired copies get the same values,
    // so a reload can compare both.
    const int values[3][3] = {{128, 84, 72}, {135, 90, 80}, {118, 76, 65}};
    // Across midnight, so that the dates of the readings matter.
    const TDateTime times[3] = {EncodeDate(2024, 3, 12) + EncodeTime(23, 45, 0, 0), EncodeDate(2024, 3, 13),
                                EncodeDate(2024, 3, 13) + EncodeTime(0, 15, 0, 0)};
    // Ids run 1 to 3, matching the event ids the study file is expected to carry.
    for (int i = 0; i < 3; ++i) {
        TSignal::dataStruct d;
        d.id = i + 1;
        d.PS = d.PS_ADQ = values[i][0];
        d.PD = d.PD_ADQ = values[i][1];
        d.FC = d.FC_ADQ = values[i][2];
        d.time = times[i];
        // Only the second reading has a nonzero mode, so a save that drops or shifts modes shows
        // up in the Modo channel.
        d.mode = i == 1 ? 5 : 0;
        // Only the first reading has a note, holding a byte above 0x7F, so a save must keep
        // Latin-1 text; the other notes stay empty.
        d.note = i == 0 ? QStringLiteral("caf\xE9") : QString();
        // Called before the reading is stored so its derived fields are set and can be compared
        // with those of the reloaded signal.
        d.computeDerived();
        signal->data.push_back(d);
    }
    return signal;
}

// The new-study road: the patient first, then the study with status 0, set acquired and saved.
TMAPAStudy* newStudy(TMAPADatabase& db, const std::string& surname, PatientData* patientOut = nullptr)
{
    // The patient is added before the study, so addPatient gives it an id before createStudy runs.
    PatientData patient;
    patient.name = "Jos\xE9";
    patient.surname = surname;
    patient.gender = "Masculino";
    patient.birthDate = "07/12/1960";
    patient.city = "C\xF3rdoba";
    // addPatient sets patient.id; the first test expects it to be 1 in a fresh folder, the same id
    // the study then gets.
    db.addPatient(patient);
    // Copied after addPatient so the caller sees the id it was given.
    if (patientOut)
        *patientOut = patient;

    StudyData data;
    // Date-times are written as 14-digit text with no separators, and compared as text after a
    // reload.
    data.studyDateTime = "20240312093000";
    data.recordingDateTime = "20240312094500";
    data.sleepTime = "23:00";
    data.sleepFrec = "00:30";
    data.wakeupTime = "07:00";
    data.wakeupFrec = "00:15";
    data.specialTimeInit = "00:00";
    data.specialTimeEnd = "00:00";
    data.specialFrec = "00:00";
    // The pressure limits are texts; each of these lies between 40 and 300, so readPressureLimit
    // accepts them and no replacement is recorded.
    data.asleepPD = "80";
    data.asleepPS = "120";
    data.awakePD = "90";
    data.awakePS = "140";
    data.patientAge = "63";
    data.doctorName = "Dra. N\xFA\xF1" "ez";
    data.conclusions = "Patr\xF3n dipper.\nSin hallazgos.";
    // Recorder settings given as "1" and "0", so a save that swaps or drops either one is caught.
    data.buttonEnabled = "1";
    data.displayEnabled = "0";
    // The study is created with status 0 (per the comment above) and owns nothing the caller must
    // free here; setStatus(1) then marks it acquired, which the first test finds written as
    // ACQUIRED_STUDY.
    TMAPAStudy* study = db.createStudy(data, threeReadings());
    study->setStatus(1);
    // Saving rewrites the study file and the index row with the new status.
    db.saveStudy(study);
    // The study stays open; each caller closes it or keeps it to check isStudyOpen.
    return study;
}

// A study file as the system writes it, to be damaged by the tests.
QByteArray studyFileBytes(int id, const char* surname)
{
    // QString::arg replaces every %1 with the id, so the root, patientId attribute, study element,
    // patientId element and patient element all carry it; tests that put this text under another
    // file name, or edit the root's id, check which id the database trusts. The surname is passed
    // as Latin-1 and the result is encoded back to Latin-1 to match the declaration. The single
    // event has a valid date, time and three values, so an unedited file opens with one reading.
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

} // namespace

TEST(Database, FreshFolderFirstPatientAndStudyShareIdOne)
{
    // The folder must not exist before the first database: the next two lines then show the
    // constructor creates it and writes both empty indexes.
    ASSERT_FALSE(QFileInfo::exists(dataFolderPath()));
    TRawFileMAPADatabase db;
    EXPECT_TRUE(QFileInfo(dataFolderPath()).isDir());
    EXPECT_TRUE(studyIds(db).empty());
    EXPECT_TRUE(readFileBytes(dataFile("STUDIES")).contains("<studyTable version=\"1\"/>"));
    EXPECT_TRUE(readFileBytes(dataFile("PATIENTS")).contains("<patientTable version=\"1\"/>"));

    PatientData patient;
    // The shared id 1 shows the patient and the study take the same id on the new-study road in an
    // empty folder.
    TMAPAStudy* study = newStudy(db, "P\xE9rez", &patient);
    EXPECT_EQ(patient.id, 1);
    EXPECT_EQ(study->getId(), 1);
    EXPECT_EQ(study->getPatientId(), 1);
    EXPECT_EQ(study->getProperty("patient/surname"), "P\xE9rez");
    // A study is open from its creation until closeStudy.
    EXPECT_TRUE(db.isStudyOpen(1));
    // The report file starts as an empty MAPAReport element with the same Latin-1 declaration as
    // the other files.
    EXPECT_EQ(readFileBytes(dataFile("00000001.report")),
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<MAPAReport/>\n"));

    const QByteArray studyFile = readFileBytes(dataFile("00000001.mapa"));
    // Pieces listed in the order they must appear: the patient block before the study block, then
    // the protocol, then the readings.
    const QList<QByteArray> order = {"<mapaStudy version=\"1\" id=\"1\" patientId=\"1\">", "<patient id=\"1\">",
                                     "<surname>P\xE9rez</surname>", "<study id=\"1\">", "<patientId>1</patientId>",
                                     "<status>ACQUIRED_STUDY</status>", "<studyDateTime>20240312093000</studyDateTime>",
                                     "<protocol id=\"1\">", "<sleepTime>23:00</sleepTime>",
                                     "<buttonEnabled>1</buttonEnabled>", "<resultSet>", "<event id=\"1\" modo=\"0\">"};
    // at holds the start of the last piece found; each piece is searched from there, so it may
    // begin at the same place but never before. A missing piece gives -1, which fails the check,
    // and max keeps at from moving back so the later pieces are still checked in order.
    qsizetype at = 0;
    for (const QByteArray& piece : order) {
        const qsizetype found = studyFile.indexOf(piece, at);
        EXPECT_GE(found, at) << piece.constData() << "\n" << studyFile.constData();
        at = std::max(found, at);
    }
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    EXPECT_TRUE(studies.contains("<studyTable version=\"1\">"));
    EXPECT_TRUE(studies.contains("<doctorName>Dra. N\xFA\xF1" "ez</doctorName>"));
    // The index keeps study texts such as the doctor's name but none of the protocol's fields.
    EXPECT_FALSE(studies.contains("sleepTime")) << "the index holds no protocol";
    db.closeStudy(study);
    EXPECT_FALSE(db.isStudyOpen(1));
}

TEST(Database, SavedStudyOpensWithItsTextsProtocolReadingsAndSettings)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        // An option saved to the report file must come back through getReportData() of a study
        // opened by another database.
        study->getReportData()->setOption("printExcluded", "true");
        study->getReportData()->save();
        db.closeStudy(study);
    }
    TRawFileMAPADatabase db;
    TMAPAStudy* study = db.openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getStatus(), 1);
    EXPECT_EQ(study->getStudyDateTime(), "20240312093000");
    EXPECT_EQ(study->getRecordingDateTime(), "20240312094500");
    EXPECT_EQ(study->getSleepTime(), "23:00");
    EXPECT_EQ(study->getWakeupFrec(), "00:15");
    EXPECT_EQ(study->getAwakePS(), "140");
    EXPECT_EQ(study->getAsleepPD(), "80");
    EXPECT_EQ(study->getProperty("patient/name"), "Jos\xE9");
    EXPECT_EQ(study->getProperty("patient/city"), "C\xF3rdoba");
    // The patient's age, given as a study field on creation, is read back as a patient property.
    EXPECT_EQ(study->getProperty("patient/age"), "63");
    EXPECT_EQ(study->getProperty("doctorName"), "Dra. N\xFA\xF1" "ez");
    EXPECT_EQ(study->getProperty("conclusions"), "Patr\xF3n dipper.\nSin hallazgos.");
    EXPECT_EQ(study->getProperty("buttonEnabled"), "1");
    EXPECT_EQ(study->getProperty("displayEnabled"), "0");
    EXPECT_EQ(study->getReportData()->getOption("printExcluded"), "true");

    // A fresh copy of the same readings to compare against, freed at the end of the test.
    const std::unique_ptr<TRawFileSignal<signed char>> expected(threeReadings());
    ASSERT_EQ(study->getSignal()->size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Measured, derived and flag channels are all compared for each reading, so a channel lost
        // or shifted by the save shows which one it is.
        for (const char* channel : {"PS", "PD", "FC", "PAM", "Modo", "Rejected"})
            EXPECT_EQ(study->getSignal()->getValue(channel, i), expected->getValue(channel, i)) << channel << i;
        // Times are doubles after a text round trip, so they are compared within a tolerance
        // instead of exactly.
        EXPECT_NEAR(study->getSignal()->getTime(i), expected->getTime(i), 1e-6);
    }
    // The note keeps its Latin-1 byte after the save and reload.
    EXPECT_EQ(study->getSignal()->getText("Note", 0), "caf\xE9");

    // Saved again, the recorder settings and the readings survive another round.
    study->setProperty("doctorName", "Dr. Otro");
    // A second save from an opened study must keep the settings and readings it read, not only
    // those set on creation.
    db.saveStudy(study);
    db.closeStudy(study);
    study = db.openStudy(1);
    EXPECT_EQ(study->getProperty("buttonEnabled"), "1");
    EXPECT_EQ(study->getProperty("displayEnabled"), "0");
    EXPECT_EQ(study->getProperty("doctorName"), "Dr. Otro");
    EXPECT_EQ(study->getSignal()->size(), 3);
    // The same study may be opened twice; each copy is listed until closed.
    TMAPAStudy* second = db.openStudy(1);
    db.closeStudy(study);
    EXPECT_TRUE(db.isStudyOpen(1));
    db.closeStudy(second);
    EXPECT_FALSE(db.isStudyOpen(1));
    db.closeStudy(second); // no longer open: nothing happens
    // An id with no index row and no file gives nullptr rather than an exception.
    EXPECT_EQ(db.openStudy(99), nullptr);
}

TEST(Database, LimitsOfAStudyFileThatAreNoNumberOpenAsTheDefaultsNeverAsZero)
{
    {
        // Saved with limits that are no pressure value, so the reopened study must replace them.
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        // As an earlier version kept what was typed one Tab too far, and what it cut.
        study->setAwakePS("HC-");
        // An exponent form is refused by readPressureLimit even though it denotes a number.
        study->setAwakePD("1e5");
        study->setAsleepPS("39");
        // A leading blank is allowed, so this limit is kept and comes back as "75".
        study->setAsleepPD(" 75");
        db.saveStudy(study);
        db.closeStudy(study);
    }
    TRawFileMAPADatabase db;
    // The clinic's default where it is a limit, the program's otherwise.
    db.writeConfigString("acquisition/AwakePD", "95");
    db.writeConfigString("acquisition/AsleepPS", "alto");
    TMAPAStudy* study = db.openStudy(1);
    ASSERT_NE(study, nullptr);
    // No configuration value was written for the awake systolic limit, so the replacement does not
    // come from the configuration.
    EXPECT_EQ(study->getAwakePS(), "140");
    EXPECT_EQ(study->getAwakePD(), "95");
    EXPECT_EQ(study->getAsleepPS(), "120");
    EXPECT_EQ(study->getAsleepPD(), "75");
    // Three replacements, in the order awakePS, awakePD, asleepPS: the text " 75" reads as a limit
    // and so is not listed, and each entry keeps the stored text and the value used.
    ASSERT_EQ(study->replacedLimits.size(), 3U);
    EXPECT_EQ(study->replacedLimits[0].field, "awakePS");
    EXPECT_EQ(study->replacedLimits[0].stored, "HC-");
    EXPECT_EQ(study->replacedLimits[0].used, "140");
    EXPECT_EQ(study->replacedLimits[2].stored, "39");
    db.closeStudy(study);

    // Text and the limit readPressureLimit must give for it, nullopt meaning no limit.
    struct Case {
        const char* text;
        std::optional<int> limit;
    };
    // The accepted range is 40 to 300 inclusive, shown by 39 and 301 failing; blanks around the
    // number are allowed but not inside it, and a sign, an exponent, an empty text or a value too
    // large for an int all fail.
    for (const Case& c : {Case{"140", 140}, Case{" 40", 40}, Case{"300 ", 300}, Case{"39", std::nullopt},
                          Case{"301", std::nullopt}, Case{"", std::nullopt}, Case{"HC-", std::nullopt},
                          Case{"1e5", std::nullopt}, Case{"12 0", std::nullopt}, Case{"-140", std::nullopt},
                          Case{"99999999999", std::nullopt}})
        EXPECT_EQ(readPressureLimit(c.text), c.limit) << c.text;
}

TEST(Database, SaveCutsTextsToTheirFieldsAndTrimsAllButTimes)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        // On save each text is cut to its field's length and trimmed: a 15-character gender comes
        // back as its first 9 characters, 5000 characters of conclusions as 3999, and 60 digits of
        // personID as 49.
        study->setProperty("patient/gender", "Masculino largo");
        study->setProperty("conclusions", std::string(5000, 'c'));
        study->setProperty("patient/personID", std::string(60, '7'));
        study->setProperty("institutionName", "  Hospital  \t");
        // Trimming removes a trailing CR LF as well as blanks.
        study->setProperty("patient/surname", " G\xF3mez\r\n");
        // Protocol times are the one kind of text saved without trimming.
        study->setSleepTime(" 8:00");
        db.saveStudy(study);
        db.closeStudy(study);
    }

    // A new database after the block reads what was written, not what the first one still held in
    // memory.
    TRawFileMAPADatabase reloaded;
    PatientData patient;
    // The patient row is looked up by id 1, the id newStudy gave the patient in an empty folder.
    ASSERT_TRUE(reloaded.findPatient(1, patient));
    EXPECT_EQ(patient.gender, "Masculino") << "gender keeps 9 characters";
    EXPECT_EQ(patient.personID, std::string(49, '7'));
    EXPECT_EQ(patient.surname, "G\xF3mez");
    StudyData row;
    ASSERT_TRUE(reloaded.firstStudy(row));
    EXPECT_EQ(row.conclusions, std::string(3999, 'c'));
    EXPECT_EQ(row.institutionName, "Hospital");
    TMAPAStudy* study = reloaded.openStudy(1);
    // Opening reads the protocol time back with its leading blank.
    EXPECT_EQ(study->getSleepTime(), " 8:00") << "protocol times are stored as they are";
}

TEST(Database, DeleteRemovesOnlyThatStudysFilesAndIndexRow)
{
    TRawFileMAPADatabase db;
    // Seven studies and seven patients with ids 1 to 7, all closed at once.
    for (int i = 0; i < 7; ++i)
        db.closeStudy(newStudy(db, "Paciente"));
    // A file named with id 7 and another extension belongs to study 7 and is deleted with it.
    writeFileBytes(dataFile("00000007.extra"), "x");
    // A longer id starting with 7, and a name with nine digits, share the prefix but are not study
    // 7's files and must survive.
    writeFileBytes(dataFile("00000070.mapa"), "not ours");
    writeFileBytes(dataFile("000000071.report"), "not ours either");

    // Deleting an open study leaves it in place; the call does not throw, as the test would fail
    // if it did.
    TMAPAStudy* open = db.openStudy(7);
    db.deleteStudy(7);
    EXPECT_TRUE(exists("00000007.mapa")) << "an open study is not deleted";
    db.closeStudy(open);

    // Once closed, the same call deletes every file named by id 7 and its index row.
    db.deleteStudy(7);
    EXPECT_FALSE(exists("00000007.mapa"));
    EXPECT_FALSE(exists("00000007.report"));
    EXPECT_FALSE(exists("00000007.extra"));
    EXPECT_TRUE(exists("00000070.mapa"));
    EXPECT_TRUE(exists("000000071.report"));
    EXPECT_TRUE(exists("00000006.mapa"));
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Only the study row goes; the patient row is removed by deletePatient alone.
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "the patient row stays";
    EXPECT_FALSE(readFileBytes(dataFile("STUDIES")).contains("<study id=\"7\">"));
}

// An index from before each id was listed once may list a study twice; both rows open the one file
// named by the id. Deleting the study deletes that file: no row may stay listed without it.
TEST(Database, DeletingAStudyListedTwiceUnlistsBothRows)
{
    // No database has run yet, so the folder must be made before the index is written by hand.
    QDir().mkpath(dataFolderPath());
    // Rows with no fields: only the id attributes matter, and id 2 is listed twice.
    writeFileBytes(dataFile("STUDIES"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                                        "<study id=\"1\"/><study id=\"2\"/><study id=\"3\"/><study id=\"2\"/>"
                                        "</studyTable>");
    for (int id : {1, 2, 3})
        writeFileBytes(dataFile(QString::asprintf("%08d.mapa", id)), studyFileBytes(id, "Uno"));
    TRawFileMAPADatabase db;
    // Both rows of id 2 are read, in file order.
    ASSERT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 2})) << "the index read before its file goes";

    // The index is set aside and replaced by a folder, so the rewrite that deleteStudy needs
    // fails.
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    QFile::remove(dataFile("STUDIES"));
    QDir().mkpath(dataFile("STUDIES"));
    // The failed rewrite throws EFCreateError.
    EXPECT_THROW(db.deleteStudy(2), EFCreateError);
    // Both rows of id 2 come back, in their old places.
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 2})) << "a failed rewrite puts every row back in place";
    QDir().rmdir(dataFile("STUDIES"));
    // The index is put back as it was before the successful delete.
    writeFileBytes(dataFile("STUDIES"), studies);

    // Deleting id 2 now drops both rows and the one file they shared.
    db.deleteStudy(2);
    EXPECT_FALSE(exists("00000002.mapa"));
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 3}));
}

TEST(Database, NewIdsNeverReuseAFileOrAPatientRow)
{
    TRawFileMAPADatabase db;
    // Three studies and three patients with ids 1 to 3.
    for (int i = 0; i < 3; ++i)
        db.closeStudy(newStudy(db, "Paciente"));

    db.deleteStudy(2);
    // Study 3 is still listed, so the next id is 4, not the freed 2.
    EXPECT_EQ(db.nextStudyId(), 4);
    db.deleteStudy(3);
    // Patient row 3 stays: a new study 3 would be shown with that patient's texts.
    EXPECT_EQ(db.nextStudyId(), 4);
    db.deletePatient(3);
    // Study 1 and patient rows 1 and 2 remain, so the largest used id is 2 and the next is 3.
    EXPECT_EQ(db.nextStudyId(), 3);

    // A file the index does not know still holds its id.
    writeFileBytes(dataFile("00000009.report"), "<MAPAReport/>");
    // The unlisted report file named 9 holds id 9, so the next is 10.
    EXPECT_EQ(db.nextStudyId(), 10);

    // A patient added on its own (the patient list) keeps its id; the next new study's patient and
    // study share the following one and the study shows its own patient.
    PatientData listed;
    listed.surname = "Listado";
    db.addPatient(listed);
    // A patient added by itself takes the next free id, 10.
    EXPECT_EQ(listed.id, 10);
    PatientData patient;
    TMAPAStudy* study = newStudy(db, "Nuevo", &patient);
    // The new-study road then gives 11 to both its patient and its study, skipping the listed
    // patient's 10.
    EXPECT_EQ(patient.id, 11);
    EXPECT_EQ(study->getId(), 11);
    // The study shows its own patient's texts, not those of patient 10.
    EXPECT_EQ(study->getProperty("patient/surname"), "Nuevo");
}

// An index row carrying the largest id leaves no next one: the program must refuse a new study rather
// than give one id (and its files) to two studies.
TEST(Database, NoNewIdIsGivenPastTheLargestOne)
{
    QDir().mkpath(dataFolderPath());
    // A file named by INT_MAX, the largest int, so no larger id can follow it.
    writeFileBytes(dataFile("2147483647.report"), "<MAPAReport/>");
    {
        // Scoped so this database lets go of the folder before the next one opens it.
        TRawFileMAPADatabase db;
        // nextStudyId throws rather than wrapping or reusing an id.
        EXPECT_THROW(db.nextStudyId(), EFCreateError) << "a file named by the largest id holds it too";
    }
    QFile::remove(dataFile("2147483647.report"));
    // The same limit reached through an index row instead of a file.
    writeFileBytes(dataFile("STUDIES"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                                        "<study id=\"2147483647\"/></studyTable>");
    TRawFileMAPADatabase db;
    PatientData patient;
    // A patient added alone also needs an id past the largest and fails the same way.
    EXPECT_THROW(db.addPatient(patient), EFCreateError);
    StudyData data;
    // createStudy throws before touching its signal, so a null one is enough here.
    EXPECT_THROW(db.createStudy(data, nullptr), EFCreateError);
    // The failed calls left no patient row behind.
    EXPECT_TRUE(patientIds(db).empty());
    EXPECT_EQ(studyIds(db), std::vector<int>{2147483647});
}

TEST(Database, DamagedStudyIndexIsKeptAndNothingIsOverwritten)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    // Cut at 200 bytes, the index is no longer well-formed.
    const QByteArray damaged = readFileBytes(dataFile("STUDIES")).left(200);
    writeFileBytes(dataFile("STUDIES"), damaged);
    const QByteArray study1 = readFileBytes(dataFile("00000001.mapa"));
    const QByteArray report1 = readFileBytes(dataFile("00000001.report"));

    TRawFileMAPADatabase db;
    // The damaged index loads with no rows and the database still opens.
    EXPECT_TRUE(studyIds(db).empty());
    // Reading the damaged index does not change the file.
    EXPECT_EQ(readFileBytes(dataFile("STUDIES")), damaged) << "untouched until the next rewrite";

    // Files 1 and 2 still hold their ids although the index lists none, so the new study gets 3
    // and nothing of studies 1 or 2 is overwritten.
    TMAPAStudy* study = newStudy(db, "Tres");
    EXPECT_EQ(study->getId(), 3);
    EXPECT_EQ(readFileBytes(dataFile("00000001.mapa")), study1);
    EXPECT_EQ(readFileBytes(dataFile("00000001.report")), report1);
    // The rewrite for the new study first copies the damaged bytes to STUDIES.damaged.
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), damaged);
    db.closeStudy(study);

    // Rebuilding lists every study file in the folder, 1 and 2 as well as the new 3.
    db.rebuildStudyTable();
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3}));
    StudyData row;
    db.firstStudy(row);
    // The rebuilt row takes status and texts from study file 1.
    EXPECT_EQ(row.status, 1);
    EXPECT_EQ(row.doctorName, "Dra. N\xFA\xF1" "ez");
    TMAPAStudy* first = db.openStudy(1);
    // The rebuilt row opens study 1 with its own patient.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getProperty("patient/surname"), "Uno");
}

// The indexes are read on their first use, not when the database starts: whichever operation comes
// first works on every row of the files, and a damaged index is kept aside before a first use that
// rewrites it.
TEST(Database, TheFirstOperationAfterStartWorksOnEveryRowOfTheIndexes)
{
    using Ids = std::vector<int>;
    // Each case is named, runs one first operation, and lists the study and patient ids a later
    // database must find.
    const struct {
        const char* name;
        std::function<void(TRawFileMAPADatabase&)> first;
        Ids studies;
        Ids patients;
    } cases[] = {
        {"addPatient", [](auto& db) { PatientData p; db.addPatient(p); }, {1, 2, 3}, {1, 2, 3, 4}},
        {"updatePatient",
         [](auto& db) {
             PatientData p;
             p.id = 2;
             p.surname = "Otro";
             db.updatePatient(p);
         },
         {1, 2, 3}, {1, 2, 3}},
        {"deletePatient", [](auto& db) { db.deletePatient(2); }, {1, 2, 3}, {1, 3}},
        {"new study", [](auto& db) { db.closeStudy(newStudy(db, "Cuatro")); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"deleteStudy", [](auto& db) { db.deleteStudy(2); }, {1, 3}, {1, 2, 3}},
        {"openStudy and saveStudy",
         [](auto& db) {
             TMAPAStudy* study = db.openStudy(2);
             ASSERT_NE(study, nullptr);
             db.saveStudy(study);
             db.closeStudy(study);
         },
         {1, 2, 3}, {1, 2, 3}},
        {"addImportedStudy",
         [](auto& db) {
             StudyData study;
             study.id = db.nextStudyId();
             PatientData patient;
             db.addImportedStudy(study, &patient);
         },
         {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"nextStudyId", [](auto& db) { EXPECT_EQ(db.nextStudyId(), 4); }, {1, 2, 3}, {1, 2, 3}},
        {"findPatient", [](auto& db) { PatientData p; EXPECT_TRUE(db.findPatient(3, p)); }, {1, 2, 3}, {1, 2, 3}},
        {"rebuildPatientTable", [](auto& db) { db.rebuildPatientTable(); }, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder with three studies and three patients.
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            for (const char* surname : {"Uno", "Dos", "Tres"})
                db.closeStudy(newStudy(db, surname));
        }
        {
            // A second database runs only the first operation, so its indexes are read by that
            // operation and by nothing before it.
            TRawFileMAPADatabase db;
            c.first(db);
        }
        // A third database reads the files the second left, so the check sees what was written,
        // not memory.
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyIds(db), c.studies);
        EXPECT_EQ(patientIds(db), c.patients);
    }

    // A damaged index whose first use rewrites it.
    const QByteArray damaged = readFileBytes(dataFile("STUDIES")).left(120);
    writeFileBytes(dataFile("STUDIES"), damaged);
    {
        TRawFileMAPADatabase db;
        // A new study is the first use and rewrites the study index.
        db.closeStudy(newStudy(db, "Cinco"));
    }
    // The damaged bytes were kept aside before the rewrite.
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), damaged);
}

// Every kind of unreadable index lets the program start with that index empty and keeps the file.
TEST(Database, AnyUnreadableIndexLoadsEmpty)
{
    // "ROW" stands for "study" in STUDIES and "patient" in PATIENTS.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not well-formed", "<table><ROW id=\"1\">"},
        {"id not a number", "<table><ROW id=\"1\"/><ROW id=\"x1\"/></table>"},
        {"row without id", "<table><ROW id=\"1\"/><ROW/></table>"},
        {"not text", QByteArray("\x00\x01\x02", 3)},
    };
    for (const auto& c : cases) {
        QDir(dataFolderPath()).removeRecursively();
        QDir().mkpath(dataFolderPath());
        // The same damage is given to both indexes, with the row element each one uses.
        const QByteArray studies = QByteArray(c.bytes).replace("ROW", "study");
        const QByteArray patients = QByteArray(c.bytes).replace("ROW", "patient");
        writeFileBytes(dataFile("STUDIES"), studies);
        writeFileBytes(dataFile("PATIENTS"), patients);
        TRawFileMAPADatabase db;
        EXPECT_TRUE(studyIds(db).empty()) << c.name;
        EXPECT_TRUE(patientIds(db).empty()) << c.name;
        PatientData patient;
        // Adding a patient rewrites PATIENTS only: its damaged copy is kept, and STUDIES, not
        // rewritten, keeps its damaged bytes.
        db.addPatient(patient);
        EXPECT_EQ(readFileBytes(dataFile("PATIENTS.damaged")), patients) << c.name;
        EXPECT_EQ(readFileBytes(dataFile("STUDIES")), studies) << c.name;
    }
}

TEST(Database, IndexReaderIgnoresWhatItDoesNotKnow)
{
    QDir().mkpath(dataFolderPath());
    // The root's name is not checked; unknown elements, comments and text between rows are
    // skipped.
    writeFileBytes(dataFile("STUDIES"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                   "<anyRoot><note>x</note><study id=\"4\"><patientId>9</patientId><status>PROCESSED_STUDY</status>"
                   "<extra><doctorName>Dr. Hondo</doctorName></extra><unknown/></study>"
                   "<!-- c --><study id=\"5\"><status>OTHER</status><conclusions>&#8364; y \xE9</conclusions></study>"
                   "</anyRoot>");
    // Patient index with one row; the study rows do not take their patient texts from it.
    writeFileBytes(dataFile("PATIENTS"), "<patientTable><patient id=\"4\"><name>Eva</name></patient></patientTable>");
    TRawFileMAPADatabase db;
    StudyData row;
    ASSERT_TRUE(db.firstStudy(row));
    EXPECT_EQ(row.id, 4);
    // The patientId element says 9, but the row's patientId is 4, its own id.
    EXPECT_EQ(row.patientId, 4);
    // PROCESSED_STUDY reads as status 2.
    EXPECT_EQ(row.status, 2);
    // A field nested inside an unknown element is still found.
    EXPECT_EQ(row.doctorName, "Dr. Hondo");
    ASSERT_TRUE(db.nextStudy(row));
    // An unknown status reads as 0.
    EXPECT_EQ(row.status, 0);
    // A character reference beyond Latin-1 becomes '?', while a Latin-1 byte is kept.
    EXPECT_EQ(row.conclusions, "? y \xE9");
    EXPECT_FALSE(db.nextStudy(row));

    // A status outside 0..2 is written without its element.
    TMAPAStudy* study = db.createStudy(row, nullptr);
    // Status 3 lies outside 0 to 2.
    study->setStatus(3);
    db.saveStudy(study);
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    // The row's patientId element is followed directly by studyDateTime, so the rewrite omitted
    // the status element; the four-space indent is how the index is written.
    EXPECT_TRUE(studies.contains("<study id=\"6\">\n    <patientId>6</patientId>\n    <studyDateTime"))
        << studies.constData();
}

TEST(Database, UnreadableStudyFilesFailToOpenAndAreSkippedByRebuilds)
{
    // One good file, and damaged versions of it; case k becomes the study with id k.
    const QByteArray good = studyFileBytes(1, "Bueno");
    const struct {
        const char* name;
        QByteArray bytes; // empty: no file
    } cases[] = {
        {"good", good},
        {"missing", {}},
        {"not well-formed", good.left(good.size() / 2)},
        {"no protocol", QByteArray(good).replace("<protocol id=\"1\">", "<protocolo>").replace("</protocol>", "</protocolo>")},
        {"no resultSet", QByteArray(good).replace("resultSet", "results")},
        {"bad number", QByteArray(good).replace("<ps>120</ps>", "<ps>12x</ps>")},
        {"bad date", QByteArray(good).replace("2024/01/01", "2024/13/45")},
        {"bad id", QByteArray(good).replace("<mapaStudy version=\"1\" id=\"1\"", "<mapaStudy version=\"1\" id=\"uno\"")},
    };
    QDir().mkpath(dataFolderPath());
    // The index lists all eight ids, each as an acquired study, file or no file.
    QByteArray index = "<studyTable version=\"1\">";
    for (int id = 1; id <= static_cast<int>(std::size(cases)); ++id) {
        index += "<study id=\"" + QByteArray::number(id) + "\"><status>ACQUIRED_STUDY</status></study>";
        const QByteArray& bytes = cases[id - 1].bytes;
        // The "missing" case writes no file.
        if (!bytes.isEmpty())
            writeFileBytes(dataFile(QStringLiteral("%1.mapa").arg(id, 8, 10, QLatin1Char('0'))),
                           QByteArray(bytes).replace("id=\"1\" patientId", "id=\"" + QByteArray::number(id) + "\" patientId"));
    }
    writeFileBytes(dataFile("STUDIES"), index + "</studyTable>");

    // With PATIENTS missing, the start rebuilds the patient rows from the files that parse and
    // carry a numeric root id: 1, 4, 5, 6 and 7. Unreadable readings do not keep a patient row
    // out.
    TRawFileMAPADatabase db; // PATIENTS is missing: rebuilt from the readable study files
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 4, 5, 6, 7}));
    PatientData patient;
    ASSERT_TRUE(db.findPatient(1, patient));
    EXPECT_EQ(patient.surname, "Bueno") << "a patient element after the study element reads the same";

    TMAPAStudy* ok = db.openStudy(1);
    ASSERT_NE(ok, nullptr);
    // The good file opens with its single event as one reading.
    EXPECT_EQ(ok->getSignal()->size(), 1);
    // The root's id is not read on opening: "bad id" only matters to the rebuilds.
    for (int id = 2; id < static_cast<int>(std::size(cases)); ++id) {
        // Each damaged file throws on opening and leaves nothing listed as open.
        EXPECT_THROW(db.openStudy(id), Exception) << cases[id - 1].name;
        EXPECT_FALSE(db.isStudyOpen(id)) << cases[id - 1].name;
    }

    // The rebuilt study index lists the same five ids as the rebuilt patient index.
    db.rebuildStudyTable();
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 4, 5, 6, 7}));
}

TEST(Database, InternalWalksLeaveTheCallersCursorsAlone)
{
    TRawFileMAPADatabase db;
    // Three studies and patients, so both cursors have somewhere to go after the first row.
    for (int i = 0; i < 3; ++i)
        db.closeStudy(newStudy(db, "Paciente"));
    StudyData row;
    PatientData patient;
    // Both cursors rest on id 1 before the database walks its own rows.
    ASSERT_TRUE(db.firstStudy(row));
    ASSERT_TRUE(db.firstPatient(patient));
    TMAPAStudy* study = db.openStudy(3);
    // Open, save, a new study and findPatient each walk the indexes internally.
    db.saveStudy(study);
    db.closeStudy(study);
    db.closeStudy(newStudy(db, "Otro"));
    db.findPatient(3, patient);
    ASSERT_TRUE(db.nextStudy(row));
    // nextStudy still moves from row 1 to row 2, so those walks used their own position.
    EXPECT_EQ(row.id, 2);
    ASSERT_TRUE(db.nextPatient(patient));
    EXPECT_EQ(patient.id, 2);
}

// A folder in the way of an index makes every rewrite of it fail, as a full disk would.
TEST(Database, FailedIndexRewriteRaisesAndChangesNothing)
{
    TRawFileMAPADatabase db;
    db.closeStudy(newStudy(db, "Uno"));
    // A folder in place of PATIENTS makes each rewrite of the patient index fail.
    QFile::remove(dataFile("PATIENTS"));
    QDir().mkpath(dataFile("PATIENTS"));

    PatientData patient;
    // The failed add throws EFCreateError and leaves the rows as they were.
    EXPECT_THROW(db.addPatient(patient), EFCreateError);
    EXPECT_EQ(patientIds(db), std::vector<int>{1});
    TMAPAStudy* study = db.openStudy(1);
    study->setProperty("patient/surname", "Otro");
    // Saving a study with a changed patient text must rewrite the patient index, so it throws too.
    EXPECT_THROW(db.saveStudy(study), EFCreateError);
    ASSERT_TRUE(db.findPatient(1, patient));
    // The row in memory keeps the old surname after the failed save.
    EXPECT_EQ(patient.surname, "Uno");
    db.closeStudy(study);

    QDir().rmdir(dataFile("PATIENTS"));
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    QFile::remove(dataFile("STUDIES"));
    QDir().mkpath(dataFile("STUDIES"));
    // A study index that cannot be rewritten makes deleteStudy throw, and the study stays listed.
    EXPECT_THROW(db.deleteStudy(1), EFCreateError);
    EXPECT_EQ(studyIds(db), std::vector<int>{1});
    // The study file survives the failed delete.
    EXPECT_TRUE(exists("00000001.mapa")) << "nothing is deleted when the index cannot be rewritten";
    QDir().rmdir(dataFile("STUDIES"));
    writeFileBytes(dataFile("STUDIES"), studies);
    // With the index back, the same delete goes through.
    db.deleteStudy(1);
    EXPECT_TRUE(studyIds(db).empty());
    EXPECT_FALSE(exists("00000001.mapa"));
}

// Rows that did not change are written back as they were read; they must read back the same.
TEST(Database, UnchangedRowsReadBackTheSameAfterARewrite)
{
    QDir().mkpath(dataFolderPath());
    // Rows holding references, an unknown element and conclusions longer than the field are
    // written back as read when the index is rewritten.
    writeFileBytes(dataFile("STUDIES"),
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                   "<study id=\"4\"><patientId>9</patientId><doctorName> Dr. X &amp; &#233; </doctorName>"
                   "<foo>bar</foo><conclusions>" + QByteArray(4100, 'c') + "</conclusions></study>"
                   "<study id=\"5\"/></studyTable>");
    std::vector<StudyData> before;
    {
        TRawFileMAPADatabase db;
        before = studyRows(db);
        ASSERT_EQ(before.size(), 2u);
        // The references are decoded and the blanks at both ends kept: unchanged rows are not
        // trimmed as saved ones are.
        EXPECT_EQ(before[0].doctorName, " Dr. X & \xE9 ");
        // The 4100 characters read back as 3999.
        EXPECT_EQ(before[0].conclusions.size(), 3999u);
        StudyData data;
        // A new study forces a rewrite of the index.
        db.closeStudy(db.createStudy(data, nullptr));
    }
    TRawFileMAPADatabase db;
    std::vector<StudyData> after = studyRows(db);
    ASSERT_EQ(after.size(), 3u);
    // The third row is the new study; only the two rows read before are compared.
    after.pop_back();
    // The rows are compared whole with StudyData's operator==.
    EXPECT_TRUE(after == before);
}

// A row kept in its form as read must be written anew once it changes, also when its id appears twice.
TEST(Database, ChangedRowsAreWrittenAnewAfterStart)
{
    QDir().mkpath(dataFolderPath());
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // Patient 2 is listed twice with different surnames.
    writeFileBytes(dataFile("PATIENTS"), decl + "<patientTable version=\"1\">"
                                                "<patient id=\"1\"><surname>Uno</surname><foo/></patient>"
                                                "<patient id=\"2\"><surname>Dos</surname></patient>"
                                                "<patient id=\"2\"><surname>Otro dos</surname></patient>"
                                                "<patient id=\"3\"><surname>Tres</surname></patient></patientTable>");
    {
        TRawFileMAPADatabase db;
        PatientData p;
        // Row 1 carries an unknown element, so it was kept in its form as read until it changes
        // here.
        ASSERT_TRUE(db.findPatient(1, p));
        p.surname = "Cambiado";
        db.updatePatient(p);
        // The same object, with only id and surname changed, updates patient 2.
        p.id = 2;
        p.surname = "Nuevo dos";
        db.updatePatient(p);
        // Row 3 is deleted.
        db.deletePatient(3);
    }
    TRawFileMAPADatabase db;
    std::vector<std::string> surnames;
    PatientData p;
    for (bool more = db.firstPatient(p); more; more = db.nextPatient(p))
        surnames.push_back(std::to_string(p.id) + " " + p.surname);
    // Row 1 is written with its new surname; of the two rows with id 2 only the first takes the
    // update, and the second keeps its own.
    EXPECT_EQ(surnames, (std::vector<std::string>{"1 Cambiado", "2 Nuevo dos", "2 Otro dos"}));
}

// The streaming index reader must give exactly what the DOM gives, or step aside; a document the DOM
// refuses it never reads.
const std::vector<const char*> kFields = {"a", "b", "c"};

void expectSameRowsAsTheDom(const QByteArray& bytes, const std::string& name)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // readIndexTable returns nullopt when it steps aside; otherwise one row per study element,
    // with the field texts in kFields order as Latin-1.
    const auto fast = readIndexTable(bytes, "study", kFields);
    // The same rows with every character kept.
    std::vector<std::vector<std::string>> unicode;
    // A second reading of the same bytes keeping full text; each row's id attribute is appended
    // after the fields, so back() is the id.
    const bool unicodeHandled = readXmlTables(bytes, {{nullptr, "study", XmlTable::Rows::Named, kFields, {"id"}}},
                                              XmlTexts::Utf8, [&](size_t, IndexTableRow& r) {
                                                  unicode.push_back(r.fields);
                                                  unicode.back().push_back(r.attributes[0]);
                                              });
    // The full-text reader must step aside on exactly the same documents as readIndexTable.
    EXPECT_EQ(unicodeHandled, fast.has_value()) << name;
    QDomDocument doc;
    // Parsed before the early return so the DOM sees the same bytes either way.
    const bool parses = doc.setContent(bytes);
    if (!fast)
        return;
    // A document the fast reader handles must also be one the DOM accepts.
    ASSERT_TRUE(parses) << name;
    size_t row = 0;
    // Rows are the root's direct study children, so a study element nested deeper is no row.
    for (QDomElement e = doc.documentElement().firstChildElement("study"); !e.isNull();
         e = e.nextSiblingElement("study"), ++row) {
        ASSERT_LT(row, fast->size()) << name;
        const IndexTableRow& r = (*fast)[row];
        EXPECT_EQ(r.hasId, e.hasAttribute("id")) << name;
        // toLatin1 is applied to the DOM's text to match the fast reader's Latin-1 fields.
        EXPECT_EQ(r.id, toLatin1(e.attribute("id"))) << name;
        ASSERT_LT(row, unicode.size()) << name;
        EXPECT_EQ(unicode[row].back(), e.attribute("id").toStdString()) << name;
        for (size_t i = 0; i < kFields.size(); ++i) {
            const QDomNodeList found = e.elementsByTagName(kFields[i]);
            // A field is the full text of its first element in document order at any depth; a
            // missing one gives an empty text.
            const QString text = found.isEmpty() ? QString() : found.item(0).toElement().text();
            EXPECT_EQ(r.fields[i], toLatin1(text)) << name << " " << kFields[i];
            EXPECT_EQ(unicode[row][i], text.toStdString()) << name << " " << kFields[i];
        }
        // A row written back as it stood reads back the same in the program's own file.
        if (r.verbatim) {
            // A verbatim row's bytes, from begin to end, are wrapped in a Latin-1 document and
            // read again; they must give one row with the same fields.
            const auto again = readIndexTable(decl + "<t>" + bytes.mid(r.begin, r.end - r.begin) + "</t>", "study", kFields);
            ASSERT_TRUE(again && again->size() == 1) << name;
            EXPECT_EQ((*again)[0].fields, r.fields) << name;
        }
    }
    // Both readers found the same number of rows.
    EXPECT_EQ(row, fast->size()) << name;
}

// The fast index reader must give exactly what the DOM gives, or step aside.
TEST(Database, FastIndexReaderAgreesWithTheDomOrStepsAside)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // A hand-made row with a thousand attributes (the index fuzz target's), one of them twice or not;
    // past the limit of the program's DOM reader, which refuses the file, the fast one steps aside too.
    QByteArray manyAttributes;
    // A thousand distinct attributes on one row, which the DOM reader accepts.
    for (int i = 0; i < 1000; ++i)
        manyAttributes += " x" + QByteArray::number(i) + "=\"1\"";
    // Adds a second x9, a duplicate the reader must catch even among a thousand.
    const QByteArray manyTwice = manyAttributes + " x9=\"2\"";
    QByteArray tooManyAttributes = manyAttributes;
    // Fills the attributes up to kMaxXmlAttributes, one past what kMaxXmlAttributes allows in the
    // test's terms, so the DOM reader refuses the file.
    for (int i = 1000; i < kMaxXmlAttributes; ++i)
        tooManyAttributes += " x" + QByteArray::number(i) + "=\"1\"";
    // Nested deep inside a row: within the limit, and past it.
    const auto nested = [](int levels) { return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels); };
    const struct {
        const char* name;
        QByteArray bytes;
        bool handled;
    } cases[] = {
        {"as written", decl + "<t version=\"1\">\n  <study id=\"1\">\n    <a>Jos\xE9 &amp; &lt;x&gt; &#8364; &#xE9;&#13;\r\nz\rw</a>\n"
                       "    <b/>\n  </study>\n  <study id='2'><b>uno</b><b>dos</b><c> sp </c></study>\n</t>\n", true},
        {"no rows", decl + "<t version=\"1\"/>", true},
        {"other elements and text", decl + "<t>x<other a=\"1\">y</other><study id=\" 3\t\r\n\"><a>1</a>z</study></t>", true},
        {"row without id", decl + "<t><study><a>1</a></study></t>", true},
        {"blanks only", decl + "<t><study id=\"1\"><a>  </a></study></t>", true},
        {"comment", decl + "<t><!-- c --><study id=\"1\"/></t>", true},
        {"nested", decl + "<t><study id=\"1\"><x><a>1</a></x></study></t>", true},
        {"no declaration", "<t><study id=\"1\"/></t>", true},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t><study id=\"1\"/></t>", true},
        {"cut", decl + "<t><study id=\"1\"><a>1</a>", false},
        {"mismatched", decl + "<t><study id=\"1\"><a>1</b></study></t>", false},
        {"prefix of a name", decl + "<t><study id=\"1\"><ab>1</a></study></t>", false},
        {"twice the same attribute", decl + "<t><study id=\"1\" id=\"2\"/></t>", false},
        {"attributes run together", decl + "<t><study id=\"1\"x=\"2\"/></t>", false},
        {"a thousand attributes", decl + "<t><study id=\"1\"" + manyAttributes + "><a>1</a></study></t>", true},
        {"the same attribute among a thousand", decl + "<t><study id=\"1\"" + manyTwice + "/></t>", false},
        {"more attributes than the DOM reader takes", decl + "<t><study id=\"1\"" + tooManyAttributes + "/></t>",
         false},
        {"nested 200 deep", decl + "<t><study id=\"1\">" + nested(200) + "</study></t>", true},
        {"nested deeper than the DOM reader takes", decl + "<t><study id=\"1\">" + nested(300) + "</study></t>", false},
        {"the same attribute among nine", decl + "<t><study x1='' x2='' x3='' x4='' x5='' x6='' x7='' x8='' x1=''/></t>",
         false},
        {"CDATA end in text", decl + "<t><study id=\"1\"><a>]]></a></study></t>", false},
        {"control character", decl + "<t><study id=\"1\"><a>\x01</a></study></t>", false},
        {"bad reference", decl + "<t><study id=\"1\"><a>&#0;&nbsp;</a></study></t>", false},
        {"after the root", decl + "<t/><t/>", false},
        {"less-than in attribute", decl + "<t><study id=\"<\"/></t>", false},
        // Long texts, read many bytes at a time: what stops a run must be found wherever it lies.
        {"long texts", decl + "<t><study id=\"007\"><a>abcdefghijklmnopqrst\xE9\xFFuvw\tx]y]z&amp;0123456789abcdef\n"
                              "0123456789abcdef</a><c>0123456789abcdef0123456789abcdef</c></study></t>", true},
        {"line ends in long texts, fields with attributes", decl + "<t><study id=\"1\">\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<a>\n\t\t\t\t"
                              "\t\t\t\t\t\t\t\t\t\t\t\tx\r\ny\r</a><b x=\"1\">2</b><c\n/><a>3</a></study></t>", true},
        {"late control character", decl + "<t><study id=\"1\"><a>0123456789abcdef0123\x1F</a></study></t>", false},
        {"late CDATA end", decl + "<t><study id=\"1\"><a>0123456789abcdef012]]>4</a></study></t>", false},
        // Hand-edited shapes the program never writes: read all the same, as the DOM reads them.
        {"edited declaration", "<?xml version='1.0' encoding='iso-8859-1' standalone='yes' ?>\n<!-- c -->\n<?pi x?>"
                               "<t><!-- c --><study id='1'><a>Jo<!-- c -->s\xE9 <?p?></a>\n\t<b> \t </b></study></t>"
                               "\n<!-- fin -->\n", true},
        {"other spellings of Latin-1", "<?xml version=\"1.0\" encoding=\"latin1\"?><t><study id=\"1\"><a>\xE9</a></study></t>", true},
        {"Unicode blanks", decl + "<t><study id=\"1\"><a>\xA0</a><b>&#x3000;&#32;\x85</b><c> <![CDATA[ ]]> </c></study></t>", true},
        {"CDATA", decl + "<t><study id=\"1\"><a>x<![CDATA[<&]]y\r\n]]>z</a></study></t>", true},
        {"fields at any depth", decl + "<t><study id=\"1\"><x><a>1<b>2</b>3</a><a>4</a></x><c><c>5</c>6</c></study>"
                                       "<other><study id=\"9\"/></other></t>", true},
        {"UTF-8 beyond Latin-1", "<?xml version='1.0' encoding='utf-8'?><t><study id='1'><a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>"
                                 "</study></t>", true},
        {"version 1.1", "<?xml version='1.1'?><t/>", false},
        {"standalone maybe", "<?xml version='1.0' standalone='maybe'?><t/>", false},
        {"standalone before encoding", "<?xml version='1.0' standalone='no' encoding='utf-8'?><t/>", false},
        {"declaration not first", " <?xml version='1.0'?><t/>", false},
        {"declaration inside", decl + "<t><?xml x?></t>", false},
        {"double hyphen in comment", decl + "<t><!-- a--b --></t>", false},
        {"comment ending in hyphen", decl + "<t/><!-- a--->", false},
        {"document type", decl + "<!DOCTYPE t [<!ENTITY e \"x\">]><t><study id=\"1\"><a>&e;</a></study></t>", false},
        {"byte-order mark", "\xEF\xBB\xBF<t><study id=\"1\"/></t>", false},
        {"another encoding", "<?xml version='1.0' encoding='windows-1252'?><t/>", false},
        {"Latin-1 bytes in UTF-8", "<t><study id=\"1\"><a>\xE9</a></study></t>", false},
        {"overlong UTF-8", "<t><study id=\"1\"><a>\xC0\x80</a></study></t>", false},
        {"UTF-8 non-character", "<t><study id=\"1\"><a>\xEF\xBF\xBE</a></study></t>", false},
        {"surrogate reference", decl + "<t><study id=\"1\"><a>&#xD800;</a></study></t>", false},
        {"text after the root", decl + "<t/>x", false},
    };
    // Each case must be handled or not as listed, and when handled must agree with the DOM row by
    // row.
    for (const auto& c : cases) {
        EXPECT_EQ(readIndexTable(c.bytes, "study", kFields).has_value(), c.handled) << c.name;
        expectSameRowsAsTheDom(c.bytes, c.name);
    }
}

// Documents made at random from the pieces a hand-edited index may hold, some of them then damaged
// by one byte: the reader agrees with the DOM on every one it reads.
TEST(Database, StreamingIndexReaderAgreesWithTheDomOnRandomDocuments)
{
    // A fixed seed, so every run builds the same 3000 documents.
    std::mt19937 random(19);
    // Gives 0 to n-1 from the generator's output; n must be positive.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const texts[] = {"x", " ", "\t\n", "\xA0", "\x85", "&#32;", "&#x3000;", "&amp;", "&#233;", "\xE9",
                                 "\r\n", "\r", "]", "<!-- c -->", "<?p d?>", "<![CDATA[ ]]>", "<![CDATA[<y>]]>"};
    const char* const names[] = {"a", "b", "c", "x", "study"};
    // Builds up to three items per call: text pieces, or elements with nested content while depth
    // is below 3.
    std::function<QByteArray(int)> content = [&](int depth) {
        QByteArray bytes;
        for (int n = pick(4); n > 0; --n) {
            if (depth < 3 && pick(3) == 0) {
                const char* name = names[pick(5)];
                // One element in four is empty, written as a self-closing tag.
                bytes += pick(4) == 0 ? QByteArray("<") + name + "/>"
                                      : QByteArray("<") + name + ">" + content(depth + 1) + "</" + name + ">";
            } else {
                bytes += texts[pick(static_cast<int>(std::size(texts)))];
            }
        }
        return bytes;
    };
    // Declarations of the spellings the reader takes, and none at all.
    const char* const declarations[] = {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?xml version='1.0' encoding='latin1'?>",
                                        "<?xml version='1.0'?>", "", "<?xml version='1.0' encoding='utf-8' standalone='no'?>"};
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = QByteArray(declarations[pick(5)]) + "\n<t>";
        // Up to three rows, ids 0 to 8 so ids often repeat, each followed by a little content
        // starting at depth 2.
        for (int row = pick(4); row > 0; --row)
            bytes += "<study id='" + QByteArray::number(pick(9)) + "'>" + content(0) + "</study>" + content(2);
        bytes += "</t>\n";
        // One document in four is damaged by removing one byte or inserting one of five characters
        // that can break the markup.
        if (pick(4) == 0 && !bytes.isEmpty()) {
            const qsizetype at = pick(static_cast<int>(bytes.size()));
            if (pick(2) == 0)
                bytes.remove(at, 1);
            else
                bytes.insert(at, "<&]\x01-"[pick(5)]);
        }
        // The document itself is the name, so a failure prints what was read.
        expectSameRowsAsTheDom(bytes, bytes.toStdString());
        // Stops at the first failure so one fault does not print thousands of documents.
        if (HasFailure())
            return;
    }
}

// ---- Opening a study without a DOM ----------------------------------------------------------------

// What reading a study file's protocol and readings gives: the error's type and text, or the
// protocol and every field of every reading.
struct StudyFileOutcome {
    // Exception type name and message; empty when the read succeeded.
    std::string error;
    StudyData protocol;
    // One line per reading, with every field and the note.
    std::vector<std::string> readings;
};

StudyFileOutcome outcomeOf(const std::function<std::unique_ptr<TRawFileSignal<signed char>>(StudyData&)>& read)
{
    StudyFileOutcome outcome;
    try {
        // The callback fills the protocol and returns the readings.
        const auto signal = read(outcome.protocol);
        for (const TSignal::dataStruct& d : signal->data)
            outcome.readings.push_back(cFormat("%u %u %u %u %u %u %u %u %u %u %u %u %.17g ", d.id, d.mode, d.PS, d.PD,
                                               d.FC, d.PS_ADQ, d.PD_ADQ, d.FC_ADQ, d.PAM, d.PP, d.DP, d.error, d.time)
                                       + d.note.toStdString());
    } catch (const std::exception& e) {
        // The type name is included so two readers that fail with the same text but different
        // exception types still differ.
        outcome.error = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

// The study file reader must give what the DOM gives, errors included, or step aside; a file the
// DOM refuses it never reads. Answers whether it read the file.
bool expectSameStudyAsTheDom(const QByteArray& bytes, const std::string& name)
{
    bool handled = true;
    const StudyFileOutcome fast = outcomeOf([&](StudyData& d) {
        std::unique_ptr<TRawFileSignal<signed char>> signal;
        // readProtocolAndSignal answers false when it steps aside.
        handled = TRawFileMAPADatabase::readProtocolAndSignal(bytes, d, signal);
        if (!handled)
            signal = std::make_unique<TRawFileSignal<signed char>>();
        return signal;
    });
    if (!handled)
        return false;
    QDomDocument doc;
    // A file the fast reader handled must parse for the DOM.
    EXPECT_TRUE(doc.setContent(bytes)) << name;
    const StudyFileOutcome dom = outcomeOf([&](StudyData& d) {
        const QDomElement root = doc.documentElement();
        // The DOM path reads the protocol and readings from the root element through two separate
        // calls.
        TRawFileMAPADatabase::readProtocol(root, d);
        return TRawFileMAPADatabase::readSignal(root);
    });
    EXPECT_EQ(fast.error, dom.error) << name;
    EXPECT_TRUE(fast.protocol == dom.protocol) << name;
    // Protocol, error and readings must all match, so an error in the middle of the readings must
    // also happen in both.
    EXPECT_EQ(fast.readings, dom.readings) << name;
    return true;
}

TEST(Database, StudyFileReaderAgreesWithTheDomOrStepsAside)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    // A protocol with the fields the cases edit, holding a field that belongs to the study.
    const QByteArray protocol = "<protocol id=\"1\"><sleepTime>23:00</sleepTime><wakeupTime>07:00</wakeupTime>"
                                "<asleepPS>120</asleepPS><doctorName>x</doctorName></protocol>";
    // One event with every field, acquired values beside measured ones, and a note with escaped
    // markup and characters beyond Latin-1.
    const QByteArray event = "<event id=\"1\" modo=\"3\"><date>2024/01/31</date><time>08:05</time><ps>120</ps>"
                             "<ps_adq>121</ps_adq><pd>80</pd><pd_adq>81</pd_adq><fc>70</fc><fc_adq>71</fc_adq>"
                             "<error>0</error><note>caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;</note></event>";
    // Wraps content in the study root and declaration.
    const auto study = [&](const QByteArray& inside) { return decl + "<mapaStudy version=\"1\">" + inside + "</mapaStudy>\n"; };
    const QByteArray good = study(protocol + "<resultSet>" + event + event + "</resultSet>");
    // A copy of the good file with the first and every other match replaced.
    const auto edited = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    const struct {
        const char* name;
        QByteArray bytes;
        bool handled;
    } cases[] = {
        {"as written", good, true},
        {"no readings", study(protocol + "<resultSet/>"), true},
        {"resultSet first", study("<resultSet>" + event + "</resultSet>" + protocol), true},
        {"no resultSet", study(protocol), true},
        {"resultSet only deeper", study(protocol + "<x><resultSet>" + event + "</resultSet></x>"), true},
        {"two resultSets", study(protocol + "<resultSet/><resultSet>" + event + "</resultSet>"), true},
        {"no protocol", study("<resultSet>" + event + "</resultSet>"), true},
        {"two protocols", study(protocol + "<protocol><sleepTime>1</sleepTime></protocol><resultSet/>"), true},
        {"no protocol and no resultSet", study(""), true},
        {"empty protocol", study("<protocol/><resultSet/>"), true},
        {"protocol beyond Latin-1", study("<protocol><doctorName>&#8364;\xE9</doctorName></protocol><resultSet/>"), true},
        {"other elements before the first event", edited("<resultSet>", "<resultSet><x><ps>9</ps></x>"), true},
        {"other elements after it read as events", edited("</resultSet>", "<x id=\"7\"><ps>9</ps></x></resultSet>"), true},
        {"fields nested and reordered", edited("<time>08:05</time><ps>120</ps>", "<x><ps>1<ps>2</ps></ps><time>08:05</time></x>"), true},
        {"comments, instructions, CDATA, blanks", edited("<ps>120</ps>", "\n\t<!-- c --><ps> <?p?>1<![CDATA[2]]>0 </ps>"), true},
        {"CDATA note", edited("<note>", "<note><![CDATA[<&>]]>"), true},
        {"blank note", edited("caf\xE9 &amp; &lt;t&gt; &#8364;&#x1F600;", " \t\r\n"), true},
        {"line ends in a note", edited("caf\xE9", "a\r\nb\rc&#13;"), true},
        {"no attributes", edited("<event id=\"1\" modo=\"3\">", "<event>"), true},
        {"empty fields", edited("<ps>120</ps>", "<ps/><pd></pd>"), true},
        {"no date", edited("<date>2024/01/31</date>", ""), true},
        {"another date separator", edited("2024/01/31", " 2024-1-31 "), true},
        {"time with another separator", edited("08:05", "08.05"), true},
        {"UTF-8 file", QByteArray(good).replace(decl, "<?xml version='1.0' encoding='utf-8'?>").replace("\xE9", "\xC3\xA9"), true},
        {"bad number", edited("<ps>120</ps>", "<ps>12x</ps>"), true},
        {"number in hexadecimal", edited("<ps>120</ps>", "<ps>0x78</ps>"), true},
        {"number too large", edited("<ps>120</ps>", "<ps>99999999999</ps>"), true},
        {"bad id", edited("id=\"1\"", "id=\"uno\""), true},
        {"bad date", edited("2024/01/31", "2024/13/45"), true},
        {"bad time", edited("08:05", "8:5"), true},
        {"no time", edited("<time>08:05</time>", ""), true},
        {"bad event and no protocol", study("<resultSet><event><ps>x</ps></event></resultSet>"), true},
        {"bad event then a damage", edited("<ps>120</ps>", "<ps>x</ps>").replace("</mapaStudy>", "</mapaStudio>"), false},
        {"cut", good.left(good.size() / 2), false},
        {"mismatched", edited("</ps>", "</pd>"), false},
        {"document type", QByteArray(good).replace(decl, decl + "<!DOCTYPE mapaStudy>"), false},
        {"prefixed name", edited("<ps>120</ps>", "<a:ps xmlns:a=\"u\">120</a:ps>"), false},
    };
    // The returned value says whether the fast reader read the file; mismatches with the DOM are
    // reported inside.
    for (const auto& c : cases)
        EXPECT_EQ(expectSameStudyAsTheDom(c.bytes, c.name), c.handled) << c.name;
}

// Study files the program writes, with readings and notes at random, some of them then edited by
// hand or damaged: the reader agrees with the DOM on every one it reads, and reads every one written.
TEST(Database, StudyFileReaderAgreesWithTheDomOnRandomStudies)
{
    // Fixed seed, so the 400 studies are the same in every run.
    std::mt19937 random(23);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Notes are UTF-8 bytes: empty, blanks, markup characters, line ends, characters beyond
    // Latin-1 and a control character.
    const char* const notes[] = {"", " ", "caf\xC3\xA9", "a & b < c > d \" ' ]]>", "\r\n\t", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                                 "x\x01y", "  dos  l\xC3\xADneas\naqu\xC3\xAD "};
    // Edits a hand may make; each replaces the first match only and is skipped when there is none.
    const char* const edits[][2] = {{"<ps>", "<!-- c --><ps>"}, {"</note>", "<![CDATA[ <> ]]></note>"},
                                    {"<time>", "<x><time>"},    {"</time>", "</time></x>"},
                                    {"<resultSet>", "<resultSet><?p?>\n"}, {"<event ", "<x/><event "},
                                    {"<protocol ", "<x/><protocol "}, {"</resultSet>", "</resultSet><resultSet/>"},
                                    {"<resultSet>", "<results>"}, {"</protocol>", "</protocol><protocol/>"},
                                    {"<pd>", "<pd>&#32;"}, {"\n", "\r\n"}};
    QDir().mkpath(dataFolderPath());
    // The same path is overwritten on every round.
    const QString path = dataFile("00000001.mapa");
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        TRawFileSignal<signed char> signal;
        // A quarter of the studies have no readings; the others up to 29.
        for (int n = pick(4) == 0 ? 0 : pick(30); n > 0; --n) {
            TSignal::dataStruct d;
            // Dates from 1990 to 2029 with days up to 28, so every day is valid, plus a whole
            // minute as a fraction of the day.
            d.time = EncodeDate(1990 + pick(40), 1 + pick(12), 1 + pick(28)) + pick(1440) / 1440.0;
            // Systolic values over the whole 16-bit range test numbers far outside any real
            // pressure.
            d.PS = d.PS_ADQ = static_cast<std::uint16_t>(pick(65536));
            d.PD = static_cast<std::uint16_t>(pick(300));
            d.FC_ADQ = static_cast<std::uint16_t>(pick(250));
            d.mode = static_cast<std::uint8_t>(pick(256));
            // Error flags are nonzero for about a quarter of the readings.
            d.error = static_cast<std::uint8_t>(pick(4) == 0 ? pick(256) : 0);
            d.note = QString::fromUtf8(notes[pick(static_cast<int>(std::size(notes)))]);
            signal.data.push_back(d);
        }
        StudyData study;
        study.id = 1;
        study.sleepTime = "23:00";
        study.doctorName = "Dra. N\xFA\xF1" "ez & <otros>";
        // Written through the static writer with an empty patient, so the file is exactly the
        // program's own form.
        TRawFileMAPADatabase::writeStudyFile(path, study, PatientData(), &signal);
        QByteArray bytes = readFileBytes(path);
        // Even rounds compare the file as written; every one of those must be read.
        if (i % 2 == 0) {
            ASSERT_TRUE(expectSameStudyAsTheDom(bytes, "as written")) << bytes.toStdString();
            ++read;
            continue;
        }
        // One or two hand edits on odd rounds.
        for (int n = 1 + pick(2); n > 0; --n) {
            const auto& [from, to] = edits[pick(static_cast<int>(std::size(edits)))];
            const qsizetype where = bytes.indexOf(from);
            if (where >= 0)
                bytes.replace(where, qstrlen(from), to);
        }
        const qsizetype at = pick(static_cast<int>(bytes.size()));
        // Then cut at a random byte, flip one bit, insert a breaking character, or keep the edits
        // only.
        switch (pick(4)) {
        case 0: bytes.truncate(at); break;
        case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8))); break;
        case 2: bytes.insert(at, "<&]\x01-"[pick(5)]); break;
        default: break; // edited only
        }
        read += expectSameStudyAsTheDom(bytes, bytes.toStdString()) ? 1 : 0;
        if (HasFailure())
            return;
    }
    // The 200 unedited files always count, so at least 51 of the edited ones must be read too.
    EXPECT_GT(read, 250);
}

// ---- A second copy, crashes and full disks ------------------------------------------------------

// Each database rewrites the indexes whole from its own rows: two on one folder lose each other's
// studies, so the second one is refused, in this process or another.
TEST(DataFolderLock, ASecondDatabaseIsRefusedUntilTheFirstEnds)
{
    // Held through a pointer so it can be destroyed at a chosen point.
    auto first = std::make_unique<TRawFileMAPADatabase>();
    first->closeStudy(newStudy(*first, "Uno"));
    // Kept to show the refused databases wrote nothing.
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    try {
        // Another database in the same process must throw EFOpenError from its constructor.
        TRawFileMAPADatabase second;
        ADD_FAILURE() << "a second database opened the folder";
    } catch (const EFOpenError& e) {
        // The message names the locked folder in the platform's separators.
        EXPECT_TRUE(QString::fromStdString(e.message()).contains(QDir::toNativeSeparators(first->rootPath())))
            << e.what();
    }
    // The child returns 0 only if it too is refused, showing the lock holds across processes.
    const int other = zuvo::test::runInChild([] {
        try {
            TRawFileMAPADatabase db;
        } catch (const EFOpenError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(other, 0);
    EXPECT_EQ(readFileBytes(dataFile("STUDIES")), studies) << "the refused ones wrote nothing";

    // The first database still works after refusing the others.
    first->closeStudy(newStudy(*first, "Dos"));
    // Destroying the first releases the folder, so the next database opens and sees both studies.
    first.reset();
    TRawFileMAPADatabase again;
    EXPECT_EQ(studyIds(again), (std::vector<int>{1, 2}));
}

TEST(DataFolderLock, ACopyKilledWhileHoldingTheFolderLeavesNoLockBehind)
{
    zuvo::test::runInChild([] {
        // Never deleted: the kill below ends the child with the database still alive, so no
        // destructor runs.
        auto* db = new TRawFileMAPADatabase;
        newStudy(*db, "Uno");
        ::raise(SIGKILL);
        return 0;
    });
    // Opening must succeed although the child never released the folder.
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1}));
}

namespace {

// Ends this process once the given number of files has been saved: a crash between two files of a
// change.
int savesBeforeKill = 0;
// Counts down on each saved file and kills the process when the count reaches zero, right after
// the k-th file.
void killAfterSaves(const QString&)
{
    // A count of 0 would go negative and never reach zero again.
    if (--savesBeforeKill == 0)
        ::raise(SIGKILL);
}
int savesCounted = 0;
void countSaves(const QString&)
{
    ++savesCounted;
}

// How many files the change saves when it runs to its end.
int savesOf(const std::function<void()>& change)
{
    // Runs the change in this process with the counting hook, then removes the hook; the change's
    // files are really written.
    savesCounted = 0;
    setSavedFileHook(countSaves);
    change();
    setSavedFileHook(nullptr);
    return savesCounted;
}

// Runs the change in a child killed once `saves` files are saved.
void runKilledAfter(int saves, const std::function<void()>& change)
{
    // The counter and hook are set inside the child, so the parent's globals stay untouched.
    zuvo::test::runInChild([&] {
        // The child's return value is never checked; what counts is the folder it leaves.
        savesBeforeKill = saves;
        setSavedFileHook(killAfterSaves);
        change();
        return 0;
    });
}

// What a restart finds: every listed study opens with its readings, no id is listed twice, and the
// ids of its study file are its own.
std::vector<int> studiesAfterRestart(const std::string& when)
{
    TRawFileMAPADatabase db;
    const std::vector<int> ids = studyIds(db);
    // A set of the ids has the same size as the list only when no id is listed twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << when;
    for (const int id : ids) {
        TMAPAStudy* study = nullptr;
        try {
            // An exception becomes a failure for that id, and the remaining ids are still checked.
            study = db.openStudy(id);
        } catch (const Exception& e) {
            ADD_FAILURE() << when << ": study " << id << " is listed but does not open: " << e.what();
            continue;
        }
        // Every study made in these tests has readings, so an empty signal means a half-written
        // file.
        EXPECT_GT(study->getSignal()->size(), 0) << when;
        db.closeStudy(study);
        // The file named by the id is read with the DOM and its root id must be that id.
        const QDomElement root = readXmlFile(dataFile(QString::asprintf("%08d.mapa", id))).documentElement();
        EXPECT_EQ(root.attribute("id").toInt(), id) << when;
    }
    return ids;
}

} // namespace

TEST(CrashSafety, TheNewStudyRoadKilledAfterAnyFileLeavesNoStudyThatCannotBeOpened)
{
    // Starts each round from an empty folder holding study 1.
    const auto baseline = [] {
        QDir(dataFolderPath()).removeRecursively();
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    };
    // The road runs in a fresh database that takes the folder lock itself.
    const auto road = [] {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Dos"));
    };
    baseline();
    // The number of files the road saves when it is not killed.
    const int saves = savesOf(road);
    // At least four files are saved for a new study.
    ASSERT_GE(saves, 4);
    // A kill after each file but the last, which would be a finished road.
    for (int k = 1; k < saves; ++k) {
        baseline();
        runKilledAfter(k, road);
        const std::vector<int> ids = studiesAfterRestart("killed after file " + std::to_string(k));
        // A restart finds study 2 either fully there or absent.
        EXPECT_TRUE(ids == std::vector<int>{1} || ids == (std::vector<int>{1, 2})) << k;
    }
}

// A full disk is a file-size limit in a child: the study index, the largest file, cannot be rewritten.
TEST(CrashSafety, ACreationThatFailsLeavesNoPatientRowSettingsStudyFileOrIndexRow)
{
    {
        TRawFileMAPADatabase db;
        for (int i = 0; i < 4; ++i) {
            TMAPAStudy* study = newStudy(db, "Uno");
            // The longest conclusions the index keeps, which make the study index large.
            study->setProperty("conclusions", std::string(3999, 'c'));
            db.saveStudy(study);
            db.closeStudy(study);
        }
    }
    // The index must be larger than the size limit below, so rewriting it fails while smaller
    // files still fit.
    ASSERT_GT(readFileBytes(dataFile("STUDIES")).size(), 12000);
    const QStringList before = QDir(dataFolderPath()).entryList(QDir::Files);
    const int rc = zuvo::test::runInChild([] {
        // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of the end of
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The child may not write any file larger than 12000 bytes.
        rlimit limit{12000, 12000};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRawFileMAPADatabase db;
        PatientData patient;
        patient.surname = "Cinco";
        db.addPatient(patient);
        StudyData data;
        std::unique_ptr<TSignal> readings(threeReadings());
        try {
            db.createStudy(data, readings.get());
        } catch (const EFCreateError&) {
            PatientData row;
            // 0 when the creation threw, the index still holds four rows and no row is found for
            // the patient added before it; 2 when either check fails.
            return studyIds(db).size() == 4 && !db.findPatient(patient.id, row) ? 0 : 2;
        }
        // 1 means createStudy did not throw.
        return 1;
    });
    EXPECT_EQ(rc, 0);
    TRawFileMAPADatabase db;
    // Both indexes keep exactly their first four rows.
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3, 4}));
    // The folder holds the same files as before: no study file, report or temporary file is left.
    EXPECT_EQ(QDir(dataFolderPath()).entryList(QDir::Files), before);
}

// An import lists a study only once its study file carries the new id: a crash between any two of
// its files leaves no listed study that opens another id's file, and a rebuild lists each id once.
TEST(CrashSafety, AnImportKilledAfterAnyFileLeavesNoStudyWithForeignIds)
{
    const QString outside = zuvo::test::makeTempFolder("out");
    const auto baseline = [&] {
        QDir(dataFolderPath()).removeRecursively();
        TRawFileMAPADatabase db;
        for (const char* surname : {"Uno", "Dos", "Tres"})
            db.closeStudy(newStudy(db, surname));
        // Studies 1 and 3 go to a zip archive, and study 2's two files are copied out for a folder
        // import.
        db.exportStudiesToArchive({"1", "3"}, outside + "/estudios.zip");
        // Old copies are removed first so QFile::copy, which does not overwrite, takes the fresh
        // ones.
        QFile::remove(outside + "/estudio.mapa");
        QFile::remove(outside + "/estudio.report");
        QFile::copy(dataFile("00000002.mapa"), outside + "/estudio.mapa");
        QFile::copy(dataFile("00000002.report"), outside + "/estudio.report");
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } imports[] = {
        {"archive", [&] { TRawFileMAPADatabase().importStudiesFromArchive(outside + "/estudios.zip"); }},
        {"folder", [&] { TRawFileMAPADatabase().importStudyFiles(outside + "/estudio.*"); }},
    };
    for (const auto& import : imports) {
        baseline();
        const int saves = savesOf(import.change);
        // An import saves at least three files.
        ASSERT_GE(saves, 3) << import.name;
        for (int k = 1; k < saves; ++k) {
            const std::string when = std::string(import.name) + " killed after file " + std::to_string(k);
            baseline();
            runKilledAfter(k, import.change);
            const std::vector<int> ids = studiesAfterRestart(when);
            // The three studies of the baseline, and up to two imported ones.
            EXPECT_TRUE(ids.size() >= 3 && ids.size() <= 5) << when;
            {
                // Rebuilding both indexes from the files must still give only studies that open
                // with their own ids.
                TRawFileMAPADatabase db;
                db.rebuildStudyTable();
                db.rebuildPatientTable();
            }
            studiesAfterRestart(when + ", rebuilt");
            // The import's temp folder is gone after the restart.
            EXPECT_FALSE(QFileInfo::exists(dataFile("temp"))) << when;
        }
    }
}

// A copy killed in the middle of a save leaves the temporary file of that save where the file system
// has no unnamed temporary files (Qt uses them where it can); the next start removes such files, and
// only those that are the program's own.
TEST(CrashSafety, TheNextStartRemovesTemporarySaveFilesLeftByACrash)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    // Names of the program's files with a six-character suffix, the form a save's temporary file
    // takes.
    const QStringList left = {"STUDIES.AbCdEf", "PATIENTS.a1B2c3", "00000001.mapa.xQYrzT", "00000001.report.ZzaZzb",
                              "HEADINGS.qWerty", "STUDIES.damaged.RtaYuB", "SENTENCES.ES.KlmNop"};
    for (const QString& name : left)
        writeFileBytes(dataFile(name), "<studyTable><study id=\"1\"");
    // Leftovers of an import that ended half-way, and files that are not the program's.
    QDir().mkpath(dataFile("temp"));
    writeFileBytes(dataFile("temp/00000009.mapa"), "extracted");
    writeFileBytes(dataFile("temp/00000009.report.Qw3rTy"), "half");
    // Names that do not match: another base, another suffix length, a numbered or plain damaged
    // copy, and a six-character suffix on a name that is not the program's.
    const QStringList others = {"informe.backup", "notas.txt", "notas.txt.backup", "otro.a1B2c3", "STUDIES.damaged",
                                "STUDIES.damaged.1"};
    for (const QString& name : others)
        writeFileBytes(dataFile(name), "not the program's temporary");

    TRawFileMAPADatabase db;
    // The real index and study files are read untouched.
    EXPECT_EQ(studyIds(db), (std::vector<int>{1}));
    // Each leftover and the temp folder are removed.
    for (const QString& name : left + QStringList{"temp"})
        EXPECT_FALSE(QFileInfo::exists(dataFile(name))) << name.toStdString();
    // Every other file is kept, and the study's own files too.
    for (const QString& name : others + QStringList{"00000001.mapa", "00000001.report"})
        EXPECT_TRUE(QFileInfo::exists(dataFile(name))) << name.toStdString();
}

TEST(Database, ARebuildListsEachIdOnceFromTheFileNamedByIt)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    // Files carrying id 1 under other names: left by an import that ended half-way, or copied in.
    writeFileBytes(dataFile("00000019.mapa"), studyFileBytes(1, "Copia"));
    // A file without an id name carrying id 2.
    writeFileBytes(dataFile("estudio.mapa"), studyFileBytes(2, "Otra"));
    // With both indexes removed, the start rebuilds them from the files.
    QFile::remove(dataFile("STUDIES"));
    QFile::remove(dataFile("PATIENTS"));
    TRawFileMAPADatabase db;
    // Each id is listed once, from the file named by it, not from the copies.
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2}));
    PatientData patient;
    db.findPatient(1, patient);
    // Patient 1 comes from file 1, not from the copy.
    EXPECT_EQ(patient.surname, "Uno");
    EXPECT_TRUE(QFileInfo::exists(dataFile("00000019.mapa"))) << "a file not listed is still kept";
    PatientData added;
    db.addPatient(added);
    // The unlisted file named 19 still holds id 19, so the next id is 20.
    EXPECT_EQ(added.id, 20) << "and its id is not given out again";
}

TEST(Database, EachDamagedLoadOfAnIndexKeepsItsOwnCopy)
{
    { TRawFileMAPADatabase db; }
    // Cut short: not well-formed.
    const QByteArray first = "<studyTable><study id=\"1\"";
    // Well-formed but with an id that is no number.
    const QByteArray second = "<studyTable><study id=\"x\"/></studyTable>";
    // Each round damages the index and rewrites it with a new study in a new database.
    for (const QByteArray& damaged : {first, second}) {
        writeFileBytes(dataFile("STUDIES"), damaged);
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged")), first);
    // The second damaged load takes the next free name and does not overwrite the first copy.
    EXPECT_EQ(readFileBytes(dataFile("STUDIES.damaged.1")), second);
}
