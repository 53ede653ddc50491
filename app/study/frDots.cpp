/*
 * Builds the dispersion view: twelve scatter charts, one for each pair of channels in each period,
 * spread over four columns inside a scroll box. Each create method passes its row of Pairs to
 * createPair, which makes that pair's four charts and adds one to each period's column. After the
 * three calls, every column holds PS-PD, PS-FC and PD-FC from top to bottom. FrameResize runs at
 * the end of setStudy and on the resizes reported by whenResized; it does nothing until a chart
 * exists.
 */
#include "app/study/frDots.h"

#include "charts/DispersionGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct PairSetup {
    const char* xChannel;
    const char* yChannel;
    TColor colour;
    const char* title;   // before translation; the period follows after " - "
};

// In the order of the index's pair part: blue, blue, red.
const PairSetup Pairs[3] = {
    {"PS", "PD", 0xFF0000, "Presión Sistólica vs Presión Diastólica"},
    {"PS", "FC", 0xFF0000, "Presión Sistólica vs Frecuencia Cardíaca"},
    {"PD", "FC", 0x0000FF, "Presión Diastólica vs Frecuencia Cardíaca"},
};

} // namespace

TFrameDots::TFrameDots(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameDots"));
    sbSeries = chartview::makeScrollBox(this, "sbSeries", false);
    panels = chartview::makeColumns(sbSeries, "pnl_d");
    chartview::whenResized(this, sbSeries, [this] { FrameResize(); });
    periodNames = chartview::periodNames();
}

void TFrameDots::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameDotsMAPAStudyObserver>(this));
    createPSPDGraphics();
    createPSFCGraphics();
    createPDFCGraphics();
    FrameResize();
}

void TFrameDots::createPair(int pair)
{
    const PairSetup& setup = Pairs[pair];
    // period is 0 to 3 and chooses the column, the range and the name; for example, pair 1 and
    // period 2 fill graphics[6].
    for (int period = 0; period < 4; ++period) {
        TDispersionGraphic*& chart = graphics[static_cast<std::size_t>(pair * 4 + period)];
        if (chart)
            continue;
        chart = new TDispersionGraphic;
        chartview::startSmallest(chart);
        chart->setObjectName(QStringLiteral("dots%1%2_%3")
                                 .arg(QString::fromLatin1(setup.xChannel), QString::fromLatin1(setup.yChannel))
                                 .arg(period));
        chart->setValueLimits(30, 180);
        chart->setStudy(study);
        chart->setTimeLimits(40, 300); // the x channel's range
        chart->setNumberFormat(QStringLiteral("0"));
        chart->AddSeries(setup.xChannel, setup.yChannel, setup.colour, true);
        // period is cast straight to the range, so column k shows range value k.
        chart->setRange(static_cast<TDispersionGraphic::TGraphRange>(period));
        chart->setFixedHeight(300);
        // Below the charts already in the column, above the stretch that ends it.
        auto* stack = static_cast<QVBoxLayout*>(panels[static_cast<std::size_t>(period)]->layout());
        stack->insertWidget(stack->count() - 1, chart);
        chart->setTitle(qtr(setup.title) + QStringLiteral(" - ") + periodNames[static_cast<std::size_t>(period)]);
        chart->onDblClick = [this](ChartPanel* sender) { graphicDblClick(sender); };
    }
}

void TFrameDots::createPSPDGraphics()
{
    createPair(0);
}

void TFrameDots::createPSFCGraphics()
{
    createPair(1);
}

void TFrameDots::createPDFCGraphics()
{
    createPair(2);
}

void TFrameDots::updateView()
{
    chartview::redrawAll(graphics);
}

void TFrameDots::graphicDblClick(ChartPanel* sender)
{
    chartview::toggleInteraction(sender);
}

void TFrameDots::FrameResize()
{
    // graphics[0] is the first chart made, so a null here means setStudy has not run and there is
    // nothing to lay out.
    if (!graphics[0])
        return;
    const int height = sbSeries->viewport()->height();
    // Each column moves back to the top of the box before layOutColumns places the columns.
    for (QFrame* panel : panels)
        panel->move(panel->x(), 0);
    chartview::layOutColumns(sbSeries, panels, height);
    for (TDispersionGraphic* chart : graphics)
        if (chart)
            chart->setFixedHeight(height / 3);
}
