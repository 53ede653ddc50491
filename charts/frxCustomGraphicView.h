#pragma once

#include "charts/PersistText.h"
#include "charts/ProtocolBlock.h"
#include "platform/core/Color.h"
#include "platform/report/ReportView.h"

#include <string>
#include <vector>

class QPainter;
class TCanvas;
class TMAPAStudy;

// The base of the report graph views. The report set-up fills a view from the study once; when the
// report is prepared the view's whole picture goes into its persisted text (persistedText(), written by
// saveState), and the engine draws a view rebuilt by class name from that text alone, parsed once
// (loadState) before its first draw: the preview, the printer and the PDF all draw the same data.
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
    void drawGraph(QPainter& painter, const DrawContext& context) final;
    std::string saveState() const final { return SaveState(); }
    // An empty text holds nothing to read: the view keeps what it holds (a rebuilt view its defaults,
    // a view filled from its study that data).
    void loadState() final;

    // The persisted text of the view's data, in the view's field order (nothing in the base).
    virtual std::string SaveState() const;
    // Reads persistedText() in the same order (nothing in the base).
    virtual void LoadState();

    // The base draws a placeholder: a red rectangle with one diagonal. Every view overrides it.
    virtual void DrawGraph(TCanvas& canvas);
    // Copies the view's own data from source (nothing in the base).
    virtual void AssignState(const TfrxCustomGraphicView& source);

    // The drawing frame the views share: font "Arial", 8 points on a printer, otherwise 10 pixels at
    // the drawing's vertical scale; then PaintGraph with the view's rectangle.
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
};

// The name a view keeps for a channel: the first 4 bytes, so that its persisted text reads back.
std::string viewChannelName(const char* channel);
// A text a view persists, in 8 bits, cut to what its reader takes (maxLength - 1 characters).
std::string viewText(const QString& text, int maxLength);

// Each record: channel name, colour, visible.
void writeSeries(TPersistWriter& writer, const std::vector<TViewSeries>& series, int count);
void readSeries(TPersistReader& reader, std::vector<TViewSeries>& series, int count);

// The texts' reader limits (characters + 1).
inline constexpr int TitleMax = 40;
inline constexpr int NumberFormatMax = 10;
inline constexpr int ChannelMax = 5;
