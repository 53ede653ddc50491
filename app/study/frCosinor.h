#pragma once

#include "app/study/ChartViewSupport.h"
#include "core/StudyObserverRegistration.h"
#include "platform/core/DateTime.h"

#include <QFrame>

#include <functional>
#include <memory>

class ChartPanel;
class QScrollArea;
class TCosinorGraphic;
class TMAPAStudy;
class TSeriesGraphic;

// The study window's view "cosinor": the pressures and heart rate with their limit lines and fitted
// cosinor curves, and at the right the dial of the circadian rhythm with its result tables.
class TFrameCosinor : public QFrame {
    Q_OBJECT
public:
    explicit TFrameCosinor(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and makes the two charts.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    // Redraws the series chart, then the dial.
    void updateView();
    void createSeriesGraphic();
    void createCosinorGraphic();

    // Handlers of the series chart.
    void graphicDblClick(ChartPanel* sender);
    void graphicSelectTime(TSeriesGraphic* sender);

    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    TSeriesGraphic* seriesGraphic = nullptr;
    TCosinorGraphic* cosinorGraphic = nullptr;
    // Told, with this frame, after a selection made on the series chart.
    std::function<void(QObject* sender)> OnSelectTime;
    TDateTime selectedTime = 0;

    QScrollArea* sbSeries;
};

// Redraws the view when the study's data change.
class TFrameCosinorMAPAStudyObserver final : public chartview::ViewObserver<TFrameCosinor> {
public:
    using ViewObserver::ViewObserver;
};
