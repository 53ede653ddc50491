#pragma once

#include "charts/StatDrawing.h"
#include "charts/frxCustomGraphicView.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <string>
#include <vector>

// The circadian dial of the cosinor chart in the printed report: the 24-hour clock with the asleep and
// special sectors in fixed greys and one vector per series ("PS", "PD", "FC": positions 0, 1, 2) whose
// length is the cosinor amplitude and whose direction the acrophase. No tables, no title.
class TfrxCosinorView : public TfrxCustomGraphicView {
public:
    using serieStruct = TViewSeries;

    TfrxCosinorView();

    // Stores the study and takes the time limits from its first and last reading.
    void setStudy(TMAPAStudy* study);
    // The name is kept to 4 characters.
    void AddSeries(const char* channel, TColor colour, bool visible);
    void setTimeLimits(TDateTime start, TDateTime end);
    void setValueLimits(double min, double max);
    void setScaleInterval(double timeInterval, double valueInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);

    // The first (last) reading's time; 0 without a study or readings.
    TDateTime startTime() const;
    TDateTime endTime() const;

    // Copies what the view draws out of the study: readings, protocol texts and the cosinor results
    // of the series at positions 0 to 2. The argument is not used.
    void loadStudyData(TDateTime start);

    const std::vector<serieStruct>& getSeries() const { return series; }
    const TViewReadings& getReadings() const { return readings; }
    const chart::Rect& getPlotRect() const { return plotRect; }

protected:
    void DrawGraph(TCanvas& canvas) override;
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

private:
    // The dial square below the amplitude scale, in the plot's left part.
    chart::DialLayout dialLayout() const;
    void drawGraph(TCanvas& canvas);

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TViewReadings readings;
    TProtocolBlock protocol;
    bool meanVisible = true;
    // Cosinor results of the series at positions 0, 1, 2 (acrophase in radians).
    double mesor[3] = {0, 0, 0};
    double amplitude[3] = {0, 0, 0};
    double acrophase[3] = {0, 0, 0};
    TDateTime timeStart = 0;
    double valueMin = -1.0;
    TDateTime timeEnd = 0;
    double valueMax = 1.0;
    double timeInterval = 10.0 / 86400;
    double valueInterval = 1.0;
    std::string numberFormat = "0.0";
    std::string title;
    TColor labelColour = 0;
    chart::Rect plotRect;
    chart::Rect bottomBand;
    chart::Rect leftBand;
};
