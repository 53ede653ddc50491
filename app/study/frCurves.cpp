/*
 * Builds the curves view: six time-series charts, one per channel, stacked top to bottom in a
 * scroll box whose layout ends in a stretch. createCurve makes each chart from one row of the
 * Curves table, and each named create method passes its row index. setStudy calls them in table
 * order, so the stack order matches the order of curves. Every chart forwards double-clicks and
 * time selections to the chartview helpers, and updateView redraws all six.
 */
#include "app/study/frCurves.h"

#include "app/study/ChartViewSupport.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"
#include "platform/ui/FormTranslation.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct CurveSetup {
    const char* channel;
    double valueMin;
    double valueMax;
    bool meanVisible;
    const char* title; // translated
};

// In the order of TFrameCurves::curves. The double product runs in the thousands, the pulse pressure
// from 0.
const CurveSetup Curves[6] = {
    {"PS", 40, 200, true, "Presión arterial sistólica"},
    {"PD", 40, 200, true, "Presión arterial diastólica"},
    {"FC", 40, 200, false, "Frecuencia Cardíaca"},
    {"PAM", 40, 200, false, "Presión arterial media"},
    {"PP", 0, 160, false, "Presión de pulso"},
    {"DP", 0.4, 20000, false, "Doble producto"},
};

} // namespace

TFrameCurves::TFrameCurves(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameCurves"));
    sbSeries = chartview::makeScrollBox(this, "sbSeries", true);
    auto* stack = new QVBoxLayout(sbSeries->widget());
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The stretch stays last, so the charts inserted before it pack at the top and any spare
    // height stays empty below them.
    stack->addStretch();
    zuvo::ui::translateComponent(this);
}

void TFrameCurves::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameCurvesMAPAStudyObserver>(this));
    createCurvePS();
    createCurvePD();
    createCurveFC();
    createCurvePAM();
    createCurvePP();
    createCurveDP();
}

void TFrameCurves::createCurve(int index)
{
    // The reference writes the new chart straight into its slot in curves; a filled slot makes the
    // call return, so each chart is made at most once.
    TSeriesGraphic*& chart = curves[static_cast<std::size_t>(index)];
    if (chart)
        return;
    const CurveSetup& setup = Curves[index];
    chart = new TSeriesGraphic(this);
    chartview::startSmallest(chart);
    chart->setObjectName(QStringLiteral("curve") + QString::fromLatin1(setup.channel));
    chart->setValueLimits(setup.valueMin, setup.valueMax);
    chart->setScaleInterval(1.0 / 48, 10); // 30 minutes
    chart->setStudy(study);
    if (setup.meanVisible)
        chart->setMeanVisible(true);
    chart->AddSeries(setup.channel, 0xFF0000, true);
    chart->setTitle(qtr(setup.title));
    chart->setStyle(TSeriesGraphic::gsLine);
    // Six charts at 200 pixels each need 1200 pixels of stack height, more than a short window
    // shows.
    chart->setFixedHeight(200);
    // Above the stretch that ends the stack.
    auto* stack = static_cast<QVBoxLayout*>(sbSeries->widget()->layout());
    // count() - 1 is the stretch's index, so each chart lands after the ones before it: the first
    // goes to index 0 of one item, the third to index 2 of three.
    stack->insertWidget(stack->count() - 1, chart);
    chart->onDblClick = [this](ChartPanel* sender) { graphicDblClick(sender); };
    chart->OnSelectTime = [this](TSeriesGraphic* sender) { graphicSelectTime(sender); };
}

void TFrameCurves::createCurvePS()
{
    createCurve(0);
}

void TFrameCurves::createCurvePD()
{
    createCurve(1);
}

void TFrameCurves::createCurveFC()
{
    createCurve(2);
}

void TFrameCurves::createCurvePAM()
{
    createCurve(3);
}

void TFrameCurves::createCurvePP()
{
    createCurve(4);
}

void TFrameCurves::createCurveDP()
{
    createCurve(5);
}

void TFrameCurves::updateView()
{
    chartview::redrawAll(curves);
}

void TFrameCurves::graphicDblClick(ChartPanel* sender)
{
    chartview::toggleInteraction(sender);
}

void TFrameCurves::graphicSelectTime(TSeriesGraphic*)
{
    chartview::copySelectedTime(study, selectedTime, OnSelectTime, this);
}
