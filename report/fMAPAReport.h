#pragma once

#include "platform/core/DateTime.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ReportDataSet;
class ReportObject;
class ReportPicture;
class ReportTemplate;
class ReportView;
class TFormReportProgress;
class TMAPAAnalyzer;
class TMAPAStudy;

// The report form: holds the study report's template (the resource ":/report/fMAPAReport.xml"), binds
// a study to it and answers the engine's events while the pages are prepared. It is never shown; the
// report view makes a new one for every build of the report.
//
// Calling order: construct, setViewStyle, setStudy, then ReportEngine::prepare(*report).
class TFormMAPAReport : public QObject {
    Q_OBJECT
public:
    // Reads the template and binds its events and data sets. Not translated here.
    explicit TFormMAPAReport(QObject* owner = nullptr);
    ~TFormMAPAReport() override;

    // The trend graph's style (TMAPAViewStyle, 0 to 3).
    void setViewStyle(int style);
    // Binds the study and arranges the template: print options, pages and bands, graph views in place
    // of their placeholders, the dipping class, and the template's texts in the report's language.
    // Throws EConvertError, before anything is arranged, when the recording date-time is no valid date.
    void setStudy(TMAPAStudy* value);

    // ---- engine events
    // Set-up of pictures, the conclusions and the graph views before they print.
    void reportBeforePrint(ReportObject& object);
    // The value of a report variable; never throws: a value that cannot be computed is empty.
    QString reportGetValue(const QString& name);
    void dataSummaryFirst();
    void dataSummaryNext();
    bool dataSummaryCheckEOF() const;
    void dataEventFirst();
    void dataEventNext();
    bool dataEventCheckEOF() const;
    void reportProgressStart(int progress);
    void reportProgress(int progress);
    void reportProgressStop(int progress);

    // ---- arranging the template
    void readPrintOptions();
    void arrangeReport();
    // Puts a view of the class, named viewName, over the placeholder memo, with the memo's bounds and
    // frame. A class no one has registered yet leaves the placeholder as it is (null answer).
    ReportView* replaceMemoByView(const QString& memoName, const QString& className, const QString& viewName);

    std::unique_ptr<ReportTemplate> report;
    // Where the page being prepared is counted; none when null. Not owned.
    TFormReportProgress* progressDialog = nullptr;
    ReportDataSet* dataSummary = nullptr;
    ReportDataSet* dataEvent = nullptr;

    TMAPAStudy* study = nullptr;         // not owned
    TDateTime recordingStart = 0;
    bool summaryRowPending = false;
    int eventIndex = 0;
    int viewStyle = 0;
    bool showSummary = true;
    bool showMAPAGraphic = false;
    bool showDataTable = false;
    bool showSeriesGraphic = false;
    bool showStatistics = false;
    bool showHistogramGraphic = false;
    bool showCorrelationGraphic = false;
    bool showCircadianGraphic = false;
    bool excludeRejected = false;

private:
    // A figure with that many decimals, right-aligned in at least width characters, in the report
    // language's separator and the program's one rounding (fixedDecimals).
    QString decimalText(double value, int decimals, int width) const;
    // The recording's duration, "05 hs. 30 min." ("1 d. " before it from a day on), in the report's
    // language.
    QString durationText(TDateTime lapse) const;
    // A number of days, "8 d.", in the report's language.
    QString dayCountText(long long days) const;

    std::string reportLanguage = "en";   // of every text the report prints, and its figures
    // f() with the report's language current, in the text domain of the words the report shares with
    // the windows (units, the sex, the charts' titles and names); the interface's language and domain
    // again afterwards. Only the template's own texts are translated before the pages are prepared.
    template <class F>
    auto inReportLanguage(F&& f) const;
    QString variableValue(const QString& name);
    std::optional<QString> periodValue(const QString& name);
    std::optional<QString> statisticValue(const QString& name);
    QString cosinorValue(const QString& name);
    const TMAPAAnalyzer& analyzer(const QString& period) const;
    void skipLeftOutReadings();
    void markDippingClass();
    void translateTemplate();
    // The picture of the configuration value key; when it cannot be loaded, the warning with the path
    // and the picture hidden. An empty value leaves the picture as it is.
    void loadPicture(ReportPicture& picture, const char* key, const char* warning);
    // A graph view recognised by its name and class: the study, ranges, steps, series and switches,
    // then the copy of the study's data. A view's series are added only while it has none, so that
    // setting it up again never doubles them.
    void setUpGraphView(ReportView& view);
    int readingCount() const;
};
