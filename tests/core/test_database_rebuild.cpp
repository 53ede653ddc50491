#include "tests/core/DatabaseFixture.h"

#include <QRegularExpression>

// The indexes rebuilt from the study files in the data folder.

// A study file that cannot be read says why when the study is opened, and no rebuild hides it: it
// stays listed with what the index knew of it, or its id alone when the index itself was lost, and
// the notice names it with the reason.
TEST(Database, UnreadableStudyFilesFailToOpenAndStayListedByRebuilds)
{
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
    QByteArray index = "<studyTable version=\"1\">";
    for (int id = 1; id <= static_cast<int>(std::size(cases)); ++id) {
        index += "<study id=\"" + QByteArray::number(id) + "\"><status>ACQUIRED_STUDY</status><doctorName>Dr. Listado</doctorName></study>";
        const QByteArray& bytes = cases[id - 1].bytes;
        if (!bytes.isEmpty())
            writeFileBytes(dataFile(QStringLiteral("%1.mapa").arg(id, 8, 10, QLatin1Char('0'))),
                           QByteArray(bytes).replace("id=\"1\" patientId", "id=\"" + QByteArray::number(id) + "\" patientId"));
    }
    writeFileBytes(dataFile("STUDIES"), index + "</studyTable>");

    auto db = std::make_unique<TRawFileMAPADatabase>(); // PATIENTS is missing: rebuilt from the readable study files
    EXPECT_EQ(patientIds(*db), (std::vector<int>{1, 4, 5, 6, 7}));
    PatientData patient;
    ASSERT_TRUE(db->findPatient(1, patient));
    EXPECT_EQ(patient.surname, "Bueno") << "a patient element after the study element reads the same";

    TMAPAStudy* ok = db->openStudy(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getSignal()->size(), 1);
    // The root's id is not read on opening: "bad id" only matters to the rebuilds.
    for (int id = 2; id < static_cast<int>(std::size(cases)); ++id) {
        EXPECT_THROW(db->openStudy(id), Exception) << cases[id - 1].name;
        EXPECT_FALSE(db->isStudyOpen(id)) << cases[id - 1].name;
    }

    const std::vector<int> listed{1, 3, 4, 5, 6, 7, 8};
    const auto expectUnreadableNamed = [](const QStringList& notices) {
        ASSERT_FALSE(notices.isEmpty());
        const std::string notice = notices.back().toStdString();
        for (const char* name : {"00000003.mapa", "00000008.mapa"})
            EXPECT_EQ(notices.back().count(dataFile(name)), 1) << name << "\n" << notice;
        EXPECT_NE(notice.find("uno"), std::string::npos) << "the reason\n" << notice;
        EXPECT_EQ(notice.find("00000004"), std::string::npos) << "a file that reads is not named\n" << notice;
    };
    db->takeNotices();
    db->rebuildIndexes();
    EXPECT_EQ(studyIds(*db), listed);
    expectUnreadableNamed(db->takeNotices());
    const std::vector<StudyData> rebuilt = studyRows(*db);
    EXPECT_EQ(rebuilt[1].doctorName, "Dr. Listado") << "as the index had it";
    EXPECT_EQ(rebuilt[2].doctorName, "Dr. Bueno") << "as its file has it";
    EXPECT_THROW(db->openStudy(3), Exception);

    db.reset();
    // The index lost as well: the rebuild at its first use lists them by their ids.
    writeFileBytes(dataFile("STUDIES"), "<studyTable version=\"1\"><study id=\"3\">");
    TRawFileMAPADatabase restarted;
    const std::vector<StudyData> rows = studyRows(restarted);
    EXPECT_EQ(idsOf(rows), listed);
    EXPECT_EQ(rows[1].patientId, 3);
    EXPECT_EQ(rows[1].status, 1);
    EXPECT_EQ(rows[1].doctorName, "");
    const QStringList notices = restarted.takeNotices();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].contains(dataFile("STUDIES.damaged"))) << notices[0].toStdString();
    expectUnreadableNamed(notices);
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
    writeFileBytes(dataFile("estudio.mapa"), studyFileBytes(2, "Otra"));
    QFile::remove(dataFile("STUDIES"));
    QFile::remove(dataFile("PATIENTS"));
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2}));
    PatientData patient;
    db.findPatient(1, patient);
    EXPECT_EQ(patient.surname, "Uno");
    EXPECT_TRUE(QFileInfo::exists(dataFile("00000019.mapa"))) << "a file not listed is still kept";
    PatientData added;
    db.addPatient(added);
    EXPECT_EQ(added.id, 20) << "and its id is not given out again";
}

// The study file holds the only other copy of a patient: a study whose patient row is missing or
// empty opens with that patient and lists it again, and no save writes an empty patient over it.
TEST(Database, AStudyNeverLosesThePatientItsFileHolds)
{
    const struct {
        const char* name;
        std::function<void(TRawFileMAPADatabase&)> lose;
    } cases[] = {
        {"row deleted", [](auto& db) { db.deletePatient(1); }},
        {"row emptied",
         [](auto& db) {
             PatientData empty;
             empty.id = 1;
             db.updatePatient(empty);
         }},
        {"index without the row",
         [](auto&) { writeFileBytes(dataFile("PATIENTS"), "<patientTable version=\"1\"><patient id=\"2\"/></patientTable>"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            db.closeStudy(newStudy(db, "Uno"));
            db.closeStudy(newStudy(db, "Dos"));
            c.lose(db);
        }
        {
            TRawFileMAPADatabase db;
            TMAPAStudy* study = db.openStudy(1);
            ASSERT_NE(study, nullptr);
            EXPECT_EQ(study->getProperty("patient/surname"), "Uno");
            EXPECT_EQ(study->getProperty("patient/city"), "C\xF3rdoba");
            PatientData listed;
            EXPECT_TRUE(db.findPatient(1, listed));
            EXPECT_EQ(listed.surname, "Uno") << "listed again";
            db.saveStudy(study);
            db.closeStudy(study);
        }
        TRawFileMAPADatabase db;
        PatientData inFile;
        ASSERT_TRUE(readPatientFile(dataFile("00000001.mapa"), inFile));
        EXPECT_EQ(inFile.surname, "Uno");
        PatientData listed;
        EXPECT_TRUE(db.findPatient(1, listed));
        EXPECT_EQ(listed.surname, "Uno");
    }

    // A study whose patient texts were all emptied keeps the file's patient when saved.
    TRawFileMAPADatabase db;
    TMAPAStudy* study = db.openStudy(2);
    ASSERT_NE(study, nullptr);
    for (const char* key : {"patient/name", "patient/surname", "patient/gender", "patient/birthDate", "patient/city"})
        study->setProperty(key, "");
    db.saveStudy(study);
    EXPECT_EQ(study->getProperty("patient/surname"), "Dos");
    db.closeStudy(study);
    PatientData inFile;
    ASSERT_TRUE(readPatientFile(dataFile("00000002.mapa"), inFile));
    EXPECT_EQ(inFile.surname, "Dos");
    PatientData listed;
    db.findPatient(2, listed);
    EXPECT_EQ(listed.surname, "Dos");
}

// A patient edit reaches the study file, which the rebuilds read: "Restablecer datos" never brings
// back what the user replaced, nor drops a patient no study holds.
TEST(Database, ARebuildKeepsWhatThePatientEditsSaved)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
        PatientData withoutStudy;
        withoutStudy.surname = "Solo";
        db.addPatient(withoutStudy);
        ASSERT_EQ(withoutStudy.id, 3);
    }
    const QByteArray report1 = readFileBytes(dataFile("00000001.report"));
    PatientData edited;
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* open = db.openStudy(2);
        ASSERT_NE(open, nullptr);
        for (const int id : {1, 2}) {
            ASSERT_TRUE(db.findPatient(id, edited));
            edited.surname = "Nuevo" + std::to_string(id);
            edited.phoneNumber = "555";
            db.updatePatient(edited);
        }
        EXPECT_EQ(open->getProperty("patient/surname"), "Nuevo2") << "the open study takes the edit";
        db.saveStudy(open);
        db.closeStudy(open);
        db.rebuildIndexes();
        EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3}));
    }
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3}));
    for (const int id : {1, 2}) {
        PatientData row;
        ASSERT_TRUE(db.findPatient(id, row));
        EXPECT_EQ(row.surname, "Nuevo" + std::to_string(id));
        EXPECT_EQ(row.phoneNumber, "555");
        EXPECT_EQ(row.name, "Jos\xE9") << "the other texts as they were";
        TMAPAStudy* study = db.openStudy(id);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->getProperty("patient/surname"), "Nuevo" + std::to_string(id));
        EXPECT_EQ(study->getSignal()->size(), 3) << "the readings as they were";
        EXPECT_EQ(study->getProperty("conclusions"), "Patr\xF3n dipper.\nSin hallazgos.");
        db.closeStudy(study);
    }
    PatientData alone;
    ASSERT_TRUE(db.findPatient(3, alone));
    EXPECT_EQ(alone.surname, "Solo");
    EXPECT_EQ(readFileBytes(dataFile("00000001.report")), report1);
}

// A study file without patient texts (its patient element missing or empty) never empties the row
// the patient index has: the rebuilds follow the rule the saves follow.
TEST(Database, ARebuildNeverEmptiesAPatientItsStudyFileLacks)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    const QRegularExpression patientElement(QStringLiteral("<patient id=\"\\d+\">.*</patient>"),
                                            QRegularExpression::DotMatchesEverythingOption
                                                | QRegularExpression::InvertedGreedinessOption);
    const struct {
        int id;
        QString element; // in place of the study file's own
    } cases[] = {{1, QString()}, {2, QStringLiteral("<patient id=\"2\"><name/><surname>  </surname></patient>")}};
    for (const auto& c : cases) {
        const QString path = dataFile(QString::asprintf("%08d.mapa", c.id));
        QString file = QString::fromLatin1(readFileBytes(path));
        ASSERT_TRUE(file.contains(patientElement));
        writeFileBytes(path, file.replace(patientElement, c.element).toLatin1());
    }
    {
        TRawFileMAPADatabase db;
        db.rebuildIndexes();
    }
    TRawFileMAPADatabase db;
    for (const auto& c : cases) {
        PatientData row;
        ASSERT_TRUE(db.findPatient(c.id, row));
        EXPECT_EQ(row.surname, c.id == 1 ? "Uno" : "Dos");
        EXPECT_EQ(row.city, "C\xF3rdoba");
        TMAPAStudy* study = db.openStudy(c.id);
        EXPECT_EQ(study->getProperty("patient/surname"), row.surname);
        db.closeStudy(study);
    }
}
