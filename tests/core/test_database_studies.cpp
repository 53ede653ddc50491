#include "tests/core/DatabaseFixture.h"

#include <map>

// Studies made, saved, opened and deleted, and the ids they are given.

TEST(Database, FreshFolderFirstPatientAndStudyShareIdOne)
{
    ASSERT_FALSE(QFileInfo::exists(dataFolderPath()));
    TRawFileMAPADatabase db;
    EXPECT_TRUE(QFileInfo(dataFolderPath()).isDir());
    // Each file is made at its first use, not when the database opens.
    for (const char* name : {"STUDIES", "PATIENTS", "HEADINGS"})
        EXPECT_FALSE(QFileInfo::exists(dataFile(name))) << name;
    EXPECT_TRUE(studyIds(db).empty());
    EXPECT_TRUE(readFileBytes(dataFile("STUDIES")).contains("<studyTable version=\"1\"/>"));
    EXPECT_FALSE(QFileInfo::exists(dataFile("PATIENTS")));
    EXPECT_TRUE(db.getHeadings().empty());
    EXPECT_TRUE(readFileBytes(dataFile("HEADINGS")).contains("<headingTable version=\"1\"/>"));

    PatientData patient;
    TMAPAStudy* study = newStudy(db, "P\xE9rez", &patient);
    EXPECT_EQ(patient.id, 1);
    EXPECT_EQ(study->getId(), 1);
    EXPECT_EQ(study->getPatientId(), 1);
    EXPECT_EQ(study->getProperty("patient/surname"), "P\xE9rez");
    EXPECT_TRUE(db.isStudyOpen(1));
    EXPECT_EQ(readFileBytes(dataFile("00000001.report")),
              QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<MAPAReport/>\n"));

    const QByteArray studyFile = readFileBytes(dataFile("00000001.mapa"));
    const QList<QByteArray> order = {"<mapaStudy version=\"1\" id=\"1\" patientId=\"1\">", "<patient id=\"1\">",
                                     "<surname>P\xE9rez</surname>", "<study id=\"1\">", "<patientId>1</patientId>",
                                     "<status>ACQUIRED_STUDY</status>", "<studyDateTime>20240312093000</studyDateTime>",
                                     "<protocol id=\"1\">", "<sleepTime>23:00</sleepTime>",
                                     "<buttonEnabled>1</buttonEnabled>", "<resultSet>", "<event id=\"1\" modo=\"0\">"};
    qsizetype at = 0;
    for (const QByteArray& piece : order) {
        const qsizetype found = studyFile.indexOf(piece, at);
        EXPECT_GE(found, at) << piece.constData() << "\n" << studyFile.constData();
        at = std::max(found, at);
    }
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    EXPECT_TRUE(studies.contains("<studyTable version=\"1\">"));
    EXPECT_TRUE(studies.contains("<doctorName>Dra. N\xFA\xF1" "ez</doctorName>"));
    EXPECT_FALSE(studies.contains("sleepTime")) << "the index holds no protocol";
    db.closeStudy(study);
    EXPECT_FALSE(db.isStudyOpen(1));
}

TEST(Database, SavedStudyOpensWithItsTextsProtocolReadingsAndSettings)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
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
    EXPECT_EQ(study->getProperty("patient/age"), "63");
    EXPECT_EQ(study->getProperty("doctorName"), "Dra. N\xFA\xF1" "ez");
    EXPECT_EQ(study->getProperty("conclusions"), "Patr\xF3n dipper.\nSin hallazgos.");
    EXPECT_EQ(study->getProperty("buttonEnabled"), "1");
    EXPECT_EQ(study->getProperty("displayEnabled"), "0");
    EXPECT_EQ(study->getReportData()->getOption("printExcluded"), "true");

    const std::unique_ptr<TRawFileSignal<signed char>> expected(threeReadings());
    ASSERT_EQ(study->getSignal()->size(), 3);
    for (int i = 0; i < 3; ++i) {
        for (const char* channel : {"PS", "PD", "FC", "PAM", "Modo", "Rejected"})
            EXPECT_EQ(study->getSignal()->getValue(channel, i), expected->getValue(channel, i)) << channel << i;
        EXPECT_NEAR(study->getSignal()->getTime(i), expected->getTime(i), 1e-6);
    }
    EXPECT_EQ(study->getSignal()->getText("Note", 0), "caf\xE9");

    // Saved again, the recorder settings and the readings survive another round.
    study->setProperty("doctorName", "Dr. Otro");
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
    EXPECT_EQ(db.openStudy(99), nullptr);
}

// Report settings that do not read (cut short, or emptied by a full disk) never lock the study out:
// it opens with the default settings, the file is kept aside as a damaged index is, replaced by the
// defaults, and the notice names both. Where no copy can be made, the file stays as it was until a
// save can keep it first.
TEST(Database, ReportSettingsThatDoNotReadOpenTheStudyWithTheDefaultsAndAreKeptAside)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    const QByteArray damaged = "<MAPAReport><option key=\"printDataTable\">false</MAPAReport>";
    for (const QByteArray& bytes : {QByteArray(), damaged}) {
        SCOPED_TRACE(bytes.isEmpty() ? "empty" : "damaged");
        writeFileBytes(dataFile("00000001.report"), bytes);
        QFile::remove(dataFile("00000001.report.damaged"));
        TRawFileMAPADatabase db;
        TMAPAStudy* study = db.openStudy(1);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->getSignal()->size(), 3);
        EXPECT_EQ(study->getReportData()->getOption("printDataTable"), "true");
        EXPECT_EQ(readFileBytes(dataFile("00000001.report.damaged")), bytes);
        EXPECT_EQ(readFileBytes(dataFile("00000001.report")),
                  QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<MAPAReport/>\n"));
        const QStringList notices = db.takeNotices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QDir::toNativeSeparators(dataFile("00000001.report.damaged"))))
            << notices[0].toStdString();
        db.closeStudy(study);
        // Read now, and told once.
        db.closeStudy(db.openStudy(1));
        EXPECT_TRUE(db.takeNotices().isEmpty());
    }

    // No room for the copy: the file stays as it was, and the first save that can keeps it first.
    writeFileBytes(dataFile("00000002.report"), damaged);
    const int rc = zuvo::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRawFileMAPADatabase db;
        TMAPAStudy* study = db.openStudy(2);
        const QStringList notices = db.takeNotices();
        return study != nullptr && notices.size() == 1 && notices[0].contains("00000002.report")
                       && !notices[0].contains(".damaged")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readFileBytes(dataFile("00000002.report")), damaged);
    EXPECT_FALSE(exists("00000002.report.damaged"));
    TRawFileMAPADatabase db;
    TMAPAStudy* study = db.openStudy(2);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(readFileBytes(dataFile("00000002.report.damaged")), damaged);
    study->getReportData()->setOption("printExcluded", "true");
    study->getReportData()->save();
    EXPECT_FALSE(exists("00000002.report.damaged.1"));
    db.closeStudy(study);
}

TEST(Database, LimitsOfAStudyFileThatAreNoNumberOpenAsTheDefaultsNeverAsZero)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        // As an earlier version kept what was typed one Tab too far, and what it cut.
        study->setAwakePS("HC-");
        study->setAwakePD("1e5");
        study->setAsleepPS("39");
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
    EXPECT_EQ(study->getAwakePS(), "140");
    EXPECT_EQ(study->getAwakePD(), "95");
    EXPECT_EQ(study->getAsleepPS(), "120");
    EXPECT_EQ(study->getAsleepPD(), "75");
    ASSERT_EQ(study->replacedLimits.size(), 3U);
    EXPECT_EQ(study->replacedLimits[0].field, "awakePS");
    EXPECT_EQ(study->replacedLimits[0].stored, "HC-");
    EXPECT_EQ(study->replacedLimits[0].used, "140");
    EXPECT_EQ(study->replacedLimits[2].stored, "39");
    db.closeStudy(study);

    struct Case {
        const char* text;
        std::optional<int> limit;
    };
    for (const Case& c : {Case{"140", 140}, Case{" 40", 40}, Case{"300 ", 300}, Case{"39", std::nullopt},
                          Case{"301", std::nullopt}, Case{"", std::nullopt}, Case{"HC-", std::nullopt},
                          Case{"1e5", std::nullopt}, Case{"12 0", std::nullopt}, Case{"-140", std::nullopt},
                          Case{"99999999999", std::nullopt}})
        EXPECT_EQ(readPressureLimit(c.text), c.limit) << c.text;
}

// A sleep or wake-up time of a study file that is no time of day is a missing one, never the
// midnight the period rule would read: it opens as the clinic's default, or the program's where the
// clinic has none, and the study says which it replaced, as for a limit.
TEST(Database, PeriodTimesOfAStudyFileThatAreNoTimeOpenAsTheDefaultsNeverAsMidnight)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        study->setSleepTime("2x:00");
        study->setWakeupTime("");
        db.saveStudy(study);
        db.closeStudy(study);
    }
    TRawFileMAPADatabase db;
    TMAPAStudy* study = db.openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getSleepTime(), "23:00");
    EXPECT_EQ(study->getWakeupTime(), "08:00");
    ASSERT_EQ(study->replacedTimes.size(), 2U);
    EXPECT_EQ(study->replacedTimes[0].field, "sleepTime");
    EXPECT_EQ(study->replacedTimes[0].stored, "2x:00");
    EXPECT_EQ(study->replacedTimes[0].used, "23:00");
    EXPECT_EQ(study->replacedTimes[1].stored, "");
    EXPECT_TRUE(study->replacedLimits.empty());
    db.closeStudy(study);

    db.writeConfigFloat("acquisition/AsleepInit", EncodeTime(22, 30, 0, 0));
    db.writeConfigString("acquisition/AwakeInit", "07:00");
    study = db.openStudy(1);
    EXPECT_EQ(study->getSleepTime(), "22:30");
    EXPECT_EQ(study->getWakeupTime(), "08:00");
    db.closeStudy(study);

    struct Case {
        const char* text;
        int minute; // -1: no time of day
    };
    for (const Case& c : {Case{"23:00", 1380}, Case{"7.05", 425}, Case{" 7:5", 425}, Case{"00:00", 0},
                          Case{"", -1}, Case{"23", -1}, Case{"24:00", -1}, Case{"12:60", -1}, Case{"2x:00", -1},
                          Case{"2300", -1}, Case{"23:00:00", -1}})
        EXPECT_EQ(stored::minuteOfTime(c.text).value_or(-1), c.minute) << c.text;
}

TEST(Database, SaveCutsTextsToTheirFieldsAndTrimsAllButTimes)
{
    {
        TRawFileMAPADatabase db;
        TMAPAStudy* study = newStudy(db, "P\xE9rez");
        study->setProperty("patient/gender", "Masculino largo");
        study->setProperty("conclusions", std::string(5000, 'c'));
        study->setProperty("patient/personID", std::string(60, '7'));
        study->setProperty("institutionName", "  Hospital  \t");
        study->setProperty("patient/surname", " G\xF3mez\r\n");
        study->setSleepTime(" 8.00");
        study->setWakeupTime(" x ");
        db.saveStudy(study);
        db.closeStudy(study);
    }

    TRawFileMAPADatabase reloaded;
    PatientData patient;
    ASSERT_TRUE(reloaded.findPatient(1, patient));
    EXPECT_EQ(patient.gender, "Masculino") << "gender keeps 9 characters";
    EXPECT_EQ(patient.personID, std::string(49, '7'));
    EXPECT_EQ(patient.surname, "G\xF3mez");
    StudyData row;
    ASSERT_TRUE(reloaded.firstStudy(row));
    EXPECT_EQ(row.conclusions, std::string(3999, 'c'));
    EXPECT_EQ(row.institutionName, "Hospital");
    TMAPAStudy* study = reloaded.openStudy(1);
    // Protocol times are not trimmed: a time is kept in the colon form, any other text as it is (and
    // opens as the default).
    EXPECT_EQ(study->getSleepTime(), "08:00");
    EXPECT_TRUE(readFileBytes(dataFile("00000001.mapa")).contains("<wakeupTime> x </wakeupTime>"));
    ASSERT_EQ(study->replacedTimes.size(), 1U);
    EXPECT_EQ(study->replacedTimes[0].stored, " x ");
}

TEST(Database, DeleteRemovesOnlyThatStudysFilesAndIndexRow)
{
    TRawFileMAPADatabase db;
    for (int i = 0; i < 7; ++i)
        db.closeStudy(newStudy(db, "Paciente"));
    writeFileBytes(dataFile("00000007.extra"), "x");
    writeFileBytes(dataFile("00000070.mapa"), "not ours");
    writeFileBytes(dataFile("000000071.report"), "not ours either");

    TMAPAStudy* open = db.openStudy(7);
    db.deleteStudy(7);
    EXPECT_TRUE(exists("00000007.mapa")) << "an open study is not deleted";
    db.closeStudy(open);

    db.deleteStudy(7);
    EXPECT_FALSE(exists("00000007.mapa"));
    EXPECT_FALSE(exists("00000007.report"));
    EXPECT_FALSE(exists("00000007.extra"));
    EXPECT_TRUE(exists("00000070.mapa"));
    EXPECT_TRUE(exists("000000071.report"));
    EXPECT_TRUE(exists("00000006.mapa"));
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "the patient row stays";
    EXPECT_FALSE(readFileBytes(dataFile("STUDIES")).contains("<study id=\"7\">"));
}

// An index from before each id was listed once may list a study twice; both rows open the one file
// named by the id. Deleting the study deletes that file: no row may stay listed without it.
TEST(Database, DeletingAStudyListedTwiceUnlistsBothRows)
{
    QDir().mkpath(dataFolderPath());
    writeFileBytes(dataFile("STUDIES"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                                        "<study id=\"1\"/><study id=\"2\"/><study id=\"3\"/><study id=\"2\"/>"
                                        "</studyTable>");
    for (int id : {1, 2, 3})
        writeFileBytes(dataFile(QString::asprintf("%08d.mapa", id)), studyFileBytes(id, "Uno"));
    TRawFileMAPADatabase db;
    ASSERT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 2})) << "the index read before its file goes";

    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    QFile::remove(dataFile("STUDIES"));
    QDir().mkpath(dataFile("STUDIES"));
    EXPECT_THROW(db.deleteStudy(2), EFCreateError);
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 2})) << "a failed rewrite puts every row back in place";
    QDir().rmdir(dataFile("STUDIES"));
    writeFileBytes(dataFile("STUDIES"), studies);

    db.deleteStudy(2);
    EXPECT_FALSE(exists("00000002.mapa"));
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 3}));
}

TEST(Database, NewIdsNeverReuseAFileOrAPatientRow)
{
    TRawFileMAPADatabase db;
    for (int i = 0; i < 3; ++i)
        db.closeStudy(newStudy(db, "Paciente"));

    db.deleteStudy(2);
    EXPECT_EQ(db.nextStudyId(), 4);
    db.deleteStudy(3);
    // Patient row 3 stays: a new study 3 would be shown with that patient's texts.
    EXPECT_EQ(db.nextStudyId(), 4);
    db.deletePatient(3);
    EXPECT_EQ(db.nextStudyId(), 3);

    // A file the index does not know still holds its id.
    writeFileBytes(dataFile("00000009.report"), "<MAPAReport/>");
    EXPECT_EQ(db.nextStudyId(), 10);

    // A patient added on its own (the patient list) keeps its id; the next new study's patient and
    // study share the following one and the study shows its own patient.
    PatientData listed;
    listed.surname = "Listado";
    db.addPatient(listed);
    EXPECT_EQ(listed.id, 10);
    PatientData patient;
    TMAPAStudy* study = newStudy(db, "Nuevo", &patient);
    EXPECT_EQ(patient.id, 11);
    EXPECT_EQ(study->getId(), 11);
    EXPECT_EQ(study->getProperty("patient/surname"), "Nuevo");
}

// An index row carrying the largest id leaves no next one: the program must refuse a new study rather
// than give one id (and its files) to two studies.
TEST(Database, NoNewIdIsGivenPastTheLargestOne)
{
    QDir().mkpath(dataFolderPath());
    writeFileBytes(dataFile("2147483647.report"), "<MAPAReport/>");
    {
        TRawFileMAPADatabase db;
        EXPECT_THROW(db.nextStudyId(), EFCreateError) << "a file named by the largest id holds it too";
    }
    QFile::remove(dataFile("2147483647.report"));
    writeFileBytes(dataFile("STUDIES"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<studyTable version=\"1\">"
                                        "<study id=\"2147483647\"/></studyTable>");
    TRawFileMAPADatabase db;
    PatientData patient;
    EXPECT_THROW(db.addPatient(patient), EFCreateError);
    StudyData data;
    EXPECT_THROW(db.createStudy(data, patient, nullptr), EFCreateError);
    EXPECT_TRUE(patientIds(db).empty());
    EXPECT_EQ(studyIds(db), std::vector<int>{2147483647});
}

namespace {
std::map<std::string, int> indexReplacements;
void countIndexReplacements(const QString& path)
{
    const std::string name = QFileInfo(path).fileName().toStdString();
    if (name == "STUDIES" || name == "PATIENTS")
        ++indexReplacements[name];
}
} // namespace

// The new-study road (patient, study, its first save) replaces each index once, and a save that
// changes no patient text leaves PATIENTS alone. A study closed before its first save (the road's
// take-back when that save fails) is taken back with its patient, never listed.
TEST(Database, ANewStudyReplacesEachIndexOnce)
{
    TRawFileMAPADatabase db;
    db.closeStudy(newStudy(db, "Uno"));
    indexReplacements.clear();
    setSavedFileHook(countIndexReplacements);
    TMAPAStudy* study = newStudy(db, "Dos");
    setSavedFileHook(nullptr);
    EXPECT_EQ(indexReplacements, (std::map<std::string, int>{{"PATIENTS", 1}, {"STUDIES", 1}}));

    indexReplacements.clear();
    setSavedFileHook(countIndexReplacements);
    study->setProperty("conclusions", "Otra");
    db.saveStudy(study);
    setSavedFileHook(nullptr);
    EXPECT_EQ(indexReplacements, (std::map<std::string, int>{{"STUDIES", 1}}));
    db.closeStudy(study);

    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    const QByteArray patients = readFileBytes(dataFile("PATIENTS"));
    PatientData patient;
    patient.surname = "Tres";
    StudyData data;
    indexReplacements.clear();
    setSavedFileHook(countIndexReplacements);
    db.closeStudy(db.createStudy(data, patient, threeReadings()));
    setSavedFileHook(nullptr);
    EXPECT_TRUE(indexReplacements.empty());
    EXPECT_EQ(patient.id, 3);
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2}));
    EXPECT_EQ(readFileBytes(dataFile("STUDIES")), studies);
    EXPECT_EQ(readFileBytes(dataFile("PATIENTS")), patients);
    EXPECT_TRUE(QDir(dataFolderPath()).entryList({"00000003.*", "CHANGE"}, QDir::Files).isEmpty());
}

// A folder an earlier version wrote under a day-first locale, read under a month-first one: its own
// old dates prove their order, whatever the locale now; a folder written under both proves none.
TEST(Database, AFoldersOldBirthDatesProveTheOrderToReadThemIn)
{
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    QDir().mkpath(dataFolderPath());
    writeFileBytes(dataFile("PATIENTS"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<patientTable version=\"1\">"
                                         "<patient id=\"1\"><surname>Uno</surname><birthDate>7/3/1975</birthDate></patient>"
                                         "<patient id=\"2\"><surname>Dos</surname><birthDate>1960/01/02</birthDate></patient>"
                                         "<patient id=\"3\"><surname>Tres</surname><birthDate>25/12/1975</birthDate></patient>"
                                         "</patientTable>\n");
    TRawFileMAPADatabase db;
    ASSERT_EQ(db.oldDateOrder(), stored::DateOrder::DayFirst);
    TDateTime date = 0;
    ASSERT_TRUE(stored::readBirthDate("7/3/1975", date, db.oldDateOrder()));
    EXPECT_EQ(date, EncodeDate(1975, 3, 7));

    PatientData other;
    other.surname = "Cuatro";
    other.birthDate = "12/25/1980";
    db.addPatient(other);
    EXPECT_EQ(db.oldDateOrder(), stored::DateOrder::Unproven);
    db.deletePatient(3);
    EXPECT_EQ(db.oldDateOrder(), stored::DateOrder::MonthFirst);
}
