#pragma once

#include "charts/PeriodWindow.h"
#include "charts/ValueGrid.h"
#include "charts/frxCustomGraphicView.h"

#include <string>

// The time-series chart in the printed report: the study's channels against clock time over the
// asleep and special periods in fixed greys, a dotted grid with the axes drawn, optionally the
// awake/asleep limit lines and the fitted cosinor curves of the series at positions 0 to 2. No cursor;
// every position truncates. The report set-up fills it from the study once (loadStudyData) and from
// then on it draws only what its persisted text holds. Each drawing replaces the time interval given
// to setScaleInterval by its automatic step.
class TfrxSeriesView : public TfrxTimeGraphicView {
public:
    TfrxSeriesView();

    void setMeanVisible(bool value) { limitLines = value; }
    void setCosVisible(bool value) { cosVisible = value; }
    bool getMeanVisible() const { return limitLines; }
    bool getCosVisible() const { return cosVisible; }

    // Positions as the last drawing laid them out: a time's column and a value's row.
    int timeX(TDateTime t) const;
    int valueY(double v) const;
    // The columns of the asleep stretches of the time axis, every night it holds, as the analyzers
    // decide them from the persisted protocol.
    std::vector<TColumns> asleepColumns() const;

protected:
    // A view registered under its own class name (the trend view).
    explicit TfrxSeriesView(QString className);

    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

    // The white view, the period bands, the dotted grid with labels, the limit lines and the axes.
    // False, with the scales left as they were, when an axis range is not positive or the plot is empty.
    bool drawGrid(TCanvas& canvas, int x, int y, int width, int height);
    // The curve of each visible series.
    void drawCurves(TCanvas& canvas);
    void drawCurve(TCanvas& canvas, int seriesIndex);
    void drawBar(TCanvas& canvas);
    // The series drawn: those the readings carry values for.
    int drawnSeriesCount() const;
    double value(int seriesIndex, int reading) const { return readings.value(0, seriesIndex, reading); }

    bool limitLines = true;
    bool cosVisible = false;
    double pxPerDay = 0;
    double pxPerValue = 0; // negative: values grow upwards
    int style = 0; // 0 curves, otherwise bars of the first series
};
