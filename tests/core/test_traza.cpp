/*
 * Tests the application trace, a single process-wide instance that takes a file prefix, a folder
 * and a registry key with module names, then appends lines to one file per day. Each test fixes
 * the trace's clock through TrazaTestHook and runs its scenario in a child process, so every
 * scenario starts from a fresh instance. The parent then checks the registry values and the bytes
 * of the daily files. A line holds the module name, ' - ', the time with four-digit milliseconds,
 * two spaces and the text.
 */
#include "core/Traza.h"
#include "platform/core/Folders.h"
#include "platform/core/Registry.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <unistd.h>

namespace {

using zuvo::test::readFileBytes;
using zuvo::test::runInChild;

const std::string ProgramKey = "Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion";

// Milliseconds come last, and the trace prints them with four digits: 123 shows as 0123.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// The start-up sequence of the program.
Traza* startUp(const QString& folder, const std::vector<std::string>& modules = {"GUI", "ADQ", "COR"})
{
    // configure comes last, and settings it finds in the registry override the prefix set just
    // before, as the Pref file shows.
    Traza* trace = Traza::getInstance();
    trace->setFilePrefix("TrazaAplicacion");
    trace->setPath(folder.toStdString());
    trace->configure(ProgramKey, modules);
    return trace;
}

// Each scenario needs a fresh trace, so it runs in a child process; a hang fails instead of blocking.
void inChild(const std::function<void()>& scenario)
{
    const int rc = runInChild([&] {
        ::alarm(30);
        scenario();
        return 0;
    });
    ASSERT_EQ(rc, 0);
}

// Builds folder/prefix_day.extension, with the day as yyyy-MM-dd.
QString traceFile(const QString& prefix, const QString& day, const QString& extension = QStringLiteral("txt"))
{
    return traceFolderPath() + QLatin1Char('/') + prefix + QLatin1Char('_') + day + QLatin1Char('.') + extension;
}

} // namespace

TEST(Traza, FirstStartWritesSettingsAndDailyFiles)
{
    ASSERT_TRUE(ensureDataFolder());
    inChild([] {
        TrazaTestHook::setNow(at(2014, 3, 7, 9, 5, 3, 123));
        Traza* trace = startUp(traceFolderPath());
        trace->log(1, "Click en %s.%s", "TfrmMain", "Nuevo");
        // logString writes its text as is: its % signs and conversions are not formatted.
        trace->logString(1, "100% %s %d ñandú");
        trace->log(2, "adq %d", 5);
        trace->log(3, "%s", "cor");
        // logDefault formats like log and writes under the first module; %% prints one %.
        trace->logDefault("por defecto %d%%", 7);
        // Levels at or below zero, down to INT_MIN, go to the first module; level 4 is past the
        // three modules and prints Indefinido.
        trace->log(-7, "negativo");
        trace->log(INT_MIN, "mínimo");
        trace->log(4, "fuera");
        // The last millisecond of a day still goes to that day's file; 7 ms after midnight opens
        // the next day's file.
        TrazaTestHook::setNow(at(2014, 3, 7, 23, 59, 59, 999));
        trace->log(1, "antes");
        TrazaTestHook::setNow(at(2014, 3, 8, 0, 0, 0, 7));
        trace->log(1, "después");
    });

    RegistryKey key(QStringLiteral("TrazaAplicacion"));
    // On a first start the trace writes its settings: path, prefix, extension txt and 10 days,
    // plus 1 for each module.
    EXPECT_EQ(key.readString(QStringLiteral("PathArchivo")), traceFolderPath());
    EXPECT_EQ(key.readString(QStringLiteral("PrefijoArchivo")), QStringLiteral("TrazaAplicacion"));
    EXPECT_EQ(key.readString(QStringLiteral("ExtensionArchivo")), QStringLiteral("txt"));
    EXPECT_EQ(key.readInteger(QStringLiteral("DuracionArchivo")), 10);
    RegistryKey modules(QStringLiteral("TrazaAplicacion\\Modulos"));
    for (const char* name : {"GUI", "ADQ", "COR"})
        EXPECT_EQ(modules.readInteger(QString::fromLatin1(name)), 1) << name;

    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("TrazaAplicacion"), QStringLiteral("2014-03-07"))),
              QByteArray("GUI - 09:05:03:0123  Click en TfrmMain.Nuevo\n"
                         "GUI - 09:05:03:0123  100% %s %d ñandú\n"
                         "ADQ - 09:05:03:0123  adq 5\n"
                         "COR - 09:05:03:0123  cor\n"
                         "GUI - 09:05:03:0123  por defecto 7%\n"
                         "GUI - 09:05:03:0123  negativo\n"
                         "GUI - 09:05:03:0123  mínimo\n"
                         "Indefinido - 09:05:03:0123  fuera\n"
                         "GUI - 23:59:59:0999  antes\n"));
    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("TrazaAplicacion"), QStringLiteral("2014-03-08"))),
              QByteArray("GUI - 00:00:00:0007  después\n"));
}

TEST(Traza, ExistingKeyRulesAndModuleSwitches)
{
    ASSERT_TRUE(ensureDataFolder());
    {
        RegistryKey key(QStringLiteral("TrazaAplicacion"));
        key.writeString(QStringLiteral("PrefijoArchivo"), QStringLiteral("Pref"));
        // Too long for a setting and of the wrong kind: both keep the current value.
        key.writeString(QStringLiteral("ExtensionArchivo"), QString(1025, QLatin1Char('x')));
        key.writeString(QStringLiteral("DuracionArchivo"), QStringLiteral("3"));
        RegistryKey modules(QStringLiteral("TrazaAplicacion\\Modulos"));
        // 0 switches ADQ off; GUI's 5 still counts as on, and COR, left without a value, still
        // logs.
        modules.writeInteger(QStringLiteral("ADQ"), 0);
        modules.writeInteger(QStringLiteral("GUI"), 5);
    }
    inChild([] {
        TrazaTestHook::setNow(at(2014, 3, 7, 10, 0, 0, 0));
        Traza* trace = startUp(traceFolderPath());
        trace->log(1, "gui");
        trace->log(2, "adq apagado");
        trace->logString(0, "cero");
        trace->log(3, "cor sin valor");
        trace->log(9, "nueve");
    });

    // The prefix comes from the registry, while the extension falls back to txt.
    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("Pref"), QStringLiteral("2014-03-07"))),
              QByteArray("GUI - 10:00:00:0000  gui\n"
                         "GUI - 10:00:00:0000  cero\n"
                         "COR - 10:00:00:0000  cor sin valor\n"
                         "Indefinido - 10:00:00:0000  nueve\n"));
    // Present key: missing or unusable values are neither filled in nor repaired.
    RegistryKey key(QStringLiteral("TrazaAplicacion"));
    EXPECT_FALSE(key.valueExists(QStringLiteral("PathArchivo")));
    EXPECT_EQ(key.readString(QStringLiteral("ExtensionArchivo")).size(), 1025);
    EXPECT_FALSE(RegistryKey(QStringLiteral("TrazaAplicacion\\Modulos")).valueExists(QStringLiteral("COR")));
}

TEST(Traza, WithoutModulesEveryLineIsUndefined)
{
    ASSERT_TRUE(ensureDataFolder());
    inChild([] {
        TrazaTestHook::setNow(at(2014, 3, 7, 10, 0, 0, 0));
        // With an empty module list, every level, the default included, prints Indefinido.
        Traza* trace = startUp(traceFolderPath(), {});
        trace->logDefault("a");
        trace->log(1, "b");
    });
    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("TrazaAplicacion"), QStringLiteral("2014-03-07"))),
              QByteArray("Indefinido - 10:00:00:0000  a\nIndefinido - 10:00:00:0000  b\n"));
}

TEST(Traza, PurgeDeletesOldFilesWithTheExtensionOnly)
{
    struct Row {
        int days;
        qint64 secondsAhead;  // how far the trace's clock runs ahead of the files' creation
        bool purged;
    };
    // With 10 days kept, files 9 days older than the clock stay and files 11 days older go; with 0
    // days, files 2 seconds old go.
    const Row rows[] = {
        {10, 9 * 86400, false},
        {10, 11 * 86400, true},
        {0, 2, true},
    };
    ASSERT_TRUE(ensureDataFolder());
    const QString folder = traceFolderPath();
    const QString outside = dataFolderPath() + QStringLiteral("fuera.txt");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.days);
        SCOPED_TRACE(row.secondsAhead);
        QDir(folder).removeRecursively();
        // A folder named like a trace file and the file inside it must survive, as must a .log
        // file and a link to a file outside.
        QDir().mkpath(folder + QStringLiteral("/carpeta.txt"));
        for (const QString& name : {QStringLiteral("TrazaAplicacion_2000-01-01.txt"), QStringLiteral("Otro.TXT"),
                                    QStringLiteral("guardar.log"), QStringLiteral("carpeta.txt/dentro.txt")})
            zuvo::test::writeFileBytes(folder + QLatin1Char('/') + name, "x\n");
        zuvo::test::writeFileBytes(outside, "x\n");
        QFile::link(outside, folder + QStringLiteral("/enlace.txt"));
        RegistryKey(QStringLiteral("TrazaAplicacion")).writeInteger(QStringLiteral("DuracionArchivo"), row.days);

        // Set from the real time, since the files just written carry it.
        const QDateTime now = QDateTime::currentDateTime().addSecs(row.secondsAhead);
        inChild([&] {
            TrazaTestHook::setNow(now);
            Traza* trace = startUp(folder);
            // A new day's file later on purges nothing.
            TrazaTestHook::setNow(now.addDays(20));
            trace->log(1, "otro día");
        });

        // Otro.TXT goes along with the dated file: neither the prefix nor the extension's case
        // limits what is purged.
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("/TrazaAplicacion_2000-01-01.txt")), !row.purged);
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("/Otro.TXT")), !row.purged);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/guardar.log")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/carpeta.txt/dentro.txt")));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/enlace.txt")).isSymLink());
        EXPECT_TRUE(QFile::exists(outside));
        EXPECT_TRUE(QFile::exists(traceFile(QStringLiteral("TrazaAplicacion"),
                                            now.addDays(20).date().toString(QStringLiteral("yyyy-MM-dd")))));
    }
}

TEST(Traza, MissingDataFolderDropsLinesUntilALaterDay)
{
    // The data folder is not made first, so the trace starts with nowhere to write.
    inChild([] {
        TrazaTestHook::setNow(at(2014, 3, 7, 10, 0, 0, 0));
        Traza* trace = startUp(traceFolderPath());
        trace->log(1, "perdida");
        // The folder appearing later is used from the next day's file on.
        if (!QDir(makerFolderPath()).exists() && QDir().mkpath(traceFolderPath())) {
            trace->log(1, "perdida también");
            TrazaTestHook::setNow(at(2014, 3, 8, 10, 0, 0, 0));
            trace->log(1, "escrita");
        }
    });
    // Only the next day's file exists: both earlier lines were lost, the second even though the
    // folder existed by then.
    EXPECT_EQ(QDir(traceFolderPath()).entryList(QDir::Files),
              QStringList{QStringLiteral("TrazaAplicacion_2014-03-08.txt")});
    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("TrazaAplicacion"), QStringLiteral("2014-03-08"))),
              QByteArray("GUI - 10:00:00:0000  escrita\n"));
}

TEST(Traza, LengthLimitsAndTheLockAfterADroppedLine)
{
    ASSERT_TRUE(ensureDataFolder());
    const std::string longName(200, 'M');
    const std::string longText(5000, 't');
    inChild([&] {
        TrazaTestHook::setNow(at(2014, 3, 7, 10, 0, 0, 0));
        Traza* trace = startUp(traceFolderPath(), {longName});
        // 2046 characters plus %d, 2048 in all, is written; one character more and the line is
        // dropped.
        const std::string fits = std::string(2046, 'a') + "%d";
        const std::string tooLong = std::string(2047, 'b') + "%d";
        trace->log(1, fits.c_str(), 7);
        trace->log(1, tooLong.c_str(), 8);
        // The formatted text may be far longer than its format.
        trace->log(1, "%s", longText.c_str());
        // A line from another thread after the dropped one must still be written; if it blocked,
        // the 30-second alarm would end the child.
        std::thread([trace] { trace->log(1, "hilo"); }).join();
    });
    const std::string stamp = longName + " - 10:00:00:0000  ";
    const std::string expected = stamp + std::string(2046, 'a') + "7\n" + stamp + longText + "\n" + stamp + "hilo\n";
    EXPECT_EQ(readFileBytes(traceFile(QStringLiteral("TrazaAplicacion"), QStringLiteral("2014-03-07"))).toStdString(),
              expected);
}
