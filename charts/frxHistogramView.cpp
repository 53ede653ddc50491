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
    copyStudy({channels});
}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxHistogramView::SaveState() const
{
    TPersistWriter w;
    writeHead(w);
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
    // The value axis in the first series' own values (the double product's bins are wider).
    const double factor = series.empty() ? 1 : chart::histogramLabelFactor(series[0].channel);
    if (!paintGrid(canvas, x, y, w, h, true, [&](int) { return QPoint(x + 2, y + 2); }, factor))
        return;
    const int count = std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
    for (int i = 0; i < count; ++i)
        if (series[i].visible)
            drawBar(canvas, i);
}

// 100 % is the number of readings counted here, so the bars of a drawn histogram add up to 100 %.
void TfrxHistogramView::drawBar(TCanvas& canvas, int index)
{
    const serieStruct& s = series[index];
    chart::HistogramCounts counts{};
    int counted = 0;
    for (int j = 0; j < readings.sampleCount; ++j) {
        if (!readings.valid[j] || !InRange(readings.times[j]))
            continue;
        ++counts[chart::histogramBin(readings.value(0, index, j), s.channel)];
        ++counted;
    }
    canvas.pen = TPen{s.colour};
    canvas.brush = TBrush{s.colour, BrushStyle::BDiagonal};
    chart::drawHistogramBars(canvas, scale, counts, counted);
    canvas.brush.style = BrushStyle::Clear;
}
