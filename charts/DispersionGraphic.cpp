#include "charts/DispersionGraphic.h"

#include "charts/ProtocolBlock.h"
#include "charts/ChartStudy.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

const QString TDispersionGraphic::AasiTitle = QStringLiteral("Presión Sistólica vs Presión Diastólica - Completo");

namespace {

QString unitOf(const std::string& channel)
{
    return channel == "FC" ? QStringLiteral("bpm") : QStringLiteral("mmHg");
}

} // namespace

TDispersionGraphic::TDispersionGraphic() : ChartPanel(QSize(296 - 2 * Edge, 175), QSize(300, 200)) {}

// ---- configuration ------------------------------------------------------------------------------

void TDispersionGraphic::setStudy(TMAPAStudy* value)
{
    study = value;
    if (study)
        ChartStudyObserver::attach(*study, this, true);
    setTimeLimits(startTime(), endTime());
    updateGraphic();
}

void TDispersionGraphic::AddSeries(const char* xChannel, const char* yChannel, TColor colour, bool visible)
{
    series.push_back({xChannel ? xChannel : "", yChannel ? yChannel : "", colour, visible});
}

void TDispersionGraphic::setTimeLimits(double min, double max)
{
    axes.xMin = min;
    axes.xMax = max;
}

void TDispersionGraphic::setValueLimits(double min, double max)
{
    axes.yMin = min;
    axes.yMax = max;
}

void TDispersionGraphic::setNumberFormat(const QString& format)
{
    numberFormat = format;
}

void TDispersionGraphic::setInteraction(TGraphInteraction value)
{
    interaction = value;
}

void TDispersionGraphic::setMeanVisible(bool visible)
{
    meanVisible = visible;
}

void TDispersionGraphic::setRange(TGraphRange value)
{
    range = value;
    updateGraphic();
}

void TDispersionGraphic::setColor(TColor colour)
{
    if (colour == labelColour)
        return;
    labelColour = colour;
    updateGraphic();
}

void TDispersionGraphic::setSleepColor(TColor colour)
{
    if (writePeriodColour(study, &TMAPAStudy::sleepColor, colour))
        updateGraphic();
}

void TDispersionGraphic::setSpecialColor(TColor colour)
{
    if (writePeriodColour(study, &TMAPAStudy::specialColor, colour))
        updateGraphic();
}

TDateTime TDispersionGraphic::startTime() const
{
    return firstReadingTime(study);
}

TDateTime TDispersionGraphic::endTime() const
{
    return lastReadingTime(study);
}

bool TDispersionGraphic::InRange(TDateTime t) const
{
    return inRange(range, instants, t);
}

// ---- selection ----------------------------------------------------------------------------------

void TDispersionGraphic::setSelectedTime(TDateTime t)
{
    if (!study)
        return;
    selectedTime = study->setSelectedTime(t);
    if (OnSelectTime)
        OnSelectTime(this);
}

// The x axis holds values far below any reading's date-time, so the study selects its first reading.
void TDispersionGraphic::paintBoxClick(QPoint p)
{
    const chart::Rect& plot = layout.plot;
    if (!plot.containsStrictly(p.x(), p.y()))
        return;
    setSelectedTime(axes.xMin + (p.x() - plot.left) * (axes.xMax - axes.xMin) / (plot.right - plot.left));
}

void TDispersionGraphic::keyDown(int virtualKey)
{
    if (const auto t = steppedSelection(study, virtualKey))
        setSelectedTime(*t);
}

// ---- drawing ------------------------------------------------------------------------------------

void TDispersionGraphic::layoutBitmap(int width, int height)
{
    layout = chart::PlotLayout::forBitmap(width, height);
}

void TDispersionGraphic::draw()
{
    if (study)
        instants = screenPeriodInstants(TProtocolBlock::fromStudy(*study), firstReadingTime(study));
    // An empty x axis keeps the previous picture.
    if (axes.xMax == axes.xMin)
        return;
    TCanvas canvas(bitmap());
    // Points only on a complete grid: the scales of an earlier picture must not place them.
    if (!drawGrid(canvas))
        return;
    for (int i = 0; i < static_cast<int>(series.size()); ++i)
        if (series[i].visible)
            drawDots(canvas, i);
}

bool TDispersionGraphic::drawGrid(TCanvas& canvas)
{
    if (!study) {
        canvas.fillRect(0, 0, bitmap().width(), bitmap().height());
        return false;
    }
    const QString yUnit = series.empty() ? QString() : unitOf(series[0].yChannel);
    const QString xUnit = series.empty() ? QString() : unitOf(series[0].xChannel);
    return chart::drawValueGrid(canvas, bitmap().width(), bitmap().height(), layout, axes, numberFormat, yUnit,
                                xUnit, scale);
}

void TDispersionGraphic::drawDots(TCanvas& canvas, int index)
{
    if (!study->signal)
        return;
    const serieStruct& s = series[index];
    const TSignal& signal = *study->signal;
    canvas.pen = TPen{s.colour};
    canvas.brush.style = BrushStyle::Clear;

    // Every valid reading of the period is drawn and enters the regression, also one whose x value
    // lies beyond the axis: the indices below are clinical figures.
    std::vector<QPoint> points;
    for (int j = 0; j < signal.size(); ++j) {
        if (signal.getValue(SignalChannel::Rejected, j) != 0 || !InRange(signal.getTime(j)) ||
            signal.getValue(SignalChannel::Error, j) != 0)
            continue;
        const QPoint v(signal.getValue(s.xChannel.c_str(), j), signal.getValue(s.yChannel.c_str(), j));
        points.push_back(v);
        const int x = scale.x(v.x()), y = scale.y(v.y());
        canvas.ellipse(x - 2, y - 2, x + 2, y + 2);
    }
    if (points.size() < 6)
        return;

    const double n = static_cast<double>(points.size());
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int minX = points[0].x(), maxX = points[0].x();
    for (const QPoint& p : points) {
        const double x = p.x(), y = p.y();
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    const double mx = sx / n, my = sy / n;
    const double vx = sxx / n - mx * mx, vy = syy / n - my * my;
    // A variance at or below zero is a constant channel (below only by rounding): no correlation.
    const double r = vx > 0 && vy > 0 ? (sxy / n - mx * my) / (std::sqrt(vx) * std::sqrt(vy)) : 0.0;

    // Equal x values have no least-squares line of this form: only the texts are written then.
    const double denominator = sxx - n * mx * mx;
    if (denominator != 0) {
        const double b = (sxy - n * mx * my) / denominator;
        const double a = my - b * mx;
        canvas.pen = TPen();
        canvas.moveTo(scale.x(minX - 10), scale.y(b * (minX - 10) + a));
        canvas.lineTo(scale.x(maxX + 10), scale.y(b * (maxX + 10) + a));
    }

    // Placed at the data point (240, 170) of the chart.
    const int tx = scale.x(240), ty = scale.y(170);
    canvas.textOut(tx, ty, Format(QStringLiteral("R\u00B2: %0.4f"), {r * r}));
    if (title() == AasiTitle)
        canvas.textOut(tx, ty + 14, Format(QStringLiteral("AASI: %0.3f"), {1 - r}));
}
