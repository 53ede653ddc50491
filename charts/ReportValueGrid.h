#pragma once

#include "charts/PeriodWindow.h"
#include "charts/PersistText.h"
#include "charts/ProtocolBlock.h"
#include "charts/ValueGrid.h"
#include "charts/frxCustomGraphicView.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

#include <string>
#include <vector>

class TCanvas;
class TMAPAStudy;

// What the report histogram and correlation views share: their settings, persisted in one order
// between the readings and the series, their layout and their framed grid.
struct TReportGridState {
    chart::ValueAxes axes{0, 200, 0, 50, 10, 10};
    TProtocolBlock protocol;
    std::string numberFormat = "0.0";
    std::string title;
    TColor labelColour = 0;
    int style = 1;
    int period = vpComplete;   // a TViewPeriod; kept as read, so an unknown code selects nothing
    int inPeriodCount = 0;     // the analyzer's valid readings of the period: carried, not drawn

    // The protocol texts and the period's valid-reading count (readings when its analyzer is missing).
    void copyFrom(const TMAPAStudy& study, int readings);
    // x and y interval, x min and max, y min and max, the protocol block, the number format, the
    // title, then label colour, style, period and count.
    void write(TPersistWriter& writer) const;
    void read(TPersistReader& reader);

    // Whether a reading at t belongs to the period, as the analyzers decide it.
    bool inPeriod(const TStudyPeriods& periods, TDateTime t) const;
};

// The plot right of a band as wide as 1.5 labels "000" and above one 1.5 lines high, in the
// canvas's font; the bands keep 2 pixels from the view's edges.
chart::PlotLayout reportPlotLayout(TCanvas& canvas, int x, int y, int width, int height);

// The axes a view draws, fitted to its picture: given its layout and where its title stands.
using TAxesFit =
    std::function<chart::ValueAxes(const chart::ValueAxes& axes, const chart::PlotLayout& layout, const QRect& title)>;

// The view framed black on white, then, when the axes and the plot allow, the grid lines and labels
// in the canvas's font, kept inside the frame and off each other and off the title, and the title at
// titleAt, moved inside the frame as far as needed: true then, with scale set. The axes are the
// state's, or those fit makes of them.
bool drawReportGrid(TCanvas& canvas, int x, int y, int width, int height, const chart::PlotLayout& layout,
                    const TReportGridState& state, bool roundXStep, QPoint titleAt, chart::ValueScale& scale,
                    double xLabelFactor = 1, const TAxesFit& fit = {});

// The histogram and correlation views' common part: the study's readings with one or two values per
// series, the settings, the period and the framed grid they draw on.
class TfrxValueGridView : public TfrxCustomGraphicView {
public:
    void setStudy(TMAPAStudy* study);
    void setValueLimits(double xMin, double xMax, double yMin, double yMax);
    void setScaleInterval(double xInterval, double yInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);
    // Kept to 39 characters.
    void setTitle(const QString& title);
    void setPeriod(TViewPeriod period);

    // Whether a reading at t belongs to the view's period, as of the last drawing.
    bool InRange(TDateTime t) const;

    const TViewReadings& getReadings() const { return readings; }
    const chart::PlotLayout& getLayout() const { return layout; }
    const chart::ValueScale& getScale() const { return scale; }

protected:
    explicit TfrxValueGridView(QString className);

    void DrawGraph(TCanvas& canvas) override;
    // Copies the readings of the series' channels (channels[kind][series]), the protocol texts and the
    // period's valid-reading count; nothing without a study.
    void copyStudy(const std::vector<std::vector<std::string>>& channels);
    // The fields before the series records: the mean flag, the readings, the settings.
    void writeHead(TPersistWriter& writer) const;
    void readHead(TPersistReader& reader, int kinds);
    // The periods of the persisted protocol, the layout and the framed grid with the title at
    // titleAt (placed by titleAt(title width)) on the axes fit makes; false when the grid could not
    // be drawn.
    bool paintGrid(TCanvas& canvas, int x, int y, int width, int height, bool roundXStep,
                   const std::function<QPoint(int)>& titleAt, double xLabelFactor = 1, const TAxesFit& fit = {});

    TMAPAStudy* study = nullptr;
    TViewReadings readings;
    bool meanVisible = false;
    TReportGridState state;
    TStudyPeriods periods;
    chart::PlotLayout layout;
    chart::ValueScale scale;
};
