#include "charts/SeriesDrawing.h"

#include "platform/draw/Canvas.h"

#include <algorithm>

namespace chart {

namespace {

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor ZoneRed = 0x0000FF;
constexpr TColor ZoneGreen = 0x008000;
constexpr TColor Yellow = 0x00FFFF;
// Gradient rows change colour over this many rows; the rows beyond keep the last colour.
constexpr int GradientRows = 128;

// Rows outside the zone picture are left out; the colour of a row depends only on its distance k
// from y, so the visible rows look as if every row had been drawn.
void redZone(TCanvas& zone, int x1, int x2, int y)
{
    const int rows = zone.clipRect().bottom() + 1;
    for (int k = std::max(1, y - rows + 1); k < y; ++k) {
        zone.pen.color = Yellow - std::min(k, GradientRows - 1) * 0x000200; // green part falls by 2
        zone.moveTo(x1, y - k);
        zone.lineTo(x2, y - k);
    }
}

void greenZone(TCanvas& zone, int x1, int x2, int y, int bottom)
{
    const int below = std::min(bottom, zone.clipRect().bottom() + 1);
    for (int k = std::max(1, -y); y + k < below; ++k) {
        zone.pen.color = Yellow - std::min(k, GradientRows - 1) * 2; // red part falls by 2
        zone.moveTo(x1, y + k);
        zone.lineTo(x2, y + k);
    }
}

} // namespace

int timeGridStep(double covered)
{
    for (const int s : {1, 5, 10, 30, 60, 300, 600, 1800})
        if (s >= covered)
            return s;
    return 3600;
}

void drawLimitLines(TCanvas& c, const TProtocolBlock& protocol, const std::function<int(double)>& y, int left,
                    int right, int xSleep, int xWake)
{
    c.pen = TPen{};
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&protocol.awakePD, &protocol.asleepPD}, {&protocol.awakePS, &protocol.asleepPS}};
    for (const auto& [awake, asleep] : pairs) {
        const int yAwake = y(readLimit(*awake));
        c.moveTo(left, yAwake);
        c.lineTo(xSleep, yAwake);
        c.moveTo(xWake + 1, yAwake);
        c.lineTo(right, yAwake);
        const int yAsleep = y(readLimit(*asleep));
        c.moveTo(xSleep + 1, yAsleep);
        c.lineTo(xWake, yAsleep);
    }
}

void drawCurvePoints(TCanvas& c, std::span<const QPoint> points, std::span<const QPoint> fitted, const QString& name,
                     TColor labelColour)
{
    if (points.empty())
        return;
    c.font.bold = true;
    c.font.color = labelColour;
    c.textOut(points.front().x() + 2, points.front().y() - 10, name);
    c.font.bold = false;
    if (points.size() < 2)
        return;
    c.polyline(points);
    if (!fitted.empty())
        c.polyline(fitted);
}

void drawBars(TCanvas& c, const BarSeries& s)
{
    const int y0 = s.y(0);
    const int n = s.count;
    int j = std::max(s.first, 0);
    while (j < n && s.time(j) <= s.timeEnd) {
        const double tj = s.time(j);
        const double vj = s.value(j);
        if (j + 1 < n && s.time(j + 1) - tj >= s.dt) {
            c.fillRect(s.x(tj), y0, s.x(s.time(j + 1)), s.y(vj));
            ++j;
            continue;
        }
        // Readings closer than a pixel (or the last one): one line from zero to their least and
        // greatest value.
        double least = vj;
        double greatest = vj;
        int k = j + 1;
        for (; k < n && s.time(k) - tj < s.dt; ++k) {
            least = std::min(least, s.value(k));
            greatest = std::max(greatest, s.value(k));
        }
        least = std::min(least, 0.0);
        greatest = std::max(greatest, 0.0);
        const int x = s.x(tj);
        c.moveTo(x, y0);
        c.lineTo(x, s.y(least));
        c.moveTo(x, y0);
        c.lineTo(x, s.y(greatest));
        // The run's last reading starts the next bar.
        j = std::max(k - 1, j + 1);
    }
}

std::vector<QPoint> bandOutline(std::span<const QPoint> ps, std::span<const QPoint> pd)
{
    std::vector<QPoint> outline(ps.begin(), ps.end());
    if (ps.empty())
        return outline;
    outline.insert(outline.end(), pd.rbegin(), pd.rend());
    outline.push_back(ps.front());
    return outline;
}

void drawSticks(TCanvas& c, std::span<const QPoint> ps, std::span<const QPoint> pd)
{
    for (std::size_t k = 0; k < ps.size() && k < pd.size(); ++k) {
        const QPoint s = ps[k];
        const QPoint d = pd[k];
        c.ellipse(s.x() - 2, s.y() - 3, s.x() + 3, s.y() + 2);
        c.moveTo(s.x(), s.y());
        c.lineTo(d.x(), d.y());
        c.ellipse(d.x() - 2, d.y() - 2, d.x() + 3, d.y() + 3);
    }
}

ZoneTimes zoneTimes(const TProtocolBlock& protocol)
{
    ZoneTimes t;
    t.sleep = readClockTimeColon(protocol.sleepTime).dayFraction();
    t.wake = readClockTimeColon(protocol.wakeupTime).dayFraction();
    if (t.sleep > t.wake)
        t.wake += 1;
    return t;
}

void closeAlongLimits(std::vector<QPoint>& outline, int xEnd, int left, const ZoneLimits& l)
{
    if (outline.empty())
        return;
    const QPoint first = outline.front();
    for (const QPoint p : {QPoint(xEnd, l.yAwake), QPoint(l.xWake, l.yAwake), QPoint(l.xWake, l.yAsleep),
                           QPoint(l.xSleep, l.yAsleep), QPoint(l.xSleep, l.yAwake), QPoint(left, l.yAwake), first})
        outline.push_back(p);
}

void drawZones(TCanvas& target, QPoint at, QImage& zones, QImage& mask, std::span<const QPoint> outline,
               const ZoneLimits& l, QSize area, bool gradient)
{
    const int w = area.width();
    const int h = area.height();
    mask.fill(Qt::white);
    {
        TCanvas m(mask);
        m.pen.color = Black;
        m.brush = TBrush{Black, BrushStyle::Solid};
        m.polygon(outline);
    }
    {
        TCanvas z(zones);
        if (!gradient) {
            z.pen.color = ZoneRed;
            z.brush = TBrush{ZoneRed, BrushStyle::Solid};
            z.rectangle(0, 0, l.xSleep, l.yAwake);
            z.rectangle(l.xSleep, 0, l.xWake, l.yAsleep);
            z.rectangle(l.xWake, 0, w, l.yAwake);
            z.pen.color = ZoneGreen;
            z.brush.color = ZoneGreen;
            z.rectangle(0, l.yAwake + 1, l.xSleep, h);
            z.rectangle(l.xSleep, l.yAsleep + 1, l.xWake, h);
            z.rectangle(l.xWake, l.yAwake + 1, w, h);
        } else {
            redZone(z, 0, l.xSleep, l.yAwake);
            redZone(z, l.xSleep, l.xWake, l.yAsleep);
            redZone(z, l.xWake, w, l.yAwake);
            greenZone(z, 0, l.xSleep, l.yAwake, h);
            greenZone(z, l.xSleep, l.xWake, l.yAsleep, h);
            greenZone(z, l.xWake, w, l.yAwake, h);
        }
        // Whitens the zones outside the outline.
        z.drawTransparent(0, 0, mask, Black);
        z.pen = TPen{};
        z.moveTo(0, l.yAwake);
        z.lineTo(l.xSleep, l.yAwake);
        z.moveTo(l.xSleep, l.yAsleep);
        z.lineTo(l.xWake, l.yAsleep);
        z.moveTo(l.xWake, l.yAwake);
        z.lineTo(w, l.yAwake);
    }
    target.drawTransparent(at.x(), at.y(), zones, White);
}

} // namespace chart
