/*
 * Draws study channels against clock time on the panel's bitmap and turns clicks and keys into
 * selections on the study. draw() binds the canvas member to the bitmap for the length of one
 * call, so the drawing methods work only inside it. drawGrid runs first and sets pxPerDay and
 * pxPerValue; gridX, readingX, valueY, the curves, the bars and the cursor all depend on those
 * scales. Setters store their values, and some also redraw; selection goes through the study, and
 * the chart keeps the time the study returns.
 */
#include "charts/SeriesGraphic.h"
#include "platform/core/I18n.h"

#include "charts/ChartMath.h"
#include "charts/ChartStudy.h"
#include "charts/LabelPlacer.h"
#include "charts/PeriodWindow.h"
#include "charts/ProtocolBlock.h"
#include "charts/SeriesDrawing.h"
#include "core/MAPAAnalyzer.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor GridLineColour = 0xD0D0D0;
constexpr TColor CursorColour = 0xC0C0C0;
constexpr TColor Red = 0x0000FF;
constexpr double SecondsPerDay = 86400.0;
// Pixels kept free between two time labels.
constexpr int LabelGap = 4;

// The paint box's first size, as the panel's 300 x 200 bounds give it.
QSize firstPaintBoxSize()
{
    return QSize(296 - 2 * ChartPanel::Edge, 175);
}

} // namespace

TSeriesGraphic::TSeriesGraphic(QWidget* owner) : ChartPanel(firstPaintBoxSize(), QSize(300, 200))
{
    // The owner only keeps the chart alive; a chart is given its parent later by its view, and draws
    // nothing before.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

// ---- configuration ------------------------------------------------------------------------------

void TSeriesGraphic::setStudy(TMAPAStudy* value)
{
    // Without a study, startTime and endTime are both 0, so the ends are equal and draw() skips
    // everything until a study with readings is set.
    study = value;
    if (study)
        ChartStudyObserver::attach(*study, this, true);
    setTimeLimits(startTime(), endTime());
    updateGraphic();
}

void TSeriesGraphic::AddSeries(const char* name, TColor colour, bool visible)
{
    series.push_back(serieStruct{name, colour, visible});
}

void TSeriesGraphic::setTimeLimits(TDateTime start, TDateTime end)
{
    timeStart = start;
    timeEnd = end;
}

void TSeriesGraphic::setValueLimits(double min, double max)
{
    valueMin = min;
    valueMax = max;
}

void TSeriesGraphic::setScaleInterval(double time, double value)
{
    timeInterval = time;
    valueInterval = value;
}

void TSeriesGraphic::setNumberFormat(const QString& format)
{
    numberFormat = format;
}

void TSeriesGraphic::setStyle(TGraphStyle value)
{
    style = value;
    updateGraphic();
}

void TSeriesGraphic::setColor(TColor colour)
{
    // An unchanged colour returns early and does not redraw.
    if (colour == labelColour)
        return;
    labelColour = colour;
    updateGraphic();
}

void TSeriesGraphic::setSleepColor(TColor colour)
{
    // Redraws only when writePeriodColour reports true.
    if (writePeriodColour(study, &TMAPAStudy::sleepColor, colour))
        updateGraphic();
}

void TSeriesGraphic::setSpecialColor(TColor colour)
{
    if (writePeriodColour(study, &TMAPAStudy::specialColor, colour))
        updateGraphic();
}

TDateTime TSeriesGraphic::startTime() const
{
    return firstReadingTime(study);
}

TDateTime TSeriesGraphic::endTime() const
{
    return lastReadingTime(study);
}

void TSeriesGraphic::normalize(short seriesIndex)
{
    // The limits are reset to plus and minus valueInterval first, so an empty signal or a bad
    // index still leaves an axis centred on zero.
    valueMin = -valueInterval;
    valueMax = valueInterval;
    if (!study || !study->signal || seriesIndex < 0 || seriesIndex >= static_cast<short>(series.size()))
        return;
    const TSignal& signal = *study->signal;
    const int n = signal.size();
    if (n == 0)
        return;
    const char* channel = series[seriesIndex].name;
    int least = signal.getValue(channel, 0);
    int greatest = least;
    // Every reading counts, including rejected and failed ones. Example: values from 70 to 150
    // with valueInterval 10 give an axis from 60 to 160.
    for (int i = 1; i < n; ++i) {
        const int v = signal.getValue(channel, i);
        least = std::min(least, v);
        greatest = std::max(greatest, v);
    }
    valueMin = least - valueInterval;
    valueMax = greatest + valueInterval;
}

// ---- selection ----------------------------------------------------------------------------------

void TSeriesGraphic::setSelectedTime(TDateTime time)
{
    if (!study)
        return;
    // The study may pick a different reading from the time asked for, so the chart keeps the time
    // the study returns.
    selectedTime = study->setSelectedTime(time);
    if (OnSelectTime)
        OnSelectTime(this);
}

void TSeriesGraphic::paintBoxClick(QPoint position)
{
    const int x = position.x();
    // Points on the plot border are ignored. Inside, x = plotRect.left maps to timeStart and x =
    // plotRect.right maps to timeEnd.
    if (!study || !plotRect.containsStrictly(x, position.y()))
        return;
    // Linear over the whole plot width: the drawing scale's 5 pixels per day less do not apply here.
    setSelectedTime(timeStart + (x - plotRect.left) * (timeEnd - timeStart) / (plotRect.right - plotRect.left));
}

void TSeriesGraphic::keyDown(int virtualKey)
{
    // The study moves by position; the chart then takes the time it selected, as after a click.
    if (stepSelection(study, virtualKey))
        setSelectedTime(study->selectedTime);
}

// ---- coordinates --------------------------------------------------------------------------------

int TSeriesGraphic::gridX(TDateTime t) const
{
    // Adds 0.5 and then calls chart::truncPixel. readingX takes the same sum through
    // chart::roundPixel, so grid lines and readings can land one column apart.
    return plotRect.left + chart::truncPixel((t - timeStart) * pxPerDay + 0.5);
}

int TSeriesGraphic::readingX(TDateTime t) const
{
    return plotRect.left + chart::roundPixel((t - timeStart) * pxPerDay + 0.5);
}

int TSeriesGraphic::valueY(double v) const
{
    // pxPerValue is negative, so larger values move up from plotRect.bottom. Example: top 10,
    // bottom 210 and values 0 to 100 give -2, which puts 50 near row 110.
    return plotRect.bottom + chart::truncPixel((v - valueMin) * pxPerValue + 0.5);
}

bool TSeriesGraphic::isValid(int index) const
{
    // Dereferences study->signal without a check. Callers reach it only with sampleCount > 0, and
    // draw() sets that to 0 when the study or its signal is missing.
    return study->signal->getValue(SignalChannel::Rejected, index) == 0
           && study->signal->getValue(SignalChannel::Error, index) == 0;
}

TDateTime TSeriesGraphic::readingTime(int index) const
{
    return study->signal->getTime(index);
}

int TSeriesGraphic::readingValue(const char* channel, int index) const
{
    return study->signal->getValue(channel, index);
}

// ---- drawing ------------------------------------------------------------------------------------

void TSeriesGraphic::layoutBitmap(int width, int height)
{
    const chart::PlotLayout layout = chart::PlotLayout::forBitmap(width, height);
    plotRect = layout.plot;
    leftBand = layout.leftBand;
    bottomBand = layout.bottomBand;
}

void TSeriesGraphic::draw()
{
    TCanvas bitmapCanvas(bitmap());
    canvas = &bitmapCanvas;
    // Counted once per drawing. Every loop over readings uses this value, not the signal's live
    // size.
    sampleCount = study && study->signal ? study->signal->size() : 0;
    // With equal time ends nothing touches the bitmap, not even the white fill.
    if (timeEnd != timeStart) {
        drawGrid();
        drawGraph();
        drawSelectedData();
    }
    // The local canvas is destroyed on return, so the pointer is cleared.
    canvas = nullptr;
}

std::vector<TColumns> TSeriesGraphic::asleepColumns() const
{
    if (!study)
        return {};
    // Uses gridX so these columns match the period bands drawn by drawGrid.
    return columnsOf(study->periods().asleepSpans(timeStart, timeEnd),
                     [this](TDateTime t) { return gridX(t); });
}

void TSeriesGraphic::drawGrid()
{
    TCanvas& c = *canvas;
    const QRect clip = c.clipRect();
    c.brush = TBrush{White, BrushStyle::Solid};
    // The white fill comes before the early return, so a chart without data still shows a blank
    // picture.
    c.fillRect(clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height());

    // Returns before the scales are updated.
    if (!study || timeEnd - timeStart <= 0 || valueMax - valueMin <= 0 || plotRect.isEmpty())
        return;

    // The 5 pixels per day less end a one-day recording a little before the right edge.
    pxPerDay = (plotRect.right - plotRect.left) / (timeEnd - timeStart) - 5.0;
    // Example for the line above: a plot 600 pixels wide gives 595 pixels per day over one day and
    // 295 over two days.
    pxPerValue = (plotRect.top - plotRect.bottom) / (valueMax - valueMin);

    // Every night and every special stretch the axis holds, where the analyzers put them.
    chart::drawPeriodBands(c, study->periods(), timeStart, timeEnd, [this](TDateTime t) { return gridX(t); },
                           plotRect.top, plotRect.bottom, study->sleepColor, study->specialColor);

    // Grey ramps darkening towards the plot, under the value and the time labels.
    c.pen = TPen{};
    // One line every second column. Each line's colour loses 2 from every channel: FDFDFD, then
    // FBFBFB, and so on.
    for (int k = 0, x = leftBand.left; x < leftBand.right; ++k, x = leftBand.left + 2 * k) {
        c.pen.color = White - (k + 1) * 0x020202;
        c.moveTo(x, leftBand.top);
        c.lineTo(x, leftBand.bottom);
    }
    // The same ramp runs upwards from the bottom band's lowest row.
    for (int k = 0, y = bottomBand.bottom; y > bottomBand.top; ++k, y = bottomBand.bottom - 2 * k) {
        c.pen.color = White - (k + 1) * 0x020202;
        c.moveTo(bottomBand.left, y);
        c.lineTo(bottomBand.right, y);
    }

    c.brush.style = BrushStyle::Clear;
    c.font = TFont{};
    c.font.name = QStringLiteral("ms sans serif");
    c.font.setSize(8);
    c.pen.style = PenStyle::Solid;
    const int hLabel = c.textHeight(QStringLiteral("1")) + 5;
    // Both sizes include padding. The template is the widest label, so every time label fits the
    // spacing.
    const int wLabel = c.textWidth(chart::timeAxisLabelTemplate(severalDays())) + 10;

    drawValueGrid(hLabel);
    drawTimeGrid(hLabel, wLabel);
    // steps span from the plot's left edge to the bitmap's right edge, following the asleep
    // columns.
    if (meanVisible)
        chart::drawLimitLines(c, TProtocolBlock::fromStudy(*study), [this](double v) { return valueY(v); },
                              limitSteps(asleepColumns(), plotRect.left, bitmap().width()));
}

void TSeriesGraphic::drawValueGrid(int hLabel)
{
    TCanvas& c = *canvas;
    // The smallest multiple of the value interval taller than a label.
    const double step = chart::gridPeriod(hLabel, -pxPerValue, valueInterval);
    c.font.color = labelColour;
    c.pen.color = GridLineColour;
    chart::LabelPlacer labels(c, {0, 0, bitmap().width(), bitmap().height()});
    chart::forEachMultiple(valueMin, step, [&](double v) {
        const int y = valueY(v);
        // Rows count downwards, so the grid stops at the first value whose row reaches the top of
        // the label band.
        if (!(y > leftBand.top))
            return false;
        c.moveTo(plotRect.left - 10, y);
        c.lineTo(plotRect.right, y);
        labels.textOut(leftBand.left, y - hLabel / 2, FormatFloat(numberFormat, v));
        return true;
    });
}

void TSeriesGraphic::drawTimeGrid(int hLabel, int wLabel)
{
    // A plot narrower than 5 pixels per day has no usable time scale.
    if (!(pxPerDay > 0))
        return;
    TCanvas& c = *canvas;
    // The seconds a label and 20 pixels cover, rounded up to the next of the usual clock steps.
    const double covered = (wLabel + 10) * SecondsPerDay / pxPerDay;
    timeInterval = chart::timeGridStep(covered) / SecondsPerDay;
    // The smallest multiple of the step wider than a label.
    const double period = chart::gridPeriod(wLabel, pxPerDay, timeInterval);
    c.font.color = labelColour;
    c.pen.color = GridLineColour;
    chart::LabelPlacer labels(c, {0, 0, bitmap().width(), bitmap().height()}, LabelGap);
    chart::forEachMultiple(timeStart, period, [&](double t) {
        // Measured from the bottom band's left edge, not from plotRect.left.
        const int x = bottomBand.left + chart::truncPixel((t - timeStart) * pxPerDay + 0.5);
        if (!(x < bottomBand.right))
            return false;
        c.moveTo(x, plotRect.top);
        c.lineTo(x, plotRect.bottom + 10);
        labels.textOut(x - wLabel / 2, bottomBand.bottom - hLabel, chart::timeAxisLabel(t, severalDays()));
        return true;
    });
}

void TSeriesGraphic::drawGraph()
{
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!series[i].visible)
            continue;
        // Any style other than gsLine draws bars.
        if (style == gsLine)
            drawCurve(static_cast<short>(i));
        else
            drawBar(static_cast<short>(i));
    }
}

void TSeriesGraphic::drawCurve(short seriesIndex)
{
    // pxPerDay is still 0 when no grid has set the scales.
    if (pxPerDay == 0 || !study || seriesIndex < 0 || seriesIndex >= static_cast<short>(series.size()))
        return;
    TCanvas& c = *canvas;
    const serieStruct& s = series[seriesIndex];
    c.pen.color = s.colour;

    // The fitted cosinor exists for the complete period's systolic, diastolic and heart-rate series,
    // once the study has been computed, and only when the readings fix a curve: the zeros of a
    // withheld fit would draw a line at 0.
    const TMAPAAnalyzer::StatStruct* fit = nullptr;
    if (cosVisible && study->completeAnalyzer) {
        // Only the first three channel names can match, and only a fitted statistic is kept.
        for (int k = 0; k < 3; ++k)
            if (std::strcmp(s.name, TMAPAAnalyzer::channelNames[k]) == 0 && study->completeAnalyzer->stats[k].fitted)
                fit = &study->completeAnalyzer->stats[k];
    }

    std::vector<QPoint> points;
    std::vector<QPoint> cosinor;
    points.reserve(static_cast<std::size_t>(sampleCount));
    if (fit)
        cosinor.reserve(static_cast<std::size_t>(sampleCount));
    for (int j = 0; j < sampleCount; ++j) {
        const TDateTime t = readingTime(j);
        // Stops at the first reading past timeEnd, which relies on readings being in time order.
        if (t > timeEnd)
            break;
        if (!isValid(j))
            continue;
        const QPoint p(readingX(t), valueY(readingValue(s.name, j)));
        points.push_back(p);
        if (fit)
            cosinor.emplace_back(p.x(), valueY(chart::fittedValue(fit->mesor, fit->amplitude, fit->acrophase, t)));
    }
    chart::drawCurvePoints(c, points, cosinor, qtr(s.name), s.colour);
}

void TSeriesGraphic::drawBar(short seriesIndex)
{
    if (pxPerDay == 0 || !study || seriesIndex < 0 || seriesIndex >= static_cast<short>(series.size()))
        return;
    TCanvas& c = *canvas;
    const serieStruct& s = series[seriesIndex];
    c.pen.color = s.colour;
    c.brush = TBrush{s.colour, BrushStyle::Solid};
    chart::BarSeries bars;
    bars.count = sampleCount;
    bars.timeEnd = timeEnd;
    // Example: at 595 pixels per day, dt is about 0.00168 day, roughly 145 seconds.
    bars.dt = 1 / pxPerDay; // the time of one pixel
    bars.time = [this](int j) { return readingTime(j); };
    // Captures s by reference, which stays valid because drawBars returns before this method does.
    bars.value = [this, &s](int j) { return readingValue(s.name, j); };
    bars.x = [this](double t) { return readingX(t); };
    bars.y = [this](double v) { return valueY(v); };
    chart::drawBars(c, bars);
}

void TSeriesGraphic::drawSelectedData()
{
    if (!study || !study->signal)
        return;
    const TDateTime sel = study->selectedTime;
    // The cursor and the values appear only when the selected time lies on the axis.
    if (!(timeStart <= sel && sel <= timeEnd))
        return;
    TCanvas& c = *canvas;
    const int xd = readingX(sel);
    c.pen.color = CursorColour;
    c.pen.mode = PenMode::Xor;
    c.moveTo(xd, plotRect.top);
    c.lineTo(xd, plotRect.bottom);
    // Xor mode is limited to the cursor line; the text below is drawn in Copy mode.
    c.pen.mode = PenMode::Copy;

    c.brush.color = White;
    c.brush.style = BrushStyle::Clear;
    const int k = study->selectedIndex();
    const bool inError = readingValue(SignalChannel::Error, k) != 0;
    const bool rejected = readingValue(SignalChannel::Rejected, k) != 0;
    // Text is red for a failed or rejected reading and black otherwise.
    c.font.color = inError || rejected ? Red : 0;
    // The text sits right of the cursor unless the cursor is within 50 pixels of the right edge.
    // Example: right edge 600 and xd 560 give tx = 510.
    const int tx = plotRect.right - 50 > xd ? xd + 5 : xd - 50;
    c.textOut(tx, plotRect.top, FormatDateTimeQ(QStringLiteral("hh:nn:ss"), sel));
    // A failed reading shows only its time, without values.
    if (inError)
        return;
    const int rowHeight = c.textHeight(QStringLiteral("0"));
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!series[i].visible)
            continue;
        const QString row = qtr(series[i].name) + QLatin1Char('=')
                            + FormatFloat(numberFormat, readingValue(series[i].name, k));
        // Each row is placed by series index, so hidden series leave empty rows.
        c.textOut(tx, plotRect.top + rowHeight * static_cast<int>(i + 1), row);
    }
}
