#include "platform/report/ReferenceDevice.h"

#include <QImage>

QPaintDevice* reportReferenceDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 96 dpi in dots per metre (the metric rounds it back to exactly 96).
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}
