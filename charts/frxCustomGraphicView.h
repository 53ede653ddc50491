#pragma once

#include "charts/PersistText.h"
#include "charts/ProtocolBlock.h"
#include "charts/ValueGrid.h"
#include "platform/core/Color.h"
#include "platform/core/DateTime.h"
#include "platform/report/ReportView.h"

#include <QString>

#include <string>
#include <vector>

class QPainter;
class TCanvas;
class TMAPAStudy;

// The base of the report graph views. The report set-up fills a view from the study once; when the
// report is prepared the view's whole picture goes into its persisted text (persistedText(), written by
// persistState), and the engine draws a view rebuilt by class name from that text alone, parsed once
// (restoreState) before its first draw: the preview, the printer and the PDF all draw the same data.
// persistedText() and isEmpty() are the view's two stored properties.
class TfrxCustomGraphicView : public ReportView {
public:
    explicit TfrxCustomGraphicView(QString className);

    // Copies the object's properties, the persisted text among them, but none of the parsed data: the
    // copy parses the text at its own first draw.
    void Assign(const TfrxCustomGraphicView& source);

protected:
    // The engine's hooks, in the views' own terms.
    // A canvas over the painter in device pixels, then DrawGraph.
    void paintView(QPainter& painter, const DrawContext& context) final;
    std::string persistState() const final { return SaveState(); }
    // An empty text holds nothing to read: the view keeps what it holds (a rebuilt view its defaults,
    // a view filled from its study that data).
    void restoreState() final;

    // The persisted text of the view's data, in the view's field order (nothing in the base).
    virtual std::string SaveState() const;
    // Reads persistedText() in the same order (nothing in the base).
    virtual void LoadState();

    // The base draws a placeholder: a red rectangle with one diagonal. Every view overrides it.
    virtual void DrawGraph(TCanvas& canvas);
    // Copies the view's own data from source (nothing in the base).
    virtual void AssignState(const TfrxCustomGraphicView& source);

    // The drawing frame the views share: font "Arial", 10 pixels at the drawing's vertical scale (on
    // paper the view draws at the 96-dpi reference, scale 1); then PaintGraph with the view's rectangle.
    void paintInFrame(TCanvas& canvas);
    virtual void PaintGraph(TCanvas& canvas, int x, int y, int width, int height);

    // The view's rectangle in device pixels of the current draw: left, top, right, bottom, width, height.
    int x = 0;
    int y = 0;
    int x1 = 0;
    int y1 = 0;
    int dx = 0;
    int dy = 0;
};

// ---- what the views share ----------------------------------------------------------------------

// The readings a view copies out of its study: N times, for each kind of value (one, or x and y) an
// array of M x N values, series-major (series s, reading i at s * N + i), and N valid flags (neither
// rejected nor in error).
struct TViewReadings {
    int sampleCount = 0;   // N
    short seriesCount = 0; // M
    std::vector<double> times;
    std::vector<std::vector<double>> values;
    std::vector<bool> valid;

    // channels[k][s]: the channel of series s in the values of kind k; every kind lists M channels.
    void copyFrom(const TMAPAStudy& study, const std::vector<std::vector<std::string>>& channels);
    double value(int kind, int series, int reading) const
    {
        return values[kind][static_cast<std::size_t>(series) * sampleCount + reading];
    }
    // The first reading's time; 0 without readings.
    double firstTime() const { return sampleCount > 0 ? times[0] : 0; }

    // N, M, the times, each kind's values, the flags.
    void write(TPersistWriter& writer) const;
    // Reads the same fields for kinds kinds of values. A damaged count leaves no readings; a field that
    // fails to read stays 0 (false).
    void read(TPersistReader& reader, int kinds);
};

// The protocol texts as a view copies them: the times at most 5 characters, the limits at most 4.
TProtocolBlock copyProtocol(const TMAPAStudy& study);

// A series of the cosinor and histogram views (and of the time-series views): one channel.
struct TViewSeries {
    std::string channel; // at most 4 characters: the reader takes no more
    TColor colour = 0;
    bool visible = true;
    // The channel's name as the view prints it (see printedChannelName); empty before the view copies
    // its study.
    std::string name;
};

// The name a view keeps for a channel: the first 4 bytes, so that its persisted text reads back.
std::string viewChannelName(const char* channel);
// A text a view persists, in 8 bits, cut to what its reader takes (maxLength - 1 characters).
std::string viewText(const QString& text, int maxLength);

// Each record: channel name, colour, visible.
void writeSeries(TPersistWriter& writer, const std::vector<TViewSeries>& series, int count);
void readSeries(TPersistReader& reader, std::vector<TViewSeries>& series, int count);
// The printed names of the first count series (those drawn), one text each, for the views that print
// them beside their lines.
void writeSeriesNames(TPersistWriter& writer, const std::vector<TViewSeries>& series, int count);
void readSeriesNames(TPersistReader& reader, std::vector<TViewSeries>& series, int count);

// A channel's name as a view prints it, in the language current when it copies its study: the
// report's, so that the name travels with the view in the report's words. printedName shows it, or
// the channel's name in the drawing's language for a view that holds none.
std::string printedChannelName(const std::string& channel);
QString printedName(const std::string& name, const std::string& channel);

// The texts' reader limits (characters + 1).
inline constexpr int TitleMax = 40;
inline constexpr int NameMax = 16;
inline constexpr int NumberFormatMax = 10;
inline constexpr int ChannelMax = 5;

// ---- the clock-time views -----------------------------------------------------------------------

// The time-series and dial views' common part: the readings of their series' channels over clock
// time, the protocol texts, the cosinor fits of the series at positions 0 to 2, the axis settings and
// the layout of the plot beside its label bands.
class TfrxTimeGraphicView : public TfrxCustomGraphicView {
public:
    using serieStruct = TViewSeries;

    // Stores the study and takes the time limits from its first and last reading.
    void setStudy(TMAPAStudy* study);
    // The name is kept to 4 characters.
    void AddSeries(const char* channel, TColor colour, bool visible);
    void setTimeLimits(TDateTime start, TDateTime end);
    void setValueLimits(double min, double max);
    void setScaleInterval(double timeInterval, double valueInterval);
    // Kept to 9 characters.
    void setNumberFormat(const QString& format);

    // The first (last) reading's time; 0 without a study or readings.
    TDateTime startTime() const;
    TDateTime endTime() const;

    // Copies what the view draws out of the study: the readings of its series' channels, the protocol
    // texts and the cosinor results of the series at positions 0 to 2. Nothing without a study. The
    // argument is not used.
    void loadStudyData(TDateTime start);

    const std::vector<serieStruct>& getSeries() const { return series; }
    const TViewReadings& getReadings() const { return readings; }
    const chart::Rect& getPlotRect() const { return plotRect; }

protected:
    explicit TfrxTimeGraphicView(QString className);

    void DrawGraph(TCanvas& canvas) override;

    // The fields between the view's flags and its series records: the readings, the cosinor results,
    // the time and value settings, the protocol, the number format, the title and the label colour.
    void writeBody(TPersistWriter& writer) const;
    void readBody(TPersistReader& reader);

    // The plot right of a band 1.5 labels "000.0" wide and above one 1.5 lines high.
    void layout(TCanvas& canvas, int x, int y, int width, int height);

    // Whether slot s holds a fit. The text carries no flag: a fitted MESOR lies within the readings'
    // range and a fitted amplitude is 0 only for a level curve at that MESOR, so MESOR 0 with
    // amplitude 0 marks a slot without one (or a channel whose every reading is 0, whose curve its
    // readings show).
    bool hasFit(int s) const { return mesor[s] != 0 || amplitude[s] != 0; }

    TMAPAStudy* study = nullptr;
    std::vector<serieStruct> series;
    TViewReadings readings; // N readings, M series
    TProtocolBlock protocol;
    // Cosinor results of the series at positions 0, 1, 2 (acrophase in radians); zeros for a channel
    // without one.
    double mesor[3] = {0, 0, 0};
    double amplitude[3] = {0, 0, 0};
    double acrophase[3] = {0, 0, 0};
    TDateTime timeStart = 0;
    double valueMin = -1.0;
    TDateTime timeEnd = 0;
    double valueMax = 1.0;
    double timeInterval = 10.0 / 86400; // days
    double valueInterval = 1.0;
    std::string numberFormat = "0.0";
    std::string title; // kept and persisted, not drawn
    TColor labelColour = 0;
    chart::Rect plotRect;
    chart::Rect bottomBand;
    chart::Rect leftBand;
};
