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

namespace {

// The user's short date pattern without its year and the separator that joins the year on.
QString dayMonthPattern()
{
    QString p = ShortDateFormat();
    const auto isField = [](QChar c) { return c.isLetter(); };
    const qsizetype y = p.indexOf(QLatin1Char('y'));
    if (y < 0)
        return p;
    qsizetype end = y;
    while (end < p.size() && p[end] == QLatin1Char('y'))
        ++end;
    if (end == p.size()) {
        qsizetype start = y;
        while (start > 0 && !isField(p[start - 1]))
            --start;
        p.remove(start, end - start);
    } else {
        while (end < p.size() && !isField(p[end]))
            ++end;
        p.remove(y, end - y);
    }
    return p;
}

} // namespace

QString timeAxisLabel(TDateTime t, bool severalDays)
{
    if (!severalDays)
        return FormatDateTimeQ(QStringLiteral("hh:nn:ss"), t);
    return ToQDate(t).toString(dayMonthPattern()) + QLatin1Char(' ') + FormatDateTimeQ(QStringLiteral("hh:nn"), t);
}

QString timeAxisLabelTemplate(bool severalDays)
{
    if (!severalDays)
        return QStringLiteral("00:00:00");
    // A two-digit day and month, written as digits of one width.
    QString label = timeAxisLabel(EncodeDate(2024, 12, 28) + EncodeTime(23, 58, 0, 0), true);
    for (QChar& c : label)
        if (c.isDigit())
            c = QLatin1Char('0');
    return label;
}

int timeGridStep(double covered)
{
    for (const int s : {1, 5, 10, 30, 60, 300, 600, 1800})
        if (s >= covered)
            return s;
    return 3600;
}

void drawPeriodBands(TCanvas& c, const TStudyPeriods& periods, TDateTime from, TDateTime to,
                     const std::function<int(TDateTime)>& x, int top, int bottom, TColor asleep, TColor special)
{
    const std::vector<TTimeSpan> nights = periods.asleepSpans(from, to);
    const std::vector<TTimeSpan> specials = periods.specialSpans(from, to);
    const auto fill = [&](const std::vector<TTimeSpan>& spans, TColor colour) {
        c.brush = TBrush{colour, BrushStyle::Solid};
        for (const TColumns& s : columnsOf(spans, x))
            c.fillRect(s.x1, top, s.x2, bottom);
    };
    fill(nights, asleep);
    fill(specials, special);
    fill(overlapsOf(nights, specials), overlapColour(asleep, special));
    c.brush = TBrush{White, BrushStyle::Solid};
}

void drawLimitLines(TCanvas& c, const TProtocolBlock& protocol, const std::function<int(double)>& y,
                    const std::vector<TLimitStep>& steps)
{
    c.pen = TPen{};
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&protocol.awakePD, &protocol.asleepPD}, {&protocol.awakePS, &protocol.asleepPS}};
    for (const auto& [awake, asleep] : pairs) {
        const int yAwake = y(readLimit(*awake));
        const int yAsleep = y(readLimit(*asleep));
        // A stretch after the first starts one column right of the step, clear of its neighbour's end.
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const TLimitStep& s = steps[k];
            const int row = s.asleep ? yAsleep : yAwake;
            c.moveTo(k == 0 ? s.x1 : s.x1 + 1, row);
            c.lineTo(s.x2, row);
        }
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

void closeAlongLimits(std::vector<QPoint>& outline, const ZoneLimits& l)
{
    if (outline.empty() || l.steps.empty())
        return;
    const QPoint first = outline.front();
    for (auto s = l.steps.rbegin(); s != l.steps.rend(); ++s) {
        outline.emplace_back(s->x2, l.row(*s));
        outline.emplace_back(s->x1, l.row(*s));
    }
    outline.push_back(first);
}

void drawZones(TCanvas& target, QPoint at, QImage& zones, QImage& mask, std::span<const QPoint> outline,
               const ZoneLimits& l, QRect plot, bool gradient)
{
    const int bottom = plot.bottom() + 1;
    mask.fill(Qt::white);
    {
        TCanvas m(mask);
        // Outlined along the curve only: drawn along the profile, its step from one limit to the other
        // would colour that whole column, red between the limits where the night begins.
        m.pen.style = PenStyle::Clear;
        m.brush = TBrush{Black, BrushStyle::Solid};
        m.polygon(outline);
        // The curve and the outline's two ends, which join it to the profile.
        const std::size_t profile = l.steps.empty() ? 0 : 2 * l.steps.size() + 1;
        m.pen = TPen{Black};
        if (outline.size() > profile && profile > 0) {
            m.polyline(outline.first(outline.size() - profile + 1));
            m.polyline(outline.last(2));
        } else {
            m.polygon(outline);
        }
    }
    const auto left = [](const TLimitStep& s) { return s.x1; };
    const auto right = [](const TLimitStep& s) { return s.x2; };
    {
        TCanvas z(zones);
        if (!gradient) {
            z.pen.color = ZoneRed;
            z.brush = TBrush{ZoneRed, BrushStyle::Solid};
            for (const TLimitStep& s : l.steps)
                z.rectangle(left(s), 0, right(s), l.row(s));
            z.pen.color = ZoneGreen;
            z.brush.color = ZoneGreen;
            for (const TLimitStep& s : l.steps)
                z.rectangle(left(s), l.row(s) + 1, right(s), bottom);
        } else {
            for (const TLimitStep& s : l.steps)
                redZone(z, left(s), right(s), l.row(s));
            for (const TLimitStep& s : l.steps)
                greenZone(z, left(s), right(s), l.row(s), bottom);
        }
        // Whitens the zones outside the outline.
        z.drawTransparent(0, 0, mask, Black);
        z.pen = TPen{};
        for (const TLimitStep& s : l.steps) {
            z.moveTo(s.x1, l.row(s));
            z.lineTo(s.x2, l.row(s));
        }
        // The value and time labels around the plot stay clear.
        z.brush = TBrush{White, BrushStyle::Solid};
        const QRect all = zones.rect();
        z.fillRect(all.left(), all.top(), plot.left(), all.bottom() + 1);
        z.fillRect(plot.right() + 1, all.top(), all.right() + 1, all.bottom() + 1);
        z.fillRect(all.left(), all.top(), all.right() + 1, plot.top());
        z.fillRect(all.left(), plot.bottom() + 1, all.right() + 1, all.bottom() + 1);
    }
    target.drawTransparent(at.x(), at.y(), zones, White);
}

} // namespace chart
