/*
 * A report view of correlation scatter charts, registered under its class name while static
 * objects initialise. AddSeries collects channel pairs. loadStudyData copies the study's readings
 * for them and stores their printed names. SaveState and LoadState carry the pairs, the decimal
 * separator and the names in the view's text, in that order after the head. PaintGraph draws the
 * grid through paintGrid, the first pair's axis names, and a scatter for each visible pair through
 * drawDots, which also prints R² and, where it applies, AASI.
 */
#include "charts/frxCorrelView.h"

#include "charts/ChartMath.h"
#include "charts/StatDrawing.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>
#include <optional>

namespace {

// The comma operator turns the registration call into a bool, so it can initialise a
// namespace-scope constant.
[[maybe_unused]] const bool registered =
    (ReportViewRegistry::registerClass<TfrxCorrelView>(QStringLiteral("TfrxCorrelView")), true);

} // namespace

TfrxCorrelView::TfrxCorrelView() : TfrxValueGridView(QStringLiteral("TfrxCorrelView")) {}

// xName and yName stay empty until loadStudyData or LoadState fill them.
void TfrxCorrelView::AddSeries(const char* xChannel, const char* yChannel, TColor colour, bool visible)
{
    series.push_back({viewChannelName(xChannel), viewChannelName(yChannel), colour, visible});
}

void TfrxCorrelView::loadStudyData(TDateTime)
{
    // The channels go to copyStudy in series order; drawDots reads pair index from readings series
    // index.
    std::vector<std::string> xChannels, yChannels;
    for (serieStruct& s : series) {
        xChannels.push_back(s.xChannel);
        yChannels.push_back(s.yChannel);
        s.xName = printedChannelName(s.xChannel);
        s.yName = printedChannelName(s.yChannel);
    }
    copyStudy({xChannels, yChannels});
}

void TfrxCorrelView::setDecimalSeparator(QChar separator)
{
    // A separator outside one byte, zero, or equal to PersistTextEnd falls back to '.'; ',' is
    // kept as it is.
    decimalSeparator = separator.unicode() > 0 && separator.unicode() <= 0xFF && separator != QChar(PersistTextEnd)
                           ? static_cast<char>(separator.unicode())
                           : '.';
}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxCorrelView::SaveState() const
{
    TPersistWriter w;
    writeHead(w);
    // Pairs are written for at most readings.seriesCount entries, and LoadState reads back at most
    // that many after readHead.
    for (int s = 0; s < readings.seriesCount && s < static_cast<int>(series.size()); ++s) {
        w.writeText(series[s].xChannel);
        w.writeText(series[s].yChannel);
        w.writeInt(series[s].colour);
        w.writeBool(series[s].visible);
    }
    // After the pairs: the figures' separator and the axes' names travel with the view, which draws
    // from its text alone.
    w.writeText(std::string(1, decimalSeparator));
    for (int s = 0; s < readings.seriesCount && s < static_cast<int>(series.size()); ++s) {
        w.writeText(series[s].xName);
        w.writeText(series[s].yName);
    }
    return w.text();
}

void TfrxCorrelView::LoadState()
{
    TPersistReader r(persistedText());
    readHead(r, 2);
    // The first incomplete record ends the loop, and only the records read in full are kept.
    for (int s = 0; s < readings.seriesCount; ++s) {
        serieStruct record;
        if (!r.readText(record.xChannel, ChannelMax) || !r.readText(record.yChannel, ChannelMax) ||
            !r.readInt(record.colour) || !r.readBool(record.visible))
            break;
        series.push_back(record);
    }
    std::string separator;
    // Any text other than exactly one character leaves the current separator.
    if (r.readText(separator, 2) && separator.size() == 1)
        decimalSeparator = separator[0];
    // Names fill the records in order; after the first failed read, the remaining names stay as
    // they were.
    for (serieStruct& record : series)
        if (!r.readText(record.xName, NameMax) || !r.readText(record.yName, NameMax))
            break;
}

// ---- drawing ------------------------------------------------------------------------------------

void TfrxCorrelView::PaintGraph(TCanvas& canvas, int x, int y, int w, int h)
{
    // The title starts at 0.55 of the spare width: with w 500 and a title 100 wide, at x + 220.
    const auto titleAt = [&](int titleWidth) { return QPoint(chart::truncPixel(x + 0.55 * (w - titleWidth)), y); };
    // When no grid is drawn, nothing else is.
    if (!paintGrid(canvas, x, y, w, h, false, titleAt))
        return;
    // The channel names of the first pair stand for the axes' units.
    if (!series.empty()) {
        // The y name goes right of the value band's left edge by 12% of the width and 5% of the
        // height below its top; the x name goes 10% of the width left of the axis band's end and
        // 12% of the height above its bottom.
        canvas.textOut(chart::truncPixel(layout.leftBand.left + 0.12 * w), chart::truncPixel(layout.leftBand.top + 0.05 * h),
                       printedName(series[0].yName, series[0].yChannel));
        canvas.textOut(chart::truncPixel(layout.bottomBand.right - 0.1 * w),
                       chart::truncPixel(layout.bottomBand.bottom - 0.12 * h), printedName(series[0].xName, series[0].xChannel));
    }

    const int count = std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
    for (int i = 0; i < count; ++i)
        if (series[i].visible)
            drawDots(canvas, i, w, h);
}

void TfrxCorrelView::drawDots(TCanvas& canvas, int index, int w, int h)
{
    // Every valid reading of the period is drawn and enters the regression, also one whose x value
    // lies beyond the axis: the indices are clinical figures, and the screen chart counts it too.
    std::vector<QPoint> points;
    for (int p = 0; p < readings.sampleCount; ++p) {
        if (!readings.valid[p] || !InRange(readings.times[p]))
            continue;
        points.emplace_back(chart::truncPixel(readings.value(0, index, p)), chart::truncPixel(readings.value(1, index, p)));
    }
    // Fewer than six points give no r, so no figures are printed.
    const std::optional<double> r = chart::drawScatter(canvas, scale, points, series[index].colour);
    if (!r)
        return;
    const chart::Rect& plot = layout.plot;
    // In the report language's separator, as the tables print their figures.
    const QChar separator = QChar::fromLatin1(decimalSeparator);
    // R² has three decimals: an r of -0.8 prints "R²: 0.640", or "0,640" with ','. AASI is 1 - r,
    // so an r of 0.6 prints 0.400.
    canvas.textOut(chart::truncPixel(plot.right - 0.22 * w), chart::truncPixel(plot.top + 0.05 * h),
                   QStringLiteral("R\u00B2: ") + fixedDecimals(*r * *r, 3, separator));
    // Chosen by channels and period, not by the title, which comes translated.
    if (state.period == vpComplete && chart::isStiffnessPair(series[index].xChannel, series[index].yChannel))
        canvas.textOut(chart::truncPixel(plot.right - 0.28 * w), chart::truncPixel(plot.top + 0.11 * h),
                       QStringLiteral("AASI: ") + fixedDecimals(1 - *r, 3, separator));
}
