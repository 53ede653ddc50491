#include "charts/CosinorGraphic.h"

#include "charts/ChartMath.h"
#include "charts/ProtocolBlock.h"
#include "charts/ChartStudy.h"
#include "charts/StatDrawing.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The font height of a list as the class library gives it: the character height in pixels.
int listFontHeight(const QTableWidget* list)
{
    return QFontInfo(list->font()).pixelSize();
}

// A list view in report style showing results: fixed columns, one line per row, nothing to edit or
// select. It takes the class library's default control font, for which the column widths are made.
QTableWidget* makeReportList(QWidget* parent, const char* name, bool headers, bool border)
{
    auto* list = new QTableWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFont(TFont().toQFont(list));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setWordWrap(false);
    // Qt's cell margins are wider than the class library's: a text a few pixels too long is clipped
    // at the cell's edge rather than shortened to an ellipsis.
    list->setTextElideMode(Qt::ElideNone);
    list->setShowGrid(true);
    list->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(listFontHeight(list) + 2);
    list->horizontalHeader()->setVisible(headers);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setMinimumSectionSize(1);
    return list;
}

void setCell(QTableWidget* list, int row, int column, const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    list->setItem(row, column, item);
}

// The clock time at which the fitted curve peaks, "hh:nn"; "---" without a fit or a peak.
QString acrophaseClockText(const TMAPAAnalyzer::StatStruct& stat)
{
    const int minute = TMAPAAnalyzer::acrophaseMinute(stat);
    if (minute < 0)
        return QStringLiteral("---");
    return Format(QStringLiteral("%.2d:%.2d"),
                  {static_cast<long long>(minute / 60), static_cast<long long>(minute % 60)});
}

} // namespace

TCosinorGraphic::TCosinorGraphic() : ChartPanel(QSize(316 - 2 * Edge, 325), QSize(320, 350))
{
    const QSize box = paintBox()->size();

    resultsList = makeReportList(this, "resultsList", false, false);
    const int resultsWidth = box.width() - 30;
    resultsList->setGeometry((box.width() - resultsWidth - 1) / 2, box.height() + 40, resultsWidth,
                             8 * listFontHeight(resultsList) + 16);

    patternList = makeReportList(this, "patternList", true, true);
    patternList->setColumnCount(3);
    const int widths[3] = {90, 65, 55};
    const char* captions[3] = {"Patrón", "Rango", "Diag."};
    for (int c = 0; c < 3; ++c) {
        auto* header = new QTableWidgetItem(qtr(captions[c]));
        header->setTextAlignment((c == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        patternList->setHorizontalHeaderItem(c, header);
        patternList->setColumnWidth(c, widths[c]);
    }
    patternList->horizontalHeader()->setFixedHeight(listFontHeight(patternList) + 4);
    const int patternWidth = widths[0] + widths[1] + widths[2] + 4;
    patternList->setGeometry((box.width() - patternWidth) / 2, box.height() + resultsList->height() + 55,
                             patternWidth, 5 * listFontHeight(patternList) + 25);
}

// ---- configuration ------------------------------------------------------------------------------

void TCosinorGraphic::setStudy(TMAPAStudy* value)
{
    study = value;
    if (study)
        observeStudy(*study, true);
    setTimeLimits(startTime(), endTime());
    updateGraphic();
}

void TCosinorGraphic::AddSeries(const char* channel, TColor colour, bool visible)
{
    series.push_back({channel ? channel : "", colour, visible});
}

void TCosinorGraphic::setTimeLimits(TDateTime start, TDateTime end)
{
    timeStart = start;
    timeEnd = end;
}

void TCosinorGraphic::setValueLimits(double min, double max)
{
    valueMin = min;
    valueMax = max;
}

void TCosinorGraphic::setScaleInterval(double time, double value)
{
    timeInterval = time;
    valueInterval = value;
}

void TCosinorGraphic::setNumberFormat(const QString& format)
{
    numberFormat = format;
}

void TCosinorGraphic::setMeanVisible(bool visible)
{
    meanVisible = visible;
}

void TCosinorGraphic::setInteraction(TGraphInteraction value)
{
    interaction = value;
}

void TCosinorGraphic::setColor(TColor colour)
{
    if (colour == labelColour)
        return;
    labelColour = colour;
    updateGraphic();
}

void TCosinorGraphic::setSleepColor(TColor colour)
{
    if (writePeriodColour(study, &TMAPAStudy::sleepColor, colour))
        updateGraphic();
}

void TCosinorGraphic::setSpecialColor(TColor colour)
{
    if (writePeriodColour(study, &TMAPAStudy::specialColor, colour))
        updateGraphic();
}

TDateTime TCosinorGraphic::startTime() const
{
    return firstReadingTime(study);
}

TDateTime TCosinorGraphic::endTime() const
{
    return lastReadingTime(study);
}

// ---- selection ----------------------------------------------------------------------------------

void TCosinorGraphic::setSelectedTime(TDateTime t)
{
    if (!study)
        return;
    selectedTime = study->setSelectedTime(t);
    if (OnSelectTime)
        OnSelectTime(this);
}

// Only the horizontal position counts: the width of the dial square stands for the whole recording.
void TCosinorGraphic::paintBoxClick(QPoint p)
{
    if (!dialRect.containsStrictly(p.x(), p.y()))
        return;
    setSelectedTime(timeStart + (p.x() - dialRect.left) * (timeEnd - timeStart) / (dialRect.right - dialRect.left));
}

void TCosinorGraphic::keyDown(int virtualKey)
{
    // The study moves by position; the chart then takes the time it selected, as after a click.
    if (stepSelection(study, virtualKey))
        setSelectedTime(study->selectedTime);
}

// ---- drawing ------------------------------------------------------------------------------------

namespace {

// Panel rows, in pixels: the paint box starts 20 below the panel's top, the dial square 20 below the
// paint box's top and 30 more for the amplitude scale; the results table starts 23 under the dial and
// the pattern table 15 under the results. The dial shrinks to no less than SmallestDial when the panel
// is too short for its full width and the tables under it.
constexpr int DialTop = 20 + 20 + 30;
constexpr int ResultsGap = 23;
constexpr int PatternGap = 15;
constexpr int SmallestDial = 150;

} // namespace

int TCosinorGraphic::minimumPanelHeight() const
{
    return DialTop + SmallestDial + ResultsGap + resultsList->height() + PatternGap + patternList->height() + Edge + 3;
}

void TCosinorGraphic::layoutBitmap(int width, int height)
{
    // A square as wide as the bitmap allows; on a short panel smaller, so that the tables under it
    // stay in sight.
    if (!dialFitsHeight || !resultsList || !patternList) {
        dialRect = {20, 20, width - 20, width - 20};
        return;
    }
    const int panelHeight = height + 25;
    const int tables = ResultsGap + resultsList->height() + PatternGap + patternList->height() + Edge + 3;
    const int widest = width - 40;
    const int side = std::max(std::min(widest, panelHeight - DialTop - tables), std::min(widest, SmallestDial));
    const int left = 20 + (widest - side) / 2;
    dialRect = {left, 20, left + side, 20 + side};
    const int resultsTop = DialTop + side + ResultsGap;
    resultsList->move(resultsList->x(), resultsTop);
    patternList->move(patternList->x(), resultsTop + resultsList->height() + PatternGap);
}

void TCosinorGraphic::draw()
{
    if (!study || dialRect.isEmpty())
        return;
    {
        TCanvas canvas(bitmap());
        drawGrid(canvas);
        drawGraph(canvas);
    }
    drawTable();
}

// The dial sits 30 pixels lower than the stored square, leaving room for the amplitude scale.
chart::DialLayout TCosinorGraphic::dialLayout() const
{
    chart::DialLayout d;
    d.left = dialRect.left;
    d.top = dialRect.top + 30;
    d.right = dialRect.right;
    d.bottom = dialRect.bottom + 30;
    d.scaleLine = d.top - 30;
    d.scaleLabelTop = d.top - 45;
    return d;
}

void TCosinorGraphic::drawGrid(TCanvas& canvas)
{
    canvas.pen = TPen();
    canvas.brush = TBrush();
    canvas.fillRect(0, 0, bitmap().width(), bitmap().height());
    chart::drawCosinorDial(canvas, dialLayout(), {0, 0, bitmap().width(), bitmap().height()},
                           TProtocolBlock::fromStudy(*study),
                           {study->sleepColor, study->sleepColor}, {study->specialColor, study->specialColor});
}

void TCosinorGraphic::drawGraph(TCanvas& canvas)
{
    for (int i = 0; i < static_cast<int>(series.size()); ++i)
        if (series[i].visible)
            drawCurve(canvas, i);
}

void TCosinorGraphic::drawCurve(TCanvas& canvas, int index)
{
    // Only "PS", "PD" and "FC" carry a cosinor, and only when the readings fix one: the zeros of a
    // withheld fit would draw a mark at the centre.
    if (index > 2 || !study->completeAnalyzer)
        return;
    const TMAPAAnalyzer::StatStruct& stat = study->completeAnalyzer->stats[index];
    if (!stat.fitted)
        return;
    chart::drawCosinorVector(canvas, dialLayout(), stat.amplitude, stat.acrophase, series[index].colour, 11);
}

void TCosinorGraphic::drawTable()
{
    resultsList->clear();
    resultsList->setColumnCount(0);
    resultsList->setRowCount(0);
    patternList->clearContents();
    patternList->setRowCount(0);
    if (!study->completeAnalyzer)
        return;
    const TMAPAAnalyzer::StatStruct* stats = study->completeAnalyzer->stats;

    resultsList->setColumnCount(4);
    // The captions' column as wide as its longest caption in the interface language (55 pixels at
    // least), the values' 75 each; the table stays centred under the dial.
    const QString captions[6] = {qtr("MESOR:"),  qtr("Amplitud:"),  qtr("Acrofase:"),
                                 qtr("% Ritmo:"), qtr("% Variac.:"), qtr("% VRTA:")};
    const QFontMetrics metrics(resultsList->font());
    int captionWidth = 55;
    for (const QString& caption : captions)
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(caption) + 6);
    captionWidth = std::min(captionWidth, paintBox()->width() - 3 * 75 - 2);
    const int widths[4] = {captionWidth, 75, 75, 75};
    for (int c = 0; c < 4; ++c)
        resultsList->setColumnWidth(c, widths[c]);
    const int tableWidth = std::max(paintBox()->width() - 30, captionWidth + 3 * 75 + 2);
    resultsList->setGeometry((paintBox()->width() - tableWidth - 1) / 2, resultsList->y(), tableWidth,
                             resultsList->height());
    resultsList->setRowCount(7);
    const auto row = [&](int r, const QString& caption, int columns, const std::function<QString(int)>& text) {
        setCell(resultsList, r, 0, caption, Qt::AlignRight);
        for (int c = 0; c < columns; ++c)
            setCell(resultsList, r, c + 1, text(c), Qt::AlignRight);
    };
    const QString heads[3] = {qtr("PAS:   "), qtr("PAD:   "), qtr("FC:   ")};
    row(0, QString(), 3, [&](int c) { return heads[c]; });
    // A curve the readings do not fix shows no figures.
    const QString none = QStringLiteral("---");
    row(1, captions[0], 3, [&](int c) {
        return stats[c].fitted ? Format(QStringLiteral("%5.2f (\u00B1%3.1f)"), {stats[c].mesor, stats[c].mesorConfidence})
                               : none;
    });
    row(2, captions[1], 3,
        [&](int c) { return stats[c].fitted ? Format(QStringLiteral("%5.2f"), {stats[c].amplitude}) : none; });
    row(3, captions[2], 3,
        [&](int c) { return acrophaseClockText(stats[c]); });
    row(4, captions[3], 3,
        [&](int c) { return stats[c].fitted ? Format(QStringLiteral("%4.2f"), {stats[c].rhythmPercent}) : none; });
    // No heart-rate cell: the variation and the nocturnal fall are pressure indices.
    row(5, captions[4], 2, [&](int c) {
        return stats[c].hasVariation ? Format(QStringLiteral("%4.2f"), {stats[c].variationPercent}) : none;
    });
    // A period without awake or asleep readings has no fall: no figure, and no pattern marked below.
    row(6, captions[5], 2, [&](int c) {
        return stats[c].hasFall ? Format(QStringLiteral("%4.2f"), {stats[c].fallPercent}) : none;
    });

    struct Pattern {
        const char* name;
        const char* range;
    };
    static const Pattern patterns[4] = {
        {"Riser", "< 0%"}, {"Non-Dipper", "0% - 10%"}, {"Dipper", "10% - 20%"}, {"Dipper extremo", "> 20%"}};
    patternList->setRowCount(4);
    const int marked = static_cast<int>(TMAPAAnalyzer::dippingClass(stats[0]));
    for (int r = 0; r < 4; ++r) {
        setCell(patternList, r, 0, qtr(patterns[r].name), Qt::AlignLeft);
        setCell(patternList, r, 1, QString::fromUtf8(patterns[r].range), Qt::AlignLeft);
        setCell(patternList, r, 2, r == marked ? QStringLiteral("X") : QStringLiteral("-"), Qt::AlignHCenter);
    }
}
