// The study database of a clinic with years of studies: 10 000 studies and patients in the indexes
// and their files in the data folder. Every single operation must stay well under 100 ms.
#include "bench/DataFolderFixture.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/StudyFileFormat.h"
#include "core/RawFileSignal.h"
#include "platform/core/DateTime.h"
#include "platform/core/Folders.h"
#include "platform/core/Xml.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::dayOfReadings;

constexpr int kStudies = 10000;

using bench::sampleStudy;
using bench::samplePatient;

// Writes the indexes and one study file and report-settings file per study.
void fillDataFolder()
{
    bench::writeIndexes(kStudies, bench::IndexShape::AsWritten);
    const QString root = dataFolderPath();
    for (int id = 1; id <= kStudies; ++id) {
        const QString name = root + QStringLiteral("%1.").arg(id, 8, 10, QLatin1Char('0'));
        writeStudyFile(name + QStringLiteral("mapa"), sampleStudy(id), samplePatient(id), nullptr);
        XmlWriter report;
        report.startElement(QStringLiteral("MAPAReport"));
        report.save(name + QStringLiteral("report"));
    }
}

// The database the benchmarks share, made when first needed. Only one database may hold the data
// folder: a benchmark that makes databases of its own releases this one first.
std::unique_ptr<TRawFileMAPADatabase> shared;

TRawFileMAPADatabase& database()
{
    if (!shared)
        shared = std::make_unique<TRawFileMAPADatabase>();
    return *shared;
}

// The database made and both its indexes read, as their first use reads them.
void BM_Construction(benchmark::State& state)
{
    shared.reset();
    for (auto _ : state) {
        auto fresh = std::make_unique<TRawFileMAPADatabase>();
        bench::readIndexes(*fresh);
        benchmark::DoNotOptimize(fresh);
    }
}
BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond);

void BM_NextStudyId(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(database().nextStudyId());
}
BENCHMARK(BM_NextStudyId)->Unit(benchmark::kMillisecond);

void BM_CreateStudy(benchmark::State& state)
{
    for (auto _ : state) {
        TMAPADatabase::StudyData data = sampleStudy(0);
        data.status = 0;
        TMAPADatabase::PatientData patient;
        TMAPAStudy* study = database().createStudy(data, patient, dayOfReadings());
        state.PauseTiming();
        // Never saved: closing takes it back.
        database().closeStudy(study);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateStudy)->Unit(benchmark::kMillisecond);

void BM_OpenStudy(benchmark::State& state)
{
    for (auto _ : state) {
        TMAPAStudy* study = database().openStudy(kStudies / 2);
        state.PauseTiming();
        database().closeStudy(study);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStudy)->Unit(benchmark::kMillisecond);

void BM_SaveStudy(benchmark::State& state)
{
    TMAPADatabase::StudyData data = sampleStudy(0);
    TMAPADatabase::PatientData patient;
    TMAPAStudy* study = database().createStudy(data, patient, dayOfReadings());
    for (auto _ : state)
        database().saveStudy(study);
    database().closeStudy(study);
    database().deleteStudy(data.id);
}
BENCHMARK(BM_SaveStudy)->Unit(benchmark::kMillisecond);

// The first rewrite after start-up writes every row once; later ones reuse the unchanged rows.
void BM_FirstSaveAfterStart(benchmark::State& state)
{
    shared.reset();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<TRawFileMAPADatabase>();
        TMAPAStudy* study = fresh->openStudy(kStudies / 2);
        state.ResumeTiming();
        fresh->saveStudy(study);
        state.PauseTiming();
        fresh->closeStudy(study);
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSaveAfterStart)->Unit(benchmark::kMillisecond);

void BM_DeleteStudy(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TMAPADatabase::StudyData data = sampleStudy(0);
        TMAPADatabase::PatientData patient;
        TMAPAStudy* study = database().createStudy(data, patient, dayOfReadings());
        database().saveStudy(study);
        database().closeStudy(study);
        state.ResumeTiming();
        database().deleteStudy(data.id);
    }
}
BENCHMARK(BM_DeleteStudy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own data folder.
    const bench::TemporaryHome home;
    fillDataFolder();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
