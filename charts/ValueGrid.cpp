/*
 * Draws the value grid that the histogram and scatter charts share. drawValueGrid fills the bitmap
 * white, sets the grid font, opens a LabelPlacer over the picture and calls drawGridLines, then
 * writes the two unit texts. drawGridLines rejects empty ranges or an empty plot, builds the
 * ValueScale and hands it back, shades the two bands, and draws the horizontal and then the
 * vertical lines with their labels. ValueScale::x and y turn axis values into pixels with the
 * factors the last successful grid set. forEachGridValue walks the line values and guards every
 * loop against a runaway step.
 */
#include "charts/ValueGrid.h"

#include "charts/ChartMath.h"
#include "charts/LabelPlacer.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr TColor GridColour = 0xD0D0D0;
// A grid never needs more lines than this; it only stops a loop whose step no longer moves the value.
constexpr int MaxGridLines = 10000;

// Each band gets a line on every second pixel, each 0x020202 darker than the one before, so both
// bands darken away from their outer edge. For forBitmap's 40-pixel left band, k runs 1..20, from
// 0xFDFDFD to 0xD7D7D7.
void drawRamps(TCanvas& canvas, const PlotLayout& layout)
{
    canvas.pen.style = PenStyle::Solid;
    canvas.pen.width = 1;
    int k = 1;
    for (int x = layout.leftBand.left; x < layout.leftBand.right; x += 2, ++k) {
        canvas.pen.color = 0xFFFFFF - k * 0x020202;
        canvas.moveTo(x, layout.leftBand.top);
        canvas.lineTo(x, layout.leftBand.bottom);
    }
    k = 1;
    // Runs upwards from the band's bottom; the row at the band's top is not drawn, because the
    // loop needs y > top.
    for (int y = layout.bottomBand.bottom; y > layout.bottomBand.top; y -= 2, ++k) {
        canvas.pen.color = 0xFFFFFF - k * 0x020202;
        canvas.moveTo(layout.bottomBand.left, y);
        canvas.lineTo(layout.bottomBand.right, y);
    }
}

// The grid values from first, step by step, while keep(value) holds.
template <typename Keep, typename Draw>
void forEachGridValue(double first, double step, Keep keep, Draw draw)
{
    // A non-finite start or step, or a step that is zero or negative, would never pass the keep
    // test, so nothing is drawn.
    if (!std::isfinite(first) || !std::isfinite(step) || step <= 0)
        return;
    double v = first;
    // When step is below the precision of v, v + step equals v; the break ends the loop then, and
    // MaxGridLines bounds it otherwise.
    for (int n = 0; n < MaxGridLines && keep(v); ++n) {
        draw(v);
        const double next = v + step;
        if (next == v)
            break;
        v = next;
    }
}

} // namespace

int labelGap(TCanvas& canvas)
{
    return canvas.textWidth(QStringLiteral("0")) / 2;
}

// The bands share edges with the plot. For 400 x 300 the plot is {40, 0, 400, 270}, the bottom
// band {40, 270, 400, 300} and the left band {0, 0, 40, 270}.
PlotLayout PlotLayout::forBitmap(int width, int height)
{
    PlotLayout l;
    l.plot = {40, 0, width, height - 30};
    l.bottomBand = {40, height - 30, width, height};
    l.leftBand = {0, 0, 40, height - 30};
    return l;
}

int ValueScale::x(double v) const
{
    return plot.left + truncPixel((v - xMin) * pxPerX + 0.5);
}

// pxPerY is negative, so a larger value lands on a smaller, that is higher, row.
int ValueScale::y(double v) const
{
    return plot.bottom + truncPixel((v - yMin) * pxPerY + 0.5);
}

bool drawGridLines(TCanvas& canvas, const PlotLayout& layout, const ValueAxes& axes, const QString& numberFormat,
                   const GridStyle& style, LabelPlacer& labels, ValueScale& scale)
{
    // The negated comparisons also turn away NaN ranges, and they keep zero widths out of the
    // divisions below.
    if (!(axes.xMax - axes.xMin > 0) || !(axes.yMax - axes.yMin > 0) || layout.plot.isEmpty())
        return false;

    ValueScale s;
    s.plot = layout.plot;
    s.xMin = axes.xMin;
    s.yMin = axes.yMin;
    s.pxPerX = (layout.plot.right - layout.plot.left) / (axes.xMax - axes.xMin);
    s.pxPerY = (layout.plot.top - layout.plot.bottom) / (axes.yMax - axes.yMin);
    // Scale is written only on this path, so a failed call leaves the previous scale for the
    // caller.
    scale = s;

    drawRamps(canvas, layout);

    canvas.brush.style = BrushStyle::Clear;
    if (style.defaultFont)
        canvas.font = TFont(); // "MS Sans Serif", 8 points
    // Measured after any font reset, so heights and widths are those of the labels' own font.
    const int hLabel = canvas.textHeight(QStringLiteral("1")) + style.labelHeightExtra;
    int wLabel = canvas.textWidth(QStringLiteral("000"));
    if (style.xLabelFactor != 1) {
        // Labels in other units can be wider than "000": the widest keeps them apart.
        const double widest = std::max(std::fabs(axes.xMin), std::fabs(axes.xMax)) * style.xLabelFactor;
        wLabel = std::max(wLabel, canvas.textWidth(FormatFloat(numberFormat, widest)));
    }
    wLabel += style.labelWidthExtra;
    canvas.pen.style = PenStyle::Solid;
    canvas.pen.width = 1;
    canvas.pen.color = GridColour;

    // The smallest multiple of the interval taller than a label.
    const double yStep = (std::floor(hLabel / (-s.pxPerY * axes.yInterval)) + 1) * axes.yInterval;
    // The first multiple of yStep at or above yMin. For example, yStep is 10 when hLabel is 16 and
    // an interval of 5 spans 13.5 pixels (1.18, floored to 1, plus 1). With yMin -3, the floor
    // gives -10, which lies below yMin, so yFirst becomes 0.
    double yFirst = std::floor(axes.yMin / yStep) * yStep;
    if (yFirst < axes.yMin)
        yFirst += yStep;
    forEachGridValue(
        yFirst, yStep, [&](double v) { return s.y(v) > layout.leftBand.top; },
        [&](double v) {
            const int y = s.y(v);
            canvas.moveTo(layout.plot.left - 10, y);
            canvas.lineTo(layout.plot.right - style.lineInset, y);
            labels.textOut(layout.leftBand.left, y - hLabel / 2, FormatFloat(numberFormat, v));
        });

    // How many x intervals one label's width covers. With wLabel 30, pxPerX 2 and interval 5 this
    // is 3, giving an xStep of 20; a quotient of 3.6 gives 25 when rounded and 20 when truncated.
    const double xLabels = wLabel / (s.pxPerX * axes.xInterval);
    const double xStep = (std::floor(style.roundXStep ? xLabels + 0.5 : xLabels) + 1) * axes.xInterval;
    // Rounds to the nearest multiple, where y floors. With xMin 7 and xStep 20 this gives 0, which
    // is below xMin, so the first line is at 20.
    double xFirst = std::floor(axes.xMin / xStep + 0.5) * xStep;
    if (xFirst < axes.xMin)
        xFirst += xStep;
    forEachGridValue(
        xFirst, xStep, [&](double v) { return s.x(v) < layout.bottomBand.right; },
        [&](double v) {
            const int x = s.x(v);
            canvas.moveTo(x, layout.plot.top + style.lineInset);
            canvas.lineTo(x, layout.plot.bottom + 10);
            // Centred on its line at the bottom of the axis band, and printed as the axis value
            // times xLabelFactor.
            labels.textOut(x - wLabel / 2, layout.bottomBand.bottom - hLabel,
                           FormatFloat(numberFormat, v * style.xLabelFactor));
        });
    return true;
}

bool drawValueGrid(TCanvas& canvas, int width, int height, const PlotLayout& layout, const ValueAxes& axes,
                   const QString& numberFormat, const QString& yUnit, const QString& xUnit, ValueScale& scale,
                   double xLabelFactor)
{
    canvas.brush.style = BrushStyle::Solid;
    canvas.brush.color = 0xFFFFFF;
    canvas.fillRect(0, 0, width, height);
    canvas.font = TFont(); // the grid's own font, in which the gap is measured
    // Labels keep two pixels off the picture's right edge, where the panel's bevel starts.
    LabelPlacer labels(canvas, {0, 0, width - 2, height}, labelGap(canvas));
    GridStyle style;
    style.xLabelFactor = xLabelFactor;
    // When this fails, the picture keeps only the white fill from above.
    if (!drawGridLines(canvas, layout, axes, numberFormat, style, labels, scale))
        return false;
    // The units always show, moved inside the picture when longer than their place allows.
    const auto unit = [&](int x, int y, const QString& text) {
        const QPoint at = labels.inside(x, y, canvas.textWidth(text), canvas.textHeight(text));
        canvas.textOut(at.x(), at.y(), text);
    };
    // yUnit goes 12 pixels left of the value band's right edge and 1 below its top; xUnit goes 30
    // pixels left of the axis band's right end, at its top.
    unit(layout.leftBand.right - 12, layout.leftBand.top + 1, yUnit);
    unit(layout.bottomBand.right - 30, layout.bottomBand.top, xUnit);
    return true;
}

} // namespace chart
