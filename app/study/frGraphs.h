#pragma once

#include "app/study/ChartViewSupport.h"
#include "core/StudyObserverRegistration.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"
#include "platform/ui/ActionUpdates.h"

#include <QColor>
#include <QFrame>

#include <functional>
#include <memory>

class ChartPanel;
class QAction;
class QMenu;
class QPushButton;
class QScrollArea;
class TMAPAGraphic;
class TMAPAStudy;
class TSeriesGraphic;

// The study window's view "graphics": the trend chart of the whole recording with its menu of view
// styles, the reject toggle of the selected reading and the period colours.
class TFrameGraphs : public QFrame {
    Q_OBJECT
public:
    explicit TFrameGraphs(QWidget* owner = nullptr);

    // Called once, by the study window: registers the frame's observer and makes the chart.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    // Redraws the chart.
    void updateView();
    void createGraphic();

    // Handlers.
    void graphicDblClick(ChartPanel* sender);
    void graphicSelectTime(TSeriesGraphic* sender);
    void acRejectExecute();
    void acRejectUpdate();
    void acDistanceExecute();
    void acStickExecute();
    void acHipoHiperExecute();
    void acHHDegradeExecute();
    void acNextExecute();
    void PerodoNocturno1Click();
    void PerodoEspecial1Click();

    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    TMAPAGraphic* graphic = nullptr;
    // Told, with this frame, after a selection made on the chart.
    std::function<void(QObject* sender)> OnSelectTime;
    TDateTime selectedTime = 0;

    // Components.
    QScrollArea* panelSeries;
    QPushButton* BitBtn1;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;
    QAction* acReject;
    QAction* acDistance;
    QAction* acStick;
    QAction* acHipoHiper;
    QAction* acHHDegrade;
    QAction* acNext;
    // The popup menu on the chart; its items run the actions above.
    QMenu* pmMAPA;
    QAction* Rechazar1;
    QAction* Distancias1;
    QAction* Bastones1;
    QAction* HipoHiper1;
    QAction* Degrade1;
    QAction* Siguiente1;
    QMenu* ColorNocturno1;
    QAction* PerodoNocturno1;
    QAction* PerodoEspecial1;
    // The colour the colour dialog opens with: the last one chosen in this view.
    QColor ColorDialog1Color;

private:
    void setViewStyle(int style, const char* traceText);
    // Asks for a period colour; on OK the setter stores it in the study for all its charts.
    void choosePeriodColour(void (TSeriesGraphic::*setter)(TColor), const char* traceText);
};

// Redraws the view when the study's data change.
class TFrameGraphsMAPAStudyObserver final : public chartview::ViewObserver<TFrameGraphs> {
public:
    using ViewObserver::ViewObserver;
};
