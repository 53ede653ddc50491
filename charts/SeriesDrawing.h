#pragma once

#include "charts/PeriodWindow.h"
#include "charts/ProtocolBlock.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <QImage>
#include <QPoint>
#include <QRect>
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

// A time axis' label: "hh:nn:ss"; on an axis longer than a day the day and month in the user's date
// order and then "hh:nn", so that a reader can tell the days apart.
QString timeAxisLabel(TDateTime t, bool severalDays);
// The widest label of such an axis, to space the labels by.
QString timeAxisLabelTemplate(bool severalDays);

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

// The period bands of a time axis over the rows top to bottom: every night the axis holds in the
// asleep colour, every special stretch in the special colour and, where they meet, both colours
// together (overlapColour), so that a night inside a special period stays visible. x gives a time's
// column. Leaves the brush solid white.
void drawPeriodBands(TCanvas& canvas, const TStudyPeriods& periods, TDateTime from, TDateTime to,
                     const std::function<int(TDateTime)>& x, int top, int bottom, TColor asleep, TColor special);

// The awake and asleep limit lines in a solid black pen, the diastolic pair first, then the systolic
// pair, whatever channels are shown: each limit over the stretches of its own period; y gives a
// value's row.
void drawLimitLines(TCanvas& canvas, const TProtocolBlock& protocol, const std::function<int(double)>& y,
                    const std::vector<TLimitStep>& steps);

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

// A series' limit profile: its stretches and the rows of its awake and asleep limits.
struct ZoneLimits {
    std::vector<TLimitStep> steps;
    int yAwake = 0;
    int yAsleep = 0;

    int row(const TLimitStep& step) const { return step.asleep ? yAsleep : yAwake; }
};

// Closes a curve's outline back along its limit profile, from its right end to its left one, and to
// the first point again.
void closeAlongLimits(std::vector<QPoint>& outline, const ZoneLimits& limits);

// One series' zones between its outline and its limit profile, red above and green below, solid or as
// gradients, with the limit segments in black, copied onto target at `at` (white stays out). zones is
// the picture they are composed on (kept between the series of one drawing), mask a picture of the
// same size for the outline; plot is the part of the picture the zones may colour (the labels around
// it stay clear) and the green ones reach down to its bottom.
void drawZones(TCanvas& target, QPoint at, QImage& zones, QImage& mask, std::span<const QPoint> outline,
               const ZoneLimits& limits, QRect plot, bool gradient);

} // namespace chart
