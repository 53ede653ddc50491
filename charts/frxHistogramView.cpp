#include "charts/frxHistogramView.h"

#include "charts/StatDrawing.h"
#include "core/MAPAStudy.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>

namespace {

[[maybe_unused]] const bool registered =
    (ReportViewRegistry::registerClass<TfrxHistogramView>(QStringLiteral("TfrxHistogramView")), true);

} // namespace

TfrxHistogramView::TfrxHistogramView() : TfrxCustomGraphicView(QStringLiteral("TfrxHistogramView")) {}

// ---- set-up -------------------------------------------------------------------------------------

void TfrxHistogramView::setStudy(TMAPAStudy* value)
{
    study = value;
}

void TfrxHistogramView::AddSeries(const char* channel, TColor colour, bool visible)
{
    series.push_back({viewChannelName(channel), colour, visible});
}

void TfrxHistogramView::setValueLimits(double xMin, double xMax, double yMin, double yMax)
{
    state.axes.xMin = xMin;
    state.axes.xMax = xMax;
    state.axes.yMin = yMin;
    state.axes.yMax = yMax;
}

void TfrxHistogramView::setScaleInterval(double xInterval, double yInterval)
{
    state.axes.xInterval = xInterval;
    state.axes.yInterval = yInterval;
}

void TfrxHistogramView::setNumberFormat(const QString& format)
{
    state.numberFormat = viewText(format, NumberFormatMax);
}

void TfrxHistogramView::setPeriod(TViewPeriod period)
{
    state.period = period;
}

void TfrxHistogramView::setTitle(const QString& title)
{
    state.title = viewText(title, TitleMax);
}

void TfrxHistogramView::loadStudyData(TDateTime)
{
    if (!study)
        return;
    std::vector<std::string> channels;
    for (const serieStruct& s : series)
        channels.push_back(s.channel);
    readings.copyFrom(*study, {channels});
    state.protocol = copyProtocol(*study);
    state.copyFrom(*study, readings.sampleCount);
}

bool TfrxHistogramView::InRange(TDateTime t) const
{
    return state.inRange(instants, t);
}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxHistogramView::SaveState() const
{
    TPersistWriter w;
    w.writeBool(meanVisible);
    readings.write(w);
    state.write(w);
    writeSeries(w, series, readings.seriesCount);
    return w.text();
}

void TfrxHistogramView::LoadState()
{
    TPersistReader r(persistedText());
    r.readBool(meanVisible);
    readings.read(r, 1);
    state.read(r);
    readSeries(r, series, readings.seriesCount);
}

// ---- drawing ------------------------------------------------------------------------------------

void TfrxHistogramView::DrawGraph(TCanvas& canvas)
{
    paintInFrame(canvas);
}

void TfrxHistogramView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    instants = reportPeriodInstants(state.protocol, readings.firstTime());
    layout = reportPlotLayout(canvas, x, y, w, h);
    if (!drawReportGrid(canvas, x, y, w, h, layout, state, true, scale))
        return;
    canvas.textOut(x + 2, y + 2, fromLatin1(state.title));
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
