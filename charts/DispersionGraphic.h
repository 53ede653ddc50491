#pragma once

#include "charts/ChartPanel.h"
#include "charts/PeriodWindow.h"
#include "charts/ValueGrid.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <functional>
#include <string>
#include <vector>

class TMAPAStudy;
class TCanvas;

// The scatter of two channels of a study over one period: each valid reading of the period is a
// small circle at (x channel value, y channel value). With at least six points the least-squares
// line is drawn and R² written; the complete systolic-against-diastolic chart also writes the
// ambulatory arterial stiffness index, 1 - r.
class TDispersionGraphic : public ChartPanel {
    Q_OBJECT
public:
    enum TGraphInteraction { giPan = 0, giZoom = 1 };
    using TGraphRange = ::TGraphRange;

    struct serieStruct {
        std::string xChannel;
        std::string yChannel;
        TColor colour = 0;
        bool visible = true;
    };

    TDispersionGraphic();

    // Sets the x axis to the first and last reading's times: a later setTimeLimits replaces them.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    void AddSeries(const char* xChannel, const char* yChannel, TColor colour, bool visible);

    // The x axis (in the x channel's units) and the y axis. No redraw.
    void setTimeLimits(double min, double max);
    void setValueLimits(double min, double max);
    void setNumberFormat(const QString& format);
    void setInteraction(TGraphInteraction value);
    TGraphInteraction getInteraction() const { return interaction; }
    void setMeanVisible(bool visible);

    void setRange(TGraphRange value);
    void setColor(TColor colour);
    // The period colours belong to the study; this chart draws no bands, the study's other charts do.
    void setSleepColor(TColor colour);
    void setSpecialColor(TColor colour);

    TDateTime startTime() const;
    TDateTime endTime() const;

    bool InRange(TDateTime t) const;

    virtual void setSelectedTime(TDateTime t);
    TDateTime getSelectedTime() const { return selectedTime; }
    std::function<void(TDispersionGraphic*)> OnSelectTime;

    TGraphRange getRange() const { return range; }
    // The complete-period chart of the systolic against the diastolic pressure writes the
    // stiffness index under R², whatever its title says in whichever language.
    bool showsStiffnessIndex(int pairIndex) const;
    const std::vector<serieStruct>& getSeries() const { return series; }
    chart::ValueAxes getAxes() const { return axes; }
    const chart::PlotLayout& getLayout() const { return layout; }
    const chart::ValueScale& getScale() const { return scale; }

protected:
    void draw() override;
    void layoutBitmap(int width, int height) override;
    void paintBoxClick(QPoint position) override;
    void keyDown(int virtualKey) override;

private:
    bool drawGrid(TCanvas& canvas);
    void drawDots(TCanvas& canvas, int index);

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    // x limits: the first and last reading's times until the view gives the channel's range.
    chart::ValueAxes axes{0, 0, -1.0, 1.0, 10.0 / 86400, 1.0};
    QString numberFormat = QStringLiteral("0.0");
    TColor labelColour = 0;
    TStudyPeriods periods;
    TGraphInteraction interaction = giPan;
    TGraphRange range = grComplete;
    chart::PlotLayout layout;
    chart::ValueScale scale;
    bool meanVisible = false;
    TDateTime selectedTime = 0;
};
