// The chart views of the study window on a small study built here: the charts each view makes and
// how it configures them, the trend chart's menu, the column layouts, redraws and trace lines.
#include "app/study/frCosinor.h"
#include "app/study/frCurves.h"
#include "app/study/frDots.h"
#include "app/study/frGraphs.h"
#include "app/study/frHistograms.h"
#include "charts/CosinorGraphic.h"
#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "charts/MAPAGraphic.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/Text.h"
#include "platform/core/I18n.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "platform/draw/Fonts.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/core/TraceFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QToolTip>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using zuvo::test::Reading;
using zuvo::test::readingTime;
using zuvo::test::TraceSince;

// A day of hourly readings from 10:00 to 09:00 the next morning, lower while asleep.
std::vector<Reading> dayRows()
{
    std::vector<Reading> rows;
    for (int k = 0; k < 24; ++k) {
        const int hour = (10 + k) % 24;
        const bool asleep = hour >= 23 || hour < 7;
        rows.push_back({k < 14 ? 0 : 1, hour, 0, (asleep ? 112 : 138) + k % 5, (asleep ? 66 : 88) + k % 3,
                        (asleep ? 58 : 76) + k % 4});
    }
    return rows;
}

// The day asleep from 23:00 to 07:00, a special period from 14:00 to 16:00, awake limits 135/85 and
// asleep limits 120/70.
struct Study : zuvo::test::ComputedStudy {
    Study() : ComputedStudy(dayRows(), "23:00", "07:00", "14:00", "16:00") {}
    bool rejected(int i) const { return signal->getValue(SignalChannel::Rejected, i) != 0; }
};

// Marks every chart's bitmap so that a test sees which charts drew since.
const QColor Unpainted(0x12, 0x34, 0x56);
void markUnpainted(const std::vector<ChartPanel*>& charts)
{
    for (ChartPanel* chart : charts)
        chart->bitmap().fill(Unpainted);
}
bool drewSinceMarked(const ChartPanel* chart)
{
    QImage marked(chart->bitmap().size(), chart->bitmap().format());
    marked.fill(Unpainted);
    return chart->bitmap() != marked;
}

template <class Chart, std::size_t N>
std::vector<ChartPanel*> panelsOf(const std::array<Chart*, N>& charts)
{
    return std::vector<ChartPanel*>(charts.begin(), charts.end());
}

// Lays a frame out at a size with its scroll box's client area at that size as well.
void showAt(QWidget& frame, int width, int height)
{
    frame.resize(width, height);
    frame.show();
    QApplication::processEvents();
}

QStringList menuItemNames(const QMenu& menu)
{
    QStringList names;
    for (const QAction* item : menu.actions())
        names << (item->menu() ? item->menu()->objectName() : item->objectName());
    return names;
}

} // namespace

// ---- every view ---------------------------------------------------------------------------------

TEST(ChartViews, ChartsAreMadeBySetStudyAndRedrawnByUpdateAndByDataChanges)
{
    Study s;
    TFrameGraphs graphs;
    TFrameCurves curves;
    TFrameCosinor cosinor;
    TFrameDots dots;
    TFrameHistograms histograms;
    // Nothing is made before the study comes, and updates before it do nothing.
    EXPECT_EQ(graphs.graphic, nullptr);
    EXPECT_EQ(cosinor.seriesGraphic, nullptr);
    EXPECT_EQ(dots.graphics[0], nullptr);
    histograms.updateView();
    dots.FrameResize();

    graphs.setStudy(&s.study);
    curves.setStudy(&s.study);
    cosinor.setStudy(&s.study);
    dots.setStudy(&s.study);
    histograms.setStudy(&s.study);

    struct View {
        const char* name;
        QWidget* frame;
        std::function<void()> update;
        std::vector<ChartPanel*> charts;
    };
    const std::vector<View> views = {
        {"graphics", &graphs, [&] { graphs.updateView(); }, {graphs.graphic}},
        {"curves", &curves, [&] { curves.updateView(); }, panelsOf(curves.curves)},
        {"cosinor", &cosinor, [&] { cosinor.updateView(); }, {cosinor.seriesGraphic, cosinor.cosinorGraphic}},
        {"dispersion", &dots, [&] { dots.updateView(); }, panelsOf(dots.graphics)},
        {"histograms", &histograms, [&] { histograms.updateView(); }, panelsOf(histograms.graphics)},
    };
    std::vector<ChartPanel*> all;
    for (const View& view : views) {
        showAt(*view.frame, 800, 600);
        for (ChartPanel* chart : view.charts) {
            ASSERT_NE(chart, nullptr) << view.name;
            EXPECT_EQ(chart->window(), view.frame)
                << view.name << " " << chart->objectName().toStdString();
            all.push_back(chart);
        }
        markUnpainted(view.charts);
        view.update();
        for (ChartPanel* chart : view.charts)
            EXPECT_TRUE(drewSinceMarked(chart)) << view.name << " " << chart->objectName().toStdString();
    }

    // A data change reaches every chart of every view.
    markUnpainted(all);
    s.study.notifyDataChanged();
    for (ChartPanel* chart : all)
        EXPECT_TRUE(drewSinceMarked(chart)) << chart->objectName().toStdString();

    // A view out of sight leaves its charts' pictures as they are until it is shown again; they then
    // show the study as it is.
    curves.hide();
    markUnpainted(all);
    s.study.notifyDataChanged();
    s.study.setSelectedTime(readingTime(0, 15, 0));
    curves.updateView();
    for (ChartPanel* chart : all)
        EXPECT_EQ(drewSinceMarked(chart), chart->window() != &curves) << chart->objectName().toStdString();
    curves.show();
    QApplication::processEvents();
    for (ChartPanel* chart : curves.curves)
        EXPECT_TRUE(drewSinceMarked(chart)) << chart->objectName().toStdString();

    // A second setStudy makes no second set of charts.
    TMAPAGraphic* const graphic = graphs.graphic;
    THistoGraphic* const histogram = histograms.graphics[5];
    graphs.setStudy(&s.study);
    histograms.setStudy(&s.study);
    EXPECT_EQ(graphs.graphic, graphic);
    EXPECT_EQ(histograms.graphics[5], histogram);
}

TEST(ChartViews, ASelectionOnATimeSeriesChartIsCopiedAndReported)
{
    Study s;
    TFrameGraphs graphs;
    TFrameCurves curves;
    TFrameCosinor cosinor;
    graphs.setStudy(&s.study);
    curves.setStudy(&s.study);
    cosinor.setStudy(&s.study);

    struct View {
        QObject* frame;
        TSeriesGraphic* chart;
        std::function<void(std::function<void(QObject*)>)> listen;
        std::function<TDateTime()> selectedTime;
    };
    const View views[] = {
        {&graphs, graphs.graphic, [&](auto fn) { graphs.OnSelectTime = fn; }, [&] { return graphs.selectedTime; }},
        {&curves, curves.curves[4], [&](auto fn) { curves.OnSelectTime = fn; }, [&] { return curves.selectedTime; }},
        {&cosinor, cosinor.seriesGraphic, [&](auto fn) { cosinor.OnSelectTime = fn; },
         [&] { return cosinor.selectedTime; }},
    };
    int hour = 11;
    for (const View& view : views) {
        // Unassigned, only the copy is made.
        view.chart->setSelectedTime(readingTime(0, hour, 0) - 0.001);
        EXPECT_DOUBLE_EQ(view.selectedTime(), readingTime(0, hour, 0)) << view.frame->objectName().toStdString();
        QObject* sender = nullptr;
        view.listen([&](QObject* from) { sender = from; });
        view.chart->setSelectedTime(readingTime(0, hour + 1, 0));
        EXPECT_EQ(sender, view.frame);
        EXPECT_DOUBLE_EQ(view.selectedTime(), readingTime(0, hour + 1, 0));
        hour += 2;
    }
}

// ---- graphs -------------------------------------------------------------------------------------

TEST(GraphsView, TrendChartAndMenuAreSetUp)
{
    Study s;
    TFrameGraphs frame;
    frame.setStudy(&s.study);
    TMAPAGraphic* graphic = frame.graphic;
    EXPECT_EQ(graphic->title(), "ZUVO");
    EXPECT_EQ(graphic->getViewStyle(), mvBand);
    EXPECT_EQ(graphic->parentWidget(), frame.panelSeries->widget());
    // The button lies over the chart.
    const QObjectList stacked = frame.panelSeries->widget()->children();
    EXPECT_GT(stacked.indexOf(frame.BitBtn1), stacked.indexOf(graphic));
    EXPECT_EQ(frame.BitBtn1->text(), "Tipo de gráfica");

    EXPECT_EQ(menuItemNames(*frame.pmMAPA),
              QStringList({"Rechazar1", "N1", "Distancias1", "Bastones1", "HipoHiper1", "Degrade1", "Siguiente1",
                           "N2", "ColorNocturno1"}));
    QStringList captions;
    for (const QAction* item : frame.pmMAPA->actions())
        captions << item->text();
    EXPECT_EQ(captions, QStringList({"Rechazar", "", "Distancias", "Bastones", "Hipo/Hiper", "Degrade", "Siguiente",
                                     "", "Colores"}));
    EXPECT_EQ(frame.ColorNocturno1->actions(), QList<QAction*>({frame.PerodoNocturno1, frame.PerodoEspecial1}));
    EXPECT_EQ(frame.PerodoNocturno1->text(), "Período Nocturno");
    EXPECT_EQ(frame.PerodoEspecial1->text(), "Período Especial");
    // The keys act while the focus is in the view, so the table's own F3 does not clash.
    EXPECT_EQ(frame.acReject->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(frame.acNext->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(frame.acReject->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(frame.actions().contains(frame.acNext));

    // A right click on the chart opens the menu.
    showAt(frame, 600, 300);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 30));
    QApplication::sendEvent(graphic->paintBox(), &click);
    EXPECT_TRUE(frame.pmMAPA->isVisible());
    frame.pmMAPA->hide();
}

TEST(GraphsView, StyleMenuSwitchesTheTrendChartAndTraces)
{
    Study s;
    TFrameGraphs frame;
    frame.setStudy(&s.study);
    EXPECT_TRUE(frame.Distancias1->isChecked());

    struct Case {
        QAction* item;
        TMAPAViewStyle style;
        const char* trace;
    };
    const Case cases[] = {
        {frame.HipoHiper1, mvZones, "Click frGraphs.Hipo/Hiper"},
        {frame.Bastones1, mvSticks, "Click frGraphs.Bastones"},
        {frame.Degrade1, mvGradientZones, "Click frGraphs.Degrade"},
        {frame.Degrade1, mvGradientZones, "Click frGraphs.Degrade"}, // choosing the checked one keeps it
        {frame.Distancias1, mvBand, "Click frGraphs.Distancias"},
    };
    QAction* const items[] = {frame.Distancias1, frame.Bastones1, frame.HipoHiper1, frame.Degrade1};
    for (const Case& c : cases) {
        TraceSince trace;
        c.item->trigger();
        EXPECT_EQ(frame.graphic->getViewStyle(), c.style) << c.trace;
        EXPECT_EQ(trace.written(), QStringList({c.trace}));
        for (QAction* item : items)
            EXPECT_EQ(item->isChecked(), item == c.item) << c.trace << " " << item->objectName().toStdString();
    }
}

TEST(GraphsView, NextStyleCyclesAndComesBackToTheBand)
{
    Study s;
    TFrameGraphs frame;
    frame.setStudy(&s.study);
    const TMAPAViewStyle cycle[] = {mvSticks, mvZones, mvGradientZones, mvBand};
    const char* const traces[] = {"Click frGraphs.Bastones", "Click frGraphs.Hipo/Hiper", "Click frGraphs.Degrade",
                                  "Click frGraphs.Distancias"};
    for (int i = 0; i < 4; ++i) {
        TraceSince trace;
        // F10, the menu item and the button all run the same command.
        if (i == 1)
            frame.Siguiente1->trigger();
        else if (i == 2)
            frame.BitBtn1->click();
        else
            frame.acNext->trigger();
        EXPECT_EQ(frame.graphic->getViewStyle(), cycle[i]) << i;
        EXPECT_EQ(trace.written(), QStringList({"Click frGraphs.Siguiente", traces[i]}));
        EXPECT_TRUE(frame.actions().contains(frame.acNext));
    }

    // Without a chart no style is checked: only the trace line.
    TFrameGraphs empty;
    TraceSince trace;
    empty.acNext->trigger();
    EXPECT_EQ(trace.written(), QStringList({"Click frGraphs.Siguiente"}));
}

TEST(GraphsView, RejectTogglesTheSelectedReadingForEveryView)
{
    Study s;
    TFrameGraphs graphs;
    TFrameHistograms histograms;
    graphs.setStudy(&s.study);
    histograms.setStudy(&s.study);
    showAt(histograms, 800, 600);
    s.study.setSelectedTime(readingTime(0, 12, 0));
    histograms.graphics[0]->updateGraphic();
    const int validBefore = histograms.graphics[0]->getPercentBase();
    const bool modifiedBefore = s.study.modified;

    TraceSince trace;
    graphs.acReject->trigger(); // F3
    EXPECT_TRUE(s.rejected(2));
    EXPECT_EQ(graphs.Rechazar1->text(), "Aceptar");
    // The study told every view: the complete histogram no longer counts the reading.
    EXPECT_EQ(histograms.graphics[0]->getPercentBase(), validBefore - 1);
    EXPECT_EQ(s.study.modified, modifiedBefore);

    graphs.Rechazar1->trigger();
    EXPECT_FALSE(s.rejected(2));
    EXPECT_EQ(graphs.Rechazar1->text(), "Rechazar");
    // Each line names the command carried out.
    EXPECT_EQ(trace.written(), QStringList({"Click en frGraph: Rechazar", "Click en frGraph: Aceptar"}));
}

TEST(GraphsView, PeriodColoursGoToTheStudyAlsoAfterCancelTheLineIsWritten)
{
    Study s;
    TFrameGraphs graphs;
    TFrameCurves curves;
    graphs.setStudy(&s.study);
    curves.setStudy(&s.study);
    zuvo::test::ScriptedChoosers choosers;
    const TColor special = s.study.specialColor;

    TraceSince trace;
    choosers.answerColour(QColor(0x20, 0x40, 0x80));
    graphs.PerodoNocturno1->trigger();
    EXPECT_EQ(s.study.sleepColor, fromQColor(QColor(0x20, 0x40, 0x80)));
    EXPECT_EQ(s.study.specialColor, special);

    choosers.answerColour(std::nullopt);
    graphs.PerodoEspecial1->trigger();
    EXPECT_EQ(s.study.specialColor, special);
    choosers.answerColour(QColor(Qt::yellow));
    graphs.PerodoEspecial1->trigger();
    EXPECT_EQ(s.study.specialColor, fromQColor(QColor(Qt::yellow)));
    EXPECT_EQ(choosers.calls().size(), 3);
    // The dialog opens with the last colour chosen in the view.
    EXPECT_EQ(graphs.ColorDialog1Color, QColor(Qt::yellow));

    EXPECT_EQ(trace.written(), QStringList({"Click frGraphs.Colores -> Período Nocturno",
                                          "Click frGraphs.Colores -> Período Especial",
                                          "Click frGraphs.Colores -> Período Especial"}));
}

// ---- curves and cosinor -------------------------------------------------------------------------

TEST(CurvesView, OneChartPerChannelStackedFromTheTop)
{
    Study s;
    TFrameCurves frame;
    frame.setStudy(&s.study);
    showAt(frame, 700, 500);
    const struct {
        const char* channel;
        const char* title;
    } expected[6] = {
        {"PS", "Presión arterial sistólica"}, {"PD", "Presión arterial diastólica"},
        {"FC", "Frecuencia Cardíaca"},        {"PAM", "Presión arterial media"},
        {"PP", "Presión de pulso"},           {"DP", "Doble producto"},
    };
    for (int i = 0; i < 6; ++i) {
        const TSeriesGraphic* chart = frame.curves[static_cast<std::size_t>(i)];
        ASSERT_EQ(chart->getSeries().size(), 1U);
        EXPECT_STREQ(chart->getSeries()[0].name, expected[i].channel);
        EXPECT_EQ(chart->getSeries()[0].colour, 0xFF0000);
        EXPECT_EQ(chart->title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(chart->getStudy(), &s.study);
        EXPECT_EQ(chart->geometry(), QRect(0, 200 * i, frame.sbSeries->viewport()->width(), 200)) << i;
    }
    // Six charts of 200 do not fit in 500: the box scrolls.
    EXPECT_GT(frame.sbSeries->verticalScrollBar()->maximum(), 0);
}

TEST(CosinorView, SeriesChartFillsWhatTheDialLeaves)
{
    Study s;
    TFrameCosinor frame;
    frame.setStudy(&s.study);
    // High enough for the tables under the dial: the box does not scroll.
    showAt(frame, 900, 600);
    const TSeriesGraphic* series = frame.seriesGraphic;
    const TCosinorGraphic* dial = frame.cosinorGraphic;
    const TColor colours[3] = {0x800000, 0x000080, 0x808000};
    const char* const channels[3] = {"PS", "PD", "FC"};
    ASSERT_EQ(series->getSeries().size(), 3U);
    ASSERT_EQ(dial->getSeries().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(series->getSeries()[i].name, channels[i]);
        EXPECT_EQ(series->getSeries()[i].colour, colours[i]);
        EXPECT_EQ(dial->getSeries()[i].channel, channels[i]);
        EXPECT_EQ(dial->getSeries()[i].colour, colours[i]);
    }
    EXPECT_EQ(series->title(), "Ritmo circadiano");
    EXPECT_EQ(dial->title(), "Ritmo circadiano");
    EXPECT_EQ(dial->geometry(), QRect(580, 0, 320, 600));
    EXPECT_EQ(series->geometry(), QRect(0, 0, 580, 600));
    EXPECT_EQ(dial->getDialRect(), (chart::Rect{20, 20, 292, 292}));
    EXPECT_EQ(dial->getResultsList()->rowCount(), 7);
    // Only the series chart answers a double click.
    EXPECT_TRUE(series->onDblClick);
    EXPECT_FALSE(dial->onDblClick);
    EXPECT_FALSE(dial->OnSelectTime);
}

// The tables under the dial stay whole however short the window: the dial is at least as high as its
// tables reach and the box scrolls to them; a window tall enough shows everything without scrolling.
TEST(CosinorView, TablesUnderTheDialAreNeverCutAtTheBottom)
{
    zuvo::i18n::initialize(zuvo::test::localeDir());
    for (const char* language : {"es", "en", "it", "pt"}) {
        zuvo::i18n::useLanguage(language);
        Study s;
        TFrameCosinor frame;
        frame.setStudy(&s.study);
        showAt(frame, 1100, 350);
        const TCosinorGraphic* dial = frame.cosinorGraphic;
        const int tablesBottom = dial->getPatternList()->geometry().bottom() + 1;
        EXPECT_GT(tablesBottom, 350);
        EXPECT_GE(dial->height(), tablesBottom) << language;
        EXPECT_EQ(dial->width(), 320);
        // Scrolled to the end, the pattern table's last line is in sight.
        QScrollBar* scroll = frame.sbSeries->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        QApplication::processEvents();
        const QRect shown(QPoint(0, scroll->value()), frame.sbSeries->viewport()->size());
        EXPECT_TRUE(shown.contains(dial->getPatternList()->geometry().translated(dial->pos())))
            << language;
        zuvo::test::keepPicture(&frame, QStringLiteral("cosinor-%1").arg(language));

        showAt(frame, 1100, 800);
        EXPECT_EQ(scroll->maximum(), 0) << language;
        EXPECT_EQ(dial->height(), 800) << language;
    }
    zuvo::i18n::useLanguage("es");
}

// ---- dots and histograms ------------------------------------------------------------------------

// A 1024 x 768 window leaves the view about 450 pixels: the dial shrinks so that the rhythm rows and
// the dipping table under it stay in sight without scrolling.
TEST(CosinorView, AShortViewShrinksTheDialToKeepItsTablesInSight)
{
    Study s;
    TFrameCosinor frame;
    frame.setStudy(&s.study);
    showAt(frame, 1000, 450);
    const TCosinorGraphic* dial = frame.cosinorGraphic;
    EXPECT_EQ(frame.sbSeries->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(dial->getPatternList()->geometry().bottom() + 1, dial->height());
    const chart::Rect square = dial->getDialRect();
    EXPECT_LT(square.right - square.left, 272);
    EXPECT_GE(square.right - square.left, 150);
    // Centred in the panel, with the tables right under it and its scale: 20 to the paint box, 30 to
    // the dial.
    EXPECT_NEAR(square.left + square.right, dial->paintBox()->width(), 1);
    EXPECT_GT(dial->getResultsList()->y(), 20 + 30 + square.bottom);
}

TEST(DotsView, PairsInFourPeriodColumns)
{
    Study s;
    TFrameDots frame;
    frame.setStudy(&s.study);
    const struct {
        const char *x, *y;
        TColor colour;
        const char* prefix;
    } pairs[3] = {
        {"PS", "PD", 0xFF0000, "Presión Sistólica vs Presión Diastólica - "},
        {"PS", "FC", 0xFF0000, "Presión Sistólica vs Frecuencia Cardíaca - "},
        {"PD", "FC", 0x0000FF, "Presión Diastólica vs Frecuencia Cardíaca - "},
    };
    const char* const periods[4] = {"Completo", "despierto", "dormido", "intervalo especial"};
    for (int pair = 0; pair < 3; ++pair) {
        for (int period = 0; period < 4; ++period) {
            const TDispersionGraphic* chart = frame.graphics[static_cast<std::size_t>(pair * 4 + period)];
            SCOPED_TRACE(chart->objectName().toStdString());
            ASSERT_EQ(chart->getSeries().size(), 1U);
            EXPECT_EQ(chart->getSeries()[0].xChannel, pairs[pair].x);
            EXPECT_EQ(chart->getSeries()[0].yChannel, pairs[pair].y);
            EXPECT_EQ(chart->getSeries()[0].colour, pairs[pair].colour);
            EXPECT_EQ(chart->getRange(), period);
            EXPECT_EQ(chart->title(), QString::fromUtf8(pairs[pair].prefix) + QString::fromUtf8(periods[period]));
            EXPECT_EQ(chart->parentWidget(), frame.panels[static_cast<std::size_t>(period)]);
            const chart::ValueAxes axes = chart->getAxes();
            EXPECT_EQ(std::vector<double>({axes.xMin, axes.xMax, axes.yMin, axes.yMax}),
                      std::vector<double>({40, 300, 30, 180}));
        }
    }
    // The stiffness index shows on the complete systolic-diastolic chart only.
    for (std::size_t i = 0; i < frame.graphics.size(); ++i)
        EXPECT_EQ(frame.graphics[i]->showsStiffnessIndex(0), i == 0) << i;
    EXPECT_EQ(frame.panels[2]->objectName(), "pnl_d2");
}

TEST(DotsView, ColumnsShareTheClientWidthAndChartsAThirdOfItsHeight)
{
    Study s;
    TFrameDots frame;
    // Laid out before the study: nothing moves.
    showAt(frame, 803, 600);
    EXPECT_EQ(frame.panels[1]->x(), 0);

    frame.setStudy(&s.study);
    QApplication::processEvents();
    ASSERT_EQ(frame.sbSeries->viewport()->size(), QSize(803, 600));
    const int lefts[4] = {0, 201, 401, 601};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame.panels[static_cast<std::size_t>(i)]->geometry(), QRect(lefts[i], 0, 200, 600)) << i;
    for (int period = 0; period < 4; ++period) {
        // From the top: PS-PD, PS-FC, PD-FC.
        for (int pair = 0; pair < 3; ++pair)
            EXPECT_EQ(frame.graphics[static_cast<std::size_t>(pair * 4 + period)]->geometry(),
                      QRect(0, 200 * pair, 200, 200))
                << pair << " " << period;
    }

    frame.resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(frame.panels[3]->geometry(), QRect(301, 0, 100, 300));
    EXPECT_EQ(frame.graphics[11]->geometry(), QRect(0, 200, 100, 100));
}

// On a window 1100 wide the columns are narrower than the longest titles: every title still ends
// inside its chart, whole or shortened in the middle with an ellipsis, never cut at the chart's edge.
TEST(DotsView, TitlesEndInsideTheirCharts)
{
    Study s;
    TFrameDots frame;
    frame.setStudy(&s.study);
    showAt(frame, 1080, 600);
    for (const TDispersionGraphic* chart : frame.graphics) {
        SCOPED_TRACE(chart->title().toStdString());
        const QString shown = chart->shownTitle();
        const QFontMetrics metrics(TFont().toQFont(chart), chart);
        const int room = chart->width() - ChartPanel::Edge - 5;
        EXPECT_LE(metrics.horizontalAdvance(shown), room);
        if (metrics.horizontalAdvance(chart->title()) <= room)
            EXPECT_EQ(shown, chart->title());
        else {
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // Pointing at the shortened title tells it whole; pointing at the chart below does not.
            auto* panel = const_cast<TDispersionGraphic*>(chart);
            QHelpEvent onTitle(QEvent::ToolTip, QPoint(10, 5), panel->mapToGlobal(QPoint(10, 5)));
            QApplication::sendEvent(panel, &onTitle);
            EXPECT_TRUE(onTitle.isAccepted());
            EXPECT_EQ(QToolTip::text(), chart->title());
            QHelpEvent below(QEvent::ToolTip, QPoint(10, chart->height() / 2), panel->mapToGlobal(QPoint(10, chart->height() / 2)));
            QApplication::sendEvent(panel, &below);
            EXPECT_FALSE(below.isAccepted());
            QToolTip::hideText();
        }
        // The period the chart shows stays in sight.
        EXPECT_EQ(shown.section(QStringLiteral(" - "), -1), chart->title().section(QStringLiteral(" - "), -1));
    }
    zuvo::test::keepPicture(&frame, QStringLiteral("dots"));
}

TEST(HistogramsView, TheCompletePeriodAgreesWithItsChannelInPortugueseAndItalian)
{
    // "Completo" follows the channel's name: feminine after a pressure or the heart rate, masculine
    // after the double product.
    const zuvo::i18n::Scope restore;
    zuvo::i18n::initialize(zuvo::test::localeDir());
    struct Case {
        const char* language;
        const char* pressure;
        const char* product;
    };
    for (const Case& c : {Case{"pt", "Pressão arterial sistólica Completa", "Duplo produto Completo"},
                          Case{"it", "Pressione arteriosa sistolica Completa", "Doppio prodotto Completo"},
                          Case{"en", "Systolic blood pressure Complete", "Double product Complete"},
                          Case{"es", "Presión arterial sistólica Completo", "Doble Producto Completo"}}) {
        SCOPED_TRACE(c.language);
        zuvo::i18n::useLanguage(c.language);
        Study s;
        TFrameHistograms frame;
        frame.setStudy(&s.study);
        EXPECT_EQ(frame.graphics[0]->title(), QString::fromUtf8(c.pressure));
        EXPECT_EQ(frame.graphics[5 * 4]->title(), QString::fromUtf8(c.product));
        if (c.language == std::string("pt")) {
            showAt(frame, 1024, 700);
            zuvo::test::keepPicture(&frame, QStringLiteral("histograms-pt"));
        }
    }
}

TEST(HistogramsView, ChannelsInFourPeriodColumnsWithTheLimitMarkers)
{
    Study s;
    s.study.setAsleepPD("n/d"); // no number: no marker
    TFrameHistograms frame;
    frame.setStudy(&s.study);
    const char* const channels[6] = {"PS", "PD", "FC", "PAM", "PP", "DP"};
    const char* const prefixes[6] = {"Presión arterial sistólica ", "Presión arterial diastólica ",
                                     "Frecuencia Cardíaca ",         "Presión arterial media ",
                                     "Presión de Pulso ",            "Doble Producto "};
    const char* const periods[4] = {"Completo", "despierto", "dormido", "intervalo especial"};
    // Complete, awake, asleep, special.
    const int markers[6][4] = {{0, 135, 120, 0}, {0, 85, 0, 0}, {}, {}, {}, {}};
    for (int channel = 0; channel < 6; ++channel) {
        for (int period = 0; period < 4; ++period) {
            const THistoGraphic* chart = frame.graphics[static_cast<std::size_t>(channel * 4 + period)];
            SCOPED_TRACE(chart->objectName().toStdString());
            ASSERT_EQ(chart->getSeries().size(), 1U);
            EXPECT_EQ(chart->getSeries()[0].channel, channels[channel]);
            EXPECT_EQ(chart->getSeries()[0].colour, 0xFF0000);
            EXPECT_EQ(chart->getRange(), period);
            EXPECT_EQ(chart->title(), QString::fromUtf8(prefixes[channel]) + QString::fromUtf8(periods[period]));
            EXPECT_EQ(chart->getMeanValue(), markers[channel][period]);
            EXPECT_EQ(chart->parentWidget(), frame.panels[static_cast<std::size_t>(period)]);
            // The histogram's own axes stay.
            EXPECT_EQ(chart->getAxes().xMax, 200);
        }
    }
    EXPECT_EQ(frame.panels[0]->objectName(), "pnl0");

    // Columns as wide as a quarter of the client area and as high as six charts, so the box scrolls;
    // in each the systolic on top.
    showAt(frame, 820, 500);
    const int w = frame.sbSeries->viewport()->width() / 4;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame.panels[static_cast<std::size_t>(i)]->geometry(), QRect(i * w + (i > 0), 0, w, 1206)) << i;
    EXPECT_GT(frame.sbSeries->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(frame.sbSeries->horizontalScrollBar()->maximum(), 0);
    for (int channel = 0; channel < 6; ++channel)
        EXPECT_EQ(frame.graphics[static_cast<std::size_t>(channel * 4 + 3)]->geometry(), QRect(0, 200 * channel, w, 200))
            << channel;
}

// Each histogram's value axis reads in its channel's own values and unit: the double product's bins
// are 500 wide, so its axis runs to 20 000, not to the pressures' 200.
TEST(HistogramsView, EachValueAxisReadsInItsChannelsOwnValuesAndUnit)
{
    Study s;
    TFrameHistograms frame;
    frame.setStudy(&s.study);
    showAt(frame, 820, 500);
    frame.sbSeries->verticalScrollBar()->setValue(frame.sbSeries->verticalScrollBar()->maximum());
    QApplication::processEvents();
    zuvo::test::keepPicture(&frame, QStringLiteral("histograms-bottom"));
    const struct {
        int channel;
        const char* unit;
        double least, greatest;   // of the largest axis label
    } cases[] = {{0, "mmHg", 100, 200}, {2, "lpm", 100, 200}, {5, "mmHg·lpm", 10000, 20000}};
    for (const auto& c : cases) {
        THistoGraphic* chart = frame.graphics[static_cast<std::size_t>(c.channel * 4)];
        SCOPED_TRACE(chart->objectName().toStdString());
        QStringList written;
        TCanvas::setTextObserver([&written](const QString& text) { written << text; });
        chart->drawNow();
        TCanvas::setTextObserver(nullptr);
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.unit))) << written.join(' ').toStdString();
        double largest = 0;
        for (const QString& text : written) {
            bool number = false;
            const double v = QString(text).replace(DecimalSeparator(), QLatin1Char('.')).toDouble(&number);
            if (number)
                largest = std::max(largest, v);
        }
        EXPECT_GE(largest, c.least) << written.join(' ').toStdString();
        EXPECT_LE(largest, c.greatest) << written.join(' ').toStdString();
    }
}

TEST(ChartViews, DoubleClickSwitchesAxisDragsBackAndForth)
{
    Study s;
    TFrameHistograms histograms;
    TFrameDots dots;
    TFrameCurves curves;
    histograms.setStudy(&s.study);
    dots.setStudy(&s.study);
    curves.setStudy(&s.study);
    showAt(histograms, 800, 500);

    // A real double click on the chart.
    THistoGraphic* histogram = histograms.graphics[6];
    QTest::mouseDClick(histogram->paintBox(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(histogram->getInteraction(), THistoGraphic::giZoom);
    QTest::mouseDClick(histogram->paintBox(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(histogram->getInteraction(), THistoGraphic::giPan);

    TDispersionGraphic* dot = dots.graphics[7];
    dot->onDblClick(dot);
    EXPECT_EQ(dot->getInteraction(), TDispersionGraphic::giZoom);
    dot->onDblClick(dot);
    EXPECT_EQ(dot->getInteraction(), TDispersionGraphic::giPan);
    TSeriesGraphic* curve = curves.curves[2];
    curve->onDblClick(curve);
    EXPECT_EQ(curve->getInteraction(), TSeriesGraphic::giZoom);
}
