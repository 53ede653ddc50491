/*
 * Builds the cosinor view: a scroll box whose horizontal row holds the series chart, which
 * stretches, and the fixed-width dial at its right. Both charts are made in setStudy, which must
 * run after construction because each chart reads the study and the row's layout. Each create
 * method returns at once if its chart already exists, so repeated calls add nothing. Both charts
 * draw the same three channels with the same colours, limits and scale, and updateView redraws the
 * pair.
 */
#include "app/study/frCosinor.h"

#include "charts/CosinorGraphic.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"
#include "platform/ui/FormTranslation.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTableWidget>

#include <array>

namespace {

// The channels of both charts with their colours: navy, maroon, teal.
struct CosinorSeries {
    const char* channel;
    TColor colour;
};
// Both create methods read this table, so a channel added here appears on the series chart and on
// the dial alike, in this order.
const CosinorSeries Series[3] = {{"PS", 0x800000}, {"PD", 0x000080}, {"FC", 0x808000}};

} // namespace

TFrameCosinor::TFrameCosinor(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameCosinor"));
    sbSeries = chartview::makeScrollBox(this, "sbSeries", true);
    auto* row = new QHBoxLayout(sbSeries->widget());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    zuvo::ui::translateComponent(this);
}

void TFrameCosinor::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameCosinorMAPAStudyObserver>(this));
    createSeriesGraphic();
    createCosinorGraphic();
}

void TFrameCosinor::createSeriesGraphic()
{
    if (seriesGraphic)
        return;
    seriesGraphic = new TSeriesGraphic(this);
    chartview::startSmallest(seriesGraphic);
    seriesGraphic->setObjectName(QStringLiteral("seriesGraphic"));
    seriesGraphic->setValueLimits(20, 200);
    seriesGraphic->setScaleInterval(1.0 / 48, 10); // 30 minutes
    seriesGraphic->setStudy(study);
    seriesGraphic->setMeanVisible(true);
    seriesGraphic->setCosVisible(true);
    for (const CosinorSeries& s : Series)
        seriesGraphic->AddSeries(s.channel, s.colour, true);
    seriesGraphic->setTitle(qtr("Ritmo circadiano"));
    seriesGraphic->setStyle(TSeriesGraphic::gsLine);
    // The series chart takes what the dial leaves.
    static_cast<QHBoxLayout*>(sbSeries->widget()->layout())->insertWidget(0, seriesGraphic, 1);
    // Only the series chart gets these handlers; the dial is given neither a double-click nor a
    // time-selection handler.
    seriesGraphic->onDblClick = [this](ChartPanel* sender) { graphicDblClick(sender); };
    seriesGraphic->OnSelectTime = [this](TSeriesGraphic* sender) { graphicSelectTime(sender); };
}

void TFrameCosinor::createCosinorGraphic()
{
    if (cosinorGraphic)
        return;
    cosinorGraphic = new TCosinorGraphic;
    // The width is read before startSmallest runs, so the fixed width set below is the one the
    // dial had when it was constructed.
    const int ownWidth = cosinorGraphic->width();
    chartview::startSmallest(cosinorGraphic);
    cosinorGraphic->setObjectName(QStringLiteral("cosinorGraphic"));
    cosinorGraphic->setValueLimits(20, 200);
    // Same scale as the series chart: 1/48 of a day is 30 minutes, so both charts use the same
    // time step.
    cosinorGraphic->setScaleInterval(1.0 / 48, 10);
    cosinorGraphic->setStudy(study);
    cosinorGraphic->setMeanVisible(true);
    for (const CosinorSeries& s : Series)
        cosinorGraphic->AddSeries(s.channel, s.colour, true);
    cosinorGraphic->setTitle(qtr("Ritmo circadiano"));
    // The dial keeps its own width at the right, over the whole height.
    cosinorGraphic->setFixedWidth(ownWidth);
    // A short window makes the dial smaller to keep the tables under it in sight; shorter still, the
    // box scrolls to them rather than cut them.
    cosinorGraphic->setDialFitsHeight(true);
    cosinorGraphic->setMinimumHeight(cosinorGraphic->minimumPanelHeight());
    // The series chart is inserted at index 0 and the dial is appended, so the dial ends up at the
    // right whichever is made first; with no stretch it keeps its fixed width while the chart's
    // stretch of 1 takes the rest.
    static_cast<QHBoxLayout*>(sbSeries->widget()->layout())->addWidget(cosinorGraphic);
}

void TFrameCosinor::updateView()
{
    chartview::redrawAll(std::array<ChartPanel*, 2>{seriesGraphic, cosinorGraphic});
}

void TFrameCosinor::graphicDblClick(ChartPanel* sender)
{
    chartview::toggleInteraction(sender);
}

void TFrameCosinor::graphicSelectTime(TSeriesGraphic*)
{
    // The same helper serves every chart view here, each passing its own study, selectedTime,
    // callback and itself as sender.
    chartview::copySelectedTime(study, selectedTime, OnSelectTime, this);
}
