#include "platform/report/ReportPreview.h"

#include "platform/report/ReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int gap = 10;            // pixels around and between pages
constexpr int cachedPages = 12;    // images kept at one zoom
constexpr std::array<double, 8> zoomSteps{0.1, 0.25, 0.5, 0.75, 1, 1.5, 2, 3};

} // namespace

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    relayout();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(const PreparedReport& report)
{
    m_report = report;
    m_cache.clear();
    fitZoomToMode();
    relayout();
    m_pageIndex = -1;
    setPageIndex(0);
    viewport()->update();
}

void ReportPreview::extendReport(const PreparedReport& report)
{
    const bool wasEmpty = m_report.isEmpty();
    m_report = report;
    if (wasEmpty) {
        fitZoomToMode();
        m_pageIndex = -1;
    }
    relayout();
    if (wasEmpty)
        setPageIndex(0);
    viewport()->update();
}

void ReportPreview::setPageIndex(int index)
{
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    m_navigating = true;
    verticalScrollBar()->setValue(contentRect(index).top() - gap);
    m_navigating = false;
    setCurrentPage(index);
}

void ReportPreview::setCurrentPage(int index)
{
    if (index == m_pageIndex)
        return;
    m_pageIndex = index;
    emit pageChanged(index);
}

void ReportPreview::setZoom(double zoom)
{
    m_mode = ZoomMode::Fixed;
    applyZoom(zoom);
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    fitZoomToMode();
    relayout();
    setPageIndex(m_pageIndex);
    viewport()->update();
}

void ReportPreview::zoomIn()
{
    for (double step : zoomSteps)
        if (step > m_zoom + 1e-9) {
            applyZoom(step);
            return;
        }
}

void ReportPreview::zoomOut()
{
    for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it)
        if (*it < m_zoom - 1e-9) {
            applyZoom(*it);
            return;
        }
}

void ReportPreview::applyZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.05, 10.0);
    if (zoom != m_zoom) {
        m_zoom = zoom;
        m_cache.clear();
        emit zoomChanged(zoom);
    }
    relayout();
    setPageIndex(m_pageIndex);
    viewport()->update();
}

void ReportPreview::fitZoomToMode()
{
    if (m_mode == ZoomMode::Fixed || m_report.isEmpty())
        return;
    const QSizeF page = m_report.page(0).size;
    const QSize room = viewport()->size();
    double zoom = m_zoom;
    switch (m_mode) {
    case ZoomMode::WholePage:
        zoom = std::min((room.width() - 2.0 * gap) / page.width(), (room.height() - 2.0 * gap) / page.height());
        break;
    case ZoomMode::PageWidth:
        zoom = (room.width() - 2.0 * gap) / page.width();
        break;
    case ZoomMode::TwoPages:
        zoom = std::min((room.width() - 3.0 * gap) / (2 * page.width()), (room.height() - 2.0 * gap) / page.height());
        break;
    case ZoomMode::Fixed:
        break;
    }
    zoom = std::clamp(zoom, 0.05, 10.0);
    if (zoom != m_zoom) {
        m_zoom = zoom;
        m_cache.clear();
        emit zoomChanged(zoom);
    }
}

void ReportPreview::relayout()
{
    m_columns = m_mode == ZoomMode::TwoPages ? 2 : 1;
    const QSizeF page = m_report.isEmpty() ? QSizeF() : m_report.page(0).size;
    m_pageSize = QSize(int(std::lround(page.width() * m_zoom)), int(std::lround(page.height() * m_zoom)));
    const int rows = (pageCount() + m_columns - 1) / m_columns;
    m_contentSize = QSize(m_columns * (m_pageSize.width() + gap) + gap, rows * (m_pageSize.height() + gap) + gap);
    const QSize room = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, m_contentSize.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentSize.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
}

QRect ReportPreview::contentRect(int index) const
{
    const int row = index / m_columns;
    const int column = index % m_columns;
    // Centred when the window is wider than the pages.
    const int margin = std::max(0, (viewport()->width() - m_contentSize.width()) / 2);
    return QRect(margin + gap + column * (m_pageSize.width() + gap), gap + row * (m_pageSize.height() + gap),
                 m_pageSize.width(), m_pageSize.height());
}

QRect ReportPreview::pageRect(int index) const
{
    return contentRect(index).translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

const QImage& ReportPreview::pageImage(int index)
{
    auto it = m_cache.find(index);
    if (it != m_cache.end())
        return *it;
    if (m_cache.size() >= cachedPages) {
        // Forget the page farthest from this one.
        int farthest = m_cache.begin().key();
        for (auto c = m_cache.begin(); c != m_cache.end(); ++c)
            if (std::abs(c.key() - index) > std::abs(farthest - index))
                farthest = c.key();
        m_cache.remove(farthest);
    }
    const qreal ratio = devicePixelRatioF();
    QImage image(m_pageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ReportRenderer::Target target;
        target.scale = m_zoom * ratio;
        ReportRenderer::renderPage(painter, m_report.page(index), target);
    }
    image.setDevicePixelRatio(ratio);
    return *m_cache.insert(index, image);
}

void ReportPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect visible = event->rect();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect rect = pageRect(i);
        if (!rect.intersects(visible))
            continue;
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));   // a shadow under the paper
        painter.drawImage(rect.topLeft(), pageImage(i));
        painter.setPen(Qt::gray);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitZoomToMode();
    relayout();
    setPageIndex(m_pageIndex);
}

void ReportPreview::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    if (m_navigating || pageCount() == 0)
        return;
    // The page at the top of the window, counted from its row's gap.
    const int rowHeight = m_pageSize.height() + gap;
    const int row = rowHeight > 0 ? verticalScrollBar()->value() / rowHeight : 0;
    setCurrentPage(std::clamp(row * m_columns, 0, pageCount() - 1));
}
