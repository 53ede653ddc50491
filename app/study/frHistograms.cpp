#include "app/study/frHistograms.h"

#include "charts/HistoGraphic.h"
#include "charts/ProtocolBlock.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct ChannelSetup {
    const char* channel;
    const char* title;   // before translation
    // The protocol limits shown as markers on the awake and asleep charts; null: no marker.
    const std::string& (TMAPAStudy::*awakeLimit)() const;
    const std::string& (TMAPAStudy::*asleepLimit)() const;
    bool feminine;       // the title's noun, with which the period's name agrees
};

// In the order of the index's channel part.
const ChannelSetup Channels[6] = {
    {"PS", "Presión arterial sistólica", &TMAPAStudy::getAwakePS, &TMAPAStudy::getAsleepPS, true},
    {"PD", "Presión arterial diastólica", &TMAPAStudy::getAwakePD, &TMAPAStudy::getAsleepPD, true},
    {"FC", "Frecuencia Cardíaca", nullptr, nullptr, true},
    {"PAM", "Presión arterial media", nullptr, nullptr, true},
    {"PP", "Presión de Pulso", nullptr, nullptr, true},
    {"DP", "Doble Producto", nullptr, nullptr, false},
};

constexpr int ChartHeight = 200;

} // namespace

TFrameHistograms::TFrameHistograms(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameHistograms"));
    sbSeries = chartview::makeScrollBox(this, "sbSeries", false);
    panels = chartview::makeColumns(sbSeries, "pnl");
    periodNames = chartview::periodNames();
    chartview::whenResized(this, sbSeries, [this] { FrameResize(); });
}

void TFrameHistograms::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameHistogramsMAPAStudyObserver>(this));
    // Each chart goes on top of its column: made from the bottom, the systolic ends on top.
    createHistogramsDP();
    createHistogramsPP();
    createHistogramsPAM();
    createHistogramsFC();
    createHistogramsPD();
    createHistogramsPS();
    FrameResize();
}

void TFrameHistograms::createChannel(int channel)
{
    const ChannelSetup& setup = Channels[channel];
    const auto chartAt = [this, channel](int period) -> THistoGraphic*& {
        return graphics[static_cast<std::size_t>(channel * 4 + period)];
    };
    const std::array<QString, 4> names = chartview::periodNames(setup.feminine);
    for (int period = 0; period < 4; ++period) {
        THistoGraphic*& chart = chartAt(period);
        if (chart)
            continue;
        chart = new THistoGraphic;
        chartview::startSmallest(chart);
        chart->setObjectName(QStringLiteral("histo%1_%2").arg(QString::fromLatin1(setup.channel)).arg(period));
        chart->setStudy(study);
        chart->AddSeries(setup.channel, 0xFF0000, true);
        chart->setFixedHeight(ChartHeight);
        static_cast<QVBoxLayout*>(panels[static_cast<std::size_t>(period)]->layout())->insertWidget(0, chart);
        chart->setTitle(qtr(setup.title) + QLatin1Char(' ') + names[static_cast<std::size_t>(period)]);
        chart->setRange(static_cast<THistoGraphic::TGraphRange>(period));
        chart->onDblClick = [this](ChartPanel* sender) { graphicDblClick(sender); };
    }
    setLimitMarkers(channel);
}

void TFrameHistograms::setLimitMarkers(int channel)
{
    const ChannelSetup& setup = Channels[channel];
    const auto chartAt = [this, channel](int period) {
        return graphics[static_cast<std::size_t>(channel * 4 + period)];
    };
    // Read at every redraw, so that a change of the study's limits shows at once. A limit text
    // without a number reads as 0, which shows no marker.
    const TMAPAStudy* s = study;
    if (setup.awakeLimit && chartAt(grAwake))
        chartAt(grAwake)->setMeanSource([s, limit = setup.awakeLimit] { return readLimit((s->*limit)()); });
    if (setup.asleepLimit && chartAt(grAsleep))
        chartAt(grAsleep)->setMeanSource([s, limit = setup.asleepLimit] { return readLimit((s->*limit)()); });
}

void TFrameHistograms::createHistogramsPS()
{
    createChannel(0);
}

void TFrameHistograms::createHistogramsPD()
{
    createChannel(1);
}

void TFrameHistograms::createHistogramsFC()
{
    createChannel(2);
}

void TFrameHistograms::createHistogramsPAM()
{
    createChannel(3);
}

void TFrameHistograms::createHistogramsPP()
{
    createChannel(4);
}

void TFrameHistograms::createHistogramsDP()
{
    createChannel(5);
}

void TFrameHistograms::updateView()
{
    chartview::redrawAll(graphics);
}

void TFrameHistograms::graphicDblClick(ChartPanel* sender)
{
    chartview::toggleInteraction(sender);
}

void TFrameHistograms::FrameResize()
{
    if (!graphics[0])
        return;
    // Six charts of fixed height and a small margin: taller than the box, so it scrolls.
    chartview::layOutColumns(sbSeries, panels, 6 * graphics[0]->height() + 6);
}
