#pragma once

#include "charts/ReportValueGrid.h"
#include "charts/frxCustomGraphicView.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <string>
#include <vector>

// The scatter of two channels over one period in the printed report: each valid reading of the
// period a small circle, with six or more the least-squares line and "R²", and on the complete
// diastolic-against-systolic view the ambulatory arterial stiffness index.
class TfrxCorrelView : public TfrxCustomGraphicView {
public:
    struct serieStruct {
        std::string xChannel; // at most 4 characters each
        std::string yChannel;
        TColor colour = 0;
        bool visible = true;
    };

    // The one title on which the view writes the stiffness index, with "PD" on its y axis.
    static constexpr const char* AasiTitle = "Completo";

    TfrxCorrelView();

    void setStudy(TMAPAStudy* study);
    // The names are kept to 4 characters.
    void AddSeries(const char* xChannel, const char* yChannel, TColor colour, bool visible);
    void setValueLimits(double xMin, double xMax, double yMin, double yMax);
    void setScaleInterval(double xInterval, double yInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);
    // Kept to 39 characters.
    void setTitle(const QString& title);
    void setPeriod(TViewPeriod period);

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
    void drawDots(TCanvas& canvas, int index, int width, int height);

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TViewReadings readings; // values of kind 0 on x, kind 1 on y
    bool meanVisible = false;
    TReportGridState state;
    TPeriodInstants instants;
    chart::PlotLayout layout;
    chart::ValueScale scale;
};
