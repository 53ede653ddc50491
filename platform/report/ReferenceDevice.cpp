#include "platform/report/ReferenceDevice.h"

#include <QImage>
#include <QTextLayout>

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

std::unique_ptr<QTextLayout> reportLineLayout(const QString& text, const QFont& font)
{
    auto layout = std::make_unique<QTextLayout>(text, font, reportReferenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}
