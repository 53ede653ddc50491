#pragma once

#include "app/study/ChartViewSupport.h"
#include "core/StudyObserverRegistration.h"

#include <QFrame>
#include <QString>

#include <array>
#include <memory>

class ChartPanel;
class QScrollArea;
class TDispersionGraphic;
class TMAPAStudy;

// The study window's view "dispersion": scatter charts of the pairs systolic-diastolic,
// systolic-heart rate and diastolic-heart rate, one column per period (complete, awake, asleep,
// special). Its texts are fixed: the view is not translated.
class TFrameDots : public QFrame {
    Q_OBJECT
public:
    explicit TFrameDots(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and makes the twelve charts.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    // Redraws the charts.
    void updateView();
    void createPSPDGraphics();
    void createPSFCGraphics();
    void createPDFCGraphics();

    // Handlers.
    void graphicDblClick(ChartPanel* sender);
    // Four columns over the box's width, each as high as the box; each chart a third of that.
    void FrameResize();

    std::array<QFrame*, 4> panels{}; // one column per period
    std::array<QString, 4> periodNames;
    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    // Index pair * 4 + period, pairs PS-PD, PS-FC, PD-FC.
    std::array<TDispersionGraphic*, 12> graphics{};

    QScrollArea* sbSeries;

private:
    void createPair(int pair);
};

// Redraws the view when the study's data change.
class TFrameDotsMAPAStudyObserver final : public chartview::ViewObserver<TFrameDots> {
public:
    using ViewObserver::ViewObserver;
};
