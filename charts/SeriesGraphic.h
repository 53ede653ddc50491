#pragma once

#include "charts/ChartPanel.h"
#include "charts/PeriodWindow.h"
#include "charts/ValueGrid.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class TCanvas;
class TMAPAStudy;

// A chart of study channels against clock time: the asleep and special periods as bands, a value and
// a time grid, optionally the awake/asleep limit lines, one curve (or bars) per visible channel,
// optionally the fitted cosinor curves, and a cursor with the values of the study's selected reading.
// It reads the study live and keeps no copy; a click or the plus and minus keys move the study's
// selection, and every chart of the study follows it through its observer.
//
// A chart is given its study before it gets a parent, and draws nothing while it has none.
class TSeriesGraphic : public ChartPanel {
    Q_OBJECT
public:
    enum TGraphStyle { gsLine = 0, gsBar = 1 };
    enum TGraphInteraction { giPan = 0, giZoom = 1 };

    struct serieStruct {
        const char* name; // a channel name of the signal; kept by pointer, so it must outlive the chart
        TColor colour;
        bool visible;
    };

    explicit TSeriesGraphic(QWidget* owner = nullptr);

    // Registers a further observer with study at each call, takes the first to last reading as the
    // time axis and redraws.
    void setStudy(TMAPAStudy* study);
    TMAPAStudy* getStudy() const { return study; }
    void AddSeries(const char* name, TColor colour, bool visible);
    const std::vector<serieStruct>& getSeries() const { return series; }

    // These store only; the next redraw uses them.
    void setTimeLimits(TDateTime start, TDateTime end);
    void setValueLimits(double min, double max);
    // The time interval is replaced by the automatic step at the next drawing.
    void setScaleInterval(double timeInterval, double valueInterval);
    void setNumberFormat(const QString& format);
    void setInteraction(TGraphInteraction value) { interaction = value; }
    TGraphInteraction getInteraction() const { return interaction; }
    void setMeanVisible(bool value) { meanVisible = value; }
    void setCosVisible(bool value) { cosVisible = value; }

    void setStyle(TGraphStyle value);
    void setColor(TColor colour);
    // The period colours belong to the study: every chart of it shows the new colour at its next redraw.
    void setSleepColor(TColor colour);
    void setSpecialColor(TColor colour);

    // Times of the first and last reading; 0 without a study or without readings.
    TDateTime startTime() const;
    TDateTime endTime() const;
    // Value axis around the series' channel over all readings, one value interval beyond each end.
    void normalize(short seriesIndex);
    void clear() {}
    void updateSelect() {}

    // Selects the study's reading at or after time (the study notifies every chart when it changes),
    // then fires OnSelectTime, also when the selection stayed where it was.
    virtual void setSelectedTime(TDateTime time);
    TDateTime getSelectedTime() const { return selectedTime; }

    // Fired with this chart after a selection made on it.
    std::function<void(TSeriesGraphic*)> OnSelectTime;

    // The coordinate rules the report views share. Valid after a grid drawing has set the scales.
    int gridX(TDateTime t) const;
    int readingX(TDateTime t) const;
    int valueY(double v) const;
    // The columns of the asleep stretches of the time axis, every night the axis holds, as the
    // analyzers decide them.
    std::vector<TColumns> asleepColumns() const;

protected:
    void draw() override;
    void layoutBitmap(int width, int height) override;
    void paintBoxClick(QPoint position) override;
    void keyDown(int virtualKey) override;

    virtual void drawSelectedData();
    void drawGrid();
    void drawGraph();
    void drawCurve(short seriesIndex);
    void drawBar(short seriesIndex);

    // Not rejected and not in error.
    bool isValid(int index) const;
    TDateTime readingTime(int index) const;
    int readingValue(const char* channel, int index) const;

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TDateTime timeStart = 0;
    double valueMin = -1.0;
    TDateTime timeEnd = 0;
    double valueMax = 1.0;
    double timeInterval = 10.0 / 86400; // days
    double valueInterval = 1.0;
    QString numberFormat = QStringLiteral("0.0");
    TColor labelColour = 0;
    TGraphInteraction interaction = giPan;
    TGraphStyle style = gsLine;
    chart::Rect plotRect; // bitmap pixels
    chart::Rect bottomBand;
    chart::Rect leftBand;
    double pxPerDay = 0;   // pixels per day
    double pxPerValue = 0; // pixels per value unit, negative: values grow upwards
    TCanvas* canvas = nullptr; // the bitmap's canvas while draw runs
    int sampleCount = 0;
    bool meanVisible = false;
    bool cosVisible = false;
    TDateTime selectedTime = 0;

private:
    // The time axis spans more than a day: its labels carry the date.
    bool severalDays() const { return timeEnd - timeStart > 1; }
    void drawValueGrid(int hLabel);
    void drawTimeGrid(int hLabel, int wLabel);
};
