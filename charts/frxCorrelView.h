#pragma once

#include "charts/ReportValueGrid.h"

#include <string>
#include <vector>

// The scatter of two channels over one period in the printed report: each valid reading of the
// period a small circle, with six or more the least-squares line and "R²", and on the complete
// diastolic-against-systolic view the ambulatory arterial stiffness index.
class TfrxCorrelView : public TfrxValueGridView {
public:
    struct serieStruct {
        std::string xChannel; // at most 4 characters each
        std::string yChannel;
        TColor colour = 0;
        bool visible = true;
        std::string xName; // the channels' printed names (printedChannelName)
        std::string yName;
    };

    TfrxCorrelView();

    // The names are kept to 4 characters.
    void AddSeries(const char* xChannel, const char* yChannel, TColor colour, bool visible);
    // Copies what the view draws out of the study: readings, protocol texts and the period's
    // valid-reading count. The argument is not used.
    void loadStudyData(TDateTime start);

    const std::vector<serieStruct>& getSeries() const { return series; }

    // The decimal separator of the report's language, for the R² and stiffness figures; "." until set.
    void setDecimalSeparator(QChar separator);

protected:
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

private:
    void drawDots(TCanvas& canvas, int index, int width, int height);

    std::vector<serieStruct> series; // the readings' values of kind 0 on x, kind 1 on y
    char decimalSeparator = '.';      // Latin-1
};
