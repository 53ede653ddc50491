#include "charts/MAPAGraphic.h"

#include "charts/ProtocolBlock.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor BandColour = 0xFF8000;
constexpr TColor ZoneRed = 0x0000FF;
constexpr TColor ZoneGreen = 0x008000;
constexpr TColor Yellow = 0x00FFFF;
// Gradient rows change colour over this many rows; the rows beyond keep the last colour.
constexpr int GradientRows = 128;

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
    return study->indexOfTime(study->selectedTime);
}

void TMAPAGraphic::invertSignalState()
{
    const int k = selectedIndex();
    if (k < 0)
        return;
    TSignal& signal = *study->signal;
    signal.setValue(SignalChannel::Rejected, k, signal.getValue(SignalChannel::Rejected, k) == 0 ? 1 : 0);
    study->notifyDataChanged();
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
    // Along the systolic curve and back along the diastolic one, closed at the first systolic point.
    std::vector<QPoint> outline(ps);
    outline.insert(outline.end(), pd.rbegin(), pd.rend());
    outline.push_back(ps.front());

    QImage band = newBitmap(bitmap().width(), bitmap().height());
    {
        TCanvas c(band);
        c.pen.color = series[0].colour;
        c.brush = TBrush{BandColour, BrushStyle::Solid};
        c.polygon(outline);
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
    for (std::size_t k = 0; k < ps.size(); ++k) {
        const QPoint s = ps[k];
        const QPoint d = pd[k];
        c.ellipse(s.x() - 2, s.y() - 3, s.x() + 3, s.y() + 2);
        c.moveTo(s.x(), s.y());
        c.lineTo(d.x(), d.y());
        c.ellipse(d.x() - 2, d.y() - 2, d.x() + 3, d.y() + 3);
    }
}

void TMAPAGraphic::drawHipoHiper()
{
    const TProtocolBlock protocol = TProtocolBlock::fromStudy(*study);
    const double sleep = readClockTimeColon(protocol.sleepTime).dayFraction();
    double wake = readClockTimeColon(protocol.wakeupTime).dayFraction();
    if (sleep > wake)
        wake += 1;
    const int yAsleepPS = valueY(readLimit(protocol.asleepPS));
    const int yAwakePS = valueY(readLimit(protocol.awakePS));
    const int yAsleepPD = valueY(readLimit(protocol.asleepPD));
    const int yAwakePD = valueY(readLimit(protocol.awakePD));
    const int w = width();
    const int h = height();

    // Z: the zone picture, kept between the two series; M: the mask of the area between a curve and
    // its limit profile.
    QImage zones = newBitmap(bitmap().width(), bitmap().height());
    QImage mask = newBitmap(bitmap().width(), bitmap().height());
    struct Pass {
        int seriesIndex, yAw, yAs;
    };
    for (const Pass& pass : {Pass{0, yAwakePS, yAsleepPS}, Pass{1, yAwakePD, yAsleepPD}}) {
        const int yAw = pass.yAw;
        const int yAs = pass.yAs;
        mask.fill(Qt::white);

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
        // Back along the limit profile, without the one-day correction of the grid's asleep band.
        const double day = std::trunc(timeStart);
        const int xEnd = gridX(timeEnd);
        const int xWake = gridX(day + wake);
        const int xSleep = gridX(day + sleep);
        const QPoint first = outline.front();
        for (const QPoint p : {QPoint(xEnd, yAw), QPoint(xWake, yAw), QPoint(xWake, yAs), QPoint(xSleep, yAs),
                               QPoint(xSleep, yAw), QPoint(plotRect.left, yAw), first})
            outline.push_back(p);
        {
            TCanvas m(mask);
            m.pen.color = Black;
            m.brush = TBrush{Black, BrushStyle::Solid};
            m.polygon(outline);
        }

        {
            TCanvas z(zones);
            if (viewStyle == mvZones) {
                z.pen.color = ZoneRed;
                z.brush = TBrush{ZoneRed, BrushStyle::Solid};
                z.rectangle(0, 0, xSleep, yAw);
                z.rectangle(xSleep, 0, xWake, yAs);
                z.rectangle(xWake, 0, w, yAw);
                z.pen.color = ZoneGreen;
                z.brush.color = ZoneGreen;
                z.rectangle(0, yAw + 1, xSleep, h);
                z.rectangle(xSleep, yAs + 1, xWake, h);
                z.rectangle(xWake, yAw + 1, w, h);
            } else {
                RedZone(z, 0, xSleep, yAw);
                RedZone(z, xSleep, xWake, yAs);
                RedZone(z, xWake, w, yAw);
                GreenZone(z, 0, xSleep, yAw);
                GreenZone(z, xSleep, xWake, yAs);
                GreenZone(z, xWake, w, yAw);
            }
            // Whitens the zones outside the outline.
            z.drawTransparent(0, 0, mask, Black);
            z.pen = TPen{};
            z.moveTo(0, yAw);
            z.lineTo(xSleep, yAw);
            z.moveTo(xSleep, yAs);
            z.lineTo(xWake, yAs);
            z.moveTo(xWake, yAw);
            z.lineTo(w, yAw);
        }
        canvas->drawTransparent(0, 0, zones, White);
    }
}

// Rows outside the zone picture are left out; the colour of a row depends only on its distance k
// from y, so the visible rows look as if every row had been drawn.
void TMAPAGraphic::RedZone(TCanvas& zone, int x1, int x2, int y)
{
    const int rows = zone.clipRect().bottom() + 1;
    for (int k = std::max(1, y - rows + 1); k < y; ++k) {
        zone.pen.color = Yellow - std::min(k, GradientRows - 1) * 0x000200; // green part falls by 2
        zone.moveTo(x1, y - k);
        zone.lineTo(x2, y - k);
    }
}

void TMAPAGraphic::GreenZone(TCanvas& zone, int x1, int x2, int y)
{
    const int below = std::min(height(), zone.clipRect().bottom() + 1);
    for (int k = std::max(1, -y); y + k < below; ++k) {
        zone.pen.color = Yellow - std::min(k, GradientRows - 1) * 2; // red part falls by 2
        zone.moveTo(x1, y + k);
        zone.lineTo(x2, y + k);
    }
}
