#include "platform/report/ReportView.h"

#include <QPainter>

ReportView::ReportView(QString className, QString name)
    : ReportObject(std::move(name)), m_className(std::move(className))
{
}

void ReportView::setPersistedText(std::string text)
{
    m_persisted = std::move(text);
    m_empty = true;
}

const std::string& ReportView::capture()
{
    m_persisted = persistState();
    return m_persisted;
}

void ReportView::draw(QPainter& painter, const DrawContext& context)
{
    if (m_empty) {
        restoreState();
        m_empty = false;
    }
    painter.save();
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
