#pragma once

#include "charts/ReportValueGrid.h"
#include "charts/frxCustomGraphicView.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <vector>

// The distribution histogram of one channel over one period in the printed report: 40 bins of 5
// units (500 for "DP"), each bar its share in percent of the readings counted, hatched in the
// series' colour, with the title in the corner.
class TfrxHistogramView : public TfrxCustomGraphicView {
public:
    using serieStruct = TViewSeries;

    TfrxHistogramView();

    void setStudy(TMAPAStudy* study);
    // The name is kept to 4 characters.
    void AddSeries(const char* channel, TColor colour, bool visible);
    void setValueLimits(double xMin, double xMax, double yMin, double yMax);
    void setScaleInterval(double xInterval, double yInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);
    void setPeriod(TViewPeriod period);
    // Kept to 39 characters.
    void setTitle(const QString& title);

    // Copies what the view draws out of the study: readings, protocol texts and the period's
    // valid-reading count. The argument is not used.
    void loadStudyData(TDateTime start);

    // Whether a reading at t belongs to the view's period, as of the last drawing.
    bool InRange(TDateTime t) const;

    const std::vector<serieStruct>& getSeries() const { return series; }
    const TViewReadings& getReadings() const { return readings; }
    const chart::PlotLayout& getLayout() const { return layout; }
    const chart::ValueScale& getScale() const { return scale; }

protected:
    void DrawGraph(TCanvas& canvas) override;
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

private:
    void drawBar(TCanvas& canvas, int index);

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TViewReadings readings;
    bool meanVisible = false;
    TReportGridState state;
    TPeriodInstants instants;
    chart::PlotLayout layout;
    chart::ValueScale scale;
};
