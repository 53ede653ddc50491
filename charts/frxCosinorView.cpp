/*
 * Draws the cosinor dial of the printed report from the view's persisted data. The class registers
 * under its own name so the engine can rebuild it from text. SaveState and LoadState write and
 * read the same fields in the same order: the mean flag, the shared body, then the series records.
 * Painting lays out the label bands, clears the rectangle and draws the dial in fixed greys. It
 * then draws one vector for each fitted, visible series; dialLayout reads plotRect, so layout must
 * run first.
 */
#include "charts/frxCosinorView.h"

#include "charts/ChartMath.h"
#include "charts/LabelPlacer.h"
#include "charts/StatDrawing.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// The comma expression runs the registration as the initializer of a namespace-scope constant, so
// it happens during static initialisation without an explicit call.
[[maybe_unused]] const bool registered = (ReportViewRegistry::registerClass<TfrxCosinorView>(QStringLiteral("TfrxCosinorView")), true);

} // namespace

TfrxCosinorView::TfrxCosinorView() : TfrxTimeGraphicView(QStringLiteral("TfrxCosinorView")) {}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxCosinorView::SaveState() const
{
    TPersistWriter w;
    w.writeBool(meanVisible);
    writeBody(w);
    // The record count is readings.seriesCount, which the body carries, so LoadState knows how
    // many records to read.
    writeSeries(w, series, readings.seriesCount);
    return w.text();
}

void TfrxCosinorView::LoadState()
{
    TPersistReader r(persistedText());
    r.readBool(meanVisible);
    readBody(r);
    // readSeries reads readings.seriesCount records, so readBody, which restores that count, must
    // come first.
    readSeries(r, series, readings.seriesCount);
}

// ---- drawing ------------------------------------------------------------------------------------

chart::DialLayout TfrxCosinorView::dialLayout() const
{
    chart::DialLayout d;
    d.left = plotRect.left;
    d.right = plotRect.right - 30;
    // m is 5 % of the dial width. For plotRect from 0 to 430 with top 0: right is 400, m is 20,
    // top is 64, bottom is 464 (a square), ring is 20 and scaleLine is 30.
    const int m = chart::truncPixel(0.05 * (d.right - d.left));
    d.top = chart::truncPixel(plotRect.top + 3.2 * m);
    d.bottom = d.top + (d.right - d.left);
    d.ring = m;
    d.labelGap = static_cast<float>(0.6 * m);
    d.scaleLine = d.top - 1.7 * m;
    d.scaleLabelShift = m / 2;
    d.scaleLabelTop = chart::truncPixel(d.scaleLine - 1.5 * m);
    d.unitGap = m;
    return d;
}

void TfrxCosinorView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    // layout sets plotRect, which dialLayout and drawVectors read, so it must come before both.
    layout(canvas, x, y, w, h);

    canvas.pen = TPen();
    canvas.brush = TBrush();
    canvas.fillRect(x, y, x + w, y + h);
    const chart::DialLayout dial = dialLayout();
    // A view narrower than its margins has no room for a dial.
    if (dial.right <= dial.left)
        return;
    // Fixed greys on paper, whatever the study's colours; the black pen outlines the sectors.
    chart::drawCosinorDial(canvas, dial, chart::reportLabelPanel(x, y, w, h, canvas.scaleY), protocol, {0, 0xF1F1F1},
                           {0, 0xF5F5F5});
    drawVectors(canvas);
}

void TfrxCosinorView::drawVectors(TCanvas& canvas)
{
    // The negated comparisons also return when a limit is NaN, not only when a span is zero or
    // negative.
    if (!(timeEnd - timeStart > 0) || !(valueMax - valueMin > 0) || plotRect.isEmpty())
        return;
    const chart::DialLayout dial = dialLayout();
    // Bounded by both counts, so a series list shorter than the readings' series count is never
    // indexed past its end.
    const int count = std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
    // Only the slots 0 to 2 hold cosinor results; a slot without a fit draws no mark at the centre.
    for (int i = 0; i < count && i < 3; ++i)
        if (series[i].visible && hasFit(i))
            chart::drawCosinorVector(canvas, dial, amplitude[i], acrophase[i], series[i].colour, dial.ring);
}
