#pragma once

#include "platform/report/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

// The preview of finished pages: pages one under another (or two side by side), zoom by value or by
// mode, page navigation, scrolling and the mouse wheel. Pages are drawn into images once per zoom and
// kept; the report itself is never prepared again here.
class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode {
        Fixed,       // the zoom value as set
        WholePage,   // one whole page in the window
        PageWidth,   // the page's width fills the window
        TwoPages,    // two whole pages side by side
    };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows a report from its first page; zoom and zoom mode stay as they were.
    void setReport(const PreparedReport& report);
    // The report shown, with more pages after those it had (a preparation going on): the page, the
    // zoom and the pictures of the pages already drawn stay.
    void extendReport(const PreparedReport& report);
    const PreparedReport& report() const { return m_report; }

    int pageCount() const { return m_report.pageCount(); }
    // The page shown at the top of the window, from 0.
    int pageIndex() const { return m_pageIndex; }
    // Scrolls to a page; an index out of range goes to the first or the last page.
    void setPageIndex(int index);
    void firstPage() { setPageIndex(0); }
    void priorPage() { setPageIndex(m_pageIndex - 1); }
    void nextPage() { setPageIndex(m_pageIndex + 1); }
    void lastPage() { setPageIndex(pageCount() - 1); }

    // 1 is 100 %: one unit of 1/96 inch a screen pixel.
    double zoom() const { return m_zoom; }
    // A fixed zoom (the mode becomes Fixed); kept between 0.05 and 10.
    void setZoom(double zoom);
    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // The next step of 0.1, 0.25, 0.5, 0.75, 1, 1.5, 2, 3 above or below the zoom; the mode stays.
    void zoomIn();
    void zoomOut();

    // Where a page lies in the window (viewport coordinates).
    QRect pageRect(int index) const;

signals:
    void pageChanged(int index);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyZoom(double zoom);
    void fitZoomToMode();
    void relayout();
    QRect contentRect(int index) const;   // in content coordinates
    const QImage& pageImage(int index);
    void setCurrentPage(int index);

    PreparedReport m_report;
    int m_pageIndex = 0;
    double m_zoom = 1;
    ZoomMode m_mode = ZoomMode::PageWidth;
    QSize m_pageSize;        // pixels at the current zoom
    int m_columns = 1;
    QSize m_contentSize;
    bool m_navigating = false;
    QHash<int, QImage> m_cache;   // page images at the current zoom
};
