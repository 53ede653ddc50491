#include "platform/report/ReportRichText.h"

#include "platform/report/ReferenceDevice.h"
#include "platform/report/ReportUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

ReportRichText::ReportRichText(QString name)
    : ReportObject(std::move(name)), m_document(std::make_unique<QTextDocument>())
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    m_document->setDefaultFont(font);
    // Any edit, formatting included, makes the next print lay the content out again.
    QObject::connect(m_document.get(), &QTextDocument::contentsChanged, m_document.get(),
                     [this] { m_laidOut.reset(); });
}

ReportRichText::~ReportRichText() = default;

std::shared_ptr<const QTextDocument> ReportRichText::laidOut() const
{
    if (m_laidOut && m_laidOutWidth == width())
        return m_laidOut;
    using namespace report_units;
    std::shared_ptr<QTextDocument> copy(m_document->clone());
    copy->setUseDesignMetrics(true);
    copy->documentLayout()->setPaintDevice(reportReferenceDevice());
    copy->setDocumentMargin(0);
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setLeftMargin(kTextGapX);
    root.setRightMargin(kTextGapX);
    root.setTopMargin(kTextGapY);
    root.setBottomMargin(kTextGapY);
    copy->rootFrame()->setFrameFormat(root);
    copy->setTextWidth(width());
    copy->documentLayout()->documentSize();   // lays it out now, not at the first draw
    m_laidOut = copy;
    m_laidOutWidth = width();
    return m_laidOut;
}

std::vector<double> ReportRichText::breakPositions(const QTextDocument& document)
{
    std::vector<std::pair<double, double>> lines;   // top, bottom
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!text)
            continue;
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines.emplace_back(blockTop + line.y(), blockTop + line.y() + line.height());
        }
    }
    std::sort(lines.begin(), lines.end());
    // Lines that overlap (cells side by side) form one cluster; only a cluster's bottom is a clean cut.
    constexpr double eps = 0.01;
    std::vector<double> breaks;
    double clusterBottom = -1;
    for (const auto& [top, bottom] : lines) {
        if (clusterBottom >= 0 && top >= clusterBottom - eps)
            breaks.push_back(clusterBottom);
        clusterBottom = std::max(clusterBottom, bottom);
    }
    if (clusterBottom >= 0)
        breaks.push_back(clusterBottom);
    return breaks;
}
