/*
 * Checks the platform file helpers against a real file system: wildcard masks, the per-user data
 * folders under the test's XDG data home, file names made from free text, folder listings and the
 * exclusive lock file. The name and listing tests write files into temporary folders from the test
 * environment and read the folder back, so each result is checked on disk and not only as a
 * string. The lock tests read this process's open descriptors through /proc, which ties them to
 * Linux.
 */
#include "platform/core/FileLock.h"
#include "platform/core/FileMask.h"
#include "platform/core/FolderListing.h"
#include "platform/core/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A mask must match the whole name, so "PAC0001.MAPX" fails "*.MAP". Square brackets are plain
// characters, so "PAC[1].*" matches only a literal "PAC[1]". Case is ignored beyond ASCII, as
// "Ñu.txt" against "ñU.*" shows, and an empty name still matches "*".
TEST(Files, MasksHaveOnlyStarAndQuestionMarkAsWildcards)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"PAC0001.MAP", "*.MAP", true},  {"pac0001.map", "*.MAP", true},  {"PAC0001.MAPX", "*.MAP", false},
        {"PAC[1].MAP", "PAC[1].*", true}, {"PAC1.MAP", "PAC[1].*", false}, {"A.B", "?.?", true},
        {"AB.B", "?.?", false},           {"x", "*", true},               {"", "*", true},
        {"abc", "a*b*c", true},           {"abd", "a*b*c", false},         {"Ñu.txt", "ñU.*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " ~ " << c.mask;
}

TEST(Files, DataFolderLivesInTheXdgDataHome)
{
    // The common application-data id maps to the XDG data home with a trailing slash. The data
    // folder path keeps that slash and the trace folder path has none, and an id the function does
    // not know, such as 0x1234, gives an empty string.
    EXPECT_EQ(QString::fromStdString(getSpecialFolderPath(CSIDL_COMMON_APPDATA)), zuvo::test::dataHome() + "/");
    EXPECT_EQ(dataFolderPath(), zuvo::test::dataHome() + "/Norlix/TessamondMapa/");
    EXPECT_EQ(traceFolderPath(), zuvo::test::dataHome() + "/Norlix/TessamondMapa/Traza");
    EXPECT_TRUE(getSpecialFolderPath(0x1234).empty());
    // Asking for the path does not create the folder; only ensureDataFolder makes it, and it
    // reports success.
    EXPECT_FALSE(QDir(dataFolderPath()).exists());
    EXPECT_TRUE(ensureDataFolder());
    EXPECT_TRUE(QDir(dataFolderPath()).exists());
}

// Slashes, the characters in the second case and control characters (tab, line feed, DEL) each
// become one underscore. Trailing dots and spaces are dropped, as "García. " shows, and "", "/"
// and ".." all give "_". Accented letters, spaces and hyphens pass through unchanged.
TEST(Files, FileNamesFromTextReplaceSeparatorsAndRefusedCharacters)
{
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"12 P\u00e9rez/Garc\u00eda Ana", "12 P\u00e9rez_Garc\u00eda Ana"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\nand\x7f", "tab_here_and_"},
        {"P\u00e9rez Ana - Informe ZUVO", "P\u00e9rez Ana - Informe ZUVO"},
        {"Garc\u00eda. ", "Garc\u00eda"},
        {"..", "_"},
        {"", "_"},
        {"/", "_"},
    };
    for (const Case& c : cases) {
        const QString name = fileNameFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
        // One name in the folder, whatever the text.
        const QString folder = zuvo::test::makeTempFolder(QStringLiteral("names"));
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.text;
        file.close();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name}) << c.text;
    }
}

// The listing includes hidden files and subfolders, leaves out "." and "..", and keeps non-ASCII
// names intact. A folder that does not exist gives an empty list rather than an error.
TEST(Files, FolderListingNamesEveryEntryOnce)
{
    const QString dir = zuvo::test::makeTempFolder(QStringLiteral("list"));
    for (const char* name : {"00000001.mapa", ".hidden", "ñandú.txt"})
        zuvo::test::writeFileBytes(dir + QLatin1Char('/') + QString::fromUtf8(name), "x");
    QDir(dir).mkdir(QStringLiteral("sub"));
    QStringList names = folderEntryNames(dir);
    // The listing's order is not relied on, so the names are sorted first. QString compares UTF-16
    // code units, which puts ".hidden" before the digits and "ñandú.txt" (U+00F1) after "sub".
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("00000001.mapa"), QStringLiteral("sub"),
                                  QStringLiteral("ñandú.txt")}));
    EXPECT_TRUE(folderEntryNames(dir + QStringLiteral("/missing")).isEmpty());
}

namespace {

// The access mode (O_RDONLY, O_WRONLY, O_RDWR) of this process's open file on path; -1 when none.
int openAccessMode(const QString& path)
{
    // Comparing canonical paths lets a relative path, or one through a symbolic link, still match
    // the descriptor's link target.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Each entry of /proc/self/fd is a symbolic link to what that descriptor has open. System is
    // included so that entries that are not ordinary files are listed too.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // The "flags:" line of fdinfo holds the open flags in octal, hence base 8, and masking
        // with O_ACCMODE keeps only the read/write mode. The first descriptor with a matching
        // target decides the answer.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags:"))
                return static_cast<int>(line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE);
    }
    return -1;
}

} // namespace

// On a network folder an exclusive lock needs a file open for writing; reading is only the way out
// where writing is refused, and the lock holds either way.
TEST(FileLock, TheLockFileIsOpenForWritingWhereverItMayBe)
{
    const QString folder = zuvo::test::makeTempFolder(QStringLiteral("lock"));
    const QString path = folder + QStringLiteral("/LOCK");
    {
        // The inner block ends both lock objects before LOCK is removed and replaced by a folder
        // below.
        FileLock lock(path);
        ASSERT_TRUE(lock.tryLock()) << lock.errorText().toStdString();
        // On an ordinary file the lock is taken with the file open for both reading and writing.
        EXPECT_EQ(openAccessMode(path), O_RDWR);
        FileLock second(path);
        // A second lock object on the same path is refused even within this process, and it
        // reports busy().
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(second.busy());
    }
    // A LOCK that is a folder cannot be opened for writing: it is locked as it is.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));
    FileLock lock(path);
    ASSERT_TRUE(lock.tryLock()) << lock.errorText().toStdString();
    // A folder can only be opened for reading, and the lock still excludes a second holder.
    EXPECT_EQ(openAccessMode(path), O_RDONLY);
    FileLock second(path);
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.busy());
}

// Another user of a shared folder may find LOCK made read-only for it by the first user.
TEST(FileLock, ALockFileThatAnotherUserMadeReadOnlyIsLockedOpenForReading)
{
    // Acting as another user needs setuid and setgid, which only root may call freely, so the test
    // is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // mkdtemp fills in the six X's in place, which is why the template is a writable array and not
    // a string literal.
    char shared[] = "/tmp/zuvo-lock-XXXXXX";
    // The folder is then set to 0755, so the other user may enter it but cannot create or replace
    // files in it and must use LOCK as it finds it.
    ASSERT_NE(::mkdtemp(shared), nullptr);
    ::chmod(shared, 0755);
    const QString path = QString::fromLocal8Bit(shared) + QStringLiteral("/LOCK");
    // LOCK is created empty and then made read-only for everyone. The other user does not own it,
    // so it cannot open it for writing and must fall back to reading.
    zuvo::test::writeFileBytes(path, {});
    ::chmod(QFile::encodeName(path).constData(), 0444);
    // The steps run in a child process so that the changed user ids do not reach the test process.
    // rc is the lambda's result, and each code from 1 to 3 names the step that failed.
    const int rc = zuvo::test::runInChild([&] {
        // The group is changed first, because setgid is refused once the user id is no longer
        // root. 77 marks that the switch itself failed, and the parent then skips.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        FileLock lock(path);
        if (!lock.tryLock())
            return 1;
        if (openAccessMode(path) != O_RDONLY)
            return 2;
        FileLock second(path);
        return !second.tryLock() && second.busy() ? 0 : 3;
    });
    // The folder is removed before skipping or checking, so it goes away on every path.
    QDir(QString::fromLocal8Bit(shared)).removeRecursively();
    if (rc == 77)
        GTEST_SKIP() << "cannot act as another user here";
    EXPECT_EQ(rc, 0);
}
