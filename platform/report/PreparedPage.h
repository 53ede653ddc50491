#pragma once

#include "platform/report/ReportFrame.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QTextDocument;
class ReportView;

// Finished pages: what preparation leaves for the preview, the printer and the PDF. Everything is in
// units of 1/96 inch on the page, already broken into lines and pages against the reference device;
// drawing never lays anything out again and never changes these values.

// One line of a memo: its text and the top left corner of its line box, relative to the item. Drawing
// shapes the line as preparation measured it (reportLineLayout), which gives the same glyphs.
struct PreparedTextLine {
    QString text;
    QPointF origin;
};

struct PreparedText {
    QFont font;              // point size as designed; resolved against the reference device
    QColor color;
    QColor fill;             // invalid: transparent
    double lineHeight = 0;
    bool clipped = true;     // cut at the item's edges
    std::vector<PreparedTextLine> lines;

    PreparedText() = default;
    PreparedText(const PreparedText&) = default;
    PreparedText& operator=(const PreparedText&) = default;
    // QFont's move is not declared noexcept: without these, a growing page would copy its items.
    PreparedText(PreparedText&&) noexcept = default;
    PreparedText& operator=(PreparedText&&) noexcept = default;
};

// A horizontal slice of a laid-out rich text: the document part from y = top, as high as the item.
struct PreparedRichText {
    std::shared_ptr<const QTextDocument> document;
    double top = 0;
};

struct PreparedPicture {
    QImage image;
    QRectF imageRect;        // where the image goes, relative to the item
};

struct PreparedLine {
    QLineF line;             // relative to the item
    QColor color;
    double width = 1;
};

struct PreparedShape {
    QColor color;            // outline
    double width = 1;
    QColor fill;             // invalid: transparent
};

// A custom view: the class to build again and its persisted text. Copies share the text and the view
// built again from it, so the text is parsed once however often, and from whichever copy, the page is
// drawn.
class PreparedView {
public:
    PreparedView(QString className, std::shared_ptr<const std::string> persistedText);

    const QString& className() const { return m_data->className; }
    const std::string& persistedText() const { return *m_data->persistedText; }
    const std::shared_ptr<const std::string>& sharedText() const { return m_data->persistedText; }
    // The view built from the text, kept by whoever draws it first; null until then.
    std::shared_ptr<ReportView>& rebuilt() const { return m_data->rebuilt; }

private:
    struct Data {
        QString className;
        std::shared_ptr<const std::string> persistedText;   // never null
        std::shared_ptr<ReportView> rebuilt;
    };
    std::shared_ptr<Data> m_data;
};

struct PreparedItem {
    QString name;            // the template object it comes from
    QRectF rect;
    ReportFrame frame;
    QRectF clip;             // null, or the part of rect that shows (an object cut at the page's end)
    std::variant<PreparedText, PreparedRichText, PreparedPicture, PreparedLine, PreparedShape, PreparedView>
        content;
};

// One finished page. A long report holds hundreds of pages of table rows, so a page keeps its items
// packed: what items share (name, frame, font, colours) once a page, the rest (rectangles, line origins
// and texts) in one block of bytes, and the documents, pictures and views beside it, shared rather than
// copied. A page of a thousand items is then a few blocks, quick to free. items() unpacks the items as
// they were added.
class PreparedPage {
public:
    PreparedPage();
    ~PreparedPage();
    PreparedPage(const PreparedPage&);
    PreparedPage& operator=(const PreparedPage&);
    PreparedPage(PreparedPage&&) noexcept;
    PreparedPage& operator=(PreparedPage&&) noexcept;

    int templatePage = 0;    // index in the template (0 is the data page)
    QString templatePageName;
    QSizeF size;

    void addItem(const PreparedItem& item);
    // The items in the order they were added.
    std::vector<PreparedItem> items() const;
    int itemCount() const { return m_itemCount; }
    bool isEmpty() const { return m_itemCount == 0; }
    // Gives back the room kept for more items: called once the page is finished.
    void squeeze();

private:
    struct Look;
    int lookOf(const PreparedItem& item);

    std::vector<Look> m_looks;
    std::vector<std::byte> m_bytes;
    std::vector<std::shared_ptr<const QTextDocument>> m_documents;
    std::vector<QImage> m_images;
    std::vector<PreparedView> m_views;
    int m_itemCount = 0;
    int m_lastLook = -1;     // items come in the same order row after row: the next look is tried first
};
