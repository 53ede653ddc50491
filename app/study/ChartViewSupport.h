#pragma once

#include "charts/ChartPanel.h"
#include "core/MAPAStudyObserver.h"
#include "platform/core/DateTime.h"

#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <string>

class QScrollArea;
class TMAPAStudy;

// What the study window's chart views share: their scroll box, the double-click switch of a chart's
// drag mode, the trace line of a command and the period columns of the dots and histograms views.
namespace chartview {

// The periods as the charts number them (complete, awake, asleep, special), as the dots and
// histograms titles name them, in the interface language. afterFeminine: the names follow a feminine
// noun (a pressure, the heart rate), with which the complete period agrees.
std::array<QString, 4> periodNames(bool afterFeminine = false);

// A borderless scroll box filling frame. resizable: its content follows the box's client area
// (and keeps at least the minimum size of its layout); otherwise the view sizes the content itself.
QScrollArea* makeScrollBox(QFrame* frame, const char* name, bool resizable);

// A chart lays out its bitmap and draws only when its size changes, and the sizing in its
// construction comes before its own class exists: a chart that the view's layout happened to leave
// at its first size would stay blank. Shrunk to the smallest chart before it gets a parent (nothing
// is drawn), it lays out and draws when the view gives it its place.
void startSmallest(ChartPanel* chart);

// updateView of a view: redraws every chart made so far.
template <class Charts>
void redrawAll(const Charts& charts)
{
    for (ChartPanel* chart : charts)
        if (chart)
            chart->updateGraphic();
}

// A chart's double click: its axis drags switch between moving and zooming. Any chart kind.
void toggleInteraction(ChartPanel* chart);

// The observer of a chart view. Every chart of a view watches the study itself and redraws on a data
// change and on a new selection, so the view has nothing of its own to do: redrawing the view here
// as well would draw each chart twice per change. It keeps nothing of the frame.
template <class Frame>
class ViewObserver : public IMAPAStudyObserver {
public:
    explicit ViewObserver(Frame*) {}
    void studyChanged(TMAPAStudy*) override {}
    void selectionChanged(TMAPAStudy*) override {}
};

// A selection made on a time-series chart of a view: the view copies the study's selected time and
// tells its listener, if any, with the frame as sender.
void copySelectedTime(const TMAPAStudy* study, TDateTime& selectedTime,
                      const std::function<void(QObject*)>& onSelectTime, QObject* frame);

// A command's trace line, module 1. UTF-8.
void trace(const std::string& text);

// Runs layout whenever the frame or the box's client area changes size: the client area changes
// after the frame, and again when scroll bars come or go.
void whenResized(QFrame* frame, QScrollArea* box, std::function<void()> layout);

// Four plain panels in the scroll box's content, named prefix0 to prefix3, each stacking its charts
// from the top.
std::array<QFrame*, 4> makeColumns(QScrollArea* box, const char* prefix);
// Lays the four columns side by side over the box's client width: each a quarter wide (whole
// pixels), the second one pixel right of the first's end and each later one one pixel right of the
// widths before it, all as high as height. The content takes the client width (the last column
// may lose its last pixel then) and the columns' height, so the box scrolls only vertically.
void layOutColumns(QScrollArea* box, const std::array<QFrame*, 4>& columns, int height);

} // namespace chartview
