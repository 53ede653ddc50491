#pragma once

#include "charts/ValueGrid.h"
#include "platform/core/Color.h"

#include <QPoint>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

class TCanvas;
struct TProtocolBlock;

// The pictures the statistics charts and their report views share: the cosinor dial with its vectors,
// the histogram's bins and bars and the scatter with its regression line. Each caller lays out and
// fills its own background; these draw the same shapes on the screen, the printer and the PDF.
namespace chart {

// Where the dial and its amplitude scale sit, in device pixels.
struct DialLayout {
    int left = 0;            // the dial's square: left, top, right, bottom
    int top = 0;
    int right = 0;
    int bottom = 0;
    int ring = 10;           // width of the ring inside the rim where the sectors and diameters show
    float labelGap = 12;     // hour labels are centred this far outside the rim
    double scaleLine = 0;    // y of the amplitude scale's line
    int scaleLabelShift = 5; // scale labels start this far left of their tick
    int scaleLabelTop = 0;   // top of the scale labels and of "[mmHg]"
    int unitGap = 10;        // "[mmHg]" starts this far right of the scale's end

    // (right - left - 1) div 2, as a single-precision float like every dial coordinate.
    float radius() const { return static_cast<float>((right - left - 1) / 2); }
};

struct DialSector {
    TColor pen = 0;
    TColor fill = 0;
};

// The 24-hour dial: the full circle, the asleep sector (always) and the special sector (when its start
// and end texts differ) from the protocol's times clockwise, the hour labels and diameters, the inner
// white disk that leaves the sectors as a ring, the dotted thirds and cross, and the amplitude scale
// (60 mmHg at the rim). The labels are kept inside panel (see LabelPlacer). Leaves the pen black, the
// brush solid white.
void drawCosinorDial(TCanvas& canvas, const DialLayout& dial, const Rect& panel, const TProtocolBlock& protocol,
                     DialSector asleep, DialSector special);

// One cosinor vector from the centre: its length the amplitude (60 at the rim), its direction the
// acrophase's clock time, a circle of tipRadius around the tip. Leaves the pen black and 1 wide and
// the brush solid.
void drawCosinorVector(TCanvas& canvas, const DialLayout& dial, double amplitude, double acrophase, TColor colour,
                       int tipRadius);

inline constexpr int HistogramBins = 40;
using HistogramCounts = std::array<int, HistogramBins>;

// The bin of a value: 5 units wide, 500 for the double product "DP"; values from the last bin's
// start on fall in it, values below 0 (or no number) in the first.
int histogramBin(double value, const std::string& channel);
// What the value axis' labels are multiplied by so that they read the channel's own values where the
// bars are drawn (a bin is 5 axis units wide): 100 for the double product, 1 otherwise.
double histogramLabelFactor(const std::string& channel);
// The unit of the channel's values on the histogram's value axis, in the interface language.
QString histogramUnit(const std::string& channel);

// The highest bar of counts, in percent of base; 0 when base is not positive.
double highestBar(const HistogramCounts& counts, int base);
// The top of the percent axis that holds bars up to `highest` percent with their tops at or below
// the pixel row `ceiling` of plot: the axes' own top when they do there, otherwise the least whole
// ten above it that does (so that a narrow distribution is not cut off at the chart's top, nor
// drawn over what stands there). When the plot is too low for any, the least whole ten that holds
// the bar.
double histogramTop(const ValueAxes& axes, const Rect& plot, double highest, int ceiling);

// The 40 bars of counts as percentages of base, bin k drawn from value 5k to 5k + 5 above the plot's
// bottom, in the canvas's pen and brush. Nothing when base is not positive.
void drawHistogramBars(TCanvas& canvas, const ValueScale& scale, const HistogramCounts& counts, int base);

// The ambulatory arterial stiffness index belongs to the systolic and the diastolic pressure, either
// on either axis; the charts write it for the complete period only.
bool isStiffnessPair(const std::string& xChannel, const std::string& yChannel);

// Each point as a hollow circle in colour; with six points or more, the least-squares line in black,
// 10 units beyond the extreme x values (none when every x is equal). Gives the correlation
// coefficient r then (0 when either channel is constant; within -1..1 also where rounding of a
// perfect fit lands a hair beyond), nothing with fewer points. Leaves the pen
// black and the brush clear.
std::optional<double> drawScatter(TCanvas& canvas, const ValueScale& scale, const std::vector<QPoint>& points,
                                  TColor colour);

} // namespace chart
