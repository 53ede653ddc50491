// The report graph views: their persisted text, drawing from it alone, printer scale, damaged texts
// and a view through the report engine into a PDF.
#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "charts/frxCorrelView.h"
#include "charts/frxCosinorView.h"
#include "charts/frxHistogramView.h"
#include "charts/LabelPlacer.h"
#include "core/MAPAStudy.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Color.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/core/Text.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportViewRegistry.h"
#include "tests/charts/PictureChecks.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/charts/RecordingFixtures.h"
#include "tests/support/PdfPictures.h"
#include "tests/support/TestEnvironment.h"

#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

using zuvo::test::colourNear;
using zuvo::test::hasColour;
using zuvo::test::isColour;
using zuvo::test::Reading;
using zuvo::test::renderView;

namespace {

// A computed study with a special period from 12:00 to 14:00.
struct StudyFixture : zuvo::test::ComputedStudy {
    explicit StudyFixture(const std::vector<Reading>& rows, const char* sleep = "23:00", const char* wake = "07:00",
                          const char* specialFrom = "12:00", const char* specialTo = "14:00")
        : ComputedStudy(rows, sleep, wake, specialFrom, specialTo)
    {
    }
};

constexpr TColor PsColour = 0x800000, PdColour = 0x000080, FcColour = 0x808000;
constexpr TColor BarColour = 0xFF0000, DotColour = 0x0000FF;

// The views as the report set-up fills them.
std::unique_ptr<TfrxCosinorView> cosinorView(TMAPAStudy& study)
{
    auto view = std::make_unique<TfrxCosinorView>();
    view->setStudy(&study);
    view->setValueLimits(0, 200);
    view->setScaleInterval(0.03125, 10);
    view->setNumberFormat(QStringLiteral("0"));
    view->AddSeries("PS", PsColour, true);
    view->AddSeries("PD", PdColour, true);
    view->AddSeries("FC", FcColour, true);
    view->loadStudyData(0);
    return view;
}

std::unique_ptr<TfrxHistogramView> histogramView(TMAPAStudy& study, const char* channel = "PS",
                                                 TViewPeriod period = vpComplete, const char* title = "PS Todo")
{
    auto view = std::make_unique<TfrxHistogramView>();
    view->setStudy(&study);
    view->setValueLimits(40, 240, 0, 60);
    view->setScaleInterval(20, 10);
    view->AddSeries(channel, BarColour, true);
    view->setNumberFormat(QStringLiteral("0"));
    if (period != vpComplete)
        view->setPeriod(period);
    view->setTitle(QString::fromUtf8(title));
    view->loadStudyData(0);
    return view;
}

std::unique_ptr<TfrxCorrelView> correlView(TMAPAStudy& study, const char* x = "PD", const char* y = "PS",
                                           const char* title = "Completo", TViewPeriod period = vpComplete,
                                           double xMax = 140)
{
    auto view = std::make_unique<TfrxCorrelView>();
    view->setStudy(&study);
    view->AddSeries(x, y, DotColour, true);
    view->setValueLimits(40, xMax, 80, 200);
    view->setScaleInterval(10, 10);
    view->setNumberFormat(QStringLiteral("0"));
    view->setTitle(QString::fromUtf8(title));
    view->setPeriod(period);
    view->loadStudyData(0);
    return view;
}

// A view of the class rebuilt from a persisted text, as a finished page rebuilds it.
template <class View>
std::unique_ptr<View> rebuild(const std::string& text)
{
    std::unique_ptr<ReportView> made = ReportViewRegistry::create(View().className());
    auto* view = dynamic_cast<View*>(made.get());
    EXPECT_NE(view, nullptr);
    made.release();
    std::unique_ptr<View> typed(view);
    typed->setPersistedText(text);
    return typed;
}

// Text in the views' preview font: Arial, 10 pixels.
bool textAt(const QImage& image, QPoint at, const QString& text)
{
    TFont font;
    font.name = QStringLiteral("Arial");
    font.setHeight(-10);
    return zuvo::test::textAt(image, at, text, font);
}

// Whether everything outside the view's rectangle at (10, 10) is still white.
bool whiteAround(const QImage& image)
{
    const QRect inside(10, 10, image.width() - 20, image.height() - 20);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// The top of the bar of bin k (y of its highest pixel in the bar colour), or -1 without a bar.
int barTop(const QImage& image, const chart::ValueScale& s, int k)
{
    const int left = s.x(5 * k), right = s.x(5 * k + 5);
    int top = -1;
    for (int x = left; x < right; ++x)
        for (int y = s.plot.top; y < s.plot.bottom; ++y)
            if (isColour(image, x, y, BarColour)) {
                if (top < 0 || y < top)
                    top = y;
                break;
            }
    return top;
}

const std::vector<Reading> twoReadings = {
    {0, 9, 0, 120, 80, 70},
    {0, 12, 0, 130, 85, 75, 0, true}, // rejected
};

// A day of readings with awake and asleep values, a rejected and an error reading.
std::vector<Reading> dayOfReadings()
{
    std::vector<Reading> rows;
    for (int i = 0; i < 48; ++i) {
        const int hour = (9 + i / 2) % 24, day = (9 + i / 2) / 24;
        const bool asleep = hour >= 23 || hour < 7;
        rows.push_back({day, hour, 30 * (i % 2), (asleep ? 105 : 128) + (i * 7) % 15,
                        (asleep ? 62 : 80) + (i * 5) % 11, 60 + (i * 3) % 20, i == 5 ? 1 : 0, i == 9});
    }
    return rows;
}

const std::string A = "\xA8 "; // a text's end

} // namespace

// ---- persisted text -----------------------------------------------------------------------------

TEST(ReportViews, PersistedTextHoldsEveryFieldInItsOrderAndReadsBackTheSame)
{
    StudyFixture f(twoReadings);
    TMAPAAnalyzer::StatStruct& ps = f.study.completeAnalyzer->stats[0];
    ps.fitted = true;
    ps.mesor = 121.5;
    ps.amplitude = 4.25;
    ps.acrophase = -0.5;
    const std::string protocol = "23:00" + A + "07:00" + A + "12:00" + A + "14:00" + A + "70" + A + "120" + A +
                                 "85" + A + "135" + A;
    const std::string readings = "2 1 45361.375 45361.5 ";
    const std::string awakeCount = std::to_string(f.study.awakeAnalyzer->validCount);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<TfrxCustomGraphicView>()> make;
        std::function<std::unique_ptr<TfrxCustomGraphicView>(const std::string&)> rebuilt;
        std::string expected;
    };
    const Case cases[] = {
        {"cosinor",
         [&] {
             auto v = std::make_unique<TfrxCosinorView>();
             v->setStudy(&f.study);
             v->setValueLimits(0, 200);
             v->setScaleInterval(0.03125, 10);
             v->setNumberFormat(QStringLiteral("0"));
             v->AddSeries("PS", PsColour, true);
             v->loadStudyData(0);
             return std::unique_ptr<TfrxCustomGraphicView>(std::move(v));
         },
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCosinorView>(t)); },
         "1 " + readings + "120 130 1 0 121.5 0 0 4.25 0 0 -0.5 0 0 0.03125 10 45361.375 45361.5 0 200 " + protocol +
             "0" + A + A + "0 PS" + A + "8388608 1 "},
        {"histogram",
         [&] { return std::unique_ptr<TfrxCustomGraphicView>(histogramView(f.study, "PS", vpAwake, "PS Día")); },
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxHistogramView>(t)); },
         "0 " + readings + "120 130 1 0 20 10 40 240 0 60 " + protocol + "0" + A + "PS D\xED" "a" + A + "0 1 2 " +
             awakeCount + " PS" + A + "16711680 1 "},
        {"correlation",
         [&] {
             auto v = correlView(f.study);
             v->setDecimalSeparator(QLatin1Char(','));
             return std::unique_ptr<TfrxCustomGraphicView>(std::move(v));
         },
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCorrelView>(t)); },
         "0 " + readings + "80 85 120 130 1 0 10 10 40 140 80 200 " + protocol + "0" + A + "Completo" + A + "0 1 0 " +
             std::to_string(f.study.completeAnalyzer->validCount) + " PD" + A + "PS" + A + "255 1 ," + A + "PD" + A +
             "PS" + A},
    };
    for (const Case& c : cases) {
        auto view = c.make();
        EXPECT_EQ(view->capture(), c.expected) << c.name;
        // Read back and written again: the same fields.
        auto copy = c.rebuilt(c.expected);
        renderView(*copy, QSize(300, 200));
        EXPECT_EQ(copy->capture(), c.expected) << c.name;
    }
}

TEST(ReportViews, DoublesReadBackExactlyAndEverySeriesCarriesItsValues)
{
    std::vector<Reading> rows = dayOfReadings();
    StudyFixture f(rows);
    // Times that are no short decimals: 0.1 day steps from an odd start.
    for (std::size_t i = 0; i < f.signal->data.size(); ++i)
        f.signal->data[i].time = 45361.1 + 0.1 * static_cast<double>(i) / 3;
    f.study.updateAnalyzers();
    auto view = cosinorView(f.study);
    const std::string text = view->capture();
    auto copy = rebuild<TfrxCosinorView>(text);
    renderView(*copy, QSize(300, 330));
    const TViewReadings& a = view->getReadings();
    const TViewReadings& b = copy->getReadings();
    EXPECT_EQ(b.sampleCount, 48);
    EXPECT_EQ(b.seriesCount, 3);
    EXPECT_EQ(b.times, a.times);
    EXPECT_EQ(b.values, a.values);
    EXPECT_EQ(b.valid, a.valid);
    EXPECT_EQ(b.values[0].size(), 3u * 48);
    EXPECT_EQ(b.value(0, 1, 0), rows[0].pd);
    EXPECT_FALSE(b.valid[5]);
    EXPECT_FALSE(b.valid[9]);
    ASSERT_EQ(copy->getSeries().size(), 3u);
    EXPECT_EQ(copy->getSeries()[2].channel, "FC");
    EXPECT_EQ(copy->getSeries()[2].colour, FcColour);
    EXPECT_EQ(copy->capture(), text);
}

TEST(ReportViews, ReadingsCopyEveryChannelAsTheSignalGivesIt)
{
    StudyFixture f(dayOfReadings());
    // Every field apart, so that a channel read from the wrong field shows.
    for (std::size_t i = 0; i < f.signal->data.size(); ++i) {
        TSignal::dataStruct& d = f.signal->data[i];
        const auto v = static_cast<std::uint16_t>(i);
        d.PS_ADQ = 1000 + v;
        d.PD_ADQ = 2000 + v;
        d.FC_ADQ = 3000 + v;
        d.PAM = 4000 + v;
        d.PP = 5000 + v;
        d.DP = 60000 + v;
        d.mode = static_cast<std::uint8_t>(i % 8);
        d.error = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 7);
    }
    const std::vector<std::string> names = {"PS", "PS_ADQ", "PD", "PD_ADQ", "FC", "FC_ADQ", "PAM", "PP", "DP",
                                            "Modo", "Error", "Rejected", "PA", "time", "Note", "id", "ps", "XX", ""};
    TViewReadings readings;
    readings.copyFrom(f.study, {names});
    const int n = f.signal->size();
    ASSERT_EQ(readings.sampleCount, n);
    for (std::size_t s = 0; s < names.size(); ++s)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(readings.value(0, static_cast<int>(s), i), f.signal->getValue(names[s].c_str(), i))
                << names[s] << " reading " << i;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(readings.times[i], f.signal->getTime(i));
        EXPECT_EQ(readings.valid[i], f.signal->getValue("Rejected", i) == 0 && f.signal->getValue("Error", i) == 0);
    }
}

TEST(ReportViews, NumbersAreWrittenExactlyAsPrintfWritesThem)
{
    // The stored format is printf's "%.20g" and "%lld": the same characters for every double,
    // the ties that round to even (2^-30 has 21 significant digits, the last a 5) and the
    // values that are no numbers among them.
    std::vector<double> doubles = {0.0, -0.0, 0.1, 200.0, 41234.375, std::ldexp(1.0, -30), 3 * std::ldexp(1.0, -30),
                                   std::ldexp(1.0, -1074), DBL_MAX, -DBL_MIN, HUGE_VAL, -HUGE_VAL,
                                   std::nan(""), -std::nan(""), 1e21, 123456789012345678901.0, 120.0, -7.0,
                                   9007199254740991.0, 9007199254740992.0, 16711680.0};
    for (int k = 0; k < 1440 * 8; ++k)
        doubles.push_back(45361.0 + k / 1440.0);
    std::mt19937_64 random(20240310);
    for (int k = 0; k < 100000; ++k) {
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        doubles.push_back(v);
    }
    TPersistWriter writer;
    std::string expected;
    for (const double v : doubles) {
        writer.writeDouble(v);
        expected += cFormat("%.20g ", v);
    }
    for (const long long v : {0LL, -1LL, 16711680LL, LLONG_MIN, LLONG_MAX}) {
        writer.writeInt(v);
        expected += cFormat("%lld ", v);
    }
    EXPECT_TRUE(writer.text() == expected);
}

TEST(ReportViews, TextsAreKeptToWhatTheReaderTakes)
{
    StudyFixture f(twoReadings);
    // A title of 39 characters and a format of 9 read back whole; longer ones are cut, so that the
    // fields after them still read.
    const QString title39 = QString(39, QLatin1Char('t'));
    auto view = histogramView(f.study, "PSXYZ", vpComplete, "");
    view->setTitle(title39 + QStringLiteral("more"));
    view->setNumberFormat(QStringLiteral("0.000000000"));
    auto copy = rebuild<TfrxHistogramView>(view->capture());
    renderView(*copy, QSize(300, 200));
    EXPECT_EQ(copy->capture(), view->capture());
    ASSERT_EQ(copy->getSeries().size(), 1u);
    EXPECT_EQ(copy->getSeries()[0].channel, "PSXY");
    EXPECT_NE(view->capture().find(title39.toStdString() + A), std::string::npos);
    EXPECT_NE(view->capture().find("0.0000000" + A), std::string::npos);
}

// ---- drawing from the text ----------------------------------------------------------------------

TEST(ReportViews, RebuiltViewDrawsWhatTheViewFilledFromTheStudyDraws)
{
    StudyFixture f(dayOfReadings());
    struct Case {
        const char* name;
        std::unique_ptr<TfrxCustomGraphicView> view;
        std::unique_ptr<TfrxCustomGraphicView> (*rebuilt)(const std::string&);
        QSize size;
        TColor colour;
    };
    Case cases[] = {
        {"cosinor", cosinorView(f.study),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCosinorView>(t)); },
         QSize(300, 330), PsColour},
        {"histogram", histogramView(f.study, "PS", vpAsleep),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxHistogramView>(t)); },
         QSize(300, 200), BarColour},
        {"correlation", correlView(f.study, "PD", "PS", "Completo", vpAwake),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCorrelView>(t)); },
         QSize(300, 200), DotColour},
    };
    for (Case& c : cases) {
        // Drawn before it is stored, the filled view keeps its own data.
        const QImage original = renderView(*c.view, c.size);
        auto copy = c.rebuilt(c.view->capture());
        EXPECT_TRUE(copy->isEmpty());
        const QImage first = renderView(*copy, c.size);
        EXPECT_FALSE(copy->isEmpty());
        EXPECT_TRUE(hasColour(original, c.colour)) << c.name;
        EXPECT_TRUE(first == original) << c.name;
        // Later draws use the parsed data; nothing is drawn outside the view's rectangle.
        EXPECT_TRUE(renderView(*copy, c.size) == first) << c.name;
        EXPECT_TRUE(whiteAround(first)) << c.name;

        // A copy made with Assign parses the text at its own first draw, even after the source drew.
        auto assigned = c.rebuilt("");
        assigned->Assign(*copy);
        EXPECT_TRUE(renderView(*assigned, c.size) == first) << c.name;
    }
}

TEST(ReportViews, EmptyOrDamagedTextDrawsNoDataAndNeverCrashes)
{
    StudyFixture f(dayOfReadings());
    struct Case {
        const char* name;
        std::string good;
        std::function<std::unique_ptr<TfrxCustomGraphicView>(const std::string&)> rebuilt;
        TColor colour;
    };
    const Case cases[] = {
        {"cosinor", cosinorView(f.study)->capture(),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCosinorView>(t)); },
         PsColour},
        {"histogram", histogramView(f.study)->capture(),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxHistogramView>(t)); },
         BarColour},
        {"correlation", correlView(f.study)->capture(),
         [](const std::string& t) { return std::unique_ptr<TfrxCustomGraphicView>(rebuild<TfrxCorrelView>(t)); },
         DotColour},
    };
    for (const Case& c : cases) {
        const std::size_t counts = c.good.find(' ') + 1; // after the first field, N and M
        std::string tenCharacters = c.good;
        tenCharacters.replace(tenCharacters.find("23:00" + A), 7, "23:00:00:0" + A);
        const std::string damaged[] = {
            "",
            "garbage",
            c.good.substr(0, c.good.size() / 2),
            c.good.substr(0, counts) + "999999999 3 1 2 3",
            c.good.substr(0, counts) + "-5 1 " + c.good.substr(counts + 5),
            c.good.substr(0, counts) + "48 -3 " + c.good.substr(counts + 5),
            tenCharacters,
            std::string(c.good.size(), '\xA8'),
        };
        for (const std::string& text : damaged) {
            auto view = c.rebuilt(text);
            const QImage image = renderView(*view, QSize(300, 330));
            EXPECT_FALSE(hasColour(image, c.colour)) << c.name << " [" << text.substr(0, 40) << "]";
            EXPECT_FALSE(view->isEmpty());
            // Saved again, as a finished page that holds it is: its text draws no data either.
            EXPECT_FALSE(hasColour(renderView(*c.rebuilt(view->capture()), QSize(300, 330)), c.colour))
                << c.name << " [" << text.substr(0, 40) << "]";
        }
        // The good text draws its data.
        EXPECT_TRUE(hasColour(renderView(*c.rebuilt(c.good), QSize(300, 330)), c.colour)) << c.name;
    }
}

// ---- printer scale ------------------------------------------------------------------------------

TEST(ReportViews, ZoomKeepsTheLayoutInItsOwnPixels)
{
    const double pi = std::numbers::pi;
    StudyFixture f(dayOfReadings());
    f.study.completeAnalyzer->stats[0].amplitude = 60;
    f.study.completeAnalyzer->stats[0].acrophase = pi; // straight down, to the rim
    f.study.completeAnalyzer->stats[1].amplitude = 0;  // only the tip circle at the centre
    auto cosinor = cosinorView(f.study);
    // One reading in bin 24 and three in bin 25 (asleep hours only): bars of 25 % and 75 %.
    StudyFixture g({{0, 23, 10, 121, 70, 60}, {0, 23, 40, 126, 70, 60}, {1, 0, 10, 127, 70, 60},
                    {1, 1, 10, 129, 70, 60}, {1, 9, 0, 150, 90, 70}});
    auto histogram = histogramView(g.study, "PS", vpAsleep);
    histogram->setValueLimits(40, 240, 0, 100);
    histogram->loadStudyData(0);

    struct Scale {
        bool printing;
        double factor;
        int dpi;
        int fontPixels;
    };
    // A printed view draws as the preview does: the font follows the scale alone.
    for (const Scale s : {Scale{false, 1, 96, 10}, Scale{true, 6.25, 600, 62}, Scale{false, 3.125, 300, 31}}) {
        const QSize cosinorSize(int(300 * s.factor), int(330 * s.factor));
        auto c = rebuild<TfrxCosinorView>(cosinor->capture());
        const QImage dial = renderView(*c, cosinorSize, s.printing, s.factor, s.dpi);

        // The margins come from the text extents in the view's font.
        TFont font;
        font.name = QStringLiteral("Arial");
        font.setHeight(-s.fontPixels);
        QImage probe(1, 1, QImage::Format_RGB32);
        TCanvas measure(probe);
        measure.font = font;
        const chart::Rect plot = c->getPlotRect();
        EXPECT_EQ(plot.left - 10, int(1.5 * measure.textWidth(QStringLiteral("000.0")))) << s.dpi;
        EXPECT_EQ(10 + cosinorSize.height() - plot.bottom, int(1.5 * measure.textHeight(QStringLiteral("1"))));

        // The dial's margin follows the view's width; the vector's width and tip follow the geometry.
        const int L = plot.left, Rt = plot.right - 30, m = int(0.05 * (Rt - L));
        const int T = int(plot.top + 3.2 * m), R = (Rt - L - 1) / 2;
        EXPECT_TRUE(colourNear(dial, L + R, T + R + R / 2, PsColour)) << s.dpi;       // the shaft
        EXPECT_TRUE(colourNear(dial, L + R, T + 2 * R + m, PsColour, 2)) << s.dpi;    // the tip circle
        EXPECT_FALSE(colourNear(dial, L + R, T + R / 2, PsColour, 2)) << s.dpi;       // nothing upwards
        EXPECT_TRUE(colourNear(dial, L + R + m, T + R, PdColour, 2)) << s.dpi;        // amplitude 0
        EXPECT_TRUE(isColour(dial, L + R, T + m / 2, 0xF1F1F1) || isColour(dial, L + R + 2, T + m / 2, 0xF1F1F1))
            << s.dpi; // 00:00 lies in the asleep sector of the ring

        const QSize histogramSize(int(300 * s.factor), int(200 * s.factor));
        auto h = rebuild<TfrxHistogramView>(histogram->capture());
        const QImage bars = renderView(*h, histogramSize, s.printing, s.factor, s.dpi);
        const chart::ValueScale& scale = h->getScale();
        EXPECT_NEAR(barTop(bars, scale, 24), scale.y(25), 1) << s.dpi;
        EXPECT_NEAR(barTop(bars, scale, 25), scale.y(75), 1) << s.dpi;
        EXPECT_EQ(barTop(bars, scale, 30), -1) << s.dpi; // the awake reading of 150 is not counted
    }
}

// ---- what each view draws -----------------------------------------------------------------------

// The histogram as the report lays it out (41.8 x 37.6 mm), on the preview, as the PDF holds it (300
// dpi) and on a 600-dpi printer:
// the value labels, closer than their width on this axis, never run into each other or into the
// frame (a label that would is left out), the top percent label stays inside the frame, and none
// writes over the title.
TEST(ReportHistogramView, LabelsStayInsideTheFrameApartAndOffTheTitle)
{
    StudyFixture f(dayOfReadings());
    struct Scale {
        bool printing;
        double factor;
        int dpi;
        int fontPixels;
    };
    struct Case {
        const char* title;
        double yMax;   // 41: the label of 40 a few pixels under the frame's top edge
    };
    for (const Scale s : {Scale{false, 1, 96, 10}, Scale{false, 3.125, 300, 31},
                          Scale{true, 6.25, 600, pointsToPixels(8, 600)}})
        for (const Case c : {Case{"Presi\u00f3n Sist\u00f3lica Completo", 46}, Case{"", 41}}) {
            auto view = histogramView(f.study, "PS", vpComplete, c.title);
            view->setValueLimits(0, 200, 0, c.yMax);
            view->setScaleInterval(30.0 / 1440, 10);   // as the report sets it: odd steps of the value axis
            view->loadStudyData(0);
            const QSize size(int(158 * s.factor), int(142 * s.factor));
            const QImage image = renderView(*view, size, s.printing, s.factor, s.dpi);
            const std::string where = std::to_string(s.dpi) + " dpi, y to " + std::to_string(int(c.yMax));

            TFont font;
            font.name = QStringLiteral("Arial");
            font.setHeight(-s.fontPixels);
            const QSize digits = zuvo::test::textSize(QStringLiteral("000"), font);
            const chart::Rect panel = chart::reportLabelPanel(10, 10, size.width(), size.height(), s.factor);
            const chart::PlotLayout& layout = view->getLayout();

            // The value labels' row, below the percent label of 0: every run of ink is one label at
            // most three digits wide, half a digit or more from the next, and the last ends inside the
            // frame.
            const QRect row(panel.left, layout.plot.bottom + digits.height() / 2 + 1, panel.right - panel.left,
                            layout.bottomBand.bottom - (layout.plot.bottom + digits.height() / 2 + 1));
            // Glyphs of one label stand less than a quarter of a digit apart.
            const auto runs = zuvo::test::inkRuns(image, row, digits.width() / 12);
            ASSERT_GE(runs.size(), 6u) << where;
            for (std::size_t k = 0; k < runs.size(); ++k) {
                EXPECT_LE(runs[k].second - runs[k].first + 1, digits.width() + 1) << where << ": " << runs[k].first;
                if (k > 0)
                    EXPECT_GE(runs[k].first - runs[k - 1].second - 1, digits.width() / 6) << where << ": " << runs[k].first;
            }
            EXPECT_LT(runs.back().second, panel.right - 1) << where;

            // Nothing written on the strip inside the frame's top edge over the percent labels.
            EXPECT_EQ(zuvo::test::countInk(image, QRect(panel.left, 10 + 1, layout.leftBand.right - panel.left - 2,
                                                          panel.top - 10 - 1)),
                      0)
                << where;
            // The title at (2, 2) in the view or as much further in as the frame needs, on the light
            // end of the value band's ramp (which a printer's resolution darkens).
            if (*c.title && !s.printing)
                EXPECT_TRUE(zuvo::test::textAt(image, QPoint(std::max(12, panel.left), std::max(12, panel.top)),
                                               QString::fromUtf8(c.title), font))
                    << where;
        }
}

TEST(ReportHistogramView, BarsOfAPeriodAddUpToHundredAndMatchTheScreenChart)
{
    // Hourly readings from 09:00, PS 140 at every third (bin 28) and 120 otherwise (bin 24). Screen and
    // paper take the readings the analyzers count, on every night.
    const auto hourly = [](int hours, int fromHour) {
        std::vector<Reading> rows;
        for (int i = 0; i < hours; ++i) {
            const int hour = fromHour + i;
            rows.push_back({hour / 24, hour % 24, 0, i % 3 == 0 ? 140 : 120, 80, 70});
        }
        rows[1].rejected = true;
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<Reading> rows;
    };
    const Case cases[] = {
        {"a day", hourly(24, 9)},
        {"two days", hourly(48, 9)},
        // Before the first sleep time, in the asleep hours of the night before.
        {"from one in the morning", hourly(6, 1)},
    };
    const struct {
        TViewPeriod period;
        TGraphRange range;
    } periods[] = {{vpComplete, grComplete}, {vpAwake, grAwake}, {vpAsleep, grAsleep}, {vpSpecial, grSpecial}};
    for (const Case& c : cases) {
        StudyFixture f(c.rows);
        for (const auto& p : periods) {
            QWidget host;
            THistoGraphic screen;
            screen.setStudy(&f.study);
            screen.AddSeries("PS", BarColour, true);
            screen.setParent(&host);
            screen.setBounds(0, 0, 300, 201);
            screen.setValueLimits(0, 200, 0, 100);
            screen.setRange(p.range);
            screen.drawNow(); // out of sight, the chart draws only when asked

            auto view = std::make_unique<TfrxHistogramView>();
            view->setStudy(&f.study);
            view->setValueLimits(0, 200, 0, 100);
            view->setScaleInterval(20, 10);
            view->AddSeries("PS", BarColour, true);
            view->setPeriod(p.period);
            view->loadStudyData(0);
            auto printed = rebuild<TfrxHistogramView>(view->capture());
            const QImage paper = renderView(*printed, QSize(300, 200));

            // Both windows take the same readings; 100 % is their number.
            int counted = 0, high = 0;
            for (std::size_t j = 0; j < c.rows.size(); ++j) {
                const TDateTime t = f.signal->data[j].time;
                EXPECT_EQ(printed->InRange(t), screen.InRange(t)) << c.name << " period " << p.period << " " << j;
                if (!c.rows[j].rejected && screen.InRange(t)) {
                    ++counted;
                    high += c.rows[j].ps == 140;
                }
            }
            EXPECT_EQ(screen.getPercentBase(), counted) << c.name << " period " << p.period;
            const TMAPAAnalyzer* analyzers[] = {f.study.completeAnalyzer.get(), f.study.asleepAnalyzer.get(),
                                                f.study.awakeAnalyzer.get(), f.study.specialAnalyzer.get()};
            EXPECT_EQ(counted, analyzers[p.period]->validCount) << c.name << " period " << p.period;
            const double percents[2] = {100.0 * (counted - high) / std::max(counted, 1), 100.0 * high / std::max(counted, 1)};
            const int bins[2] = {24, 28};
            for (int b = 0; b < 2; ++b) {
                const int screenTop = barTop(screen.bitmap(), screen.getScale(), bins[b]);
                const int paperTop = barTop(paper, printed->getScale(), bins[b]);
                if (percents[b] == 0) {
                    EXPECT_EQ(screenTop, -1) << c.name << " period " << p.period << " bin " << bins[b];
                    EXPECT_EQ(paperTop, -1) << c.name << " period " << p.period << " bin " << bins[b];
                    continue;
                }
                EXPECT_EQ(screenTop, screen.getScale().y(percents[b])) << c.name << " period " << p.period;
                EXPECT_NEAR(paperTop, printed->getScale().y(percents[b]), 1) << c.name << " period " << p.period;
            }
        }
    }
}

// The histograms and the scatter charts, on the screen and on paper, take into each period the
// readings its analyzer counts, whatever the protocol: recordings that start asleep, a shift worker,
// 48 hours and 7 days, sleep and wake-up in one clock hour, equal times, a special period over
// midnight.
TEST(ReportHistogramView, EveryChartBinsAReadingWhereTheAnalyzersCountIt)
{
    struct Protocol {
        const char *sleep, *wake, *specialFrom, *specialTo;
    };
    const Protocol protocols[] = {{nullptr, nullptr, "12:00", "14:00"},
                                  {"07:10", "07:50", "22:00", "02:00"},
                                  {"12:00", "12:00", "07:10", "07:50"}};
    const struct {
        TViewPeriod period;
        TGraphRange range;
    } periods[] = {{vpComplete, grComplete}, {vpAwake, grAwake}, {vpAsleep, grAsleep}, {vpSpecial, grSpecial}};
    for (const zuvo::test::RecordingCase& c : zuvo::test::recordingCases())
        for (const Protocol& p : protocols) {
            const char* sleep = p.sleep ? p.sleep : c.sleep;
            const char* wake = p.wake ? p.wake : c.wake;
            StudyFixture f(c.rows, sleep, wake, p.specialFrom, p.specialTo);
            // One rejected reading: counted by nobody.
            f.reading(3).mode |= TSignal::RejectedBit;
            f.study.updateAnalyzers();
            TMAPAAnalyzer* analyzers[] = {f.study.completeAnalyzer.get(), f.study.awakeAnalyzer.get(),
                                          f.study.asleepAnalyzer.get(), f.study.specialAnalyzer.get()};
            for (const auto& period : periods) {
                const std::string where = std::string(c.name) + " " + sleep + "-" + wake + " " + p.specialFrom + "-" +
                                          p.specialTo + " period " + std::to_string(period.range);
                TMAPAAnalyzer& analyzer = *analyzers[period.range];
                QWidget host;
                THistoGraphic histogram;
                histogram.setStudy(&f.study);
                histogram.AddSeries("PS", BarColour, true);
                histogram.setParent(&host);
                histogram.setBounds(0, 0, 300, 201);
                histogram.setRange(period.range);
                histogram.drawNow();
                EXPECT_EQ(histogram.getPercentBase(), analyzer.validCount) << where;

                TDispersionGraphic scatter;
                scatter.setStudy(&f.study);
                scatter.AddSeries("PD", "PS", DotColour, true);
                scatter.setParent(&host);
                scatter.setBounds(0, 0, 300, 201);
                scatter.setRange(period.range);
                scatter.drawNow();

                auto printedHistogram = rebuild<TfrxHistogramView>(histogramView(f.study, "PS", period.period)->capture());
                renderView(*printedHistogram, QSize(300, 200));
                auto printedScatter = rebuild<TfrxCorrelView>(correlView(f.study, "PD", "PS", "", period.period)->capture());
                renderView(*printedScatter, QSize(300, 200));

                for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) {
                    const TDateTime t = f.signal->getTime(i);
                    const bool in = analyzer.inPeriod(i);
                    EXPECT_EQ(histogram.InRange(t), in) << where << " reading " << i;
                    EXPECT_EQ(scatter.InRange(t), in) << where << " reading " << i;
                    EXPECT_EQ(printedHistogram->InRange(t), in) << where << " reading " << i;
                    EXPECT_EQ(printedScatter->InRange(t), in) << where << " reading " << i;
                }
            }
        }
}

TEST(ReportHistogramView, PeriodCodesAndEveryNight)
{
    struct Case {
        const char *sleep, *wake;
        TViewPeriod period;
        int day, hour, minute;
        bool in;
    };
    const Case cases[] = {
        {"23:00", "07:00", vpAsleep, 0, 23, 30, true},
        {"23:00", "07:00", vpAsleep, 1, 6, 59, true},
        {"23:00", "07:00", vpAwake, 1, 7, 0, true},
        {"23:00", "07:00", vpAsleep, 1, 23, 30, true}, // every night
        // Equal hours: the 40 minutes of every day.
        {"07:10", "07:50", vpAsleep, 0, 7, 30, true},
        {"07:10", "07:50", vpAsleep, 1, 7, 30, true},
        {"07:10", "07:50", vpAsleep, 1, 8, 30, false},
        {"23:00", "07:00", vpSpecial, 3, 13, 0, true},
        {"23:00", "07:00", vpComplete, 5, 3, 0, true},
    };
    for (const Case& c : cases) {
        StudyFixture f({{0, 9, 0, 120, 80, 70}}, c.sleep, c.wake);
        auto view = rebuild<TfrxHistogramView>(histogramView(f.study, "PS", c.period)->capture());
        renderView(*view, QSize(300, 200));
        EXPECT_EQ(view->InRange(zuvo::test::readingTime(c.day, c.hour, c.minute)), c.in)
            << c.sleep << "-" << c.wake << " period " << c.period << " day " << c.day << " " << c.hour;
    }

    // An unknown period code in the text selects no reading.
    StudyFixture f({{0, 9, 0, 120, 80, 70}});
    std::string text = histogramView(f.study, "PS", vpAwake)->capture();
    const std::string period = "PS Todo" + A + "0 1 2 ";
    text.replace(text.find(period), period.size(), "PS Todo" + A + "0 1 9 ");
    auto unknown = rebuild<TfrxHistogramView>(text);
    const QImage image = renderView(*unknown, QSize(300, 200));
    EXPECT_FALSE(unknown->InRange(zuvo::test::readingTime(0, 9, 0)));
    EXPECT_FALSE(hasColour(image, BarColour));
    EXPECT_TRUE(textAt(image, QPoint(12, 12), QStringLiteral("PS Todo")));
}

TEST(ReportCorrelationView, RegressionTextsAndEveryValidReadingCounts)
{
    const auto rows = [](const std::vector<std::pair<int, int>>& pdPs) {
        std::vector<Reading> r;
        int minute = 0;
        for (const auto& [pd, ps] : pdPs) {
            r.push_back({0, 9 + minute / 60, minute % 60, ps, pd, 70});
            minute += 15;
        }
        return r;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pdPs; // x = PD, y = PS
        const char *x, *y, *title;
        const char* rSquared; // nullptr: no line, no text
        const char* aasi;
        TViewPeriod period = vpComplete;
        char separator = '.';   // of the report's language
    };
    const std::vector<std::pair<int, int>> onLine = {{70, 110}, {75, 115}, {80, 120}, {85, 125}, {90, 130}, {95, 135}};
    // r comes out as 1.000000000000002 here: the index must not print as -0.000.
    const std::vector<std::pair<int, int>> beyondOne = {{105, 129}, {123, 147}, {120, 144},
                                                        {79, 103},  {72, 96},   {124, 148}};
    // The index goes by the channels (either on either axis) and the period, never by the title,
    // which comes in the interface language.
    const Case cases[] = {
        {"on a line", onLine, "PD", "PS", "Completo", "R\u00B2: 1.000", "AASI: 0.000"},
        {"stiffness index", onLine, "PS", "PD", "Completo", "R\u00B2: 1.000", "AASI: 0.000"},
        {"in Spanish", onLine, "PS", "PD", "Completo", "R\u00B2: 1,000", "AASI: 0,000", vpComplete, ','},
        {"other title", onLine, "PS", "PD", "Complete", "R\u00B2: 1.000", "AASI: 0.000"},
        {"awake period", onLine, "PS", "PD", "Completo", "R\u00B2: 1.000", nullptr, vpAwake},
        {"rate", onLine, "PS", "FC", "Completo", "R\u00B2: 0.000", nullptr},
        {"perfect fit", beyondOne, "PS", "PD", "Completo", "R\u00B2: 1.000", "AASI: 0.000"},
        {"five readings", {{70, 110}, {75, 115}, {80, 120}, {85, 125}, {90, 130}}, "PD", "PS", "Completo", nullptr,
         nullptr},
        {"equal x", {{80, 110}, {80, 115}, {80, 120}, {80, 125}, {80, 130}, {80, 140}}, "PD", "PS", "Completo",
         "R\u00B2: 0.000", "AASI: 1.000"},
        // The first reading lies beyond the x axis: the later ones still count.
        {"beyond the axis", {{150, 160}, {70, 110}, {75, 116}, {80, 119}, {85, 126}, {90, 129}, {95, 136}}, "PD",
         "PS", "Completo", "R\u00B2: 0.9", "AASI: 0.0"},
    };
    for (const Case& c : cases) {
        StudyFixture f(rows(c.pdPs));
        const bool psOnX = std::string(c.x) == "PS";
        auto made = correlView(f.study, c.x, c.y, c.title, c.period, psOnX ? 200 : 140);
        made->setDecimalSeparator(QLatin1Char(c.separator));
        auto view = rebuild<TfrxCorrelView>(made->capture());
        const QSize size(400, 300);
        const QImage image = renderView(*view, size);
        const chart::Rect& plot = view->getLayout().plot;
        const QPoint r2(int(plot.right - 0.22 * size.width()), int(plot.top + 0.05 * size.height()));
        const QPoint aasi(int(plot.right - 0.28 * size.width()), int(plot.top + 0.11 * size.height()));
        EXPECT_EQ(textAt(image, r2, QStringLiteral("R\u00B2: ")), c.rSquared != nullptr) << c.name;
        if (c.rSquared)
            EXPECT_TRUE(textAt(image, r2, QString::fromUtf8(c.rSquared))) << c.name;
        EXPECT_EQ(textAt(image, aasi, QStringLiteral("AASI: ")), c.aasi != nullptr) << c.name;
        if (c.aasi)
            EXPECT_TRUE(textAt(image, aasi, QString::fromUtf8(c.aasi))) << c.name;
        // The channel names stand at the axes, the title above the plot.
        EXPECT_TRUE(textAt(image, QPoint(int(view->getLayout().leftBand.left + 0.12 * size.width()),
                                         int(view->getLayout().leftBand.top + 0.05 * size.height())),
                           QString::fromLatin1(c.y)))
            << c.name;
    }
}

// The dial's hour labels at the view's edges ("6" on the right, "18" on the left) and its scale labels
// stay inside the frame on the preview, in the PDF's pictures and on a printer: nothing is written on
// the strips along the frame.
TEST(ReportCosinorView, LabelsAtTheEdgesStayInsideTheFrame)
{
    StudyFixture f(dayOfReadings());
    auto view = cosinorView(f.study);
    for (const auto& [printing, factor, dpi] : {std::tuple{false, 1.0, 96}, std::tuple{false, 3.125, 300},
                                                std::tuple{true, 6.25, 600}}) {
        const QSize size(int(300 * factor), int(330 * factor));
        const QImage image = renderView(*view, size, printing, factor, dpi);
        const chart::Rect panel = chart::reportLabelPanel(10, 10, size.width(), size.height(), factor);
        const QRect strips[] = {
            QRect(10, 10, size.width(), panel.top - 10),
            QRect(10, panel.bottom, size.width(), 10 + size.height() - panel.bottom),
            QRect(10, 10, panel.left - 10, size.height()),
            QRect(panel.right, 10, 10 + size.width() - panel.right, size.height()),
        };
        for (const QRect& strip : strips)
            EXPECT_EQ(zuvo::test::countInk(image, strip), 0) << dpi << " dpi, strip at " << strip.x() << "," << strip.y();
    }
}

TEST(ReportCosinorView, SpecialSectorOnlyWithASpecialPeriodAndNoVectorsWithoutATimeSpan)
{
    struct Case {
        const char *from, *to;
        std::vector<Reading> rows;
        bool special, vectors;
    };
    const Case cases[] = {
        {"12:00", "14:00", dayOfReadings(), true, true},
        {"13:00", "13:00", dayOfReadings(), false, true},
        {"12:00", "14:00", {{0, 9, 0, 120, 80, 70}}, true, false}, // a single reading
    };
    for (const Case& c : cases) {
        StudyFixture f(c.rows, "23:00", "07:00", c.from, c.to);
        f.study.completeAnalyzer->stats[0].amplitude = 30;
        auto view = rebuild<TfrxCosinorView>(cosinorView(f.study)->capture());
        const QImage image = renderView(*view, QSize(300, 330));
        // Points in the middle of the ring at a clock time.
        const chart::Rect plot = view->getPlotRect();
        const int L = plot.left, m = int(0.05 * (plot.right - 30 - L)), T = int(plot.top + 3.2 * m);
        const double R = (plot.right - 30 - L - 1) / 2;
        const auto ring = [&](double hours) {
            const double a = (15 * hours - 90) * std::numbers::pi / 180;
            return QPoint(int(std::lround(L + R + std::cos(a) * (R - m / 2.0))),
                          int(std::lround(T + R + std::sin(a) * (R - m / 2.0))));
        };
        const QPoint special = ring(13.5), asleep = ring(3.5), awake = ring(9.5);
        EXPECT_EQ(isColour(image, special.x(), special.y(), 0xF5F5F5), c.special) << c.from << "-" << c.to;
        EXPECT_TRUE(isColour(image, asleep.x(), asleep.y(), 0xF1F1F1));
        EXPECT_TRUE(isColour(image, awake.x(), awake.y(), 0xFFFFFF));
        EXPECT_EQ(hasColour(image, PsColour), c.vectors) << c.rows.size();
    }
}

// ---- through the report engine ------------------------------------------------------------------

TEST(ReportCosinorView, WithheldFitDrawsNoVectorFromItsText)
{
    for (const zuvo::test::FitCase& c : zuvo::test::fitCases(dayOfReadings())) {
        StudyFixture f(c.rows);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(f.study.completeAnalyzer->stats[k].fitted, c.fitted) << c.name;
        const QImage image = renderView(*rebuild<TfrxCosinorView>(cosinorView(f.study)->capture()), QSize(300, 330));
        for (const TColor colour : {PsColour, PdColour, FcColour})
            EXPECT_EQ(hasColour(image, colour), c.fitted) << c.name;
    }
}

TEST(ReportViews, ViewsInATemplatePrintIntoThePdfAsVectors)
{
    StudyFixture f(dayOfReadings());
    ReportTemplate report;
    ReportPage* page = report.addPage(QStringLiteral("Page1"));
    ReportBand* band = page->addBand(QStringLiteral("Body"), ReportBand::Kind::MasterData);
    band->setHeight(report_units::fromMm(200));
    const auto place = [&](const char* className, double top) {
        ReportView* view = report.createView(QString::fromLatin1(className), *band);
        view->setBounds(0, report_units::fromMm(top), report_units::fromMm(80), report_units::fromMm(55));
        return view;
    };
    auto* histogram = dynamic_cast<TfrxHistogramView*>(place("TfrxHistogramView", 0));
    auto* correl = dynamic_cast<TfrxCorrelView*>(place("TfrxCorrelView", 60));
    auto* cosinor = dynamic_cast<TfrxCosinorView*>(place("TfrxCosinorView", 120));
    ASSERT_TRUE(histogram && correl && cosinor);
    histogram->setStudy(&f.study);
    histogram->AddSeries("PS", BarColour, true);
    histogram->loadStudyData(0);
    correl->setStudy(&f.study);
    correl->AddSeries("PD", "PS", DotColour, true);
    correl->setValueLimits(40, 140, 80, 200);
    correl->loadStudyData(0);
    cosinor->setStudy(&f.study);
    cosinor->AddSeries("PS", PsColour, true);
    cosinor->loadStudyData(0);

    const PreparedReport prepared = ReportEngine::prepare(report);
    ASSERT_EQ(prepared.pageCount(), 1);
    int views = 0;
    for (const PreparedItem& item : prepared.page(0).items())
        if (const auto* v = std::get_if<PreparedView>(&item.content)) {
            ++views;
            EXPECT_FALSE(v->persistedText().empty());
        }
    EXPECT_EQ(views, 3);

    // Drawn as vectors: the PDF holds no picture, and its page shows each view's own colour.
    const QString path = zuvo::test::makeTempFolder("views") + "/Informe.pdf";
    ReportPdfExport::write(prepared, path, {});
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    const std::vector<QImage> pages = zuvo::test::pdfPagePictures(path, 96);
    ASSERT_EQ(pages.size(), 1u);
    for (const TColor colour : {BarColour, DotColour, PsColour})
        EXPECT_TRUE(hasColour(pages[0], colour)) << colour;
}
