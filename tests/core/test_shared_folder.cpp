#include "tests/core/DatabaseFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// A data folder shared by a clinic's users through a group: whoever saves, each file keeps the rights
// it had, so the next user can save it too; a file a user may not write is refused before anything
// changes; a file reached through a link is written where the link leads, and the link stays.

namespace {

// Two users of the clinic, each with a group of its own, and the group they share the folder through.
constexpr uid_t kFirstUser = 4243;
constexpr uid_t kSecondUser = 4244;
constexpr gid_t kClinic = 4242;

// Runs fn in a child as the user: its own group and the clinic's, and the umask a desktop session has
// (rw-r--r-- for a new file). Without root the child runs as the user running the tests.
int runAs(uid_t user, const std::function<int()>& fn)
{
    return zuvo::test::runInChild([&] {
        if (::geteuid() == 0) {
            const gid_t groups[] = {kClinic};
            if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                return 77;
        }
        ::umask(022);
        try {
            return fn();
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    });
}

// Hands the data folder and everything in it to the first user and the clinic's group, rw-rw---- (and
// the folders above it to be passed through by anyone). Links are handed over, never followed.
void shareFolderWithTheClinic()
{
    for (const QString& above : {zuvo::test::tempRoot(), zuvo::test::dataHome(), zuvo::test::dataHome() + "/Norlix"})
        ::chmod(QFile::encodeName(above).constData(), 0711);
    const auto share = [](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        ::lchown(name.constData(), kFirstUser, kClinic);
        if (!QFileInfo(path).isSymLink())
            ::chmod(name.constData(), QFileInfo(path).isDir() ? 0770 : 0660);
    };
    share(dataFolderPath());
    QDirIterator it(dataFolderPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        share(it.next());
}

struct Rights {
    mode_t mode;
    uid_t owner;
    gid_t group;
};
Rights rightsOf(const QString& path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

// Every file and folder below the data folder with its bytes or link target and its rights, the
// lock's state left out.
std::map<std::string, std::string> folderWithRights()
{
    std::map<std::string, std::string> found;
    QDirIterator it(dataFolderPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string name = path.mid(dataFolderPath().size()).toStdString();
        if (name == "LOCK")
            continue;
        const QFileInfo info(path);
        const Rights r = rightsOf(path);
        found[name] = std::to_string(r.mode) + " " + std::to_string(r.owner) + ":" + std::to_string(r.group) + " "
                      + (info.isSymLink() ? "-> " + info.symLinkTarget().toStdString()
                         : info.isDir()   ? std::string("folder")
                                          : QCryptographicHash::hash(readFileBytes(path), QCryptographicHash::Md5)
                                                .toHex()
                                                .toStdString());
    }
    return found;
}

// Studies 1 to 3 and a heading; study 2's file and PATIENTS kept in a subfolder of the data folder
// and reached through links of their usual names.
void clinicFolder()
{
    {
        TRawFileMAPADatabase db;
        for (const char* surname : {"Uno", "Dos", "Tres"})
            db.closeStudy(newStudy(db, surname));
        db.getHeadings().push_back({QStringLiteral("Clínica"), {}, {}, {}, "0", {}, {}, "true"});
        db.saveHeadingTable();
        db.auxTables().getDoctorsTable()->append("Dra. Paz");
        db.auxTables().saveAuxTables();
    }
    ASSERT_TRUE(QDir().mkdir(dataFile("archivo")));
    for (const char* name : {"00000002.mapa", "PATIENTS"}) {
        ASSERT_TRUE(QFile::rename(dataFile(name), dataFile(QStringLiteral("archivo/") + name)));
        ASSERT_TRUE(QFile::link(QStringLiteral("archivo/") + name, dataFile(name)));
    }
}

class SharedDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as two users of a clinic";
        clinicFolder();
        shareFolderWithTheClinic();
    }
};

} // namespace

// Every road that replaces a file of the data folder, taken by the second user of the clinic: each file
// it replaces stays rw-rw---- in the clinic's group, the links stay links and their files take the
// change, and the first user saves after it as before.
TEST_F(SharedDataFolder, EveryFileReplacedKeepsItsRightsAndItsLink)
{
    const QString outside = zuvo::test::makeTempFolder("out");
    ::chmod(QFile::encodeName(outside).constData(), 0777);
    // The saves' subfolder made anew by the first user's start takes the data folder's rights too.
    ASSERT_TRUE(QDir(dataFile(".zuvo-temp")).removeRecursively());
    ASSERT_EQ(runAs(kFirstUser, [] {
                  TRawFileMAPADatabase db;
                  return 0;
              }),
              0);
    const int rc = runAs(kSecondUser, [&] {
        TRawFileMAPADatabase db;
        TMAPAStudy* one = db.openStudy(1);
        one->setProperty("conclusions", "Revisado por el segundo usuario.");
        one->setProperty("patient/surname", "Uno bis");
        db.saveStudy(one);
        one->getReportData()->setOption("printDataTable", "false");
        one->getReportData()->save();
        db.closeStudy(one);
        TMAPAStudy* two = db.openStudy(2);
        two->setProperty("conclusions", "Por el enlace.");
        db.saveStudy(two);
        db.closeStudy(two);
        PatientData patient;
        db.findPatient(2, patient);
        patient.phoneNumber = "555 1234";
        db.updatePatient(patient);
        db.rebuildIndexes();
        db.deleteStudy(3);
        db.getHeadings()[0].department = QStringLiteral("Cardiología");
        db.saveHeadingTable();
        db.auxTables().getDoctorsTable()->append("Dr. Sol");
        db.auxTables().saveAuxTables();
        db.exportStudiesToArchive({"1"}, outside + "/uno.zip");
        db.importStudiesFromArchive(outside + "/uno.zip");
        db.closeStudy(newStudy(db, "Cinco"));
        return 0;
    });
    ASSERT_EQ(rc, 0);

    for (const char* name : {"00000001.mapa", "00000001.report", "archivo/00000002.mapa", "archivo/PATIENTS", "STUDIES",
                             "HEADINGS", "AUXTABLES"}) {
        const Rights r = rightsOf(dataFile(name));
        EXPECT_EQ(r.mode, 0660u) << name;
        EXPECT_EQ(r.group, kClinic) << name;
    }
    for (const char* name : {"00000002.mapa", "PATIENTS"})
        EXPECT_EQ(QFileInfo(dataFile(name)).symLinkTarget().toStdString(), dataFile(QStringLiteral("archivo/") + name).toStdString()) << name;
    EXPECT_TRUE(readFileBytes(dataFile("archivo/00000002.mapa")).contains("Por el enlace."));
    EXPECT_TRUE(readFileBytes(dataFile("archivo/PATIENTS")).contains("555 1234"));
    EXPECT_TRUE(readFileBytes(dataFile("archivo/PATIENTS")).contains("Uno bis"));

    EXPECT_EQ(runAs(kFirstUser,
                    [] {
                        TRawFileMAPADatabase db;
                        for (const int id : {1, 2}) {
                            TMAPAStudy* study = db.openStudy(id);
                            study->setProperty("conclusions", "De nuevo el primero.");
                            study->setProperty("patient/city", "Rosario");
                            db.saveStudy(study);
                            study->getReportData()->save();
                            db.closeStudy(study);
                        }
                        db.saveHeadingTable();
                        db.auxTables().saveAuxTables();
                        return studyIds(db) == std::vector<int>{1, 2, 4, 5} ? 0 : 3;
                    }),
              0);
}

// A file the user may not write (read-only for everyone, or in a group the user is not in) is refused
// with a message naming it before anything changes, on each road that would replace it; the user
// decides by the system's own rule, as the single-file saves do. One leading out of the data folder
// through a link is refused too: a change of several files is taken back whole, never outside it.
TEST(DataFolderRights, AFileTheUserMayNotReplaceIsRefusedWithNothingChanged)
{
    clinicFolder();
    if (::geteuid() == 0)
        shareFolderWithTheClinic();
    const QString outside = zuvo::test::makeTempFolder("out");
    writeFileBytes(outside + "/STUDIES", readFileBytes(dataFile("STUDIES")));
    const auto saveOne = [](TRawFileMAPADatabase& db) {
        TMAPAStudy* study = db.openStudy(1);
        study->setProperty("conclusions", "Otras.");
        study->setStatus(2);
        db.saveStudy(study);
    };
    const auto editPatientOne = [](TRawFileMAPADatabase& db) {
        PatientData patient;
        db.findPatient(1, patient);
        patient.surname = "Otro";
        db.updatePatient(patient);
    };
    const struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void(TRawFileMAPADatabase&)> change;
        const char* named;   // the file the message names
        std::string reason;
    } cases[] = {
        {"a read-only study file saved", [] { QFile::setPermissions(dataFile("00000001.mapa"), QFile::ReadOwner | QFile::ReadGroup); },
         saveOne, "00000001.mapa", std::strerror(EACCES)},
        {"a read-only study file's patient edited", [] { QFile::setPermissions(dataFile("00000001.mapa"), QFile::ReadOwner | QFile::ReadGroup); },
         editPatientOne, "00000001.mapa", std::strerror(EACCES)},
        {"a read-only STUDIES on a delete", [] { QFile::setPermissions(dataFile("STUDIES"), QFile::ReadOwner | QFile::ReadGroup); },
         [](TRawFileMAPADatabase& db) { db.deleteStudy(3); }, "STUDIES", std::strerror(EACCES)},
        {"a STUDIES linked out of the data folder",
         [&] {
             QFile::remove(dataFile("STUDIES"));
             QFile::link(outside + "/STUDIES", dataFile("STUDIES"));
         },
         saveOne, "STUDIES", (outside + "/STUDIES").toStdString()},
    };
    const QByteArray outsideBytes = readFileBytes(outside + "/STUDIES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const std::map<std::string, std::string> before = folderWithRights();
        const int rc = runAs(kSecondUser, [&] {
            TRawFileMAPADatabase db;
            try {
                c.change(db);
                return 1;
            } catch (const EFCreateError& e) {
                const std::string message = e.message();
                if (message.find(dataFile(c.named).toStdString()) == std::string::npos
                    || message.find(c.reason) == std::string::npos) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return 3;
                }
            }
            return studyIds(db) == std::vector<int>{1, 2, 3} ? 0 : 4;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(folderWithRights(), before);
        EXPECT_EQ(readFileBytes(outside + "/STUDIES"), outsideBytes);
        // As it was, for the next case.
        QDir(dataFolderPath()).removeRecursively();
        clinicFolder();
        if (::geteuid() == 0)
            shareFolderWithTheClinic();
    }
}
