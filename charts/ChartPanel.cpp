#include "charts/ChartPanel.h"

#include "core/MAPAStudy.h"
#include "platform/draw/Canvas.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

// ---- paint box ----------------------------------------------------------------------------------

class ChartPanel::PaintBox : public QWidget {
public:
    explicit PaintBox(ChartPanel* panel) : QWidget(panel), m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A picture gone old since its last drawing is drawn before it is shown.
        if (m_panel->m_stale && m_panel->parentWidget()) {
            m_panel->m_stale = false;
            m_panel->draw();
        }
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_panel->m_bitmap);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_panel->paintBoxMouseDown(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_panel->paintBoxMouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        const bool click = event->button() == Qt::LeftButton && rect().contains(at) && !m_afterDoubleClick;
        m_afterDoubleClick = false;
        m_panel->paintBoxMouseUp(event->button(), at);
        if (click)
            m_panel->paintBoxClick(at);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt follows a double click with one more release; that one is no click.
        m_afterDoubleClick = true;
        m_panel->paintBoxMouseDown(event->button(), event->position().toPoint());
        if (event->button() == Qt::LeftButton && m_panel->onDblClick)
            m_panel->onDblClick(m_panel);
    }

private:
    ChartPanel* m_panel;
    bool m_afterDoubleClick = false;
};

namespace {
constexpr int TitleLeft = 5;
constexpr int TitleTop = 2;
} // namespace

// ---- panel --------------------------------------------------------------------------------------

ChartPanel::ChartPanel(QSize paintBoxSize, QSize panelSize) : QFrame(nullptr)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(BevelWidth);
    setAutoFillBackground(true);
    // Keys reach the chart once it was clicked.
    setFocusPolicy(Qt::ClickFocus);
    m_paintBox = new PaintBox(this);
    m_paintBox->setGeometry(Edge + 2, 20, paintBoxSize.width(), paintBoxSize.height());
    m_bitmap = newBitmap(paintBoxSize.width(), paintBoxSize.height());
    setBounds(0, 0, panelSize.width(), panelSize.height());
}

ChartPanel::~ChartPanel() = default;

QWidget* ChartPanel::paintBox() const
{
    return m_paintBox;
}

void ChartPanel::setBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    applySize(width, height);
    // A size given on purpose shows at once.
    if (m_stale)
        updateGraphic();
}

void ChartPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    applySize(width(), height());
}

void ChartPanel::applySize(int width, int height)
{
    const int w = std::max(width, 50);
    const int h = std::max(height, 50);
    m_paintBox->resize(w - (2 * Edge + 4), h - 25);
    const QSize box = m_paintBox->size();
    if (m_bitmap.size() == box)
        return;
    m_bitmap = newBitmap(box.width(), box.height());
    layoutBitmap(box.width(), box.height());
    m_laidOut = true;
    // A layout may resize a chart several times before it is seen (a scroll bar that comes, a
    // splitter that settles): the picture is drawn once, for the size it ends with.
    m_stale = true;
    drawSoon();
}

void ChartPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (!m_laidOut) {
        layoutBitmap(m_bitmap.width(), m_bitmap.height());
        m_laidOut = true;
    }
    if (m_stale)
        drawSoon();
}

void ChartPanel::drawSoon()
{
    if (m_drawPosted || !isVisible())
        return;
    m_drawPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_drawPosted = false;
            if (m_stale)
                updateGraphic();
        },
        Qt::QueuedConnection);
}

void ChartPanel::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

QString ChartPanel::shownTitle() const
{
    // The chart's width is set by its view, and the period or channel a title names is at its end.
    const QFontMetrics metrics(TFont().toQFont(this), this);
    return metrics.elidedText(m_title, Qt::ElideMiddle, width() - Edge - TitleLeft);
}

void ChartPanel::updateGraphic()
{
    // A chart out of sight (its view in the background) only notes that its picture is old, and
    // draws when it is shown: a study change or a selection moved costs only the charts in view.
    if (!parentWidget() || m_bitmap.isNull() || !isVisible()) {
        m_stale = true;
        return;
    }
    drawNow();
}

void ChartPanel::drawNow()
{
    if (m_bitmap.isNull())
        return;
    m_stale = false;
    ++m_drawCount;
    draw();
    m_paintBox->update();
}

bool ChartPanel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFrame::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (help->pos().y() < m_paintBox->y() && shownTitle() != m_title) {
        QToolTip::showText(help->globalPos(), m_title, this);
        return true;
    }
    return QFrame::event(event);
}

void ChartPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    TCanvas canvas(painter, DeviceKind::Screen);
    canvas.brush.style = BrushStyle::Clear;
    canvas.textOut(TitleLeft, TitleTop, shownTitle());
}

int ChartPanel::virtualKeyOf(const QKeyEvent& event)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    // The same physical keys on layouts that put "=" and "_" on them.
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: return 0;
    }
}

void ChartPanel::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (const int key = virtualKeyOf(*event))
        keyDown(key);
}

void ChartPanel::layoutBitmap(int, int) {}
void ChartPanel::paintBoxClick(QPoint) {}
void ChartPanel::paintBoxMouseDown(Qt::MouseButton, QPoint) {}
void ChartPanel::paintBoxMouseMove(QPoint) {}
void ChartPanel::paintBoxMouseUp(Qt::MouseButton, QPoint) {}
void ChartPanel::keyDown(int) {}

// ---- observer -----------------------------------------------------------------------------------

namespace {

// Redraws its chart, which owns it and removes it from the study before it goes.
class ChartStudyObserver final : public IMAPAStudyObserver {
public:
    ChartStudyObserver(ChartPanel* chart, bool redrawOnSelection) : m_chart(chart), m_redrawOnSelection(redrawOnSelection)
    {
    }
    void studyChanged(TMAPAStudy*) override { m_chart->updateGraphic(); }
    void selectionChanged(TMAPAStudy*) override
    {
        if (m_redrawOnSelection)
            m_chart->updateGraphic();
    }

private:
    ChartPanel* m_chart;
    bool m_redrawOnSelection;
};

} // namespace

void ChartPanel::observeStudy(TMAPAStudy& study, bool redrawOnSelection)
{
    m_studyObservers.push_back(std::make_unique<StudyObserverRegistration>(
        study, std::make_unique<ChartStudyObserver>(this, redrawOnSelection)));
}
