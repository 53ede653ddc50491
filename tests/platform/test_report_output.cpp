// The report engine's output: finished pages drawn on images, into PDF files, on a (PDF) printer and in
// the preview widget. The PDFs are read back with the poppler tools.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrintDialog.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <sstream>

#include <csignal>
#include <sys/resource.h>

using report_units::fromMm;

namespace {

// A chart-like view: draws a filled block in its colour and notes how it was drawn.
class BlockView : public ReportView {
public:
    // The name handed to the base class is the same one registered at construction of the sample
    // report and passed to createView, so the engine can build this view from its persisted text.
    BlockView() : ReportView(QStringLiteral("TestBlockView")) {}
    // Survives preparation only through persistState and restoreState; the default gray is what a
    // view shows if nothing was restored.
    QColor colour = Qt::gray;

    // Counters are static, so they are shared by every instance and every test in the process;
    // each test that measures them resets or sets them first.
    static inline int draws = 0;
    // Incremented once per restoreState call, which lets a test count how often persisted text is
    // parsed.
    static inline int parses = 0;
    // Set from the draw context on each paint; tests preset it to the opposite value so a later
    // check proves a paint really happened.
    static inline bool lastPrinting = false;
    static inline QRect lastRect;

protected:
    // Writes only the low 24 bits of the colour as a decimal number and a blank; for (0x20, 0x40,
    // 0xC0) that is "2113728 ".
    std::string persistState() const override { return std::to_string(colour.rgb() & 0xFFFFFF) + " "; }
    // Reads the number back and adds full alpha with 0xFF000000; if the text holds no number, rgb
    // stays 0 and the view turns black.
    void restoreState() override
    {
        ++parses;
        std::istringstream in(persistedText());
        unsigned rgb = 0;
        in >> rgb;
        colour = QColor::fromRgb(QRgb(0xFF000000u | rgb));
    }
    // Records the context, fills the whole rect with the colour, then fills the middle half in
    // each direction yellow, since each side is inset by a quarter of the size; tests probe both
    // areas to find the view on the page.
    void paintView(QPainter& painter, const DrawContext& context) override
    {
        ++draws;
        lastPrinting = context.printing;
        lastRect = context.rect;
        painter.fillRect(context.rect, colour);
        painter.fillRect(context.rect.adjusted(context.rect.width() / 4, context.rect.height() / 4,
                                               -context.rect.width() / 4, -context.rect.height() / 4),
                         Qt::yellow);
    }
};

// Left half dark green and right half dark red, 120x60 pixels; the PDF test expects exactly these
// pixel dimensions back from pdfimages, and the drawing test expects green at a point on its left
// half.
QImage logoPicture()
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 60, 60, Qt::darkGreen);
    painter.fillRect(60, 0, 60, 60, Qt::darkRed);
    return image;
}

// Three pages: a title page with a logo, a line of text, a shape and a view; a second template page
// with a long rich text split over two pages. Every page has its footer.
struct SampleReport {
    // Owns every page, band and object built below; prepare() reads it.
    ReportTemplate report;

    SampleReport()
    {
        // Must come before createView below, which builds the view by this registered name.
        ReportViewRegistry::registerClass<BlockView>(QStringLiteral("TestBlockView"));
        ReportPage* first = report.addPage(QStringLiteral("Page1"));
        // Each page gets its footer band before its body band.
        addFooter(first, QStringLiteral("Foot1"));
        // Positions passed to add() are millimetres relative to this 150 mm band.
        ReportBand* body = first->addBand(QStringLiteral("Body"), ReportBand::Kind::MasterData);
        body->setHeight(fromMm(150));
        auto* logo = add<ReportPicture>(body, QStringLiteral("Logo"), 0, 0, 40, 20);
        logo->setImage(logoPicture());
        auto* title = add<ReportMemo>(body, QStringLiteral("Title"), 50, 0, 130, 10);
        title->setText(QStringLiteral("Informe de prueba"));
        QFont font = title->font();
        font.setPointSizeF(16);
        font.setBold(true);
        title->setFont(font);
        add<ReportMemo>(body, QStringLiteral("Patient"), 50, 12, 130, 6)->setText(QStringLiteral("Paciente: Ana Núñez"));
        // Zero height makes this a horizontal rule 180 mm long, 25 mm down the band.
        add<ReportLine>(body, QStringLiteral("Rule"), 0, 25, 180, 0);
        // The shape spans 0..180 mm by 30..80 mm, and the view placed below sits inside it, so the
        // box fill shows only around the view.
        auto* box = add<ReportShape>(body, QStringLiteral("Box"), 0, 30, 180, 50);
        box->setFill(QColor(0xEE, 0xEE, 0xFF));
        // The static_cast holds because the registered class for this name is BlockView; the view
        // is created inside the body band.
        auto* view = static_cast<BlockView*>(report.createView(QStringLiteral("TestBlockView"), *body));
        view->setName(QStringLiteral("Graph"));
        // Bounds are given directly in report units, so fromMm is applied here instead of through
        // add().
        view->setBounds(fromMm(10), fromMm(35), fromMm(160), fromMm(40));
        view->setFrame({ReportFrame::All, Qt::black, 1});
        // Set after creation but before prepare; the drawing tests see this colour only if it went
        // through persistState and restoreState.
        view->colour = QColor(0x20, 0x40, 0xC0);

        ReportPage* second = report.addPage(QStringLiteral("Page2"));
        addFooter(second, QStringLiteral("Foot2"));
        // A 20 mm band that stretches and may split, so 70 lines of rich text flow over two pages,
        // which gives the report three pages in all.
        ReportBand* text = second->addBand(QStringLiteral("Text"), ReportBand::Kind::MasterData);
        text->setHeight(fromMm(20));
        text->setStretches(true);
        text->setAllowsSplit(true);
        auto* rich = add<ReportRichText>(text, QStringLiteral("Conclusion"), 0, 0, 180, 20);
        QTextCursor cursor(&rich->document());
        // The first line goes into the document's existing block and each later line into a new
        // block, giving exactly 70 blocks with no empty one.
        for (int i = 1; i <= 70; ++i) {
            if (i > 1)
                cursor.insertBlock();
            cursor.insertText(QStringLiteral("Renglon %1 de la conclusion").arg(i));
        }
    }

    // Converts millimetres to units and returns the typed pointer from band->add, so callers can
    // set text or fonts on the new object.
    template <class Object>
    Object* add(ReportBand* band, const QString& name, double left, double top, double width, double height)
    {
        auto* object = band->add(std::make_unique<Object>(name));
        object->setBounds(fromMm(left), fromMm(top), fromMm(width), fromMm(height));
        return object;
    }

    // Every page footer reads "Hoja [PAGE#]"; footers() and the PDF tests recover page numbers by
    // matching "Hoja" followed by digits.
    void addFooter(ReportPage* page, const QString& name)
    {
        ReportBand* footer = page->addBand(name, ReportBand::Kind::PageFooter);
        footer->setHeight(fromMm(10));
        auto* memo = add<ReportMemo>(footer, name + QStringLiteral("Text"), 100, 2, 80, 6);
        memo->setText(QStringLiteral("Hoja [PAGE#]"));
        memo->setAlignment(Qt::AlignRight);
    }

    PreparedReport prepare() { return ReportEngine::prepare(report); }
};

// Waits up to 60 s; a timeout, a failed start or a nonzero exit records a non-fatal failure, but
// whatever stdout was read is still returned, so callers then compare against possibly empty text.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of one page (from 1), blanks and line ends folded to single blanks.
QString pdfPageText(const QString& pdf, int page)
{
    // Giving the same page to -f and -l limits output to that page; "-" sends it to stdout, and
    // simplified() trims and folds all runs of whitespace.
    const QString text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                              pdf, QStringLiteral("-")});
    return text.simplified();
}

int pdfPageCount(const QString& pdf)
{
    // Returns -1 when pdfinfo printed no Pages line, so a failed run never equals a real count.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Every word with its box, as pdftotext places them: the drawing's text geometry.
QString pdfWordBoxes(const QString& pdf)
{
    QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The head holds the producer and dates; keep the pages only.
    return boxes.mid(boxes.indexOf(QStringLiteral("<page")));
}

// Scripted print dialog: it counts calls, points the printer at a PDF file, sets a page range only
// when from is positive, and answers with accept.
class PrintDialogAnswer : public IReportPrintDialog {
public:
    bool accept = true;
    int from = 0, to = 0;
    int calls = 0;
    QString outputFile;
    bool exec(QPrinter& printer, int pageCount, QWidget*) override
    {
        ++calls;
        EXPECT_GE(pageCount, 1);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        return accept;
    }
};

// Restores the previously installed dialog when it goes out of scope, including when an ASSERT
// leaves the test early, so the fake does not outlive its test.
struct InstalledDialog {
    explicit InstalledDialog(IReportPrintDialog* dialog) { previous = IReportPrintDialog::install(dialog); }
    ~InstalledDialog() { IReportPrintDialog::install(previous); }
    IReportPrintDialog* previous;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Drawing

namespace {

// The image size is the page size times the scale, truncated to whole pixels; the renderer draws
// with the same scale, so page unit x lands near pixel x times scale.
QImage renderAt(const PreparedPage& page, double scale)
{
    QImage image(QSize(int(page.size.width() * scale), int(page.size.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportRenderer::Target target;
    target.scale = scale;
    ReportRenderer::renderPage(painter, page, target);
    return image;
}

// The box around the dark pixels (text) inside a region of the image.
QRect inkBox(const QImage& image, const QRect& region)
{
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRect scaled(const QRectF& units, double scale)
{
    // toAlignedRect returns the smallest integer rect that covers the scaled one, so fractional
    // edges round outward.
    return QRectF(units.topLeft() * scale, units.size() * scale).toAlignedRect();
}

} // namespace

TEST(ReportRenderer, PageLooksTheSameAtAnyScaleAndEveryTime)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const PreparedPage& page = prepared.page(0);
    // The dump is compared after rendering to show that drawing leaves the prepared report
    // unchanged.
    const QString before = prepared.dump();

    // Preset to true so the final check proves that image rendering tells the view it is not
    // printing.
    BlockView::lastPrinting = true;
    const QImage once = renderAt(page, 1);
    EXPECT_EQ(renderAt(page, 1), once);   // nothing changed by the first drawing
    const QImage big = renderAt(page, 3);
    EXPECT_EQ(prepared.dump(), before);

    // Text keeps its size relative to the page: a device three times finer gives text three times
    // taller, not nine (fonts are resolved once, for the reference device).
    const QRectF title = page.items()[1].rect;
    // The item's rect in page units is scaled to each image to find the ink of its text.
    const QRect small = inkBox(once, scaled(title, 1));
    const QRect large = inkBox(big, scaled(title, 3));
    ASSERT_FALSE(small.isEmpty());
    // For example, text 20 pixels tall at scale 1 should be about 60 at scale 3; height has more
    // tolerance than width for anti-aliased edges.
    EXPECT_NEAR(double(large.height()) / small.height(), 3.0, 0.35);
    EXPECT_NEAR(double(large.width()) / small.width(), 3.0, 0.2);
    // The left edge at scale 3, divided by 3, must lie within 2 pixels of the scale-1 edge.
    EXPECT_NEAR(large.left() / 3.0, small.left(), 2);

    // Shape fill, view and frame land at the same place at both scales.
    for (const double scale : {1.0, 3.0}) {
        const QImage& image = scale == 1 ? once : big;
        const auto at = [&](double xMm, double yMm) {
            return image.pixelColor(int(fromMm(xMm) * scale), int(fromMm(yMm) * scale));
        };
        EXPECT_EQ(at(12, 42), QColor(0xEE, 0xEE, 0xFF)) << scale;   // the box
        EXPECT_EQ(at(22, 47), QColor(0x20, 0x40, 0xC0)) << scale;   // the view, from its persisted text
        EXPECT_EQ(at(100, 65), QColor(Qt::yellow)) << scale;
        EXPECT_EQ(at(15, 35).value(), 0) << scale;                  // the rule
        EXPECT_EQ(at(15, 12), QColor(Qt::darkGreen)) << scale;      // the logo
    }
    EXPECT_FALSE(BlockView::lastPrinting);
}

// Two memos without word wrap, each only 3 mm high and far narrower than their text; only the
// first is clipped.
TEST(ReportRenderer, ClippedTextStaysInItsBox)
{
    ReportTemplate report;
    ReportBand* band = report.addPage(QStringLiteral("P"))->addBand(QStringLiteral("B"), ReportBand::Kind::MasterData);
    band->setHeight(fromMm(40));
    for (const bool clipped : {true, false}) {
        auto* memo = band->add(std::make_unique<ReportMemo>(clipped ? QStringLiteral("Cut") : QStringLiteral("Free")));
        // The clipped memo sits at 0 mm and the free one at 90 mm, so each half of the image holds
        // the ink of one memo.
        memo->setBounds(fromMm(clipped ? 0 : 90), 0, fromMm(20), fromMm(3));   // half a line high
        memo->setText(QStringLiteral("HHHHHHHHHHHHHHHHHHHHHHHHHHHH"));
        memo->setWordWrap(false);
        memo->setClipped(clipped);
    }
    const PreparedReport prepared = ReportEngine::prepare(report);
    const QImage image = renderAt(prepared.page(0), 2);
    const std::vector<PreparedItem> items = prepared.page(0).items();
    const PreparedItem& cut = items[0];
    const PreparedItem& free = items[1];
    // The left region stops 40 pixels short of the middle and the right one starts 20 pixels
    // before it, which keeps the overflowing text of the first memo out of the second region.
    const QRect cutInk = inkBox(image, QRect(0, 0, image.width() / 2 - 40, 200));
    const QRect freeInk = inkBox(image, QRect(image.width() / 2 - 20, 0, image.width() / 2 + 20, 200));
    // The clipped ink may exceed its box by one pixel on each side, for edge pixels from rounding
    // and anti-aliasing.
    EXPECT_TRUE(scaled(cut.rect, 2).adjusted(-1, -1, 1, 1).contains(cutInk));
    // Unclipped text overflows its box, which shows that clipping is what kept the first memo
    // inside.
    EXPECT_FALSE(scaled(free.rect, 2).contains(freeInk));
}

// ---------------------------------------------------------------------------------------------------
// PDF

TEST(ReportPdf, HoldsTheTextPicturesAndTitleOfEveryPage)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const QString path = zuvo::test::makeTempFolder("pdf") + "/Informe.pdf";
    BlockView::lastPrinting = true;
    // The second field of the metadata comes back as the Creator line in pdfinfo.
    ReportPdfExport::write(prepared, path, {QStringLiteral("Informe Núñez"), QStringLiteral("Tessamond ZUVO")});

    const QString info = run(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Informe Núñez\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tessamond ZUVO\\n"))));
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)")));
    ASSERT_EQ(pdfPageCount(path), 3);

    // Page 1 holds no other text: logo, rule, shape and view add none, and the footer reads Hoja
    // 1.
    EXPECT_EQ(pdfPageText(path, 1), QStringLiteral("Informe de prueba Paciente: Ana Núñez Hoja 1"));
    // The rich text split over two pages: every line once, each on one page.
    QString lines = pdfPageText(path, 2) + QLatin1Char(' ') + pdfPageText(path, 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("Hoja 2 Renglon")));
    EXPECT_TRUE(lines.endsWith(QStringLiteral("Renglon 70 de la conclusion Hoja 3")));
    // Removes each footer and the blank before it; a single digit is enough because the report has
    // three pages.
    lines.remove(QRegularExpression(QStringLiteral(" ?Hoja \\d")));
    QStringList expected;
    for (int i = 1; i <= 70; ++i)
        expected << QStringLiteral("Renglon %1 de la conclusion").arg(i);
    EXPECT_EQ(lines, expected.join(QLatin1Char(' ')));

    // The logo is the one picture; the view draws as vectors, in units of the 96-dpi reference.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 1) << images.join(QLatin1Char('\n')).toStdString();
    const QStringList logo = images[0].simplified().split(QLatin1Char(' '));
    EXPECT_EQ(logo[0], QStringLiteral("1"));
    EXPECT_EQ(logo[3] + QLatin1Char('x') + logo[4], QStringLiteral("120x60"));
    // The view is handed a rect of about 160 by 40 mm in reference units, within 2 units.
    EXPECT_NEAR(BlockView::lastRect.width(), fromMm(160), 2);
    EXPECT_NEAR(BlockView::lastRect.height(), fromMm(40), 2);
    EXPECT_FALSE(BlockView::lastPrinting);
}

TEST(ReportPdf, WrittenTwiceIsTheSameDrawingAndViewsParseOnce)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const QString folder = zuvo::test::makeTempFolder("twice");
    // Reset here so the count covers only the two writes and the copy.
    BlockView::parses = 0;
    ReportPdfExport::write(prepared, folder + "/a.pdf", {});
    const PreparedReport copy = prepared;   // a copy shares the rebuilt views
    ReportPdfExport::write(copy, folder + "/b.pdf", {});
    // One parse across both writes and the copy means the restored view was reused, not rebuilt.
    EXPECT_EQ(BlockView::parses, 1);

    // Rasterises every page at 40 dpi; pdftoppm names the files a-1.ppm and onward, which the loop
    // reads back.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), folder + "/a.pdf", folder + "/a"});
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), folder + "/b.pdf", folder + "/b"});
    for (int page = 1; page <= 3; ++page) {
        const QByteArray a = zuvo::test::readFileBytes(folder + QStringLiteral("/a-%1.ppm").arg(page));
        ASSERT_FALSE(a.isEmpty());
        EXPECT_TRUE(a == zuvo::test::readFileBytes(folder + QStringLiteral("/b-%1.ppm").arg(page))) << page;
    }
    // Word boxes are compared from the first page tag on, so the producer and dates in the head
    // cannot make two identical drawings differ.
    EXPECT_EQ(pdfWordBoxes(folder + "/a.pdf"), pdfWordBoxes(folder + "/b.pdf"));
}

TEST(ReportPdf, FailedWriteKeepsTheOldFile)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    // A file that cannot be created is reported as EFCreateError instead of failing silently.
    EXPECT_THROW(ReportPdfExport::write(prepared, QStringLiteral("/nonexistent/folder/x.pdf"), {}), EFCreateError);

    // A file-size limit cuts the write short: the error is reported and the old file stays whole.
    const QString path = zuvo::test::makeTempFolder("limit") + "/Informe.pdf";
    zuvo::test::writeFileBytes(path, "old");
    // The limit is set only in the child, so the test process keeps writing normally.
    const int status = zuvo::test::runInChild([&] {
        // Caps every file this process writes at 4000 bytes, too small for the whole report.
        struct rlimit limit{4000, 4000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Ignoring SIGXFSZ makes an oversized write fail with an error instead of killing the
        // child; the child returns 0 only when EFCreateError comes out, and 1 when the write
        // succeeded.
        signal(SIGXFSZ, SIG_IGN);
        try {
            ReportPdfExport::write(prepared, path, {});
        } catch (const EFCreateError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    // The three old bytes must survive, so a failed write must not have truncated or replaced the
    // target.
    EXPECT_EQ(zuvo::test::readFileBytes(path), QByteArray("old"));
}

// ---------------------------------------------------------------------------------------------------
// Printer

namespace {

QString printToPdf(const PreparedReport& prepared, const QString& path,
                   const std::function<void(QPrinter&)>& setUp = {})
{
    // A high-resolution printer, so the device differs from the 96-dpi reference while the output
    // stays a file pdftotext can read.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Applied after the output settings, so a case can add a range, copies or page order.
    if (setUp)
        setUp(printer);
    EXPECT_TRUE(ReportPrinter::print(prepared, printer));
    return path;
}

// The page numbers of a PDF's pages, read from their footers.
QString footers(const QString& pdf)
{
    QStringList numbers;
    for (int page = 1; page <= pdfPageCount(pdf); ++page) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Hoja (\\d+)")).match(pdfPageText(pdf, page));
        numbers << (match.hasMatch() ? match.captured(1) : QStringLiteral("?"));
    }
    return numbers.join(QLatin1Char(','));
}

} // namespace

TEST(ReportPrinter, PrintsWhatTheExportHoldsPageForPageAndTheSameEachTime)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const QString before = prepared.dump();
    const QString folder = zuvo::test::makeTempFolder("print");
    ReportPdfExport::write(prepared, folder + "/export.pdf", {});

    // Preset to false so the check after printing proves the printer passed printing = true.
    BlockView::lastPrinting = false;
    const QString first = printToPdf(prepared, folder + "/first.pdf");
    EXPECT_TRUE(BlockView::lastPrinting);   // the view knows it is printed
    // It draws in units of the 96-dpi reference, as in the PDF, whatever the printer's resolution.
    EXPECT_NEAR(BlockView::lastRect.width(), fromMm(160), 2);
    ASSERT_EQ(pdfPageCount(first), 3);
    // The printed text of each page must equal the text the PDF export wrote for the same page.
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pdfPageText(first, page), pdfPageText(folder + "/export.pdf", page)) << page;

    // A second print of the same pages is the same: nothing was rescaled in place.
    const QString second = printToPdf(prepared, folder + "/second.pdf");
    // Identical word boxes from a second print, together with the unchanged dump, show that
    // printing rescaled nothing in the prepared pages.
    EXPECT_EQ(pdfWordBoxes(first), pdfWordBoxes(second));
    EXPECT_EQ(prepared.dump(), before);
}

TEST(ReportPrinter, PageRangeCopiesAndOrder)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const QString folder = zuvo::test::makeTempFolder("range");
    struct Case {
        const char* what;
        std::function<void(QPrinter&)> setUp;
        const char* pages;
    };
    // Each case gives a name, printer settings and the expected footer sequence; a range past the
    // end keeps only the pages that exist.
    const Case cases[] = {
        {"all", {}, "1,2,3"},
        {"range", [](QPrinter& p) { p.setPrintRange(QPrinter::PageRange); p.setFromTo(2, 3); }, "2,3"},
        {"range past the end", [](QPrinter& p) { p.setPrintRange(QPrinter::PageRange); p.setFromTo(3, 9); }, "3"},
        {"collated copies", [](QPrinter& p) { p.setCopyCount(2); p.setCollateCopies(true); }, "1,2,3,1,2,3"},
        {"uncollated copies", [](QPrinter& p) { p.setCopyCount(2); p.setCollateCopies(false); }, "1,1,2,2,3,3"},
        {"last page first", [](QPrinter& p) { p.setPageOrder(QPrinter::LastPageFirst); }, "3,2,1"},
    };
    // Numbers each case's output file so no case overwrites another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = printToPdf(prepared, folder + QStringLiteral("/%1.pdf").arg(++n), c.setUp);
        EXPECT_EQ(footers(path), QLatin1String(c.pages));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder + "/none.pdf");
    printer.setPrintRange(QPrinter::PageRange);
    // A range that starts past the last of three pages leaves nothing to print, so print must
    // return false.
    printer.setFromTo(5, 6);
    EXPECT_FALSE(ReportPrinter::print(prepared, printer));
}

TEST(ReportPrinter, DialogDecidesWhetherAndWhatIsPrinted)
{
    SampleReport sample;
    const PreparedReport prepared = sample.prepare();
    const QString folder = zuvo::test::makeTempFolder("dialog");
    PrintDialogAnswer answer;
    InstalledDialog installed(&answer);

    // A cancelled dialog must print nothing and create no file.
    answer.accept = false;
    answer.outputFile = folder + "/cancelled.pdf";
    EXPECT_FALSE(ReportPrinter::printWithDialog(prepared));
    EXPECT_FALSE(QFile::exists(answer.outputFile));

    answer.accept = true;
    answer.from = 2;
    answer.to = 2;
    answer.outputFile = folder + "/page2.pdf";
    EXPECT_TRUE(ReportPrinter::printWithDialog(prepared));
    // Both printWithDialog calls ran the dialog, the cancelled one included.
    EXPECT_EQ(answer.calls, 2);
    // The range set in the dialog reaches the printer: only page 2 is printed.
    EXPECT_EQ(footers(answer.outputFile), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------------------------------
// Preview

namespace {

struct ShownPreview {
    ReportPreview preview;
    explicit ShownPreview(const PreparedReport& report, QSize size = QSize(600, 800))
    {
        // The widget is sized, shown and its pending events handled before the report arrives, so
        // it already has a viewport size when the pages are laid out.
        preview.resize(size);
        preview.show();
        QApplication::processEvents();
        preview.setReport(report);
    }
};

} // namespace

TEST(ReportPreview, NavigationStaysWithinThePages)
{
    SampleReport sample;
    ShownPreview shown(sample.prepare());
    ReportPreview& preview = shown.preview;
    // Created after setReport, so the spy counts only navigation changes.
    QSignalSpy changed(&preview, &ReportPreview::pageChanged);
    ASSERT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.pageIndex(), 0);

    preview.priorPage();
    EXPECT_EQ(preview.pageIndex(), 0);
    preview.nextPage();
    EXPECT_EQ(preview.pageIndex(), 1);
    // After moving to page 1, the view scrolls so its top is 10 pixels below the viewport top.
    EXPECT_EQ(preview.pageRect(1).top(), 10);   // scrolled to the page's top
    preview.nextPage();
    preview.nextPage();
    EXPECT_EQ(preview.pageIndex(), 2);
    preview.firstPage();
    EXPECT_EQ(preview.pageIndex(), 0);
    preview.lastPage();
    EXPECT_EQ(preview.pageIndex(), 2);
    preview.setPageIndex(-4);
    EXPECT_EQ(preview.pageIndex(), 0);
    preview.setPageIndex(99);
    EXPECT_EQ(preview.pageIndex(), 2);
    // Of the eight moves, priorPage at page 0 and the third nextPage at the last page change
    // nothing, leaving 6 signals.
    EXPECT_EQ(changed.count(), 6);   // 1, 2, 0, 2, 0, 2: only real changes, none for a page kept

    // An empty report has nowhere to go.
    preview.setReport(PreparedReport());
    preview.nextPage();
    EXPECT_EQ(preview.pageIndex(), 0);
}

TEST(ReportPreview, ZoomStepsAndModes)
{
    SampleReport sample;
    ShownPreview shown(sample.prepare());
    ReportPreview& preview = shown.preview;
    struct Step {
        double from, in, out;
    };
    // Each row gives a start, the zoom after zoomIn and the zoom after zoomOut, both from that
    // start; 0.6 lies between steps, so in goes to 0.75 and out to 0.5.
    for (const Step s : {Step{0.6, 0.75, 0.5}, Step{1, 1.5, 0.75}, Step{3, 3, 2}, Step{0.1, 0.25, 0.1},
                         Step{0.05, 0.1, 0.05}, Step{5, 5, 3}}) {
        preview.setZoom(s.from);
        preview.zoomIn();
        EXPECT_DOUBLE_EQ(preview.zoom(), s.in) << s.from;
        preview.setZoom(s.from);
        preview.zoomOut();
        EXPECT_DOUBLE_EQ(preview.zoom(), s.out) << s.from;
    }

    preview.setZoom(1);
    // 210 mm at 96 dpi is 793.7 pixels, shown as 794 at zoom 1.
    EXPECT_EQ(preview.pageRect(0).width(), 794);   // 210 mm at 96 dpi
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::Fixed);

    // Taken once, since the viewport size is assumed not to change while the modes below are set.
    const QRect room = preview.viewport()->rect();
    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    EXPECT_TRUE(room.contains(preview.pageRect(0)));
    // WholePage fits the page in the viewport and fills it in at least one direction, up to about
    // 10 pixels of border on each side.
    EXPECT_TRUE(preview.pageRect(0).height() >= room.height() - 21 || preview.pageRect(0).width() >= room.width() - 21);
    preview.zoomIn();   // a step keeps the mode
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::WholePage);

    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    // PageWidth leaves about 10 pixels on each side, within 1 pixel.
    EXPECT_NEAR(preview.pageRect(0).width(), room.width() - 20, 1);

    preview.setZoomMode(ReportPreview::ZoomMode::TwoPages);
    // TwoPages puts pages side by side, tops level, both inside the viewport.
    EXPECT_EQ(preview.pageRect(0).top(), preview.pageRect(1).top());
    EXPECT_LT(preview.pageRect(0).right(), preview.pageRect(1).left());
    EXPECT_TRUE(room.contains(preview.pageRect(0).united(preview.pageRect(1))));
}

TEST(ReportPreview, PagesAreDrawnOncePerZoomAndTheWheelScrolls)
{
    SampleReport sample;
    ShownPreview shown(sample.prepare());
    ReportPreview& preview = shown.preview;
    preview.setZoom(1);
    // Only page 1 holds a view, so the count is the number of times page 1 was rendered.
    BlockView::draws = 0;
    preview.viewport()->repaint();
    preview.viewport()->repaint();
    EXPECT_EQ(BlockView::draws, 1);   // page 1 drawn once, then taken from the cache
    preview.setZoom(0.5);
    preview.viewport()->repaint();
    EXPECT_EQ(BlockView::draws, 2);   // a new zoom draws the page again, from the same finished page
    EXPECT_FALSE(BlockView::lastPrinting);

    // Twenty one-notch downward wheel events are sent straight to the viewport; scrolling must
    // move the bar and update the page index from the page at the top.
    const int before = preview.verticalScrollBar()->value();
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(QPointF(100, 100), preview.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview.viewport(), &wheel);
    }
    EXPECT_GT(preview.verticalScrollBar()->value(), before);
    EXPECT_GE(preview.pageIndex(), 1);   // the page at the top follows the scrolling
}
