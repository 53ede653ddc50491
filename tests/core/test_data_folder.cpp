#include "tests/core/DatabaseFixture.h"

// The data folder: its lock against a second copy, and what a copy killed in the middle of a change
// or a full disk leaves for the next start.

// Each database rewrites the indexes whole from its own rows: two on one folder lose each other's
// studies, so the second one is refused, in this process or another.
TEST(DataFolderLock, ASecondDatabaseIsRefusedUntilTheFirstEnds)
{
    auto first = std::make_unique<TRawFileMAPADatabase>();
    first->closeStudy(newStudy(*first, "Uno"));
    const QByteArray studies = readFileBytes(dataFile("STUDIES"));
    try {
        TRawFileMAPADatabase second;
        ADD_FAILURE() << "a second database opened the folder";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(QString::fromStdString(e.message()).contains(QDir::toNativeSeparators(first->rootPath())))
            << e.what();
    }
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

    first->closeStudy(newStudy(*first, "Dos"));
    first.reset();
    TRawFileMAPADatabase again;
    EXPECT_EQ(studyIds(again), (std::vector<int>{1, 2}));
}

TEST(DataFolderLock, ACopyKilledWhileHoldingTheFolderLeavesNoLockBehind)
{
    zuvo::test::runInChild([] {
        auto* db = new TRawFileMAPADatabase;
        newStudy(*db, "Uno");
        ::raise(SIGKILL);
        return 0;
    });
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1}));
}

namespace {

// Ends this process once the given number of files has been saved: a crash between two files of a
// change.
int savesBeforeKill = 0;
void killAfterSaves(const QString&)
{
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
    savesCounted = 0;
    setSavedFileHook(countSaves);
    change();
    setSavedFileHook(nullptr);
    return savesCounted;
}

// Runs the change in a child killed once `saves` files are saved.
void runKilledAfter(int saves, const std::function<void()>& change)
{
    zuvo::test::runInChild([&] {
        savesBeforeKill = saves;
        setSavedFileHook(killAfterSaves);
        change();
        return 0;
    });
}

// What a restart finds: every listed study opens with its readings and the patient its file holds,
// no id is listed twice, and the ids of its study file are its own.
std::vector<int> studiesAfterRestart(const std::string& when)
{
    TRawFileMAPADatabase db;
    const std::vector<int> ids = studyIds(db);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << when;
    for (const int id : ids) {
        TMAPAStudy* study = nullptr;
        try {
            study = db.openStudy(id);
        } catch (const Exception& e) {
            ADD_FAILURE() << when << ": study " << id << " is listed but does not open: " << e.what();
            continue;
        }
        EXPECT_GT(study->getSignal()->size(), 0) << when;
        PatientData inFile;
        EXPECT_TRUE(readPatientFile(dataFile(QString::asprintf("%08d.mapa", id)), inFile)) << when;
        EXPECT_FALSE(inFile.surname.empty()) << when << ": study " << id;
        EXPECT_EQ(study->getProperty("patient/surname"), inFile.surname) << when << ": study " << id;
        db.closeStudy(study);
        const QDomElement root = readXmlFile(dataFile(QString::asprintf("%08d.mapa", id))).documentElement();
        EXPECT_EQ(root.attribute("id").toInt(), id) << when;
    }
    return ids;
}

} // namespace

TEST(CrashSafety, TheNewStudyRoadKilledAfterAnyFileLeavesNoStudyThatCannotBeOpened)
{
    const auto baseline = [] {
        QDir(dataFolderPath()).removeRecursively();
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    };
    const auto road = [] {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Dos"));
    };
    baseline();
    const int saves = savesOf(road);
    ASSERT_GE(saves, 4);
    for (int k = 1; k < saves; ++k) {
        baseline();
        runKilledAfter(k, road);
        const std::vector<int> ids = studiesAfterRestart("killed after file " + std::to_string(k));
        EXPECT_TRUE(ids == std::vector<int>{1} || ids == (std::vector<int>{1, 2})) << k;
    }
}

// A rebuild killed after any file it writes, in either order of the two indexes: after a restart
// every listed study opens with its patient, and saving it keeps that patient in its file.
TEST(CrashSafety, ARebuildKilledAfterAnyFileLeavesEveryListedStudyWithItsPatient)
{
    const auto baseline = [] {
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            db.closeStudy(newStudy(db, "Uno"));
            db.closeStudy(newStudy(db, "Dos"));
        }
        // Study files no index lists yet, brought in by hand.
        writeFileBytes(dataFile("00000003.mapa"), studyFileBytes(3, "Tres"));
        writeFileBytes(dataFile("00000004.mapa"), studyFileBytes(4, "Cuatro"));
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } rebuilds[] = {
        {"both at once", [] { TRawFileMAPADatabase().rebuildIndexes(); }},
        {"studies, then patients",
         [] {
             TRawFileMAPADatabase db;
             db.rebuildStudyTable();
             db.rebuildPatientTable();
         }},
    };
    for (const auto& rebuild : rebuilds) {
        baseline();
        const int saves = savesOf(rebuild.change);
        ASSERT_EQ(saves, 2) << rebuild.name;
        for (int k = 1; k <= saves; ++k) {
            const std::string when = std::string(rebuild.name) + " killed after file " + std::to_string(k);
            baseline();
            runKilledAfter(k, rebuild.change);
            const std::vector<int> ids = studiesAfterRestart(when);
            EXPECT_TRUE(ids == (std::vector<int>{1, 2}) || ids == (std::vector<int>{1, 2, 3, 4})) << when;
            {
                TRawFileMAPADatabase db;
                for (const int id : ids) {
                    TMAPAStudy* study = db.openStudy(id);
                    db.saveStudy(study);
                    db.closeStudy(study);
                }
            }
            studiesAfterRestart(when + ", saved");
        }
    }
}

// A full disk is a file-size limit in a child: the study index, the largest file, cannot be rewritten.
TEST(CrashSafety, ACreationThatFailsLeavesNoPatientRowSettingsStudyFileOrIndexRow)
{
    {
        TRawFileMAPADatabase db;
        for (int i = 0; i < 4; ++i) {
            TMAPAStudy* study = newStudy(db, "Uno");
            study->setProperty("conclusions", std::string(3999, 'c'));
            db.saveStudy(study);
            db.closeStudy(study);
        }
    }
    ASSERT_GT(readFileBytes(dataFile("STUDIES")).size(), 12000);
    const QStringList before = QDir(dataFolderPath()).entryList(QDir::Files);
    const int rc = zuvo::test::runInChild([] {
        std::signal(SIGXFSZ, SIG_IGN);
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
            return studyIds(db).size() == 4 && !db.findPatient(patient.id, row) ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(rc, 0);
    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3, 4}));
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
        db.exportStudiesToArchive({"1", "3"}, outside + "/estudios.zip");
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
        ASSERT_GE(saves, 3) << import.name;
        for (int k = 1; k < saves; ++k) {
            const std::string when = std::string(import.name) + " killed after file " + std::to_string(k);
            baseline();
            runKilledAfter(k, import.change);
            const std::vector<int> ids = studiesAfterRestart(when);
            EXPECT_TRUE(ids.size() >= 3 && ids.size() <= 5) << when;
            {
                TRawFileMAPADatabase db;
                db.rebuildStudyTable();
                db.rebuildPatientTable();
            }
            studiesAfterRestart(when + ", rebuilt");
            EXPECT_FALSE(QFileInfo::exists(dataFile("temp"))) << when;
        }
    }
}

// What a user keeps in the data folder survives every start, whatever its name, also one a save's
// temporary once had. A copy killed in the middle of writing a file leaves that save's temporary in
// the saves' own folder only, and the next start removes it there.
TEST(CrashSafety, TheNextStartRemovesWhatAKilledSaveLeftAndKeepsTheUsersCopies)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    const QStringList users = {"STUDIES.backup", "PATIENTS.backup", "00000001.mapa.backup", "00000001.report.ZzaZzb",
                               "STUDIES.AbCdEf", "HEADINGS.qWerty", "SENTENCES.ES.KlmNop", "informe.backup",
                               "notas.txt", "otro.a1B2c3", "STUDIES.damaged", "STUDIES.damaged.1"};
    for (const QString& name : users)
        writeFileBytes(dataFile(name), "the user's own copy of " + name.toUtf8());

    // A file-size limit whose signal ends the child: killed in the middle of its first larger file.
    const int rc = zuvo::test::runInChild([] {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Dos"));
        return 0;
    });
    ASSERT_EQ(rc, 128 + SIGXFSZ);
    const QString apart = dataFile(".zuvo-temp");
    const QStringList left = QDir(apart).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(isTemporaryFileName(left[0].toStdString())) << left[0].toStdString();
    // Leftovers of an import that ended half-way.
    QDir().mkpath(dataFile("temp"));
    writeFileBytes(dataFile("temp/00000009.mapa"), "extracted");
    writeFileBytes(dataFile("temp/00000009.report.zuvo-Qw3rTy"), "half");

    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1}));
    EXPECT_TRUE(QDir(apart).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dataFile("temp")));
    for (const QString& name : users)
        EXPECT_EQ(readFileBytes(dataFile(name)), "the user's own copy of " + name.toUtf8()) << name.toStdString();
    for (const QString& name : {"00000001.mapa", "00000001.report"})
        EXPECT_TRUE(QFileInfo::exists(dataFile(name))) << name.toStdString();
}

// A data folder on a read-only mount (root passes over permissions, not over that): the program
// starts, its lock taken on a file it may only read, and a save says in our words which file could
// not be written and the system's reason, with nothing of Qt's own English.
TEST(DataFolderLock, AReadOnlyFolderStartsAndASaveSaysWhyItCannotWrite)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    const QByteArray before = readFileBytes(dataFile("00000001.mapa"));
    const int rc = zuvo::test::runInChild([] {
        if (!zuvo::test::mountReadOnlyInChild(dataFolderPath()))
            return 77;
        TRawFileMAPADatabase db;
        TMAPAStudy* study = db.openStudy(1);
        try {
            db.saveStudy(study);
        } catch (const EFCreateError& e) {
            const std::string expected = "No se pudo escribir el archivo " + dataFile("00000001.mapa").toStdString()
                                         + ": " + std::strerror(EROFS);
            if (e.message() == expected)
                return 0;
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        return 1;
    });
    if (rc == 77)
        GTEST_SKIP() << "no read-only mount here";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readFileBytes(dataFile("00000001.mapa")), before);
}
