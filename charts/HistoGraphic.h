#pragma once

#include "charts/ChartPanel.h"
#include "charts/PeriodWindow.h"
#include "charts/StatDrawing.h"
#include "charts/ValueGrid.h"
#include "platform/core/Color.h"

#include <functional>
#include <string>
#include <vector>

class TMAPAStudy;
class TCanvas;

// The distribution of one channel of a study over one period: the valid readings of the period
// sorted into 40 bins of 5 units (500 for the double product "DP", whose axis then reads in
// hundreds), each a bar as high as its share in percent of the period's valid readings. An optional
// black marker shows a pressure limit. Dragging outside the plot area pans or zooms both axes.
class THistoGraphic : public ChartPanel {
    Q_OBJECT
public:
    enum TGraphInteraction { giPan = 0, giZoom = 1 };
    // gsLine draws the channel's time line; any other value the bars.
    enum TGraphStyle { gsLine = 0, gsBar = 1 };
    using TGraphRange = ::TGraphRange;

    struct serieStruct {
        std::string channel;
        TColor colour = 0;
        bool visible = true;
    };

    static constexpr int BinCount = 40;

    THistoGraphic();

    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    void AddSeries(const char* channel, TColor colour, bool visible);

    // Plain setters: what they store shows at the next redraw.
    void setValueLimits(double xMin, double xMax, double yMin, double yMax);
    void setScaleInterval(double xInterval, double yInterval);
    void setNumberFormat(const QString& format);
    void setInteraction(TGraphInteraction value);
    void setMeanValue(int value);
    // The marker read again at every redraw (a limit of the study that may change); none: the value
    // set by setMeanValue.
    void setMeanSource(std::function<int()> source);

    // These redraw.
    void setStyle(TGraphStyle value);
    void setRange(TGraphRange value);
    void setColor(TColor colour);

    // Whether a reading at t belongs to the chart's period, as of the last redraw.
    bool InRange(TDateTime t) const;

    chart::ValueAxes getAxes() const { return axes; }
    const chart::PlotLayout& getLayout() const { return layout; }
    const chart::ValueScale& getScale() const { return scale; }
    int getPercentBase() const { return percentBase; }
    TGraphInteraction getInteraction() const { return interaction; }
    int getMeanValue() const { return meanSource ? meanSource() : meanValue; }
    TGraphRange getRange() const { return range; }
    const std::vector<serieStruct>& getSeries() const { return series; }

protected:
    void draw() override;
    void layoutBitmap(int width, int height) override;
    void paintBoxMouseDown(Qt::MouseButton button, QPoint position) override;
    void paintBoxMouseMove(QPoint position) override;
    void paintBoxMouseUp(Qt::MouseButton button, QPoint position) override;

private:
    bool drawGrid(TCanvas& canvas);
    chart::HistogramCounts countBars(int index) const;
    void drawBar(TCanvas& canvas, int index, const chart::HistogramCounts& counts);
    void drawCurve(TCanvas& canvas, int index);
    int readingCount() const;
    // A valid reading of the chart's period: one the bars count.
    bool isCounted(int index) const;

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    chart::ValueAxes axes{0, 200, 0, 50, 10, 10};
    // The axes of the last redraw: the percent axis made to hold the highest bar until the user
    // drags the axes (and again once they are set anew).
    chart::ValueAxes shownAxes = axes;
    bool dragged = false;
    QString numberFormat = QStringLiteral("0.0");
    TColor labelColour = 0;
    QPoint drag;
    bool panning = false;
    bool zooming = false;
    TStudyPeriods periods;
    int percentBase = 0;
    int meanValue = 0;
    std::function<int()> meanSource;
    TGraphInteraction interaction = giPan;
    TGraphStyle style = gsBar;
    TGraphRange range = grComplete;
    chart::PlotLayout layout;
    chart::ValueScale scale;
};
