/*
 * Gives each test its own temporary root holding HOME and the XDG folders, offers path and file
 * helpers under that root, and runs code in separate processes. The test main calls
 * resetEnvironment and dropEnvironment around each test; g_root is the shared state, and tempRoot
 * answers empty while no root exists. runInChild forks and returns the child's exit status.
 * expectPassInChild and the in…Child helpers relaunch this binary filtered to the current test,
 * and a marker variable tells the relaunched copy that it is the child.
 */
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zuvo::test {
namespace {

// Owns the per-test folder; destroying the QTemporaryDir removes the folder and everything in it.
std::unique_ptr<QTemporaryDir> g_root;

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

} // namespace

void resetEnvironment()
{
    // The new root is made before the old pointer is replaced, so the previous test's folder is
    // removed only once the new one has a unique name from the XXXXXX template.
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuvo-test-XXXXXX"));
    const QString root = g_root->path();
    for (const char* sub : {"home", "data", "config", "cache"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    setEnv("HOME", root + QStringLiteral("/home"));
    setEnv("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setEnv("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setEnv("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
}

void dropEnvironment()
{
    g_root.reset();
}

QString tempRoot() { return g_root ? g_root->path() : QString(); }
QString dataHome() { return tempRoot() + QStringLiteral("/data"); }
QString configHome() { return tempRoot() + QStringLiteral("/config"); }

QString makeTempFolder(const QString& name)
{
    const QString path = tempRoot() + QLatin1Char('/') + name;
    // Removed first so that asking twice for the same name still gives an empty folder.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write also fails; ADD_FAILURE marks the test failed but lets it go on.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QString localeDir() { return QStringLiteral(ZUVO_TEST_LOCALE_DIR); }

int runInChild(const std::function<int()>& fn)
{
    // Flushed before fork, or output still in buffers would be written by both processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = fn();
        } catch (...) {
            // Any exception escaping fn is reported as status 99.
            rc = 99;
        }
        // _exit skips the stdio cleanup at exit, so the child's output is flushed here.
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal death maps like a shell's status: SIGSEGV (11) gives 128 + 11 = 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool mountReadOnlyInChild(const QString& folder)
{
    // A mount namespace of its own: the parent and the other tests never see the read-only mount.
    const QByteArray path = QFile::encodeName(folder);
    // Making / recursively private keeps the new mounts from reaching the parent's namespace; the
    // folder is bind-mounted onto itself and then remounted read-only, and the chain stops at the
    // first failing call.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
           && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

void expectPassInChild(const std::vector<std::pair<const char*, QString>>& variables, const QString& label)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        // Only a null QString removes the variable; an empty one sets it to empty.
        if (value.isNull())
            env.remove(QString::fromLatin1(name));
        else
            env.insert(QString::fromLatin1(name), value);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The copy runs just this suite.test through the gtest filter.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                           QString::fromLatin1(test->name()))});
    EXPECT_TRUE(child.waitForFinished(60000)) << label.toStdString();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << label.toStdString() << "\n" << output.toStdString();
    // Exit code 0 alone would also accept a filter that matched nothing; this line proves one test
    // ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << label.toStdString() << "\n" << output.toStdString();
}

namespace {

// A skip recorded here marks the running test skipped once it returns.
void skipCurrentTest(const std::string& reason)
{
    GTEST_SKIP() << reason;
}

} // namespace

bool inCommaLocaleChild()
{
    const char* const marker = "ZUVO_TEST_COMMA_CHILD";
    if (qEnvironmentVariableIsSet(marker))
        return true;
    expectPassInChild({{"LC_ALL", QStringLiteral("es_ES.UTF-8")}, {marker, QStringLiteral("1")}},
                      QStringLiteral("LC_ALL=es_ES.UTF-8"));
    return false;
}

bool inLocaleChild(const char* locale)
{
    const char* const marker = "ZUVO_TEST_LOCALE_CHILD";
    const QString name = QString::fromLatin1(locale);
    // Compared with the exact locale, so a copy made for one locale that asks for another
    // relaunches again.
    if (qEnvironmentVariable(marker) == name)
        return true;
    expectPassInChild({{"LC_ALL", name}, {marker, name}}, QStringLiteral("LC_ALL=") + name);
    return false;
}

bool inLocalesChild(std::initializer_list<const char*> locales)
{
    // Each copy made by the loop carries the marker set to its own locale, which childLocale reads
    // back.
    if (qEnvironmentVariableIsSet("ZUVO_TEST_LOCALE_CHILD"))
        return true;
    for (const char* locale : locales)
        inLocaleChild(locale);
    return false;
}

QString childLocale()
{
    return qEnvironmentVariable("ZUVO_TEST_LOCALE_CHILD");
}

bool inClinicLocalesChild()
{
    return inLocalesChild({"es_ES.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"});
}

bool inEachTimeZoneChild()
{
    const char* const marker = "ZUVO_TEST_ZONE_CHILD";
    if (qEnvironmentVariableIsSet(marker))
        return true;
    // TZDIR, when set, replaces the usual zoneinfo folder.
    const QString zoneInfo = qEnvironmentVariable("TZDIR", QStringLiteral("/usr/share/zoneinfo"));
    bool ran = false;
    for (const char* zone : {"UTC", "Europe/Madrid", "Asia/Tokyo", "America/Argentina/Buenos_Aires", "Pacific/Chatham",
                             "Pacific/Apia"}) {
        const QString name = QString::fromLatin1(zone);
        // Without its file the C library silently runs the zone as universal time.
        if (!QFile::exists(zoneInfo + QLatin1Char('/') + name)) {
            std::printf("[  SKIPPED ] time zone %s: no data in %s\n", zone, qPrintable(zoneInfo));
            continue;
        }
        expectPassInChild({{"TZ", name}, {marker, name}}, QStringLiteral("TZ=") + name);
        ran = true;
    }
    // Only when no zone had data is the whole test skipped.
    if (!ran)
        skipCurrentTest("no time-zone data in " + zoneInfo.toStdString());
    return false;
}

} // namespace zuvo::test
