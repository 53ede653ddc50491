/*
 * Holds the shared machinery of the report graph views. The base turns the engine's paint call
 * into a canvas over the view's current rectangle and dispatches to DrawGraph, and it reads the
 * persisted text through LoadState only when that text is non-empty. TViewReadings copies a
 * study's readings into flat series-major arrays per kind of value and writes them out, reusing
 * one times text for views on the same thread. Free helpers cut channel names and texts to their
 * reader limits and write or read series records. TfrxTimeGraphicView needs setStudy and AddSeries
 * before loadStudyData, and writeBody and readBody must list the same fields in the same order.
 */
#include "charts/frxCustomGraphicView.h"

#include "charts/ChartMath.h"
#include "charts/ChartStudy.h"
#include "core/MAPAAnalyzer.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/draw/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TfrxCustomGraphicView::TfrxCustomGraphicView(QString className) : ReportView(std::move(className)) {}

void TfrxCustomGraphicView::Assign(const TfrxCustomGraphicView& source)
{
    setBounds(source.bounds());
    setFrame(source.frame());
    setVisible(source.isVisible());
    // A new text always parses again: a copy of a view already drawn must not stay without data.
    setPersistedText(source.persistedText());
    AssignState(source);
}

// The base copies no data of its own; a view that holds state outside its persisted text overrides
// this.
void TfrxCustomGraphicView::AssignState(const TfrxCustomGraphicView&) {}

std::string TfrxCustomGraphicView::SaveState() const
{
    return {};
}

void TfrxCustomGraphicView::LoadState() {}

void TfrxCustomGraphicView::restoreState()
{
    if (!persistedText().empty())
        LoadState();
}

void TfrxCustomGraphicView::paintView(QPainter& painter, const DrawContext& context)
{
    // Taken from the context at every draw, so DrawGraph and PaintGraph always work in the current
    // device's pixels; x1 and y1 are the right and bottom edges, e.g. left 10 and width 100 give
    // x1 110.
    x = context.rect.left();
    y = context.rect.top();
    dx = context.rect.width();
    dy = context.rect.height();
    x1 = x + dx;
    y1 = y + dy;
    // Printing selects the printer device kind, and scaleY is copied so paintInFrame can size the
    // font for this device.
    TCanvas canvas(painter, context.printing ? DeviceKind::Printer : DeviceKind::Screen);
    canvas.scaleY = context.scaleY;
    DrawGraph(canvas);
}

void TfrxCustomGraphicView::DrawGraph(TCanvas& canvas)
{
    canvas.brush.style = BrushStyle::Clear;
    canvas.pen = TPen{0x0000FF};
    canvas.rectangle(x, y, x + dx, y + dy);
    canvas.moveTo(x, y);
    canvas.lineTo(x + dx, y + dy);
}

void TfrxCustomGraphicView::paintInFrame(TCanvas& canvas)
{
    canvas.font.name = QStringLiteral("Arial");
    // The same height on a printer as in the preview and the PDF: paper gets one picture.
    const double tenth = 10 * canvas.scaleY;
    // The height is truncated toward zero with a floor of 1 pixel: scale 1.5 gives -15, and scale
    // 0.05 (tenth 0.5) gives -1.
    canvas.font.setHeight(tenth < 1 ? -1 : -static_cast<int>(std::trunc(tenth)));
    PaintGraph(canvas, x, y, dx, dy);
}

void TfrxCustomGraphicView::PaintGraph(TCanvas&, int, int, int, int) {}

// ---- readings -----------------------------------------------------------------------------------

namespace {

// A reading's value of one channel as the signal's getValue gives it, with the name resolved once per
// series instead of once per reading.
using ReadingField = int (*)(const TSignal::dataStruct&);

// A linear search by exact name over the table; an unknown channel gets a field that yields 0 for
// every reading, so it draws zeros rather than failing.
ReadingField readingField(const std::string& channel)
{
    using D = TSignal::dataStruct;
    // The lambdas capture nothing, so each converts to a plain function pointer; the static table
    // is built once.
    static const struct {
        const char* name;
        ReadingField field;
    } fields[] = {
        {SignalChannel::PS, [](const D& d) -> int { return d.PS; }},
        {SignalChannel::PS_ADQ, [](const D& d) -> int { return d.PS_ADQ; }},
        {SignalChannel::PD, [](const D& d) -> int { return d.PD; }},
        {SignalChannel::PD_ADQ, [](const D& d) -> int { return d.PD_ADQ; }},
        {SignalChannel::FC, [](const D& d) -> int { return d.FC; }},
        {SignalChannel::FC_ADQ, [](const D& d) -> int { return d.FC_ADQ; }},
        {SignalChannel::PAM, [](const D& d) -> int { return d.PAM; }},
        {SignalChannel::PP, [](const D& d) -> int { return d.PP; }},
        {SignalChannel::DP, [](const D& d) -> int { return d.DP; }},
        {SignalChannel::Modo, [](const D& d) -> int { return d.mode; }},
        {SignalChannel::Error, [](const D& d) -> int { return d.error; }},
        {SignalChannel::Rejected, [](const D& d) -> int { return d.mode & TSignal::RejectedBit; }},
    };
    for (const auto& entry : fields)
        if (std::strcmp(entry.name, channel.c_str()) == 0)
            return entry.field;
    return [](const D&) { return 0; };
}

} // namespace

void TViewReadings::copyFrom(const TMAPAStudy& study, const std::vector<std::vector<std::string>>& channels)
{
    const TSignal* signal = study.signal;
    // Straight from the stored readings, as the analyzer reads them: looking each value up by channel
    // name through the signal costs more than the rest of the copy.
    const int n = signal ? std::min(std::max(signal->size(), 0), static_cast<int>(signal->data.size())) : 0;
    // M comes from the first kind's list alone; every other kind must list as many channels.
    const int m = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    sampleCount = n;
    seriesCount = static_cast<short>(m);
    // The arrays are sized before the early return, so an empty study still leaves one empty
    // vector per kind.
    times.assign(n, 0.0);
    valid.assign(n, false);
    values.assign(channels.size(), std::vector<double>(static_cast<std::size_t>(m) * n, 0.0));
    if (n == 0)
        return;
    const std::vector<TSignal::dataStruct>& data = signal->data;
    for (int i = 0; i < n; ++i) {
        times[i] = data[i].time;
        valid[i] = (data[i].mode & TSignal::RejectedBit) == 0 && data[i].error == 0;
    }
    for (std::size_t k = 0; k < channels.size(); ++k)
        for (int s = 0; s < m; ++s) {
            const ReadingField field = readingField(channels[k][s]);
            // Series-major: with n = 50, series 2 fills values 100 to 149 of its kind.
            double* out = values[k].data() + static_cast<std::size_t>(s) * n;
            for (int i = 0; i < n; ++i)
                out[i] = field(data[i]);
        }
}

void TViewReadings::write(TPersistWriter& writer) const
{
    // A time takes up to 27 characters, a reading's value a few, its flag 2; the fields after the
    // readings are few.
    std::size_t valueCount = 0;
    for (const std::vector<double>& kind : values)
        valueCount += kind.size();
    // For example, 100 times and 300 values reserve 2900 + 2400 + 1024 = 6324 characters.
    writer.reserve(times.size() * 29 + valueCount * 8 + 1024);
    writer.writeInt(sampleCount);
    writer.writeInt(seriesCount);
    // The views of one report carry the same reading times: their text is made once (compared by
    // their bytes, so that 0 and -0 stay apart). A view without readings has no bytes to compare: its
    // empty vectors may hold no storage at all.
    thread_local std::vector<double> lastTimes;
    // The cache is per thread, so concurrent writers never share it. The memcmp is skipped for
    // empty vectors because their data() may be null.
    thread_local TPersistWriter lastText;
    if (lastTimes.size() != times.size() ||
        (!times.empty() && std::memcmp(lastTimes.data(), times.data(), times.size() * sizeof(double)) != 0)) {
        TPersistWriter text;
        text.reserve(times.size() * 29);
        for (const double t : times)
            text.writeDouble(t);
        lastTimes = times;
        lastText = std::move(text);
    }
    // Every view with the same times appends the very same cached text.
    writer.append(lastText);
    for (const std::vector<double>& kind : values)
        for (const double v : kind)
            writer.writeDouble(v);
    for (const bool v : valid)
        writer.writeBool(v);
}

void TViewReadings::read(TPersistReader& reader, int kinds)
{
    int n = 0;
    short m = 0;
    reader.readCounts(n, m, 2, kinds);
    sampleCount = n;
    seriesCount = m;
    // The arrays are sized from the counts first, so a read that stops partway leaves zeros and
    // false beyond the last field read.
    times.assign(n, 0.0);
    valid.assign(n, false);
    values.assign(kinds, std::vector<double>(static_cast<std::size_t>(m) * n, 0.0));
    // Any failed field ends the read at once; the order mirrors write: times, each kind's values,
    // then the flags.
    if (!reader.readTimes(times))
        return;
    for (std::vector<double>& kind : values)
        for (double& v : kind)
            if (!reader.readDouble(v))
                return;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        bool v = false;
        if (!reader.readBool(v))
            return;
        valid[i] = v;
    }
}

TProtocolBlock copyProtocol(const TMAPAStudy& study)
{
    TProtocolBlock p = TProtocolBlock::fromStudy(study);
    // Only the first characters are kept: an 8-character time text keeps 5, and a limit keeps 4.
    for (std::string* time : {&p.sleepTime, &p.wakeupTime, &p.specialTimeInit, &p.specialTimeEnd})
        *time = time->substr(0, 5);
    for (std::string* limit : {&p.asleepPD, &p.asleepPS, &p.awakePD, &p.awakePS})
        *limit = limit->substr(0, 4);
    return p;
}

// ---- series and texts ---------------------------------------------------------------------------

std::string viewChannelName(const char* channel)
{
    // ChannelMax - 1 keeps 4 bytes: "PS_ADQ" becomes "PS_A". A shorter name stays whole, and null
    // gives an empty name.
    return channel ? std::string(channel).substr(0, ChannelMax - 1) : std::string();
}

std::string viewText(const QString& text, int maxLength)
{
    std::string bytes = toLatin1(text);
    // Cut at the first NUL, as the writer would, before the length counts.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::erase(bytes, PersistTextEnd);
    // maxLength counts the reader's terminator: NameMax 16 keeps 15 bytes.
    return bytes.substr(0, static_cast<std::size_t>(maxLength - 1));
}

void writeSeries(TPersistWriter& writer, const std::vector<TViewSeries>& series, int count)
{
    for (int s = 0; s < count && s < static_cast<int>(series.size()); ++s) {
        writer.writeText(series[s].channel);
        writer.writeInt(series[s].colour);
        writer.writeBool(series[s].visible);
    }
}

void readSeries(TPersistReader& reader, std::vector<TViewSeries>& series, int count)
{
    // Stops at the first failed field without adding the partial record; records are appended to
    // what series already holds.
    for (int s = 0; s < count; ++s) {
        TViewSeries record;
        if (!reader.readText(record.channel, ChannelMax) || !reader.readInt(record.colour) ||
            !reader.readBool(record.visible))
            return;
        series.push_back(record);
    }
}

void writeSeriesNames(TPersistWriter& writer, const std::vector<TViewSeries>& series, int count)
{
    for (int s = 0; s < count && s < static_cast<int>(series.size()); ++s)
        writer.writeText(series[s].name);
}

void readSeriesNames(TPersistReader& reader, std::vector<TViewSeries>& series, int count)
{
    // Names are read only into series that already exist, and reading stops at the first failure.
    for (int s = 0; s < count && s < static_cast<int>(series.size()); ++s)
        if (!reader.readText(series[s].name, NameMax))
            return;
}

std::string printedChannelName(const std::string& channel)
{
    // Translated in the language current at the call, then cut to 15 Latin-1 bytes.
    return viewText(qtr(channel.c_str()), NameMax);
}

QString printedName(const std::string& name, const std::string& channel)
{
    // A stored name wins; an empty one falls back to the translation in the drawing's language.
    return name.empty() ? qtr(channel.c_str()) : fromLatin1(name);
}

// ---- the clock-time views -----------------------------------------------------------------------

namespace {

// The analyzer's result of a channel with a fitted cosinor ("PS", "PD", "FC" when the readings fix
// a curve); null otherwise or before the study has been computed.
const TMAPAAnalyzer::StatStruct* fittedChannel(const TMAPAStudy& study, const std::string& channel)
{
    if (!study.completeAnalyzer)
        return nullptr;
    // Only the analyzer's first three channel names are matched; a matched channel without a fit
    // gives null, the same as no match.
    for (int k = 0; k < 3; ++k)
        if (channel == TMAPAAnalyzer::channelNames[k])
            return study.completeAnalyzer->stats[k].fitted ? &study.completeAnalyzer->stats[k] : nullptr;
    return nullptr;
}

} // namespace

TfrxTimeGraphicView::TfrxTimeGraphicView(QString className) : TfrxCustomGraphicView(std::move(className)) {}

void TfrxTimeGraphicView::setStudy(TMAPAStudy* value)
{
    study = value;
    // Overwrites any time limits set earlier, so setTimeLimits must follow setStudy to take
    // effect.
    setTimeLimits(startTime(), endTime());
}

void TfrxTimeGraphicView::AddSeries(const char* channel, TColor colour, bool visible)
{
    // The printed name stays empty until loadStudyData fills it.
    series.push_back({viewChannelName(channel), colour, visible});
}

void TfrxTimeGraphicView::setTimeLimits(TDateTime start, TDateTime end)
{
    timeStart = start;
    timeEnd = end;
}

void TfrxTimeGraphicView::setValueLimits(double min, double max)
{
    valueMin = min;
    valueMax = max;
}

void TfrxTimeGraphicView::setScaleInterval(double time, double value)
{
    timeInterval = time;
    valueInterval = value;
}

void TfrxTimeGraphicView::setNumberFormat(const QString& format)
{
    numberFormat = viewText(format, NumberFormatMax);
}

TDateTime TfrxTimeGraphicView::startTime() const
{
    return firstReadingTime(study);
}

TDateTime TfrxTimeGraphicView::endTime() const
{
    return lastReadingTime(study);
}

void TfrxTimeGraphicView::loadStudyData(TDateTime)
{
    if (!study)
        return;
    std::vector<std::string> channels;
    for (serieStruct& s : series) {
        channels.push_back(s.channel);
        s.name = printedChannelName(s.channel);
    }
    // The braces wrap the channels as one kind of value, read back by readBody as kind 0.
    readings.copyFrom(*study, {channels});
    protocol = copyProtocol(*study);
    // Three slots: positions 0 to 2; a channel without a fitted cosinor keeps zeros (see hasFit).
    for (int s = 0; s < 3; ++s) {
        const TMAPAAnalyzer::StatStruct* fit =
            s < readings.seriesCount ? fittedChannel(*study, series[s].channel) : nullptr;
        mesor[s] = fit ? fit->mesor : 0;
        amplitude[s] = fit ? fit->amplitude : 0;
        acrophase[s] = fit ? fit->acrophase : 0;
    }
}

void TfrxTimeGraphicView::writeBody(TPersistWriter& w) const
{
    readings.write(w);
    // Nine doubles in slot order: mesor 0 to 2, amplitude 0 to 2, then acrophase 0 to 2.
    for (const double* results : {mesor, amplitude, acrophase})
        for (int i = 0; i < 3; ++i)
            w.writeDouble(results[i]);
    for (const double v : {timeInterval, valueInterval, timeStart, timeEnd, valueMin, valueMax})
        w.writeDouble(v);
    writeProtocol(w, protocol);
    w.writeText(numberFormat);
    w.writeText(title);
    w.writeInt(labelColour);
}

void TfrxTimeGraphicView::readBody(TPersistReader& r)
{
    // One kind of value, matching the single list that loadStudyData copies.
    readings.read(r, 1);
    for (double* results : {mesor, amplitude, acrophase})
        for (int i = 0; i < 3; ++i)
            r.readDouble(results[i]);
    r.readDouble(timeInterval);
    r.readDouble(valueInterval);
    r.readTime(timeStart);
    r.readTime(timeEnd);
    r.readDouble(valueMin);
    r.readDouble(valueMax);
    readProtocol(r, protocol);
    r.readText(numberFormat, NumberFormatMax);
    r.readText(title, TitleMax);
    r.readInt(labelColour);
}

void TfrxTimeGraphicView::DrawGraph(TCanvas& canvas)
{
    // Time views draw through the shared frame: font first, then PaintGraph.
    paintInFrame(canvas);
}

void TfrxTimeGraphicView::layout(TCanvas& canvas, int x, int y, int w, int h)
{
    // With a text height of 12 and "000.0" 30 wide, th is 18 and tw 45. A 400 by 300 view at 0,0
    // then gets plot {45,0,400,282}, left band {0,0,45,282} and bottom band {45,282,400,300}.
    const int th = chart::truncPixel(1.5 * canvas.textHeight(QStringLiteral("1")));
    const int tw = chart::truncPixel(1.5 * canvas.textWidth(QStringLiteral("000.0")));
    plotRect = {x + tw, y, x + w, y + h - th};
    leftBand = {x, y, x + tw, y + h - th};
    bottomBand = {x + tw, y + h - th, x + w, y + h};
}
