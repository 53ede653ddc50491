#pragma once

#include "charts/ChartPanel.h"
#include "charts/StatDrawing.h"
#include "charts/ValueGrid.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <functional>
#include <string>
#include <vector>

class QTableWidget;
class TMAPAStudy;
class TCanvas;

// The circadian rhythm of a study: a 24-hour dial with the asleep and special periods as sectors and
// one vector per pressure channel (length the cosinor amplitude, 60 mmHg at the rim; direction the
// acrophase as a clock time), and below it two report-style tables: the cosinor results of "PS",
// "PD" and "FC" and the dipping pattern chosen by the nocturnal fall of the systolic pressure.
// Everything is read live from the study's complete-period analyzer.
class TCosinorGraphic : public ChartPanel {
    Q_OBJECT
public:
    enum TGraphInteraction { giPan = 0, giZoom = 1 };

    struct serieStruct {
        std::string channel; // positions 0, 1, 2 stand for "PS", "PD", "FC" whatever the name
        TColor colour = 0;
        bool visible = true;
    };

    TCosinorGraphic();

    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    void AddSeries(const char* channel, TColor colour, bool visible);
    const std::vector<serieStruct>& getSeries() const { return series; }

    // Stored for the click mapping (time limits) or only kept, so that the cosinor view configures
    // this chart with the calls of its time-series chart. Nothing is redrawn.
    void setTimeLimits(TDateTime start, TDateTime end);
    void setValueLimits(double min, double max);
    void setScaleInterval(double timeInterval, double valueInterval);
    void setNumberFormat(const QString& format);
    void setMeanVisible(bool visible);
    void setInteraction(TGraphInteraction value);

    void setColor(TColor colour);
    // The period colours belong to the study: every chart of the study shows them at its next redraw.
    void setSleepColor(TColor colour);
    void setSpecialColor(TColor colour);

    // The first and last reading's time; 0 without a study or readings.
    TDateTime startTime() const;
    TDateTime endTime() const;

    // Selects through the study (which snaps to a reading and redraws its charts), then fires OnSelectTime.
    virtual void setSelectedTime(TDateTime t);
    TDateTime getSelectedTime() const { return selectedTime; }
    std::function<void(TCosinorGraphic*)> OnSelectTime;

    // The dial square in bitmap pixels, before it is moved down 30 pixels for the amplitude scale.
    const chart::Rect& getDialRect() const { return dialRect; }
    QTableWidget* getResultsList() const { return resultsList; }
    QTableWidget* getPatternList() const { return patternList; }
    // Off (the default): the dial is as wide as the panel and the tables keep their places under it,
    // whatever the panel's height. On: a panel too short for that gets a smaller dial, with the tables
    // right under it, so that both stay in sight.
    void setDialFitsHeight(bool on) { dialFitsHeight = on; }
    // The least height of the panel that shows the dial at its smallest and both tables whole.
    int minimumPanelHeight() const;

protected:
    void draw() override;
    void layoutBitmap(int width, int height) override;
    void paintBoxClick(QPoint position) override;
    void keyDown(int virtualKey) override;

private:
    bool dialFitsHeight = false;
    chart::DialLayout dialLayout() const;
    void drawGrid(TCanvas& canvas);
    void drawGraph(TCanvas& canvas);
    void drawCurve(TCanvas& canvas, int index);
    void drawTable();

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TDateTime timeStart = 0;
    double valueMin = -1.0;
    TDateTime timeEnd = 0;
    double valueMax = 1.0;
    double timeInterval = 10.0 / 86400;
    double valueInterval = 1.0;
    QString numberFormat = QStringLiteral("0.0");
    QTableWidget* resultsList = nullptr;
    QTableWidget* patternList = nullptr;
    TColor labelColour = 0;
    TGraphInteraction interaction = giPan;
    chart::Rect dialRect;
    bool meanVisible = false;
    TDateTime selectedTime = 0;
};
