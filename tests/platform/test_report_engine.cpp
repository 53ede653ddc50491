// The report engine: templates read from XML or built in code, prepared into finished pages.
#include "platform/report/EReportError.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportTemplateReader.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"
#include "platform/core/Exceptions.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

using report_units::fromMm;
using report_units::toMm;

namespace {

// Test templates live in the source tree under tests/platform/data. ZUVO_TEST_SOURCE_DIR is a
// string literal, joined to the rest at compile time.
QString dataFile(const char* name)
{
    return QStringLiteral(ZUVO_TEST_SOURCE_DIR "/tests/platform/data/") + QLatin1String(name);
}

// The items of a page with the given name, in drawing order.
std::vector<PreparedItem> itemsNamed(const PreparedPage& page, const QString& name)
{
    // Each match is moved out of the vector that items() returns, which is why the loop variable
    // is not const.
    std::vector<PreparedItem> found;
    for (PreparedItem& item : page.items())
        if (item.name == name)
            found.push_back(std::move(item));
    return found;
}

// Joins a text item's lines with line feeds. std::get throws std::bad_variant_access if the item
// holds anything other than PreparedText, and that fails the test.
QString textOf(const PreparedItem& item)
{
    QStringList lines;
    for (const PreparedTextLine& line : std::get<PreparedText>(item.content).lines)
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

// A small template built in code: one page, one band of the given kind.
struct SmallReport {
    // report is declared before page, so it already exists when page's initializer calls addPage.
    // Band heights and object bounds are given in millimetres and converted with fromMm.
    ReportTemplate report;
    ReportPage* page = report.addPage(QStringLiteral("Page1"));

    ReportBand* band(const QString& name, ReportBand::Kind kind, double heightMm)
    {
        ReportBand* band = page->addBand(name, kind);
        band->setHeight(fromMm(heightMm));
        return band;
    }
    template <class Object>
    Object* add(ReportBand* band, const QString& name, double left, double top, double width, double height)
    {
        // band->add takes ownership of the new object and returns it typed as Object, so callers
        // can go on setting its own properties.
        auto* object = band->add(std::make_unique<Object>(name));
        object->setBounds(fromMm(left), fromMm(top), fromMm(width), fromMm(height));
        return object;
    }
};

// A view for the tests: persists a count and a colour, counts its parses and draws a filled block.
class CountingView : public ReportView {
public:
    // persistState writes the count and colour as text, and restoreState reads them back and
    // counts its own runs. This lets tests see when the engine parses the persisted text again.
    CountingView() : ReportView(QStringLiteral("TestCountingView")) {}
    int count = 0;
    QColor colour = Qt::gray;
    int parses = 0;
    DrawContext lastContext;

protected:
    std::string persistState() const override
    {
        char text[64];
        // The colour goes out as its 24-bit RGB value in decimal. QColor(0x12, 0x34, 0x56) gives
        // 0x123456 = 18·65536 + 52·256 + 86 = 1193046.
        std::snprintf(text, sizeof text, "%d %d ", count, int(colour.rgb() & 0xFFFFFF));
        return text;
    }
    void restoreState() override
    {
        ++parses;
        std::istringstream in(persistedText());
        int rgb = 0;
        in >> count >> rgb;
        // Only the RGB bits were written, so reading makes the colour opaque again. "7 255 " thus
        // gives count 7 and pure blue.
        colour = QColor::fromRgb(QRgb(0xFF000000u | uint(rgb)));
    }
    void paintView(QPainter& painter, const DrawContext& context) override
    {
        // The context is kept so tests can check the scale and printing flag the view was drawn
        // with.
        lastContext = context;
        // Deliberately larger than the view: the engine's clip keeps it inside.
        painter.fillRect(context.rect.adjusted(-20, -20, 20, 20), colour);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Pagination of a data set

TEST(ReportEngine, DataSetRunsOverPagesWithRepeatedHeaderAndPageNumbers)
{
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::readFile(dataFile("report_rows.xml"));
    int row = 0, firstCalls = 0, nextCalls = 0;
    // bind takes the first, next and end-of-data callbacks. Starting at row 0, next runs 100 times
    // before row reaches 100 and the end test holds, so rows 0 to 99 print and first runs only
    // once.
    report->dataSet(QStringLiteral("rowsdata"))
        ->bind([&] { row = 0, ++firstCalls; }, [&] { ++row, ++nextCalls; }, [&] { return row >= 100; });
    std::map<QString, int> beforePrint;
    report->events().beforePrint = [&](ReportObject& object) { ++beforePrint[object.name()]; };
    // The field "number" gives the row's number counting from 1, so the printed numbers run 1 to
    // 100. Any other field gets a text made from the row.
    report->events().getValue = [&](const QString& name) {
        return name == QLatin1String("number") ? QString::number(row + 1) : QStringLiteral("v%1").arg(row * 7);
    };

    const PreparedReport prepared = ReportEngine::prepare(*report);

    ASSERT_GE(prepared.pageCount(), 3);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(nextCalls, 100);
    // Each of the 100 rows prints its number and its separator exactly once.
    EXPECT_EQ(beforePrint["RowNumber"], 100);
    EXPECT_EQ(beforePrint["RowSeparator"], 100);
    EXPECT_EQ(beforePrint["HeadNumber"], prepared.pageCount());   // once per page: it repeats
    EXPECT_EQ(beforePrint["PageNumber"], prepared.pageCount());
    EXPECT_EQ(beforePrint["TitleText"], 1);
    // TopText is printed on every page after the first and TitleText only on page one, as the
    // per-page checks below confirm.
    EXPECT_EQ(beforePrint["TopText"], prepared.pageCount() - 1);  // not on the first page

    // The template puts the footer's top 20 mm above the A4 page's bottom edge, and the page
    // number sits 2 mm below that line.
    const double footerTop = report_units::kA4Height - fromMm(10) - fromMm(10);
    // expected follows the row numbers across pages. It must end at 101, so no row is missing or
    // printed twice.
    int expected = 1;
    for (int p = 0; p < prepared.pageCount(); ++p) {
        const PreparedPage& page = prepared.page(p);
        SCOPED_TRACE(p + 1);
        // templatePage 1 is the Listing page. Page 0 is the data page, as findObject("data") shows
        // in a later test.
        EXPECT_EQ(page.templatePage, 1);
        EXPECT_EQ(page.templatePageName, QStringLiteral("Listing"));
        EXPECT_EQ(itemsNamed(page, QStringLiteral("TitleText")).size(), p == 0 ? 1u : 0u);
        EXPECT_EQ(itemsNamed(page, QStringLiteral("TopText")).size(), p == 0 ? 0u : 1u);

        // The column heads come first on every page, right under the page's own header.
        const auto heads = itemsNamed(page, QStringLiteral("HeadNumber"));
        ASSERT_EQ(heads.size(), 1u);
        const auto rows = itemsNamed(page, QStringLiteral("RowNumber"));
        ASSERT_FALSE(rows.empty());
        // The heads start 10 mm from the top plus 20 mm on page one, where the title band is, or 8
        // mm on later pages, where the page-top band is.
        EXPECT_NEAR(heads[0].rect.top(), fromMm(10) + (p == 0 ? fromMm(20) : fromMm(8)), 0.01);
        EXPECT_NEAR(rows.front().rect.top(), heads[0].rect.bottom(), 0.01);

        // Rows follow one another without a gap and stay above the footer.
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(textOf(rows[i]), QString::number(expected++));
            if (i > 0)
                EXPECT_NEAR(rows[i].rect.top(), rows[i - 1].rect.bottom(), 0.01);
            EXPECT_LE(rows[i].rect.bottom(), footerTop + 0.01);
        }
        // The page is full: one more row would not have fitted.
        if (p + 1 < prepared.pageCount())
            EXPECT_GT(rows.back().rect.bottom() + fromMm(5), footerTop);

        const auto number = itemsNamed(page, QStringLiteral("PageNumber"));
        ASSERT_EQ(number.size(), 1u);
        EXPECT_EQ(textOf(number[0]), QStringLiteral("Hoja %1").arg(p + 1));
        EXPECT_NEAR(number[0].rect.top(), footerTop + fromMm(2), 0.01);
    }
    EXPECT_EQ(expected, 101);
}

TEST(ReportEngine, HeaderNeverEndsAPageWithoutItsFirstRow)
{
    SmallReport r;
    // The filler has no data set and sets no row count, and the checks below show it prints once.
    auto* filler = r.band(QStringLiteral("Filler"), ReportBand::Kind::MasterData, 270);
    r.add<ReportMemo>(filler, QStringLiteral("FillerText"), 0, 0, 50, 5)->setText(QStringLiteral("x"));
    auto* head = r.band(QStringLiteral("Head"), ReportBand::Kind::Header, 6);
    r.add<ReportMemo>(head, QStringLiteral("HeadText"), 0, 0, 50, 5)->setText(QStringLiteral("Cabecera"));
    auto* rows = r.band(QStringLiteral("Rows"), ReportBand::Kind::MasterData, 12);
    rows->setRowCount(3);
    r.add<ReportMemo>(rows, QStringLiteral("RowText"), 0, 0, 50, 5)->setText(QStringLiteral("fila"));

    // 277 mm of printable height: the header would fit after the filler, the first row would not.
    const PreparedReport prepared = ReportEngine::prepare(r.report);
    // 297 − 20 leaves 277 mm. After the 270 mm filler 7 mm remain: the 6 mm header fits there but
    // the 12 mm row does not, so the header moves with its row to page two, where 6 + 3 × 12 = 42
    // mm fits.
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_TRUE(itemsNamed(prepared.page(0), QStringLiteral("HeadText")).empty());
    EXPECT_EQ(itemsNamed(prepared.page(1), QStringLiteral("HeadText")).size(), 1u);
    EXPECT_EQ(itemsNamed(prepared.page(1), QStringLiteral("RowText")).size(), 3u);
}

// ---------------------------------------------------------------------------------------------------
// Visibility

TEST(ReportEngine, HiddenPagesBandsAndObjectsPrintNothing)
{
    SmallReport r;
    auto* shown = r.band(QStringLiteral("Shown"), ReportBand::Kind::MasterData, 20);
    r.add<ReportMemo>(shown, QStringLiteral("Visible"), 0, 0, 50, 5)->setText(QStringLiteral("a"));
    r.add<ReportMemo>(shown, QStringLiteral("Hidden"), 0, 6, 50, 5)->setVisible(false);
    auto* logo = r.add<ReportPicture>(shown, QStringLiteral("Logo"), 60, 0, 20, 20);
    logo->setVisible(false);
    auto* hiddenBand = r.band(QStringLiteral("HiddenBand"), ReportBand::Kind::MasterData, 20);
    hiddenBand->setVisible(false);
    r.add<ReportMemo>(hiddenBand, QStringLiteral("InHiddenBand"), 0, 0, 50, 5);
    bool walked = false;
    ReportDataSet* data = r.report.addDataSet(QStringLiteral("data"));
    // The end test is true at once, so the data set has no rows. walked only tells whether
    // anything ever opened it.
    data->bind([&] { walked = true; }, [] {}, [] { return true; });
    // The data set belongs to the hidden band alone, so walked staying false shows that a hidden
    // band never starts its data.
    hiddenBand->setDataSet(data);

    ReportPage* hiddenPage = r.report.addPage(QStringLiteral("Page2"));
    hiddenPage->setVisible(false);
    hiddenPage->addBand(QStringLiteral("OnHiddenPage"), ReportBand::Kind::MasterData)->setHeight(10);
    ReportPage* third = r.report.addPage(QStringLiteral("Page3"));
    third->addBand(QStringLiteral("Empty"), ReportBand::Kind::MasterData)->setHeight(10);

    // Before-print sees hidden objects too, and may show them (a logo found at print time).
    std::vector<QString> seen;
    r.report.events().beforePrint = [&](ReportObject& object) {
        seen.push_back(object.name());
        if (object.name() == QLatin1String("Logo")) {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            static_cast<ReportPicture&>(object).setImage(image);
            object.setVisible(true);
        }
    };

    const PreparedReport prepared = ReportEngine::prepare(r.report);
    // InHiddenBand, in a hidden band, and the objects on the hidden page are never offered to
    // beforePrint. Hidden objects in a shown band are offered.
    EXPECT_EQ(seen, (std::vector<QString>{"Visible", "Hidden", "Logo"}));
    EXPECT_FALSE(walked);
    ASSERT_EQ(prepared.pageCount(), 2);   // each visible page starts its own output page
    // The hidden Page2 leaves no page, and the empty Page3 still makes one, with 3 as its
    // templatePage.
    EXPECT_EQ(prepared.page(1).templatePage, 3);
    EXPECT_TRUE(prepared.page(1).isEmpty());
    const std::vector<PreparedItem> items = prepared.page(0).items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, QStringLiteral("Visible"));
    EXPECT_EQ(items[1].name, QStringLiteral("Logo"));
    // A picture keeps its proportions, centred in its box: 20 x 10 mm in 20 x 20 mm.
    const auto& picture = std::get<PreparedPicture>(items[1].content);
    // The 40 × 20 image is scaled to the 20 mm width, which makes it 10 mm tall. The 10 mm left
    // over is shared equally, putting its top 5 mm down in the box.
    EXPECT_NEAR(toMm(picture.imageRect.height()), 10, 0.01);
    EXPECT_NEAR(toMm(picture.imageRect.top()), 5, 0.01);
}

// ---------------------------------------------------------------------------------------------------
// Texts and expressions

TEST(ReportEngine, ExpressionsAreReplacedOnceAndPageNumbersCountAcrossPages)
{
    SmallReport r;
    auto* band = r.band(QStringLiteral("Band"), ReportBand::Kind::MasterData, 10);
    // "[sin cierre" has no closing bracket and prints as it stands. [PAGE#] is filled in by the
    // engine without asking getValue.
    r.add<ReportMemo>(band, QStringLiteral("Text"), 0, 0, 150, 8)
        ->setText(QStringLiteral("[a] [b] [PAGE#] [sin cierre"));
    ReportPage* second = r.report.addPage(QStringLiteral("Page2"));
    auto* band2 = second->addBand(QStringLiteral("Band2"), ReportBand::Kind::MasterData);
    band2->setHeight(fromMm(10));
    auto* memo2 = band2->add(std::make_unique<ReportMemo>(QStringLiteral("Text2")));
    memo2->setBounds(0, 0, fromMm(50), fromMm(8));
    memo2->setText(QStringLiteral("Hoja [PAGE#]"));
    std::vector<QString> asked;
    r.report.events().getValue = [&](const QString& name) {
        asked.push_back(name);
        // A value that looks like an expression stays as it is.
        return name == QLatin1String("a") ? QStringLiteral("[b]") : QStringLiteral("B");
    };
    const PreparedReport prepared = ReportEngine::prepare(r.report);
    ASSERT_EQ(prepared.pageCount(), 2);
    // "[a]" became "[b]" and was not expanded a second time, so each expression is replaced once,
    // in a single pass.
    EXPECT_EQ(textOf(prepared.page(0).items()[0]), QStringLiteral("[b] B 1 [sin cierre"));
    // [PAGE#] counts output pages, so the memo on the second template page reads 2.
    EXPECT_EQ(textOf(prepared.page(1).items()[0]), QStringLiteral("Hoja 2"));
    // getValue is asked once per expression, in text order, and never for PAGE# or the unclosed
    // bracket.
    EXPECT_EQ(asked, (std::vector<QString>{"a", "b"}));
}

TEST(ReportEngine, MemoBreaksLinesAlignsAndClips)
{
    SmallReport r;
    auto* band = r.band(QStringLiteral("Band"), ReportBand::Kind::MasterData, 40);
    auto* wrapped = r.add<ReportMemo>(band, QStringLiteral("Wrapped"), 0, 0, 30, 40);
    wrapped->setText(QStringLiteral("uno dos tres cuatro cinco seis siete ocho\nnueve"));
    auto* right = r.add<ReportMemo>(band, QStringLiteral("Right"), 40, 0, 60, 10);
    right->setText(QStringLiteral("corto"));
    right->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    auto* clipped = r.add<ReportMemo>(band, QStringLiteral("Clipped"), 110, 0, 60, 6);
    clipped->setText(QStringLiteral("primera\nsegunda\ntercera"));
    auto* overflowing = r.add<ReportMemo>(band, QStringLiteral("Overflowing"), 110, 10, 60, 6);
    overflowing->setText(QStringLiteral("primera\nsegunda"));
    overflowing->setClipped(false);
    overflowing->setWordWrap(false);

    const PreparedReport prepared = ReportEngine::prepare(r.report);
    const PreparedPage& page = prepared.page(0);

    const PreparedText text = std::get<PreparedText>(itemsNamed(page, QStringLiteral("Wrapped"))[0].content);
    ASSERT_GE(text.lines.size(), 3u);
    EXPECT_EQ(text.lines.back().text, QStringLiteral("nueve"));   // the line feed starts a line
    QStringList words;
    // Every line but the last is checked: a break leaves no trailing space, and consecutive lines
    // are exactly lineHeight apart.
    for (size_t i = 0; i + 1 < text.lines.size(); ++i) {
        EXPECT_FALSE(text.lines[i].text.endsWith(QLatin1Char(' ')));
        EXPECT_NEAR(text.lines[i + 1].origin.y() - text.lines[i].origin.y(), text.lineHeight, 1e-9);
        words << text.lines[i].text;
    }
    // Joined with single spaces, the wrapped lines give back the first paragraph, so wrapping
    // broke only at spaces and lost no word.
    EXPECT_EQ(words.join(QLatin1Char(' ')), QStringLiteral("uno dos tres cuatro cinco seis siete ocho"));

    const PreparedItem rightItem = itemsNamed(page, QStringLiteral("Right"))[0];
    const auto& rightText = std::get<PreparedText>(rightItem.content);
    ASSERT_EQ(rightText.lines.size(), 1u);
    EXPECT_GT(rightText.lines[0].origin.x(), fromMm(45));   // pushed to the right edge
    // Origins are measured inside the item, so x above 45 mm puts the short word in the last
    // quarter of its 60 mm box. With bottom alignment the line ends one unit above the item's
    // bottom edge.
    EXPECT_NEAR(rightText.lines[0].origin.y() + rightText.lineHeight, rightItem.rect.height() - 1, 0.01);

    // 6 mm holds one 10-point line and part of a second; the third never shows and is dropped.
    EXPECT_EQ(textOf(itemsNamed(page, QStringLiteral("Clipped"))[0]), QStringLiteral("primera\nsegunda"));
    // With clipping and wrapping off, both lines are kept although the second runs past the 6 mm
    // box.
    EXPECT_EQ(textOf(itemsNamed(page, QStringLiteral("Overflowing"))[0]), QStringLiteral("primera\nsegunda"));
}

// ---------------------------------------------------------------------------------------------------
// Stretching and splitting

namespace {

// Each line becomes its own block, so richLines can read them back one at a time. A block is
// inserted only between lines, which leaves no empty block at the end.
void fillLines(QTextDocument& document, int count)
{
    QTextCursor cursor(&document);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Línea %1 de la conclusión").arg(i));
    }
}

// The lines of every rich-text slice named name, page after page.
QStringList richLines(const PreparedReport& prepared, const QString& name)
{
    QStringList lines;
    for (const PreparedPage& page : prepared.pages())
        for (const PreparedItem& item : itemsNamed(page, name)) {
            const auto& rich = std::get<PreparedRichText>(item.content);
            const QTextDocument& document = *rich.document;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                // A block counts for a slice only when its whole box lies between the slice's top
                // and that top plus the item's height. A line cut across two pages would count for
                // neither, so matching the full list proves that no line is split.
                const QRectF box = document.documentLayout()->blockBoundingRect(block);
                if (box.top() >= rich.top - 0.01 && box.bottom() <= rich.top + item.rect.height() + 0.01)
                    lines << block.text();
            }
        }
    return lines;
}

} // namespace

TEST(ReportEngine, StretchingRichTextSplitsBetweenLinesAndPushesWhatIsBelow)
{
    SmallReport r;
    auto* footer = r.band(QStringLiteral("Footer"), ReportBand::Kind::PageFooter, 10);
    r.add<ReportMemo>(footer, QStringLiteral("Sheet"), 0, 0, 40, 6)->setText(QStringLiteral("Hoja [PAGE#]"));
    auto* band = r.band(QStringLiteral("Summary"), ReportBand::Kind::MasterData, 100);
    // Stretching lets the band grow to the rich text's full height, and splitting lets it continue
    // on the next page, since 90 lines do not fit on one.
    band->setStretches(true);
    band->setAllowsSplit(true);
    r.add<ReportMemo>(band, QStringLiteral("Heading"), 0, 0, 100, 6)->setText(QStringLiteral("Conclusiones"));
    auto* rich = r.add<ReportRichText>(band, QStringLiteral("Conclusion"), 0, 10, 170, 40);
    fillLines(rich->document(), 90);
    auto* sign = r.add<ReportPicture>(band, QStringLiteral("Sign"), 120, 60, 50, 20);
    QImage signature(100, 40, QImage::Format_RGB32);
    signature.fill(Qt::darkBlue);
    sign->setImage(signature);
    auto* side = r.add<ReportMemo>(band, QStringLiteral("Side"), 175, 60, 5, 5);   // beside, not below
    side->setText(QStringLiteral("s"));

    const PreparedReport prepared = ReportEngine::prepare(r.report);
    ASSERT_EQ(prepared.pageCount(), 2);

    // Every line once, in order, each whole on one page.
    QStringList expected;
    for (int i = 1; i <= 90; ++i)
        expected << QStringLiteral("Línea %1 de la conclusión").arg(i);
    EXPECT_EQ(richLines(prepared, QStringLiteral("Conclusion")), expected);

    const auto first = itemsNamed(prepared.page(0), QStringLiteral("Conclusion"));
    const auto second = itemsNamed(prepared.page(1), QStringLiteral("Conclusion"));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The 10 mm footer band and the bottom margin leave the body ending 20 mm above the page's
    // bottom edge.
    const double footerTop = report_units::kA4Height - fromMm(20);
    EXPECT_LE(first[0].rect.bottom(), footerTop + 0.01);
    EXPECT_GT(first[0].rect.bottom(), footerTop - fromMm(6));   // cut at the last line that fits
    // The second slice's top is the offset into the document where it resumes. It equals the first
    // slice's height, so the slices join with nothing skipped or drawn twice.
    EXPECT_NEAR(std::get<PreparedRichText>(second[0].content).top, first[0].rect.height() + 0.0, 0.01);
    // The continuation starts at the 10 mm top margin of the new page.
    EXPECT_NEAR(second[0].rect.top(), fromMm(10), 0.01);

    // The picture under the text moved down with it, onto the second page; the memo beside it did not.
    const auto signs = itemsNamed(prepared.page(1), QStringLiteral("Sign"));
    ASSERT_EQ(signs.size(), 1u);
    // In the design the text ends at 50 mm and the picture starts at 60 mm, and that 10 mm gap is
    // kept after the push.
    EXPECT_NEAR(signs[0].rect.top() - second[0].rect.bottom(), fromMm(10), 0.01);
    // Side starts at 175 mm, right of the text's 0 to 170 mm span. It is not under the text, so it
    // is not pushed.
    EXPECT_EQ(itemsNamed(prepared.page(0), QStringLiteral("Side")).size(), 1u);
    EXPECT_EQ(textOf(itemsNamed(prepared.page(1), QStringLiteral("Sheet"))[0]), QStringLiteral("Hoja 2"));
}

// A box drawn around a text that grows keeps enclosing it, with the margin it had below it, and when
// the text runs onto the next page the box goes on there, closed on each page. A box whose content
// keeps its size keeps its own.
TEST(ReportEngine, FramedBoxGrowsWithItsTextAndIsClosedOnEveryPageItSpans)
{
    struct Case {
        int lines;
        int pages;
    };
    // The cases are a short text, a longer one that still fits one page, and one that runs onto a
    // second page.
    for (const Case c : {Case{3, 1}, Case{20, 1}, Case{90, 2}}) {
        SmallReport r;
        auto* band = r.band(QStringLiteral("Summary"), ReportBand::Kind::MasterData, 80);
        band->setStretches(true);
        band->setAllowsSplit(true);
        // Box runs from 0 to 60 mm and the text inside it from 6 to 56 mm, which is where the 4 mm
        // margin under the text comes from.
        r.add<ReportShape>(band, QStringLiteral("Box"), 0, 0, 180, 60);
        r.add<ReportMemo>(band, QStringLiteral("Heading"), 1, 0.5, 100, 5)->setText(QStringLiteral("Conclusiones"));
        auto* rich = r.add<ReportRichText>(band, QStringLiteral("Conclusion"), 8, 6, 164, 50);
        rich->setStretches(true);
        fillLines(rich->document(), c.lines);
        // Other lies under the box, from 62 to 72 mm, and holds only a memo that keeps its size,
        // so it must stay 10 mm tall.
        r.add<ReportShape>(band, QStringLiteral("Other"), 0, 62, 180, 10);
        r.add<ReportMemo>(band, QStringLiteral("OtherText"), 1, 63, 100, 5)->setText(QStringLiteral("Firma"));

        const PreparedReport prepared = ReportEngine::prepare(r.report);
        ASSERT_EQ(prepared.pageCount(), c.pages) << c.lines;
        for (int p = 0; p < prepared.pageCount(); ++p) {
            const auto texts = itemsNamed(prepared.page(p), QStringLiteral("Conclusion"));
            const auto boxes = itemsNamed(prepared.page(p), QStringLiteral("Box"));
            ASSERT_EQ(texts.size(), 1u) << c.lines << " page " << p;
            ASSERT_EQ(boxes.size(), 1u) << c.lines << " page " << p;
            const QRectF text = texts[0].rect;
            const QRectF box = boxes[0].rect;
            // On each page the part of the box drawn there encloses the part of the text there.
            EXPECT_TRUE(box.contains(text)) << c.lines << " page " << p;
            EXPECT_TRUE(std::holds_alternative<PreparedShape>(boxes[0].content));
            if (p > 0)   // the text starts a millimetre under the box's top line
                EXPECT_NEAR(text.top() - box.top(), fromMm(1), 0.01) << c.lines;
            if (p == prepared.pageCount() - 1)   // and ends the design's 4 mm above its bottom line
                EXPECT_NEAR(box.bottom() - text.bottom(), fromMm(4), 0.01) << c.lines;
        }
        const auto others = itemsNamed(prepared.page(prepared.pageCount() - 1), QStringLiteral("Other"));
        ASSERT_EQ(others.size(), 1u) << c.lines;
        EXPECT_NEAR(others[0].rect.height(), fromMm(10), 0.01) << c.lines;
    }
}

// Pasted text can carry any size: a line taller than a page goes onto a page of its own, is cut at the
// page's edge, and the rest follows; the pages stay as few as the text's height needs.
TEST(ReportEngine, RichTextLineTallerThanAPageIsCutAtThePageEdges)
{
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "in a framed box" : "bare");
        SmallReport r;
        auto* band = r.band(QStringLiteral("Summary"), ReportBand::Kind::MasterData, 80);
        band->setStretches(true);
        band->setAllowsSplit(true);
        if (framed)
            r.add<ReportShape>(band, QStringLiteral("Box"), 0, 40, 180, 60);
        r.add<ReportMemo>(band, QStringLiteral("Heading"), 1, 40.5, 100, 5)->setText(QStringLiteral("Conclusiones"));
        auto* rich = r.add<ReportRichText>(band, QStringLiteral("Conclusion"), 8, 46, 164, 50);
        QTextCursor cursor(&rich->document());
        QTextCharFormat huge;
        // 1500 points is 1500 × 25.4 / 72 ≈ 529 mm, almost twice the 277 mm body of a page.
        huge.setFontPointSize(1500);
        cursor.insertText(QStringLiteral("W"), huge);
        for (int i = 1; i <= 5; ++i) {
            cursor.insertBlock();
            cursor.insertText(QStringLiteral("Línea %1 de la conclusión").arg(i), QTextCharFormat());
        }
        r.add<ReportMemo>(band, QStringLiteral("Below"), 0, 102, 50, 5)->setText(QStringLiteral("Firma"));
        int pagesMade = 0;
        // Throwing after 40 pages turns a preparation that never ends into a failure instead of a
        // hang.
        r.report.events().progress = [&](int n) {
            pagesMade = n;
            if (n > 40)
                throw EReportError("runaway preparation");
        };

        const PreparedReport prepared = ReportEngine::prepare(r.report);
        const double textHeight = rich->laidOut()->size().height();
        // body is the height between the margins: 297 − 20 = 277 mm.
        const double body = report_units::kA4Height - fromMm(20);
        // The line (about 530 mm) needs two pages, the rest a third: no page is made for nothing.
        EXPECT_LE(prepared.pageCount(), 4);
        // Progress is reported once per page made, and the last number equals the page count.
        EXPECT_EQ(pagesMade, prepared.pageCount());

        // Not started under the heading: the first slice begins at the top of a page of its own.
        EXPECT_TRUE(itemsNamed(prepared.page(0), QStringLiteral("Conclusion")).empty());
        // covered follows how far into the document the slices have reached. Starting at 0, it
        // must end at the text's full height.
        double covered = 0;
        for (int p = 1; p < prepared.pageCount(); ++p) {
            for (const PreparedItem& item : itemsNamed(prepared.page(p), QStringLiteral("Conclusion"))) {
                const auto& slice = std::get<PreparedRichText>(item.content);
                EXPECT_NEAR(slice.top, covered, 0.01) << "page " << p;   // each slice goes on where the last ended
                // body plus the 10 mm top margin is the bottom margin's line, which no slice may
                // pass.
                EXPECT_LE(item.rect.bottom(), body + fromMm(10) + 0.01);
                // Each slice carries more than 5 mm of text, so no page holds only a sliver.
                EXPECT_GT(item.rect.height(), fromMm(5));
                covered = slice.top + item.rect.height();
            }
        }
        EXPECT_GE(covered, textHeight - 0.01);
        QStringList expected;
        for (int i = 1; i <= 5; ++i)
            expected << QStringLiteral("Línea %1 de la conclusión").arg(i);
        EXPECT_EQ(richLines(prepared, QStringLiteral("Conclusion")), expected);
        // Below comes after the text in the design and ends up on the last page.
        EXPECT_EQ(itemsNamed(prepared.pages().back(), QStringLiteral("Below")).size(), 1u);
    }
}

TEST(ReportEngine, RichTextKeepsItsBoxInABandThatDoesNotStretch)
{
    SmallReport r;
    auto* band = r.band(QStringLiteral("Band"), ReportBand::Kind::MasterData, 30);
    auto* rich = r.add<ReportRichText>(band, QStringLiteral("Rich"), 0, 0, 170, 20);
    fillLines(rich->document(), 40);
    auto* below = r.add<ReportMemo>(band, QStringLiteral("Below"), 0, 22, 50, 5);
    below->setText(QStringLiteral("debajo"));
    const PreparedReport prepared = ReportEngine::prepare(r.report);
    ASSERT_EQ(prepared.pageCount(), 1);
    // The band does not stretch, so the 40 lines are cut to the 20 mm box instead of growing it.
    EXPECT_NEAR(toMm(itemsNamed(prepared.page(0), QStringLiteral("Rich"))[0].rect.height()), 20, 0.01);
    // Below stays at its 22 mm offset in the band, plus the 10 mm top margin.
    EXPECT_NEAR(toMm(itemsNamed(prepared.page(0), QStringLiteral("Below"))[0].rect.top()), 10 + 22, 0.01);
}

TEST(ReportEngine, StretchingMemoGrowsAndSplitsAtALine)
{
    SmallReport r;
    auto* band = r.band(QStringLiteral("Notes"), ReportBand::Kind::MasterData, 10);
    band->setStretches(true);
    band->setAllowsSplit(true);
    auto* memo = r.add<ReportMemo>(band, QStringLiteral("Notes"), 0, 0, 100, 10);
    memo->setStretches(true);
    memo->setFrame({ReportFrame::All});
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("nota %1").arg(i);
    memo->setText(lines.join(QLatin1Char('\n')));
    // A line with zero width and 10 mm height is vertical.
    auto* rule = r.add<ReportLine>(band, QStringLiteral("Rule"), 105, 0, 0, 10);   // a vertical rule
    Q_UNUSED(rule);

    const PreparedReport prepared = ReportEngine::prepare(r.report);
    ASSERT_EQ(prepared.pageCount(), 2);
    QStringList printed;
    for (const PreparedPage& page : prepared.pages())
        for (const PreparedItem& item : itemsNamed(page, QStringLiteral("Notes"))) {
            const auto& text = std::get<PreparedText>(item.content);
            // Lines from every part are collected in order. Being equal to the 80 source lines
            // shows that each line was printed exactly once.
            for (const PreparedTextLine& line : text.lines) {
                // Each line lies wholly inside its part.
                EXPECT_GE(line.origin.y(), 0);
                // Each line's origin and height stay within its own part, so no line is cut at the
                // page break.
                EXPECT_LE(line.origin.y() + text.lineHeight, item.rect.height() + 0.01);
                printed << line.text;
            }
        }
    EXPECT_EQ(printed, lines);
    // The rule beside it does not grow; it is short and stays on the first page.
    EXPECT_EQ(itemsNamed(prepared.page(0), QStringLiteral("Rule")).size(), 1u);
    EXPECT_TRUE(itemsNamed(prepared.page(1), QStringLiteral("Rule")).empty());
}

TEST(ReportEngine, BandTallerThanAPageNeverLoops)
{
    struct Case {
        const char* name;
        bool split;
        bool header;        // a repeated header that eats part of every page
        int pages;
    };
    // The 400 mm band is taller than any page body, with or without a 100 mm header repeated on
    // each page. The fixed page counts make an endless loop or extra pages fail, and the progress
    // is not needed for that.
    for (const Case c : {Case{"clipped", false, false, 3}, Case{"split", true, false, 4},
                         Case{"split under a header", true, true, 4}}) {
        SCOPED_TRACE(c.name);
        SmallReport r;
        ReportBand* head = nullptr;
        if (c.header) {
            head = r.band(QStringLiteral("Head"), ReportBand::Kind::Header, 100);
            head->setRepeatsOnNewPage(true);
            r.add<ReportMemo>(head, QStringLiteral("HeadText"), 0, 0, 50, 5)->setText(QStringLiteral("cabecera"));
        }
        auto* big = r.band(QStringLiteral("Big"), ReportBand::Kind::MasterData, 400);
        big->setAllowsSplit(c.split);
        big->setRowCount(2);
        auto* picture = r.add<ReportPicture>(big, QStringLiteral("Huge"), 0, 0, 100, 390);
        QImage image(10, 39, QImage::Format_RGB32);
        image.fill(Qt::red);
        picture->setImage(image);
        r.add<ReportMemo>(big, QStringLiteral("Tail"), 0, 395, 50, 5)->setText(QStringLiteral("fin"));
        auto* after = r.band(QStringLiteral("After"), ReportBand::Kind::MasterData, 10);
        r.add<ReportMemo>(after, QStringLiteral("AfterText"), 0, 0, 50, 5)->setText(QStringLiteral("después"));

        const PreparedReport prepared = ReportEngine::prepare(r.report);
        // dump() writes out the prepared pages, so a wrong count shows where the pages went.
        ASSERT_EQ(prepared.pageCount(), c.pages) << prepared.dump().toStdString();
        int huge = 0, tails = 0;
        for (const PreparedPage& page : prepared.pages()) {
            for (const PreparedItem& item : itemsNamed(page, QStringLiteral("Huge"))) {
                ++huge;
                // A non-null clip marks the picture as cut, and its bottom stays on or above the
                // bottom margin line, 10 mm above the page's edge.
                EXPECT_FALSE(item.clip.isNull());   // cut at the page's end
                EXPECT_LE(item.clip.bottom(), report_units::kA4Height - fromMm(10) + 0.01);
            }
            tails += int(itemsNamed(page, QStringLiteral("Tail")).size());
        }
        // The picture appears once per row, whether or not the band splits.
        EXPECT_EQ(huge, 2);
        // A split band carries what lies below the cut to the next page; a clipped one loses it.
        EXPECT_EQ(tails, c.split ? 2 : 0);
        EXPECT_EQ(itemsNamed(prepared.pages().back(), QStringLiteral("AfterText")).size(), 1u);
    }
}

// ---------------------------------------------------------------------------------------------------
// Events and data sets

TEST(ReportEngine, ProgressIsReportedPerPageAndStopsAlsoOnFailure)
{
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::readFile(dataFile("report_rows.xml"));
    int row = 0;
    // "rowsData" reaches the data set that the first test bound as "rowsdata", so data set names
    // are matched ignoring case.
    report->dataSet(QStringLiteral("rowsData"))->bind([&] { row = 0; }, [&] { ++row; }, [&] { return row >= 100; });
    std::vector<std::string> events;
    report->events().progressStart = [&](int n) { events.push_back("start " + std::to_string(n)); };
    report->events().progress = [&](int n) { events.push_back(std::to_string(n)); };
    report->events().progressStop = [&](int n) { events.push_back("stop " + std::to_string(n)); };

    const PreparedReport prepared = ReportEngine::prepare(*report);
    // progressStart gets 0, progress gets each finished page's number from 1, and progressStop
    // gets the total.
    std::vector<std::string> expected{"start 0"};
    for (int p = 1; p <= prepared.pageCount(); ++p)
        expected.push_back(std::to_string(p));
    expected.push_back("stop " + std::to_string(prepared.pageCount()));
    EXPECT_EQ(events, expected);

    events.clear();
    report->events().beforePrint = [&](ReportObject& object) {
        // An exception thrown from beforePrint at row 60 leaves prepare as the same type.
        // progressStop still runs, as the last recorded event shows.
        if (object.name() == QLatin1String("RowValue") && row == 60)
            throw EConvertError("fila dañada");
    };
    EXPECT_THROW(ReportEngine::prepare(*report), EConvertError);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "start 0");
    EXPECT_EQ(events.back().rfind("stop ", 0), 0u);
}

// The rows listing of 100 rows, its progress written down as it comes.
struct RowsListing {
    // The template is read once per listing. The constructor binds 100 rows and records only start
    // and stop events, and stops counts the entries that begin with "stop".
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::readFile(dataFile("report_rows.xml"));
    int row = 0;
    std::vector<std::string> progress;

    RowsListing()
    {
        report->dataSet(QStringLiteral("rowsData"))->bind([this] { row = 0; }, [this] { ++row; }, [this] { return row >= 100; });
        report->events().getValue = [this](const QString& name) {
            return name == QLatin1String("number") ? QString::number(row + 1) : QStringLiteral("v%1").arg(row * 7);
        };
        report->events().progressStart = [this](int n) { progress.push_back("start " + std::to_string(n)); };
        report->events().progressStop = [this](int n) { progress.push_back("stop " + std::to_string(n)); };
    }
    long stops() const
    {
        return std::count_if(progress.begin(), progress.end(), [](const std::string& e) { return e.rfind("stop", 0) == 0; });
    }
};

TEST(ReportPreparation, PageByPageLaysOutTheSamePagesAsAtOnce)
{
    RowsListing listing;
    const PreparedReport atOnce = ReportEngine::prepare(*listing.report);
    ASSERT_GE(atOnce.pageCount(), 3);
    listing.progress.clear();

    // Each preparePage call adds one page and returns true. Once the data has ended it returns
    // false and the preparation is over.
    ReportPreparation preparation(*listing.report);
    EXPECT_TRUE(preparation.report().isEmpty());
    std::vector<PreparedReport> shown;   // what a preview holds along the way
    while (preparation.preparePage()) {
        EXPECT_FALSE(preparation.isOver());
        // progressStop is held back until preparation is over, so a preview can keep asking for
        // pages.
        EXPECT_EQ(listing.stops(), 0);
        shown.push_back(preparation.report());
        EXPECT_EQ(shown.back().pageCount(), int(shown.size()));   // one finished page at a time
    }
    EXPECT_TRUE(preparation.isOver());
    EXPECT_TRUE(preparation.isComplete());
    EXPECT_FALSE(preparation.preparePage());
    // Equal dumps show that preparing page by page lays out exactly what prepare does at once.
    EXPECT_EQ(preparation.report().dump(), atOnce.dump());
    // Only start and stop appear, because RowsListing records no per-page progress.
    EXPECT_EQ(listing.progress, (std::vector<std::string>{"start 0", "stop " + std::to_string(atOnce.pageCount())}));
    // A page handed out never changes afterwards: the first copy still reads as the first page.
    ASSERT_FALSE(shown.empty());
    // A report holding only the first page prepared at once is the reference for the first
    // snapshot taken along the way.
    PreparedReport first;
    first.addPage(atOnce.page(0));
    EXPECT_EQ(shown.front().dump(), first.dump());
}

TEST(ReportPreparation, AFailureOrGivingUpStopsTheProgressOnceAndKeepsTheFinishedPages)
{
    {
        RowsListing listing;
        listing.report->events().beforePrint = [&](ReportObject& object) {
            if (object.name() == QLatin1String("RowValue") && listing.row == 60)
                throw EConvertError("fila dañada");
        };
        ReportPreparation preparation(*listing.report);
        // The first page holds rows below 60, so it finishes. finish then prepares the rest and
        // meets the throw.
        EXPECT_TRUE(preparation.preparePage());
        EXPECT_THROW(preparation.finish(), EConvertError);
        EXPECT_TRUE(preparation.isOver());
        EXPECT_FALSE(preparation.isComplete());
        EXPECT_FALSE(preparation.preparePage());   // over: no second attempt at the broken row
        const QStringList numbers = preparation.report().dump().split(QLatin1Char('\n')).filter(QStringLiteral("RowNumber"));
        EXPECT_GE(numbers.size(), 1);
        EXPECT_LT(numbers.size(), 60);   // the page of row 60 was never finished
        // progressStop runs exactly once, even though a failure ended the preparation.
        EXPECT_EQ(listing.stops(), 1);
    }
    {
        RowsListing listing;
        {
            ReportPreparation preparation(*listing.report);
            // Destroying an unfinished preparation sends progressStop once, as the counts before
            // and after the block show.
            preparation.preparePage();
            EXPECT_EQ(listing.stops(), 0);
        }
        EXPECT_EQ(listing.stops(), 1);
    }
}

// A page keeps its items packed: what goes in comes out, each item with its own look even where looks
// differ in one colour, and the documents, pictures and views shared rather than copied.
TEST(PreparedPage, GivesBackItsItemsAsTheyWereAdded)
{
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    const auto text = [&](const QString& name, QColor color, std::vector<PreparedTextLine> lines) {
        PreparedText content;
        content.font = bold;
        content.color = color;
        // Only "Filled" gets a fill and only "Free" is left unclipped, so items that differ in a
        // single field are stored side by side.
        content.fill = name == QLatin1String("Filled") ? QColor(Qt::yellow) : QColor();
        content.lineHeight = 14.5;
        content.clipped = name != QLatin1String("Free");
        content.lines = std::move(lines);
        return content;
    };
    // The document, the image and the view's text are held in the content by shared pointers or
    // shared image data, which the comparisons below rely on.
    auto document = std::make_shared<const QTextDocument>(QStringLiteral("conclusión"));
    QImage logo(3, 2, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    // "3 255 " is a CountingView text: count 3 and blue.
    const PreparedView view(QStringLiteral("TestCountingView"), std::make_shared<const std::string>("3 255 "));
    const ReportFrame boxed{ReportFrame::Left | ReportFrame::Bottom, Qt::blue, 2};
    // The two "Cell" items differ only in position, text and colour. The two "Rule" items are a
    // horizontal line and a vertical one.
    const std::vector<PreparedItem> items = {
        {QStringLiteral("Cell"), QRectF(10.25, 20.5, 30, 15), {}, {}, text(QStringLiteral("Cell"), Qt::black, {{QStringLiteral("12:30"), {2.5, 1}}})},
        {QStringLiteral("Cell"), QRectF(10.25, 35.5, 30, 15), {}, {}, text(QStringLiteral("Cell"), Qt::red, {{QStringLiteral("13:00"), {2.5, 1}}})},
        {QStringLiteral("Filled"), QRectF(1, 2, 3, 4), boxed, QRectF(1, 2, 3, 1.5),
         text(QStringLiteral("Filled"), Qt::black, {{QStringLiteral("Núñez ½"), {0, 0}}, {QString(), {0, 14.5}}})},
        {QStringLiteral("Free"), QRectF(5, 5, 5, 5), {}, {}, text(QStringLiteral("Free"), Qt::black, {})},
        {QStringLiteral("Rule"), QRectF(0, 50, 180, 0), {}, {}, PreparedLine{QLineF(0, 0, 180, 0), Qt::black, 1}},
        {QStringLiteral("Rule"), QRectF(0, 60, 0, 40), {}, {}, PreparedLine{QLineF(0, 0, 0, 12.25), Qt::black, 1}},
        {QStringLiteral("Box"), QRectF(0, 70, 100, 30), {}, {}, PreparedShape{Qt::gray, 0.5, Qt::white}},
        {QStringLiteral("Logo"), QRectF(0, 0, 40, 20), {}, {}, PreparedPicture{logo, QRectF(5, 0, 30, 20)}},
        {QStringLiteral("Conclusion"), QRectF(0, 100, 100, 40), {}, {}, PreparedRichText{document, 12.75}},
        {QStringLiteral("Graph"), QRectF(0, 140, 100, 40), boxed, {}, view},
    };
    PreparedPage page;
    for (const PreparedItem& item : items)
        page.addItem(item);
    // squeeze is called after the last item is added, and every item must still come back
    // unchanged.
    page.squeeze();
    ASSERT_EQ(page.itemCount(), int(items.size()));
    const std::vector<PreparedItem> out = page.items();
    ASSERT_EQ(out.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const PreparedItem& a = items[i];
        const PreparedItem& b = out[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.rect, a.rect);
        EXPECT_EQ(b.frame, a.frame);
        EXPECT_EQ(b.clip, a.clip);
        // The same variant index means the same kind of content, and each branch then compares
        // that kind's fields.
        ASSERT_EQ(b.content.index(), a.content.index());
        if (const auto* t = std::get_if<PreparedText>(&a.content)) {
            const auto& u = std::get<PreparedText>(b.content);
            EXPECT_EQ(u.font, t->font);
            EXPECT_EQ(u.color, t->color);
            EXPECT_EQ(u.fill, t->fill);
            EXPECT_EQ(u.lineHeight, t->lineHeight);
            EXPECT_EQ(u.clipped, t->clipped);
            ASSERT_EQ(u.lines.size(), t->lines.size());
            for (size_t l = 0; l < t->lines.size(); ++l) {
                EXPECT_EQ(u.lines[l].text, t->lines[l].text);
                EXPECT_EQ(u.lines[l].origin, t->lines[l].origin);
            }
        } else if (const auto* l = std::get_if<PreparedLine>(&a.content)) {
            const auto& m = std::get<PreparedLine>(b.content);
            EXPECT_EQ(m.line, l->line);
            EXPECT_EQ(m.color, l->color);
            EXPECT_EQ(m.width, l->width);
        } else if (const auto* shape = std::get_if<PreparedShape>(&a.content)) {
            const auto& other = std::get<PreparedShape>(b.content);
            EXPECT_EQ(other.color, shape->color);
            EXPECT_EQ(other.width, shape->width);
            EXPECT_EQ(other.fill, shape->fill);
        } else if (const auto* picture = std::get_if<PreparedPicture>(&a.content)) {
            EXPECT_EQ(std::get<PreparedPicture>(b.content).image, picture->image);
            EXPECT_EQ(std::get<PreparedPicture>(b.content).imageRect, picture->imageRect);
        } else if (const auto* rich = std::get_if<PreparedRichText>(&a.content)) {
            EXPECT_EQ(std::get<PreparedRichText>(b.content).document, rich->document);
            EXPECT_EQ(std::get<PreparedRichText>(b.content).top, rich->top);
        } else {
            const auto& made = std::get<PreparedView>(b.content);
            EXPECT_EQ(made.className(), view.className());
            EXPECT_EQ(made.sharedText(), view.sharedText());   // the same text, not a copy
            // rebuilt() is a slot shared by copies. Setting it through the view read back from the
            // page shows through the original value too.
            made.rebuilt() = std::make_shared<ReportView>(made.className());
            EXPECT_EQ(view.rebuilt(), made.rebuilt());           // built once for every copy
        }
    }
}

TEST(ReportEngine, DataSetWithoutCallbacksIsAnError)
{
    SmallReport r;
    auto* band = r.band(QStringLiteral("Rows"), ReportBand::Kind::MasterData, 5);
    // The data set is never bound, so the engine has no first, next or end callbacks for it.
    band->setDataSet(r.report.addDataSet(QStringLiteral("unbound")));
    bool stopped = false;
    r.report.events().progressStop = [&](int) { stopped = true; };
    try {
        ReportEngine::prepare(r.report);
        FAIL() << "no error";
    } catch (const EReportError& e) {
        // The error message names the unbound data set.
        EXPECT_NE(std::string(e.what()).find("unbound"), std::string::npos);
    }
    // progressStop runs even when preparation fails this way.
    EXPECT_TRUE(stopped);
}

// ---------------------------------------------------------------------------------------------------
// Changing a template before preparation

TEST(ReportTemplate, ObjectsAreFoundIgnoringCaseAndChanged)
{
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::readFile(dataFile("report_rows.xml"));
    // findObject matches pages, bands and objects by name ignoring case. Page 0 is the data page
    // and page 1 the Listing page.
    EXPECT_EQ(report->findObject(QStringLiteral("listing")), report->page(1));
    EXPECT_EQ(report->findObject(QStringLiteral("data")), report->page(0));
    EXPECT_EQ(report->find<ReportBand>(QStringLiteral("ROW"))->kind(), ReportBand::Kind::MasterData);
    auto* memo = report->find<ReportMemo>(QStringLiteral("rownumber"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->name(), QStringLiteral("RowNumber"));
    EXPECT_EQ(memo->band()->name(), QStringLiteral("Row"));
    EXPECT_EQ(report->findObject(QStringLiteral("nothing")), nullptr);
    // find<T> returns null when the name exists but the object is of another type.
    EXPECT_EQ(report->find<ReportLine>(QStringLiteral("RowNumber")), nullptr);   // wrong kind

    // Geometry comes from millimetres.
    EXPECT_NEAR(memo->width(), 20 * 96 / 25.4, 1e-9);
    // fromMm uses 96 units per inch, so the memo's 20 mm width above is 20 × 96 / 25.4 ≈ 75.59,
    // and the page's 20 mm left margin converts the same way.
    EXPECT_NEAR(report->page(1)->margins().left(), fromMm(20), 1e-9);

    // Texts are translated whole, expressions and all; empty ones are left alone.
    std::vector<QString> asked;
    report->translateTexts([&](const QString& text) {
        asked.push_back(text);
        return text == QLatin1String("Hoja [PAGE#]") ? QStringLiteral("Sheet [PAGE#]") : text;
    });
    EXPECT_EQ(report->find<ReportMemo>(QStringLiteral("PageNumber"))->text(), QStringLiteral("Sheet [PAGE#]"));
    // The text "Nº" is handed to the callback only once.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), QStringLiteral("Nº")), 1);
}

TEST(ReportTemplate, ViewIsCreatedByClassNameOverItsPlaceholder)
{
    // Registering the class name lets createView and the template reader build a CountingView from
    // its name.
    ReportViewRegistry::registerClass<CountingView>(QStringLiteral("TestCountingView"));
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::readFile(dataFile("report_rows.xml"));
    ReportBand* band = report->find<ReportBand>(QStringLiteral("Row"));
    ReportView* view = report->createView(QStringLiteral("TestCountingView"), *band);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->band(), band);
    // The view is appended last to the band's objects, so it is drawn after, and over, what was
    // already there.
    EXPECT_EQ(band->objects().back().get(), view);   // drawn over what was there
    EXPECT_EQ(view->className(), QStringLiteral("TestCountingView"));
    // A new view has no persisted text yet and counts as empty.
    EXPECT_TRUE(view->isEmpty());
    // An unregistered class name throws rather than returning null.
    EXPECT_THROW(report->createView(QStringLiteral("TfrxNoSuchView"), *band), EReportError);
}

// ---------------------------------------------------------------------------------------------------
// Views: persisted text captured at print time, rebuilt and parsed once when drawn

TEST(ReportView, FinishedPageKeepsTheTextAndTheRebuiltViewDrawsFromIt)
{
    ReportViewRegistry::registerClass<CountingView>(QStringLiteral("TestCountingView"));
    SmallReport r;
    auto* band = r.band(QStringLiteral("Graphs"), ReportBand::Kind::MasterData, 30);
    band->setRowCount(2);
    auto* view = static_cast<CountingView*>(r.report.createView(QStringLiteral("TestCountingView"), *band));
    view->setName(QStringLiteral("Graph"));
    view->setBounds(fromMm(10), fromMm(5), fromMm(40), fromMm(20));
    view->setFrame({ReportFrame::All});
    int calls = 0;
    r.report.events().beforePrint = [&](ReportObject& object) {
        // Each print sets a new count, 1 then 2, so each finished item holds the state of its own
        // print.
        if (auto* counting = dynamic_cast<CountingView*>(&object)) {
            counting->count = ++calls;
            counting->colour = QColor(0x12, 0x34, 0x56);
        }
    };
    const PreparedReport prepared = ReportEngine::prepare(r.report);
    const auto items = itemsNamed(prepared.page(0), QStringLiteral("Graph"));
    ASSERT_EQ(items.size(), 2u);
    const auto& first = std::get<PreparedView>(items[0].content);
    EXPECT_EQ(first.className(), QStringLiteral("TestCountingView"));
    EXPECT_EQ(first.persistedText(), "1 1193046 ");   // each print captures its own state
    EXPECT_EQ(std::get<PreparedView>(items[1].content).persistedText(), "2 1193046 ");
    // The template's own view keeps the text of its last print.
    EXPECT_EQ(view->persistedText(), "2 1193046 ");
    EXPECT_EQ(items[0].frame.sides, int(ReportFrame::All));

    // Rebuilt by class name from the text alone, as a finished page is drawn.
    std::unique_ptr<ReportView> rebuilt = ReportViewRegistry::create(first.className());
    ASSERT_NE(rebuilt, nullptr);
    // The text is parsed once across the two draws below, as parses shows.
    rebuilt->setPersistedText(first.persistedText());
    auto& counting = static_cast<CountingView&>(*rebuilt);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect rect(50, 60, 80, 40);
    {
        QPainter painter(&image);
        // The context holds the target rectangle, the vertical scale and whether it is printing.
        // lastContext keeps the second draw's values.
        rebuilt->draw(painter, {rect, 1.5, false});
        EXPECT_FALSE(painter.hasClipping());   // the painter comes back as it was
        rebuilt->draw(painter, {rect, 1.5, true});
    }
    EXPECT_EQ(counting.parses, 1);
    EXPECT_FALSE(rebuilt->isEmpty());
    EXPECT_EQ(counting.count, 1);
    EXPECT_TRUE(counting.lastContext.printing);
    EXPECT_EQ(counting.lastContext.scaleY, 1.5);
    // Both corners inside the rectangle take the colour, and the pixels just outside stay white,
    // although paintView fills 20 units past every side.
    EXPECT_EQ(image.pixelColor(rect.topLeft()), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixelColor(rect.bottomRight()), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixelColor(rect.topLeft() - QPoint(1, 1)), QColor(Qt::white));   // clipped to the view
    EXPECT_EQ(image.pixelColor(rect.bottomRight() + QPoint(1, 1)), QColor(Qt::white));

    // A new text is parsed again.
    rebuilt->setPersistedText("7 255 ");
    {
        QPainter painter(&image);
        rebuilt->draw(painter, {rect, 1, false});
    }
    EXPECT_EQ(counting.parses, 2);
    EXPECT_EQ(counting.count, 7);
}

TEST(ReportView, BaseViewDrawsAPlaceholderAndPersistsNothing)
{
    ReportView view(QStringLiteral("TestBase"));
    // capture gives the persisted text, which is empty for the base view.
    EXPECT_EQ(view.capture(), "");
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        view.draw(painter, {QRect(10, 10, 50, 50), 1, false});
    }
    // The placeholder is drawn in red along the rectangle's edges and its diagonal from (10, 10).
    // (35, 35) lies on that diagonal and (40, 20) does not.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(Qt::red));    // left side
    EXPECT_EQ(image.pixelColor(35, 35), QColor(Qt::red));    // on the diagonal
    EXPECT_EQ(image.pixelColor(40, 20), QColor(Qt::white));  // inside, off the diagonal
}

// ---------------------------------------------------------------------------------------------------
// Template files

TEST(ReportTemplateReader, ReadsEveryKindOfObject)
{
    ReportViewRegistry::registerClass<CountingView>(QStringLiteral("TestCountingView"));
    // Positions and sizes in the file are millimetres. Attributes left out take defaults, such as
    // the 10 mm top margin checked below.
    const QByteArray xml = R"(<report name="all">
  <datapage name="Data"/>
  <page name="P" left="15" visible="false">
    <band name="B" kind="masterData" rows="2" height="50" stretch="true" split="true">
      <memo name="M" left="1" top="2" width="30" height="5" font="Arial" size="9" bold="true" italic="true"
            color="#ff0000" fill="#00ff00" halign="center" valign="bottom" wordwrap="false" clip="false"
            stretch="true" frame="left,bottom" framecolor="#0000ff" framewidth="2">Línea 1
Línea 2</memo>
      <rich name="R" left="0" top="10" width="100" height="10" stretch="false">{\rtf1\ansi Hola \b mundo\b0\par}</rich>
      <picture name="Pic" left="0" top="25" width="10" height="10" keepaspect="false" halign="right" valign="top" visible="false"/>
      <line name="L" left="0" top="40" width="100" height="0" color="#808080" penwidth="3"/>
      <shape name="S" left="0" top="42" width="20" height="5" fill="#ffffff" penwidth="0"/>
      <view name="V" class="TestCountingView" left="50" top="25" width="40" height="20" frame="all"/>
    </band>
  </page>
</report>)";
    // The second argument is the file name used in error messages.
    std::unique_ptr<ReportTemplate> report = ReportTemplateReader::read(xml, QStringLiteral("all.xml"));
    ReportPage* page = report->page(1);
    EXPECT_FALSE(page->isVisible());
    EXPECT_NEAR(page->margins().left(), fromMm(15), 1e-9);
    EXPECT_NEAR(page->margins().top(), fromMm(10), 1e-9);
    ReportBand* band = report->find<ReportBand>(QStringLiteral("B"));
    EXPECT_EQ(band->rowCount(), 2);
    EXPECT_TRUE(band->stretches());
    EXPECT_TRUE(band->allowsSplit());

    auto* memo = report->find<ReportMemo>(QStringLiteral("M"));
    EXPECT_EQ(memo->text(), QStringLiteral("Línea 1\nLínea 2"));
    EXPECT_EQ(memo->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(memo->font().pointSizeF(), 9);
    EXPECT_TRUE(memo->font().bold());
    EXPECT_TRUE(memo->font().italic());
    EXPECT_EQ(memo->textColor(), QColor(Qt::red));
    EXPECT_EQ(memo->fill(), QColor(Qt::green));
    EXPECT_EQ(memo->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    EXPECT_FALSE(memo->wordWrap());
    EXPECT_FALSE(memo->isClipped());
    EXPECT_TRUE(memo->stretches());
    EXPECT_EQ(memo->frame(), (ReportFrame{ReportFrame::Left | ReportFrame::Bottom, Qt::blue, 2}));
    EXPECT_NEAR(memo->left(), fromMm(1), 1e-9);
    EXPECT_NEAR(memo->top(), fromMm(2), 1e-9);

    auto* rich = report->find<ReportRichText>(QStringLiteral("R"));
    // The RTF body becomes a document. \b only makes "mundo" bold, so the plain text is "Hola
    // mundo".
    EXPECT_EQ(rich->document().toPlainText(), QStringLiteral("Hola mundo"));
    EXPECT_FALSE(rich->stretches());
    auto* picture = report->find<ReportPicture>(QStringLiteral("Pic"));
    EXPECT_FALSE(picture->isVisible());
    EXPECT_FALSE(picture->keepsAspect());
    EXPECT_EQ(picture->alignment(), Qt::AlignRight | Qt::AlignTop);
    auto* line = report->find<ReportLine>(QStringLiteral("L"));
    EXPECT_EQ(line->penWidth(), 3);
    EXPECT_EQ(line->color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(report->find<ReportShape>(QStringLiteral("S"))->fill(), QColor(Qt::white));
    auto* view = report->find<ReportView>(QStringLiteral("V"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->className(), QStringLiteral("TestCountingView"));
}

TEST(ReportTemplateReader, RejectsDamagedTemplatesNamingTheLine)
{
    struct Case {
        const char* what;
        const char* body;   // the inside of <page name="P">, on line 3
        const char* message;
    };
    // Each case breaks one rule. A data set named rows exists, so the data-set cases fail for
    // their own reason, and the memo "p" clashes with the page "P" because names are compared
    // ignoring case.
    const Case cases[] = {
        {"unknown element", R"(<band name="B" kind="masterData" rows="1" height="5"><circle name="C"/></band>)",
         "elemento desconocido <circle>"},
        {"unknown attribute", R"(<band name="B" kind="masterData" rows="1" height="5" colour="#000000"/>)",
         "atributo desconocido \"colour\""},
        {"attribute of another band kind", R"(<band name="B" kind="pageFooter" height="5" repeat="true"/>)",
         "atributo desconocido \"repeat\""},
        {"duplicate name, other case",
         R"(<band name="B" kind="masterData" rows="1" height="5"><memo name="p"/></band>)",
         "\"p\" está repetido"},
        {"missing name", R"(<band kind="masterData" rows="1" height="5"/>)", "falta el atributo \"name\""},
        {"unknown band kind", R"(<band name="B" kind="detail" height="5"/>)", "tipo de banda desconocido"},
        {"missing height", R"(<band name="B" kind="masterData" rows="1"/>)", "falta el atributo \"height\""},
        {"bad number", R"(<band name="B" kind="masterData" rows="1" height="5,5"/>)", "\"height\" no es un número"},
        {"huge number", R"(<band name="B" kind="masterData" rows="1" height="1e300"/>)", "\"height\" no es un número"},
        {"bad boolean", R"(<band name="B" kind="masterData" rows="1" height="5" visible="yes"/>)",
         "\"visible\" debe ser true o false"},
        {"bad colour", R"(<band name="B" kind="masterData" rows="1" height="5"><line name="L" color="red"/></band>)",
         "\"color\" debe ser un color"},
        {"negative size",
         R"(<band name="B" kind="masterData" rows="1" height="5"><memo name="M" width="-3" height="2"/></band>)",
         "no pueden ser negativos"},
        {"unknown data set", R"(<band name="B" kind="masterData" dataset="nope" height="5"/>)",
         "\"nope\" no existe"},
        {"data set and rows", R"(<band name="B" kind="masterData" dataset="rows" rows="2" height="5"/>)",
         "uno de los dos"},
        {"rows out of range", R"(<band name="B" kind="masterData" rows="-1" height="5"/>)", "\"rows\" debe ser"},
        {"header without a master band", R"(<band name="H" kind="header" height="5"/>)",
         "\"H\" no tiene una banda de datos"},
        {"unknown view class",
         R"(<band name="B" kind="masterData" rows="1" height="5"><view name="V" class="Nope"/></band>)",
         "\"Nope\" no existe"},
        {"text in a picture",
         R"(<band name="B" kind="masterData" rows="1" height="5"><picture name="I">x</picture></band>)",
         "<picture> no lleva texto"},
        {"element in a memo",
         R"(<band name="B" kind="masterData" rows="1" height="5"><memo name="M"><b/></memo></band>)",
         "<b> no puede ir dentro de <memo>"},
        {"damaged rich text",
         R"(<band name="B" kind="masterData" rows="1" height="5"><rich name="R">{\rtf1 \'zz}</rich></band>)",
         "texto RTF dañado"},
        {"bad frame side",
         R"(<band name="B" kind="masterData" rows="1" height="5"><memo name="M" frame="left,middle"/></band>)",
         "lado de marco desconocido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray xml = QByteArray("<report name=\"r\">\n<datapage name=\"Data\"><dataset name=\"rows\"/></datapage>\n"
                                          "<page name=\"P\">") + c.body + "</page>\n</report>";
        try {
            ReportTemplateReader::read(xml, QStringLiteral("broken.xml"));
            ADD_FAILURE() << "accepted";
        } catch (const EReportError& e) {
            // line() gives the number, and what() gives it again with the file name, in the
            // "(línea 3)" form.
            EXPECT_EQ(e.line(), 3);
            EXPECT_NE(std::string(e.what()).find("broken.xml (línea 3)"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Structure of the whole file.
    EXPECT_THROW(ReportTemplateReader::read("<report name=\"r\"><page name=\"P\"/></report>", "f"), EReportError);
    // A template with no data page, or with its data page after the pages, is refused.
    EXPECT_THROW(ReportTemplateReader::read("<report name=\"r\"><page name=\"P\"/><datapage name=\"D\"/></report>", "f"),
                 EReportError);
    // An unclosed report element is an XML parse error, and a file that cannot be opened raises
    // EFOpenError.
    EXPECT_THROW(ReportTemplateReader::read("<report name=\"r\"><datapage name=\"D\"/>", "f"), EXmlParseError);
    EXPECT_THROW(ReportTemplateReader::readFile(QStringLiteral("/nonexistent/template.xml")), EFOpenError);
}
