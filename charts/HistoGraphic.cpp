#include "charts/HistoGraphic.h"

#include "charts/ChartMath.h"
#include "charts/ChartStudy.h"
#include "charts/ProtocolBlock.h"
#include "charts/StatDrawing.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

THistoGraphic::THistoGraphic() : ChartPanel(QSize(296 - 2 * Edge, 175), QSize(300, 200)) {}

// ---- configuration ------------------------------------------------------------------------------

void THistoGraphic::setStudy(TMAPAStudy* value)
{
    study = value;
    // Nothing on the chart depends on the selected reading.
    if (study)
        ChartStudyObserver::attach(*study, this, false);
    updateGraphic();
}

void THistoGraphic::AddSeries(const char* channel, TColor colour, bool visible)
{
    series.push_back({channel ? channel : "", colour, visible});
}

void THistoGraphic::setValueLimits(double xMin, double xMax, double yMin, double yMax)
{
    axes.xMin = xMin;
    axes.xMax = xMax;
    axes.yMin = yMin;
    axes.yMax = yMax;
    shownAxes = axes;
    dragged = false;
}

void THistoGraphic::setScaleInterval(double xInterval, double yInterval)
{
    axes.xInterval = xInterval;
    axes.yInterval = yInterval;
}

void THistoGraphic::setNumberFormat(const QString& format)
{
    numberFormat = format;
}

void THistoGraphic::setInteraction(TGraphInteraction value)
{
    interaction = value;
}

void THistoGraphic::setMeanValue(int value)
{
    meanValue = value;
}

void THistoGraphic::setMeanSource(std::function<int()> source)
{
    meanSource = std::move(source);
}

void THistoGraphic::setStyle(TGraphStyle value)
{
    style = value;
    updateGraphic();
}

void THistoGraphic::setRange(TGraphRange value)
{
    range = value;
    updateGraphic();
}

void THistoGraphic::setColor(TColor colour)
{
    if (colour == labelColour)
        return;
    labelColour = colour;
    updateGraphic();
}

bool THistoGraphic::InRange(TDateTime t) const
{
    return inRange(range, periods, t);
}

int THistoGraphic::readingCount() const
{
    return study && study->signal ? study->signal->size() : 0;
}

// ---- drawing ------------------------------------------------------------------------------------

void THistoGraphic::layoutBitmap(int width, int height)
{
    layout = chart::PlotLayout::forBitmap(width, height);
}

void THistoGraphic::draw()
{
    TCanvas canvas(bitmap());
    shownAxes = axes;
    if (!study) {
        canvas.fillRect(0, 0, bitmap().width(), bitmap().height());
        return;
    }
    periods = study->periods();

    // 100 % is the number of readings the bars count, those the period's analyzer counts, as in the
    // printed histogram: the bars of a period add up to 100 % and read the same on paper.
    percentBase = 0;
    for (int j = 0; j < readingCount(); ++j)
        if (isCounted(j))
            ++percentBase;

    std::vector<chart::HistogramCounts> counts(series.size());
    double highest = 0;
    if (style != gsLine)
        for (std::size_t i = 0; i < series.size(); ++i)
            if (series[i].visible) {
                counts[i] = countBars(static_cast<int>(i));
                highest = std::max(highest, chart::highestBar(counts[i], percentBase));
            }
    // Until the user moves the axes, the percent axis holds the highest bar, a free row above its
    // top: a bar that touches the picture's edge reads as cut off.
    if (!dragged)
        shownAxes.yMax = chart::histogramTop(axes, layout.plot, highest, layout.plot.top + 2);

    if (!drawGrid(canvas))
        return;
    for (std::size_t i = 0; i < series.size(); ++i)
        if (series[i].visible) {
            if (style != gsLine)
                drawBar(canvas, static_cast<int>(i), counts[i]);
            else
                drawCurve(canvas, static_cast<int>(i));
        }
}

bool THistoGraphic::drawGrid(TCanvas& canvas)
{
    // Bars: the value axis in the first series' own values and unit. A time line keeps its own.
    const std::string channel = series.empty() || style == gsLine ? std::string() : series[0].channel;
    if (!chart::drawValueGrid(canvas, bitmap().width(), bitmap().height(), layout, shownAxes, numberFormat,
                              QStringLiteral("%"), chart::histogramUnit(channel), scale,
                              chart::histogramLabelFactor(channel)))
        return false;
    if (const int mean = getMeanValue(); mean > 0) {
        canvas.pen = TPen();
        const int x = scale.x(mean);
        canvas.moveTo(x, layout.plot.top);
        canvas.lineTo(x, layout.plot.bottom + 10);
    }
    return true;
}

bool THistoGraphic::isCounted(int index) const
{
    const TSignal& signal = *study->signal;
    return signal.getValue(SignalChannel::Rejected, index) == 0 && InRange(signal.getTime(index)) &&
           signal.getValue(SignalChannel::Error, index) == 0;
}

chart::HistogramCounts THistoGraphic::countBars(int index) const
{
    const serieStruct& s = series[index];
    const TSignal& signal = *study->signal;
    chart::HistogramCounts counts{};
    for (int j = 0; j < readingCount(); ++j)
        if (isCounted(j))
            ++counts[chart::histogramBin(signal.getValue(s.channel.c_str(), j), s.channel)];
    return counts;
}

void THistoGraphic::drawBar(TCanvas& canvas, int index, const chart::HistogramCounts& counts)
{
    const serieStruct& s = series[index];
    canvas.pen = TPen{s.colour};
    canvas.brush = TBrush{s.colour, BrushStyle::Solid};
    chart::drawHistogramBars(canvas, scale, counts, percentBase);
}

// The time line: the value axis then holds date-times.
void THistoGraphic::drawCurve(TCanvas& canvas, int index)
{
    const serieStruct& s = series[index];
    const TSignal& signal = *study->signal;
    const int count = readingCount();
    const auto valid = [&](int j) {
        return signal.getValue(SignalChannel::Rejected, j) == 0 && signal.getValue(SignalChannel::Error, j) == 0;
    };
    const auto point = [&](int j) {
        return QPoint(chart::roundPixel((signal.getTime(j) - axes.xMin) * scale.pxPerX + 0.5) + layout.plot.left,
                      scale.y(signal.getValue(s.channel.c_str(), j)));
    };
    canvas.pen = TPen{s.colour};
    int j = 0;
    while (j < count && signal.getTime(j) <= axes.xMax) {
        if (!valid(j)) {
            ++j;
            continue;
        }
        const QPoint p = point(j);
        int k = j + 1;
        while (k <= count - 2 && signal.getTime(k) < axes.xMax && !valid(k))
            ++k;
        const bool found = k <= count - 2 && signal.getTime(k) < axes.xMax;
        const QPoint q = found ? point(k) : p;
        if (q == p) {
            canvas.setPixel(p.x(), p.y(), labelColour);
        } else {
            canvas.moveTo(p.x(), p.y());
            canvas.lineTo(q.x(), q.y());
        }
        j = found ? k : j + 1;
    }
}

// ---- axis drag ----------------------------------------------------------------------------------

void THistoGraphic::paintBoxMouseDown(Qt::MouseButton button, QPoint p)
{
    if (button != Qt::LeftButton)
        return;
    setFocus();
    const chart::Rect& plot = layout.plot;
    if (p.x() >= plot.left && p.x() <= plot.right && p.y() >= plot.top && p.y() <= plot.bottom)
        return;
    drag = p;
    panning = interaction == giPan;
    zooming = !panning;
}

void THistoGraphic::paintBoxMouseMove(QPoint p)
{
    if (!panning && !zooming)
        return;
    // The drag moves the axes as they show, and from then on they stay where the user puts them.
    if (!dragged) {
        axes = shownAxes;
        dragged = true;
    }
    const double dx = (axes.xMax - axes.xMin) * (p.x() - drag.x()) / paintBox()->width();
    const double dy = -(axes.yMax - axes.yMin) * (p.y() - drag.y()) / paintBox()->height();
    if (panning) {
        // The picture follows the mouse.
        axes.xMin -= dx;
        axes.xMax -= dx;
        axes.yMin -= dy;
        axes.yMax -= dy;
    } else {
        // Right or up narrows the ranges about their centres, left or down widens them.
        axes.xMin += dx;
        axes.xMax -= dx;
        axes.yMin += dy;
        axes.yMax -= dy;
    }
    updateGraphic();
    drag = p;
}

void THistoGraphic::paintBoxMouseUp(Qt::MouseButton, QPoint)
{
    panning = false;
    zooming = false;
}
