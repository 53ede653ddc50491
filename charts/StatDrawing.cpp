#include "charts/StatDrawing.h"

#include "charts/ChartMath.h"
#include "charts/LabelPlacer.h"
#include "charts/PeriodWindow.h"
#include "charts/ProtocolBlock.h"
#include "platform/core/I18n.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace chart {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// The clock angle of a time of day in minutes: 0:00 up, 6:00 right, time running clockwise.
// Held in single precision, as every dial coordinate is.
float clockAngle(int minutes)
{
    return static_cast<float>((0.25 * minutes - 90) * std::numbers::pi / 180);
}

QPoint dialPoint(float cx, float cy, float rho, float theta)
{
    return {truncPixel(cx + std::cos(theta) * rho), truncPixel(cy + std::sin(theta) * rho)};
}

} // namespace

void drawCosinorDial(TCanvas& canvas, const DialLayout& d, const Rect& panel, const TProtocolBlock& protocol,
                     DialSector asleep, DialSector special)
{
    const int L = d.left, T = d.top, Rt = d.right, B = d.bottom;
    const float R = d.radius();
    const float cx = L + R, cy = T + R;

    canvas.pen = TPen();
    canvas.brush = TBrush();
    canvas.ellipse(L, T, Rt, B);

    // The wedges run clockwise from their start, the canvas's pie counterclockwise: start and end swap.
    const auto wedge = [&](int from, int to, DialSector colours) {
        canvas.pen.color = colours.pen;
        canvas.brush.color = colours.fill;
        const QPoint start = dialPoint(cx, cy, R, clockAngle(from));
        const QPoint end = dialPoint(cx, cy, R, clockAngle(to));
        canvas.pie(L, T, Rt, B, end.x(), end.y(), start.x(), start.y());
    };
    const int sleep = readClockTime(protocol.sleepTime).minuteOfDay();
    const int wake = readClockTime(protocol.wakeupTime).minuteOfDay();
    wedge(sleep, wake, asleep);
    if (protocol.specialTimeInit != protocol.specialTimeEnd) {
        const int from = readClockTime(protocol.specialTimeInit).minuteOfDay();
        const int to = readClockTime(protocol.specialTimeEnd).minuteOfDay();
        wedge(from, to, special);
        // Where the special period lies in the night, both show.
        const DialSector both{overlapColour(asleep.pen, special.pen), overlapColour(asleep.fill, special.fill)};
        for (const TDayArc& arc : dailyOverlaps(sleep, wake, from, to))
            wedge(arc.from, arc.to, both);
    }

    canvas.brush.color = 0xFFFFFF;
    canvas.pen.color = 0;
    LabelPlacer labels(canvas, panel);
    const auto hourLabel = [&](int hour, float theta) {
        const QString text = QString::number(hour);
        const QPoint at = dialPoint(cx, cy, R + d.labelGap, theta);
        labels.textOut(at.x() - canvas.textWidth(text) / 2, at.y() - canvas.textHeight(text) / 2, text);
    };
    for (int k = 0; k < 12; ++k) {
        const float theta = clockAngle(60 * k);
        const float opposite = clockAngle(60 * k + 720);
        hourLabel(k, theta);
        const QPoint a = dialPoint(cx, cy, R, theta);
        const QPoint b = dialPoint(cx, cy, R, opposite);
        canvas.moveTo(a.x(), a.y());
        canvas.lineTo(b.x(), b.y());
        hourLabel(k + 12, opposite);
    }

    // The sectors and diameters show only in the ring inside the rim.
    canvas.brush.style = BrushStyle::Clear;
    canvas.ellipse(L, T, Rt, B);
    canvas.brush.style = BrushStyle::Solid;
    canvas.ellipse(L + d.ring, T + d.ring, Rt - d.ring, B - d.ring);

    canvas.pen.style = PenStyle::Dot;
    const int r1 = truncPixel(R / 3);
    const int r2 = truncPixel(2 * R / 3);
    canvas.ellipse(L + r1, T + r1, Rt - r1, B - r1);
    canvas.ellipse(L + r2, T + r2, Rt - r2, B - r2);
    const int midX = truncPixel(L + R);
    const int midY = truncPixel(T + R);
    canvas.moveTo(midX, T + d.ring);
    canvas.lineTo(midX, truncPixel(2 * R + T - d.ring));
    canvas.moveTo(L + d.ring, midY);
    canvas.lineTo(truncPixel(2 * R + L - d.ring), midY);
    const int scaleY = truncPixel(d.scaleLine);
    canvas.moveTo(L, scaleY);
    canvas.lineTo(midX, scaleY);

    // The amplitude scale: 60 mmHg at the rim, 0 at the centre.
    canvas.pen.style = PenStyle::Solid;
    for (int k = 0; k <= 3; ++k) {
        const int x = truncPixel(L + k * R / 3);
        canvas.moveTo(x, truncPixel(d.scaleLine - 4));
        canvas.lineTo(x, truncPixel(d.scaleLine + 4));
        labels.textOut(truncPixel(L + k * R / 3 - d.scaleLabelShift), d.scaleLabelTop, QString::number(60 - 20 * k));
    }
    labels.textOut(truncPixel(L + R + d.unitGap), d.scaleLabelTop, QStringLiteral("[mmHg]"));
}

void drawCosinorVector(TCanvas& canvas, const DialLayout& d, double amplitude, double acrophase, TColor colour,
                       int tipRadius)
{
    const int L = d.left, T = d.top;
    const float R = d.radius();
    canvas.brush.style = BrushStyle::Clear;
    canvas.pen.width = 2;
    canvas.pen.color = colour;
    // A larger acrophase turns the vector counterclockwise: it points at the peak's clock time.
    const float length = static_cast<float>(amplitude) * (1.0f / 60) * R;
    const float phi = 3 * Pi / 2 - static_cast<float>(acrophase);
    const float tx = std::cos(phi) * length + R + L;
    const float ty = std::sin(phi) * length + R + T;
    canvas.moveTo(truncPixel(L + R), truncPixel(T + R));
    canvas.lineTo(truncPixel(tx), truncPixel(ty));
    canvas.ellipse(truncPixel(tx - tipRadius), truncPixel(ty - tipRadius), truncPixel(tx + tipRadius),
                   truncPixel(ty + tipRadius));
    canvas.pen.color = 0;
    canvas.pen.width = 1;
    canvas.brush.style = BrushStyle::Solid;
}

double histogramLabelFactor(const std::string& channel)
{
    return channel == "DP" ? 100 : 1;
}

QString histogramUnit(const std::string& channel)
{
    if (channel == "DP")
        return qtr("mmHg·lpm");
    if (channel == "FC")
        return qtr("lpm");
    return QStringLiteral("mmHg");
}

int histogramBin(double value, const std::string& channel)
{
    const double width = channel == "DP" ? 500 : 5;
    const double bin = std::trunc(value / width);
    // Compared as doubles: a huge value or no number never reaches an int conversion.
    if (!(bin > 0))
        return 0;
    return bin >= HistogramBins - 1 ? HistogramBins - 1 : static_cast<int>(bin);
}

double highestBar(const HistogramCounts& counts, int base)
{
    if (base <= 0)
        return 0;
    return 100.0 * *std::max_element(counts.begin(), counts.end()) / base;
}

double histogramTop(const ValueAxes& axes, const Rect& plot, double highest, int ceiling)
{
    const double top = axes.yMax;
    if (!std::isfinite(top) || !std::isfinite(axes.yMin) || !(top > axes.yMin) || !(highest > axes.yMin) ||
        plot.isEmpty())
        return top;
    const auto fits = [&](double t) {
        ValueScale s;
        s.plot = plot;
        s.yMin = axes.yMin;
        s.pxPerY = (plot.top - plot.bottom) / (t - axes.yMin);
        return s.y(highest) >= ceiling;
    };
    // Percentages end at 100: a few hundred tens reach any plot that can hold the bar at all.
    double t = top;
    for (int n = 0; n < 1000; ++n) {
        if (fits(t))
            return t;
        t = (std::floor(t / 10) + 1) * 10;
    }
    return std::max(top, std::ceil(highest / 10) * 10);
}

void drawHistogramBars(TCanvas& canvas, const ValueScale& scale, const HistogramCounts& counts, int base)
{
    if (base <= 0)
        return;
    for (int k = 0; k < HistogramBins; ++k)
        canvas.rectangle(scale.x(5 * k), scale.plot.bottom, scale.x(5 * k + 5), scale.y(100.0 * counts[k] / base));
}

bool isStiffnessPair(const std::string& xChannel, const std::string& yChannel)
{
    return (xChannel == "PS" && yChannel == "PD") || (xChannel == "PD" && yChannel == "PS");
}

std::optional<double> drawScatter(TCanvas& canvas, const ValueScale& scale, const std::vector<QPoint>& points,
                                  TColor colour)
{
    canvas.pen = TPen{colour};
    canvas.brush.style = BrushStyle::Clear;
    // Readings at one place draw one circle, once: a week repeats most places, and on paper each
    // circle is a path of its own.
    std::vector<QPoint> marks;
    marks.reserve(points.size());
    for (const QPoint& p : points)
        marks.emplace_back(scale.x(p.x()), scale.y(p.y()));
    std::sort(marks.begin(), marks.end(),
              [](QPoint a, QPoint b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (const QPoint& m : marks)
        canvas.ellipse(m.x() - 2, m.y() - 2, m.x() + 2, m.y() + 2);
    if (points.size() < 6)
        return std::nullopt;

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
    // Points on a line can give 1.0000000000000029, which would print the index 1 - r as -0.000.
    const double r =
        vx > 0 && vy > 0 ? std::clamp((sxy / n - mx * my) / (std::sqrt(vx) * std::sqrt(vy)), -1.0, 1.0) : 0.0;

    canvas.pen = TPen();
    // Equal x values have no least-squares line of this form.
    const double denominator = sxx - n * mx * mx;
    if (denominator != 0) {
        const double b = (sxy - n * mx * my) / denominator;
        const double a = my - b * mx;
        canvas.moveTo(scale.x(minX - 10), scale.y(b * (minX - 10) + a));
        canvas.lineTo(scale.x(maxX + 10), scale.y(b * (maxX + 10) + a));
    }
    return r;
}

} // namespace chart
