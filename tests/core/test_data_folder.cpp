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

// What a restart finds: every listed study opens with its readings and the patient its file holds, no
// id is listed twice, the ids of its study file are its own, no study file is left unlisted, nothing of
// an interrupted change stays, and a rebuild lists the same studies. handBrought: study files a user
// copied in, which no index lists until a rebuild.
std::vector<int> studiesAfterRestart(const std::string& when, const std::set<int>& handBrought = {})
{
    std::vector<int> ids;
    {
        TRawFileMAPADatabase db;
        ids = studyIds(db);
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
        for (const QString& name : QDir(dataFolderPath()).entryList(QDir::Files)) {
            const int id = name.section('.', 0, 0).toInt();
            if (id > 0 && !handBrought.contains(id))
                EXPECT_TRUE(std::find(ids.begin(), ids.end(), id) != ids.end())
                    << when << ": " << name.toStdString() << " is not listed";
        }
        for (const char* left : {"CHANGE", "STUDIES.pending", "PATIENTS.pending", "temp"})
            EXPECT_FALSE(exists(left)) << when << ": " << left;
        db.rebuildStudyTable();
        db.rebuildPatientTable();
        std::vector<int> rebuilt = studyIds(db);
        std::set<int> all(ids.begin(), ids.end());
        all.insert(handBrought.begin(), handBrought.end());
        const std::vector<int> listed(all.begin(), all.end());
        EXPECT_EQ(rebuilt, listed) << when << ", rebuilt";
    }
    return ids;
}

// Runs change in a child killed after each of its file-changing calls in turn (saves, renames and
// removals), each time on a fresh baseline, and hands what the restart finds to check.
void killAtEachStep(const std::string& what, const std::function<void()>& baseline, const std::function<void()>& change,
                    const std::function<void(const std::string&, const std::vector<int>&)>& check)
{
    baseline();
    const int steps = savesOf(change);
    ASSERT_GE(steps, 3) << what;
    for (int k = 1; k < steps; ++k) {
        const std::string when = what + " killed after step " + std::to_string(k) + " of " + std::to_string(steps);
        baseline();
        runKilledAfter(k, change);
        check(when, studiesAfterRestart(when));
    }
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
            const std::vector<int> ids = studiesAfterRestart(when, {3, 4});
            EXPECT_TRUE(ids == (std::vector<int>{1, 2}) || ids == (std::vector<int>{1, 2, 3, 4})) << when;
            {
                TRawFileMAPADatabase db;
                for (const int id : ids) {
                    TMAPAStudy* study = db.openStudy(id);
                    db.saveStudy(study);
                    db.closeStudy(study);
                }
            }
            studiesAfterRestart(when + ", saved", {3, 4});
        }
    }
}

// A full disk is a file-size limit in a child: the study index, the largest file, cannot be rewritten.
// The new study is listed with its first save, which fails; the new-study road then takes it back.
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
    for (const bool roadTakesItBack : {true, false}) {
        SCOPED_TRACE(roadTakesItBack ? "taken back" : "the program ends");
        const int rc = zuvo::test::runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{12000, 12000};
            setrlimit(RLIMIT_FSIZE, &limit);
            TRawFileMAPADatabase db;
            PatientData patient;
            patient.surname = "Cinco";
            db.addPatient(patient);
            StudyData data;
            TMAPAStudy* study = db.createStudy(data, threeReadings());
            study->setStatus(1);
            try {
                db.saveStudy(study);
            } catch (const EFCreateError&) {
                if (!roadTakesItBack)
                    return 0;
                db.closeStudy(study);
                db.deleteStudy(patient.id);
                db.deletePatient(patient.id);
                PatientData row;
                return studyIds(db).size() == 4 && !db.findPatient(patient.id, row) ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(rc, 0);
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyIds(db), (std::vector<int>{1, 2, 3, 4}));
        if (roadTakesItBack)
            EXPECT_EQ(patientIds(db), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(QDir(dataFolderPath()).entryList(QDir::Files), before);
    }
}

// An import is listed whole or not at all: a kill at any step of it leaves either none of its studies
// or all of them, each once, and no file of it behind.
TEST(CrashSafety, AnImportKilledAtAnyStepLeavesAllOfItOrNothing)
{
    const QString outside = zuvo::test::makeTempFolder("out");
    const auto baseline = [&] {
        QDir(dataFolderPath()).removeRecursively();
        TRawFileMAPADatabase db;
        for (const char* surname : {"Uno", "Dos", "Tres"})
            db.closeStudy(newStudy(db, surname));
        db.exportStudiesToArchive({"1", "2", "3"}, outside + "/estudios.zip");
        for (const char* name : {"/estudio.mapa", "/estudio.report", "/estudio.bak"})
            QFile::remove(outside + name);
        QFile::copy(dataFile("00000002.mapa"), outside + "/estudio.mapa");
        QFile::copy(dataFile("00000002.report"), outside + "/estudio.report");
        writeFileBytes(outside + "/estudio.bak", "copia");
    };
    killAtEachStep(
        "archive", baseline, [&] { TRawFileMAPADatabase().importStudiesFromArchive(outside + "/estudios.zip"); },
        [](const std::string& when, const std::vector<int>& ids) {
            EXPECT_TRUE(ids == (std::vector<int>{1, 2, 3}) || ids == (std::vector<int>{1, 2, 3, 4, 5, 6})) << when;
        });
    killAtEachStep(
        "folder", baseline, [&] { TRawFileMAPADatabase().importStudyFiles(outside + "/estudio.*"); },
        [](const std::string& when, const std::vector<int>& ids) {
            EXPECT_TRUE(ids == (std::vector<int>{1, 2, 3}) || ids == (std::vector<int>{1, 2, 3, 4})) << when;
            EXPECT_EQ(exists("00000004.bak"), ids.size() == 4) << when;
        });
}

// A delete killed at any step leaves the study listed with all its files or gone with all of them.
TEST(CrashSafety, ADeleteKilledAtAnyStepLeavesTheStudyWholeOrGone)
{
    const auto baseline = [] {
        QDir(dataFolderPath()).removeRecursively();
        TRawFileMAPADatabase db;
        for (const char* surname : {"Uno", "Dos", "Tres"})
            db.closeStudy(newStudy(db, surname));
        writeFileBytes(dataFile("00000002.bak"), "a copy of the user's");
    };
    killAtEachStep("delete", baseline, [] { TRawFileMAPADatabase().deleteStudy(2); },
                   [](const std::string& when, const std::vector<int>& ids) {
                       const bool listed = ids == std::vector<int>{1, 2, 3};
                       EXPECT_TRUE(listed || ids == (std::vector<int>{1, 3})) << when;
                       for (const char* name : {"00000002.mapa", "00000002.report", "00000002.bak"})
                           EXPECT_EQ(exists(name), listed) << when << ": " << name;
                   });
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
    // Files in "temp" that no import's record names (an import's own leftovers go by its record): a
    // name tells nothing of who put them there, so they stay.
    QDir().mkpath(dataFile("temp"));
    writeFileBytes(dataFile("temp/00000009.mapa"), "extracted");
    writeFileBytes(dataFile("temp/00000009.report.zuvo-Qw3rTy"), "half");

    TRawFileMAPADatabase db;
    EXPECT_EQ(studyIds(db), (std::vector<int>{1}));
    EXPECT_TRUE(QDir(apart).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(readFileBytes(dataFile("temp/00000009.mapa")), "extracted");
    EXPECT_EQ(readFileBytes(dataFile("temp/00000009.report.zuvo-Qw3rTy")), "half");
    for (const QString& name : users)
        EXPECT_EQ(readFileBytes(dataFile(name)), "the user's own copy of " + name.toUtf8()) << name.toStdString();
    for (const QString& name : {"00000001.mapa", "00000001.report"})
        EXPECT_TRUE(QFileInfo::exists(dataFile(name))) << name.toStdString();
}

// The record of a change acts only on what it names inside the data folder: a record that names a
// file above it, or that this program did not write, is left as it is and removes nothing.
TEST(CrashSafety, ARecordNamingFilesOutsideTheFolderIsLeftAlone)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    const QString outside = zuvo::test::makeTempFolder("outside");
    writeFileBytes(outside + "/victim", "not the program's");
    const QString climb = QDir(dataFolderPath()).relativeFilePath(outside + "/victim");
    ASSERT_TRUE(climb.startsWith("../"));
    const QByteArray records[] = {
        "ZUVO CHANGE 1\nbegun\nmade 00000001.mapa\nmade " + climb.toUtf8() + "\n",
        "ZUVO CHANGE 1\ncommitted\nremove 00000001.mapa\nremove /etc/hostname\n",
        "ZUVO CHANGE 1\ncommitted\nrename STUDIES " + climb.toUtf8() + "\n",
        "ZUVO CHANGE 2\nbegun\nmade 00000001.mapa\n",
        "begun\nmade 00000001.mapa\n",
    };
    for (const QByteArray& record : records) {
        SCOPED_TRACE(record.toStdString());
        writeFileBytes(dataFile("CHANGE"), record);
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyIds(db), std::vector<int>{1});
        EXPECT_TRUE(exists("00000001.mapa"));
        EXPECT_TRUE(QFile::exists(outside + "/victim"));
        EXPECT_EQ(readFileBytes(dataFile("CHANGE")), record);
    }
}

// A hand-edited record naming files through a symbolic link in the data folder: nothing the link
// leads to is removed or moved, and a link named by the record is itself never followed; what it
// names of the folder's own files is carried out.
TEST(CrashSafety, ARecordActsOnNothingThroughALink)
{
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
    }
    const QString outside = zuvo::test::makeTempFolder("outside");
    const auto victims = [&] {
        for (const char* name : {"victim", "00000009.mapa", "moved"})
            writeFileBytes(outside + "/" + name, "not the program's");
    };
    victims();
    ASSERT_TRUE(QFile::link(outside, dataFile("enlace")));
    ASSERT_TRUE(QFile::link(outside + "/victim", dataFile("00000009.mapa")));
    struct Case {
        QByteArray record;
        const char* gone;   // a file of the folder's own the record removes, or null
    };
    const Case cases[] = {
        {"ZUVO CHANGE 1\nbegun\nmade enlace/victim\nmade enlace/00000009.mapa\nmade 00000009.mapa\nmade temp.txt\n"
         "folder enlace\n",
         "temp.txt"},
        {"ZUVO CHANGE 1\ncommitted\nremove enlace/victim\nremove 00000009.mapa\nremove temp.txt\n", "temp.txt"},
        {"ZUVO CHANGE 1\ncommitted\nrename enlace/victim STUDIES\nrename enlace/00000009.mapa enlace/moved\n"
         "rename 00000009.mapa PATIENTS\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.toStdString());
        writeFileBytes(dataFile("temp.txt"), "made");
        writeFileBytes(dataFile("CHANGE"), c.record);
        {
            TRawFileMAPADatabase db;
            EXPECT_EQ(studyIds(db), std::vector<int>{1});
            EXPECT_EQ(patientIds(db), std::vector<int>{1});
        }
        for (const char* name : {"victim", "00000009.mapa", "moved"})
            EXPECT_EQ(readFileBytes(outside + "/" + name), "not the program's") << name;
        EXPECT_TRUE(QFileInfo(dataFile("enlace")).isSymLink());
        EXPECT_EQ(QFileInfo(dataFile("00000009.mapa")).symLinkTarget(), outside + "/victim");
        EXPECT_EQ(QFileInfo::exists(dataFile("temp.txt")), c.gone == nullptr);
        EXPECT_FALSE(exists("CHANGE"));
        victims();
    }
}
