#include "charts/frxCosinorView.h"

#include "charts/ChartMath.h"
#include "charts/ChartStudy.h"
#include "charts/StatDrawing.h"
#include "core/MAPAStudy.h"
#include "platform/draw/Canvas.h"
#include "platform/report/ReportViewRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

[[maybe_unused]] const bool registered = (ReportViewRegistry::registerClass<TfrxCosinorView>(QStringLiteral("TfrxCosinorView")), true);

// The cosinor slot of a channel: its position in the analyzer's results; -1 for any other channel.
int cosinorIndex(const std::string& channel)
{
    if (channel == "PS")
        return 0;
    if (channel == "PD")
        return 1;
    if (channel == "FC")
        return 2;
    return -1;
}

} // namespace

TfrxCosinorView::TfrxCosinorView() : TfrxCustomGraphicView(QStringLiteral("TfrxCosinorView")) {}

// ---- set-up -------------------------------------------------------------------------------------

void TfrxCosinorView::setStudy(TMAPAStudy* value)
{
    study = value;
    setTimeLimits(startTime(), endTime());
}

void TfrxCosinorView::AddSeries(const char* channel, TColor colour, bool visible)
{
    series.push_back({viewChannelName(channel), colour, visible});
}

void TfrxCosinorView::setTimeLimits(TDateTime start, TDateTime end)
{
    timeStart = start;
    timeEnd = end;
}

void TfrxCosinorView::setValueLimits(double min, double max)
{
    valueMin = min;
    valueMax = max;
}

void TfrxCosinorView::setScaleInterval(double time, double value)
{
    timeInterval = time;
    valueInterval = value;
}

void TfrxCosinorView::setNumberFormat(const QString& format)
{
    numberFormat = viewText(format, NumberFormatMax);
}

TDateTime TfrxCosinorView::startTime() const
{
    return firstReadingTime(study);
}

TDateTime TfrxCosinorView::endTime() const
{
    return lastReadingTime(study);
}

void TfrxCosinorView::loadStudyData(TDateTime)
{
    if (!study)
        return;
    std::vector<std::string> channels;
    for (const serieStruct& s : series)
        channels.push_back(s.channel);
    readings.copyFrom(*study, {channels});
    protocol = copyProtocol(*study);
    // Three slots: a series at position 3 or later has none.
    const int slotCount = std::min<int>(readings.seriesCount, 3);
    for (int s = 0; s < slotCount && study->completeAnalyzer; ++s) {
        const int index = cosinorIndex(series[s].channel);
        if (index < 0)
            continue;
        const TMAPAAnalyzer::StatStruct& stat = study->completeAnalyzer->stats[index];
        mesor[s] = stat.mesor;
        amplitude[s] = stat.amplitude;
        acrophase[s] = stat.acrophase;
    }
}

// ---- persisted text -----------------------------------------------------------------------------

std::string TfrxCosinorView::SaveState() const
{
    TPersistWriter w;
    w.writeBool(meanVisible);
    readings.write(w);
    for (const double* results : {mesor, amplitude, acrophase})
        for (int i = 0; i < 3; ++i)
            w.writeDouble(results[i]);
    for (const double v : {timeInterval, valueInterval, timeStart, timeEnd, valueMin, valueMax})
        w.writeDouble(v);
    writeProtocol(w, protocol);
    w.writeText(numberFormat);
    w.writeText(title);
    w.writeInt(labelColour);
    writeSeries(w, series, readings.seriesCount);
    return w.text();
}

void TfrxCosinorView::LoadState()
{
    TPersistReader r(persistedText());
    r.readBool(meanVisible);
    readings.read(r, 1);
    for (double* results : {mesor, amplitude, acrophase})
        for (int i = 0; i < 3; ++i)
            r.readDouble(results[i]);
    for (double* v : {&timeInterval, &valueInterval, &timeStart, &timeEnd, &valueMin, &valueMax})
        r.readDouble(*v);
    readProtocol(r, protocol);
    r.readText(numberFormat, NumberFormatMax);
    r.readText(title, TitleMax);
    r.readInt(labelColour);
    readSeries(r, series, readings.seriesCount);
}

// ---- drawing ------------------------------------------------------------------------------------

void TfrxCosinorView::DrawGraph(TCanvas& canvas)
{
    paintInFrame(canvas);
}

chart::DialLayout TfrxCosinorView::dialLayout() const
{
    chart::DialLayout d;
    d.left = plotRect.left;
    d.right = plotRect.right - 30;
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
    const int hL = chart::truncPixel(1.5 * canvas.textHeight(QStringLiteral("1")));
    const int wL = chart::truncPixel(1.5 * canvas.textWidth(QStringLiteral("000.0")));
    plotRect = {x + wL, y, x + w, y + h - hL};
    leftBand = {x, y, x + wL, y + h - hL};
    bottomBand = {x + wL, y + h - hL, x + w, y + h};

    canvas.pen = TPen();
    canvas.brush = TBrush();
    canvas.fillRect(x, y, x + w, y + h);
    const chart::DialLayout dial = dialLayout();
    // A view narrower than its margins has no room for a dial.
    if (dial.right <= dial.left)
        return;
    // Fixed greys on paper, whatever the study's colours; the black pen outlines the sectors.
    chart::drawCosinorDial(canvas, dial, protocol, {0, 0xF1F1F1}, {0, 0xF5F5F5});
    drawGraph(canvas);
}

void TfrxCosinorView::drawGraph(TCanvas& canvas)
{
    if (!(timeEnd - timeStart > 0) || !(valueMax - valueMin > 0) || plotRect.isEmpty())
        return;
    const chart::DialLayout dial = dialLayout();
    const int count = std::min<int>(readings.seriesCount, static_cast<int>(series.size()));
    // Only the slots 0 to 2 hold cosinor results.
    for (int i = 0; i < count && i < 3; ++i)
        if (series[i].visible)
            chart::drawCosinorVector(canvas, dial, amplitude[i], acrophase[i], series[i].colour, dial.ring);
}
