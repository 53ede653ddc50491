#include "charts/MAPAGraphic.h"

#include "charts/ProtocolBlock.h"
#include "charts/SeriesDrawing.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor BandColour = 0xFF8000;

} // namespace

TMAPAGraphic::TMAPAGraphic(QWidget* owner) : TSeriesGraphic(owner)
{
    AddSeries("PS", 0xFF0000, true);
    AddSeries("PD", 0xFF0000, true);
    AddSeries("FC", 0xFF00FF, true);
    AddSeries("PAM", 0x00FF00, true);
    numberFormat = QStringLiteral("0");
}

void TMAPAGraphic::setViewStyle(TMAPAViewStyle value)
{
    if (value == viewStyle)
        return;
    viewStyle = value;
    updateGraphic();
}

int TMAPAGraphic::selectedIndex() const
{
    if (!study || !study->signal)
        return -1;
    return study->selectedIndex();
}

void TMAPAGraphic::invertSignalState()
{
    const int k = selectedIndex();
    if (k < 0)
        return;
    TSignal& signal = *study->signal;
    signal.setValue(SignalChannel::Rejected, k, signal.getValue(SignalChannel::Rejected, k) == 0 ? 1 : 0);
    study->notifyReadingChanged(k);
}

bool TMAPAGraphic::signalStateRejected() const
{
    const int k = selectedIndex();
    return k >= 0 && study->signal->getValue(SignalChannel::Rejected, k) != 0;
}

// ---- drawing ------------------------------------------------------------------------------------

void TMAPAGraphic::draw()
{
    TCanvas bitmapCanvas(bitmap());
    canvas = &bitmapCanvas;
    sampleCount = study && study->signal ? study->signal->size() : 0;
    // Also with an empty time axis, so that a study without readings shows a cleared chart.
    drawGrid();
    if (pxPerDay != 0 && study) {
        if (viewStyle == mvZones || viewStyle == mvGradientZones)
            drawHipoHiper();
        else
            drawMAPA();
        if (series[2].visible)
            drawCurve(2);
        if (series[3].visible)
            drawCurve(3);
        drawSelectedData();
    }
    canvas = nullptr;
}

void TMAPAGraphic::drawMAPA()
{
    std::vector<QPoint> ps;
    std::vector<QPoint> pd;
    ps.reserve(static_cast<std::size_t>(sampleCount));
    pd.reserve(static_cast<std::size_t>(sampleCount));
    for (int j = 0; j < sampleCount; ++j) {
        const TDateTime t = readingTime(j);
        if (t > timeEnd)
            break;
        if (!isValid(j))
            continue;
        const int x = readingX(t);
        ps.emplace_back(x, valueY(readingValue(series[0].name, j)));
        pd.emplace_back(x, valueY(readingValue(series[1].name, j)));
    }
    if (viewStyle == mvBand)
        drawBlue(ps, pd);
    else if (viewStyle == mvSticks)
        drawStick(ps, pd);
}

void TMAPAGraphic::drawBlue(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd)
{
    if (ps.empty())
        return;
    QImage band = newBitmap(bitmap().width(), bitmap().height());
    {
        TCanvas c(band);
        // Filled one quad per pair of neighbouring readings rather than as one outline of every
        // reading, whose fill grows faster than the readings. Without antialiasing the quads cover
        // the same pixels and meet without seams; two readings in one column cover none.
        c.pen.style = PenStyle::Clear;
        c.brush = TBrush{BandColour, BrushStyle::Solid};
        for (std::size_t k = 0; k + 1 < ps.size(); ++k)
            if (ps[k].x() != ps[k + 1].x()) {
                const QPoint quad[] = {ps[k], ps[k + 1], pd[k + 1], pd[k]};
                c.polygon(quad);
            }
        // The outline in one stroke over the fill.
        c.pen = TPen{series[0].colour};
        c.brush.style = BrushStyle::Clear;
        c.polygon(chart::bandOutline(ps, pd));
    }
    // AND-ed onto the chart: white leaves it as it is and the band darkens what lies under it, so the
    // grid and the asleep band show through.
    canvas->copyMode = CopyMode::SrcAnd;
    canvas->draw(0, 0, band);
    canvas->copyMode = CopyMode::SrcCopy;
}

void TMAPAGraphic::drawStick(const std::vector<QPoint>& ps, const std::vector<QPoint>& pd)
{
    TCanvas& c = *canvas;
    c.pen.width = 1;
    c.pen.color = BandColour;
    c.brush.style = BrushStyle::Clear; // outlined circles
    chart::drawSticks(c, ps, pd);
}

void TMAPAGraphic::drawHipoHiper()
{
    const TProtocolBlock protocol = TProtocolBlock::fromStudy(*study);
    const int yAsleepPS = valueY(readLimit(protocol.asleepPS));
    const int yAwakePS = valueY(readLimit(protocol.awakePS));
    const int yAsleepPD = valueY(readLimit(protocol.asleepPD));
    const int yAwakePD = valueY(readLimit(protocol.awakePD));
    // Each reading is judged against the limit of its own period, on every night of the axis.
    std::vector<TDateTime> times;
    times.reserve(static_cast<std::size_t>(sampleCount));
    for (int j = 0; j < sampleCount; ++j)
        if (isValid(j))
            times.push_back(readingTime(j));
    const std::vector<TLimitStep> steps =
        limitSteps(zoneNightColumns(study->periods(), timeStart, timeEnd, times, [this](TDateTime t) { return gridX(t); },
                                    [this](TDateTime t) { return readingX(t); }),
                   plotRect.left, gridX(timeEnd));
    const QRect plot(QPoint(plotRect.left, plotRect.top), QPoint(plotRect.right - 1, plotRect.bottom));

    // The zone picture is kept between the two series; the mask holds the area between a curve and
    // its limit profile.
    QImage zones = newBitmap(bitmap().width(), bitmap().height());
    QImage mask = newBitmap(bitmap().width(), bitmap().height());
    struct Pass {
        int seriesIndex, yAw, yAs;
    };
    for (const Pass& pass : {Pass{0, yAwakePS, yAsleepPS}, Pass{1, yAwakePD, yAsleepPD}}) {
        // The last reading never takes part: the outline closes from the one before it.
        std::vector<QPoint> outline;
        outline.reserve(static_cast<std::size_t>(sampleCount) + 7);
        for (int j = 0; j < sampleCount - 1; ++j) {
            const TDateTime t = readingTime(j);
            if (!(t < timeEnd))
                break;
            if (isValid(j))
                outline.emplace_back(readingX(t), valueY(readingValue(series[pass.seriesIndex].name, j)));
        }
        if (outline.empty())
            continue;
        const chart::ZoneLimits limits{steps, pass.yAw, pass.yAs};
        chart::closeAlongLimits(outline, limits);
        chart::drawZones(*canvas, QPoint(0, 0), zones, mask, outline, limits, plot, viewStyle == mvGradientZones);
    }
}
