#pragma once

#include <QString>

class TCanvas;

// The value grid shared by the histogram and the scatter charts: a plot area with a band for each
// axis, grey shading ramps in the bands, grid lines with labels and the two unit texts.
namespace chart {

// A rectangle as the class library holds one: right and bottom are the first pixels outside it.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    // Strictly inside: a point on an edge is outside.
    bool containsStrictly(int x, int y) const { return left < x && x < right && top < y && y < bottom; }
    bool operator==(const Rect&) const = default;
};

// The plot area right of a 40-pixel value band and above a 30-pixel axis band.
struct PlotLayout {
    Rect plot;
    Rect bottomBand;
    Rect leftBand;

    static PlotLayout forBitmap(int width, int height);
};

struct ValueAxes {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    double xInterval = 1;
    double yInterval = 1;
};

// Pixels of axis values as the last complete grid drew them. pxPerY is negative: values grow upwards.
struct ValueScale {
    Rect plot;
    double xMin = 0;
    double yMin = 0;
    double pxPerX = 0;
    double pxPerY = 0;

    int x(double v) const;
    int y(double v) const;
};

// What sets the screen charts' grid apart from the report views'.
struct GridStyle {
    int labelHeightExtra = 3;  // a label's height: the text height of "1" plus this
    int labelWidthExtra = 10;  // a label's width: the text width of "000" plus this
    bool roundXStep = true;    // the x step's quotient rounded, else truncated
    int lineInset = 0;         // y lines end and x lines start this many pixels inside the plot's edge
    bool defaultFont = true;   // labels in the class library's default font, else in the canvas's own
    double xLabelFactor = 1;   // the x labels read the axis value times this (see histogramLabelFactor)
};

class LabelPlacer;

// When both axis ranges are positive and the plot area is not empty: the ramps of both bands and the
// grid lines with labels in numberFormat, written through labels (the value axis' first); sets scale
// and returns true. Otherwise draws nothing, leaves scale as it was and returns false. Leaves the
// brush clear.
bool drawGridLines(TCanvas& canvas, const PlotLayout& layout, const ValueAxes& axes, const QString& numberFormat,
                   const GridStyle& style, LabelPlacer& labels, ValueScale& scale);

// The room kept between two axis labels side by side: half a digit in the canvas's font.
int labelGap(TCanvas& canvas);

// Fills the bitmap of width x height white; then, when both axis ranges are positive and the plot
// area is not empty, draws the ramps, the grid with labels in numberFormat and the units (yUnit in
// the corner of the value band, xUnit at the right end of the axis band), sets scale and returns
// true. Otherwise the picture stays white, scale is left as it was and the result is false.
bool drawValueGrid(TCanvas& canvas, int width, int height, const PlotLayout& layout, const ValueAxes& axes,
                   const QString& numberFormat, const QString& yUnit, const QString& xUnit, ValueScale& scale,
                   double xLabelFactor = 1);

} // namespace chart
