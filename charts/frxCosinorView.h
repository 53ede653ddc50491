#pragma once

#include "charts/StatDrawing.h"
#include "charts/frxCustomGraphicView.h"

#include <string>

// The circadian dial of the cosinor chart in the printed report: the 24-hour clock with the asleep and
// special sectors in fixed greys and one vector per series ("PS", "PD", "FC": positions 0, 1, 2) whose
// length is the cosinor amplitude and whose direction the acrophase. No tables, no title.
class TfrxCosinorView : public TfrxTimeGraphicView {
public:
    TfrxCosinorView();

protected:
    std::string SaveState() const override;
    void LoadState() override;
    void PaintGraph(TCanvas& canvas, int x, int y, int width, int height) override;

private:
    // The dial square below the amplitude scale, in the plot's left part.
    chart::DialLayout dialLayout() const;
    // The vector of each visible series.
    void drawVectors(TCanvas& canvas);

    bool meanVisible = true;
};
