#pragma once

#include "app/study/ChartViewSupport.h"
#include "core/StudyObserverRegistration.h"

#include <QFrame>
#include <QString>

#include <array>
#include <memory>

class ChartPanel;
class QScrollArea;
class THistoGraphic;
class TMAPAStudy;

// The study window's view "histograms": the distribution of each channel (systolic, diastolic,
// heart rate, mean pressure, pulse pressure, double product) from the top, one column per period
// (complete, awake, asleep, special). Its texts are fixed: the view is not translated.
class TFrameHistograms : public QFrame {
    Q_OBJECT
public:
    explicit TFrameHistograms(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and makes the 24 charts.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    // Redraws the charts.
    void updateView();
    void createHistogramsPS();
    void createHistogramsPD();
    void createHistogramsFC();
    void createHistogramsPAM();
    void createHistogramsPP();
    void createHistogramsDP();

    // Handlers.
    void graphicDblClick(ChartPanel* sender);
    // Four columns over the box's width, as high as their six charts, scrolled vertically.
    void FrameResize();

    std::array<QFrame*, 4> panels{}; // one column per period
    std::array<QString, 4> periodNames;
    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    // Index channel * 4 + period, channels PS, PD, FC, PAM, PP, DP.
    std::array<THistoGraphic*, 24> graphics{};

    QScrollArea* sbSeries;

private:
    void createChannel(int channel);
    // The awake and asleep charts of a channel mark the study's current limits.
    void setLimitMarkers(int channel);
};

// Redraws the view when the study's data change.
class TFrameHistogramsMAPAStudyObserver final : public chartview::ViewObserver<TFrameHistograms> {
public:
    using ViewObserver::ViewObserver;
};
