#include "platform/report/ReportMemo.h"

#include "platform/report/ReferenceDevice.h"
#include "platform/report/ReportUnits.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

ReportMemo::ReportMemo(QString name) : ReportObject(std::move(name))
{
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSizeF(10);
}


ReportMemo::Layout ReportMemo::layout(const QString& resolvedText) const
{
    using namespace report_units;
    Layout result;
    QPaintDevice* device = reportReferenceDevice();
    result.lineHeight = QFontMetricsF(m_font, device).lineSpacing();
    const double available = std::max(0.0, width() - 2 * kTextGapX);
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;

    QTextOption option;
    option.setWrapMode(m_wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);

    QString text = resolvedText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    double y = kTextGapY;
    // Each line is laid out as it will be drawn; its width places it.
    const auto addLine = [&](const QString& lineText, std::shared_ptr<const QTextLayout> laidOut) {
        double x = kTextGapX;
        if (horizontal & (Qt::AlignRight | Qt::AlignHCenter)) {
            if (!laidOut)
                laidOut = reportLineLayout(lineText, m_font);
            const double free = available - laidOut->lineAt(0).naturalTextWidth();
            x += (horizontal & Qt::AlignRight) ? free : free / 2;
        }
        result.lines.push_back({lineText, QPointF(x, y)});
        y += result.lineHeight;
    };
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            addLine(QString(), nullptr);
            continue;
        }
        // Most texts are one line that fits: measured without the wrapping layout.
        if (!paragraph.back().isSpace()) {
            std::shared_ptr<const QTextLayout> whole;
            if (m_wordWrap)
                whole = reportLineLayout(paragraph, m_font);
            if (!m_wordWrap || whole->lineAt(0).naturalTextWidth() < available) {
                addLine(paragraph, std::move(whole));
                continue;
            }
        }
        QTextLayout layout(paragraph, m_font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<int, int>> spans;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            spans.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        for (const auto& [start, length] : spans) {
            QString lineText = paragraph.mid(start, length);
            // A wrapped line keeps the blank it broke at; it must not push a right-aligned line left.
            while (!lineText.isEmpty() && lineText.back().isSpace())
                lineText.chop(1);
            addLine(lineText, nullptr);
        }
    }
    result.height = y + kTextGapY;
    return result;
}

void ReportMemo::alignVertically(Layout& layout, double boxHeight) const
{
    const Qt::Alignment vertical = m_alignment & Qt::AlignVertical_Mask;
    if (!(vertical & (Qt::AlignBottom | Qt::AlignVCenter)))
        return;
    const double free = boxHeight - layout.height;
    const double shift = (vertical & Qt::AlignBottom) ? free : free / 2;
    for (PreparedTextLine& line : layout.lines)
        line.origin.ry() += shift;
}
