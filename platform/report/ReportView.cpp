/*
 * Holds a view's persisted text as a shared immutable string, replaced by setPersistedText or
 * capture, with a flag that marks it unparsed. draw calls restoreState on that text once before
 * painting, then wraps the subclass's paintView in a painter save and restore with a clip to the
 * view's rectangle. The base paintView draws a placeholder.
 */
#include "platform/report/ReportView.h"

#include <QPainter>

ReportView::ReportView(QString className, QString name)
    : ReportObject(std::move(name)), m_className(std::move(className)), m_persisted(std::make_shared<const std::string>())
{
}

void ReportView::setPersistedText(std::string text)
{
    setPersistedText(std::make_shared<const std::string>(std::move(text)));
}

void ReportView::setPersistedText(std::shared_ptr<const std::string> text)
{
    // A null pointer becomes an empty string, so persistedText() can dereference m_persisted
    // without a check.
    m_persisted = text ? std::move(text) : std::make_shared<const std::string>();
    m_empty = true;
}

const std::string& ReportView::capture()
{
    m_persisted = std::make_shared<const std::string>(persistState());
    return *m_persisted;
}

void ReportView::draw(QPainter& painter, const DrawContext& context)
{
    if (m_empty) {
        restoreState();
        m_empty = false;
    }
    painter.save();
    // With a clip already set, intersecting keeps the view inside the caller's clip; with none,
    // the rectangle becomes the clip.
    painter.setClipRect(context.rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paintView(painter, context);
    painter.restore();
}

void ReportView::paintView(QPainter& painter, const DrawContext& context)
{
    const QRect& r = context.rect;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::red));
    painter.drawRect(r.x(), r.y(), r.width(), r.height());
    painter.drawLine(r.topLeft(), QPoint(r.x() + r.width(), r.y() + r.height()));
}
