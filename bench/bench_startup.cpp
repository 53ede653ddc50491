// Start-up of the program as a user sees it, from the process starting to the main window shown and
// painted, with an empty data folder and with 10 000 and 100 000 studies (their indexes, and each
// study's study file and report settings, as a clinic's folder holds them): trace set-up, the main
// window with the study database, and every dialog the program makes at start. Each start of the empty
// case is a first start: no data folder and no settings. The floor is a bare Qt program, started the
// same way, that shows and paints an empty QMainWindow. All run as child processes of this one (this
// same program with another argument), timed by the processor time they use. "ratio" is start-up's
// time over the floor's; "ratio_wall" the same by wall time, which also counts what a start waits
// for (a file synced to disk).
//
// An empty window draws no text, so it never loads the system's font list nor shapes a word: costs
// that any Qt program showing a menu pays, whatever it does. "ratio_text" is start-up's time over a
// second floor that pays them too: a QMainWindow with a menu bar of a few menus, a toolbar of a few
// text buttons and a status bar message, shown and painted the same way.
#include "app/main/Startup.h"
#include "app/main/fMain.h"
#include "bench/DataFolderFixture.h"
#include "core/Traza.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/Registry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

// The files of count studies beside their indexes: a study file and a report-settings file each.
// Start-up reads none of them; they are there so that anything listing the folder pays for them.
void writeStudyFiles(int count)
{
    const QString root = dataFolderPath();
    for (int id = 1; id <= count; ++id) {
        const QString stem = root + QString::asprintf("%08d.", id);
        const QByteArray study = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<mapaStudy version=\"1\" id=\"")
                                 + QByteArray::number(id) + "\" patientId=\"" + QByteArray::number(id) + "\"/>\n";
        for (const auto& [extension, bytes] :
             {std::pair{"mapa", study}, std::pair{"report", QByteArray("<?xml version=\"1.0\"?>\n<report/>\n")}}) {
            QFile file(stem + QLatin1String(extension));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                std::abort();
        }
    }
}

void paint(QWidget& window)
{
    window.grab(); // painted once, whatever the platform
    QCoreApplication::processEvents();
}

void showAndPaint(QWidget& window)
{
    window.showMaximized();
    paint(window);
}

struct ChildTimes {
    double processor = 0; // user and system
    double wall = 0;
};

// One start of this program in the given mode, to its end. Its processor time is what the load of a
// shared machine disturbs least; its wall time also counts what it waited for (a file synced to disk).
ChildTimes runChild(const char* mode)
{
    char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(mode), nullptr};
    pid_t pid = 0;
    int status = 0;
    struct rusage usage = {};
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0
        || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort(); // no measure without both
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// What a first start finds: no data folder and no settings.
void removeDataFolderAndSettings()
{
    if (!QDir(dataFolderPath()).removeRecursively()
        || (QFile::exists(RegistryKey::iniFilePath()) && !QFile::remove(RegistryKey::iniFilePath())))
        std::abort();
}

int runStartUp(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    zuvo::i18n::initialize(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"));
    zuvo::i18n::useLanguage(zuvo::i18n::defaultLanguage());
    ensureDataFolder();
    configureTrace();
    Traza::getInstance()->log(1, "Iniciando la aplicacion (Version: %s)", getVersionInfoString("ProductVersion").c_str());
    createForms();
    showMainWindow();
    paint(*MainForm);
    // Shown: what comes after is not start-up.
    std::_Exit(0);
}

int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow bare;
    showAndPaint(bare);
    std::_Exit(0);
}

int runBareWithText(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow bare;
    for (const char* title : {"File", "Edit", "View", "Help"})
        bare.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Action"));
    QToolBar* toolbar = bare.addToolBar(QStringLiteral("Tools"));
    for (const char* text : {"Open", "Save", "Print"})
        toolbar->addAction(QString::fromLatin1(text));
    bare.statusBar()->showMessage(QStringLiteral("Ready"));
    showAndPaint(bare);
    std::_Exit(0);
}

void BM_StartUp(benchmark::State& state)
{
    const bench::TemporaryHome home;
    const int studies = static_cast<int>(state.range(0));
    if (studies > 0) {
        bench::writeIndexes(studies, bench::IndexShape::AsWritten);
        writeStudyFiles(studies);
    }
    ChildTimes floor;
    ChildTimes textFloor;
    ChildTimes measured;
    const auto add = [](ChildTimes& sum, const ChildTimes& one) {
        sum.processor += one.processor;
        sum.wall += one.wall;
    };
    for (auto _ : state) {
        add(floor, runChild("--bare-window"));
        add(textFloor, runChild("--bare-window-with-text"));
        // Every start of the empty case is a first start, as the clinic's first one is.
        if (studies == 0)
            removeDataFolderAndSettings();
        const ChildTimes start = runChild("--start-up");
        add(measured, start);
        state.SetIterationTime(start.processor);
    }
    state.counters["ratio"] = measured.processor / floor.processor;
    state.counters["ratio_text"] = measured.processor / textFloor.processor;
    state.counters["ratio_wall"] = measured.wall / floor.wall;
}
BENCHMARK(BM_StartUp)->ArgName("studies")->Arg(0)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], "--start-up") == 0)
        return runStartUp(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--bare-window") == 0)
        return runBare(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--bare-window-with-text") == 0)
        return runBareWithText(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
