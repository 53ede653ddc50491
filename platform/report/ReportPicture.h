#pragma once

#include "platform/report/ReportObject.h"

#include <QImage>

// A picture box. The picture is fitted into the box (keeping its proportions when asked) and placed
// against the edges the alignment names, centred by default.
class ReportPicture : public ReportObject {
public:
    explicit ReportPicture(QString name) : ReportObject(std::move(name)) {}
    Kind kind() const override { return Kind::Picture; }

    // Loads any picture format Qt reads. False when the file is missing, unreadable or not a picture;
    // the box is then left empty.
    bool loadFromFile(const QString& path);
    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }

    bool keepsAspect() const { return m_keepAspect; }
    void setKeepsAspect(bool on) { m_keepAspect = on; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    // Where the picture goes inside a box of the given size (relative to the box).
    QRectF imageRect(const QSizeF& box) const;

private:
    QImage m_image;
    bool m_keepAspect = true;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
