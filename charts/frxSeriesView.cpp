#include "charts/frxSeriesView.h"

#include "charts/ChartMath.h"
#include "charts/LabelPlacer.h"
#include "charts/PeriodWindow.h"
#include "charts/SeriesDrawing.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>

namespace {

[[maybe_unused]] const bool registered =
    (ReportViewRegistry::registerClass<TfrxSeriesView>(QStringLiteral("TfrxSeriesView")), true);

constexpr TColor White = 0xFFFFFF;
constexpr TColor AsleepGrey = 0xF1F1F1;
constexpr TColor SpecialGrey = 0xF5F5F5;
constexpr double SecondsPerDay = 86400.0;
// Time labels keep about one character (an eighth of a label) between them.
constexpr double LabelGap = 0.125;

} // namespace

TfrxSeriesView::TfrxSeriesView() : TfrxSeriesView(QStringLiteral("TfrxSeriesView")) {}

TfrxSeriesView::TfrxSeriesView(QString className) : TfrxTimeGraphicView(std::move(className)) {}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxSeriesView::SaveState() const
{
    TPersistWriter w;
    w.writeBool(limitLines);
    w.writeBool(cosVisible);
    writeBody(w);
    w.writeInt(style);
    writeSeries(w, series, readings.seriesCount);
    // After the series: the names printed by the curves, in the report's words.
    writeSeriesNames(w, series, readings.seriesCount);
    return w.text();
}

void TfrxSeriesView::LoadState()
{
    TPersistReader r(persistedText());
    r.readBool(limitLines);
    r.readBool(cosVisible);
    readBody(r);
    r.readInt(style);
    readSeries(r, series, readings.seriesCount);
    readSeriesNames(r, series, readings.seriesCount);
}

// ---- coordinates --------------------------------------------------------------------------------

int TfrxSeriesView::timeX(TDateTime t) const
{
    return bottomBand.left + chart::truncPixel((t - timeStart) * pxPerDay + 0.5);
}

int TfrxSeriesView::valueY(double v) const
{
    return plotRect.bottom + chart::truncPixel((v - valueMin) * pxPerValue + 0.5);
}

std::vector<TColumns> TfrxSeriesView::asleepColumns() const
{
    return columnsOf(periodsOf(protocol).asleepSpans(timeStart, timeEnd), [this](TDateTime t) { return timeX(t); });
}

int TfrxSeriesView::drawnSeriesCount() const
{
    return std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
}

// ---- drawing ------------------------------------------------------------------------------------

void TfrxSeriesView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    layout(canvas, x, y, w, h);
    if (!drawGrid(canvas, x, y, w, h))
        return;
    if (style == 0)
        drawCurves(canvas);
    else
        drawBar(canvas);
}

bool TfrxSeriesView::drawGrid(TCanvas& c, int x, int y, int w, int h)
{
    c.brush = TBrush{White, BrushStyle::Solid};
    c.fillRect(x, y, x + w, y + h);
    if (!(timeEnd - timeStart > 0) || !(valueMax - valueMin > 0) || plotRect.isEmpty())
        return false;

    pxPerDay = (bottomBand.right - bottomBand.left) / (timeEnd - timeStart);
    pxPerValue = (leftBand.top - leftBand.bottom) / (valueMax - valueMin);

    c.brush.style = BrushStyle::Clear;
    c.font.bold = false;
    c.pen = TPen{0, 1, PenStyle::Dot};
    const int hLabel = c.textHeight(QStringLiteral("1"));

    // Fixed greys on paper, whatever the study's colours; every night and special stretch of the axis.
    // Labels are then written on white.
    chart::drawPeriodBands(c, periodsOf(protocol), timeStart, timeEnd, [this](TDateTime t) { return timeX(t); },
                           leftBand.top, leftBand.bottom, AsleepGrey, SpecialGrey);
    const std::vector<TColumns> nights = asleepColumns();

    const chart::Rect panel = chart::reportLabelPanel(x, y, w, h, c.scaleY);
    const int wNum = c.textWidth(QStringLiteral("000.0"));
    const QString format = fromLatin1(numberFormat);
    chart::LabelPlacer values(c, panel);
    chart::forEachMultiple(valueMin, chart::gridPeriod(1.5 * hLabel, -pxPerValue, valueInterval), [&](double v) {
        const int yv = valueY(v);
        if (!(yv > leftBand.top))
            return false;
        c.moveTo(bottomBand.left, yv);
        c.lineTo(bottomBand.right, yv);
        values.textOut(leftBand.left + wNum / 4, yv - hLabel / 2, FormatFloat(format, v));
        return true;
    });

    // The seconds 1.3 labels cover, rounded up to the next of the usual clock steps.
    const bool severalDays = timeEnd - timeStart > 1;
    const int wT = c.textWidth(chart::timeAxisLabelTemplate(severalDays));
    chart::LabelPlacer times(c, panel, chart::truncPixel(LabelGap * wT));
    timeInterval = chart::timeGridStep(1.3 * wT * SecondsPerDay / pxPerDay) / SecondsPerDay;
    chart::forEachMultiple(timeStart, chart::gridPeriod(1.3 * wT, pxPerDay, timeInterval), [&](double t) {
        const int xt = timeX(t);
        if (!(xt < bottomBand.right))
            return false;
        c.moveTo(xt, leftBand.top);
        c.lineTo(xt, leftBand.bottom + 10);
        times.textOut(xt - wT / 2, bottomBand.bottom - hLabel, chart::timeAxisLabel(t, severalDays));
        return true;
    });

    if (limitLines)
        chart::drawLimitLines(c, protocol, [this](double v) { return valueY(v); },
                              limitSteps(nights, plotRect.left, bottomBand.right));

    // The axes; the pen keeps their width.
    c.pen = TPen{0, 2, PenStyle::Solid};
    c.moveTo(leftBand.right, leftBand.top);
    c.lineTo(leftBand.right, leftBand.bottom);
    c.moveTo(bottomBand.left, bottomBand.top);
    c.lineTo(bottomBand.right, bottomBand.top);
    return true;
}

void TfrxSeriesView::drawCurves(TCanvas& canvas)
{
    for (int s = 0; s < drawnSeriesCount(); ++s)
        if (series[s].visible)
            drawCurve(canvas, s);
}

void TfrxSeriesView::drawCurve(TCanvas& c, int s)
{
    if (s < 0 || s >= drawnSeriesCount())
        return;
    c.pen = TPen{series[s].colour, 1, PenStyle::Solid};
    // Only positions 0 to 2 carry cosinor results; a slot without a fit draws no line at 0.
    const bool fitted = cosVisible && s < 3 && hasFit(s);
    std::vector<QPoint> points;
    std::vector<QPoint> cosinor;
    for (int i = 0; i < readings.sampleCount && readings.times[i] <= timeEnd; ++i) {
        if (!readings.valid[i])
            continue;
        const TDateTime t = readings.times[i];
        const QPoint p(timeX(t), valueY(value(s, i)));
        points.push_back(p);
        if (fitted)
            cosinor.emplace_back(p.x(), valueY(chart::fittedValue(mesor[s], amplitude[s], acrophase[s], t)));
    }
    chart::drawCurvePoints(c, points, cosinor, printedName(series[s].name, series[s].channel), labelColour);
}

void TfrxSeriesView::drawBar(TCanvas& c)
{
    if (drawnSeriesCount() < 1)
        return;
    c.pen = TPen{labelColour, 1, PenStyle::Solid};
    c.brush = TBrush{labelColour, BrushStyle::Solid};
    const std::vector<double>& times = readings.times;
    // From the reading just before the first one at or after the axis' start.
    const auto from = std::find_if(times.begin(), times.end(), [this](double t) { return t >= timeStart; });
    chart::BarSeries bars;
    bars.count = readings.sampleCount;
    bars.first = std::max<int>(static_cast<int>(from - times.begin()) - 1, 0);
    bars.timeEnd = timeEnd;
    bars.dt = 1 / pxPerDay; // the time of one pixel
    bars.time = [&times](int j) { return times[j]; };
    bars.value = [this](int j) { return value(0, j); };
    bars.x = [this](double t) { return timeX(t); };
    bars.y = [this](double v) { return valueY(v); };
    chart::drawBars(c, bars);
}
