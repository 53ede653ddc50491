/*
 * Stores a page's items compactly and rebuilds them on request. addItem splits each item into a
 * Look (name, frame, kind and style fields) that lookOf keeps once in m_looks, and a record of
 * geometry and payload appended to a byte buffer; rich-text documents, images and views go into
 * side vectors that records refer to by index. items() replays the buffer with Reader in exactly
 * the order addItem wrote it. Values are copied as raw bytes in the machine's own representation,
 * so the buffer is read back only by this code.
 */
#include "platform/report/PreparedPage.h"

#include <QTextDocument>

#include <cstdint>
#include <cstring>
#include <type_traits>

// A null text is replaced by an empty string, so the view's data never holds a null text pointer;
// copies of a view share one Data.
PreparedView::PreparedView(QString className, std::shared_ptr<const std::string> persistedText)
    : m_data(std::make_shared<Data>(Data{std::move(className),
                                         persistedText ? std::move(persistedText) : std::make_shared<const std::string>(),
                                         nullptr}))
{
}

// What the items of a page share: a data row's cells and rules look the same on every row. Only the
// fields of the item's kind are set; the rest keep their defaults, so that equal looks compare equal.
struct PreparedPage::Look {
    QString name;
    ReportFrame frame;
    std::uint8_t kind = 0;   // the index of the item's content in PreparedItem::content
    QFont font;
    QColor color;
    QColor fill;
    double size = 0;         // a text's line height, a line's or a shape's pen width
    bool clipped = false;

    bool operator==(const Look&) const = default;
};

namespace {

using Bytes = std::vector<std::byte>;

enum Flags : std::uint8_t {
    HasClip = 1,        // the item is cut: its clip rectangle follows its rectangle
    SpansRect = 2,      // a line from the item's top left to its bottom right corner: no coordinates kept
};

// Appends the value's object bytes as they are; the static_assert limits this to types that memcpy
// may copy.
template <class T>
void put(Bytes& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void putRect(Bytes& out, const QRectF& rect)
{
    put(out, rect.x());
    put(out, rect.y());
    put(out, rect.width());
    put(out, rect.height());
}

void putPoint(Bytes& out, const QPointF& point)
{
    put(out, point.x());
    put(out, point.y());
}

// Reads back what put wrote, in the same order.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : m_at(bytes.data()) {}

    template <class T>
    T get()
    {
        // Each get consumes sizeof(T) bytes, so the caller must ask for the same types in the same
        // order as they were written.
        T value;
        std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    QPointF point()
    {
        // x is read in its own statement because the order in which constructor arguments are
        // evaluated is unspecified; two gets in one call could swap x and y.
        const double x = get<double>();
        return QPointF(x, get<double>());
    }
    QRectF rect()
    {
        // Read one by one for the same reason: x, y, width, height is the order putRect wrote.
        const double x = get<double>();
        const double y = get<double>();
        const double w = get<double>();
        return QRectF(x, y, w, get<double>());
    }
    QString text()
    {
        // The length counts UTF-16 code units, as addItem wrote text.size(); an empty text comes
        // back as a null QString.
        const auto length = get<std::uint32_t>();
        if (length == 0)
            return QString();
        QString text(qsizetype(length), Qt::Uninitialized);
        std::memcpy(text.data(), m_at, length * sizeof(char16_t));
        m_at += length * sizeof(char16_t);
        return text;
    }

private:
    const std::byte* m_at;
};

// The index of T among the alternatives of an item's content.
template <class T, class... Alternatives>
constexpr std::uint8_t indexIn(const std::variant<Alternatives...>*)
{
    // T must be one of the alternatives; the result is its position, matching what
    // variant::index() reports for that alternative.
    constexpr bool same[] = {std::is_same_v<T, Alternatives>...};
    std::uint8_t index = 0;
    while (!same[index])
        ++index;
    return index;
}

template <class T>
constexpr std::uint8_t kindOf()
{
    // The null pointer only carries the variant type for deduction and is never dereferenced.
    return indexIn<T>(static_cast<const decltype(PreparedItem::content)*>(nullptr));
}

} // namespace

// Defined here, where Look is complete, so the members holding Looks can be copied, moved and
// destroyed.
PreparedPage::PreparedPage() = default;
PreparedPage::~PreparedPage() = default;
PreparedPage::PreparedPage(const PreparedPage&) = default;
PreparedPage& PreparedPage::operator=(const PreparedPage&) = default;
PreparedPage::PreparedPage(PreparedPage&&) noexcept = default;
PreparedPage& PreparedPage::operator=(PreparedPage&&) noexcept = default;

// Returns the index of an equal look, adding one if none exists. The search starts just after the
// look found last and wraps round, so items repeating a cycle of looks, such as a data row's
// cells, match at once: with three looks and m_lastLook 1, the candidates are 2, 0, then 1. With
// no looks yet, the loop is skipped and the new look gets index 0.
int PreparedPage::lookOf(const PreparedItem& item)
{
    Look look;
    look.name = item.name;
    look.frame = item.frame;
    look.kind = std::uint8_t(item.content.index());
    if (const auto* text = std::get_if<PreparedText>(&item.content)) {
        look.font = text->font;
        look.color = text->color;
        look.fill = text->fill;
        look.size = text->lineHeight;
        look.clipped = text->clipped;
    } else if (const auto* line = std::get_if<PreparedLine>(&item.content)) {
        look.color = line->color;
        look.size = line->width;
    } else if (const auto* shape = std::get_if<PreparedShape>(&item.content)) {
        look.color = shape->color;
        look.fill = shape->fill;
        look.size = shape->width;
    }
    const int count = int(m_looks.size());
    for (int i = 0; i < count; ++i) {
        const int candidate = (m_lastLook + 1 + i) % count;
        if (m_looks[size_t(candidate)] == look)
            return m_lastLook = candidate;
    }
    m_looks.push_back(std::move(look));
    return m_lastLook = count;
}

void PreparedPage::addItem(const PreparedItem& item)
{
    // Each record is the look index, a flags byte, the rectangle, the clip if any, then the
    // payload of the item's kind.
    put(m_bytes, std::uint32_t(lookOf(item)));
    const auto* line = std::get_if<PreparedLine>(&item.content);
    // A line from (0, 0) to (width, height) of its rectangle is only flagged; items() rebuilds it
    // from the rectangle.
    const bool spans = line && line->line == QLineF(0, 0, item.rect.width(), item.rect.height());
    put(m_bytes, std::uint8_t((item.clip.isNull() ? 0 : HasClip) | (spans ? SpansRect : 0)));
    putRect(m_bytes, item.rect);
    // A clip of zero width and height counts as none and is not written.
    if (!item.clip.isNull())
        putRect(m_bytes, item.clip);
    if (const auto* text = std::get_if<PreparedText>(&item.content)) {
        put(m_bytes, std::uint32_t(text->lines.size()));
        for (const PreparedTextLine& each : text->lines) {
            putPoint(m_bytes, each.origin);
            put(m_bytes, std::uint32_t(each.text.size()));
            const auto* chars = reinterpret_cast<const std::byte*>(each.text.constData());
            // The characters follow their count as raw UTF-16 code units, with no terminator.
            m_bytes.insert(m_bytes.end(), chars, chars + each.text.size() * qsizetype(sizeof(char16_t)));
        }
    } else if (const auto* rich = std::get_if<PreparedRichText>(&item.content)) {
        // Only an index is written; the shared document itself goes into m_documents.
        put(m_bytes, std::uint32_t(m_documents.size()));
        put(m_bytes, rich->top);
        m_documents.push_back(rich->document);
    } else if (const auto* picture = std::get_if<PreparedPicture>(&item.content)) {
        put(m_bytes, std::uint32_t(m_images.size()));
        putRect(m_bytes, picture->imageRect);
        m_images.push_back(picture->image);
    } else if (line && !spans) {
        putPoint(m_bytes, line->line.p1());
        putPoint(m_bytes, line->line.p2());
    } else if (const auto* view = std::get_if<PreparedView>(&item.content)) {
        put(m_bytes, std::uint32_t(m_views.size()));
        m_views.push_back(*view);
    }
    // The buffer itself does not mark where items end, so this count is what bounds the loop in
    // items().
    ++m_itemCount;
}

std::vector<PreparedItem> PreparedPage::items() const
{
    std::vector<PreparedItem> items;
    items.reserve(size_t(m_itemCount));
    Reader in(m_bytes);
    for (int i = 0; i < m_itemCount; ++i) {
        const Look& look = m_looks[in.get<std::uint32_t>()];
        const auto flags = in.get<std::uint8_t>();
        PreparedItem& item = items.emplace_back();
        item.name = look.name;
        item.frame = look.frame;
        item.rect = in.rect();
        if (flags & HasClip)
            item.clip = in.rect();
        // The kind stored in the look picks the payload layout; each branch reads what the
        // matching branch of addItem wrote.
        if (look.kind == kindOf<PreparedText>()) {
            PreparedText text;
            text.font = look.font;
            text.color = look.color;
            text.fill = look.fill;
            text.lineHeight = look.size;
            text.clipped = look.clipped;
            // The lines are sized first and then filled in order, each with its origin and then
            // its text.
            text.lines.resize(in.get<std::uint32_t>());
            for (PreparedTextLine& line : text.lines) {
                line.origin = in.point();
                line.text = in.text();
            }
            item.content = std::move(text);
        } else if (look.kind == kindOf<PreparedRichText>()) {
            // The index is read in its own statement before the following value, keeping the order
            // in which they were written.
            const auto& document = m_documents[in.get<std::uint32_t>()];
            item.content = PreparedRichText{document, in.get<double>()};
        } else if (look.kind == kindOf<PreparedPicture>()) {
            const QImage& image = m_images[in.get<std::uint32_t>()];
            item.content = PreparedPicture{image, in.rect()};
        } else if (look.kind == kindOf<PreparedLine>()) {
            // This starts as the rectangle's diagonal and is replaced by the two stored points
            // when the line was not flagged as spanning.
            QLineF line(0, 0, item.rect.width(), item.rect.height());
            if (!(flags & SpansRect)) {
                const QPointF p1 = in.point();
                line = QLineF(p1, in.point());
            }
            item.content = PreparedLine{line, look.color, look.size};
        } else if (look.kind == kindOf<PreparedShape>()) {
            item.content = PreparedShape{look.color, look.size, look.fill};
        } else {
            // Any other kind is a view, the last case addItem writes.
            item.content = m_views[in.get<std::uint32_t>()];
        }
    }
    return items;
}

// Gives back the spare capacity of the buffer and side vectors once the page is complete; adding
// items afterwards makes them grow again.
void PreparedPage::squeeze()
{
    m_bytes.shrink_to_fit();
    m_looks.shrink_to_fit();
    m_documents.shrink_to_fit();
    m_images.shrink_to_fit();
    m_views.shrink_to_fit();
}
