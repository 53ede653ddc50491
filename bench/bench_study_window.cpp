// The study window's answer to a change, on a week and four weeks of readings every 5 minutes and on
// four weeks every minute (2 016 / 8 064 / 40 320): a new period or limit, the report shown again
// with nothing changed, and one reading rejected or edited. Each measure alternates with its floor,
// the study window painted once as it stands (a fixed paint: the table's rows in sight and the
// charts' finished pictures), and prints "ratio", the measure's processor time over the floor's, and
// "cpu_ms", the measure's own processor time (this thread's; the machine is shared). "ratio_to_chart"
// is the measure over one drawing of the trend chart in front, which a change of the readings or of
// the periods has to redraw: how the rest of the step compares with that drawing (near 1, it is small
// beside it).
//   build/bench/bench_study_window --benchmark_min_time=0.5
#include "app/study/fChildWin.h"
#include "app/study/fRecordData.h"
#include "app/study/frGraphs.h"
#include "app/study/frTables.h"
#include "charts/MAPAGraphic.h"
#include "bench/StudyRecording.h"
#include "core/MAPAReportData.h"
#include "report/frReport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A study window as a clinic sees it: the trend chart in front, the measurement table and the hourly
// averages below, the statistics on the right; the report with every page on.
struct StudyWindow : Recording {
    QTemporaryDir folder;
    std::unique_ptr<TXmlFileMAPAReportData> data;
    TMDIChild window;

    explicit StudyWindow(const benchmark::State& state)
        : Recording(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))
    {
        study.setRecordingDateTime("20240310090000");
        data = std::make_unique<TXmlFileMAPAReportData>(folder.path() + QStringLiteral("/1.report"), true);
        study.setReportData(data.get());
        for (const char* option : {"printMAPAGraphic", "printDataTable", "printSeriesGraphic", "printStatistics",
                                   "printHistogramGraphic", "printCorrelationGraphic", "printCircadianGraphic"})
            data->setOption(option, "true");
        study.notifyDataChanged();
        window.setStudy(&study);
        window.resize(1100, 750);
        window.show();
        window.showView(QStringLiteral("data"));
        settle();
    }

    static void settle() { QApplication::processEvents(); }

    // The report view shown until its last page is laid out.
    void showWholeReport()
    {
        window.showView(QStringLiteral("report"));
        do
            settle();
        while (window.reportFrame->isPreparing());
    }

    // The reading in the middle of the table, selected.
    int selectMiddle()
    {
        const int row = window.tablesFrame->table->rowCount() / 2;
        window.tablesFrame->table->selectRow(row);
        settle();
        return row;
    }

    // Times measure and floor one after the other at each iteration, so that both see the same load.
    void timeAgainstFloor(benchmark::State& state, const std::function<void()>& before,
                          const std::function<void()>& measure)
    {
        double measured = 0;
        double floored = 0;
        double charted = 0;
        for (auto _ : state) {
            if (before)
                before();
            const double t0 = threadSeconds();
            measure();
            settle();
            const double t1 = threadSeconds();
            benchmark::DoNotOptimize(window.grab());
            const double t2 = threadSeconds();
            window.graphsFrame->graphic->drawNow();
            const double t3 = threadSeconds();
            measured += t1 - t0;
            floored += t2 - t1;
            charted += t3 - t2;
        }
        state.counters["ratio"] = floored > 0 ? measured / floored : 0;
        state.counters["ratio_to_chart"] = charted > 0 ? measured / charted : 0;
        state.counters["cpu_ms"] = 1000 * measured / double(state.iterations());
    }
};

// What the study-data command does once the dialog wrote a new sleep time into the study.
void BM_PeriodChange(benchmark::State& state)
{
    StudyWindow w(state);
    int step = 0;
    w.timeAgainstFloor(state, nullptr, [&] {
        w.study.setSleepTime(step++ % 2 ? "23:00" : "22:30");
        w.study.notifyProtocolChanged();
    });
}

// The report view shown again, the study and the report's settings as they were at its last show.
void BM_ReportShownAgain(benchmark::State& state)
{
    StudyWindow w(state);
    w.showWholeReport();
    w.timeAgainstFloor(
        state,
        [&] {
            w.window.showView(QStringLiteral("graphics"));
            w.settle();
        },
        [&] { w.window.showView(QStringLiteral("report")); });
}

// F3 in the measurement table: the selected reading rejected, then accepted again.
void BM_ReadingRejected(benchmark::State& state)
{
    StudyWindow w(state);
    w.selectMiddle();
    w.timeAgainstFloor(state, nullptr, [&] { w.window.tablesFrame->acRejectExecute(); });
}

// F3 in the measurement table right after leaving the report view, whose pages the change makes old:
// the report was shown whole before each step, then the graphs were brought back.
void BM_ReadingRejectedAfterReport(benchmark::State& state)
{
    StudyWindow w(state);
    w.selectMiddle();
    w.timeAgainstFloor(
        state,
        [&] {
            w.showWholeReport();
            w.window.showView(QStringLiteral("graphics"));
            w.window.showView(QStringLiteral("tables"));
            w.window.showView(QStringLiteral("data"));
            w.settle();
        },
        [&] { w.window.tablesFrame->acRejectExecute(); });
}

// The trend chart's own reject toggle on the selected reading.
void BM_ReadingRejectedOnTrendChart(benchmark::State& state)
{
    StudyWindow w(state);
    w.selectMiddle();
    w.timeAgainstFloor(state, nullptr, [&] { w.window.graphsFrame->acRejectExecute(); });
}

// The measurement editor on the selected reading, a new systolic value typed and accepted.
void BM_ReadingEdited(benchmark::State& state)
{
    StudyWindow w(state);
    w.selectMiddle();
    int step = 0;
    w.timeAgainstFloor(state, nullptr, [&] {
        const QString value = QString::number(130 + step++ % 2);
        QTimer::singleShot(0, [value] {
            auto* editor = qobject_cast<TFormRecordData*>(QApplication::activeModalWidget());
            if (!editor)
                std::abort();
            editor->edPS->setText(value);
            editor->btOK->click();
        });
        w.window.tablesFrame->acEditExecute();
    });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({2016, 5})->Args({8064, 5})->Args({40320, 1})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PeriodChange)->Apply(sizes);
BENCHMARK(BM_ReportShownAgain)->Apply(sizes);
BENCHMARK(BM_ReadingRejected)->Apply(sizes);
BENCHMARK(BM_ReadingRejectedAfterReport)->Apply(sizes);
BENCHMARK(BM_ReadingRejectedOnTrendChart)->Apply(sizes);
BENCHMARK(BM_ReadingEdited)->Apply(sizes);

} // namespace
