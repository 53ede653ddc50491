#pragma once

#include "charts/ReportValueGrid.h"
#include "charts/StatDrawing.h"

#include <vector>

// The distribution histogram of one channel over one period in the printed report: 40 bins of 5
// units (500 for "DP"), each bar its share in percent of the readings counted, hatched in the
// series' colour, with the title in the corner.
class TfrxHistogramView : public TfrxValueGridView {
public:
    using serieStruct = TViewSeries;

    TfrxHistogramView();

    // The name is kept to 4 characters.
    void AddSeries(const char* channel, TColor colour, bool visible);
    // Copies what the view draws out of the study: readings, protocol texts and the period's
    // valid-reading count. The argument is not used.
    void loadStudyData(TDateTime start);

    const std::vector<serieStruct>& getSeries() const { return series; }

protected:
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

private:
    // A series' bins and the readings counted in them.
    struct Bars {
        chart::HistogramCounts counts{};
        int counted = 0;
    };
    Bars countBars(int index) const;
    void drawBar(TCanvas& canvas, int index, const Bars& bars);

    std::vector<serieStruct> series;
};
