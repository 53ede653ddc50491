#pragma once

#include "charts/ProtocolBlock.h"
#include "platform/core/Color.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

class TCanvas;

// The pictures the time-series and trend charts share with their report views: the grid steps, the
// limit lines, the curves, the bars, the band, the sticks and the zones. Each caller computes its own
// coordinates (the screen rounds a reading's x, the report truncates it) and sets up its own pens;
// these draw the same shapes on the screen bitmap, the printer and the PDF.
namespace chart {

// Calls line(v) for the multiples of step from the first at or after from, while it returns true.
// A step that is not a positive number, or no longer moves values that large, ends the grid.
template <typename Line>
void forEachMultiple(double from, double step, Line line)
{
    if (!(step > 0) || !std::isfinite(step))
        return;
    double v = std::floor(from / step) * step;
    if (v < from)
        v += step;
    while (std::isfinite(v) && line(v)) {
        const double next = v + step;
        if (next == v)
            break;
        v = next;
    }
}

// The time grid's step in seconds: the first of the usual clock steps (1, 5, 10, 30 seconds, 1, 5,
// 10, 30 minutes) that is not below covered seconds, and an hour above them.
int timeGridStep(double coveredSeconds);

// The smallest multiple of interval that is wider than pixels at pxPerUnit pixels per unit.
inline double gridPeriod(double pixels, double pxPerUnit, double interval)
{
    return (std::floor(pixels / (pxPerUnit * interval)) + 1) * interval;
}

// The fitted cosinor curve at time t: the fit is over days of 24 hours, so only t's time of day counts.
// acrophase in radians.
inline double fittedValue(double mesor, double amplitude, double acrophase, double t)
{
    return mesor + amplitude * std::cos(2 * std::numbers::pi * (t - std::floor(t)) + acrophase);
}

// The awake and asleep limit lines in a solid black pen, the diastolic pair first, then the systolic
// pair, whatever channels are shown: each awake limit from left to xSleep and from xWake + 1 to right,
// each asleep limit from xSleep + 1 to xWake; y gives a value's row.
void drawLimitLines(TCanvas& canvas, const TProtocolBlock& protocol, const std::function<int(double)>& y, int left,
                    int right, int xSleep, int xWake);

// A channel's curve in the canvas's pen: its name in bold at the first point in labelColour, then,
// with at least two points, the polyline and the fitted curve (when given) in the same pen.
void drawCurvePoints(TCanvas& canvas, std::span<const QPoint> points, std::span<const QPoint> fitted,
                     const QString& name, TColor labelColour);

// One series drawn as bars, in the canvas's pen and brush, with no reading left out as rejected or in
// error. From reading first while time(j) <= timeEnd: a bar from the zero line to the value as wide as
// the gap to the next reading when that is at least dt (one pixel) later; otherwise, for a run of
// readings closer than dt, two lines from zero to the run's least and greatest value (each taken
// towards zero), and the run's last reading starts the next bar.
struct BarSeries {
    int count = 0;
    int first = 0;
    double timeEnd = 0;
    double dt = 0;
    std::function<double(int)> time;
    std::function<double(int)> value;
    std::function<int(double)> x;
    std::function<int(double)> y;
};
void drawBars(TCanvas& canvas, const BarSeries& series);

// Along the systolic points and back along the diastolic ones, closed at the first systolic point.
std::vector<QPoint> bandOutline(std::span<const QPoint> systolic, std::span<const QPoint> diastolic);
// One stick per reading in the canvas's pen and brush: a small circle at each end and the line between.
void drawSticks(TCanvas& canvas, std::span<const QPoint> systolic, std::span<const QPoint> diastolic);

// Where a series' limit profile lies: the sleep and wake-up columns and the awake and asleep rows.
struct ZoneLimits {
    int xSleep = 0;
    int xWake = 0;
    int yAwake = 0;
    int yAsleep = 0;
};

// The zones' sleep and wake-up times of day, read with "%2d:%2d"; the wake-up a day later when the
// sleep time is later in the day.
struct ZoneTimes {
    double sleep = 0;
    double wake = 0;
};
ZoneTimes zoneTimes(const TProtocolBlock& protocol);

// Closes a curve's outline back along its limit profile: from xEnd at the awake row, down the asleep
// step, to left at the awake row, and to the first point again.
void closeAlongLimits(std::vector<QPoint>& outline, int xEnd, int left, const ZoneLimits& limits);

// One series' zones between its outline and its limit profile, red above and green below, solid or as
// gradients, with the limit segments in black, copied onto target at `at` (white stays out). zones is
// the picture they are composed on (kept between the series of one drawing), mask a picture of the
// same size for the outline; area is the width over which the zones run and the height down to which
// the green ones reach.
void drawZones(TCanvas& target, QPoint at, QImage& zones, QImage& mask, std::span<const QPoint> outline,
               const ZoneLimits& limits, QSize area, bool gradient);

} // namespace chart
