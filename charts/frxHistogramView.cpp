/*
 * Draws a histogram of each visible series in the printed report. For each such series, countBars
 * sorts the period's valid readings into bins, and the tallest bar sets the top of the percent
 * axis through the grid's fit callback. Each bar set is then drawn in its series' colour with a
 * diagonal hatch. AddSeries and then loadStudyData fill the view from the study, while a view
 * rebuilt by class name reads its head and series records back from the persisted text.
 */
#include "charts/frxHistogramView.h"

#include "charts/StatDrawing.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>

namespace {

[[maybe_unused]] const bool registered =
    (ReportViewRegistry::registerClass<TfrxHistogramView>(QStringLiteral("TfrxHistogramView")), true);

} // namespace

TfrxHistogramView::TfrxHistogramView() : TfrxValueGridView(QStringLiteral("TfrxHistogramView")) {}

void TfrxHistogramView::AddSeries(const char* channel, TColor colour, bool visible)
{
    series.push_back({viewChannelName(channel), colour, visible});
}

void TfrxHistogramView::loadStudyData(TDateTime)
{
    std::vector<std::string> channels;
    for (const serieStruct& s : series)
        channels.push_back(s.channel);
    // One kind of value: each series' channel.
    copyStudy({channels});
}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxHistogramView::SaveState() const
{
    TPersistWriter w;
    writeHead(w);
    // The record count comes from the readings, which the head carries, so LoadState reads exactly
    // as many records.
    writeSeries(w, series, readings.seriesCount);
    return w.text();
}

void TfrxHistogramView::LoadState()
{
    TPersistReader r(persistedText());
    readHead(r, 1);
    readSeries(r, series, readings.seriesCount);
}

// ---- drawing ------------------------------------------------------------------------------------

void TfrxHistogramView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    // The bars first: the percent axis is made to hold the highest, under the title.
    periods = periodsOf(state.protocol);
    const int count = std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
    std::vector<Bars> bars(std::size_t(std::max(count, 0)));
    double highest = 0;
    for (int i = 0; i < count; ++i)
        if (series[i].visible) {
            // Hidden series keep empty Bars and never raise the highest bar.
            bars[std::size_t(i)] = countBars(i);
            highest = std::max(highest, chart::highestBar(bars[std::size_t(i)].counts, bars[std::size_t(i)].counted));
        }
    const auto fit = [&](const chart::ValueAxes& axes, const chart::PlotLayout& l, const QRect& title) {
        chart::ValueAxes fitted = axes;
        // The axis top is set to hold the highest bar, with the plot area starting 2 pixels below
        // the title.
        fitted.yMax = chart::histogramTop(axes, l.plot, highest, title.bottom() + 2);
        return fitted;
    };
    // The value axis in the first series' own values (the double product's bins are wider).
    const double factor = series.empty() ? 1 : chart::histogramLabelFactor(series[0].channel);
    // When the grid cannot be drawn, no bars are drawn either.
    if (!paintGrid(canvas, x, y, w, h, true, [&](int) { return QPoint(x + 2, y + 2); }, factor, fit))
        return;
    for (int i = 0; i < count; ++i)
        if (series[i].visible)
            drawBar(canvas, i, bars[std::size_t(i)]);
}

// 100 % is the number of readings counted here, so the bars of a drawn histogram add up to 100 %.
TfrxHistogramView::Bars TfrxHistogramView::countBars(int index) const
{
    const serieStruct& s = series[index];
    Bars bars;
    for (int j = 0; j < readings.sampleCount; ++j) {
        // Invalid readings and readings outside the period count neither in a bin nor in the 100
        // %.
        if (!readings.valid[j] || !InRange(readings.times[j]))
            continue;
        ++bars.counts[chart::histogramBin(readings.value(0, index, j), s.channel)];
        ++bars.counted;
    }
    return bars;
}

void TfrxHistogramView::drawBar(TCanvas& canvas, int index, const Bars& bars)
{
    const serieStruct& s = series[index];
    canvas.pen = TPen{s.colour};
    canvas.brush = TBrush{s.colour, BrushStyle::BDiagonal};
    chart::drawHistogramBars(canvas, scale, bars.counts, bars.counted);
    // The brush is cleared so later drawing on this canvas is not hatched.
    canvas.brush.style = BrushStyle::Clear;
}
