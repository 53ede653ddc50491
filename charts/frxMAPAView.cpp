#include "charts/frxMAPAView.h"

#include "charts/ChartMath.h"
#include "charts/SeriesDrawing.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <cmath>

namespace {

[[maybe_unused]] const bool registered =
    (ReportViewRegistry::registerClass<TfrxMAPAView>(QStringLiteral("TfrxMAPAView")), true);

constexpr TColor White = 0xFFFFFF;
constexpr TColor BandColour = 0xFF8000;
constexpr TColor StickColour = 0xFF0000;

} // namespace

TfrxMAPAView::TfrxMAPAView() : TfrxSeriesView(QStringLiteral("TfrxMAPAView"))
{
    AddSeries("PS", 0xFF0000, true);
    AddSeries("PD", 0xFF0000, true);
    AddSeries("FC", 0xFF00FF, true);
    AddSeries("PAM", 0x00FF00, true);
    numberFormat = "0";
}

void TfrxMAPAView::setViewStyle(int style)
{
    if (style != viewStyle)
        viewStyle = style;
}

std::string TfrxMAPAView::SaveState() const
{
    TPersistWriter w;
    w.appendDigits(viewStyle);
    return TfrxSeriesView::SaveState() + w.text();
}

void TfrxMAPAView::LoadState()
{
    TfrxSeriesView::LoadState();
    TPersistReader(persistedText()).readLastDigit(viewStyle);
}

void TfrxMAPAView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    layout(canvas, x, y, w, h);
    if (!drawGrid(canvas, x, y, w, h))
        return;
    if (viewStyle == mvZones || viewStyle == mvGradientZones)
        drawHipoHiper(canvas);
    else
        drawMAPA(canvas);
    for (int s : {2, 3})
        if (s < static_cast<int>(series.size()) && series[s].visible)
            drawCurve(canvas, s);
}

void TfrxMAPAView::drawMAPA(TCanvas& c)
{
    if (drawnSeriesCount() < 2)
        return;
    std::vector<QPoint> ps;
    std::vector<QPoint> pd;
    for (int i = 0; i < readings.sampleCount && readings.times[i] <= timeEnd; ++i) {
        if (!readings.valid[i])
            continue;
        const int x = timeX(readings.times[i]);
        ps.emplace_back(x, valueY(value(0, i)));
        pd.emplace_back(x, valueY(value(1, i)));
    }
    if (viewStyle == mvBand) {
        if (ps.empty())
            return;
        // Straight onto the paper: the band covers the grid and the asleep band under it. The pen
        // keeps the axes' width.
        c.pen.color = series[0].colour;
        c.brush = TBrush{BandColour, BrushStyle::Solid};
        c.polygon(chart::bandOutline(ps, pd));
        c.brush.color = White;
    } else {
        // The brush is the grid's solid white: the circles are filled.
        c.pen.width = 2;
        c.pen.color = StickColour;
        chart::drawSticks(c, ps, pd);
        c.pen.width = 1;
    }
}

void TfrxMAPAView::drawHipoHiper(TCanvas& c)
{
    // The zones are a picture composed in memory: a printer gets them as the preview and the PDF do.
    if (drawnSeriesCount() < 2)
        return;
    const int pw = plotRect.right - plotRect.left;
    const int ph = plotRect.bottom - plotRect.top;
    // The zones are composed in a picture of the plot's size, in its own coordinates.
    const auto localX = [this](double t) { return timeX(t) - plotRect.left; };
    const auto localY = [this, ph](double v) { return valueY(v) - plotRect.bottom + ph; };
    // Each reading is judged against the limit of its own period, on every night of the axis.
    std::vector<TDateTime> times;
    for (int i = 0; i < readings.sampleCount; ++i)
        if (readings.valid[i])
            times.push_back(readings.times[i]);
    const std::vector<TLimitStep> steps =
        limitSteps(zoneNightColumns(periodsOf(protocol), timeStart, timeEnd, times, localX, localX), 0, localX(timeEnd));
    QImage zones = newBitmap(pw, ph);
    QImage mask = newBitmap(pw, ph);
    struct Pass {
        int seriesIndex;
        const std::string& awake;
        const std::string& asleep;
    };
    for (const Pass& pass : {Pass{0, protocol.awakePS, protocol.asleepPS}, Pass{1, protocol.awakePD, protocol.asleepPD}}) {
        // The last reading never takes part.
        std::vector<QPoint> outline;
        for (int i = 0; i < readings.sampleCount - 1 && readings.times[i] < timeEnd; ++i)
            if (readings.valid[i])
                outline.emplace_back(localX(readings.times[i]), localY(value(pass.seriesIndex, i)));
        if (outline.empty())
            continue;
        const chart::ZoneLimits limits{steps, localY(readLimit(pass.awake)), localY(readLimit(pass.asleep))};
        chart::closeAlongLimits(outline, limits);
        chart::drawZones(c, QPoint(plotRect.left, plotRect.top), zones, mask, outline, limits, QRect(0, 0, pw, ph),
                         viewStyle == mvGradientZones);
    }
}
