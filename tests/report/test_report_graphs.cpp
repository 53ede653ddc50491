// The report's set-up before printing: every graph view configured from the study, its texts in the
// report's language, the institution logo and signature pictures with their warnings, the
// conclusions from the study's rich text, and the views as pictures in the PDF.
#include "charts/frxCorrelView.h"
#include "charts/frxCosinorView.h"
#include "charts/frxHistogramView.h"
#include "charts/frxMAPAView.h"
#include "charts/frxSeriesView.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/I18n.h"
#include "platform/draw/Canvas.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportViewRegistry.h"
#include "report/fMAPAReport.h"
#include "tests/charts/PictureChecks.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/report/ReportFormFixture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/PdfPictures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <optional>

namespace {

using zuvo::test::Reading;

const std::string A = "\xA8 "; // a text's end in a view's persisted text

struct ReportGraphs : zuvo::test::ReportFormFixture {
    void SetUp() override
    {
        ReportFormFixture::SetUp();
        makeStudy({
                      {0, 8, 0, 120, 80, 70},
                      {0, 10, 0, 130, 85, 75},
                      {0, 12, 0, 140, 90, 80, 0, true},
                      {0, 16, 0, 125, 82, 72},
                      {0, 23, 30, 110, 70, 65},
                      {1, 2, 0, 100, 60, 60},
                      {1, 8, 30, 128, 84, 74},
                  },
                  "09:00", "13:00");
        for (const char* option : {"printCorrelationGraphic", "printCircadianGraphic"})
            study->getReportData()->setOption(option, "true");
    }

    zuvo::test::ScriptedMessages boxes;
};

// The views of the prepared report by name.
std::map<QString, std::shared_ptr<const PreparedView>> viewsOf(const PreparedReport& report)
{
    std::map<QString, std::shared_ptr<const PreparedView>> views;
    for (const PreparedPage& page : report.pages())
        for (const PreparedItem& item : page.items())
            if (const auto* view = std::get_if<PreparedView>(&item.content))
                views[item.name] = std::make_shared<const PreparedView>(*view);
    return views;
}

std::optional<PreparedItem> itemOf(const PreparedReport& report, const QString& name)
{
    for (const PreparedPage& page : report.pages())
        for (const PreparedItem& item : page.items())
            if (item.name == name)
                return item;
    return std::nullopt;
}

template <class View>
std::unique_ptr<View> rebuilt(const PreparedView& prepared)
{
    std::unique_ptr<ReportView> made = ReportViewRegistry::create(prepared.className());
    auto* view = dynamic_cast<View*>(made.get());
    if (!view)
        return nullptr;
    made.release();
    view->setPersistedText(prepared.persistedText());
    // Parsed at the first draw.
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    view->draw(painter, {image.rect(), 1, false});
    return std::unique_ptr<View>(view);
}

bool contains(const std::shared_ptr<const PreparedView>& view, const std::string& part)
{
    return view && view->persistedText().find(part) != std::string::npos;
}

QString writePng(const QString& name)
{
    const QString path = zuvo::test::makeTempFolder(QStringLiteral("pictures-") + name) + QLatin1Char('/') + name;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(path, "PNG");
    return path;
}

} // namespace

// ---- graph views --------------------------------------------------------------------------------

TEST_F(ReportGraphs, EveryGraphViewPrintsWithTheSetUpOfItsName)
{
    const PreparedReport report = prepare(2);
    const auto views = viewsOf(report);
    // The trend view, six channels, 24 histograms, 12 scatters, the fitted curves and the dial.
    EXPECT_EQ(views.size(), 45u);
    for (const auto& [name, view] : views)
        EXPECT_FALSE(view->persistedText().empty()) << name.toStdString();
    ASSERT_TRUE(views.count("MAPAGraphic") && views.count("PSGraphic") && views.count("CosinorGraphic"));

    auto trend = rebuilt<TfrxMAPAView>(*views.at("MAPAGraphic"));
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(trend->getViewStyle(), 2);
    EXPECT_EQ(trend->getReadings().sampleCount, 7);
    EXPECT_FALSE(trend->getReadings().valid[2]);
    EXPECT_TRUE(contains(views.at("MAPAGraphic"), " 0 203 23:00" + A));

    // Each channel view: its one channel in pure blue; limit lines only on the pressures; the
    // double product on its own scale.
    struct Channel {
        const char* view;
        const char* channel;
        bool limitLines;
        const char* range;
    };
    for (const Channel c : {Channel{"PSGraphic", "PS", true, " 0 200 "}, Channel{"PDGraphic", "PD", true, " 0 200 "},
                            Channel{"FCGraphic", "FC", false, " 0 200 "}, Channel{"MAPGraphic", "PAM", false, " 0 200 "},
                            Channel{"PPGraphic", "PP", false, " 0 200 "}, Channel{"DPGraphic", "DP", false, " 0 20000 "}}) {
        ASSERT_TRUE(views.count(c.view)) << c.view;
        auto view = rebuilt<TfrxSeriesView>(*views.at(c.view));
        ASSERT_NE(view, nullptr) << c.view;
        ASSERT_EQ(view->getSeries().size(), 1u) << c.view;
        EXPECT_EQ(view->getSeries()[0].channel, c.channel);
        EXPECT_EQ(view->getSeries()[0].colour, 0xFF0000);
        EXPECT_EQ(view->getMeanVisible(), c.limitLines) << c.view;
        EXPECT_FALSE(view->getCosVisible());
        EXPECT_TRUE(contains(views.at(c.view), c.range + std::string("23:00") + A)) << c.view;
    }

    for (const char* name : {"CosinorGraphic", "PolarGraphic"}) {
        const PreparedView* prepared = views.count(name) ? views.at(name).get() : nullptr;
        ASSERT_NE(prepared, nullptr) << name;
        std::vector<TViewSeries> series;
        if (auto curves = rebuilt<TfrxSeriesView>(*prepared)) {
            EXPECT_TRUE(curves->getCosVisible());
            EXPECT_TRUE(curves->getMeanVisible());
            series = curves->getSeries();
        } else if (auto dial = rebuilt<TfrxCosinorView>(*prepared)) {
            series = dial->getSeries();
        }
        ASSERT_EQ(series.size(), 3u) << name;
        EXPECT_EQ(series[0].channel + series[1].channel + series[2].channel, "PSPDFC");
        EXPECT_EQ(series[0].colour, 0x800000);
        EXPECT_EQ(series[1].colour, 0x000080);
        EXPECT_EQ(series[2].colour, 0x808000);
    }

    // Titles, ranges and periods of the histograms and scatters (texts in Latin-1).
    // Each titled as what it shows: the special period's mean pressure too.
    EXPECT_TRUE(contains(views.at("PAMHistoExtra"), "Presi\xF3n Arterial Media Especial" + A + "0 1 3 "));
    EXPECT_TRUE(contains(views.at("PSHistoAll"), "Presi\xF3n Sist\xF3lica Completo" + A + "0 1 0 "));
    EXPECT_TRUE(contains(views.at("PPHistoAwake"), " 0 200 0 46 "));
    EXPECT_TRUE(contains(views.at("CorrelPdFcNoc"), "10 10 0 250 30 180 "));
    EXPECT_TRUE(contains(views.at("CorrelPdFcNoc"), "Dormido" + A + "0 1 1 "));
    EXPECT_TRUE(contains(views.at("CorrelPsPdAll"), "Completo" + A));
    EXPECT_TRUE(contains(views.at("CorrelPsPdAll"), " PS" + A + "PD" + A + "16711680 1 "));

    // Prepared again, the same form writes the same views: no series is added twice.
    const PreparedReport again = ReportEngine::prepare(*form->report);
    const auto second = viewsOf(again);
    ASSERT_EQ(second.size(), views.size());
    for (const auto& [name, view] : views)
        EXPECT_EQ(second.at(name)->persistedText(), view->persistedText()) << name.toStdString();
}

// The double product's histograms read in its own values, not on the pressures' 0-200 axis: a double
// product of 10 000 sits under a label of 10000.
TEST_F(ReportGraphs, DoubleProductHistogramsLabelTheirAxisInTheirOwnValues)
{
    const PreparedReport report = prepare(); // the views point into it
    const auto views = viewsOf(report);
    const struct {
        const char* name;
        double least, greatest;   // of the largest axis label
    } cases[] = {{"DPHistoAll", 10000, 20000}, {"DPHistoExtra", 10000, 20000}, {"PSHistoAll", 100, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(views.count(QLatin1String(c.name)));
        auto view = rebuilt<TfrxHistogramView>(*views.at(QLatin1String(c.name)));
        ASSERT_TRUE(view);
        QStringList written;
        TCanvas::setTextObserver([&written](const QString& text) { written << text; });
        zuvo::test::renderView(*view, QSize(400, 300));
        TCanvas::setTextObserver(nullptr);
        double largest = 0;
        for (const QString& text : written) {
            bool number = false;
            const double v = text.toDouble(&number);
            if (number)
                largest = std::max(largest, v);
        }
        EXPECT_GE(largest, c.least) << written.join(' ').toStdString();
        EXPECT_LE(largest, c.greatest) << written.join(' ').toStdString();
    }
}

// Every text the charts print is in the report's language, whatever the interface's: the titles and
// the channels' names by the curves and along the scatter axes. The picture warnings are the
// interface's: they are shown to the user, not printed.
TEST_F(ReportGraphs, ChartTextsComeInTheReportLanguageAndWarningsInTheInterfaces)
{
    const QString missing = zuvo::test::makeTempFolder("logo") + QStringLiteral("/logo.png");
    database->writeConfigString("institution/logo", missing.toStdString());
    const struct {
        const char* report;
        const char* interface;
        QStringList printed;
        QStringList notPrinted;
        QString warning;
    } cases[] = {
        {"en", "es",
         {"Systolic pressure Complete", "Mean arterial pressure Special", "Double product Awake", "Complete", "Asleep",
          "SBP", "DBP", "HR", "MAP"},
         {"Presi\u00f3n Sist\u00f3lica Completo", "Completo", "Dormido", "PS", "PD", "FC", "PAM"},
         QStringLiteral("Advertencia: no se pudo abrir el archivo con el logo de la institucion : ")},
        {"es", "en",
         {"Presi\u00f3n Sist\u00f3lica Completo", "Presi\u00f3n Arterial Media Especial", "Completo",
          "Dormido", "PS", "PD", "FC", "PAM"},
         {"Systolic pressure Complete", "Complete", "Asleep", "SBP", "DBP", "HR", "MAP"},
         QStringLiteral("Warning: could not open the institution's logo file : ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("report ") + c.report + " under " + c.interface);
        zuvo::i18n::useLanguage(c.interface);
        database->writeConfigString("language/report", c.report);
        boxes.clear();
        const PreparedReport report = prepare();
        QStringList written;
        TCanvas::setTextObserver([&written](const QString& text) { written << text; });
        for (const auto& [name, view] : viewsOf(report))
            EXPECT_TRUE(rebuilt<ReportView>(*view)) << name.toStdString();
        TCanvas::setTextObserver(nullptr);
        for (const QString& text : c.printed)
            EXPECT_TRUE(written.contains(text)) << text.toStdString();
        for (const QString& text : c.notPrinted)
            EXPECT_FALSE(written.contains(text)) << text.toStdString();
        EXPECT_EQ(boxes.texts(), QStringList{c.warning + missing});
        EXPECT_EQ(zuvo::i18n::currentLanguage(), c.interface);
    }
}

TEST_F(ReportGraphs, TheCompletePeriodAgreesWithTheHistogramsChannelInPortuguese)
{
    database->writeConfigString("language/report", "pt");
    const PreparedReport report = prepare(); // the views point into it
    const auto views = viewsOf(report);
    EXPECT_TRUE(contains(views.at("PSHistoAll"), "Press\xE3o sist\xF3lica Completa" + A));
    EXPECT_TRUE(contains(views.at("DPHistoAll"), "Duplo produto Completo" + A));
    // Alone, the scatter's period keeps its own form.
    EXPECT_TRUE(contains(views.at("CorrelPsPdAll"), "Completo" + A));
}

TEST_F(ReportGraphs, StiffnessIndexPrintsInEveryInterfaceLanguage)
{
    // Chosen by channels and period: the period title comes translated.
    struct Language {
        QString locale;
        const char* language;
    };
    for (const Language& l : {Language{zuvo::test::localeDir(), "en"}, Language{QStringLiteral(GRAPHS_FIXTURE_LOCALE), "it"}}) {
        zuvo::i18n::initialize(l.locale);
        zuvo::i18n::useLanguage(l.language);
        const PreparedReport report = prepare();
        const auto views = viewsOf(report);
        for (const char* name : {"CorrelPsPdAll", "CorrelPsFcAll", "CorrelPdFcAll", "CorrelPsPdDia"}) {
            ASSERT_TRUE(views.count(QLatin1String(name))) << name;
            auto view = rebuilt<TfrxCorrelView>(*views.at(QLatin1String(name)));
            ASSERT_TRUE(view) << name;
            const QSize size(400, 300);
            const QImage image = zuvo::test::renderView(*view, size);
            const chart::Rect& plot = view->getLayout().plot;
            const QPoint r2(int(plot.right - 0.22 * size.width()), int(plot.top + 0.05 * size.height()));
            const QPoint aasi(int(plot.right - 0.28 * size.width()), int(plot.top + 0.11 * size.height()));
            TFont font; // the views' screen font
            font.name = QStringLiteral("Arial");
            font.setHeight(-10);
            const bool complete = std::string(name).ends_with("All");
            EXPECT_EQ(zuvo::test::textAt(image, r2, QStringLiteral("R\u00B2: "), font), complete) << l.language << " " << name;
            EXPECT_EQ(zuvo::test::textAt(image, aasi, QStringLiteral("AASI: "), font), std::string(name) == "CorrelPsPdAll")
                << l.language << " " << name;
        }
    }
}

// ---- pictures and conclusions -------------------------------------------------------------------

TEST_F(ReportGraphs, LogoAndSignaturePicturesFromTheHeading)
{
    const QString logo = writePng(QStringLiteral("logo.png"));
    const QString sign = writePng(QStringLiteral("sign.png"));
    const QString missing = zuvo::test::makeTempFolder("missing") + QStringLiteral("/none.png");
    const QString notPicture = zuvo::test::makeTempFolder("text") + QStringLiteral("/text.png");
    zuvo::test::writeFileBytes(notPicture, "not a picture");
    const QString logoWarning = QStringLiteral("Advertencia: no se pudo abrir el archivo con el logo de la institucion : ");
    const QString signWarning = QString::fromUtf8("Advertencia: no se pudo abrir el archivo con la imagen de la rúbrica: ");

    enum Shown { Hidden, Empty, Picture };
    struct Case {
        QString logo;
        const char* printSign;
        QString sign;
        Shown logoShown, signShown;
        QStringList warnings;
    };
    const Case cases[] = {
        {logo, "1", sign, Picture, Picture, {}},
        {"", "1", "", Empty, Empty, {}},          // empty paths leave the boxes as they are
        {"", "0", sign, Empty, Hidden, {}},       // no signature unless asked for
        {"", "", sign, Empty, Hidden, {}},
        {"", "1 y algo", sign, Empty, Picture, {}}, // only the first character counts
        {missing, "1", missing, Hidden, Hidden, {logoWarning + missing, signWarning + missing}},
        {notPicture, "0", missing, Hidden, Hidden, {logoWarning + notPicture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.logo + " | " + c.printSign + " | " + c.sign).toStdString());
        database->writeConfigString("institution/logo", c.logo.toStdString());
        database->writeConfigString("institution/printSign", c.printSign);
        database->writeConfigString("institution/sign", c.sign.toStdString());
        boxes.clear();
        const PreparedReport report = prepare();
        EXPECT_GT(report.pageCount(), 1); // the report is still prepared
        for (const auto& [name, shown] : {std::pair{"PictureLogo", c.logoShown}, std::pair{"PictureSign", c.signShown}}) {
            const std::optional<PreparedItem> item = itemOf(report, QLatin1String(name));
            EXPECT_EQ(item.has_value(), shown != Hidden) << name;
            if (const auto* picture = item ? std::get_if<PreparedPicture>(&item->content) : nullptr)
                EXPECT_EQ(!picture->image.isNull(), shown == Picture) << name;
        }
        EXPECT_EQ(boxes.texts(), c.warnings);
        for (const zuvo::test::ShownMessage& box : boxes.shown())
            EXPECT_EQ(box.buttons, zuvo::ui::MessageButtons::Ok);
    }
}

TEST_F(ReportGraphs, ConclusionsPrintFromTheStudysRichText)
{
    struct Case {
        std::string rtf;
        QString text;
        bool bold;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Patr\\'f3n {\\b dipper}.\\par}", QString::fromUtf8("Patrón dipper."),
         true},
        {"", QString(), false},
    };
    for (const Case& c : cases) {
        study->setProperty("conclusions", c.rtf);
        const PreparedReport report = prepare();
        const std::optional<PreparedItem> item = itemOf(report, QStringLiteral("RichTextConclusion"));
        ASSERT_TRUE(item);
        const auto* rich = std::get_if<PreparedRichText>(&item->content);
        ASSERT_TRUE(rich && rich->document);
        EXPECT_EQ(rich->document->toPlainText().trimmed(), c.text);
        bool bold = false;
        for (QTextBlock block = rich->document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                bold = bold || (it.fragment().charFormat().fontWeight() >= QFont::Bold);
        EXPECT_EQ(bold, c.bold);
    }
}

// Conclusions longer than a page run onto the next one inside their box: the box is drawn on both
// pages around the part of the text each holds.
TEST_F(ReportGraphs, LongConclusionsAreFramedOnEveryPageTheySpan)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
    for (int i = 1; i <= 80; ++i)
        rtf += "Conclusi\\'f3n " + std::to_string(i) + ": patr\\'f3n dipper con descenso nocturno normal.\\par ";
    rtf += "}";
    study->setProperty("conclusions", rtf);
    const PreparedReport report = prepare();
    int pages = 0;
    for (const PreparedPage& page : report.pages()) {
        const PreparedItem* text = nullptr;
        const PreparedItem* box = nullptr;
        for (const PreparedItem& item : page.items()) {
            if (item.name == QLatin1String("RichTextConclusion"))
                text = &item;
            else if (item.name == QLatin1String("Shape4"))
                box = &item;
        }
        if (!text)
            continue;
        ++pages;
        ASSERT_NE(box, nullptr) << page.templatePageName.toStdString() << " " << pages;
        EXPECT_TRUE(box->rect.contains(text->rect)) << pages;
    }
    EXPECT_EQ(pages, 2);
}

// ---- paper: the PDF and the printer ------------------------------------------------------------

namespace {

// The standard report: a day of 72 readings every 20 minutes from 08:00, a special period in the
// afternoon, every page on.
struct PaperReport : zuvo::test::ReportFormFixture {
    void SetUp() override
    {
        ReportFormFixture::SetUp();
        std::vector<Reading> rows;
        for (int i = 0; i < 72; ++i) {
            const int minutes = 8 * 60 + 20 * i;
            rows.push_back({minutes / 1440, minutes / 60 % 24, minutes % 60, 105 + (i * 37) % 41,
                            60 + (i * 13) % 31, 55 + (i * 11) % 37, 0, i % 25 == 7});
        }
        makeStudy(rows, "14:00", "18:00");
        for (const char* option : {"printMAPAGraphic", "printDataTable", "printSeriesGraphic", "printStatistics",
                                   "printHistogramGraphic", "printCorrelationGraphic", "printCircadianGraphic"})
            study->getReportData()->setOption(option, "true");
        prepared = prepare();
        folder = zuvo::test::makeTempFolder(QStringLiteral("paper"));
    }

    // The prepared pages through a PDF printer of that resolution.
    QString print(int dpi)
    {
        const QString path = folder + QStringLiteral("/printed-%1.pdf").arg(dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(dpi);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_TRUE(ReportPrinter::print(prepared, printer));
        return path;
    }

    QString save()
    {
        const QString path = folder + QStringLiteral("/Informe.pdf");
        ReportPdfExport::write(prepared, path, {});
        return path;
    }

    // The page a named item lies on, and its view as last drawn.
    template <class View>
    std::pair<int, View*> drawnView(const QString& name) const
    {
        for (int p = 0; p < prepared.pageCount(); ++p)
            for (const PreparedItem& item : prepared.page(p).items())
                if (const auto* view = std::get_if<PreparedView>(&item.content); view && item.name == name)
                    return {p, dynamic_cast<View*>(view->rebuilt().get())};
        return {-1, nullptr};
    }

    PreparedReport prepared;
    QString folder;
};

// The longest run of pixels that pass, along a row (or a column) through `at`, within `reach` of it.
template <class Pass>
int runThrough(const QImage& image, QPoint at, bool vertical, int reach, Pass pass)
{
    int best = 0;
    int run = 0;
    for (int d = -reach; d <= reach; ++d) {
        const QPoint p = vertical ? QPoint(at.x(), at.y() + d) : QPoint(at.x() + d, at.y());
        run = image.rect().contains(p) && pass(image.pixel(p)) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

bool dark(QRgb c)
{
    return qGray(c) < 128;
}

} // namespace

TEST_F(PaperReport, PrinterGivesThePagesOfTheSavedPdfAtAnyResolution)
{
    const std::vector<QImage> saved = zuvo::test::pdfPagePictures(save(), 100);
    if (saved.empty())
        GTEST_SKIP() << "pdftoppm is not available";
    ASSERT_EQ(int(saved.size()), prepared.pageCount());
    for (const int dpi : {300, 600}) {
        const std::vector<QImage> printed = zuvo::test::pdfPagePictures(print(dpi), 100);
        ASSERT_EQ(printed.size(), saved.size()) << dpi;
        for (std::size_t p = 0; p < saved.size(); ++p)
            EXPECT_LT(zuvo::test::differingShare(printed[p], saved[p]), 0.0005) << dpi << " dpi, page " << p + 1;
    }
}

TEST_F(PaperReport, PensAndMarksKeepTheirSizeOnTheReferenceScreen)
{
    if (zuvo::test::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-v")}).exitCode != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QString printed = print(600);
    // One pixel of the 96-dpi reference is 6.25 pixels at 600 dpi. Each check reads the part of the
    // page around a point given in units of the reference.
    const double px = 600 / 96.0;
    const auto around = [&](int page, double x, double y) {
        const QPoint centre(int(x * px), int(y * px));
        return std::pair{zuvo::test::pdfPagePicture(printed, 600, page + 1, QRect(centre - QPoint(50, 50), QSize(101, 101))),
                         QPoint(50, 50)};
    };

    const auto [seriesPage, series] = drawnView<TfrxSeriesView>(QStringLiteral("PSGraphic"));
    ASSERT_TRUE(series);
    const chart::Rect& plot = series->getPlotRect();
    // The value axis, two pixels wide, halfway down the plot.
    const auto [axis, axisAt] = around(seriesPage, plot.left, (plot.top + plot.bottom) / 2.0);
    ASSERT_FALSE(axis.isNull());
    EXPECT_GE(runThrough(axis, axisAt, false, 30, dark), 12);
    // The awake systolic limit line, one pixel high, just right of the axis.
    const auto [limit, limitAt] = around(seriesPage, plot.left + 3.5, series->valueY(135));
    EXPECT_GE(runThrough(limit, limitAt, true, 30, dark), 6);

    // A scatter point's circle is four pixels across: one that stands apart from the others.
    const auto [correlPage, correl] = drawnView<TfrxCorrelView>(QStringLiteral("CorrelPsPdAll"));
    ASSERT_TRUE(correl);
    const TViewReadings& readings = correl->getReadings();
    const chart::ValueScale& scale = correl->getScale();
    std::vector<QPoint> points;
    for (int i = 0; i < readings.sampleCount; ++i)
        if (readings.valid[i])
            points.emplace_back(scale.x(int(readings.value(0, 0, i))), scale.y(int(readings.value(1, 0, i))));
    const auto apart = std::find_if(points.begin(), points.end(), [&](QPoint p) {
        return std::none_of(points.begin(), points.end(),
                            [&](QPoint q) { return q != p && std::abs(q.y() - p.y()) < 4 && std::abs(q.x() - p.x()) < 10; });
    });
    ASSERT_NE(apart, points.end());
    const auto [dot, dotAt] = around(correlPage, apart->x() - 0.5, apart->y() - 0.5);
    ASSERT_FALSE(dot.isNull());
    const auto blue = [](QRgb c) { return qBlue(c) > qRed(c) + 60; };
    int left = dotAt.x(), right = dotAt.x();
    for (int d = 1; d < 40; ++d) {
        if (blue(dot.pixel(dotAt.x() - d, dotAt.y())))
            left = dotAt.x() - d;
        if (blue(dot.pixel(dotAt.x() + d, dotAt.y())))
            right = dotAt.x() + d;
    }
    EXPECT_GE(right - left + 1, 23);
}

TEST_F(PaperReport, SavedPdfIsSmallAndDrawsTheViewsWithoutJpeg)
{
    const QString path = save();
    EXPECT_LT(QFileInfo(path).size(), 1000 * 1000);
    const zuvo::test::ToolRun run = zuvo::test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (run.exitCode != 0)
        GTEST_SKIP() << "pdfimages is not available";
    // No logo or signature is set up: the charts bring no picture of their own.
    EXPECT_EQ(QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2)
        << run.output.toStdString();

    // The views are there, drawn: the trend chart's band on its page, the histograms' bars.
    const std::vector<QImage> pages = zuvo::test::pdfPagePictures(path, 50);
    ASSERT_EQ(int(pages.size()), prepared.pageCount());
    const int trendPage = drawnView<TfrxMAPAView>(QStringLiteral("MAPAGraphic")).first;
    ASSERT_GE(trendPage, 0);
    EXPECT_GT(zuvo::test::countColour(pages[std::size_t(trendPage)], 0xFF8000), 1000);
}

// A special period across the night (22:00 to 06:00, asleep 23:00 to 07:00): on the printed page
// the night's grey shows inside it, darker where both lie, on the trend chart and the channels'.
TEST_F(ReportGraphs, ANightInsideTheSpecialPeriodStaysShadedOnThePrintedPage)
{
    std::vector<Reading> rows;
    for (int i = 0; i < 48; ++i) {
        const int minutes = 10 * 60 + 30 * i;
        rows.push_back({minutes / 1440, minutes / 60 % 24, minutes % 60, 120 + i % 20, 75 + i % 10, 65});
    }
    makeStudy(rows, "22:00", "06:00");
    study->getReportData()->setOption("printMAPAGraphic", "true");
    study->getReportData()->setOption("printSeriesGraphic", "true");
    const PreparedReport report = prepare(); // the views point into it
    const QString pdf = zuvo::test::makeTempFolder(QStringLiteral("night")) + QStringLiteral("/Informe.pdf");
    ReportPdfExport::write(report, pdf, {});
    const std::vector<QImage> pages = zuvo::test::pdfPagePictures(pdf, 96);
    if (pages.empty())
        GTEST_SKIP() << "pdftoppm is not available";

    const struct {
        int day, hour;
        int grey;
    } columns[] = {{0, 22, 0xF5}, {0, 23, 0xE8}, {1, 3, 0xE8}, {1, 6, 0xF1}, {0, 18, 0xFF}};
    for (const char* name : {"MAPAGraphic", "PSGraphic", "FCGraphic"}) {
        SCOPED_TRACE(name);
        int page = -1;
        const TfrxSeriesView* view = nullptr;
        for (int p = 0; p < report.pageCount() && !view; ++p)
            for (const PreparedItem& item : report.page(p).items())
                if (const auto* v = std::get_if<PreparedView>(&item.content); v && item.name == QLatin1String(name)) {
                    page = p;
                    view = dynamic_cast<const TfrxSeriesView*>(v->rebuilt().get());
                }
        ASSERT_TRUE(view);
        const QImage& picture = pages[std::size_t(page)];
        // Rows near the top of the plot, above the curves.
        const int y = view->valueY(190);
        for (const auto& c : columns) {
            const int x = view->timeX(zuvo::test::readingTime(c.day, c.hour, 20));
            int shaded = 0;
            for (int dy = 0; dy < 8; ++dy)
                shaded += std::abs(qGray(picture.pixel(x, y + dy)) - c.grey) <= 1;
            EXPECT_GE(shaded, 6) << c.hour << ":20 " << std::hex << picture.pixel(x, y);
        }
    }
}

// ---- the histograms on paper -------------------------------------------------------------------

namespace {

// A report of a day's readings every 20 minutes from 08:00 whose short special period (14:00-16:20,
// seven readings) has four readings in one bin of every channel: a bar of 57 %.
struct NarrowHistogramReport : zuvo::test::ReportFormFixture {
    void SetUp() override
    {
        ReportFormFixture::SetUp();
        std::vector<Reading> rows;
        for (int i = 0; i < 72; ++i) {
            const int minutes = 8 * 60 + 20 * i;
            const int special = i - 18; // 14:00 is reading 18
            const bool shared = special >= 0 && special < 4;
            rows.push_back({minutes / 1440, minutes / 60 % 24, minutes % 60, shared ? 128 : 100 + (i * 37) % 61,
                            shared ? 78 : 55 + (i * 13) % 41, shared ? 72 : 50 + (i * 11) % 51});
        }
        makeStudy(rows, "14:00", "16:20");
        study->getReportData()->setOption("printHistogramGraphic", "true");
        prepared = prepare();
    }

    PreparedReport prepared;
};

bool barBlue(QRgb c)
{
    return qBlue(c) > 160 && qRed(c) < 120 && qGreen(c) < 120;
}

} // namespace

TEST_F(NarrowHistogramReport, BarsAndLabelsStayInsideEachHistogramsFrame)
{
    const QString pdf = zuvo::test::makeTempFolder(QStringLiteral("narrow")) + QStringLiteral("/Informe.pdf");
    ReportPdfExport::write(prepared, pdf, {});
    const std::vector<QImage> pages = zuvo::test::pdfPagePictures(pdf, 96);
    if (pages.empty())
        GTEST_SKIP() << "pdftoppm is not available";
    ASSERT_EQ(int(pages.size()), prepared.pageCount());

    int histograms = 0;
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const PreparedItem& item : prepared.page(p).items()) {
            if (!item.name.contains(QLatin1String("Histo")) || !std::holds_alternative<PreparedView>(item.content))
                continue;
            ++histograms;
            SCOPED_TRACE(item.name.toStdString());
            const QImage& page = pages[std::size_t(p)];
            const QRect frame = item.rect.toAlignedRect();
            const auto count = [&](QRect area, auto pass) {
                int n = 0;
                for (int yy = area.top(); yy <= area.bottom(); ++yy)
                    for (int xx = area.left(); xx <= area.right(); ++xx)
                        n += page.rect().contains(xx, yy) && pass(page.pixel(xx, yy));
                return n;
            };
            // Nothing of the bars or the labels above, left or right of the frame, up to the next chart.
            for (const QRect outside : {QRect(frame.left(), frame.top() - 5, frame.width(), 4),
                                        QRect(frame.left() - 12, frame.top(), 10, frame.height()),
                                        QRect(frame.right() + 3, frame.top(), 10, frame.height())})
                EXPECT_EQ(count(outside, [](QRgb c) { return barBlue(c) || dark(c); }), 0)
                    << outside.x() << "," << outside.y();
            // The title's line, at the top of the frame, stays clear of the bars.
            EXPECT_EQ(count(QRect(frame.left() + 2, frame.top() + 2, frame.width() - 4, 12), barBlue), 0);

            // The percent axis holds the highest bar, in whole tens above the 46 % it starts at.
            const auto* view = dynamic_cast<const TfrxHistogramView*>(
                std::get<PreparedView>(item.content).rebuilt().get());
            ASSERT_TRUE(view);
            const chart::ValueScale& s = view->getScale();
            const double top = s.yMin + (s.plot.top - s.plot.bottom) / s.pxPerY;
            if (item.name.endsWith(QLatin1String("Extra"))) {
                EXPECT_GE(top, 60);
                EXPECT_DOUBLE_EQ(top, std::round(top / 10) * 10);
            } else {
                EXPECT_DOUBLE_EQ(top, 46);
            }
        }
    EXPECT_EQ(histograms, 24);
}

namespace {

// The last row of title ink and the first row of bar in the top of a histogram's frame: the ink of the
// title's right part (right of the percent labels, the frame's edges left out), the bars' blue.
struct TitleAndBar {
    int titleBottom = -1;
    int barTop = -1;
};

TitleAndBar titleAndBar(const QImage& picture, QRect frame)
{
    TitleAndBar found;
    const int left = frame.left() + frame.width() * 3 / 10;
    for (int y = frame.top() + 3; y < frame.top() + frame.height() / 3; ++y)
        for (int x = frame.left() + 3; x < frame.right() - 3; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (found.barTop < 0 && barBlue(c))
                found.barTop = y;
            const bool grey = std::abs(qRed(c) - qBlue(c)) < 40 && std::abs(qGreen(c) - qBlue(c)) < 40;
            if (x >= left && grey && std::max({qRed(c), qGreen(c), qBlue(c)}) < 0xC8)
                found.titleBottom = std::max(found.titleBottom, y);
        }
    return found;
}

} // namespace

// A bar tall enough to stand right under its chart's title leaves a free row below the title's
// descenders, on paper at any resolution and in the report view on the screen: the heart rate's
// "Completo" histogram, its "p" reaching lowest, with a bar of 58 % to 60.5 %, the tallest the axis
// holds under the title before it grows by a ten.
TEST_F(NarrowHistogramReport, TheTallestBarStaysClearOfItsTitlesDescenders)
{
    const QString pdf = zuvo::test::makeTempFolder(QStringLiteral("tall")) + QStringLiteral("/Informe.pdf");
    for (int shared = 116; shared <= 121; ++shared) {
        SCOPED_TRACE(std::to_string(shared) + " of 200");
        std::vector<Reading> rows;
        for (int i = 0; i < 200; ++i) {
            const int minutes = 8 * 60 + 5 * i;
            rows.push_back({minutes / 1440, minutes / 60 % 24, minutes % 60, 120 + i % 30, 80 + i % 7,
                            i < shared ? 72 : 40 + i % 60});
        }
        makeStudy(rows);
        study->getReportData()->setOption("printHistogramGraphic", "true");
        const PreparedReport report = prepare();
        ReportPdfExport::write(report, pdf, {});
        for (int p = 0; p < report.pageCount(); ++p)
            for (const PreparedItem& item : report.page(p).items()) {
                if (item.name != QLatin1String("FCHistoAll"))
                    continue;
                for (const int dpi : {96, 150, 300}) {
                    const double k = dpi / 96.0;
                    const QRect frame(0, 0, int(item.rect.width() * k), int(item.rect.height() * k));
                    const QImage part = zuvo::test::pdfPagePicture(pdf, dpi, p + 1,
                                                                   QRectF(item.rect.topLeft() * k, item.rect.size() * k).toRect());
                    if (part.isNull())
                        GTEST_SKIP() << "pdftoppm is not available";
                    const TitleAndBar found = titleAndBar(part, frame);
                    ASSERT_GT(found.barTop, 0) << dpi << " dpi";
                    EXPECT_GT(found.barTop, found.titleBottom + 1) << dpi << " dpi";
                }
                // The report view on the screen, as the preview draws it at 100 %.
                auto view = std::make_unique<TfrxHistogramView>();
                view->setPersistedText(std::get<PreparedView>(item.content).persistedText());
                const QImage screen = zuvo::test::renderView(*view, item.rect.toAlignedRect().size());
                const TitleAndBar found = titleAndBar(screen, QRect(QPoint(10, 10), item.rect.toAlignedRect().size()));
                EXPECT_GT(found.barTop, found.titleBottom + 1) << "screen";
            }
    }
}
