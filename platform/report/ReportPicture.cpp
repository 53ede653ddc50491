#include "platform/report/ReportPicture.h"

#include <QImageReader>

bool ReportPicture::loadFromFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    m_image = reader.read();
    return !m_image.isNull();
}

QRectF ReportPicture::imageRect(const QSizeF& box) const
{
    if (m_image.isNull() || !m_keepAspect)
        return QRectF(QPointF(0, 0), box);
    QSizeF size = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
    double x = (box.width() - size.width()) / 2;
    double y = (box.height() - size.height()) / 2;
    if (m_alignment & Qt::AlignLeft)
        x = 0;
    else if (m_alignment & Qt::AlignRight)
        x = box.width() - size.width();
    if (m_alignment & Qt::AlignTop)
        y = 0;
    else if (m_alignment & Qt::AlignBottom)
        y = box.height() - size.height();
    return QRectF(QPointF(x, y), size);
}
