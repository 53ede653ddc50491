#pragma once

#include "charts/ValueGrid.h"
#include "charts/frxCustomGraphicView.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <string>
#include <vector>

// The time-series chart in the printed report: the study's channels against clock time over the
// asleep and special periods in fixed greys, a dotted grid with the axes drawn, optionally the
// awake/asleep limit lines and the fitted cosinor curves of the series at positions 0 to 2. No cursor;
// every position truncates. The report set-up fills it from the study once (loadStudyData) and from
// then on it draws only what its persisted text holds.
class TfrxSeriesView : public TfrxCustomGraphicView {
public:
    using serieStruct = TViewSeries;

    TfrxSeriesView();

    // Stores the study and takes the time axis from its first and last reading.
    void setStudy(TMAPAStudy* study);
    // The name is kept to 4 characters.
    void AddSeries(const char* channel, TColor colour, bool visible);
    void setTimeLimits(TDateTime start, TDateTime end);
    void setValueLimits(double min, double max);
    // The time interval is replaced by the automatic step at each drawing.
    void setScaleInterval(double timeInterval, double valueInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);
    void setMeanVisible(bool value) { limitLines = value; }
    void setCosVisible(bool value) { cosVisible = value; }

    // The first (last) reading's time; 0 without a study or readings.
    TDateTime startTime() const;
    TDateTime endTime() const;

    // Copies what the view draws out of the study: the readings of its series' channels, the protocol
    // texts and the cosinor results of the series at positions 0 to 2. Nothing without a study. The
    // argument is not used.
    void loadStudyData(TDateTime start);

    const std::vector<serieStruct>& getSeries() const { return series; }
    const TViewReadings& getReadings() const { return readings; }
    const chart::Rect& getPlotRect() const { return plotRect; }
    bool getMeanVisible() const { return limitLines; }
    bool getCosVisible() const { return cosVisible; }

    // Positions as the last drawing laid them out: a time's column and a value's row.
    int timeX(TDateTime t) const;
    int valueY(double v) const;

protected:
    // A view registered under its own class name (the trend view).
    explicit TfrxSeriesView(QString className);

    void DrawGraph(TCanvas& canvas) override;
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

    // The plot right of a band 1.5 labels "000.0" wide and above one 1.5 lines high.
    void layout(TCanvas& canvas, int x, int y, int width, int height);
    // The white view, the period bands, the dotted grid with labels, the limit lines and the axes.
    // False, with the scales left as they were, when an axis range is not positive or the plot is empty.
    bool drawGrid(TCanvas& canvas, int x, int y, int width, int height);
    void drawGraph(TCanvas& canvas);
    void drawCurve(TCanvas& canvas, int seriesIndex);
    void drawBar(TCanvas& canvas);
    // The series drawn: those the readings carry values for.
    int drawnSeriesCount() const;
    double value(int seriesIndex, int reading) const { return readings.value(0, seriesIndex, reading); }

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TViewReadings readings; // N readings, M series
    TProtocolBlock protocol;
    bool limitLines = true;
    bool cosVisible = false;
    // Cosinor results of the series at positions 0, 1, 2 (acrophase in radians); zeros for a channel
    // without one.
    double mesor[3] = {0, 0, 0};
    double amplitude[3] = {0, 0, 0};
    double acrophase[3] = {0, 0, 0};
    TDateTime timeStart = 0;
    double valueMin = -1.0;
    TDateTime timeEnd = 0;
    double valueMax = 1.0;
    double timeInterval = 10.0 / 86400; // days
    double valueInterval = 1.0;
    double pxPerDay = 0;
    double pxPerValue = 0; // negative: values grow upwards
    std::string numberFormat = "0.0";
    std::string title; // kept and persisted, not drawn
    TColor labelColour = 0;
    int style = 0; // 0 curves, otherwise bars of the first series
    chart::Rect plotRect;
    chart::Rect bottomBand;
    chart::Rect leftBand;
};
