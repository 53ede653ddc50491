// The study window's charts on long recordings, each measured against a floor timed in the same run
// (the counter "ratio" is the measure's time over the floor's; the machine is shared, so only the
// ratio means anything):
// - a selection moved in the measurement table, every chart view having been looked at once, against
//   drawing once the charts of the view in front;
// - the trend chart's band, against the same area filled with one plain rectangle per pair of
//   readings, composed and outlined the same way.
//   build/bench/bench_charts --benchmark_min_time=0.5
#include "app/study/fChildWin.h"
#include "app/study/frCurves.h"
#include "app/study/frGraphs.h"
#include "app/study/frTables.h"
#include "charts/MAPAGraphic.h"
#include "charts/SeriesDrawing.h"
#include "charts/SeriesGraphic.h"
#include "platform/draw/Canvas.h"
#include "tests/core/ReadingsFixture.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A recording of n readings every 5 minutes from 09:00 (2 016 = a week, 8 064 = four weeks), with
// some rejected or failed ones.
std::vector<zuvo::test::Reading> recording(int n)
{
    std::vector<zuvo::test::Reading> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int minutes = 9 * 60 + 5 * i;
        rows.push_back({minutes / 1440, minutes % 1440 / 60, minutes % 60, 105 + (i * 37) % 41, 60 + (i * 13) % 31,
                        55 + (i * 11) % 37, i % 70 == 0 ? 8 : 0, i % 50 == 0});
    }
    return rows;
}

// Times measure and floor one after the other at each iteration, so that both see the same load.
void timeAgainstFloor(benchmark::State& state, const std::function<void()>& measure, const std::function<void()>& floor)
{
    double measured = 0;
    double floored = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        measure();
        const auto t1 = Clock::now();
        floor();
        const auto t2 = Clock::now();
        const double m = std::chrono::duration<double>(t1 - t0).count();
        measured += m;
        floored += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(m);
    }
    state.counters["ratio"] = floored > 0 ? measured / floored : 0;
}

// ---- selection in the study window --------------------------------------------------------------

// The study window as a clinic sees it, with the measurement table and one view in front.
void selectionMove(benchmark::State& state, const char* front)
{
    zuvo::test::ComputedStudy study(recording(static_cast<int>(state.range(0))), "23:00", "07:00", "14:00", "18:00");
    TMDIChild window;
    window.setStudy(&study.study);
    window.resize(1100, 750);
    window.show();
    // Every chart view looked at once, so that the charts behind the one in front have their size.
    for (const char* view : {"curves", "cosinor", "dispersion", "histograms", "graphics", front}) {
        window.showView(QString::fromLatin1(view));
        QApplication::processEvents();
    }
    window.showView(QStringLiteral("tables"));
    QApplication::processEvents();

    std::vector<ChartPanel*> inFront;
    if (QLatin1String(front) == QLatin1String("graphics"))
        inFront.push_back(window.graphsFrame->graphic);
    else
        inFront.assign(window.curvesFrame->curves.begin(), window.curvesFrame->curves.end());

    QTableWidget* table = window.tablesFrame->table;
    const int row = table->rowCount() / 2;
    int step = 0;
    timeAgainstFloor(
        state,
        [&] {
            table->selectRow(row + (step++ % 2));
            QApplication::processEvents();
        },
        [&] {
            for (ChartPanel* chart : inFront)
                chart->updateGraphic();
            QApplication::processEvents();
        });
}

void BM_SelectionMoveWithTrendChartInFront(benchmark::State& state)
{
    selectionMove(state, "graphics");
}
void BM_SelectionMoveWithCurvesInFront(benchmark::State& state)
{
    selectionMove(state, "curves");
}
BENCHMARK(BM_SelectionMoveWithTrendChartInFront)->Arg(2016)->Arg(8064)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionMoveWithCurvesInFront)->Arg(2016)->Arg(8064)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the trend chart's band ---------------------------------------------------------------------

class BandChart : public TMAPAGraphic {
public:
    void band(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd)
    {
        TCanvas c(bitmap());
        canvas = &c;
        drawBlue(ps, pd);
        canvas = nullptr;
    }
};

// The band's points as the chart places them: n readings across a plot 960 pixels wide and 200 high.
void bandPoints(int n, std::vector<QPoint>& ps, std::vector<QPoint>& pd)
{
    for (const zuvo::test::Reading& r : recording(n)) {
        if (r.rejected || r.error)
            continue;
        const int x = 40 + static_cast<int>(static_cast<long long>(ps.size()) * 960 / n);
        ps.emplace_back(x, 200 - r.ps);
        pd.emplace_back(x, 200 - r.pd);
    }
}

void BM_TrendChartBand(benchmark::State& state)
{
    std::vector<QPoint> ps;
    std::vector<QPoint> pd;
    bandPoints(static_cast<int>(state.range(0)), ps, pd);
    BandChart chart;
    chart.setBounds(0, 0, 1000 + 2 * ChartPanel::Edge + 4, 230 + 25);
    QImage& bitmap = chart.bitmap();
    const std::vector<QPoint> outline = chart::bandOutline(ps, pd);

    timeAgainstFloor(
        state, [&] { chart.band(ps, pd); },
        [&] {
            // The same composition with the simplest shapes: a white picture, one filled rectangle
            // per pair of readings, AND-ed onto the chart, and the outline.
            QImage band = newBitmap(bitmap.width(), bitmap.height());
            {
                TCanvas c(band);
                c.brush = TBrush{0xFF8000, BrushStyle::Solid};
                for (std::size_t k = 0; k + 1 < ps.size(); ++k)
                    c.fillRect(ps[k].x(), std::min(ps[k].y(), ps[k + 1].y()), ps[k + 1].x(),
                               std::max(pd[k].y(), pd[k + 1].y()));
            }
            TCanvas c(bitmap);
            c.copyMode = CopyMode::SrcAnd;
            c.draw(0, 0, band);
            c.copyMode = CopyMode::SrcCopy;
            c.pen.color = 0xFF0000;
            c.polyline(outline);
        });
}
BENCHMARK(BM_TrendChartBand)->Arg(2016)->Arg(8064)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
