#include "charts/ReportValueGrid.h"

#include "charts/ChartMath.h"
#include "charts/LabelPlacer.h"
#include "charts/frxCustomGraphicView.h"
#include "core/MAPAStudy.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

void TReportGridState::copyFrom(const TMAPAStudy& study, int readings)
{
    inPeriodCount = readings;
    const TMAPAAnalyzer* analyzers[4] = {study.completeAnalyzer.get(), study.asleepAnalyzer.get(),
                                         study.awakeAnalyzer.get(), study.specialAnalyzer.get()};
    if (period >= 0 && period < 4 && analyzers[period])
        inPeriodCount = analyzers[period]->validCount;
}

void TReportGridState::write(TPersistWriter& w) const
{
    for (const double v : {axes.xInterval, axes.yInterval, axes.xMin, axes.xMax, axes.yMin, axes.yMax})
        w.writeDouble(v);
    writeProtocol(w, protocol);
    w.writeText(numberFormat);
    w.writeText(title);
    for (const int v : {labelColour, style, period, inPeriodCount})
        w.writeInt(v);
}

void TReportGridState::read(TPersistReader& r)
{
    for (double* v : {&axes.xInterval, &axes.yInterval, &axes.xMin, &axes.xMax, &axes.yMin, &axes.yMax})
        r.readDouble(*v);
    readProtocol(r, protocol);
    r.readText(numberFormat, NumberFormatMax);
    r.readText(title, TitleMax);
    for (int* v : {&labelColour, &style, &period, &inPeriodCount})
        r.readInt(*v);
}

bool TReportGridState::inPeriod(const TStudyPeriods& periods, TDateTime t) const
{
    if (period < vpComplete || period > vpSpecial)
        return false;
    return belongsToPeriod(static_cast<TViewPeriod>(period), periods, t);
}

chart::PlotLayout reportPlotLayout(TCanvas& canvas, int x, int y, int w, int h)
{
    const int hL = chart::truncPixel(1.5 * canvas.textHeight(QStringLiteral("1")));
    const int wL = chart::truncPixel(1.5 * canvas.textWidth(QStringLiteral("000")));
    chart::PlotLayout l;
    l.plot = {x + wL, y, x + w, y + h - hL};
    l.leftBand = {x + 2, y + 2, x + wL, y + h - hL};
    l.bottomBand = {x + wL, y + h - hL, x + w - 2, y + h - 2};
    return l;
}

bool drawReportGrid(TCanvas& canvas, int x, int y, int w, int h, const chart::PlotLayout& layout,
                    const TReportGridState& state, bool roundXStep, QPoint titleAt, chart::ValueScale& scale,
                    double xLabelFactor, const TAxesFit& fit)
{
    canvas.pen = TPen();
    canvas.brush = TBrush();
    canvas.rectangle(x, y, x + w, y + h);
    canvas.brush.style = BrushStyle::Clear;
    chart::GridStyle style;
    style.labelHeightExtra = 0;
    style.labelWidthExtra = 5;
    style.roundXStep = roundXStep;
    style.lineInset = 1;
    style.defaultFont = false;
    style.xLabelFactor = xLabelFactor;
    const QString title = fromLatin1(state.title);
    chart::LabelPlacer labels(canvas, chart::reportLabelPanel(x, y, w, h, canvas.scaleY), chart::labelGap(canvas));
    // The title's whole height, its descenders' last row included, is kept clear of labels and bars.
    const QSize titleSize(canvas.textWidth(title), canvas.textInkHeight(title));
    const QPoint titleInside = labels.inside(titleAt.x(), titleAt.y(), titleSize.width(), titleSize.height());
    const QRect titleCell(titleInside, titleSize);
    labels.reserve(titleCell);
    const chart::ValueAxes axes = fit ? fit(state.axes, layout, titleCell) : state.axes;
    if (!chart::drawGridLines(canvas, layout, axes, fromLatin1(state.numberFormat), style, labels, scale))
        return false;
    canvas.textOut(titleInside.x(), titleInside.y(), title);
    return true;
}

// ---- the views' common part ---------------------------------------------------------------------

TfrxValueGridView::TfrxValueGridView(QString className) : TfrxCustomGraphicView(std::move(className)) {}

void TfrxValueGridView::setStudy(TMAPAStudy* value)
{
    study = value;
}

void TfrxValueGridView::setValueLimits(double xMin, double xMax, double yMin, double yMax)
{
    state.axes.xMin = xMin;
    state.axes.xMax = xMax;
    state.axes.yMin = yMin;
    state.axes.yMax = yMax;
}

void TfrxValueGridView::setScaleInterval(double xInterval, double yInterval)
{
    state.axes.xInterval = xInterval;
    state.axes.yInterval = yInterval;
}

void TfrxValueGridView::setNumberFormat(const QString& format)
{
    state.numberFormat = viewText(format, NumberFormatMax);
}

void TfrxValueGridView::setTitle(const QString& title)
{
    state.title = viewText(title, TitleMax);
}

void TfrxValueGridView::setPeriod(TViewPeriod period)
{
    state.period = period;
}

bool TfrxValueGridView::InRange(TDateTime t) const
{
    return state.inPeriod(periods, t);
}

void TfrxValueGridView::DrawGraph(TCanvas& canvas)
{
    paintInFrame(canvas);
}

void TfrxValueGridView::copyStudy(const std::vector<std::vector<std::string>>& channels)
{
    if (!study)
        return;
    readings.copyFrom(*study, channels);
    state.protocol = copyProtocol(*study);
    state.copyFrom(*study, readings.sampleCount);
}

void TfrxValueGridView::writeHead(TPersistWriter& w) const
{
    w.writeBool(meanVisible);
    readings.write(w);
    state.write(w);
}

void TfrxValueGridView::readHead(TPersistReader& r, int kinds)
{
    r.readBool(meanVisible);
    readings.read(r, kinds);
    state.read(r);
}

bool TfrxValueGridView::paintGrid(TCanvas& canvas, int x, int y, int w, int h, bool roundXStep,
                                  const std::function<QPoint(int)>& titleAt, double xLabelFactor,
                                  const TAxesFit& fit)
{
    periods = periodsOf(state.protocol);
    layout = reportPlotLayout(canvas, x, y, w, h);
    const QPoint at = titleAt(canvas.textWidth(fromLatin1(state.title)));
    return drawReportGrid(canvas, x, y, w, h, layout, state, roundXStep, at, scale, xLabelFactor, fit);
}
