#pragma once

#include "app/study/ChartViewSupport.h"
#include "core/StudyObserverRegistration.h"
#include "platform/core/DateTime.h"

#include <QFrame>

#include <array>
#include <functional>
#include <memory>

class ChartPanel;
class QScrollArea;
class TMAPAStudy;
class TSeriesGraphic;

// The study window's view "curves": one time-series chart per channel, stacked and scrolled.
class TFrameCurves : public QFrame {
    Q_OBJECT
public:
    explicit TFrameCurves(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and makes the six charts.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    // Redraws the charts.
    void updateView();
    void createCurvePS();
    void createCurvePD();
    void createCurveFC();
    void createCurvePAM();
    void createCurvePP();
    void createCurveDP();

    // Handlers.
    void graphicDblClick(ChartPanel* sender);
    void graphicSelectTime(TSeriesGraphic* sender);

    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    // "PS", "PD", "FC", "PAM", "PP", "DP", top to bottom.
    std::array<TSeriesGraphic*, 6> curves{};
    // Told, with this frame, after a selection made on a chart.
    std::function<void(QObject* sender)> OnSelectTime;
    TDateTime selectedTime = 0;

    QScrollArea* sbSeries;

private:
    void createCurve(int index);
};

// Redraws the view when the study's data change.
class TFrameCurvesMAPAStudyObserver final : public chartview::ViewObserver<TFrameCurves> {
public:
    using ViewObserver::ViewObserver;
};
