// "Restablecer datos": both indexes rebuilt from the study files of a clinic's data folder, 250 and
// 4 000 studies of 96 readings (a day at one every 15 minutes). The floor is `xmllint --noout`
// checking the same study files: a C parser that only reads them. "ratio" is the rebuild's time
// (both index files written included) over the floor's.
#include "bench/DataFolderFixture.h"
#include "bench/StudyRecording.h"
#include "core/RawFileMAPADatabase.h"
#include "core/StudyFileFormat.h"
#include "platform/core/Folders.h"

#include <QDir>

#include <cstdlib>

namespace {

void BM_RebuildIndexes(benchmark::State& state)
{
    const bench::TemporaryHome home;
    QDir().mkpath(dataFolderPath());
    const int count = static_cast<int>(state.range(0));
    TRawFileSignal<signed char> readings;
    fillRecording(readings, 96, 15);
    QStringList files;
    for (int id = 1; id <= count; ++id) {
        const QString file = dataFolderPath() + QString::asprintf("%08d.mapa", id);
        writeStudyFile(file, bench::sampleStudy(id), bench::samplePatient(id), &readings);
        files.append(file);
    }
    // Made with the study files there: its missing indexes are rebuilt once here.
    TRawFileMAPADatabase database;
    {
        bench::RatioToFloor ratio(state);
        for (auto _ : state) {
            ratio.floor([&] { bench::xmllintNoout(files); });
            ratio.measure([&] { database.rebuildIndexes(); });
            TMAPADatabase::StudyData last;
            if (!database.firstStudy(last))
                std::abort();
            int listed = 1;
            while (database.nextStudy(last))
                ++listed;
            if (listed != count || last.id != count)
                std::abort();
        }
    }
}

} // namespace

BENCHMARK(BM_RebuildIndexes)->Arg(250)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
