#include "tests/core/DatabaseFixture.h"

#include <map>
#include <type_traits>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>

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
        db.rebuildIndexes();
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
        {"both lost, rebuilt at their first use, studies then patients",
         [] {
             QFile::remove(dataFile("STUDIES"));
             QFile::remove(dataFile("PATIENTS"));
             TRawFileMAPADatabase db;
             studyIds(db);
             patientIds(db);
         }},
    };
    for (const auto& rebuild : rebuilds) {
        baseline();
        const int saves = savesOf(rebuild.change);
        ASSERT_GE(saves, 2) << rebuild.name;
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
            StudyData data;
            TMAPAStudy* study = db.createStudy(data, patient, threeReadings());
            study->setStatus(1);
            try {
                db.saveStudy(study);
            } catch (const EFCreateError&) {
                if (!roadTakesItBack)
                    return 0;
                db.closeStudy(study);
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

// A delete killed at any step leaves the study listed with all its files or gone with all of them,
// also when the index it rewrites could not be read and is rebuilt first.
TEST(CrashSafety, ADeleteKilledAtAnyStepLeavesTheStudyWholeOrGone)
{
    for (const bool damaged : {false, true}) {
        const auto baseline = [damaged] {
            QDir(dataFolderPath()).removeRecursively();
            {
                TRawFileMAPADatabase db;
                for (const char* surname : {"Uno", "Dos", "Tres"})
                    db.closeStudy(newStudy(db, surname));
            }
            writeFileBytes(dataFile("00000002.bak"), "a copy of the user's");
            if (damaged)
                writeFileBytes(dataFile("STUDIES"), "<studyTable version=\"1\"><study id=\"2\">");
        };
        killAtEachStep(damaged ? "delete, STUDIES damaged" : "delete", baseline,
                       [] { TRawFileMAPADatabase().deleteStudy(2); },
                       [](const std::string& when, const std::vector<int>& ids) {
                           const bool listed = ids == std::vector<int>{1, 2, 3};
                           EXPECT_TRUE(listed || ids == (std::vector<int>{1, 3})) << when;
                           for (const char* name : {"00000002.mapa", "00000002.report", "00000002.bak"})
                               EXPECT_EQ(exists(name), listed) << when << ": " << name;
                       });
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

// A ".zuvo-temp" that is no folder of the program's own, made before a start or while the program runs:
// a plain file (by hand or by a copy tool) or a link to another folder. It is set aside as it is, under
// a name a notice gives; the changes go on in a real folder of the saves' own, nothing is moved through
// the link and nothing in the folder it leads to is removed.
TEST(DataFolderTemporaries, OneThatIsNoRealFolderIsSetAsideAndEveryChangeGoesOn)
{
    const QString elsewhere = zuvo::test::makeTempFolder("elsewhere");
    const QString apart = dataFile(".zuvo-temp");
    const struct {
        const char* name;
        bool link;
        bool whileRunning;
    } cases[] = {
        {"a file made before the start", false, false},
        {"a file made while the program runs", false, true},
        {"a link made before the start", true, false},
        {"a link made while the program runs", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolderPath()).removeRecursively();
        {
            TRawFileMAPADatabase db;
            for (const char* surname : {"Uno", "Dos", "Tres"})
                db.closeStudy(newStudy(db, surname));
        }
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        const std::map<QString, QByteArray> theirs{{"STUDIES.zuvo-Ab12Cd", "named as a save's temporary"},
                                                   {"notas.txt", "the other folder's own"}};
        for (const auto& [name, bytes] : theirs)
            writeFileBytes(elsewhere + "/" + name, bytes);
        const auto makeIt = [&] {
            ASSERT_TRUE(QDir(apart).removeRecursively());
            if (c.link)
                ASSERT_TRUE(QFile::link(elsewhere, apart));
            else
                writeFileBytes(apart, "made by hand");
        };
        if (!c.whileRunning)
            makeIt();
        {
            TRawFileMAPADatabase db;
            if (c.whileRunning)
                makeIt();
            TMAPAStudy* study = db.openStudy(1);
            study->setProperty("conclusions", "Guardado sin carpeta temporal.");
            db.saveStudy(study);
            db.closeStudy(study);
            PatientData patient;
            db.findPatient(2, patient);
            patient.surname = "Dos bis";
            db.updatePatient(patient);
            db.closeStudy(newStudy(db, "Cuatro"));
            db.deleteStudy(3);
            const QStringList notices = db.takeNotices();
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains(apart + " ") && notices[0].contains(apart + ".aside."))
                << notices[0].toStdString();
        }
        QStringList found = QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        EXPECT_EQ(found.join(' ').toStdString(), "STUDIES.zuvo-Ab12Cd notas.txt");
        for (const auto& [name, bytes] : theirs)
            EXPECT_EQ(readFileBytes(elsewhere + "/" + name), bytes) << name.toStdString();
        if (c.link)
            EXPECT_EQ(QFileInfo(apart + ".aside").symLinkTarget().toStdString(), elsewhere.toStdString());
        else
            EXPECT_EQ(readFileBytes(apart + ".aside"), "made by hand");
        EXPECT_TRUE(QFileInfo(apart).isDir() && !QFileInfo(apart).isSymLink());
        EXPECT_EQ(studiesAfterRestart(c.name), (std::vector<int>{1, 2, 4}));
        TRawFileMAPADatabase db;
        EXPECT_EQ(studyRows(db)[0].conclusions, "Guardado sin carpeta temporal.");
        PatientData patient;
        db.findPatient(2, patient);
        EXPECT_EQ(patient.surname, "Dos bis");
    }
}

// ---- One change, one outcome ---------------------------------------------------------------------

namespace {

// The data folder as the next start's recovery leaves it: every file but the lock, the saves' own
// subfolder included, and the copies kept of damaged indexes when asked for.
using FolderFiles = std::map<QString, QByteArray>;
FolderFiles folderAfterRecovery(bool withCopies = false)
{
    {
        DataFolder recovered;
    }
    FolderFiles files;
    for (const QString& folder : {QString(), QStringLiteral(".zuvo-temp/")})
        for (const QString& name : QDir(dataFile(folder)).entryList(QDir::Files | QDir::Hidden))
            if (name != QLatin1String("LOCK") && (withCopies || !name.contains(QLatin1String(".damaged"))))
                files[folder + name] = readFileBytes(dataFile(folder + name));
    return files;
}

std::string differences(const FolderFiles& a, const FolderFiles& b)
{
    std::string names;
    std::set<QString> all;
    for (const auto& [name, bytes] : a)
        all.insert(name);
    for (const auto& [name, bytes] : b)
        all.insert(name);
    for (const QString& name : all)
        if (!a.contains(name) || !b.contains(name) || a.at(name) != b.at(name))
            names += ' ' + name.toStdString();
    return names;
}

void putFolder(const FolderFiles& files)
{
    QDir(dataFolderPath()).removeRecursively();
    QDir().mkpath(dataFile(".zuvo-temp"));
    for (const auto& [name, bytes] : files)
        writeFileBytes(dataFile(name), bytes);
}

// Whether the rows the database shows are those its index files hold; an index that cannot be read
// and a first use that fails agree too.
template <typename Row>
bool rowsMatchFile(TRawFileMAPADatabase& db, const char* file, bool (TMAPADatabase::*first)(Row&),
                   bool (TMAPADatabase::*next)(Row&), void (*read)(const QString&, IndexRows<Row>&, std::vector<QByteArray>&, QByteArray&))
{
    std::vector<Row> shown;
    bool shownFails = false;
    try {
        shown = walk(db, first, next);
    } catch (const Exception&) {
        shownFails = true;
    }
    IndexRows<Row> rows;
    std::vector<QByteArray> xml;
    QByteArray bytes;
    try {
        read(dataFile(file), rows, xml, bytes);
    } catch (const Exception&) {
        return shownFails;
    }
    if (shownFails || shown.size() != rows.size())
        return false;
    for (size_t i = 0; i < shown.size(); ++i) {
        Row inFile = rows[i];
        // The index holds no protocol: what it does not hold is not compared.
        if constexpr (std::is_same_v<Row, StudyData>)
            for (std::string StudyData::*field : {&StudyData::sleepTime, &StudyData::sleepFrec, &StudyData::wakeupTime,
                                                  &StudyData::wakeupFrec, &StudyData::specialTimeInit,
                                                  &StudyData::specialTimeEnd, &StudyData::specialFrec,
                                                  &StudyData::asleepPD, &StudyData::asleepPS, &StudyData::awakePD,
                                                  &StudyData::awakePS, &StudyData::buttonEnabled,
                                                  &StudyData::displayEnabled})
                inFile.*field = shown[i].*field;
        if (!(shown[i] == inFile))
            return false;
    }
    return true;
}

// A change a user makes, on the baseline folder (studies 1 and 2 listed, a study file 3 brought in by
// hand) as damage leaves it, run on a database already open.
struct FolderChange {
    const char* name;
    std::function<void()> damage;
    std::function<void(TRawFileMAPADatabase&)> run;
};

int callsBeforeFullDisk = 0;
void fillDisk()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}
void fillDiskAfterCalls(const QString&)
{
    if (--callsBeforeFullDisk == 0)
        fillDisk();
}

// A rename refused, as a folder whose rights changed under the program, or a file system gone
// read-only, refuses it: every rename of this binary passes through here, the program's and Qt's.
struct RenameFault {
    int refuseAt = 0;             // the rename refused, counted from 1; 0: none
    bool fillDiskThen = false;    // the disk full from the refused call on
    bool (*refuseFrom)(std::string_view from) = nullptr; // any rename whose source it answers for
    int counted = 0;
};
RenameFault renameFault;

bool refusesRename(const char* from)
{
    ++renameFault.counted;
    if (renameFault.refuseAt != 0 && renameFault.counted == renameFault.refuseAt) {
        if (renameFault.fillDiskThen)
            fillDisk();
        return true;
    }
    return renameFault.refuseFrom && renameFault.refuseFrom(from);
}

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    if (refusesRename(from)) {
        errno = EACCES;
        return -1;
    }
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    static const auto next =
        reinterpret_cast<int (*)(int, const char*, int, const char*)>(::dlsym(RTLD_NEXT, "renameat"));
    if (refusesRename(from)) {
        errno = EACCES;
        return -1;
    }
    return next(fromFolder, from, toFolder, to);
}

namespace {

// Runs the change in a child, arm called once the database is open. Answers 0 when it was done, 1
// when it failed with an error; either only when the rows shown then are those of the index files.
int runChange(const FolderChange& change, const std::function<void()>& arm = {})
{
    return zuvo::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        TRawFileMAPADatabase db;
        if (arm)
            arm();
        int told = 0;
        try {
            change.run(db);
        } catch (const Exception&) {
            told = 1;
        }
        setSavedFileHook(nullptr);
        renameFault = RenameFault();
        const bool shownOnDisk =
            rowsMatchFile(db, "STUDIES", &TMAPADatabase::firstStudy, &TMAPADatabase::nextStudy, readStudyTable)
            && rowsMatchFile(db, "PATIENTS", &TMAPADatabase::firstPatient, &TMAPADatabase::nextPatient,
                             readPatientTable);
        return shownOnDisk ? told : 10 + told;
    });
}

// The files and calls a run of the change in a child makes, arm called once the database is open.
int callsOf(const FolderChange& change, const std::function<void()>& arm = {})
{
    return zuvo::test::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        TRawFileMAPADatabase db;
        if (arm)
            arm();
        savesCounted = 0;
        setSavedFileHook(countSaves);
        try {
            change.run(db);
        } catch (const Exception&) {
        }
        return savesCounted;
    });
}

// The folder as a copy that ended left it, before any start: records, staged files and what a commit
// moved aside included.
FolderFiles folderAsLeft()
{
    FolderFiles files;
    for (const QString& folder : {QString(), QStringLiteral(".zuvo-temp/")})
        for (const QString& name : QDir(dataFile(folder)).entryList(QDir::Files | QDir::Hidden))
            if (name != QLatin1String("LOCK"))
                files[folder + name] = readFileBytes(dataFile(folder + name));
    return files;
}

// The next start finds the folder a copy left, with the disk full: killed after any call of its
// recovery, or not, the start after it finds the old folder or the new. Its recovery writes nothing.
void expectRecoveryEndsOldOrNew(const std::string& when, const FolderFiles& before, const FolderFiles& after)
{
    const FolderFiles left = folderAsLeft();
    const int calls = zuvo::test::runInChild([] {
        std::signal(SIGXFSZ, SIG_IGN);
        fillDisk();
        savesCounted = 0;
        setSavedFileHook(countSaves);
        DataFolder recovered;
        return savesCounted;
    });
    for (int k = 1; k <= calls; ++k) {
        const std::string killed = when + ", its recovery killed after call " + std::to_string(k) + " of "
                                   + std::to_string(calls);
        putFolder(left);
        zuvo::test::runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            fillDisk();
            savesBeforeKill = k;
            setSavedFileHook(killAfterSaves);
            DataFolder recovered;
            return 0;
        });
        const FolderFiles found = folderAfterRecovery();
        EXPECT_TRUE(found == before || found == after)
            << killed << ": against the old folder" << differences(found, before) << "; against the new"
            << differences(found, after);
    }
    putFolder(left);
    const FolderFiles found = folderAfterRecovery();
    EXPECT_TRUE(found == before || found == after) << when << ": against the old folder" << differences(found, before)
                                                   << "; against the new" << differences(found, after);
}

} // namespace

// A save, a patient edit, "Restablecer datos", a delete, the rebuild of a damaged index and the
// new-study road (patient, study, first save, and its take-back when that save fails) each change
// several files as one. Killed after any of its file-changing calls, and its next start's recovery
// killed after any of its own, a later start finds the folder as it was before the change or as the
// change leaves it, never a mixture. With the disk full from any of those calls on, or a rename
// refused (with the disk full from then on, or not), the user is told of a failure exactly when the
// folder is as it was, and the rows the program shows are always those on disk.
TEST(CrashSafety, EachChangeKilledOrOutOfDiskAtAnyCallLeavesTheOldFolderOrTheNew)
{
    const FolderChange changes[] = {
        {"a save", {},
         [](TRawFileMAPADatabase& db) {
             TMAPAStudy* study = db.openStudy(1);
             study->setProperty("conclusions", "Otras conclusiones");
             study->setProperty("patient/surname", "Otro");
             study->setSleepTime("22:00");
             study->getSignal()->setValue("Rejected", 1, 1);
             db.saveStudy(study);
         }},
        {"a patient edit", {},
         [](TRawFileMAPADatabase& db) {
             PatientData patient;
             db.findPatient(2, patient);
             patient.surname = "Editado";
             patient.phoneNumber = "555";
             db.updatePatient(patient);
         }},
        {"\"Restablecer datos\"", {}, [](TRawFileMAPADatabase& db) { db.rebuildIndexes(); }},
        {"a delete", {}, [](TRawFileMAPADatabase& db) { db.deleteStudy(2); }},
        {"the rebuild of a damaged STUDIES",
         [] { writeFileBytes(dataFile("STUDIES"), "<studyTable version=\"1\"><study id=\"1\">"); },
         [](TRawFileMAPADatabase& db) { studyIds(db); }},
        {"the rebuild of a damaged PATIENTS",
         [] { writeFileBytes(dataFile("PATIENTS"), "<patientTable version=\"1\"><patient id=\"x\"/>"); },
         [](TRawFileMAPADatabase& db) { patientIds(db); }},
        {"a new study", {}, [](TRawFileMAPADatabase& db) { db.closeStudy(newStudy(db, "Cuatro")); }},
    };
    {
        TRawFileMAPADatabase db;
        db.closeStudy(newStudy(db, "Uno"));
        db.closeStudy(newStudy(db, "Dos"));
    }
    writeFileBytes(dataFile("00000003.mapa"), studyFileBytes(3, "Tres"));
    const FolderFiles baseline = folderAfterRecovery();

    for (const FolderChange& change : changes) {
        SCOPED_TRACE(change.name);
        putFolder(baseline);
        if (change.damage)
            change.damage();
        const FolderFiles before = folderAfterRecovery();
        const int calls = callsOf(change);
        const FolderFiles after = folderAfterRecovery();
        ASSERT_NE(differences(before, after), "") << "the change changes the folder";
        ASSERT_GE(calls, 2);
        putFolder(before);
        const int renames = zuvo::test::runInChild([&] {
            TRawFileMAPADatabase db;
            renameFault.counted = 0;
            change.run(db);
            return renameFault.counted;
        });
        ASSERT_GE(renames, 2);

        for (int k = 1; k < calls; ++k) {
            const std::string when = "killed after call " + std::to_string(k) + " of " + std::to_string(calls);
            putFolder(before);
            EXPECT_EQ(runChange(change,
                                [k] {
                                    savesBeforeKill = k;
                                    setSavedFileHook(killAfterSaves);
                                }),
                      128 + SIGKILL)
                << when;
            expectRecoveryEndsOldOrNew(when, before, after);
            studiesAfterRestart(when, {3});
        }
        for (int k = 0; k < calls; ++k) {
            const std::string when = "disk full from call " + std::to_string(k + 1) + " of " + std::to_string(calls);
            putFolder(before);
            const int told = runChange(change, [k] {
                if (k == 0) {
                    fillDisk();
                    return;
                }
                callsBeforeFullDisk = k;
                setSavedFileHook(fillDiskAfterCalls);
            });
            EXPECT_TRUE(told == 0 || told == 1) << when << ": " << told;
            // A failure keeps no copy of a damaged index either: the index is still there.
            const FolderFiles found = folderAfterRecovery(told == 1);
            EXPECT_TRUE(found == (told == 0 ? after : before))
                << when << (told == 0 ? ", done" : ", failed") << ": " << differences(found, told == 0 ? after : before);
        }
        // A refused rename leaves the disk full behind it: putting back what the change had replaced
        // needs no room. The new-study road is also refused with room to spare: its take-back lists
        // nothing on the way.
        for (const bool full : {true, false}) {
            if (!full && std::string(change.name) != "a new study")
                continue;
            for (int r = 1; r <= renames; ++r) {
                const std::string refused = "rename " + std::to_string(r) + " of " + std::to_string(renames)
                                            + (full ? " refused, the disk full from then on" : " refused");
                const auto refuse = [r, full] {
                    renameFault = RenameFault();
                    renameFault.refuseAt = r;
                    renameFault.fillDiskThen = full;
                };
                putFolder(before);
                const int told = runChange(change, refuse);
                EXPECT_TRUE(told == 0 || told == 1) << refused << ": " << told;
                const FolderFiles found = folderAfterRecovery(told == 1);
                EXPECT_TRUE(found == (told == 0 ? after : before))
                    << refused << (told == 0 ? ", done" : ", failed") << ": "
                    << differences(found, told == 0 ? after : before);

                putFolder(before);
                const int refusedCalls = callsOf(change, refuse);
                for (int k = 1; k <= refusedCalls; ++k) {
                    const std::string when = refused + ", killed after call " + std::to_string(k) + " of "
                                             + std::to_string(refusedCalls);
                    putFolder(before);
                    runChange(change, [&] {
                        refuse();
                        savesBeforeKill = k;
                        setSavedFileHook(killAfterSaves);
                    });
                    expectRecoveryEndsOldOrNew(when, before, after);
                }
            }
        }
    }
}

namespace {
void fillDiskAtTheRecord(const QString& path)
{
    if (path == dataFile("CHANGE"))
        fillDisk();
}
void roomAgain()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}
} // namespace

// A commit whose staged file cannot take its place (the folder changed under the program) puts back
// the files it had already replaced, removes what it made and stays begun, the error naming the file,
// all without writing: the disk may be full by then. A copy killed anywhere in it leaves the change
// for the next start to take back. A file that cannot be put back stays named by the change's record:
// no change begins until it is, and the next start puts it back and says so.
TEST(CrashSafety, ACommitRefusedHalfWayPutsBackWhatItReplaced)
{
    const auto write = [](const char* bytes) { return [bytes](const QString& path) { writeFileBytes(path, bytes); }; };
    const std::vector<DataFolder::StagedFile> files{{"uno.pending", "uno", write("nuevo uno")},
                                                    {"dos.pending", "dos", write("nuevo dos")},
                                                    // Its folder is gone: refused once the others are in place.
                                                    {"tres.pending", "falta/tres", write("nuevo tres")}};
    const QStringList made{"uno.pending", "dos.pending", "tres.pending", "nuevo"};
    const auto baseline = [] {
        QDir(dataFolderPath()).removeRecursively();
        QDir().mkpath(dataFolderPath());
        writeFileBytes(dataFile("uno"), "viejo uno");
        writeFileBytes(dataFile("borrar"), "a file the change removes");
    };
    const auto expectAsBefore = [](const std::string& when) {
        EXPECT_EQ(readFileBytes(dataFile("uno")), "viejo uno") << when;
        EXPECT_EQ(readFileBytes(dataFile("borrar")), "a file the change removes") << when;
        for (const char* gone : {"dos", "falta", "uno.pending", "dos.pending", "tres.pending", "nuevo", "CHANGE"})
            EXPECT_FALSE(exists(gone)) << when << ": " << gone;
        EXPECT_TRUE(QDir(dataFile(".zuvo-temp")).isEmpty()) << when;
    };
    const auto begin = [&](DataFolder& folder) {
        folder.beginChange(made);
        writeFileBytes(dataFile("nuevo"), "made by the change");
    };
    const auto refusedCommit = [&](DataFolder& folder) {
        try {
            folder.commitChange(files, {"borrar"});
            ADD_FAILURE() << "committed";
        } catch (const EFCreateError& e) {
            EXPECT_NE(e.message().find("falta/tres"), std::string::npos) << e.what();
        }
    };

    const struct {
        const char* name;
        bool (*refuseFrom)(std::string_view from); // renames refused too
    } cases[] = {
        {"put back", nullptr},
        {"its put-back refused", [](std::string_view from) { return from.ends_with(".previous"); }},
        {"its put-back and the record that puts back refused",
         [](std::string_view from) { return from.ends_with(".previous") || from.ends_with("/CHANGE.undo"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        baseline();
        QStringList notices;
        {
            DataFolder folder([&](const QString& text) { notices.append(text); });
            begin(folder);
            // The disk full from the commit's own record on: putting back needs no room.
            std::signal(SIGXFSZ, SIG_IGN);
            setSavedFileHook(fillDiskAtTheRecord);
            renameFault.refuseFrom = c.refuseFrom;
            refusedCommit(folder);
            setSavedFileHook(nullptr);
            roomAgain();
            if (!c.refuseFrom) {
                EXPECT_TRUE(folder.changeBegun());
                EXPECT_EQ(readFileBytes(dataFile("nuevo")), "made by the change") << "the change stays begun";
                folder.abandonChange();
                EXPECT_TRUE(notices.isEmpty());
            } else {
                folder.abandonChange();
                // Every file moved aside is named by the record that stays.
                const QByteArray record = readFileBytes(dataFile("CHANGE"));
                const QStringList aside = QDir(dataFile(".zuvo-temp")).entryList({"*.previous"}, QDir::Files);
                EXPECT_FALSE(aside.isEmpty());
                for (const QString& name : aside)
                    EXPECT_TRUE(record.contains(".zuvo-temp/" + name.toUtf8())) << name.toStdString();
                ASSERT_EQ(notices.size(), 1);
                EXPECT_TRUE(notices[0].contains("no se pudo terminar ni deshacer")) << notices[0].toStdString();
                // No change begins over it while it stays.
                EXPECT_THROW(folder.beginChange({"otro"}), EFCreateError);
                EXPECT_EQ(readFileBytes(dataFile("CHANGE")), record);
                renameFault = RenameFault();
                notices.clear();
            }
        }
        renameFault = RenameFault();
        if (c.refuseFrom) {
            // The next start puts the change back, and says so.
            DataFolder restarted([&](const QString& text) { notices.append(text); });
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains("se deshizo")) << notices[0].toStdString();
            for (const char* name : {"uno", "dos", "falta/tres"})
                EXPECT_TRUE(notices[0].contains(name)) << notices[0].toStdString();
        }
        expectAsBefore("taken back");

        // Killed after any call of the commit: the next start takes the change back.
        baseline();
        const int calls = zuvo::test::runInChild([&] {
            DataFolder folder;
            begin(folder);
            savesCounted = 0;
            setSavedFileHook(countSaves);
            renameFault.refuseFrom = c.refuseFrom;
            refusedCommit(folder);
            return savesCounted;
        });
        ASSERT_GE(calls, 5);
        for (int k = 1; k <= calls; ++k) {
            baseline();
            zuvo::test::runInChild([&] {
                DataFolder folder;
                begin(folder);
                savesBeforeKill = k;
                setSavedFileHook(killAfterSaves);
                renameFault.refuseFrom = c.refuseFrom;
                folder.commitChange(files, {"borrar"});
                return 0;
            });
            {
                DataFolder restarted;
            }
            expectAsBefore("killed after call " + std::to_string(k));
        }
    }
}

// A new study and its patient are listed by its first save, whether that save changes their rows or
// not: a copy that ends right after it, the study still open, finds both at its next start.
TEST(CrashSafety, ANewStudyIsListedByItsFirstSave)
{
    for (const bool rowChanged : {true, false}) {
        SCOPED_TRACE(rowChanged ? "status set" : "saved as created");
        QDir(dataFolderPath()).removeRecursively();
        const int rc = zuvo::test::runInChild([&] {
            TRawFileMAPADatabase db;
            PatientData patient;
            patient.surname = "Uno";
            StudyData data;
            data.conclusions = "Primeras";
            TMAPAStudy* study = db.createStudy(data, patient, threeReadings());
            if (rowChanged)
                study->setStatus(1);
            db.saveStudy(study);
            ::raise(SIGKILL);
            return 0;
        });
        ASSERT_EQ(rc, 128 + SIGKILL);
        TRawFileMAPADatabase db;
        const std::vector<StudyData> rows = studyRows(db);
        ASSERT_EQ(idsOf(rows), std::vector<int>{1});
        EXPECT_EQ(rows[0].conclusions, "Primeras");
        EXPECT_EQ(patientIds(db), std::vector<int>{1});
        TMAPAStudy* study = db.openStudy(1);
        EXPECT_EQ(study->getSignal()->size(), 3);
        db.closeStudy(study);
    }
}
