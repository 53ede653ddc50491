#include "platform/report/ReportRenderer.h"

#include "platform/report/PreparedReport.h"
#include "platform/report/ReferenceDevice.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void fillBox(QPainter& painter, const QRectF& rect, const QColor& fill)
{
    if (fill.isValid())
        painter.fillRect(rect, fill);
}

// Sets a solid pen unless the painter has it already: a page holds thousands of items, and every new
// pen is an allocation.
void usePen(QPainter& painter, const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    const QPen& pen = painter.pen();
    if (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color() == color &&
        pen.widthF() == width && pen.capStyle() == cap && pen.joinStyle() == join && !pen.isCosmetic())
        return;
    painter.setPen(QPen(QBrush(color), width, Qt::SolidLine, cap, join));
}

void drawFrame(QPainter& painter, const PreparedItem& item)
{
    const ReportFrame& frame = item.frame;
    if (frame.sides == ReportFrame::None || frame.width <= 0)
        return;
    usePen(painter, frame.color, frame.width, Qt::SquareCap, Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    if (frame.sides == ReportFrame::All) {
        painter.drawRect(item.rect);
        return;
    }
    for (const QLineF& line : frame.lines(item.rect))
        painter.drawLine(line);
}

// The view of an item, built again from its persisted text the first time it is drawn. A class that is
// not registered draws the base placeholder, so the gap shows on the page.
ReportView& viewOf(const PreparedItem& item, const PreparedView& content)
{
    std::shared_ptr<ReportView>& rebuilt = content.rebuilt();
    if (!rebuilt) {
        std::shared_ptr<ReportView> view = ReportViewRegistry::create(content.className());
        if (!view)
            view = std::make_shared<ReportView>(content.className());
        view->setName(item.name);
        view->setBounds(item.rect);
        view->setPersistedText(content.sharedText());
        rebuilt = std::move(view);
    }
    return *rebuilt;
}

void drawView(QPainter& painter, const PreparedItem& item, const PreparedView& content,
              const ReportRenderer::Target& target)
{
    ReportView& view = viewOf(item, content);
    painter.save();
    if (target.paper) {
        const QRect rect = item.rect.toAlignedRect();
        if (!rect.isEmpty()) {
            // A picture a view composes (the trend zones) stays exact: line art, no JPEG. Hatches
            // follow the reference's pixels as the pens do, not the device's.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
            view.draw(painter, {rect, 1, target.printing});
        }
    } else {
        // Views draw in device pixels of the target.
        const QRect device = painter.worldTransform().mapRect(item.rect).toAlignedRect();
        const double scaleY = painter.worldTransform().m22();
        painter.resetTransform();
        if (!device.isEmpty())
            view.draw(painter, {device, scaleY, target.printing});
    }
    painter.restore();
}

struct ItemPainter {
    QPainter& painter;
    const PreparedItem& item;
    const ReportRenderer::Target& target;

    void operator()(const PreparedText& text) const
    {
        fillBox(painter, item.rect, text.fill);
        // Each line shaped once for the measure and the drawing.
        std::vector<std::shared_ptr<const QTextLayout>> laidOut;
        laidOut.reserve(text.lines.size());
        for (const PreparedTextLine& line : text.lines)
            laidOut.push_back(reportLineLayout(line.text, text.font));
        // A clip only where a line reaches out of the box: each one costs the PDF a path.
        const QRectF box(QPointF(0, 0), item.rect.size());
        bool inside = true;
        for (size_t i = 0; i < text.lines.size(); ++i) {
            const QTextLine first = laidOut[i]->lineAt(0);
            inside = inside && box.contains(QRectF(text.lines[i].origin, QSizeF(first.naturalTextWidth(), first.height())));
        }
        const bool clip = text.clipped && !inside;
        if (clip) {
            painter.save();
            painter.setClipRect(item.rect, Qt::IntersectClip);
        }
        // Text takes only the pen's colour; the rest is the rules' pen, so that a page of text between
        // rules does not switch the PDF's pen at every item.
        usePen(painter, text.color, 1, Qt::FlatCap, Qt::BevelJoin);
        for (size_t i = 0; i < text.lines.size(); ++i)
            if (!text.lines[i].text.isEmpty())
                laidOut[i]->draw(&painter, item.rect.topLeft() + text.lines[i].origin);
        if (clip)
            painter.restore();
    }
    void operator()(const PreparedRichText& rich) const
    {
        painter.save();
        painter.setClipRect(item.rect, Qt::IntersectClip);
        painter.translate(item.rect.left(), item.rect.top() - rich.top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        // Lines that only touch the slice belong to the neighbouring slice: not drawn here at all, so
        // that a PDF's text holds each line once.
        constexpr double inset = 0.05;
        context.clip = QRectF(0, rich.top + inset, item.rect.width(), item.rect.height() - 2 * inset);
        rich.document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    void operator()(const PreparedPicture& picture) const
    {
        if (picture.image.isNull())
            return;
        painter.drawImage(picture.imageRect.translated(item.rect.topLeft()), picture.image);
    }
    void operator()(const PreparedLine& line) const
    {
        if (line.width <= 0)
            return;
        usePen(painter, line.color, line.width, Qt::FlatCap, Qt::BevelJoin);
        painter.drawLine(line.line.translated(item.rect.topLeft()));
    }
    void operator()(const PreparedShape& shape) const
    {
        painter.setPen(shape.width > 0 ? QPen(shape.color, shape.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                                       : QPen(Qt::NoPen));
        painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(item.rect);
    }
    void operator()(const PreparedView& view) const { drawView(painter, item, view, target); }
};

} // namespace

void ReportRenderer::renderPage(QPainter& painter, const PreparedPage& page, const Target& target)
{
    const ReportLineLayoutScope sameTextsOnce;
    painter.save();
    painter.translate(target.origin);
    painter.scale(target.scale, target.scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PreparedItem& item : page.items()) {
        // The painter's state is saved only around what narrows the clip or moves the painter: on a
        // PDF every save and restore writes the graphics state out again.
        const bool cut = !item.clip.isNull();
        if (cut) {
            painter.save();
            painter.setClipRect(item.clip, Qt::IntersectClip);
        }
        std::visit(ItemPainter{painter, item, target}, item.content);
        // The frame lies over the content, and a cut object shows only the frame of its part.
        drawFrame(painter, item);
        if (cut)
            painter.restore();
    }
    painter.restore();
}

bool ReportRenderer::renderPages(QPagedPaintDevice& device, int resolution, const PreparedReport& report,
                                 const std::vector<int>& pages, Target target)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const ReportLineLayoutScope sameTextsOnce;
    target.scale = resolution / report_units::kPerInch;
    target.origin = QPointF(0, 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        renderPage(painter, report.page(pages[i]), target);
    }
    return painter.end();
}
