// The report time-series and trend views: their persisted text, the picture a view rebuilt from it
// draws, and what reaches a printer.
#include "charts/frxMAPAView.h"
#include "charts/LabelPlacer.h"
#include "charts/SeriesDrawing.h"
#include "charts/frxSeriesView.h"
#include "core/MAPAAnalyzer.h"
#include "core/MAPAStudy.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "platform/draw/Fonts.h"
#include "platform/report/ReportViewRegistry.h"
#include "tests/charts/PictureChecks.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/charts/RecordingFixtures.h"


#include <gtest/gtest.h>

#include <functional>
#include <memory>

using zuvo::test::countColour;
using zuvo::test::isColour;
using zuvo::test::Reading;

namespace {

constexpr TColor Blue = 0xFF0000, Red = 0x0000FF, Green = 0x008000, Fuchsia = 0xFF00FF, Lime = 0x00FF00;
constexpr double HalfHour = 30.0 / 1440;
const std::string A = "\xA8 "; // a text's end

// A computed study over hand-made readings; asleep 23:00 to 07:00, limits 135/85 awake, 120/70 asleep.
struct Study : zuvo::test::ComputedStudy {
    explicit Study(const std::vector<Reading>& rows, const char* specialFrom = "00:00", const char* specialTo = "00:00")
        : ComputedStudy(rows, "23:00", "07:00", specialFrom, specialTo)
    {
    }
};

// A day from 09:00, every 30 minutes, the pressures around their limits; reading 9 rejected.
std::vector<Reading> day()
{
    std::vector<Reading> rows;
    for (int i = 0; i < 48; ++i) {
        const int hour = 9 + i / 2;
        rows.push_back({hour / 24, hour % 24, 30 * (i % 2), 110 + (i * 13) % 40, 65 + (i * 7) % 30, 60 + (i * 3) % 20,
                        0, i == 9});
    }
    return rows;
}

// A series view as the report set-up makes the per-channel and the fitted-curve views.
std::unique_ptr<TfrxSeriesView> seriesView(TMAPAStudy& study, std::vector<std::pair<const char*, TColor>> channels,
                                           bool limitLines = true, bool fitted = false)
{
    auto view = std::make_unique<TfrxSeriesView>();
    view->setStudy(&study);
    view->setValueLimits(0, 200);
    view->setScaleInterval(HalfHour, 10);
    for (const auto& [channel, colour] : channels)
        view->AddSeries(channel, colour, true);
    view->setMeanVisible(limitLines);
    view->setCosVisible(fitted);
    view->setNumberFormat(QStringLiteral("0"));
    view->loadStudyData(0);
    return view;
}

std::unique_ptr<TfrxMAPAView> trendView(TMAPAStudy& study, int style)
{
    auto view = std::make_unique<TfrxMAPAView>();
    view->setStudy(&study);
    view->setValueLimits(0, 203);
    view->setScaleInterval(HalfHour, 10);
    view->setViewStyle(style);
    view->loadStudyData(0);
    return view;
}

// As a finished page builds a view again: by its class name, with the text.
template <class View>
std::unique_ptr<View> rebuild(const QString& className, const std::string& text)
{
    std::unique_ptr<ReportView> made = ReportViewRegistry::create(className);
    auto* view = dynamic_cast<View*>(made.get());
    if (!view)
        return nullptr;
    made.release();
    view->setPersistedText(text);
    return std::unique_ptr<View>(view);
}

std::unique_ptr<TfrxSeriesView> rebuildSeries(const std::string& text)
{
    return rebuild<TfrxSeriesView>(QStringLiteral("TfrxSeriesView"), text);
}

std::unique_ptr<TfrxMAPAView> rebuildTrend(const std::string& text)
{
    return rebuild<TfrxMAPAView>(QStringLiteral("TfrxMAPAView"), text);
}

// The view drawn at (10, 10) on a white picture.
QImage render(ReportView& view, QSize size = QSize(500, 220), bool printing = false, double scale = 1, int dpi = 96)
{
    return zuvo::test::renderView(view, size, printing, scale, dpi);
}

} // namespace

// ---- persisted text -----------------------------------------------------------------------------

TEST(ReportSeriesView, PersistedTextHoldsEveryFieldInOrderAndReadsBackTheSame)
{
    Study s({{0, 9, 0, 120, 80, 70}, {0, 12, 0, 130, 85, 75, 0, true}});
    TMAPAAnalyzer::StatStruct& ps = s.study.completeAnalyzer->stats[0];
    ps.fitted = true;
    ps.mesor = 121.5;
    ps.amplitude = 4.25;
    ps.acrophase = -0.5;
    const std::string protocol =
        "23:00" + A + "07:00" + A + "00:00" + A + "00:00" + A + "70" + A + "120" + A + "85" + A + "135" + A;
    const std::string expected = "0 0 2 1 45361.375 45361.5 120 130 1 0 121.5 0 0 4.25 0 0 -0.5 0 0 " +
                                 cFormat("%.20g", HalfHour) + " 10 45361.375 45361.5 0 200 " + protocol + "0" + A +
                                 A + "0 0 PS" + A + "16711680 1 PS" + A;
    auto view = seriesView(s.study, {{"PS", Blue}}, false);
    EXPECT_EQ(view->capture(), expected);

    // A drawing replaces the time step; read back and drawn alike, the copy writes the same fields.
    render(*view);
    const std::string drawn = view->capture();
    auto copy = rebuildSeries(drawn);
    ASSERT_NE(copy, nullptr);
    render(*copy);
    EXPECT_EQ(copy->capture(), drawn);
    EXPECT_FALSE(copy->getMeanVisible());
    ASSERT_EQ(copy->getReadings().sampleCount, 2);
    EXPECT_FALSE(copy->getReadings().valid[1]); // the rejected reading is kept, marked
}

TEST(ReportTrendView, TextIsTheSeriesTextAndTheStyleDigitAndRebuiltViewsKeepTheirOwnSeries)
{
    Study s(day());
    for (int style = 0; style < 4; ++style) {
        const std::string text = trendView(s.study, style)->capture();
        // The same four series set up on a series view write the same fields.
        auto asSeries = seriesView(s.study, {{"PS", Blue}, {"PD", Blue}, {"FC", Fuchsia}, {"PAM", Lime}});
        asSeries->setValueLimits(0, 203);
        asSeries->loadStudyData(0);
        EXPECT_EQ(text, asSeries->capture() + std::to_string(style));

        auto view = trendView(s.study, style);
        render(*view);
        const std::string drawn = view->capture();
        auto copy = rebuildTrend(drawn);
        ASSERT_NE(copy, nullptr);
        render(*copy);
        EXPECT_EQ(copy->capture(), drawn);
        EXPECT_EQ(copy->getViewStyle(), style);
        // The constructor's four, then the four read.
        ASSERT_EQ(copy->getSeries().size(), 8u);
        EXPECT_EQ(copy->getSeries()[7].channel, "PAM");
    }
}

// ---- the picture drawn from the text ------------------------------------------------------------

TEST(ReportSeriesViews, RebuiltViewDrawsThePictureOfTheViewLoadedFromTheStudy)
{
    Study s(day(), "12:00", "14:00");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TfrxSeriesView>()> make;
        QString className;
        TColor shows; // a colour the picture must hold
    };
    const Case cases[] = {
        {"channel", [&] { return seriesView(s.study, {{"PS", Blue}}); }, "TfrxSeriesView", Blue},
        {"fitted curves",
         [&] { return seriesView(s.study, {{"PS", 0x800000}, {"PD", 0x000080}, {"FC", 0x808000}}, true, true); },
         "TfrxSeriesView", 0x000080},
        {"band", [&] { return trendView(s.study, 0); }, "TfrxMAPAView", 0xFF8000},
        {"sticks", [&] { return trendView(s.study, 1); }, "TfrxMAPAView", Blue},
        {"zones", [&] { return trendView(s.study, 2); }, "TfrxMAPAView", Red},
        {"gradient zones", [&] { return trendView(s.study, 3); }, "TfrxMAPAView", 0x00FDFF},
    };
    for (const Case& c : cases) {
        auto view = c.make();
        const QImage original = render(*view);
        std::unique_ptr<ReportView> copy = ReportViewRegistry::create(c.className);
        ASSERT_NE(copy, nullptr) << c.name;
        copy->setPersistedText(view->capture());
        const QImage rebuilt = render(*copy);
        EXPECT_GT(countColour(original, c.shows), 0) << c.name;
        EXPECT_TRUE(rebuilt == original) << c.name;
        // The greys of the periods, not the study's colours.
        EXPECT_GT(countColour(rebuilt, 0xF1F1F1), 0) << c.name;
    }
}

TEST(ReportSeriesView, RejectedReadingIsNotDrawnAndTheCurveJoinsItsNeighbours)
{
    std::vector<Reading> rows = day();
    Study with(rows);
    rows.erase(rows.begin() + 9);
    Study without(rows);
    EXPECT_TRUE(render(*seriesView(with.study, {{"PS", Blue}})) == render(*seriesView(without.study, {{"PS", Blue}})));
}

TEST(ReportSeriesView, FittedCurvesComeFromTheStoredParametersOfPositionsZeroToTwo)
{
    Study s(day());
    const double mesors[3] = {185, 160, 30};
    for (int k = 0; k < 3; ++k) {
        s.study.completeAnalyzer->stats[k].mesor = mesors[k];
        s.study.completeAnalyzer->stats[k].amplitude = 0; // a level line at the MESOR
    }
    const TColor colours[3] = {0x800000, 0x000080, 0x808000};
    for (const bool fitted : {true, false}) {
        auto view = rebuildSeries(
            seriesView(s.study, {{"PS", colours[0]}, {"PD", colours[1]}, {"FC", colours[2]}}, false, fitted)->capture());
        const QImage image = render(*view);
        const int x = (view->getPlotRect().left + view->getPlotRect().right) / 2;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(isColour(image, x, view->valueY(mesors[k]), colours[k]), fitted) << k;
    }
}

TEST(ReportSeriesView, WithheldFitDrawsNoCurveFromItsText)
{
    const TColor colours[3] = {0x800000, 0x000080, 0x808000};
    for (const zuvo::test::FitCase& c : zuvo::test::fitCases(day())) {
        Study s(c.rows);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(s.study.completeAnalyzer->stats[k].fitted, c.fitted) << c.name;
        const auto rebuilt = [&](bool cos) {
            auto view = seriesView(s.study, {{"PS", colours[0]}, {"PD", colours[1]}, {"FC", colours[2]}}, false, cos);
            return rebuildSeries(view->capture());
        };
        auto view = rebuilt(true);
        const QImage with = render(*view);
        EXPECT_EQ(with != render(*rebuilt(false)), c.fitted) << c.name;
        if (!c.fitted) {
            // Nothing in the series' colours along the value 0, where the stored zeros would put it.
            const chart::Rect plot = view->getPlotRect();
            const QRect zero(plot.left, view->valueY(0) - 1, plot.right - plot.left, 3);
            for (const TColor colour : colours)
                EXPECT_EQ(countColour(with, colour, zero), 0) << c.name;
        }
    }
}

// In the night (23:00 to 07:00) the special period's grey and the night's multiply: both show.
TEST(ReportSeriesView, SpecialBandWhereverTheSpecialAnalyzerCountsItNeverLeftOfThePlot)
{
    constexpr TColor SpecialGrey = 0xF5F5F5, AsleepGrey = 0xF1F1F1, Both = 0xE8E8E8;
    struct Case {
        const char *from, *to;
        int hour;     // a shaded hour
        TColor grey;  // its shade
    };
    // The first reading is at 09:00 and the last at 08:30 the next day.
    for (const Case c : {Case{"06:00", "10:00", 7, SpecialGrey}, Case{"06:00", "10:00", 9, SpecialGrey},
                         Case{"06:00", "10:00", 6, Both}, Case{"12:00", "14:00", 13, SpecialGrey},
                         Case{"22:00", "06:00", 22, SpecialGrey}, Case{"22:00", "06:00", 23, Both},
                         Case{"22:00", "06:00", 3, Both}, Case{"22:00", "06:00", 6, AsleepGrey}}) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to + " at " + std::to_string(c.hour));
        Study s(day(), c.from, c.to);
        for (const bool trend : {false, true}) {
            std::unique_ptr<TfrxSeriesView> view;
            if (trend)
                view = rebuildTrend(trendView(s.study, 0)->capture());
            else
                view = rebuildSeries(seriesView(s.study, {{"PS", Blue}})->capture());
            const QImage image = render(*view, QSize(500, 220), true);
            const chart::Rect plot = view->getPlotRect();
            // The rows above the curves and the trend's band.
            const auto column = [&](int x, TColor grey) { return countColour(image, grey, QRect(x, plot.top, 1, 40)); };
            EXPECT_EQ(column(plot.left - 4, SpecialGrey), 0);
            const TDateTime t = zuvo::test::readingTime(c.hour < 9 ? 1 : 0, c.hour, 15);
            EXPECT_GT(column(view->timeX(t), c.grey), 20) << trend;
            EXPECT_EQ(column(view->timeX(zuvo::test::readingTime(0, 17, 15)), SpecialGrey), 0) << trend;
        }
    }
}

// The top value label (200 on the frame's top edge) and the last time label (09:00, 40 minutes before
// the axis' end) are moved inside the frame, on the preview, in the PDF's pictures and on a printer:
// nothing is written on the strips along the frame.
TEST(ReportSeriesView, LabelsAtTheEdgesAreMovedInsideTheFrame)
{
    std::vector<Reading> rows = day();
    rows.push_back({1, 9, 40, 120, 80, 70});
    Study s(rows);
    auto view = seriesView(s.study, {{"PS", Blue}});
    struct Scale {
        bool printing;
        double factor;
        int dpi;
        int fontPixels;
    };
    for (const Scale sc : {Scale{false, 1, 96, 10}, Scale{false, 3.125, 300, 31},
                           Scale{true, 6.25, 600, 62}}) {
        const QSize size(int(500 * sc.factor), int(220 * sc.factor));
        const QImage image = render(*view, size, sc.printing, sc.factor, sc.dpi);
        const chart::Rect panel = chart::reportLabelPanel(10, 10, size.width(), size.height(), sc.factor);
        const chart::Rect plot = view->getPlotRect();
        TFont font;
        font.name = QStringLiteral("Arial");
        font.setHeight(-sc.fontPixels);
        const int wTime = zuvo::test::textSize(QStringLiteral("09:00:00"), font).width();

        // Over the value labels, left of the axis line.
        EXPECT_EQ(zuvo::test::countInk(image, QRect(10, 10, plot.left - 10 - 3 * sc.factor, panel.top - 10)), 0)
            << sc.dpi;
        // The time labels' row, right of the last grid line's end.
        const QRect labelRow(plot.left, plot.bottom + 11, panel.right - plot.left, 10 + size.height() - plot.bottom - 11);
        EXPECT_EQ(zuvo::test::countInk(image, QRect(panel.right, labelRow.top(), 10 + size.width() - panel.right,
                                                      labelRow.height())),
                  0)
            << sc.dpi;
        // 09:00 ends at the frame, on paper as on the preview (the printer draws the same font).
        const auto runs = zuvo::test::inkRuns(image, labelRow, wTime / 16);
        ASSERT_FALSE(runs.empty()) << sc.dpi;
        EXPECT_GT(runs.back().second, panel.right - wTime / 4) << sc.dpi;
    }
}

TEST(ReportSeriesView, OtherStyleDrawsBarsOfTheFirstSeriesInTheLabelColour)
{
    Study s(day());
    std::string text = seriesView(s.study, {{"PS", Blue}, {"PD", Fuchsia}})->capture();
    // Label colour red, style 1.
    const std::string head = A + "0 0 PS" + A;
    text.replace(text.find(head), head.size(), A + "255 1 PS" + A);
    const QImage image = render(*rebuildSeries(text));
    EXPECT_GT(countColour(image, Red), 500);
    EXPECT_EQ(countColour(image, Blue) + countColour(image, Fuchsia), 0);
}

TEST(ReportTrendView, ZonesReachEveryDeviceThePrinterToo)
{
    Study s(day());
    for (const int style : {2, 3}) {
        const std::string text = trendView(s.study, style)->capture();
        const QImage screen = render(*rebuildTrend(text));
        EXPECT_GT(countColour(screen, style == 2 ? Red : 0x00FDFF), 0) << style;
        EXPECT_GT(countColour(screen, style == 2 ? Green : 0x00FFFD), 0) << style;
        // Printed, the view draws the picture the preview and the PDF show.
        EXPECT_TRUE(render(*rebuildTrend(text), QSize(500, 220), true) == screen) << style;
    }
}

TEST(ReportTrendView, RebuiltViewDrawsWithItsConstructorsColoursAndVisibility)
{
    Study s(day());
    const std::string text = trendView(s.study, 0)->capture();
    // The records read say FC is red and hidden, PAM hidden: the constructor's series are drawn.
    std::string altered = text;
    for (const auto& [from, to] : {std::pair{"FC" + A + "16711935 1 ", "FC" + A + "255 0 "},
                                   std::pair{"PAM" + A + "65280 1 ", "PAM" + A + "65280 0 "}})
        altered.replace(altered.find(from), from.size(), to);
    EXPECT_TRUE(render(*rebuildTrend(altered)) == render(*rebuildTrend(text)));
    EXPECT_GT(countColour(render(*rebuildTrend(altered)), Fuchsia), 0);
}

TEST(ReportSeriesViews, EmptyOrDamagedTextDrawsNoDataAndNeverCrashes)
{
    Study s(day());
    const std::string good[] = {seriesView(s.study, {{"PS", Blue}})->capture(), trendView(s.study, 1)->capture()};
    for (const std::string& text : good) {
        const bool trend = &text == &good[1];
        const std::size_t counts = text.find(' ', 2) + 1; // after the two switches: N and M
        const std::size_t times = text.find(' ', text.find(' ', counts) + 1) + 1;
        const auto firstTime = [&](const std::string& value) {
            return text.substr(0, times) + value + text.substr(text.find(' ', times));
        };
        const std::string damaged[] = {
            "",
            "garbage",
            text.substr(0, text.size() / 2),
            text.substr(0, counts) + "999999999 1 1 2 3",
            text.substr(0, counts) + "-5 1 " + text.substr(counts + 5),
            text.substr(0, counts) + "48 -3 " + text.substr(counts + 5),
            std::string(text.size(), '\xA8'),
            // A reading's time that no date holds.
            firstTime("1e300"),
            firstTime("-inf"),
            firstTime("nan"),
        };
        for (const std::string& bad : damaged) {
            std::unique_ptr<ReportView> view =
                trend ? std::unique_ptr<ReportView>(rebuildTrend(bad)) : std::unique_ptr<ReportView>(rebuildSeries(bad));
            const QImage image = render(*view);
            EXPECT_EQ(countColour(image, Blue) + countColour(image, Fuchsia), 0) << trend << " [" << bad.substr(0, 30) << "]";
            // Saved again, as a finished page that holds it is: its text draws no data either.
            const std::string again = view->capture();
            std::unique_ptr<ReportView> copy = trend ? std::unique_ptr<ReportView>(rebuildTrend(again))
                                                     : std::unique_ptr<ReportView>(rebuildSeries(again));
            const QImage copied = render(*copy);
            EXPECT_EQ(countColour(copied, Blue) + countColour(copied, Fuchsia), 0) << trend << " [" << bad.substr(0, 30) << "]";
        }
        std::unique_ptr<ReportView> view =
            trend ? std::unique_ptr<ReportView>(rebuildTrend(text)) : std::unique_ptr<ReportView>(rebuildSeries(text));
        EXPECT_GT(countColour(render(*view), Blue), 0) << trend;
    }
}

// ---- periods of real recordings -------------------------------------------------------------------

// On paper as on the screen: every night shaded, each limit line over its own period, each reading's
// zone judged against the limit of its own period, in a recording that starts asleep, a shift
// worker's day sleep, 48 hours and 7 days.
TEST(ReportSeriesView, EveryNightShadedLimitedAndJudgedAsTheAnalyzersDo)
{
    constexpr TColor AsleepGrey = 0xF1F1F1;
    const QSize size(700, 260);
    for (const zuvo::test::RecordingCase& c : zuvo::test::recordingCases()) {
        zuvo::test::ComputedStudy s(c.rows, c.sleep, c.wake);
        auto series = rebuildSeries(seriesView(s.study, {{"FC", Fuchsia}})->capture());
        const QImage paper = render(*series, size);
        auto trend = rebuildTrend(trendView(s.study, 2)->capture());
        const QImage zones = render(*trend, size);

        const int n = static_cast<int>(c.rows.size());
        const TStudyPeriods periods = s.study.periods();
        const auto nights = periods.asleepSpans(s.signal->getTime(0), s.signal->getTime(n - 1));
        const auto days = periods.awakeSpans(s.signal->getTime(0), s.signal->getTime(n - 1));
        ASSERT_FALSE(nights.empty()) << c.name;
        const chart::Rect plot = series->getPlotRect();
        const auto shaded = [&](int x) {
            return countColour(paper, AsleepGrey, QRect(x - 1, plot.top, 3, plot.bottom - plot.top));
        };
        const int asleepRow = series->valueY(120), awakeRow = series->valueY(135);
        // A solid line, not the dotted grid that may lie on the same row.
        const auto line = [&](int x, int y) {
            return isColour(paper, x - 1, y, 0) && isColour(paper, x, y, 0) && isColour(paper, x + 1, y, 0);
        };
        for (const TTimeSpan& night : nights) {
            const int x = series->timeX((night.start + night.end) / 2);
            EXPECT_GT(shaded(x), 50) << c.name << " night at " << night.start;
            EXPECT_TRUE(line(x, asleepRow)) << c.name << " night at " << night.start;
            EXPECT_FALSE(line(x, awakeRow)) << c.name << " night at " << night.start;
        }
        for (const TTimeSpan& day : days) {
            if (series->timeX(day.end) - series->timeX(day.start) < 6)
                continue;
            const int x = series->timeX((day.start + day.end) / 2);
            EXPECT_EQ(shaded(x), 0) << c.name << " day at " << day.start;
            EXPECT_TRUE(line(x, awakeRow)) << c.name << " day at " << day.start;
            EXPECT_FALSE(line(x, asleepRow)) << c.name << " day at " << day.start;
        }

        // Systolic 128: red above the asleep limit 120, green below the awake limit 135.
        const std::vector<TColumns> columns = trend->asleepColumns();
        const int redRow = (trend->valueY(128) + trend->valueY(120)) / 2;
        const int greenRow = (trend->valueY(128) + trend->valueY(135)) / 2;
        for (int i = 1; i < n - 1; ++i) {
            const TDateTime t = s.signal->getTime(i);
            const int x = trend->timeX(t);
            bool edge = false;
            for (const TColumns& col : columns)
                edge = edge || std::abs(x - col.x1) <= 2 || std::abs(x - col.x2) <= 2;
            if (edge)
                continue;
            const bool asleep = s.study.asleepAnalyzer->inPeriod(i);
            EXPECT_TRUE(isColour(zones, x, asleep ? redRow : greenRow, asleep ? Red : Green))
                << c.name << " reading " << i;
        }
    }
}

// On paper too, a reading at the sleep or the wake-up time is judged as awake beside it: readings
// between the limits there show no red where none counts a load.
TEST(ReportTrendView, ZonesShowRedOnlyBesideReadingsThatCountALoad)
{
    const auto red = [](QRgb p) { return qRed(p) == 0xFF && qGreen(p) < 0xFF && qBlue(p) == 0; };
    const auto redColumns = [&](const QImage& image, int from, int to) {
        int n = 0;
        for (int x = from; x <= to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (red(image.pixel(x, y))) {
                    ++n;
                    break;
                }
        return n;
    };
    for (const int style : {2, 3}) {
        SCOPED_TRACE(style);
        zuvo::test::ComputedStudy none(zuvo::test::nightWithBoundaryReadings());
        auto view = rebuildTrend(trendView(none.study, style)->capture());
        const QImage image = render(*view, QSize(700, 260), true);
        EXPECT_EQ(redColumns(image, 0, image.width() - 1), 0);

        // 23:30 counts a load: red beside it, none beside 23:00.
        zuvo::test::ComputedStudy one(zuvo::test::nightWithBoundaryReadings(7));
        auto loaded = rebuildTrend(trendView(one.study, style)->capture());
        const QImage withLoad = render(*loaded, QSize(700, 260), true);
        const int sleepX = loaded->timeX(one.signal->getTime(6));
        const int loadX = loaded->timeX(one.signal->getTime(7));
        EXPECT_GT(redColumns(withLoad, loadX, loadX + 2), 0);
        EXPECT_EQ(redColumns(withLoad, sleepX - 2, sleepX + 2), 0);
    }
}

TEST(ReportSeriesView, TimeLabelsOfSeveralDaysCarryTheDate)
{
    // Under the C locale the short date is "dd/MM/yyyy".
    EXPECT_EQ(chart::timeAxisLabel(zuvo::test::readingTime(1, 14, 5), false), QStringLiteral("14:05:00"));
    EXPECT_EQ(chart::timeAxisLabel(zuvo::test::readingTime(1, 14, 5), true), QStringLiteral("11/03 14:05"));
    EXPECT_EQ(chart::timeAxisLabelTemplate(true), QStringLiteral("00/00 00:00"));

    // A 48-hour recording: the labels on paper tell the three days apart.
    zuvo::test::ComputedStudy s(zuvo::test::everyHalfHour(10, 15, 48));
    auto view = rebuildSeries(seriesView(s.study, {{"PS", Blue}})->capture());
    const QImage paper = render(*view, QSize(700, 220));
    const chart::Rect plot = view->getPlotRect();
    const QRect labels(plot.left - 30, plot.bottom + 2, plot.right - plot.left + 40, 220 + 10 - plot.bottom);
    EXPECT_GE(zuvo::test::inkRuns(paper, labels, 4).size(), 3u);
}
