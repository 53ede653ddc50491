#pragma once

#include "core/StudyObserverRegistration.h"

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class TMAPAStudy;

// The base of the on-screen charts: a raised panel holding a paint box on which an offscreen bitmap
// is shown. A chart in sight draws its whole picture into the bitmap at each change (draw) and
// painting only copies it, so the chart never flickers and the picture stays exact to the pixel. A
// chart out of sight (its view hidden) only marks its picture old and draws it when it is shown.
//
// Size rule: whatever bounds the panel gets (at least 50 x 50 count), the paint box keeps its left and
// top and takes the width less the bevel and margins and the height less 25. Only when that changes
// the paint box's size does the bitmap take the new size, layoutBitmap run and the chart redraw: at
// once for setBounds, and for the resizes of a layout once they are done, so that a layout settling
// in steps draws the chart once. Any other resize lays out and redraws nothing.
class ChartPanel : public QFrame {
    Q_OBJECT
public:
    // Class-library virtual key numbers of the keys the charts act on.
    static constexpr int VK_ADD = 0x6B;       // keypad plus
    static constexpr int VK_SUBTRACT = 0x6D;  // keypad minus
    static constexpr int VK_OEM_PLUS = 0xBB;  // main keyboard plus
    static constexpr int VK_OEM_MINUS = 0xBD; // main keyboard minus

    // The panel's bevel: one raised bevel of one pixel, no border.
    static constexpr int BevelWidth = 1;
    static constexpr int BorderWidth = 0;
    static constexpr int Edge = 2 * BevelWidth + BorderWidth;

    // The paint box is made at (Edge + 2, 20) with paintBoxSize, the bitmap with the same size, and
    // then the panel gets the bounds (0, 0) and panelSize. A chart has no parent until its view gives
    // it one, and draws nothing before.
    ChartPanel(QSize paintBoxSize, QSize panelSize);
    ~ChartPanel() override;

    // The class library's SetBounds: moves and resizes the panel and applies the size rule at once,
    // also while the panel is hidden (which then draws when shown).
    void setBounds(int left, int top, int width, int height);

    const QString& title() const { return m_title; }
    // Repaints the panel only when the title changes.
    void setTitle(const QString& title);
    // The title as the panel writes it: whole when it fits beside the right bevel, otherwise
    // shortened in the middle with an ellipsis, so that its start and its end both stay in sight.
    QString shownTitle() const;

    QWidget* paintBox() const;
    QImage& bitmap() { return m_bitmap; }
    const QImage& bitmap() const { return m_bitmap; }

    // In sight (with a parent, shown): draw() into the bitmap, then show the bitmap on the paint box.
    // Out of sight the picture is only marked old and drawn when the chart is shown.
    void updateGraphic();
    // draw() into the bitmap now, in sight or not: the picture of a hidden chart, when one is wanted.
    void drawNow();
    // How many times the picture was drawn: one change of the study draws a chart in sight once.
    int drawCount() const { return m_drawCount; }

    // The panel's double-click handler, called with this panel for a double click on the paint box.
    std::function<void(ChartPanel*)> onDblClick;

    // Registers an observer of study that redraws the chart on every data change and, with
    // redrawOnSelection, on every new selected reading. The chart owns it and removes it from the study
    // when it goes; each call registers one more.
    void observeStudy(TMAPAStudy& study, bool redrawOnSelection);

    // The class library's virtual key number of a key event; 0 for the keys the charts do not know.
    static int virtualKeyOf(const QKeyEvent& event);

protected:
    // Draws the whole picture into bitmap(). Called by updateGraphic only.
    virtual void draw() = 0;
    // The bitmap has just taken a new size: lay out the chart's rectangles for it.
    virtual void layoutBitmap(int width, int height);
    // A click on the paint box (paint-box coordinates). Not called for the second click of a double click.
    virtual void paintBoxClick(QPoint position);
    virtual void paintBoxMouseDown(Qt::MouseButton button, QPoint position);
    virtual void paintBoxMouseMove(QPoint position);
    virtual void paintBoxMouseUp(Qt::MouseButton button, QPoint position);
    // A key pressed while the chart has the focus, as a class-library virtual key. No key is passed on.
    virtual void keyDown(int virtualKey);

    // A title shortened to fit shows whole as the tip of the title's strip.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PaintBox;
    friend class PaintBox;
    void applySize(int width, int height);
    // Draws a stale picture when the events at hand are done, if the chart is in sight.
    void drawSoon();

    PaintBox* m_paintBox;
    QImage m_bitmap;
    QString m_title;
    // The construction's sizing runs before the chart's own class exists, so its first bitmap was
    // never laid out; that is made good when the chart is shown, whatever size its view gives it.
    bool m_laidOut = false;
    // The bitmap does not show the latest change: never drawn, redrawn out of sight, or resized.
    bool m_stale = true;
    // A draw of the stale picture waits in the event queue.
    bool m_drawPosted = false;
    int m_drawCount = 0;
    std::vector<std::unique_ptr<StudyObserverRegistration>> m_studyObservers;
};
