#include "platform/report/ReportEngine.h"

#include "platform/report/EReportError.h"
#include "platform/report/ReferenceDevice.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportView.h"

#include <QTextDocument>

#include <algorithm>
#include <numeric>

namespace {

constexpr double eps = 0.01;    // units; layout arithmetic is in doubles
constexpr double minCut = 1.0;  // the least part of a band worth putting on a page
// Room between a framed box cut at a page's end and its content on the next page: the 1 mm the
// template keeps between a box's top line and its heading.
constexpr double framePad = report_units::fromMm(1.0);

// One object's share of a band part. Item rectangles are relative to the part's top left corner.
struct Piece {
    PreparedItem item;
    std::vector<double> breaks;   // where it may be cut, from its top, ascending
    bool splittable = false;      // between two lines (memo, rich text)
    bool cutAnywhere = false;     // vertical rules
};

struct BandPart {
    const ReportBand* band = nullptr;
    double height = 0;
    std::vector<Piece> pieces;
    bool usesPageNumber = false;
    bool continuation = false;    // the lower part of a band cut at a page's end
};

} // namespace

// Lays the pages out one step at a time: a step opens or closes a template page, takes the next band
// of its page, or prints one row of a master band, so that a preparation can stop after any finished
// page and go on later.
class ReportPreparation::Preparer {
public:
    explicit Preparer(ReportTemplate& report) : m_report(report), m_events(report.events())
    {
        if (m_events.progressStart)
            m_events.progressStart(0);
    }

    ~Preparer()
    {
        if (!m_over)
            stopProgress();
    }

    // One step; false once the preparation is over (every page finished, or a handler threw).
    bool step()
    {
        if (m_over)
            return false;
        try {
            switch (m_stage) {
            case Stage::NextPage:
                nextTemplatePage();
                break;
            case Stage::Bands:
                nextBand();
                break;
            case Stage::Rows:
                nextRow();
                break;
            }
        } catch (...) {
            stopProgress();
            throw;
        }
        return !m_over;
    }

    bool isOver() const { return m_over; }
    bool isComplete() const { return m_complete; }
    const PreparedReport& report() const { return m_out; }

private:
    enum class Stage { NextPage, Bands, Rows };   // NextPage: the first page is still to start

    void stopProgress()
    {
        m_over = true;
        if (m_events.progressStop)
            m_events.progressStop(m_pageNumber);
    }

    // ---- pages

    void nextTemplatePage()
    {
        while (++m_pageIndex < m_report.pageCount()) {
            const ReportPage& page = *m_report.page(m_pageIndex);
            if (!page.isVisible())
                continue;
            m_page = &page;
            m_repeatHeader = nullptr;
            m_header = nullptr;
            m_band = 0;
            startPage(true);
            m_stage = Stage::Bands;
            return;
        }
        m_complete = true;
        stopProgress();
    }

    void nextBand()
    {
        const auto& bands = m_page->bands();
        if (m_band == bands.size()) {
            endPage();
            // The next template page starts in the same step, so that the step that finishes the last
            // page also ends the preparation.
            nextTemplatePage();
            return;
        }
        const ReportBand& band = *bands[m_band++];
        if (band.kind() == ReportBand::Kind::Header) {
            m_header = &band;
        } else if (band.kind() == ReportBand::Kind::MasterData) {
            startMaster(band, m_header);
            m_header = nullptr;
        }
    }

    void startPage(bool firstOfTemplatePage)
    {
        ++m_pageNumber;
        m_current = PreparedPage();
        m_current.templatePage = m_pageIndex;
        m_current.templatePageName = m_page->name();
        m_current.size = m_page->size();
        if (m_events.progress)
            m_events.progress(m_pageNumber);

        m_y = m_page->margins().top();
        m_bottom = m_page->size().height() - m_page->margins().bottom();
        for (const auto& band : m_page->bands())
            if (band->kind() == ReportBand::Kind::PageFooter && band->isVisible())
                m_bottom -= band->height();
        m_bodyOnPage = false;

        if (firstOfTemplatePage)
            for (const auto& band : m_page->bands())
                if (band->kind() == ReportBand::Kind::ReportTitle && band->isVisible())
                    place(build(*band), true, false);
        for (const auto& band : m_page->bands())
            if (band->kind() == ReportBand::Kind::PageHeader && band->isVisible()
                && (!firstOfTemplatePage || band->printsOnFirstPage()))
                place(build(*band), false, false);
        if (m_repeatHeader)
            place(build(*m_repeatHeader), false, false);
    }

    // Places the page footers and hands the page over: from here on it is finished.
    void endPage()
    {
        double y = m_bottom;
        for (const auto& band : m_page->bands()) {
            if (band->kind() != ReportBand::Kind::PageFooter || !band->isVisible())
                continue;
            BandPart part = build(*band);
            putOnPage(part, y);
            y += band->height();
        }
        m_out.addPage(std::move(m_current));
    }

    void newPage()
    {
        endPage();
        startPage(false);
    }

    // ---- data bands

    void startMaster(const ReportBand& band, const ReportBand* header)
    {
        if (!band.isVisible())
            return;
        m_master = &band;
        m_masterHeader = header && header->isVisible() ? header : nullptr;
        m_firstRow = true;
        m_row = 0;
        if (ReportDataSet* dataSet = band.dataSet()) {
            if (!dataSet->isBound())
                throw EReportError(QStringLiteral("El conjunto de datos \"%1\" de la banda \"%2\" no tiene eventos")
                                       .arg(dataSet->name(), band.name())
                                       .toStdString());
            dataSet->first();
        }
        m_stage = Stage::Rows;
    }

    void nextRow()
    {
        ReportDataSet* dataSet = m_master->dataSet();
        if (dataSet ? dataSet->eof() : m_row >= m_master->rowCount()) {
            m_repeatHeader = nullptr;
            m_stage = Stage::Bands;
            return;
        }
        printRow(*m_master, m_masterHeader);
        if (dataSet)
            dataSet->next();
        else
            ++m_row;
    }

    void printRow(const ReportBand& band, const ReportBand* header)
    {
        if (m_firstRow && header) {
            // The header goes with the first row: it never ends a page alone.
            BandPart head = build(*header);
            BandPart row = build(band);
            if (head.height + row.height > m_bottom - m_y + eps && m_bodyOnPage) {
                newPage();
                renumber(head);
                renumber(row);
            }
            // Not body: the first row always follows, and a row too tall for any page is cut
            // right under its header instead of leaving the header alone.
            place(std::move(head), false, true);
            if (header->repeatsOnNewPage())
                m_repeatHeader = header;
            place(std::move(row), true, true);
        } else {
            place(build(band), true, true);
        }
        m_firstRow = false;
    }

    // ---- placing

    // Puts a band part on the page, going on to new pages as needed. Bands printed at the top of a page
    // (page headers, repeated headers) never start another page: what does not fit is cut off.
    void place(BandPart part, bool isBody, bool mayBreakPage)
    {
        for (;;) {
            const double available = m_bottom - m_y;
            if (part.height <= available + eps) {
                putOnPage(part, m_y);
                m_y += part.height;
                m_bodyOnPage = m_bodyOnPage || isBody;
                return;
            }
            const bool pageIsEmpty = !m_bodyOnPage || !mayBreakPage;
            double cut = part.band->allowsSplit() ? findCut(part, available) : 0;
            // A cut that leaves nothing but the top of a box on a page that holds no body yet would
            // find the same on the next page, and the next: a line taller than a page is cut at the
            // page's edge instead.
            if (pageIsEmpty && cut >= minCut && !holdsContentAbove(part, cut))
                cut = available;
            if (cut < minCut) {
                if (!pageIsEmpty) {
                    newPage();
                    if (!part.continuation)
                        renumber(part);
                    continue;
                }
                if (available < minCut)
                    return;   // no room at all on an empty page: the band cannot print
                cut = available;
            }
            BandPart lower = split(part, cut);
            putOnPage(part, m_y);
            m_y += cut;
            m_bodyOnPage = m_bodyOnPage || isBody;
            // A band that may not split is clipped at the page's end; nothing of it goes on.
            if (!part.band->allowsSplit() || !mayBreakPage || lower.pieces.empty())
                return;
            newPage();
            part = std::move(lower);
        }
    }

    // The lowest cut at or above the available height that crosses no object except between two of
    // its lines (or through a vertical rule). 0 when there is none.
    static double findCut(const BandPart& part, double available)
    {
        double cut = available;
        for (bool changed = true; changed;) {
            changed = false;
            for (const Piece& piece : part.pieces) {
                const double top = piece.item.rect.top();
                const double bottom = piece.item.rect.bottom();
                if (!(top < cut - eps && bottom > cut + eps) || piece.cutAnywhere)
                    continue;
                double candidate = top;
                if (piece.splittable)
                    for (double b : piece.breaks)
                        if (top + b <= cut + eps)
                            candidate = top + b;
                if (candidate < cut - eps) {
                    cut = candidate;
                    changed = true;
                }
            }
        }
        return cut;
    }

    // Whether anything besides rules and boxes starts above cut.
    static bool holdsContentAbove(const BandPart& part, double cut)
    {
        return std::any_of(part.pieces.begin(), part.pieces.end(), [&](const Piece& piece) {
            const auto& content = piece.item.content;
            return !std::holds_alternative<PreparedShape>(content) && !std::holds_alternative<PreparedLine>(content)
                   && piece.item.rect.top() < cut - eps;
        });
    }

    // Splits part at cut: part keeps what lies above, the returned part what lies below. An object that
    // cannot be cut there (only in a cut forced at the page's end) stays above, clipped.
    static BandPart split(BandPart& part, double cut)
    {
        BandPart lower;
        lower.band = part.band;
        lower.height = part.height - cut;
        lower.continuation = true;
        std::vector<Piece> upper;
        std::vector<size_t> cutFrames;   // framed boxes going on in lower
        for (Piece& piece : part.pieces) {
            const QRectF rect = piece.item.rect;
            if (rect.bottom() <= cut + eps) {
                upper.push_back(std::move(piece));
            } else if (rect.top() >= cut - eps) {
                piece.item.rect.translate(0, -cut);
                lower.pieces.push_back(std::move(piece));
            } else if (piece.splittable || piece.cutAnywhere) {
                if (std::holds_alternative<PreparedShape>(piece.item.content))
                    cutFrames.push_back(lower.pieces.size());
                lower.pieces.push_back(cutAt(piece, cut - rect.top()));
                upper.push_back(std::move(piece));
            } else {
                piece.item.clip = QRectF(rect.left(), rect.top(), rect.width(), cut - rect.top());
                upper.push_back(std::move(piece));
            }
        }
        part.pieces = std::move(upper);
        part.height = cut;
        // Blank space at the cut is not carried over: the next page starts with the next object.
        double blank = lower.height;
        for (const Piece& piece : lower.pieces)
            blank = std::min(blank, piece.item.rect.top());
        if (blank > eps) {
            for (Piece& piece : lower.pieces)
                piece.item.rect.translate(0, -blank);
            lower.height -= blank;
        }
        // A box going on opens with its top line, its content a little below it.
        if (!cutFrames.empty()) {
            for (size_t i = 0; i < lower.pieces.size(); ++i) {
                if (std::find(cutFrames.begin(), cutFrames.end(), i) != cutFrames.end())
                    lower.pieces[i].item.rect.setHeight(lower.pieces[i].item.rect.height() + framePad);
                else
                    lower.pieces[i].item.rect.translate(0, framePad);
            }
            lower.height += framePad;
        }
        return lower;
    }

    // Cuts one piece offset units below its top; returns the lower piece, its top at 0. Offsets from a
    // clean cut lie on line bottoms; a forced one may cross a line, which then shows clipped above.
    static Piece cutAt(Piece& piece, double offset)
    {
        Piece lower = piece;
        const QRectF rect = piece.item.rect;
        piece.item.rect.setHeight(offset);
        lower.item.rect = QRectF(rect.left(), 0, rect.width(), rect.height() - offset);
        const std::vector<double> breaks = std::move(piece.breaks);
        piece.breaks.clear();
        lower.breaks.clear();
        for (double b : breaks) {
            if (b < offset - eps)
                piece.breaks.push_back(b);
            else if (b > offset + eps)
                lower.breaks.push_back(b - offset);
        }
        if (auto* text = std::get_if<PreparedText>(&piece.item.content)) {
            auto& below = std::get<PreparedText>(lower.item.content).lines;
            below.clear();
            std::vector<PreparedTextLine> above;
            for (PreparedTextLine& line : text->lines) {
                if (line.origin.y() < offset - eps) {
                    above.push_back(std::move(line));
                } else {
                    line.origin.ry() -= offset;
                    below.push_back(std::move(line));
                }
            }
            text->lines = std::move(above);
            lower.splittable = below.size() > 1;
            piece.splittable = text->lines.size() > 1;
        } else if (auto* rich = std::get_if<PreparedRichText>(&lower.item.content)) {
            rich->top += offset;
        } else if (auto* line = std::get_if<PreparedLine>(&piece.item.content)) {
            line->line.setP2(QPointF(line->line.x2(), offset));
            auto& rest = std::get<PreparedLine>(lower.item.content).line;
            rest.setP2(QPointF(rest.x2(), rest.y2() - offset));
        }
        return lower;
    }

    // Moves the part's items onto the page; the part keeps its band and height.
    void putOnPage(BandPart& part, double y)
    {
        const double x = m_page->margins().left();
        for (Piece& piece : part.pieces) {
            PreparedItem& item = piece.item;
            item.rect.translate(x, y);
            if (!item.clip.isNull())
                item.clip.translate(x, y);
            m_current.addItem(item);
        }
    }

    // ---- building a band

    // Before-print for every object of the band, then its visible objects laid out and captured.
    BandPart build(const ReportBand& band)
    {
        if (m_events.beforePrint)
            for (const auto& object : band.objects())
                m_events.beforePrint(*object);
        return layOut(band);
    }

    // A band laid out again for the page it moved to (only texts with the page number change).
    void renumber(BandPart& part)
    {
        if (part.usesPageNumber)
            part = layOut(*part.band);
    }

    BandPart layOut(const ReportBand& band)
    {
        BandPart part;
        part.band = &band;
        const bool grows = band.stretches();
        std::vector<double> designHeights;
        std::vector<QRectF> designRects;
        for (const auto& object : band.objects()) {
            if (!object->isVisible())
                continue;
            Piece piece;
            piece.item.name = object->name();
            piece.item.rect = object->bounds();
            piece.item.frame = object->frame();
            switch (object->kind()) {
            case ReportObject::Kind::Memo:
                layOutMemo(static_cast<const ReportMemo&>(*object), grows, piece, part);
                break;
            case ReportObject::Kind::RichText:
                layOutRichText(static_cast<const ReportRichText&>(*object), grows, piece);
                break;
            case ReportObject::Kind::Picture: {
                const auto& picture = static_cast<const ReportPicture&>(*object);
                piece.item.content = PreparedPicture{picture.image(), picture.imageRect(object->bounds().size())};
                break;
            }
            case ReportObject::Kind::Line: {
                const auto& line = static_cast<const ReportLine&>(*object);
                piece.item.content =
                    PreparedLine{QLineF(0, 0, object->width(), object->height()), line.color(), line.penWidth()};
                piece.cutAnywhere = object->width() == 0;
                break;
            }
            case ReportObject::Kind::Shape: {
                const auto& shape = static_cast<const ReportShape&>(*object);
                piece.item.content = PreparedShape{shape.color(), shape.penWidth(), shape.fill()};
                break;
            }
            case ReportObject::Kind::View: {
                auto& view = const_cast<ReportView&>(static_cast<const ReportView&>(*object));
                view.capture();
                piece.item.content = PreparedView(view.className(), view.sharedPersistedText());
                break;
            }
            }
            designHeights.push_back(object->height());
            designRects.push_back(object->bounds());
            part.pieces.push_back(std::move(piece));
        }
        part.height = band.height();
        if (grows) {
            shiftBelowGrown(part.pieces, designHeights);
            growFrames(part.pieces, designRects);
            for (const Piece& piece : part.pieces)
                part.height = std::max(part.height, piece.item.rect.bottom());
        }
        return part;
    }

    void layOutMemo(const ReportMemo& memo, bool grows, Piece& piece, BandPart& part)
    {
        const QString resolved = expand(memo.text());
        part.usesPageNumber = part.usesPageNumber || memo.text().contains(QLatin1String("[PAGE#]"));
        ReportMemo::Layout layout = memo.layout(resolved);
        double height = memo.height();
        if (grows && memo.stretches())
            height = std::max(height, layout.height);
        memo.alignVertically(layout, height);
        piece.item.rect.setHeight(height);
        PreparedText text;
        text.font = memo.font();
        text.color = memo.textColor();
        text.fill = memo.fill();
        text.lineHeight = layout.lineHeight;
        text.clipped = memo.isClipped();
        for (PreparedTextLine& line : layout.lines) {
            const double top = line.origin.y();
            const double bottom = top + layout.lineHeight;
            if (top > 0 && bottom < height)
                piece.breaks.push_back(bottom);
            if (line.text.isEmpty())
                continue;
            // Lines wholly outside a clipped box would never show.
            if (memo.isClipped() && (bottom <= 0 || top >= height))
                continue;
            text.lines.push_back(std::move(line));
        }
        piece.breaks.erase(std::remove_if(piece.breaks.begin(), piece.breaks.end(),
                                          [&](double b) { return b <= 0 || b >= height; }),
                           piece.breaks.end());
        piece.splittable = text.lines.size() > 1;
        piece.item.content = std::move(text);
    }

    static void layOutRichText(const ReportRichText& rich, bool grows, Piece& piece)
    {
        std::shared_ptr<const QTextDocument> document = rich.laidOut();
        double height = rich.height();
        if (grows && rich.stretches())
            height = std::max(height, document->size().height());
        piece.item.rect.setHeight(height);
        for (double b : ReportRichText::breakPositions(*document))
            if (b > eps && b < height - eps)
                piece.breaks.push_back(b);
        piece.splittable = true;
        piece.item.content = PreparedRichText{std::move(document), 0};
    }

    // Objects below one that grew move down with it (when they overlap it horizontally).
    static void shiftBelowGrown(std::vector<Piece>& pieces, const std::vector<double>& designHeights)
    {
        std::vector<size_t> order(pieces.size());
        std::iota(order.begin(), order.end(), 0);
        const auto top = [&](size_t i) { return pieces[i].item.rect.top(); };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return top(a) < top(b) || (top(a) == top(b) && designHeights[a] < designHeights[b]);
        });
        std::vector<double> shift(pieces.size(), 0);
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            const QRectF& r = pieces[i].item.rect;
            for (size_t m = 0; m < k; ++m) {
                const size_t j = order[m];
                const QRectF& above = pieces[j].item.rect;
                const double aboveDesignBottom = above.top() - shift[j] + designHeights[j];
                const bool overlaps = std::max(r.left(), above.left()) < std::min(r.right(), above.right()) + eps;
                if (overlaps && aboveDesignBottom <= r.top() + eps) {
                    const double grown = above.height() - designHeights[j];
                    shift[i] = std::max(shift[i], shift[j] + grown);
                }
            }
            pieces[i].item.rect.translate(0, shift[i]);
        }
    }

    // A shape drawn around objects (a framed box) keeps enclosing them when they grow: its bottom moves
    // down as far as the lowest of them moved, and, since its content may then run across a page's
    // end, it may be cut anywhere and is drawn closed on each page. A box whose content kept its size
    // stays whole.
    static void growFrames(std::vector<Piece>& pieces, const std::vector<QRectF>& designRects)
    {
        const auto encloses = [](const QRectF& outer, const QRectF& inner) {
            return inner.left() >= outer.left() - eps && inner.right() <= outer.right() + eps
                   && inner.top() >= outer.top() - eps && inner.bottom() <= outer.bottom() + eps;
        };
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!std::holds_alternative<PreparedShape>(pieces[i].item.content))
                continue;
            const QRectF& design = designRects[i];
            const double shift = pieces[i].item.rect.top() - design.top();
            double lowest = 0;   // how far the lowest enclosed bottom moved
            bool grown = false;
            for (size_t j = 0; j < pieces.size(); ++j) {
                if (j == i || !encloses(design, designRects[j]))
                    continue;
                const QRectF& rect = pieces[j].item.rect;
                lowest = std::max(lowest, rect.bottom() - designRects[j].bottom());
                grown = grown || rect.height() > designRects[j].height() + eps;
            }
            if (!grown || lowest <= shift + eps)
                continue;
            pieces[i].item.rect.setBottom(design.bottom() + lowest);
            pieces[i].cutAnywhere = true;
        }
    }

    // Replaces every bracketed expression by its value; values are not scanned again.
    QString expand(const QString& text) const
    {
        QString out;
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype open = text.indexOf(QLatin1Char('['), from);
            const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
            if (close < 0) {
                out += QStringView(text).mid(from);
                break;
            }
            out += QStringView(text).mid(from, open - from);
            const QString expression = text.mid(open + 1, close - open - 1);
            if (expression == QLatin1String("PAGE#"))
                out += QString::number(m_pageNumber);
            else if (m_events.getValue)
                out += m_events.getValue(expression);
            from = close + 1;
        }
        return out;
    }

    ReportTemplate& m_report;
    const ReportEvents& m_events;
    PreparedReport m_out;         // the finished pages
    bool m_over = false;
    bool m_complete = false;

    Stage m_stage = Stage::NextPage;
    int m_pageIndex = 0;          // the template page, from 1
    const ReportPage* m_page = nullptr;
    size_t m_band = 0;            // the next band of the template page
    const ReportBand* m_header = nullptr;   // a header band met, waiting for its master band
    const ReportBand* m_master = nullptr;   // the master band printing its rows
    const ReportBand* m_masterHeader = nullptr;
    bool m_firstRow = false;
    int m_row = 0;                // rows printed of a master band without a data set

    PreparedPage m_current;       // the page being laid out
    int m_pageNumber = 0;
    double m_y = 0;
    double m_bottom = 0;          // top of the page footers
    bool m_bodyOnPage = false;    // something besides page and repeated headers is on the page
    const ReportBand* m_repeatHeader = nullptr;
};

ReportPreparation::ReportPreparation(ReportTemplate& report) : m_preparer(std::make_unique<Preparer>(report)) {}

ReportPreparation::~ReportPreparation() = default;

bool ReportPreparation::preparePage()
{
    const ReportLineLayoutScope sameTextsOnce;
    const int finished = m_preparer->report().pageCount();
    while (m_preparer->step())
        if (m_preparer->report().pageCount() > finished)
            return !isOver();
    return false;
}

bool ReportPreparation::preparePages(const QDeadlineTimer& deadline)
{
    // One scope for all: the dates and times of a table repeat from page to page.
    const ReportLineLayoutScope sameTextsOnce;
    while (preparePage())
        if (deadline.hasExpired())
            return true;
    return false;
}

void ReportPreparation::finish()
{
    const ReportLineLayoutScope sameTextsOnce;
    while (m_preparer->step()) {
    }
}

bool ReportPreparation::isComplete() const
{
    return m_preparer->isComplete();
}

bool ReportPreparation::isOver() const
{
    return m_preparer->isOver();
}

const PreparedReport& ReportPreparation::report() const
{
    return m_preparer->report();
}

PreparedReport ReportEngine::prepare(ReportTemplate& report)
{
    ReportPreparation preparation(report);
    preparation.finish();
    return preparation.report();
}
