/*
 * Builds a printable report of a study's readings from an XML template resource, wires the
 * template's two data sets and its events to this object, and answers the template's variable
 * names with texts taken from the study and the configuration. The constructor only reads the
 * template; setStudy must follow. It fixes the recording start, reads the print options, hides the
 * bands and pages that are off, replaces placeholder memos by chart views, and translates the
 * template's texts. While the report prints, reportBeforePrint sets up pictures, rich text and
 * each chart by its name. reportGetValue resolves each variable through variableValue, which falls
 * through to the period, statistics and cosinor lookups in turn. They share study, reportLanguage,
 * recordingStart, the show flags, and eventIndex, the data table's current row.
 */
#include "report/fMAPAReport.h"

#include "charts/SeriesDrawing.h"
#include "charts/frxCorrelView.h"
#include "charts/frxCosinorView.h"
#include "charts/frxHistogramView.h"
#include "charts/frxMAPAView.h"
#include "charts/frxSeriesView.h"
#include "core/MAPAAnalyzer.h"
#include "core/MAPADatabase.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "core/StoredValues.h"
#include "core/StudyPeriods.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportTemplateReader.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"
#include "platform/rtf/RtfReader.h"
#include "platform/ui/Messages.h"
#include "report/fReportProgress.h"

#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <type_traits>

namespace {

const QString TemplateResource = QStringLiteral(":/report/fMAPAReport.xml");

// Texts of a reading and of the configuration went through 256-byte buffers.
constexpr int MaxBufferedText = 255;

// Each byte becomes one character, so a text kept in 8-bit form prints byte for byte and no byte
// can fail to convert.
QString cText(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Empty when no database is open; otherwise the stored value is read as UTF-8 and cut to
// MaxBufferedText characters.
QString configText(const char* key)
{
    if (!MAPADatabase)
        return {};
    std::string value;
    MAPADatabase->readConfigString(key, value);
    return QString::fromUtf8(value).left(MaxBufferedText);
}

// "yyyymmddhhnnss" read as the system reads it ("%4d%2d%2d%2d%2d%2d"); fields it cannot read stay 0.
struct DateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Each %4d or %2d reads at most that many digits, so the fields need no separators. sscanf stops
// at the first field it cannot read and leaves the rest at their 0 default; a text of only the
// eight date digits fills year, month and day and leaves the time at 0.
DateTimeParts parseDateTimeText(const std::string& text)
{
    DateTimeParts p;
    std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d", &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second);
    return p;
}

// The date part of a stored date-time in the user's short date format; "???" when it is no date.
QString dateOfText(const std::string& text)
{
    const DateTimeParts p = parseDateTimeText(text);
    TDateTime date = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, date))
        return QStringLiteral("???");
    return DateToStr(date);
}

QString timeText(TDateTime t)
{
    // In FormatDateTime's format "nn" is minutes, so this gives hours and minutes only.
    return QString::fromStdString(FormatDateTime("hh:nn", t));
}

bool isExtraGuarded(const QString& name)
{
    // These six names print empty text rather than "---" when the special period has no readings
    // at all; see statisticValue.
    static const QStringList guarded{QStringLiteral("sysMaxExtra"), QStringLiteral("sysMinExtra"),
                                     QStringLiteral("diaMaxExtra"), QStringLiteral("diaMinExtra"),
                                     QStringLiteral("fcMaxExtra"),  QStringLiteral("fcMinExtra")};
    return guarded.contains(name);
}

// The channel prefixes of the statistics names, in the analyzer's channel order.
const char* const StatChannels[TMAPAAnalyzer::CHANNEL_COUNT] = {"sys", "dia", "fc", "pam", "pp", "dp"};
// The period suffixes of the variable names, also the keys that analyzer() accepts.
const char* const Periods[] = {"Total", "Awake", "Asleep", "Extra"};

// ---- graph views set up before they print

// The grid step of the time axes: half an hour, in days.
constexpr double HalfHour = 30.0 / 1440;
// TColor holds its bytes as blue, green, red from high to low, so 0xFF0000 is full blue.
constexpr TColor PureBlue = 0xFF0000;
// The fitted 24-hour curves and the dial: systolic navy, diastolic maroon, heart rate teal.
const std::pair<const char*, TColor> CircadianSeries[] = {{"PS", 0x800000}, {"PD", 0x000080}, {"FC", 0x808000}};

// view is the chart's object name and channel its only series. upper is the top of the value axis.
// When limitLines is false the mean line is switched off; when true, the view keeps its own
// setting.
struct SeriesGraph {
    const char* view;
    const char* channel;
    double upper;
    bool limitLines;
};
// DP gets a value axis up to 20000, where every other channel gets one up to 200.
const SeriesGraph SeriesGraphs[] = {
    {"PSGraphic", "PS", 200, true},   {"PDGraphic", "PD", 200, true},  {"FCGraphic", "FC", 200, false},
    {"MAPGraphic", "PAM", 200, false}, {"PPGraphic", "PP", 200, false}, {"DPGraphic", "DP", 20000, false},
};

// The fitted 24-hour curves (a series view, with its cosinor switch on) and the dial: the same
// ranges and series.
template <class View>
void setUpCircadian(View& view, TMAPAStudy* study, TDateTime start)
{
    view.setStudy(study);
    view.setValueLimits(0, 200);
    view.setScaleInterval(HalfHour, 10);
    // Series are added only to a view that has none, so a view that already carries series keeps
    // them and gets no duplicates.
    if (view.getSeries().empty())
        for (const auto& [channel, colour] : CircadianSeries)
            view.AddSeries(channel, colour, true);
    // Only the series view has the cosinor switch; for the dial this call is left out at compile
    // time.
    if constexpr (std::is_same_v<View, TfrxSeriesView>)
        view.setCosVisible(true);
    view.setNumberFormat(QStringLiteral("0"));
    view.loadStudyData(start);
}

// <V>Histo<P>: the channel and the title of what it shows, the period's word after it.
struct HistogramChannel {
    const char* name;
    const char* title;
    bool feminine;  // the title's noun, with which the complete period's word agrees
};
// feminine only matters for the complete period, where it picks the context-qualified translation
// of the period's word.
const HistogramChannel HistogramChannels[] = {
    {"PS", "Presión Sistólica", true},
    {"PD", "Presión Diastólica", true},
    {"FC", "Frecuencia Cardíaca", true},
    {"PAM", "Presión Arterial Media", true},
    {"PP", "Presión de Pulso", true},
    {"DP", "Doble Producto", false},
};

// The period suffixes of the histogram and correlation views, with the period and its word.
struct ViewPeriod {
    const char* histogram;
    const char* correlation;
    TViewPeriod period;
    const char* word;
};
// The same period has different suffixes in the two families: "PSHistoAwake" and "CorrelPsFcDia"
// both select vpAwake.
const ViewPeriod ViewPeriods[] = {
    {"All", "All", vpComplete, "Completo"},
    {"Awake", "Dia", vpAwake, "Despierto"},
    {"Asleep", "Noc", vpAsleep, "Dormido"},
    {"Extra", "Esp", vpSpecial, "Especial"},
};

// Correl<Pair><P>: x and y channels and their ranges.
struct CorrelationPair {
    const char* name;
    const char* x;
    const char* y;
    double xMin, xMax, yMin, yMax;
};
// Ranges are given as xMin, xMax, yMin, yMax for the x and y channels.
const CorrelationPair CorrelationPairs[] = {
    {"PdFc", "PD", "FC", 0, 250, 30, 180},
    {"PsFc", "PS", "FC", 50, 300, 0, 250},
    {"PsPd", "PS", "PD", 50, 300, 0, 250},
};

// The template's XML, parsed the first time a form is made: it is built into a new template for every
// report, and the resource never changes.
const QDomDocument& templateDocument()
{
    // A function-local static is built once and then reused. If the lambda throws, the static
    // stays unbuilt, and the next call tries again.
    static const QDomDocument document = [] {
        QFile file(TemplateResource);
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("No se pudo abrir %1").arg(TemplateResource).toStdString());
        return parseXml(file.readAll(), TemplateResource);
    }();
    return document;
}

} // namespace

TFormMAPAReport::TFormMAPAReport(QObject* owner) : QObject(owner)
{
    // The report calls back into this object through the lambdas below. Each one captures this.
    report = ReportTemplateReader::read(templateDocument(), TemplateResource);

    dataSummary = report->dataSet(QStringLiteral("dataSummary"));
    dataEvent = report->dataSet(QStringLiteral("dataEvent"));
    // The three lambdas of each data set are its first, next and end-of-data callbacks, which the
    // report drives as it prints the bands bound to that set.
    dataSummary->bind([this] { dataSummaryFirst(); }, [this] { dataSummaryNext(); },
                      [this] { return dataSummaryCheckEOF(); });
    dataEvent->bind([this] { dataEventFirst(); }, [this] { dataEventNext(); }, [this] { return dataEventCheckEOF(); });

    ReportEvents& events = report->events();
    events.beforePrint = [this](ReportObject& object) { reportBeforePrint(object); };
    events.getValue = [this](const QString& name) { return reportGetValue(name); };
    events.progressStart = [this](int progress) { reportProgressStart(progress); };
    events.progress = [this](int progress) { reportProgress(progress); };
    events.progressStop = [this](int progress) { reportProgressStop(progress); };
}

TFormMAPAReport::~TFormMAPAReport() = default;

QString TFormMAPAReport::decimalText(double value, int decimals, int width) const
{
    // The result is padded on the left to width characters; rightJustified does not cut a longer
    // text, so it stays whole.
    return fixedDecimals(value, decimals, DecimalSeparatorOf(reportLanguage)).rightJustified(width);
}

template <class F>
auto TFormMAPAReport::inReportLanguage(F&& f) const
{
    zuvo::i18n::Scope restore;
    zuvo::i18n::useLanguage(reportLanguage);
    zuvo::i18n::useTextDomain("default");
    return f();
}

// The "hh" field wraps at 24 hours, so whole days are prefixed separately. A lapse of 1.5 days
// gives "1 d. 12 hs. 00 min." with the untranslated texts.
QString TFormMAPAReport::durationText(TDateTime lapse) const
{
    const QString time = QString::fromStdString(FormatDateTime("hh", lapse));
    const QString minutes = QString::fromStdString(FormatDateTime("nn", lapse));
    QString text = inReportLanguage([&] { return qtr("%1 hs. %2 min.").arg(time, minutes); });
    if (lapse >= 1)
        text = dayCountText(static_cast<long long>(lapse)) + QLatin1Char(' ') + text;
    return text;
}

QString TFormMAPAReport::dayCountText(long long days) const
{
    return inReportLanguage([&] { return qtr("%1 d.").arg(days); });
}

void TFormMAPAReport::setViewStyle(int style)
{
    viewStyle = style;
}

void TFormMAPAReport::setStudy(TMAPAStudy* value)
{
    // study must not be null: its recording date-time is parsed at once, and the later steps read
    // it too.
    study = value;
    const DateTimeParts p = parseDateTimeText(study->getRecordingDateTime());
    recordingStart = EncodeDate(p.year, p.month, p.day) + EncodeTime(p.hour, p.minute, p.second, 0);

    // The print options must be read before arrangeReport, which decides what to hide and replace
    // from those flags.
    readPrintOptions();
    arrangeReport();

    // The template's own texts are translated here; the values and charts made while the pages are
    // prepared switch to the report's language where they print words, and the picture warnings
    // shown meanwhile are the interface's.
    zuvo::i18n::Scope restore;
    std::string language = configText("language/report").toStdString();
    if (language.empty())
        language = zuvo::i18n::defaultLanguage();
    reportLanguage = language;
    zuvo::i18n::useLanguage(language);
    zuvo::i18n::useTextDomain("MapaReport");
    // The dipping class is marked only when the circadian page prints, since that page is hidden
    // otherwise.
    if (showCircadianGraphic)
        markDippingClass();
    translateTemplate();
}

// Without a study or report data every option is off. The summary is always on.
void TFormMAPAReport::readPrintOptions()
{
    TMAPAReportData* data = study ? study->getReportData() : nullptr;
    const auto option = [data](const char* key) { return data && isOptionOn(data->getOption(key)); };
    showSummary = true;
    showMAPAGraphic = option("printMAPAGraphic");
    showDataTable = option("printDataTable");
    showSeriesGraphic = option("printSeriesGraphic");
    showStatistics = option("printStatistics");
    showHistogramGraphic = option("printHistogramGraphic");
    showCorrelationGraphic = option("printCorrelationGraphic");
    showCircadianGraphic = option("printCircadianGraphic");
    excludeRejected = option("printExcluded");
}

// Placeholder memos become chart views only for sections that print. Each section's page is hidden
// when its option is off, while Page2 is hidden only when both the MAPA graphic and the data table
// are off.
void TFormMAPAReport::arrangeReport()
{
    const auto hide = [this](const char* name) {
        if (ReportComponent* component = report->findObject(QLatin1String(name)))
            component->setVisible(false);
    };
    const QString seriesView = QStringLiteral("TfrxSeriesView");

    if (!showSummary)
        hide("bandSummary");
    if (showMAPAGraphic)
        replaceMemoByView(QStringLiteral("memoMAPAGraphic"), QStringLiteral("TfrxMAPAView"), QStringLiteral("MAPAGraphic"));
    else
        hide("bandMAPAGraphic");
    if (!showDataTable) {
        hide("bandData");
        hide("CabeceraMaestra1");
    }
    if (showSeriesGraphic)
        for (const char* x : {"PS", "PD", "FC", "MAP", "PP", "DP"})
            replaceMemoByView(QStringLiteral("memo%1Graphic").arg(QLatin1String(x)), seriesView,
                              QStringLiteral("%1Graphic").arg(QLatin1String(x)));
    // The special period's statistics print only when that period has readings: without any, its
    // extremes would show the analyzer's initial values.
    if (showStatistics) {
        const TMAPAAnalyzer* special = study ? study->specialAnalyzer.get() : nullptr;
        if (!special || special->validCount + special->excludedCount == 0)
            hide("bandStatistics2");
    }
    if (showHistogramGraphic)
        for (const char* p : {"All", "Awake", "Asleep", "Extra"})
            for (const char* v : {"PS", "PD", "FC", "PAM", "PP", "DP"}) {
                const QString name = QStringLiteral("%1Histo%2").arg(QLatin1String(v), QLatin1String(p));
                replaceMemoByView(QStringLiteral("memo") + name, QStringLiteral("TfrxHistogramView"), name);
            }
    if (showCorrelationGraphic)
        for (const char* p : {"All", "Dia", "Noc", "Esp"})
            for (const char* pair : {"PdFc", "PsFc", "PsPd"}) {
                const QString name = QStringLiteral("Correl%1%2").arg(QLatin1String(pair), QLatin1String(p));
                replaceMemoByView(QStringLiteral("mm") + name, QStringLiteral("TfrxCorrelView"), name);
            }
    if (showCircadianGraphic) {
        replaceMemoByView(QStringLiteral("memoCosinorGraphic"), seriesView, QStringLiteral("CosinorGraphic"));
        replaceMemoByView(QStringLiteral("memoPolarGraphic"), QStringLiteral("TfrxCosinorView"),
                          QStringLiteral("PolarGraphic"));
    }

    if (!showCircadianGraphic)
        hide("Page7");
    if (!showCorrelationGraphic)
        hide("Page6");
    if (!showHistogramGraphic)
        hide("Page5");
    if (!showStatistics)
        hide("Page4");
    if (!showSeriesGraphic)
        hide("Page3");
    if (!showMAPAGraphic && !showDataTable)
        hide("Page2");
}

// Returns null and leaves everything as it was when the memo is missing, has no band, or the class
// is not registered; the report then prints the memo in place of that chart. Otherwise the new
// view takes the memo's bounds and frame.
ReportView* TFormMAPAReport::replaceMemoByView(const QString& memoName, const QString& className,
                                               const QString& viewName)
{
    auto* memo = report->find<ReportMemo>(memoName);
    if (!memo || !memo->band() || !ReportViewRegistry::isRegistered(className))
        return nullptr;
    ReportView* view = report->createView(className, *memo->band());
    view->setName(viewName);
    view->setBounds(memo->bounds());
    view->setFrame(memo->frame());
    // The memo stays under the view, one unit larger on the left and top.
    const QRectF b = memo->bounds();
    // For bounds (10, 20, 100, 50) the memo becomes (9, 19, 101, 51): the left and top edges move
    // out by one while the right and bottom edges stay put.
    memo->setBounds(b.left() - 1, b.top() - 1, b.width() + 1, b.height() + 1);
    return view;
}

// The class comes from stats[0], the first channel of the complete analyzer. Its enum value
// indexes memos, so that array's order must follow DippingClass. None marks nothing.
void TFormMAPAReport::markDippingClass()
{
    if (!study->completeAnalyzer)
        return;
    static const char* const memos[4] = {"memoRiser", "memoNonDipper", "memoDipper", "memoOverDipper"};
    const auto dipping = TMAPAAnalyzer::dippingClass(study->completeAnalyzer->stats[0]);
    if (dipping == TMAPAAnalyzer::DippingClass::None)
        return;
    if (auto* memo = report->find<ReportMemo>(QLatin1String(memos[static_cast<int>(dipping)]))) {
        QFont font = memo->font();
        font.setBold(true);
        memo->setFont(font);
    }
}

void TFormMAPAReport::translateTemplate()
{
    // Translation uses whatever text domain is active, so this must run while setStudy's
    // "MapaReport" domain is in effect.
    report->translateTexts([](const QString& text) {
        return QString::fromUtf8(zuvo::i18n::translate(text.toUtf8().constData()));
    });
}

// Each branch also checks the object's type, so an object with a matching name but another type
// prints unchanged.
void TFormMAPAReport::reportBeforePrint(ReportObject& object)
{
    // Names are compared exactly; any other object prints as it is.
    const QString& name = object.name();
    if (name == QLatin1String("PictureLogo")) {
        if (auto* picture = dynamic_cast<ReportPicture*>(&object))
            loadPicture(*picture, "institution/logo",
                        "Advertencia: no se pudo abrir el archivo con el logo de la institucion : ");
    } else if (name == QLatin1String("PictureSign")) {
        if (auto* picture = dynamic_cast<ReportPicture*>(&object)) {
            // The sign prints only when the configured value starts with '1'; an empty or any
            // other value hides the picture.
            if (!configText("institution/printSign").startsWith(QLatin1Char('1')))
                picture->setVisible(false);
            else
                loadPicture(*picture, "institution/sign",
                            "Advertencia: no se pudo abrir el archivo con la imagen de la rúbrica: ");
        }
    } else if (name == QLatin1String("RichTextConclusion")) {
        // The engine always lays rich text out against its reference device, as the printer sees it.
        if (auto* rich = dynamic_cast<ReportRichText*>(&object); rich && study)
            readRtf(study->getProperty("conclusions"), rich->document());
    } else if (auto* view = dynamic_cast<ReportView*>(&object); view && study) {
        // What a chart prints (its title, the channels' names) is the report's; the picture warnings
        // above are shown to the user, in the interface's language.
        inReportLanguage([&] { setUpGraphView(*view); });
    }
}

// With no configured path, the picture keeps the visibility the template gave it. If the load
// fails, the picture is hidden and a warning is shown in the language currently in effect,
// followed by the path.
void TFormMAPAReport::loadPicture(ReportPicture& picture, const char* key, const char* warning)
{
    const QString path = configText(key);
    if (path.isEmpty())
        return;
    if (picture.loadFromFile(path)) {
        picture.setVisible(true);
        return;
    }
    picture.setVisible(false);
    zuvo::ui::showInformation(qtr(warning) + path);
}

// Views are matched by type first and then by exact name. A view of a known type whose name
// matches no entry is left as the template made it.
void TFormMAPAReport::setUpGraphView(ReportView& object)
{
    const QString& name = object.name();
    if (auto* view = dynamic_cast<TfrxMAPAView*>(&object); view && name == QLatin1String("MAPAGraphic")) {
        view->setStudy(study);
        view->setValueLimits(0, 203);
        view->setScaleInterval(HalfHour, 10);
        view->setViewStyle(viewStyle);
        view->loadStudyData(recordingStart);
        return;
    }
    if (auto* view = dynamic_cast<TfrxSeriesView*>(&object)) {
        if (name == QLatin1String("CosinorGraphic")) {
            setUpCircadian(*view, study, recordingStart);
            return;
        }
        // For example "PDGraphic" gets the axis 0 to 200, one blue "PD" series, and keeps its mean
        // line.
        for (const SeriesGraph& g : SeriesGraphs) {
            if (name != QLatin1String(g.view))
                continue;
            view->setStudy(study);
            view->setValueLimits(0, g.upper);
            view->setScaleInterval(HalfHour, 10);
            if (view->getSeries().empty())
                view->AddSeries(g.channel, PureBlue, true);
            if (!g.limitLines)
                view->setMeanVisible(false);
            view->setNumberFormat(QStringLiteral("0"));
            view->loadStudyData(recordingStart);
            return;
        }
        return;
    }
    if (auto* view = dynamic_cast<TfrxCosinorView*>(&object); view && name == QLatin1String("PolarGraphic")) {
        setUpCircadian(*view, study, recordingStart);
        return;
    }
    if (auto* view = dynamic_cast<TfrxHistogramView*>(&object)) {
        // The loops try every channel and period pair. For example "PDHistoAsleep" selects channel
        // PD and vpAsleep, titled with the translated "Presión Diastólica" and "Dormido".
        for (const HistogramChannel& v : HistogramChannels)
            for (const ViewPeriod& p : ViewPeriods) {
                if (name != QLatin1String(v.name) + QLatin1String("Histo") + QLatin1String(p.histogram))
                    continue;
                view->setStudy(study);
                view->setValueLimits(0, 200, 0, 46);
                // The value axis steps by whole tens of its units (tens of mmHg, thousands of the
                // double product), as the screen's histograms do: a step of half an hour's day
                // fraction labelled it 33, 66, 99.
                view->setScaleInterval(10, 10);
                if (view->getSeries().empty())
                    view->AddSeries(v.name, PureBlue, true);
                view->setNumberFormat(QStringLiteral("0"));
                // The complete period is the view's own default.
                if (p.period != vpComplete)
                    view->setPeriod(p.period);
                // Only complete-period titles of feminine channels take the context-qualified
                // translation, as in "PSHistoAll".
                const bool agrees = v.feminine && p.period == vpComplete;
                view->setTitle(qtr(v.title) + QLatin1Char(' ')
                               + (agrees ? qtrc("tras un nombre femenino", p.word) : qtr(p.word)));
                view->loadStudyData(recordingStart);
                return;
            }
        return;
    }
    // Unlike the histograms, the period is always set here, even the complete one. The title is
    // the period's word alone, and the decimal separator follows the report's language.
    if (auto* view = dynamic_cast<TfrxCorrelView*>(&object)) {
        for (const CorrelationPair& c : CorrelationPairs)
            for (const ViewPeriod& p : ViewPeriods) {
                if (name != QLatin1String("Correl") + QLatin1String(c.name) + QLatin1String(p.correlation))
                    continue;
                view->setStudy(study);
                view->setValueLimits(c.xMin, c.xMax, c.yMin, c.yMax);
                view->setScaleInterval(10, 10);
                if (view->getSeries().empty())
                    view->AddSeries(c.x, c.y, PureBlue, true);
                view->setNumberFormat(QStringLiteral("0"));
                view->setPeriod(p.period);
                view->setTitle(qtr(p.word));
                view->setDecimalSeparator(DecimalSeparatorOf(reportLanguage));
                view->loadStudyData(recordingStart);
                return;
            }
    }
}

// ---- data sets

void TFormMAPAReport::dataSummaryFirst()
{
    // The summary set has a single row: First marks a row as pending, Next consumes it, and the
    // end check then reports the end, so the summary band prints once.
    summaryRowPending = true;
}

void TFormMAPAReport::dataSummaryNext()
{
    summaryRowPending = false;
}

bool TFormMAPAReport::dataSummaryCheckEOF() const
{
    return !summaryRowPending;
}

int TFormMAPAReport::readingCount() const
{
    return study && study->getSignal() ? study->getSignal()->size() : 0;
}

// Advances past readings with a nonzero Error value and, when excludeRejected is on, past those
// with Rejected above 0. Without a study or signal the count is 0, so the loop never reads signal.
void TFormMAPAReport::skipLeftOutReadings()
{
    const TSignal* signal = study ? study->getSignal() : nullptr;
    const int count = readingCount();
    while (eventIndex < count
           && (signal->getValue(SignalChannel::Error, eventIndex) != 0
               || (excludeRejected && signal->getValue(SignalChannel::Rejected, eventIndex) > 0)))
        ++eventIndex;
}

void TFormMAPAReport::dataEventFirst()
{
    // First and Next both land on the next reading that prints; the data ends when eventIndex
    // reaches the reading count.
    eventIndex = 0;
    skipLeftOutReadings();
}

void TFormMAPAReport::dataEventNext()
{
    ++eventIndex;
    skipLeftOutReadings();
}

bool TFormMAPAReport::dataEventCheckEOF() const
{
    return eventIndex >= readingCount();
}

// ---- progress

void TFormMAPAReport::reportProgressStart(int progress)
{
    // Without a progress dialog, the three progress events do nothing.
    if (!progressDialog)
        return;
    progressDialog->lbPage->setText(QString::number(progress + 1));
    progressDialog->show();
}

void TFormMAPAReport::reportProgress(int progress)
{
    if (!progressDialog)
        return;
    progressDialog->lbPage->setText(QString::number(progress));
    // repaint paints the label at once instead of scheduling a paint as update would.
    progressDialog->lbPage->repaint();
}

void TFormMAPAReport::reportProgressStop(int)
{
    if (progressDialog)
        progressDialog->hide();
}

// ---- report variables

QString TFormMAPAReport::reportGetValue(const QString& name)
{
    // Any exception becomes empty text, for example analyzer() throwing for a study without
    // results, so a missing figure prints blank instead of stopping the report.
    try {
        return variableValue(name);
    } catch (...) {
        return {};
    }
}

// Throws Exception for an unknown period name or when the study lacks that analyzer.
const TMAPAAnalyzer& TFormMAPAReport::analyzer(const QString& period) const
{
    const TMAPAAnalyzer* result = nullptr;
    if (period == QLatin1String("Total"))
        result = study->completeAnalyzer.get();
    else if (period == QLatin1String("Awake"))
        result = study->awakeAnalyzer.get();
    else if (period == QLatin1String("Asleep"))
        result = study->asleepAnalyzer.get();
    else if (period == QLatin1String("Extra"))
        result = study->specialAnalyzer.get();
    if (!result)
        throw Exception("El estudio no tiene resultados");
    return *result;
}

// Resolution order: REPORT_NAME, stored user data, demographic properties, dates, intervals,
// institution texts, data table fields, and then the period, statistics and cosinor lookups.
// Without a study everything except REPORT_NAME is empty.
QString TFormMAPAReport::variableValue(const QString& name)
{
    if (name == QLatin1String("REPORT_NAME"))
        return QStringLiteral("ZUVO");
    if (!study)
        return {};
    const std::string key = toLatin1(name);
    // Checked before any computed name, so a user data entry stored under a name overrides
    // whatever the code below would print for it.
    if (TMAPAReportData* data = study->getReportData(); data && data->hasUserData(key))
        return cText(data->getUserData(key));
    if (name.contains(QLatin1String("demo/"))) {
        // substr(5) drops the five characters of "demo/", so "demo/patient/weight" reads the
        // property "patient/weight". A blank or whitespace-only property prints "---".
        const std::string property = Trim(study->getProperty(key.substr(5)));
        if (property.empty())
            return QStringLiteral("---");
        // The sex is stored as the system's own word, printed in the report's.
        if (name == QLatin1String("demo/patient/gender"))
            return inReportLanguage([&] { return stored::genderText(property); });
        // Weight and height are stored with "."; printed with the report language's separator.
        if (name == QLatin1String("demo/patient/weight") || name == QLatin1String("demo/patient/height"))
            return stored::decimalText(property, DecimalSeparatorOf(reportLanguage));
        return cText(property);
    }

    if (name == QLatin1String("DATE"))
        return DateToStr(Date());
    if (name == QLatin1String("studyDateTime"))
        return dateOfText(study->getStudyDateTime());
    if (name == QLatin1String("recordingDateTime"))
        return dateOfText(study->getRecordingDateTime());

    const TSignal* signal = study->getSignal();
    const int count = readingCount();
    // A recording without readings has no first or last time.
    if (name == QLatin1String("iniDateTime") || name == QLatin1String("endDateTime")
        || name == QLatin1String("lapseTime") || name == QLatin1String("intervalTotal")
        || name == QLatin1String("intervalAwake")) {
        // These five names need the first and last reading times, so an empty recording prints
        // them empty.
        if (count == 0)
            return {};
        const TDateTime first = signal->getTime(0);
        const TDateTime last = signal->getTime(count - 1);
        if (name == QLatin1String("iniDateTime"))
            return FormatDateTimeQ(QStringLiteral("ddddd hh:nn"), first);
        if (name == QLatin1String("endDateTime"))
            return FormatDateTimeQ(QStringLiteral("ddddd hh:nn"), last);
        if (name == QLatin1String("lapseTime")) {
            // TDateTime differences are in days, which durationText splits into days, hours and
            // minutes.
            return durationText(last - first);
        }
        // A recording over more than one night (48 hours, a week) repeats its clock times, and its
        // stretches would not fit the cell: the total names the days, the awake row its daily stretch
        // once with the number of days it occurs on.
        // Decided on the readings' whole minutes, as the analyzers count them: a night or a day holds
        // at least a minute of its period.
        const TStudyPeriods periods = study->periods();
        // The period spans are computed between the first and last times cut to whole minutes.
        const TDateTime from = TStudyPeriods::wholeMinute(first);
        const TDateTime to = TStudyPeriods::wholeMinute(last);
        // Counts only the spans of positive length.
        const auto lasting = [](const std::vector<TTimeSpan>& spans) {
            return std::count_if(spans.begin(), spans.end(), [](const TTimeSpan& s) { return s.end > s.start; });
        };
        // More than one asleep span with length means the recording covers several nights.
        const bool severalNights = lasting(periods.asleepSpans(from, to)) > 1;
        if (name == QLatin1String("intervalTotal")) {
            if (severalNights)
                return QStringLiteral("[%1 - %2]").arg(chart::timeAxisLabel(first, true), chart::timeAxisLabel(last, true));
            return QStringLiteral("[%1 - %2]").arg(timeText(first), timeText(last));
        }
        const std::vector<TTimeSpan> awake = periods.awakeSpans(from, to);
        if (severalNights) {
            // Several nights: the awake row shows the study's wake-up and sleep times once, with
            // the count of awake spans, for example "[wake - sleep] (3 d.)"; with none it prints
            // "---".
            const auto days = lasting(awake);
            if (days == 0)
                return QStringLiteral("---");
            return QStringLiteral("[%1 - %2] (%3)")
                .arg(cText(study->getWakeupTime()), cText(study->getSleepTime()), dayCountText(days));
        }
        // The awake stretches that occur in the recording.
        QStringList parts;
        // One night: each awake span in the recording is printed, and the spans are joined by '-',
        // for example "[a - b]-[c - d]".
        for (const TTimeSpan& s : awake)
            parts << QStringLiteral("[%1 - %2]").arg(timeText(s.start), timeText(s.end));
        return parts.isEmpty() ? QStringLiteral("---") : parts.join(QLatin1Char('-'));
    }
    if (name == QLatin1String("intervalAsleep"))
        return QStringLiteral("[%1 - %2]").arg(cText(study->getSleepTime()), cText(study->getWakeupTime()));
    if (name == QLatin1String("intervalExtra"))
        return QStringLiteral("[%1 - %2]").arg(cText(study->getSpecialTimeInit()), cText(study->getSpecialTimeEnd()));

    if (name == QLatin1String("institution/name"))
        return configText("institution/name");
    if (name == QLatin1String("institution/department"))
        return configText("institution/department");
    if (name == QLatin1String("institution/data"))
        return configText("institution/data[0]") + QLatin1Char('\n') + configText("institution/data[1]");

    // The current row of the data table.
    const auto readingText = [&](const char* channel) {
        return cText(signal->getText(channel, eventIndex)).left(MaxBufferedText);
    };
    if (name == QLatin1String("event"))
        return QString::number(eventIndex + 1);
    if (name == QLatin1String("evDate"))
        return DateToStr(signal->getTime(eventIndex));
    if (name == QLatin1String("evTime"))
        return timeText(signal->getTime(eventIndex));
    if (name == QLatin1String("evFC"))
        return readingText(SignalChannel::FC);
    if (name == QLatin1String("evPA"))
        return readingText(SignalChannel::PA);
    if (name == QLatin1String("evPAM"))
        return readingText(SignalChannel::PAM);
    if (name == QLatin1String("evPP"))
        return readingText(SignalChannel::PP);
    if (name == QLatin1String("evDP"))
        return readingText(SignalChannel::DP);
    if (name == QLatin1String("evObs"))
        return readingText(SignalChannel::Note);
    if (name == QLatin1String("evReject"))
        return signal->getValue(SignalChannel::Rejected, eventIndex) > 0 ? QString(70, QLatin1Char('=')) : QString();

    // Whatever neither lookup claims goes to the cosinor names, which answer empty text for
    // unknown names.
    if (std::optional<QString> text = periodValue(name))
        return *text;
    if (std::optional<QString> text = statisticValue(name))
        return *text;
    return cosinorValue(name);
}

// Counts, percentages, loads: nothing when the name is none of them.
std::optional<QString> TFormMAPAReport::periodValue(const QString& name)
{
    // A name is a stem followed by a period suffix. The first suffix the name ends with decides:
    // any other stem returns nullopt at once, so "sysMaxTotal", which ends with "Total", is left
    // to statisticValue.
    for (const char* p : Periods) {
        const QString period = QLatin1String(p);
        if (!name.endsWith(period))
            continue;
        const QString stem = name.left(name.size() - period.size());
        if (stem != QLatin1String("evVal") && stem != QLatin1String("evPer") && stem != QLatin1String("loadSys")
            && stem != QLatin1String("loadDia"))
            return std::nullopt;
        const TMAPAAnalyzer& a = analyzer(period);
        const int valid = a.validCount;
        const int all = a.validCount + a.excludedCount;
        if (stem == QLatin1String("evVal"))
            return QString::fromStdString(cFormat("%3d /%3d", valid, all));
        if (stem == QLatin1String("evPer")) {
            // With no readings, Awake prints "0" and the other periods print empty text.
            if (all == 0)
                return period == QLatin1String("Awake") ? QStringLiteral("0") : QString();
            return decimalText(valid * 100.0 / all, 2, 3);
        }
        // No pressure limits belong to the special period: its loads print empty.
        if (period == QLatin1String("Extra"))
            return QString();
        // A load over no valid reading is no figure.
        if (valid == 0)
            return QStringLiteral("---");
        const bool systolic = stem == QLatin1String("loadSys");
        // valid 40 and sysLoadCount 10 give a load of 25. It prints as the padded whole
        // percentage, then "% > ", then the period's systolic limit; the Total row prints both
        // limits as "awake /asleep".
        const double load = (systolic ? a.sysLoadCount : a.diaLoadCount) * 100.0 / valid;
        const std::string awakeLimit = systolic ? study->getAwakePS() : study->getAwakePD();
        const std::string asleepLimit = systolic ? study->getAsleepPS() : study->getAsleepPD();
        const QString percent = decimalText(load, 0, 3) + QStringLiteral("% > ");
        if (period == QLatin1String("Total"))
            return percent + cText(awakeLimit) + QStringLiteral(" /") + cText(asleepLimit);
        return percent + cText(period == QLatin1String("Awake") ? awakeLimit : asleepLimit);
    }
    return {};
}

// <v><S><P>: nothing when the name is no statistics name.
std::optional<QString> TFormMAPAReport::statisticValue(const QString& name)
{
    // A name is a channel prefix, a statistic and a period. For example "diaMeanAsleep" selects
    // channel 1, the mean, and the asleep analyzer. A name that starts with a prefix but matches
    // no combination falls through to the next channel.
    for (int channel = 0; channel < TMAPAAnalyzer::CHANNEL_COUNT; ++channel) {
        const QString v = QLatin1String(StatChannels[channel]);
        if (!name.startsWith(v))
            continue;
        for (const char* s : {"Max", "Min", "Mean", "Sd"})
            for (const char* p : Periods) {
                if (name != v + QLatin1String(s) + QLatin1String(p))
                    continue;
                const QString period = QLatin1String(p);
                const TMAPAAnalyzer& a = analyzer(period);
                // Only the six names of isExtraGuarded take this branch, and only when their
                // period counts no readings at all.
                if (isExtraGuarded(name) && a.validCount + a.excludedCount == 0)
                    return QString();
                // Without a valid reading the analyzer holds its reset values, which are no figures.
                if (a.validCount == 0)
                    return QStringLiteral("---");
                const TMAPAAnalyzer::StatStruct& st = a.stats[channel];
                const QString stat = QLatin1String(s);
                // "%d" of the unsigned fields prints them as the signed values of their bits.
                if (stat == QLatin1String("Max"))
                    return QStringLiteral("%1 - (%2)").arg(static_cast<int>(st.max)).arg(timeText(st.maxTime));
                if (stat == QLatin1String("Min"))
                    return QStringLiteral("%1 - (%2)").arg(static_cast<int>(st.min)).arg(timeText(st.minTime));
                if (stat == QLatin1String("Mean"))
                    return QString::number(static_cast<int>(st.mean));
                // Sd prints "+/- " and the deviation with two decimals, padded to width 3.
                return QStringLiteral("+/- ") + decimalText(st.sd, 2, 3);
            }
    }
    return std::nullopt;
}

// The four fixed names answer their labels directly. VRTA and VRTA_Label use the fall of stats[0]
// in the complete analyzer. Other names are a letter, '_', and SYS, DIA or FC: the letter picks
// mesor, amplitude, rhythm percentage, variation, or acrophase time.
QString TFormMAPAReport::cosinorValue(const QString& name)
{
    static const QStringList fixed{QStringLiteral("riser"), QStringLiteral("non-dipper"), QStringLiteral("dipper"),
                                   QStringLiteral("over-dipper")};
    static const QStringList labels{QStringLiteral("Riser"), QStringLiteral("Non Dipper"), QStringLiteral("Dipper"),
                                    QStringLiteral("Over Dipper")};
    if (const qsizetype i = fixed.indexOf(name); i >= 0)
        return labels[i];

    const TMAPAAnalyzer& complete = analyzer(QStringLiteral("Total"));
    // Without awake or asleep readings there is no fall: "---" and no class.
    if (name == QLatin1String("VRTA"))
        return complete.stats[0].hasFall ? decimalText(complete.stats[0].fallPercent, 2, 4) + QLatin1Char('%')
                                         : QStringLiteral("---");
    if (name == QLatin1String("VRTA_Label")) {
        const auto dipping = TMAPAAnalyzer::dippingClass(complete.stats[0]);
        return dipping == TMAPAAnalyzer::DippingClass::None ? QString() : labels[static_cast<int>(dipping)];
    }

    // Names shorter than three characters, or without '_' as their second character, print empty
    // text.
    if (name.size() < 3 || name[1] != QLatin1Char('_'))
        return {};
    const QString channelName = name.mid(2);
    int channel = -1;
    if (channelName == QLatin1String("SYS"))
        channel = 0;
    else if (channelName == QLatin1String("DIA"))
        channel = 1;
    else if (channelName == QLatin1String("FC"))
        channel = 2;
    if (channel < 0)
        return {};
    const TMAPAAnalyzer::StatStruct& st = complete.stats[channel];
    // A curve the readings do not fix prints no figures; the variation needs none.
    if (!st.fitted && name[0] != QLatin1Char('v'))
        return QStringLiteral("---");
    switch (name[0].toLatin1()) {
    case 'm':
        return decimalText(st.mesor, 2, 5);
    case 'a':
        return decimalText(st.amplitude, 2, 5);
    case 'p':
        return decimalText(st.rhythmPercent, 2, 5);
    case 'v':
        // The FC channel has no variation, so "v_FC" prints empty text.
        if (channel == 2)
            return {};
        return st.hasVariation ? decimalText(st.variationPercent, 2, 5) : QStringLiteral("---");
    case 'c': {
        // The clock time of the peak, as the cosinor table shows it; a level curve has none.
        const int minute = TMAPAAnalyzer::acrophaseMinute(st);
        if (minute < 0)
            return QStringLiteral("---");
        // A minute of 450 prints "07:30", since 450 / 60 is 7 and 450 % 60 is 30.
        return QString::fromStdString(cFormat("%02d:%02d", minute / 60, minute % 60));
    }
    default:
        return {};
    }
}
