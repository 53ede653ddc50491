/*
 * Tests how TRawFileMAPADatabase exports studies to zip archives and brings them back, from an
 * archive or from files matched by a mask, under fresh ids. Helpers make studies through the
 * normal create-and-save calls, walk the study and patient indexes with their cursors, and write
 * archives through Python's zipfile so that entry names and comments can be anything. Each test
 * gets a new database object from SetUp. The checks cover which ids are given out, the ids
 * rewritten inside each imported file, and refusals of a whole import. After a refusal the data
 * folder listing and the STUDIES and PATIENTS files must match their earlier contents.
 */
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "core/StudyArchive.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/Xml.h"
#include "platform/core/Zip.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

using zuvo::test::makeTempFolder;
using zuvo::test::readFileBytes;
using zuvo::test::runTool;
using zuvo::test::writeFileBytes;
using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

namespace {

// Path of a study's file in the data folder, with the id zero-padded to eight decimal digits: id
// 21 with "mapa" gives dataFolderPath() + "00000021.mapa", the same naming the archive entries
// use.
QString dataFile(int id, const char* extension)
{
    return dataFolderPath() + QStringLiteral("%1.%2").arg(id, 8, 10, QLatin1Char('0')).arg(QLatin1String(extension));
}

// The ids of an index, walked with its cursor.
template <typename Row>
std::vector<int> indexIds(TMAPADatabase& db, bool (TMAPADatabase::*first)(Row&), bool (TMAPADatabase::*next)(Row&))
{
    // Calls first once and then next until one returns false, collecting each row's id in cursor
    // order. An empty index gives an empty vector.
    std::vector<int> ids;
    Row row;
    for (bool ok = (db.*first)(row); ok; ok = (db.*next)(row))
        ids.push_back(row.id);
    return ids;
}

std::vector<int> studyIds(TMAPADatabase& db)
{
    // The studies' index order is what the tests compare against, e.g. {1, 2, 3, 21, 22} after an
    // import.
    return indexIds(db, &TMAPADatabase::firstStudy, &TMAPADatabase::nextStudy);
}

std::vector<int> patientIds(TMAPADatabase& db)
{
    return indexIds(db, &TMAPADatabase::firstPatient, &TMAPADatabase::nextPatient);
}

// Every file of the data folder and below it, by path relative to the data folder.
QStringList dataFolderFiles()
{
    // Only the data folder's own entries, files and folders alike, hidden ones included, sorted by
    // name, so a leftover working folder such as "temp" or a hidden file shows up in comparisons.
    QStringList names;
    const QDir root(dataFolderPath());
    for (const QFileInfo& info : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        names.append(info.fileName());
    return names;
}

// Makes a study on the new-study road; its patient's surname tells the studies apart.
int addStudy(TRawFileMAPADatabase& db, const char* surname)
{
    PatientData patient;
    patient.name = "Luc\xED" "a";
    patient.surname = surname;

    // Two readings an hour apart, systolic 121 then 122 and diastolic 79 then 78, with acquired
    // values equal to the shown ones, so an imported study has exactly two readings to check.
    auto* signal = new TRawFileSignal<signed char>();
    for (int i = 0; i < 2; ++i) {
        TSignal::dataStruct d;
        d.id = i + 1;
        d.PS = d.PS_ADQ = 121 + i;
        d.PD = d.PD_ADQ = 79 - i;
        d.FC = d.FC_ADQ = 70;
        d.time = EncodeDate(2024, 5, 2) + EncodeTime(10 + i, 0, 0, 0);
        d.computeDerived();
        signal->data.push_back(d);
    }
    StudyData data;
    data.studyDateTime = "20240502100000";
    data.recordingDateTime = "20240502100500";
    data.sleepTime = "23:00";
    data.wakeupTime = "07:00";
    data.doctorName = std::string("Dr. ") + surname;
    data.conclusions = "Normotenso.";
    // The study is saved with status 1 and closed before returning, so later imports and exports
    // find no study of these ids open. The returned id is the one the database gave out, which the
    // tests expect to run 1, 2, 3 from a fresh data folder.
    TMAPAStudy* study = db.createStudy(data, patient, signal);
    study->setStatus(1);
    db.saveStudy(study);
    const int id = study->getId();
    db.closeStudy(study);
    return id;
}

QByteArray resultSetOf(const QString& path)
{
    // The readings block of a study file, from "<resultSet" through the end of "</resultSet>" (12
    // characters), so two files can be compared on readings alone while their ids differ.
    const QByteArray bytes = readFileBytes(path);
    const qsizetype from = bytes.indexOf("<resultSet");
    return bytes.mid(from, bytes.indexOf("</resultSet>") + 12 - from);
}

// The ids a study file carries: root id and patientId, patient id, study id and its patientId.
std::vector<int> idsInside(const QString& path)
{
    // Five ids read from one study file, so a test can check that an import rewrote every one of
    // them to the new id.
    const QDomElement root = readXmlFile(path).documentElement();
    const QDomElement study = root.firstChildElement("study");
    return {root.attribute("id").toInt(), root.attribute("patientId").toInt(),
            root.firstChildElement("patient").attribute("id").toInt(), study.attribute("id").toInt(),
            study.firstChildElement("patientId").text().toInt()};
}

// An archive as another program might write it: any entry names, any comment.
void writeForeignArchive(const QString& path, const QByteArray& comment, const std::map<QString, QByteArray>& entries)
{
    const QString folder = makeTempFolder("entries");
    // With python3 -c, sys.argv[0] is "-c" and sys.argv[1] the archive path, so the pairs from
    // index 2 are (entry name, source file). Each entry is stored under its name exactly as given,
    // which lets tests make names with "..", a leading "/" or a subfolder.
    QStringList arguments{"-c",
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    z.comment = sys.stdin.buffer.read()\n"
                          "    for i in range(2, len(sys.argv), 2):\n"
                          "        z.write(sys.argv[i + 1], sys.argv[i])\n",
                          path};
    int n = 0;
    for (const auto& [name, bytes] : entries) {
        // Source files are numbered 0, 1, ... rather than named after their entries, so any entry
        // name, even one no file could carry, can be written. std::map hands the entries over in
        // name order.
        const QString file = folder + QStringLiteral("/%1").arg(n++);
        writeFileBytes(file, bytes);
        arguments << name << file;
    }
    // The comment goes through standard input as raw bytes, so CR LF, blank lines or an empty
    // comment reach the archive unchanged.
    const auto run = runTool("python3", arguments, {}, comment);
    ASSERT_EQ(run.exitCode, 0) << run.output.constData();
}

class StudyArchives : public ::testing::Test {
protected:
    // A fresh database object per test; the tests rely on the first study made getting id 1.
    void SetUp() override { db = std::make_unique<TRawFileMAPADatabase>(); }

    std::unique_ptr<TRawFileMAPADatabase> db;
};

} // namespace

TEST_F(StudyArchives, ExportThenImportGivesNewIdsInsideAndOutside)
{
    // Three studies numbered 1 to 3; study 3 then loses its report file, so the export must cope
    // with a study that has only its .mapa.
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    ASSERT_EQ(addStudy(*db, "Dos"), 2);
    ASSERT_EQ(addStudy(*db, "Tres"), 3);
    QFile::remove(dataFile(3, "report"));
    const QString archive = makeTempFolder("out") + "/studies.zip";

    // Only the listed ids go in: the comment lists each id as a "StudyID=" line plus a blank line,
    // and the entries are each study's existing files.
    db->exportStudiesToArchive({"1", "3"}, archive);
    {
        const ZipReader reader(archive);
        EXPECT_EQ(reader.comment(), QByteArray("[mapaArchive]\nStudyID=1\n\nStudyID=3\n\n"));
        EXPECT_TRUE(reader.hasEntry("00000001.mapa"));
        EXPECT_TRUE(reader.hasEntry("00000001.report"));
        EXPECT_TRUE(reader.hasEntry("00000003.mapa"));
        EXPECT_FALSE(reader.hasEntry("00000003.report"));
        EXPECT_FALSE(reader.hasEntry("00000002.mapa"));
    }
    // An outside zip tool must accept the archive as sound.
    const auto tested = runTool("unzip", {"-t", archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.output.constData();

    // A stray file of id 20 counts: the next id is 21 even though the index stops at 3.
    writeFileBytes(dataFile(20, "txt"), "left by hand");
    // The import returns the last id it gave out: 21 for study 1 and 22 for study 3, in the
    // comment's order.
    EXPECT_EQ(db->importStudiesFromArchive(archive), 22);

    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 21, 22}));
    EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 2, 3, 21, 22}));
    PatientData patient;
    ASSERT_TRUE(db->findPatient(21, patient));
    EXPECT_EQ(patient.surname, "Uno");
    ASSERT_TRUE(db->findPatient(22, patient));
    EXPECT_EQ(patient.surname, "Tres");
    // All five ids inside the file (root, its patientId, the patient, the study and the study's
    // patientId) become the new id, while the readings block stays byte for byte the same as the
    // source study's.
    EXPECT_EQ(idsInside(dataFile(21, "mapa")), (std::vector<int>{21, 21, 21, 21, 21}));
    EXPECT_EQ(idsInside(dataFile(22, "mapa")), (std::vector<int>{22, 22, 22, 22, 22}));
    EXPECT_EQ(resultSetOf(dataFile(21, "mapa")), resultSetOf(dataFile(1, "mapa")));
    EXPECT_EQ(readFileBytes(dataFile(21, "report")), readFileBytes(dataFile(1, "report")));
    EXPECT_FALSE(QFile::exists(dataFile(22, "report")));
    // The import's working folder "temp" is removed once the import is done.
    EXPECT_FALSE(dataFolderFiles().contains("temp"));
    for (int id : {21, 22})
        EXPECT_FALSE(db->isStudyOpen(id));

    // The indexes on disk say the same; an imported study opens with its readings and texts.
    db.reset();
    // A new database object reads the indexes back from disk, so this checks what was written to
    // disk, not what was kept in memory.
    db = std::make_unique<TRawFileMAPADatabase>();
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 21, 22}));
    EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 2, 3, 21, 22}));
    TMAPAStudy* study = db->openStudy(22);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getStatus(), 1);
    EXPECT_EQ(study->getSignal()->size(), 2);
    EXPECT_EQ(study->getProperty("doctorName"), "Dr. Tres");
    EXPECT_EQ(study->getProperty("patient/surname"), "Tres");
    db->closeStudy(study);

    // The same archive again: two more studies, under ids of their own.
    EXPECT_EQ(db->importStudiesFromArchive(archive), 24);
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 21, 22, 23, 24}));
    EXPECT_EQ(idsInside(dataFile(24, "mapa")), (std::vector<int>{24, 24, 24, 24, 24}));
}

TEST_F(StudyArchives, ExportWithoutFilesAndFailedExport)
{
    addStudy(*db, "Uno");
    const QString folder = makeTempFolder("out");

    // No ids, or ids without files: the archive is still written, with its comment; bringing it back
    // in is refused, since nothing would come in.
    db->exportStudiesToArchive({}, folder + "/none.zip");
    // With no ids, the comment is just the section line "[mapaArchive]" and its newline.
    EXPECT_EQ(ZipReader(folder + "/none.zip").comment(), QByteArray("[mapaArchive]\n"));
    EXPECT_THROW(db->importStudiesFromArchive(folder + "/none.zip"), EArchiveError);
    db->exportStudiesToArchive({"40"}, folder + "/nofiles.zip");
    // Id 40 has no files, yet it is still listed in the comment; importing it is refused because
    // no entry backs it.
    EXPECT_EQ(ZipReader(folder + "/nofiles.zip").comment(), QByteArray("[mapaArchive]\nStudyID=40\n\n"));
    EXPECT_THROW(db->importStudiesFromArchive(folder + "/nofiles.zip"), EArchiveError);
    EXPECT_EQ(studyIds(*db), std::vector<int>{1});

    // An id that is not a number: conversion error, and the archive that was there stays whole.
    db->exportStudiesToArchive({"1"}, folder + "/keep.zip");
    const QByteArray before = readFileBytes(folder + "/keep.zip");
    EXPECT_THROW(db->exportStudiesToArchive({"1", "x2"}, folder + "/keep.zip"), EConvertError);
    EXPECT_EQ(readFileBytes(folder + "/keep.zip"), before);
    // A target folder that does not exist gives an archive error rather than a conversion error.
    EXPECT_THROW(db->exportStudiesToArchive({"1"}, folder + "/missing/keep.zip"), EArchiveError);
    // The Hidden flag makes sure no partial or temporary archive file was left beside the three
    // archives written earlier.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({"keep.zip", "nofiles.zip", "none.zip"}));
}

TEST_F(StudyArchives, CommentDecidesWhatIsImported)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    const QByteArray study = readFileBytes(dataFile(1, "mapa"));
    const QString folder = makeTempFolder("in");
    // Each case archives the same study file under a different comment. The rules shown: the
    // section must come first, "StudyID" must be its first key, CR LF line ends are accepted, and
    // blank lines and spaces around lines are ignored.
    const struct {
        const char* name;
        QByteArray comment;
        int lastId;   // 0: refused, nothing brought in
    } cases[] = {
        {"another key first", "[mapaArchive]\nVersion=2\nStudyID=1\n\n", 0},
        {"no section", "StudyID=1\n\n", 0},
        {"another section", "[otro]\nStudyID=1\n", 0},
        {"empty comment", "", 0},
        {"CR LF lines", "[mapaArchive]\r\nStudyID=1\r\n\r\n", 2},
        {"blank lines and spaces", "\n [mapaArchive] \n\n\nStudyID=1 \n", 3},
        {"listed study without entry", "[mapaArchive]\nStudyID=8\n\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name + ".zip";
        writeForeignArchive(path, c.comment, {{"00000001.mapa", study}});
        // The cases that are accepted run in order and bring in study 1 as 2 and then as 3, which
        // is where lastId gets its values.
        if (c.lastId == 0)
            EXPECT_THROW(db->importStudiesFromArchive(path), EArchiveError);
        else
            EXPECT_EQ(db->importStudiesFromArchive(path), c.lastId);
    }
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3}));

    // The standard zip tool writes its comment lines with CR LF.
    QFile::copy(dataFile(1, "mapa"), folder + "/00000001.mapa");
    // zip -z reads the archive comment from standard input up to a line holding only "."; this
    // archive is made by that tool rather than by Python.
    const auto made = runTool("zip", {"-q", "-z", "tool.zip", "00000001.mapa"}, folder, "[mapaArchive]\nStudyID=1\n\n.\n");
    ASSERT_EQ(made.exitCode, 0) << made.output.constData();
    // The tool's comment, as the comment above says, ends its lines with CR LF; it is accepted and
    // the study comes in as 4, after ids 1 to 3.
    EXPECT_EQ(db->importStudiesFromArchive(folder + "/tool.zip"), 4);
    EXPECT_EQ(idsInside(dataFile(4, "mapa")), (std::vector<int>{4, 4, 4, 4, 4}));
}

// An archive is brought in whole or not at all: anything in it that cannot come in refuses all of
// it, with the reason, before the first study is written; a retry brings in nothing twice.
TEST_F(StudyArchives, AnArchiveWithAnythingUnreadableIsRefusedWhole)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    ASSERT_EQ(addStudy(*db, "Dos"), 2);
    const QByteArray one = readFileBytes(dataFile(1, "mapa"));
    const QByteArray two = readFileBytes(dataFile(2, "mapa"));
    // Cut at "<resultSet" and the root element closed again, the file is still well-formed XML but
    // holds no readings.
    QByteArray withoutReadings = two;
    withoutReadings.truncate(withoutReadings.indexOf("<resultSet"));
    withoutReadings += "</mapaStudy>\n";
    const QString folder = makeTempFolder("in");
    // Snapshots taken before any refused import, compared after every attempt and again at the
    // end.
    const QStringList filesBefore = dataFolderFiles();
    const QByteArray studiesBefore = readFileBytes(dataFolderPath() + "STUDIES");
    const QByteArray patientsBefore = readFileBytes(dataFolderPath() + "PATIENTS");
    const struct {
        const char* name;
        QByteArray comment;
        std::map<QString, QByteArray> entries;
        const char* reason;   // in the message, after "El archivo no es válido."
    } cases[] = {
        {"an id that is not a number after valid ones", "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\nStudyID=x\n\n",
         {{"00000001.mapa", one}, {"00000002.mapa", two}}, "\xC2\xABx\xC2\xBB"},
        {"id 0", "[mapaArchive]\nStudyID=1\n\nStudyID=0\n\n", {{"00000001.mapa", one}}, "\xC2\xAB" "0\xC2\xBB"},
        {"a negative id", "[mapaArchive]\nStudyID=1\n\nStudyID=-3\n\n", {{"00000001.mapa", one}}, "-3"},
        {"an empty list", "[mapaArchive]\n\n", {{"00000001.mapa", one}}, "ning\xC3\xBAn estudio"},
        {"a listed study without its file", "[mapaArchive]\nStudyID=1\n\nStudyID=8\n\n", {{"00000001.mapa", one}},
         " 8"},
        {"damaged settings after a sound study",
         "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\n",
         {{"00000001.mapa", one}, {"00000001.report", "<MAPAReport/>"}, {"00000002.mapa", two},
          {"00000002.report", "<MAPAReport><option"}},
         "informe del estudio 2"},
        {"a study without readings after a sound one", "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\n",
         {{"00000001.mapa", one}, {"00000002.mapa", withoutReadings}}, "estudio 2 no se puede leer"},
        {"a study file that is not XML", "[mapaArchive]\nStudyID=1\n\n", {{"00000001.mapa", "<mapaStudy><study"}},
         "estudio 1 no se puede leer"},
        // A study the open command could never show.
        {"a study date that does not decode after a sound study", "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\n",
         {{"00000001.mapa", one}, {"00000002.mapa", QByteArray(two).replace("20240502100000", "20131341103000")}},
         "estudio 2 no se puede leer: La fecha del estudio no es v\xC3\xA1lida: \"20131341103000\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/bad.zip";
        QFile::remove(path);
        writeForeignArchive(path, c.comment, c.entries);
        // Each bad archive is imported twice: the second attempt must fail with the same reason
        // and still find the indexes and data folder as they were.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                db->importStudiesFromArchive(path);
                ADD_FAILURE() << "no error";
            } catch (const EArchiveError& e) {
                EXPECT_TRUE(e.message().starts_with("El archivo no es v\xC3\xA1lido. ")) << e.what();
                EXPECT_NE(e.message().find(c.reason), std::string::npos) << e.what();
            }
            EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2}));
            EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 2}));
            EXPECT_EQ(dataFolderFiles(), filesBefore);
        }
    }
    EXPECT_EQ(readFileBytes(dataFolderPath() + "STUDIES"), studiesBefore);
    EXPECT_EQ(readFileBytes(dataFolderPath() + "PATIENTS"), patientsBefore);
    // A path with no archive behind it is refused with the same error type.
    EXPECT_THROW(db->importStudiesFromArchive(folder + "/missing.zip"), EArchiveError);

    // Sound settings come in with their study and open with it.
    writeForeignArchive(folder + "/good.zip", "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\n",
                        {{"00000001.mapa", one},
                         {"00000001.report", "<MAPAReport><userData key=\"a\">b</userData></MAPAReport>"},
                         {"00000002.mapa", two}});
    // Both studies come in as 3 and 4. Study 3 comes from 00000001.mapa, so it carries that
    // entry's report settings.
    EXPECT_EQ(db->importStudiesFromArchive(folder + "/good.zip"), 4);
    TMAPAStudy* study = db->openStudy(3);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getReportData()->getUserData("a"), "b");
    db->closeStudy(study);
}

TEST_F(StudyArchives, BadEntriesLeaveNothingBehind)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    const QByteArray good = readFileBytes(dataFile(1, "mapa"));
    const QString folder = makeTempFolder("in");
    const QStringList filesBefore = dataFolderFiles();
    const QByteArray studiesBefore = readFileBytes(dataFolderPath() + "STUDIES");
    const QByteArray patientsBefore = readFileBytes(dataFolderPath() + "PATIENTS");

    // The first case tries to reach above the data folder and to an absolute path, the second to
    // reach a subfolder named like the import's working folder; both must be refused before
    // anything is written.
    const struct {
        const char* name;
        std::map<QString, QByteArray> entries;
    } cases[] = {
        {"entries named outside the folder", {{"../00000001.mapa", good}, {"/tmp/00000001.mapa", good}}},
        {"entry in a subfolder", {{"temp/00000001.mapa", good}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name + ".zip";
        writeForeignArchive(path, "[mapaArchive]\nStudyID=1\n\n", c.entries);
        EXPECT_THROW(db->importStudiesFromArchive(path), EArchiveError);
        EXPECT_EQ(dataFolderFiles(), filesBefore);
        EXPECT_EQ(studyIds(*db), std::vector<int>{1});
        EXPECT_EQ(patientIds(*db), std::vector<int>{1});
    }
    EXPECT_EQ(readFileBytes(dataFolderPath() + "STUDIES"), studiesBefore);
    EXPECT_EQ(readFileBytes(dataFolderPath() + "PATIENTS"), patientsBefore);
    // Checks the folder one level above the data folder, where a "../" entry name would have
    // landed.
    EXPECT_FALSE(QFile::exists(QFileInfo(dataFolderPath() + "../00000001.mapa").absoluteFilePath()));
    EXPECT_FALSE(QFile::exists("/tmp/00000001.mapa"));

    // A working folder holding something else is used and left in place.
    QDir().mkpath(dataFolderPath() + "temp");
    writeFileBytes(dataFolderPath() + "temp/nota.txt", "mine");
    writeForeignArchive(folder + "/good.zip", "[mapaArchive]\nStudyID=1\n\n", {{"00000001.mapa", good}});
    EXPECT_EQ(db->importStudiesFromArchive(folder + "/good.zip"), 2);
    // After a sound import, the user's file is the only file left in the working folder.
    EXPECT_EQ(QDir(dataFolderPath() + "temp").entryList(QDir::Files), QStringList{"nota.txt"});
}

// Files of the working folder that an import did not make (left by an older version, or copied there by
// hand, named as an import names its working files): an import, refused for its own reason or sound,
// neither removes nor replaces them, and takes ids past theirs, as it does past the data folder's files.
TEST_F(StudyArchives, AnImportTakesIdsPastTheWorkingFolderFilesAndKeepsThem)
{
    addStudy(*db, "Uno");
    const QString folder = makeTempFolder("in");
    db->exportStudiesToArchive({"1"}, folder + "/uno.zip");
    writeForeignArchive(folder + "/bad.zip", "[mapaArchive]\nStudyID=1\n\n", {{"00000001.mapa", "<mapaStudy><study"}});
    QFile::copy(dataFile(1, "mapa"), folder + "/estudio.mapa");
    const QString temp = dataFolderPath() + "temp/";
    QDir().mkpath(temp);
    // Names like an import's working files for ids 2 and 3, so the new ids must skip past them.
    const QStringList mine = {"00000002.mapa", "00000003.report"};
    for (const QString& name : mine)
        writeFileBytes(temp + name, "mine");
    EXPECT_THROW(db->importStudiesFromArchive(folder + "/bad.zip"), EArchiveError);
    // The import returns 4: ids 2 and 3 are taken by the working folder's files, although the
    // index holds only 1. The refused import before it gave out no id.
    EXPECT_EQ(db->importStudiesFromArchive(folder + "/uno.zip"), 4);
    // The mask import takes the next id after that, 5.
    db->importStudyFiles(folder + "/estudio.*");
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 4, 5}));
    for (const int id : {4, 5})
        EXPECT_EQ(idsInside(dataFile(id, "mapa")), (std::vector<int>(5, id)));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), mine);
    for (const QString& name : mine)
        EXPECT_EQ(readFileBytes(temp + name), "mine") << name.toStdString();
    // Ids 2 and 3 never reach the data folder, since the working folder's files were never moved
    // there.
    EXPECT_FALSE(QFile::exists(dataFile(2, "mapa")) || QFile::exists(dataFile(3, "report")));
}

TEST_F(StudyArchives, FolderImportCopiesOneStudyUnderTheNextId)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    addStudy(*db, "Dos");
    addStudy(*db, "Tres");
    ASSERT_EQ(addStudy(*db, "Siete"), 4);
    const QString folder = makeTempFolder("estudios");
    QFile::copy(dataFile(4, "mapa"), folder + "/estudio7.mapa");
    QFile::copy(dataFile(4, "report"), folder + "/estudio7.report");
    // "estudio7.*" must match neither "estudio70.mapa" nor "estudio7" without an extension, or
    // more than one study would come in.
    writeFileBytes(folder + "/estudio70.mapa", "another study");
    writeFileBytes(folder + "/estudio7", "no extension, not matched");
    // The source is made read-only; the check below requires the copy in the data folder to be
    // writable by its owner anyway.
    QFile::setPermissions(folder + "/estudio7.mapa", QFile::ReadOwner | QFile::ReadGroup);
    const QByteArray original = readFileBytes(folder + "/estudio7.mapa");

    db->importStudyFiles(folder + "/estudio7.*");
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(QFile::exists(dataFile(5, "mapa")));
    EXPECT_EQ(readFileBytes(dataFile(5, "report")), readFileBytes(dataFile(4, "report")));
    EXPECT_FALSE(QFile::exists(dataFile(6, "mapa")));
    // The ids inside the copy are rewritten to 5 while the source file stays byte for byte as it
    // was.
    EXPECT_EQ(idsInside(dataFile(5, "mapa")), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_TRUE(QFile::permissions(dataFile(5, "mapa")) & QFile::WriteOwner);
    PatientData patient;
    ASSERT_TRUE(db->findPatient(5, patient));
    EXPECT_EQ(patient.surname, "Siete");
    EXPECT_EQ(readFileBytes(folder + "/estudio7.mapa"), original);
    EXPECT_FALSE(db->isStudyOpen(5));

    // A study file or settings that do not read, or no study file at all: refused with the reason,
    // nothing of it in the data folder, the originals where they were.
    writeFileBytes(folder + "/roto.mapa", "<mapaStudy");
    writeFileBytes(folder + "/roto.report", "<r/>");
    // A sound study file paired with settings that do not parse: the refusal reason must name the
    // study's report.
    QFile::copy(dataFile(4, "mapa"), folder + "/ajustes.mapa");
    writeFileBytes(folder + "/ajustes.report", "<MAPAReport><option");
    writeFileBytes(folder + "/ajustes.bak", "copy");
    // A report with no study file beside it: nothing to import, and the reason quotes the mask
    // itself.
    writeFileBytes(folder + "/solo.report", "<r/>");
    // The study date is cut short so that it does not decode; the reason quotes the bad value.
    writeFileBytes(folder + "/fecha.mapa", readFileBytes(dataFile(4, "mapa")).replace("20240502100000", "2024050"));
    const QStringList filesBefore = dataFolderFiles();
    const struct {
        const char* pattern;
        const char* reason;
    } refused[] = {
        {"/roto.*", "roto.mapa no se puede leer"},
        {"/ajustes.*", "informe del estudio"},
        {"/solo.*", "solo.*"},
        {"/fecha.*", "La fecha del estudio no es v\xC3\xA1lida: \"2024050\""},
        // A mask is literal apart from "*" and "?".
        {"/estudio[7].*", "estudio[7].*"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.pattern);
        try {
            db->importStudyFiles(folder + r.pattern);
            ADD_FAILURE() << "no error";
        } catch (const EArchiveError& e) {
            EXPECT_TRUE(e.message().starts_with("El archivo no es v\xC3\xA1lido. ")) << e.what();
            EXPECT_NE(e.message().find(r.reason), std::string::npos) << e.what();
        }
        // Every refusal leaves the data folder listing and the study index as they were before the
        // refused imports.
        EXPECT_EQ(dataFolderFiles(), filesBefore);
        EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 4, 5}));
    }
    EXPECT_TRUE(QFile::exists(folder + "/roto.mapa") && QFile::exists(folder + "/roto.report"));
}

TEST_F(StudyArchives, AStudyListedMoreThanOnceComesInOnce)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    ASSERT_EQ(addStudy(*db, "Dos"), 2);
    const QString archive = makeTempFolder("in") + "/repetido.zip";
    // Ids 1 and 2 are listed more than once, and "01" as well; only two studies come in, as 3 and
    // 4, so "01" counts as the same id as 1.
    writeForeignArchive(archive, "[mapaArchive]\nStudyID=1\n\nStudyID=2\n\nStudyID=1\n\nStudyID=01\n\nStudyID=2\n\n",
                        {{"00000001.mapa", readFileBytes(dataFile(1, "mapa"))},
                         {"00000002.mapa", readFileBytes(dataFile(2, "mapa"))}});
    EXPECT_EQ(db->importStudiesFromArchive(archive), 4);
    EXPECT_EQ(studyIds(*db), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(QFile::exists(dataFile(5, "mapa")));

    // Chosen twice for an archive (an older index may list it twice), it is written once.
    const QString chosenTwice = makeTempFolder("out") + "/dos.zip";
    // The export likewise writes id 2 once, although "02" is spelt differently.
    db->exportStudiesToArchive({"2", "02", "2"}, chosenTwice);
    EXPECT_EQ(ZipReader(chosenTwice).comment(), QByteArray("[mapaArchive]\nStudyID=2\n\n"));
    // Importing that archive brings in one study, as 5.
    EXPECT_EQ(db->importStudiesFromArchive(chosenTwice), 5);
}

// A study file is read whole into memory: one larger than any real study can be is refused, from an
// archive (however small the archive) and from a folder alike, and nothing of it stays.
TEST_F(StudyArchives, AStudyFileAboveTheCapIsRefusedAndLeavesNothing)
{
    ASSERT_EQ(addStudy(*db, "Uno"), 1);
    QByteArray huge = readFileBytes(dataFile(1, "mapa"));
    // A comment of kMaxStudyFileSize bytes, inserted before the readings, pushes the file past the
    // cap while it stays well-formed XML.
    huge.insert(huge.indexOf("<resultSet"), "<!--" + QByteArray(kMaxStudyFileSize, 'x') + "-->");
    const QString folder = makeTempFolder("in");
    writeForeignArchive(folder + "/grande.zip", "[mapaArchive]\nStudyID=1\n\n", {{"00000001.mapa", huge}});
    // Repeated bytes compress well, so the archive stays under 100 KiB: the refusal must come from
    // the entry's own size, not the archive's.
    ASSERT_LT(QFileInfo(folder + "/grande.zip").size(), 100 * 1024);
    writeFileBytes(folder + "/grande.mapa", huge);
    const QStringList filesBefore = dataFolderFiles();

    EXPECT_THROW(db->importStudiesFromArchive(folder + "/grande.zip"), EArchiveError);
    EXPECT_EQ(dataFolderFiles(), filesBefore);
    // The same oversized file met through a mask is refused as well.
    EXPECT_THROW(db->importStudyFiles(folder + "/grande.*"), EArchiveError);
    EXPECT_EQ(dataFolderFiles(), filesBefore);
    EXPECT_EQ(studyIds(*db), std::vector<int>{1});
    EXPECT_EQ(patientIds(*db), std::vector<int>{1});
}

// The import's working folder that cannot be made (a file of the user's is named "temp", or a link of
// that name leads to another folder): the folder and the system's reason, in our words; nothing is
// imported, the user's file or link stays and nothing is written or moved through the link.
TEST_F(StudyArchives, AWorkingFolderThatCannotBeMadeIsNamedWithTheSystemsReason)
{
    addStudy(*db, "Uno");
    const QString folder = makeTempFolder("out");
    db->exportStudiesToArchive({"1"}, folder + "/uno.zip");
    QFile::copy(dataFile(1, "mapa"), folder + "/estudio.mapa");
    const QString elsewhere = makeTempFolder("elsewhere");
    // Each pass puts a file or a link where the working folder must go, so making it fails with
    // EEXIST.
    const QString temp = db->rootPath() + "/temp";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        // Clears the previous pass's file, or a link left by an earlier run, before making this
        // pass's obstacle.
        QFile::remove(temp);
        if (link)
            ASSERT_TRUE(QFile::link(elsewhere, temp));
        else
            writeFileBytes(temp, "the user's own file");
        // Both import paths, archive and mask, must give the same error when the working folder
        // cannot be made.
        for (const auto& import : std::vector<std::function<void()>>{
                 [&] { db->importStudiesFromArchive(folder + "/uno.zip"); },
                 [&] { db->importStudyFiles(folder + "/estudio.*"); }}) {
            try {
                import();
                ADD_FAILURE() << "imported without a working folder";
            } catch (const EFCreateError& e) {
                // The message names the folder and gives strerror(EEXIST) as the reason.
                EXPECT_EQ(e.message(), "No se pudo crear la carpeta " + temp.toStdString() + ": " + std::strerror(EEXIST));
            }
            EXPECT_EQ(studyIds(*db), std::vector<int>{1});
            // The data folder listing stays as it was, "temp" being the user's own file or link.
            EXPECT_EQ(dataFolderFiles().join(' ').toStdString(),
                      ".zuvo-temp 00000001.mapa 00000001.report LOCK PATIENTS STUDIES temp");
            // Nothing was written or moved through the link.
            EXPECT_TRUE(QDir(elsewhere).isEmpty());
        }
        if (link)
            EXPECT_EQ(QFileInfo(temp).symLinkTarget().toStdString(), elsewhere.toStdString());
        else
            EXPECT_EQ(readFileBytes(temp), QByteArray("the user's own file"));
    }
}
