#include "charts/DispersionGraphic.h"

#include "charts/ProtocolBlock.h"
#include "charts/ChartStudy.h"
#include "charts/StatDrawing.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <optional>
#include <vector>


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
        observeStudy(*study, true);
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
    return belongsToPeriod(range, periods, t);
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
    // The study moves by position; the chart then takes the time it selected, as after a click.
    if (stepSelection(study, virtualKey))
        setSelectedTime(study->selectedTime);
}

// ---- drawing ------------------------------------------------------------------------------------

void TDispersionGraphic::layoutBitmap(int width, int height)
{
    layout = chart::PlotLayout::forBitmap(width, height);
}

void TDispersionGraphic::draw()
{
    if (study)
        periods = study->periods();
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

bool TDispersionGraphic::showsStiffnessIndex(int pairIndex) const
{
    return range == grComplete && pairIndex >= 0 && pairIndex < static_cast<int>(series.size()) &&
           chart::isStiffnessPair(series[pairIndex].xChannel, series[pairIndex].yChannel);
}

void TDispersionGraphic::drawDots(TCanvas& canvas, int index)
{
    if (!study->signal)
        return;
    const serieStruct& s = series[index];
    const TSignal& signal = *study->signal;

    // Every valid reading of the period is drawn and enters the regression, also one whose x value
    // lies beyond the axis: the indices below are clinical figures.
    std::vector<QPoint> points;
    for (int j = 0; j < signal.size(); ++j) {
        if (signal.getValue(SignalChannel::Rejected, j) != 0 || !InRange(signal.getTime(j)) ||
            signal.getValue(SignalChannel::Error, j) != 0)
            continue;
        points.emplace_back(signal.getValue(s.xChannel.c_str(), j), signal.getValue(s.yChannel.c_str(), j));
    }
    const std::optional<double> fit = chart::drawScatter(canvas, scale, points, s.colour);
    if (!fit)
        return;
    const double r = *fit;

    // Placed at the data point (240, 170) of the chart; a narrow chart moves both texts left together,
    // just far enough for the longer to end inside the picture.
    const QString rSquared = Format(QStringLiteral("R\u00B2: %0.4f"), {r * r});
    const QString stiffness = showsStiffnessIndex(index) ? Format(QStringLiteral("AASI: %0.3f"), {1 - r}) : QString();
    const int textWidth = std::max(canvas.textWidth(rSquared), stiffness.isEmpty() ? 0 : canvas.textWidth(stiffness));
    const int tx = std::max(0, std::min(scale.x(240), bitmap().width() - textWidth)), ty = scale.y(170);
    canvas.textOut(tx, ty, rSquared);
    if (!stiffness.isEmpty())
        canvas.textOut(tx, ty + 14, stiffness);
}
