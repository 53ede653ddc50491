// Opening a study of a week (2 016 readings) and of four weeks (8 064) of readings every 5 minutes:
// the study file read through openStudy. The floor is `xmllint --noout` checking the same file, a C
// parser that only reads it; "ratio" is the opening's time over the floor's.
#include "bench/DataFolderFixture.h"
#include "bench/StudyRecording.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

void BM_OpenStudy(benchmark::State& state)
{
    const bench::TemporaryHome home;
    QDir().mkpath(dataFolderPath());
    TRawFileMAPADatabase database;
    TMAPADatabase::PatientData patient = bench::samplePatient(0);
    TMAPADatabase::StudyData data = bench::sampleStudy(0);
    data.status = 0;
    auto* signal = new TRawFileSignal<signed char>();
    fillRecording(*signal, static_cast<int>(state.range(0)));
    TMAPAStudy* created = database.createStudy(data, patient, signal);
    created->setStatus(1);
    database.saveStudy(created);
    const int id = created->getId();
    database.closeStudy(created);
    const QString file = database.studyFilePath(id, QStringLiteral("mapa"));
    {
        bench::RatioToFloor ratio(state);
        for (auto _ : state) {
            ratio.floor([&] { bench::xmllintNoout({file}); });
            TMAPAStudy* study = nullptr;
            ratio.measure([&] { study = database.openStudy(id); });
            if (study == nullptr || study->getSignal()->size() != state.range(0))
                std::abort();
            state.PauseTiming();
            database.closeStudy(study);
            state.ResumeTiming();
        }
    }
    state.counters["fileMB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_OpenStudy)->Arg(2016)->Arg(8064)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
