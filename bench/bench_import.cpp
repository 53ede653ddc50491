// Studies coming into the data folder. An archive of 250 / 1 000 / 4 000 studies (a day and a night of
// readings each, with their report settings) restored into an empty data folder, against `unzip` of the
// same archive into an empty folder: "ratio" is the restore's time over unzip's, "bytes_ratio" the bytes
// the restore wrote over those it leaves (the study files, their settings and the two indexes). And the
// new-study road (patient, study, first save) beside indexes of 10 000 / 100 000 studies, against copying
// the two index files: "ratio" and "bytes_ratio" over the bytes of the indexes.
//   build/bench/bench_import --benchmark_filter='/(250|10000)/'    the smallest cases only
#include "bench/DataFolderFixture.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "core/StudyFileFormat.h"
#include "platform/core/DateTime.h"
#include "platform/core/Folders.h"
#include "platform/core/Xml.h"
#include "platform/core/Zip.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using bench::dayOfReadings;

// Bytes this process has handed to write() and its kin so far.
double bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return static_cast<double>(value);
    std::abort();
}

// The bytes of the files in the folder and below it.
double folderBytes(const QString& folder)
{
    double bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += static_cast<double>(it.fileInfo().size());
    }
    return bytes;
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// `unzip -q -o archive -d folder`; aborts when it fails: no floor, no measure.
void unzipInto(const QString& archive, const QString& folder)
{
    const QByteArray a = archive.toLocal8Bit();
    const QByteArray f = folder.toLocal8Bit();
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-q"), const_cast<char*>("-o"),
                    const_cast<char*>(a.constData()), const_cast<char*>("-d"), const_cast<char*>(f.constData()),
                    nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

// An archive of count studies as the program writes one, made in a scratch folder.
QString writeArchive(const QString& scratch, int count)
{
    const QString files = scratch + QStringLiteral("/files/");
    QDir().mkpath(files);
    const std::unique_ptr<TSignal> readings(dayOfReadings());
    const QString archivePath = scratch + QStringLiteral("/studies.zip");
    ZipWriter archive(archivePath);
    QByteArray comment = "[mapaArchive]\n";
    for (int id = 1; id <= count; ++id) {
        const QString name = QStringLiteral("%1.").arg(id, 8, 10, QLatin1Char('0'));
        writeStudyFile(files + name + QStringLiteral("mapa"), bench::sampleStudy(id), bench::samplePatient(id),
                       readings.get());
        XmlWriter report;
        report.startElement(QStringLiteral("MAPAReport"));
        report.save(files + name + QStringLiteral("report"));
        archive.addFile(name + QStringLiteral("mapa"), files + name + QStringLiteral("mapa"));
        archive.addFile(name + QStringLiteral("report"), files + name + QStringLiteral("report"));
        comment += "StudyID=" + QByteArray::number(id) + "\n\n";
    }
    archive.setComment(comment);
    archive.commit();
    QDir(files).removeRecursively();
    return archivePath;
}

void BM_RestoreArchive(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bench::TemporaryHome home;
    const QString archive = writeArchive(home.path(), count);
    const QString unzipped = home.path() + QStringLiteral("/unzipped");
    const QString folder = dataFolderPath();
    double written = 0;
    double left = 0;
    {
        bench::RatioToFloor ratio(state);
        for (auto _ : state) {
            emptyFolder(unzipped);
            ratio.floor([&] { unzipInto(archive, unzipped); });
            emptyFolder(folder);
            auto database = std::make_unique<TRawFileMAPADatabase>();
            const double before = bytesWritten();
            ratio.measure([&] {
                if (database->importStudiesFromArchive(archive) != count)
                    std::abort();
            });
            written += bytesWritten() - before;
            database.reset();
            left += folderBytes(folder);
        }
    }
    state.counters["bytes_ratio"] = written / left;
}
BENCHMARK(BM_RestoreArchive)->Arg(250)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NewStudy(benchmark::State& state)
{
    const bench::TemporaryHome home;
    bench::writeIndexes(static_cast<int>(state.range(0)), bench::IndexShape::AsWritten);
    const QString folder = dataFolderPath();
    const QString copies = home.path() + QStringLiteral("/copies/");
    QDir().mkpath(copies);
    auto database = std::make_unique<TRawFileMAPADatabase>();
    bench::readIndexes(*database);
    double written = 0;
    double indexes = 0;
    {
        bench::RatioToFloor ratio(state);
        for (auto _ : state) {
            ratio.floor([&] {
                for (const char* name : {"STUDIES", "PATIENTS"}) {
                    QFile::remove(copies + QLatin1String(name));
                    if (!QFile::copy(folder + QLatin1String(name), copies + QLatin1String(name)))
                        std::abort();
                }
            });
            indexes += static_cast<double>(bench::indexFileBytes());
            const double before = bytesWritten();
            TMAPAStudy* study = nullptr;
            ratio.measure([&] {
                TMAPADatabase::PatientData patient = bench::samplePatient(0);
                TMAPADatabase::StudyData data = bench::sampleStudy(0);
                data.status = 0;
                study = database->createStudy(data, patient, dayOfReadings());
                study->setStatus(1);
                database->saveStudy(study);
            });
            written += bytesWritten() - before;
            const int id = study->getId();
            database->closeStudy(study);
            database->deleteStudy(id);
            database->deletePatient(id);
        }
    }
    state.counters["bytes_ratio"] = written / indexes;
}
BENCHMARK(BM_NewStudy)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
