/*
 * Tests for the memory-card listing and the Linux volume source. A TMemoryCardMAPADevice takes its
 * volumes from a source: FakeVolumes here, the machine's source otherwise. Its scan fills `files`
 * with one row per matching file on each removable volume, carrying the volume's serial, label and
 * file system and the times read from the file's header. deleteStudyFiles then acts on a row by
 * index. The TLinuxCardVolumeSource tests check its static helpers against a built /dev, /sys and
 * by-uuid layout, then check a real vfat image mounted through a loop device. TMountChangeNotifier
 * is expected to signal once per mount and once per unmount.
 */
#include "core/CardVolumes.h"
#include "core/MemoryCardMAPADevice.h"
#include "core/MountChangeNotifier.h"
#include "platform/core/DateTime.h"
#include "platform/core/I18n.h"
#include "tests/core/CardFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <sys/mount.h>
#include <unistd.h>

using zuvo::test::FakeVolumes;
using zuvo::test::makeTempFolder;
using zuvo::test::thrownText;
using zuvo::test::writeFileBytes;

namespace {

// A card file whose awake period starts at the given hour; the first reading is on 21 May 2013 at 08:30.
QByteArray cardFile(int awakeHour)
{
    // The awake hour comes back in each row as awakeInit, EncodeTime(awakeHour, 0, 0, 0), and the
    // 08:30 reading as startDateTime.
    return zuvo::test::cardFile(2013, 5, 21, {{8, 30, 120, 80, 70, 1, 0}}, awakeHour);
}

// Every volume gets the label "CARD" and the file system "vfat", which the first test expects back
// in its rows. A serial of 0 yields a row with no serial, label or file system at all.
CardVolume volume(const QString& root, bool removable, std::uint32_t serial)
{
    CardVolume v;
    v.root = root;
    v.removable = removable;
    v.serial = serial;
    v.label = QStringLiteral("CARD");
    v.fileSystem = QStringLiteral("vfat");
    return v;
}

QStringList names(const std::vector<TMemoryCardMAPADevice::FileData>& rows)
{
    QStringList list;
    for (const auto& row : rows)
        list << row.drive.section(QLatin1Char('/'), -2, -2) + QLatin1Char(':') + row.fileName;
    list.sort();
    return list;
}

} // namespace

// Only PAC0001.MAP, pac0002.map and SHORT.MAP may be listed. The match ignores case, and it skips
// .TXT, .MAPX, the "._" copy, the DIR.MAP folder and every file on the non-removable volume.
// SHORT.MAP is cut to 131 bytes and is still listed.
TEST(CardDevice, ListsMatchingFilesOfRemovableVolumesWithTheirHeaders)
{
    const QString a = makeTempFolder(QStringLiteral("a"));
    const QString fixed = makeTempFolder(QStringLiteral("fixed"));
    const QString c = makeTempFolder(QStringLiteral("c"));
    writeFileBytes(a + QStringLiteral("/PAC0001.MAP"), cardFile(7));
    writeFileBytes(a + QStringLiteral("/pac0002.map"), cardFile(6));
    writeFileBytes(a + QStringLiteral("/PAC0001.TXT"), "notes");
    writeFileBytes(a + QStringLiteral("/PAC0003.MAPX"), cardFile(7));
    writeFileBytes(a + QStringLiteral("/._PAC0004.MAP"), "x");  // hidden copy left by another system
    QDir(a).mkdir(QStringLiteral("DIR.MAP"));
    writeFileBytes(fixed + QStringLiteral("/PAC0009.MAP"), cardFile(7));
    writeFileBytes(c + QStringLiteral("/SHORT.MAP"), cardFile(7).left(131));

    auto volumes = std::make_shared<FakeVolumes>();
    // One root is given without a trailing slash and one with it. Both rows' drives end in exactly
    // one '/'.
    volumes->list = {volume(a, true, 0x1A2B3C4D), volume(fixed, false, 1), volume(c + QLatin1Char('/'), true, 0)};
    TMemoryCardMAPADevice device(volumes);
    device.scan(QStringLiteral("*.MAP"), TMemoryCardMAPADevice::FileAttributes);

    ASSERT_EQ(names(device.files), QStringList({"a:PAC0001.MAP", "a:pac0002.map", "c:SHORT.MAP"}));
    for (const auto& row : device.files) {
        SCOPED_TRACE(row.fileName.toStdString());
        if (row.fileName == QStringLiteral("SHORT.MAP")) {
            EXPECT_EQ(row.drive, c + QLatin1Char('/'));
            EXPECT_EQ(row.serial, QString());  // no serial: no volume information at all
            EXPECT_EQ(row.label, QString());
            EXPECT_EQ(row.fileSystem, QString());
            EXPECT_EQ(row.awakeInit, EncodeTime(7, 0, 0, 0));
            EXPECT_EQ(row.asleepInit, 0.0);
            continue;
        }
        EXPECT_EQ(row.drive, a + QLatin1Char('/'));
        // The serial 0x1A2B3C4D is shown as its high and low 16 bits in hex, joined by " - ".
        EXPECT_EQ(row.serial, QStringLiteral("1A2B - 3C4D"));
        EXPECT_EQ(row.label, QStringLiteral("CARD"));
        EXPECT_EQ(row.fileSystem, QStringLiteral("vfat"));
        EXPECT_EQ(row.awakeInit, EncodeTime(row.fileName == QStringLiteral("pac0002.map") ? 6 : 7, 0, 0, 0));
        EXPECT_EQ(row.startDateTime, EncodeDate(2013, 5, 21) + EncodeTime(8, 30, 0, 0));
        // fileDate is today because the files were written moments ago.
        EXPECT_EQ(row.fileDate, DateToStr(Date()));
        EXPECT_TRUE(row.startText.contains(QStringLiteral(" - "))) << row.startText.toStdString();
        // Without regional settings of the user's (the C locale), the day and month are named in the
        // language the program speaks (Spanish here), never in English.
        if (QLocale::system().language() == QLocale::C) {
            EXPECT_EQ(zuvo::i18n::currentLanguage(), "es");
            EXPECT_FALSE(row.startText.contains(QRegularExpression(QStringLiteral("day|January|February|March|April|May|June|July|August|September|October|November|December"))))
                << row.startText.toStdString();
            EXPECT_TRUE(row.startText.contains(QStringLiteral(" de "))) << row.startText.toStdString();
        }
    }

    // One row per removable drive, or nothing for other attributes.
    device.scan(QStringLiteral("*.MAP"), TMemoryCardMAPADevice::DriveAttributes);
    // DriveAttributes gives a row for each removable volume, with an empty fileName, whether or
    // not it holds matching files. The fixed volume is still left out.
    ASSERT_EQ(device.files.size(), 2u);
    EXPECT_EQ(device.files[0].drive, a + QLatin1Char('/'));
    EXPECT_EQ(device.files[0].serial, QStringLiteral("1A2B - 3C4D"));
    EXPECT_EQ(device.files[0].fileName, QString());
    EXPECT_EQ(device.files[1].drive, c + QLatin1Char('/'));
    // Attributes of 0 list nothing, and the rows of the previous scan are cleared.
    device.scan(QStringLiteral("*.MAP"), 0);
    EXPECT_TRUE(device.files.empty());
}

// A listing given no volumes of its own takes the machine's, which a harness running the whole program
// may replace; clearing the replacement gives the machine's back.
TEST(CardDevice, AListingWithoutVolumesOfItsOwnTakesTheMachines)
{
    const QString a = makeTempFolder(QStringLiteral("a"));
    writeFileBytes(a + QStringLiteral("/PAC0001.MAP"), cardFile(7));
    auto volumes = std::make_shared<FakeVolumes>();
    volumes->list = {volume(a, true, 5)};
    setMachineCardVolumes(volumes);
    // The device takes the machine's source when it is built. Clearing the replacement right after
    // does not change what this device scans, but later callers get the Linux source back.
    TMemoryCardMAPADevice replaced;
    setMachineCardVolumes(nullptr);
    replaced.scan(QStringLiteral("*.MAP"), 32);
    EXPECT_EQ(names(replaced.files), QStringList{QStringLiteral("a:PAC0001.MAP")});
    EXPECT_NE(dynamic_cast<TLinuxCardVolumeSource*>(machineCardVolumes().get()), nullptr);
}

TEST(CardDevice, FailuresAreThePlainTexts)
{
    const QString a = makeTempFolder(QStringLiteral("a"));
    writeFileBytes(a + QStringLiteral("/PAC0001.MAP"), cardFile(7));
    auto volumes = std::make_shared<FakeVolumes>();
    volumes->list = {volume(a, true, 5)};
    TMemoryCardMAPADevice device(volumes);
    device.scan(QStringLiteral("*.MAP"), 32);
    ASSERT_EQ(device.files.size(), 1u);

    // With the source failing, the scan throws the plain text and also clears the row of the
    // earlier successful scan.
    volumes->fail = true;
    EXPECT_EQ(thrownText([&] { device.scan(QStringLiteral("*.MAP"), 32); }), "GetLogicalDriveStrings() failed");
    EXPECT_TRUE(device.files.empty());

    // A listed file that cannot be opened stops the listing; rows of the cards before it stay. Root
    // opens any file, so the scan runs as an unprivileged user in a child process.
    char folderTemplate[] = "/tmp/zuvo-card-XXXXXX";
    // The folder is made by the test itself, so its permissions can be opened to the unprivileged
    // user of the child.
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const QString shared = QString::fromLocal8Bit(folderTemplate);
    QDir().mkpath(shared + QStringLiteral("/good"));
    QDir().mkpath(shared + QStringLiteral("/bad"));
    writeFileBytes(shared + QStringLiteral("/good/PAC0001.MAP"), cardFile(7));
    writeFileBytes(shared + QStringLiteral("/bad/PAC0002.MAP"), cardFile(7));
    // Owner rwx and group and others r-x let the dropped user enter each folder.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    for (const char* folder : {"", "/good", "/bad"})
        QFile::setPermissions(shared + QLatin1String(folder), everyone);
    // The good file stays readable by others. The bad one has no permission bits at all, so
    // opening it fails for a user who is not root.
    QFile::setPermissions(shared + QStringLiteral("/good/PAC0001.MAP"), QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(shared + QStringLiteral("/bad/PAC0002.MAP"), QFileDevice::Permissions());

    const int rc = zuvo::test::runInChild([&] {
        // The child drops to uid and gid 65534 only when it runs as root. Each distinct return
        // code marks the step that failed, and 0 means every check passed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 2;
        volumes->fail = false;
        volumes->list = {volume(shared + QStringLiteral("/good"), true, 5),
                         volume(shared + QStringLiteral("/bad"), true, 5)};
        if (thrownText([&] { device.scan(QStringLiteral("*.MAP"), 32); }) != "No se pudo abrir el archivo")
            return 3;
        // The good card is scanned first, and its row survives the exception raised by the bad
        // one.
        return device.files.size() == 1 && device.files[0].fileName == QStringLiteral("PAC0001.MAP") ? 0 : 4;
    });
    // The folder is removed before the result is checked, so a failing check still cleans it up.
    QDir(shared).removeRecursively();
    EXPECT_EQ(rc, 0);
}

TEST(CardDevice, DeletesEveryFileOfTheRecordingAndNothingElse)
{
    const QString a = makeTempFolder(QStringLiteral("a"));
    // The study's base name is "PAC[1]", matched without regard to case, with brackets taken
    // literally. Every file named base + "." + anything goes, even "PAC[1]." or "PAC[1].MAP.OLD".
    // Names that are not exactly the base followed by a dot stay: "PAC1.MAP", "PAC[1]",
    // "PAC[1]X.MAP", "XPAC[1].MAP" and "PAC[12].MAP". The folder "PAC[1].DIR" also stays.
    const QStringList doomed = {"PAC[1].MAP", "PAC[1].TXT", "pac[1].bak", "PAC[1].MAP.OLD", "PAC[1]."};
    const QStringList kept = {"PAC1.MAP", "PAC1.TXT", "PAC[1]", "PAC[1]X.MAP", "XPAC[1].MAP", "PAC[12].MAP"};
    for (const QString& name : doomed + kept)
        writeFileBytes(a + QLatin1Char('/') + name, cardFile(7));
    QDir(a).mkdir(QStringLiteral("PAC[1].DIR"));

    auto volumes = std::make_shared<FakeVolumes>();
    volumes->list = {volume(a, true, 5)};
    TMemoryCardMAPADevice device(volumes);
    // Each '?' matches one bracket, so only "PAC[1].MAP" is listed.
    device.scan(QStringLiteral("PAC?1?.MAP"), 32);
    ASSERT_EQ(device.files.size(), 1u);
    ASSERT_EQ(device.files[0].fileName, QStringLiteral("PAC[1].MAP"));

    EXPECT_TRUE(device.deleteStudyFiles(0));
    QStringList left = QDir(a).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList expected = kept;
    expected << QStringLiteral("PAC[1].DIR");
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);

    // The second delete finds no file left and reports false. Indexes 1 and -1 lie outside the
    // single row, and a device that never scanned has no row 0.
    EXPECT_FALSE(device.deleteStudyFiles(0)) << "already gone";
    EXPECT_FALSE(device.deleteStudyFiles(1));
    EXPECT_FALSE(device.deleteStudyFiles(-1));
    EXPECT_FALSE(TMemoryCardMAPADevice(volumes).deleteStudyFiles(0));
}

// A FAT "XXXX-XXXX" UUID is read as hex in either case. A 16-digit one keeps its low 32 bits.
// Other forms, such as a full UUID or 8 digits without a dash, give 0.
TEST(CardVolumes, SerialsFromFileSystemUuids)
{
    const struct {
        const char* uuid;
        std::uint32_t serial;
    } cases[] = {
        {"1A2B-3C4D", 0x1A2B3C4Du},
        {"1a2b-3c4d", 0x1A2B3C4Du},
        {"0123456789ABCDEF", 0x89ABCDEFu},  // NTFS: the low half
        {"0f7c1a66-7b2e-4d52-9d2e-1c4b1f3e8a10", 0},
        {"1A2B3C4D", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLinuxCardVolumeSource::serialFromUuid(QString::fromLatin1(c.uuid)), c.serial) << c.uuid;

    const QString root = makeTempFolder(QStringLiteral("dev"));
    writeFileBytes(root + QStringLiteral("/sdb1"), "");
    writeFileBytes(root + QStringLiteral("/sdc1"), "");
    QDir(root).mkdir(QStringLiteral("by-uuid"));
    // uuidOfDevice names the by-uuid link whose target is the given device. The sdc1 link must not
    // be taken for sdb1, and a device with no link gives an empty string.
    QFile::link(root + QStringLiteral("/sdc1"), root + QStringLiteral("/by-uuid/AAAA-BBBB"));
    QFile::link(root + QStringLiteral("/sdb1"), root + QStringLiteral("/by-uuid/1A2B-3C4D"));
    EXPECT_EQ(TLinuxCardVolumeSource::uuidOfDevice(root + QStringLiteral("/sdb1"), root + QStringLiteral("/by-uuid")),
              QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(TLinuxCardVolumeSource::uuidOfDevice(root + QStringLiteral("/sdd1"), root + QStringLiteral("/by-uuid")),
              QString());
}

// Each name gets a link in class/block into a device tree shaped like the kernel's. A partition is
// marked by its "partition" file, and its "removable" flag is kept on the parent disk's folder.
TEST(CardVolumes, RemovableDevicesFromSysfs)
{
    // A fake /sys: class/block links into a device tree as the kernel lays it out.
    const QString sys = makeTempFolder(QStringLiteral("sys"));
    const QString dev = makeTempFolder(QStringLiteral("dev"));
    const struct {
        const char* name;
        const char* node;       // under sys/devices
        bool partition;
        const char* removable;  // the whole disk's flag
        bool expected;
    } cases[] = {
        {"sdb1", "pci0/usb1/1-1/host6/block/sdb/sdb1", true, "0", true},
        {"sdc1", "pci0/ata2/host1/block/sdc/sdc1", true, "1", true},  // internal card reader
        {"sdc", "pci0/ata2/host1/block/sdc", false, "1", true},
        {"sda2", "pci0/ata1/host0/block/sda/sda2", true, "0", false},
        {"nvme0n1p1", "pci0/nvme/nvme0/block/nvme0n1/nvme0n1p1", true, "0", false},
        {"mmcblk0p1", "platform/mmc0/block/mmcblk0/mmcblk0p1", true, "0", true},
        {"loop0", "virtual/block/loop0", false, "0", false},
    };
    QDir().mkpath(sys + QStringLiteral("/class/block"));
    for (const auto& c : cases) {
        const QString node = sys + QStringLiteral("/devices/") + QLatin1String(c.node);
        QDir().mkpath(node);
        if (c.partition)
            writeFileBytes(node + QStringLiteral("/partition"), "1\n");
        const QString disk = c.partition ? QFileInfo(node).path() : node;
        writeFileBytes(disk + QStringLiteral("/removable"), QByteArray(c.removable) + '\n');
        QFile::link(node, sys + QStringLiteral("/class/block/") + QLatin1String(c.name));
        writeFileBytes(dev + QLatin1Char('/') + QLatin1String(c.name), "");
    }
    for (const auto& c : cases)
        EXPECT_EQ(TLinuxCardVolumeSource::isRemovableDevice(dev + QLatin1Char('/') + QLatin1String(c.name), sys),
                  c.expected)
            << c.name;
    // A device with no class/block entry is not removable.
    EXPECT_FALSE(TLinuxCardVolumeSource::isRemovableDevice(dev + QStringLiteral("/sdz9"), sys));
}

// settle waits up to 2 s, in 50 ms rounds, for `atLeast` signals. It then runs five more short
// rounds so that an extra signal would still be counted. settle(0) therefore checks that watching
// alone signals nothing.
TEST(CardVolumes, MountChangesAreSignalledOncePerChange)
{
    TMountChangeNotifier notifier;
    ASSERT_TRUE(notifier.isWatching());
    int changes = 0;
    QObject::connect(&notifier, &TMountChangeNotifier::mountsChanged, [&] { ++changes; });
    const auto settle = [&](int atLeast) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000 && changes < atLeast)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Later wake-ups would be spurious: give them a moment to show.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle(0);
    EXPECT_EQ(changes, 0);

    const QString target = makeTempFolder(QStringLiteral("mnt"));
    if (::mount("zuvo-test", target.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting needs privileges this machine does not give";
    settle(1);
    EXPECT_EQ(changes, 1);
    ::umount(target.toLocal8Bit().constData());
    settle(2);
    EXPECT_EQ(changes, 2);
}

// mkfs.fat -C creates the image file with volume id 1A2B3C4D and label ZUVOCARD, 2048 KiB in size.
// Mounting it needs root and vfat support in the kernel.
TEST(CardVolumes, RealFatCardThroughALoopDevice)
{
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"), {"/usr/sbin", "/sbin"});
    QFile filesystems(QStringLiteral("/proc/filesystems"));
    const bool hasVfat = filesystems.open(QIODevice::ReadOnly) && filesystems.readAll().contains("vfat");
    if (::geteuid() != 0 || mkfs.isEmpty() || !hasVfat)
        GTEST_SKIP() << "needs root, mkfs.fat and the vfat file system";

    const QString folder = makeTempFolder(QStringLiteral("loop"));
    const QString image = folder + QStringLiteral("/card.img");
    const QString mountPoint = folder + QStringLiteral("/mnt");
    QDir().mkpath(mountPoint);
    ASSERT_EQ(QProcess::execute(mkfs, {"-C", "-i", "1A2B3C4D", "-n", "ZUVOCARD", image, "2048"}), 0);
    if (QProcess::execute(QStringLiteral("mount"), {"-o", "loop", image, mountPoint}) != 0)
        GTEST_SKIP() << "loop mounting is not allowed here";
    // The destructor unmounts on every way out of the test, a failed ASSERT included.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint};
    writeFileBytes(mountPoint + QStringLiteral("/PAC0001.MAP"), cardFile(7));
    writeFileBytes(mountPoint + QStringLiteral("/pac0002.map"), cardFile(7));
    writeFileBytes(mountPoint + QStringLiteral("/PAC0001.TXT"), "notes");

    std::vector<CardVolume> all;
    ASSERT_TRUE(TLinuxCardVolumeSource().volumes(all));
    const auto it = std::find_if(all.begin(), all.end(), [&](const CardVolume& v) {
        // The source gives roots as canonical paths ending in '/', so the mount point is made
        // canonical before comparing.
        return v.root == QFileInfo(mountPoint).canonicalFilePath() + QLatin1Char('/');
    });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->fileSystem, QStringLiteral("vfat"));
    // A loop device is no card: list it through a source that takes it as one.
    CardVolume card = *it;
    // The source does not report the loop device as removable, so the copy is marked removable by
    // hand to be scanned.
    card.removable = true;
    auto volumes = std::make_shared<FakeVolumes>();
    volumes->list = {card};
    TMemoryCardMAPADevice device(volumes);
    device.scan(QStringLiteral("*.MAP"), 32);
    EXPECT_EQ(device.files.size(), 2u);
    const auto first = std::find_if(device.files.begin(), device.files.end(),
                                    [](const auto& row) { return row.fileName == QStringLiteral("PAC0001.MAP"); });
    ASSERT_NE(first, device.files.end());
    // The index is the row's position in `files`. Deleting PAC0001 takes its .MAP and .TXT and
    // leaves only pac0002.map.
    EXPECT_TRUE(device.deleteStudyFiles(static_cast<int>(first - device.files.begin())));
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList({"pac0002.map"}));
}
