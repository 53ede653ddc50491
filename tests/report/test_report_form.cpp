// The study report: the report form prepared into finished pages over a small study, its variables,
// the options that hide pages and bands, the report language, and the report view's PDF and e-mail.
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReferenceDevice.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrintDialog.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"
#include "report/fMAPAReport.h"
#include "report/fReportDataEditor.h"
#include "report/fReportOptions.h"
#include "report/fReportProgress.h"
#include "report/frReport.h"
#include "tests/core/ReadingsFixture.h"
#include "tests/report/ReportFormFixture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/PdfPictures.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace {

using zuvo::test::Reading;

// Ten-odd readings over a night: reading 5 has a recorder error, reading 6 is rejected. Sleep is
// 23:00 to 07:00; the awake limits are 135/85, the asleep ones 120/70.
const std::vector<Reading> Night = {
    {0, 8, 0, 120, 80, 70},  {0, 10, 0, 130, 85, 75},       {0, 12, 0, 140, 90, 80},
    {0, 14, 0, 125, 82, 72}, {0, 16, 0, 0, 0, 0, 1},        {0, 18, 0, 150, 95, 85, 0, true},
    {0, 20, 0, 137, 88, 78}, {0, 23, 30, 110, 70, 65},      {1, 2, 0, 100, 60, 60},
    {1, 5, 0, 105, 65, 62},  {1, 8, 30, 128, 84, 74},
};

QString text(const PreparedItem& item)
{
    const auto* t = std::get_if<PreparedText>(&item.content);
    if (!t)
        return {};
    QStringList lines;
    for (const PreparedTextLine& line : t->lines)
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

// The texts of the items made from one template object, in page order.
QStringList textsOf(const PreparedReport& report, const QString& name)
{
    QStringList out;
    for (const PreparedPage& page : report.pages())
        for (const PreparedItem& item : page.items())
            if (item.name == name)
                out << text(item);
    return out;
}

QStringList allTexts(const PreparedReport& report)
{
    QStringList out;
    for (const PreparedPage& page : report.pages())
        for (const PreparedItem& item : page.items())
            if (QString t = text(item); !t.isEmpty())
                out << t;
    return out;
}

// The template pages the output pages come from, each once, in order.
QStringList pagesOf(const PreparedReport& report)
{
    QStringList out;
    for (const PreparedPage& page : report.pages())
        if (out.isEmpty() || out.last() != page.templatePageName)
            out << page.templatePageName;
    return out;
}

struct ReportFixture : zuvo::test::ReportFormFixture {
    void SetUp() override
    {
        ReportFormFixture::SetUp();
        makeStudy(Night);
    }

    // The shared study with its dates, patient and doctor.
    void makeStudy(const std::vector<Reading>& rows, const char* specialFrom = "00:00", const char* specialTo = "00:00")
    {
        ReportFormFixture::makeStudy(rows, specialFrom, specialTo);
        study->setStudyDateTime("20240311093000");
        study->setProperty("patient/name", "Ana");
        study->setProperty("patient/surname", "P\xe9rez");   // Latin-1, as the core keeps it
        study->setProperty("patient/phoneNumber", "   ");
        study->setProperty("doctorName", "Dr. Sosa");
    }
    TMAPAReportData& settings() { return *study->getReportData(); }
};

// ---- the prepared report

TEST_F(ReportFixture, DefaultReportPrintsPatientStatisticsAndTheTableOfReadings)
{
    TFormReportProgress progress;
    form = std::make_unique<TFormMAPAReport>();
    form->progressDialog = &progress;
    form->setViewStyle(0);
    form->setStudy(study);
    const PreparedReport report = ReportEngine::prepare(*form->report);
    EXPECT_TRUE(progress.isHidden());
    EXPECT_EQ(progress.lbPage->text(), QString::number(report.pageCount()));
    EXPECT_EQ(pagesOf(report), QStringList({"Page1", "Page2", "Page3", "Page4", "Page5"}));

    const QStringList texts = allTexts(report);
    for (const char* expected : {
             "Estudio ZUVO", "Ana P\u00e9rez", "Dr. Sosa", "11/03/2024", "10/03/2024",
             "10/03/2024 08:00", "11/03/2024 08:30", "1 d. 00 hs. 30 min.",
             "  9 / 11",            // evValTotal: the error and the rejected reading are left out
             "140 - (12:00)",       // sysMaxTotal
             "100 - (02:00)",       // sysMinTotal
             "122",                 // sysMeanTotal: 1095 / 9 rounded
             " 22% > 135 /120",     // loadSysTotal: 140 and 137 of nine
             " 33% > 135",          // loadSysAwake: two of six
             "  0% > 120",          // loadSysAsleep
             "[08:00 - 23:00]-[07:00 - 08:30]", "[23:00 - 07:00]"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Empty properties print "---", blanks included.
    EXPECT_GE(texts.count(QStringLiteral("---")), 1);

    // Every page after the first repeats the header with the patient and the study date.
    EXPECT_EQ(textsOf(report, "memoHeaderStudy2").value(0), QString::fromUtf8("Estudio: Ana P\u00e9rez  -  11/03/2024"));

    // The table has every reading except the one with an error, numbered by position; the
    // rejected one is struck through.
    EXPECT_EQ(textsOf(report, "memoEvent"), QStringList({"1", "2", "3", "4", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(textsOf(report, "memoEvPA").value(4), QStringLiteral("150/ 95"));
    const QStringList strikes = textsOf(report, "memoReject");
    ASSERT_EQ(strikes.size(), 10);
    EXPECT_EQ(strikes[4], QString(70, QLatin1Char('=')));
    EXPECT_EQ(strikes.count(QString()), 9);
}

TEST_F(ReportFixture, ExcludingRejectedReadingsEndsTheTableAtTheLastKeptReading)
{
    // The last two readings rejected: the walk must stop at the end of the signal.
    std::vector<Reading> rows = Night;
    rows[9].rejected = true;
    rows[10].rejected = true;
    makeStudy(rows);
    settings().setOption("printExcluded", "true");
    const PreparedReport report = prepare();
    EXPECT_EQ(textsOf(report, "memoEvent"), QStringList({"1", "2", "3", "4", "7", "8", "9"}));
    EXPECT_EQ(textsOf(report, "memoReject").count(QString()), 7);
}

TEST_F(ReportFixture, OptionsChooseThePagesAndBands)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> options;
        QStringList pages;
        bool trend;
        bool table;
    };
    const Case cases[] = {
        {{}, {"Page1", "Page2", "Page3", "Page4", "Page5"}, true, true},
        {{{"printMAPAGraphic", "false"}}, {"Page1", "Page2", "Page3", "Page4", "Page5"}, false, true},
        {{{"printDataTable", "FALSE"}}, {"Page1", "Page2", "Page3", "Page4", "Page5"}, true, false},
        {{{"printMAPAGraphic", "false"}, {"printDataTable", "false"}, {"printStatistics", "no"}},
         {"Page1", "Page3", "Page5"}, false, false},
        {{{"printSeriesGraphic", "false"}, {"printHistogramGraphic", "false"}, {"printCorrelationGraphic", "TRUE"},
          {"printCircadianGraphic", "true"}},
         {"Page1", "Page2", "Page4", "Page6", "Page7"}, true, true},
    };
    for (const Case& c : cases) {
        makeStudy(Night);
        for (const auto& [key, value] : c.options)
            settings().setOption(key, value);
        const PreparedReport report = prepare();
        const QStringList texts = allTexts(report);
        SCOPED_TRACE(c.pages.join(' ').toStdString());
        EXPECT_EQ(pagesOf(report), c.pages);
        EXPECT_EQ(texts.contains(QString::fromUtf8("Gr\u00e1fico de Tendencias")), c.trend);
        EXPECT_EQ(texts.contains(QStringLiteral("Tabla de Datos")), c.table);
        EXPECT_EQ(textsOf(report, "memoEvent").isEmpty(), !c.table);
    }
}

TEST_F(ReportFixture, SpecialPeriodStatisticsPrintOnlyWhenThePeriodHasReadings)
{
    EXPECT_TRUE(textsOf(prepare(), "memoStatHeadExtra").isEmpty());

    makeStudy(Night, "09:00", "13:00");   // 10:00 and 12:00
    const PreparedReport report = prepare();
    EXPECT_EQ(textsOf(report, "memoStatHeadExtra"), QStringList({"Especial"}));
    EXPECT_TRUE(allTexts(report).contains(QStringLiteral("140 - (12:00)")));
}

TEST_F(ReportFixture, UserDataReplacesTheStudyDateOnEveryPageButNotTheReportName)
{
    settings().setUserData("studyDateTime", "1 de marzo");
    settings().setUserData("REPORT_NAME", "OTRO");
    const PreparedReport report = prepare();
    const QStringList headers = textsOf(report, "memoHeaderStudy2") + textsOf(report, "memoHeaderStudy5");
    ASSERT_GE(headers.size(), 2);
    for (const QString& header : headers)
        EXPECT_EQ(header, QString::fromUtf8("Estudio: Ana P\u00e9rez  -  1 de marzo"));
    EXPECT_TRUE(allTexts(report).contains(QStringLiteral("Estudio ZUVO")));
}

// ---- single variables

TEST_F(ReportFixture, VariablesFollowTheirFormatsAndGuards)
{
    form = std::make_unique<TFormMAPAReport>();
    form->setStudy(study);
    const auto value = [&](const char* name) { return form->reportGetValue(QLatin1String(name)); };

    EXPECT_EQ(value("evPerTotal"), QStringLiteral("81,82"));
    EXPECT_EQ(value("evValAsleep"), QStringLiteral("  3 /  3"));
    EXPECT_EQ(value("sysSdAsleep"), QStringLiteral("+/- 4,08"));
    EXPECT_EQ(value("intervalExtra"), QStringLiteral("[00:00 - 00:00]"));
    EXPECT_EQ(value("no-such-name"), QString());
    // The special period has no readings: its counts show zero, its percentage and the guarded
    // extremes are empty, and the other figures show that there is none.
    EXPECT_EQ(value("evValExtra"), QStringLiteral("  0 /  0"));
    EXPECT_EQ(value("evPerExtra"), QString());
    EXPECT_EQ(value("sysMaxExtra"), QString());
    for (const char* name : {"pamMaxExtra", "pamMinExtra", "pamMeanExtra", "pamSdExtra", "ppMinExtra", "dpMeanExtra"})
        EXPECT_EQ(value(name), QStringLiteral("---")) << name;
    EXPECT_EQ(value("loadSysExtra"), QString());

    study->setStudyDateTime("20241310120000");
    EXPECT_EQ(value("studyDateTime"), QStringLiteral("???"));

    // A same-day recording has no day count.
    makeStudy({{0, 8, 0, 120, 80, 70}, {0, 20, 15, 121, 81, 71}});
    form->study = study;
    EXPECT_EQ(value("lapseTime"), QStringLiteral("12 hs. 15 min."));
    // No awake reading at all: the awake percentage prints 0; the loads and the statistics have no
    // figure (the analyzer's reset values would print "-1 - (00:00)" and "0").
    makeStudy({{0, 23, 30, 110, 70, 65}, {1, 2, 0, 100, 60, 60}});
    form->study = study;
    EXPECT_EQ(value("evPerAwake"), QStringLiteral("0"));
    EXPECT_EQ(value("loadSysAwake"), QStringLiteral("---"));
    EXPECT_EQ(value("loadDiaAwake"), QStringLiteral("---"));
    for (const char* name : {"sysMinAwake", "sysMaxAwake", "diaMeanAwake", "fcSdAwake", "dpMinAwake"})
        EXPECT_EQ(value(name), QStringLiteral("---")) << name;
    EXPECT_EQ(value("sysMinAsleep"), QStringLiteral("100 - (02:00)"));
    EXPECT_EQ(value("intervalAwake"), QStringLiteral("---"));
    // The periods of the statistics table: the awake stretches that occur; over more than one night,
    // where the clock times repeat, the days of the total and the awake stretch once with the number
    // of days it occurs on.
    const auto at = [](int day, int hour, int minute) { return Reading{day, hour, minute, 110, 70, 65}; };
    const struct {
        const char* recording;
        std::vector<Reading> rows;
        const char* total;
        const char* awake;
    } periods[] = {
        {"fitted at 23:59", {at(0, 23, 59), at(1, 9, 0)}, "[23:59 - 09:00]", "[07:00 - 09:00]"},
        {"a day and one night", {at(0, 22, 0), at(1, 22, 30)}, "[22:00 - 22:30]", "[22:00 - 23:00]-[07:00 - 22:30]"},
        {"48 hours", {at(0, 10, 15), at(1, 12, 0), at(2, 10, 15)}, "[10/03 10:15 - 12/03 10:15]",
         "[07:00 - 23:00] (3 d.)"},
        {"sleep to wake-up", {at(0, 23, 0), at(1, 12, 0), at(2, 7, 0)}, "[10/03 23:00 - 12/03 07:00]",
         "[07:00 - 23:00] (1 d.)"},
    };
    for (const auto& p : periods) {
        makeStudy(p.rows);
        form->study = study;
        EXPECT_EQ(value("intervalTotal").toStdString(), p.total) << p.recording;
        EXPECT_EQ(value("intervalAwake").toStdString(), p.awake) << p.recording;
        EXPECT_EQ(value("intervalAsleep").toStdString(), "[23:00 - 07:00]") << p.recording;
    }
    // A special period whose readings are all rejected has readings but no figures.
    makeStudy({{0, 10, 0, 120, 80, 70, 0, true}, {0, 12, 0, 121, 81, 71}}, "09:00", "11:00");
    form->study = study;
    EXPECT_EQ(value("evValExtra"), QStringLiteral("  0 /  1"));
    EXPECT_EQ(value("sysMaxExtra"), QStringLiteral("---"));
    EXPECT_EQ(value("pamSdExtra"), QStringLiteral("---"));
    // A recording without readings gives empty times instead of reading past the signal.
    makeStudy({});
    form->study = study;
    EXPECT_EQ(value("iniDateTime"), QString());
    EXPECT_EQ(value("evPerTotal"), QString());
}

// A first reading on the wake-up minute, or a last one on the sleep or wake-up minute, is decided in
// whole minutes as the analyzers count it, whatever the minutes: a night or a day of no minute is
// none, and a night ends exactly where a reading on its wake-up minute stands.
TEST_F(ReportFixture, PeriodTextsOfReadingsOnTheBoundaryMinutes)
{
    const auto at = [](int day, int minuteOfDay) {
        return Reading{day, minuteOfDay / 60, minuteOfDay % 60, 120, 80, 70};
    };
    const struct {
        const char* recording;
        int firstDay, lastDay;
        bool firstWakes, lastWakes;   // on the wake-up minute, else on the sleep minute
        const char* total;   // %1 the wake-up time, %2 the sleep time
        const char* awake;
    } recordings[] = {
        {"24 hours from the wake-up", 0, 1, true, true, "[%1 - %1]", "[%1 - %2]-[%1 - %1]"},
        {"24 hours from the sleep", 0, 1, false, false, "[%2 - %2]", "[%2 - %2]-[%1 - %2]"},
        {"48 hours from the sleep to the wake-up", 0, 2, false, true, "[10/03 %2 - 12/03 %1]", "[%1 - %2] (1 d.)"},
        {"48 hours from the sleep", 0, 2, false, false, "[10/03 %2 - 12/03 %2]", "[%1 - %2] (2 d.)"},
        {"7 days to the wake-up", 0, 7, true, true, "[10/03 %1 - 17/03 %1]", "[%1 - %2] (7 d.)"},
    };
    const auto clock = [](int minute) { return QString::asprintf("%02d:%02d", minute / 60, minute % 60); };
    const auto filled = [&](const char* text, int wake, int sleep) {
        return QString::fromLatin1(text).replace("%1", clock(wake)).replace("%2", clock(sleep)).toStdString();
    };
    makeStudy(Night);
    form = std::make_unique<TFormMAPAReport>();
    form->setStudy(study);
    // Night ends one way or the other of the minute a reading stands on, as they were built by adding
    // fractions of a day: 35 wake-up minutes after two sleep times.
    for (const int sleep : {22 * 60, 23 * 60})
        for (int wake = 5 * 60; wake < 5 * 60 + 35; ++wake)
            for (const auto& r : recordings) {
                SCOPED_TRACE(r.recording + (", " + clock(sleep) + " to " + clock(wake)).toStdString());
                makeStudy({at(r.firstDay, r.firstWakes ? wake : sleep), at(r.firstDay, 12 * 60),
                           at(r.lastDay, r.lastWakes ? wake : sleep)});
                study->setSleepTime(clock(sleep).toLatin1().constData());
                study->setWakeupTime(clock(wake).toLatin1().constData());
                form->study = study;
                EXPECT_EQ(form->reportGetValue("intervalTotal").toStdString(), filled(r.total, wake, sleep));
                EXPECT_EQ(form->reportGetValue("intervalAwake").toStdString(), filled(r.awake, wake, sleep));
            }
}

TEST_F(ReportFixture, DatesFollowTheUsersShortDateFormat)
{
    // Under en_US the report writes the dates as the table and the hourly averages do: month first.
    if (!zuvo::test::inLocaleChild("en_US.UTF-8"))
        return;
    form = std::make_unique<TFormMAPAReport>();
    form->setStudy(study);
    const auto value = [&](const char* name) { return form->reportGetValue(QLatin1String(name)); };
    const QString first = DateToStr(study->getSignal()->getTime(0));
    EXPECT_EQ(value("studyDateTime"), QStringLiteral("3/11/2024"));
    EXPECT_EQ(value("iniDateTime"), first + value("iniDateTime").right(6));
    EXPECT_TRUE(value("iniDateTime").startsWith(QStringLiteral("3/")));
    EXPECT_EQ(value("evDate"), first);
    EXPECT_EQ(value("DATE"), DateToStr(Date()));
}

// The figures and the duration print in the report's language, with its decimal separator and its
// units, whatever the interface's: a Spanish report reads "81,82" as the Spanish screen does.
TEST_F(ReportFixture, FiguresAndDurationPrintInTheReportsLanguage)
{
    const struct {
        const char* language;
        const char* percent;
        const char* deviation;
        const char* duration;
        const char* height;
    } cases[] = {{"es", "81,82", "+/- 4,08", "1 d. 00 hs. 30 min.", "1,70"},
                 {"en", "81.82", "+/- 4.08", "1 d 00 h 30 min", "1.70"},
                 {"it", "81,82", "+/- 4,08", "1 g 00 h 30 min", "1,70"},
                 {"pt", "81,82", "+/- 4,08", "1 d 00 h 30 min", "1,70"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        database->writeConfigString("language/report", c.language);
        form = std::make_unique<TFormMAPAReport>();
        form->setStudy(study);
        // Weight and height are stored with "." (an earlier version wrote the user's ","); a stored
        // text that is no number prints as it is.
        for (const char* stored : {"1.70", "1,70"}) {
            study->setProperty("patient/height", stored);
            EXPECT_EQ(form->reportGetValue(QStringLiteral("demo/patient/height")), QLatin1String(c.height)) << stored;
        }
        study->setProperty("patient/weight", "setenta");
        EXPECT_EQ(form->reportGetValue(QStringLiteral("demo/patient/weight")), QStringLiteral("setenta"));
        EXPECT_EQ(form->reportGetValue(QStringLiteral("evPerTotal")), QLatin1String(c.percent));
        EXPECT_EQ(form->reportGetValue(QStringLiteral("sysSdAsleep")), QLatin1String(c.deviation));
        // Weight and height are stored with a point; an older study may hold the comma it was typed with.
        study->setProperty("patient/weight", "68.5");
        study->setProperty("patient/height", "1,70");
        const QChar mark = QLatin1Char(c.percent[2]);
        EXPECT_EQ(form->reportGetValue(QStringLiteral("demo/patient/weight")), QStringLiteral("68") + mark + QStringLiteral("5"));
        EXPECT_EQ(form->reportGetValue(QStringLiteral("demo/patient/height")), QStringLiteral("1") + mark + QStringLiteral("70"));
        makeStudy({{0, 22, 10, 120, 80, 70}, {1, 22, 40, 121, 81, 71}});
        form->study = study;
        EXPECT_EQ(form->reportGetValue(QStringLiteral("lapseTime")), QString::fromUtf8(c.duration));
        EXPECT_EQ(zuvo::i18n::currentLanguage(), "es");
        makeStudy(Night);
    }
}

// The patient's texts print in the report's language whatever the interface's: the sex, stored as
// the system's own word (or an earlier version's translation of it), in the report's words, a sex
// typed in by hand as it stands, the weight with the report's separator, the duration in its units.
TEST_F(ReportFixture, PatientTextsPrintInTheReportsLanguageUnderTheOtherInterface)
{
    const struct {
        const char *report, *interface, *stored, *sex, *weight, *duration;
    } cases[] = {
        {"en", "es", "Femenino", "Female", "68.5", "1 d 00 h 30 min"},
        {"en", "es", "Masculino", "Male", "68.5", "1 d 00 h 30 min"},
        {"en", "es", "N/C", "N/A", "68.5", "1 d 00 h 30 min"},
        {"en", "es", "Mujer", "Mujer", "68.5", "1 d 00 h 30 min"},
        {"es", "en", "Femenino", "Femenino", "68,5", "1 d. 00 hs. 30 min."},
        {"es", "en", "Male", "Masculino", "68,5", "1 d. 00 hs. 30 min."},
        {"es", "en", "N/A", "N/C", "68,5", "1 d. 00 hs. 30 min."},
    };
    study->setProperty("patient/weight", "68.5");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("report ") + c.report + " under " + c.interface + ", " + c.stored);
        zuvo::i18n::useLanguage(c.interface);
        database->writeConfigString("language/report", c.report);
        study->setProperty("patient/gender", c.stored);
        const PreparedReport report = prepare();
        EXPECT_EQ(textsOf(report, "Memo11").join('|').toStdString(), c.sex);
        EXPECT_EQ(textsOf(report, "Memo15").join('|').toStdString(), c.weight);
        EXPECT_EQ(textsOf(report, "Memo40").join('|').toStdString(), c.duration);
        EXPECT_EQ(zuvo::i18n::currentLanguage(), c.interface);
    }
}

// One number style per report: the tables and the correlation charts write their figures with the
// report language's separator, and a half rounds away from zero (printf would round 12.5 % and a
// deviation of 0.125 down to even).
TEST_F(ReportFixture, FiguresShareTheReportsSeparatorAndRoundHalvesAwayFromZero)
{
    // 64 readings every 20 minutes: 8 over the awake systolic limit (12.5 % of all) and a heart rate
    // of 70 but for one 71, whose deviation around the mean is exactly 0.125.
    std::vector<Reading> rows;
    for (int i = 0; i < 64; ++i) {
        const int minute = 8 * 60 + 20 * i;
        rows.push_back({minute / 1440, minute % 1440 / 60, minute % 60, i < 8 ? 140 : 110 + i % 9, 60 + i % 16, i == 10 ? 71 : 70});
    }
    makeStudy(rows);
    settings().setOption("printCorrelationGraphic", "true");
    const QString pdf = zuvo::test::makeTempFolder("pdf") + QStringLiteral("/figures.pdf");
    const struct {
        const char* language;
        const char* deviation;
        QChar separator;
    } cases[] = {{"es", "+/- 0,13", QLatin1Char(',')}, {"en", "+/- 0.13", QLatin1Char('.')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        database->writeConfigString("language/report", c.language);
        const PreparedReport report = prepare();
        EXPECT_EQ(textsOf(report, "Memo124").join('|').toStdString(), " 13% > 135 /120");   // loadSysTotal
        EXPECT_EQ(textsOf(report, "Memo168").join('|').toStdString(), c.deviation);          // fcSdTotal

        ReportPdfExport::write(report, pdf, {});
        const zuvo::test::ToolRun run = zuvo::test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (run.exitCode != 0)
            GTEST_SKIP() << "pdftotext is not installed";
        const QString text = QString::fromUtf8(run.output);
        const QString figure = QStringLiteral("\\d") + QRegularExpression::escape(c.separator) + QStringLiteral("\\d{3}");
        // The nine charts of the periods with readings have their R², the complete PS-PD one its
        // stiffness index too.
        EXPECT_EQ(text.count(QStringLiteral("R\u00B2: ")), 9);
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("R\u00B2: ") + figure)), 9) << text.toStdString();
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("AASI: ") + figure)), 1) << text.toStdString();
    }
}

TEST_F(ReportFixture, CosinorAndDippingValues)
{
    form = std::make_unique<TFormMAPAReport>();
    form->setStudy(study);
    struct Case {
        double acrophase;
        const char* clock;
    };
    study->completeAnalyzer->stats[0].fitted = true;
    study->completeAnalyzer->stats[0].amplitude = 10;
    for (const Case& c : {Case{std::numbers::pi / 2, "18:00"}, Case{1.0, "20:10"}, Case{-std::numbers::pi / 2, "06:00"},
                          Case{2 * std::numbers::pi * (1 - 903.5 / 1440), "15:03"}}) {
        study->completeAnalyzer->stats[0].acrophase = c.acrophase;
        EXPECT_EQ(form->reportGetValue("c_SYS"), QLatin1String(c.clock)) << c.acrophase;
    }
    // A level curve (all readings equal) has no peak to print.
    study->completeAnalyzer->stats[0].amplitude = 0;
    EXPECT_EQ(form->reportGetValue("c_SYS"), QLatin1String("---"));
    study->completeAnalyzer->stats[0].amplitude = 10;
    struct Fall {
        double vrta;
        bool hasFall;
        const char* text;
        const char* label;
    };
    for (const Fall& f : {Fall{9.996, true, "10,00%", "Non Dipper"}, Fall{-0.5, true, "-0,50%", "Riser"},
                          Fall{10, true, "10,00%", "Dipper"}, Fall{20, true, "20,00%", "Over Dipper"},
                          Fall{NAN, true, " nan%", ""}, Fall{0, false, "---", ""}}) {
        study->completeAnalyzer->stats[0].fallPercent = f.vrta;
        study->completeAnalyzer->stats[0].hasFall = f.hasFall;
        EXPECT_EQ(form->reportGetValue("VRTA"), QLatin1String(f.text)) << f.vrta;
        EXPECT_EQ(form->reportGetValue("VRTA_Label"), QLatin1String(f.label)) << f.vrta;
    }
    EXPECT_EQ(form->reportGetValue("v_FC"), QString());

    // A curve the readings do not fix prints no figures; the variation needs none.
    study->completeAnalyzer->stats[0].fitted = false;
    for (const char* name : {"m_SYS", "a_SYS", "c_SYS", "p_SYS"})
        EXPECT_EQ(form->reportGetValue(name), QLatin1String("---")) << name;
    EXPECT_NE(form->reportGetValue("v_SYS"), QLatin1String("---"));
}

TEST_F(ReportFixture, TheDippingClassOfTheFallIsBold)
{
    settings().setOption("printCircadianGraphic", "true");
    struct Case {
        double vrta;
        bool hasFall;
        const char* bold;
    };
    for (const Case& c : {Case{-0.5, true, "memoRiser"}, Case{0, true, "memoNonDipper"}, Case{10, true, "memoDipper"},
                          Case{25, true, "memoOverDipper"}, Case{NAN, true, nullptr}, Case{0, false, nullptr}}) {
        study->completeAnalyzer->stats[0].fallPercent = c.vrta;
        study->completeAnalyzer->stats[0].hasFall = c.hasFall;
        form = std::make_unique<TFormMAPAReport>();
        form->setStudy(study);
        for (const char* name : {"memoRiser", "memoNonDipper", "memoDipper", "memoOverDipper"})
            EXPECT_EQ(form->report->find<ReportMemo>(name)->font().bold(), c.bold && !strcmp(name, c.bold))
                << c.vrta << " " << name;
    }
}

TEST_F(ReportFixture, PreparedReportPrintsTheComputedFallAndItsClass)
{
    // Awake PS 124, 123, 123 and asleep 111: exactly 10 %, a dipper. A morning of awake readings: no
    // fall, and no curve (its least-squares MESOR would be -15). Three readings: no cosinor figure at
    // all, not even the variation.
    struct Case {
        std::vector<Reading> rows;
        const char* fall;
        const char* label;
        const char* bold;
        bool fitted;
        bool variation = true;
    };
    const Case cases[] = {
        {{{0, 10, 0, 124, 80, 70}, {0, 14, 0, 123, 80, 70}, {0, 18, 0, 123, 80, 70}, {1, 2, 0, 111, 70, 60}},
         "10,00%", "Dipper", "memoDipper", true},
        {{{0, 9, 0, 120, 80, 70}, {0, 9, 20, 125, 82, 72}, {0, 9, 50, 130, 85, 75}, {0, 10, 10, 128, 84, 71},
          {0, 10, 30, 122, 81, 69}, {0, 11, 0, 126, 83, 73}},
         "---", "", nullptr, false},
        {{{0, 10, 0, 124, 80, 70}, {0, 18, 0, 123, 80, 70}, {1, 2, 0, 111, 70, 60}}, "---", "", nullptr, false, false},
    };
    for (const Case& c : cases) {
        makeStudy(c.rows);
        settings().setOption("printCircadianGraphic", "true");
        const PreparedReport report = prepare();
        EXPECT_EQ(textsOf(report, "Memo85"), QStringList({c.fall})) << c.fall;
        EXPECT_EQ(textsOf(report, "Memo317"), QStringList({c.fall})) << c.fall;
        EXPECT_EQ(textsOf(report, "Memo87"), QStringList({c.label})) << c.fall;
        EXPECT_EQ(textsOf(report, "Memo297").value(0) == QLatin1String("---"), !c.fitted) << c.fall; // m_SYS
        EXPECT_EQ(textsOf(report, "Memo313").value(0) == QLatin1String("---"), !c.variation) << c.fall; // v_SYS
        EXPECT_EQ(textsOf(report, "Memo314").value(0) == QLatin1String("---"), !c.variation) << c.fall; // v_DIA
        for (const char* name : {"memoRiser", "memoNonDipper", "memoDipper", "memoOverDipper"})
            for (const PreparedPage& page : report.pages())
                for (const PreparedItem& item : page.items())
                    if (item.name == QLatin1String(name))
                        EXPECT_EQ(std::get<PreparedText>(item.content).font.bold(), c.bold && !strcmp(name, c.bold))
                            << c.fall << " " << name;
    }
}

// ---- graph views in place of their placeholders

class StandInSeriesView : public ReportView {
public:
    StandInSeriesView() : ReportView(QStringLiteral("TfrxSeriesView")) {}
    std::string persistState() const override { return "serie"; }
};

TEST_F(ReportFixture, RegisteredViewClassesReplaceTheirPlaceholdersAndOthersLeaveThem)
{
    ReportViewRegistry::registerClass<StandInSeriesView>(QStringLiteral("TfrxSeriesView"));
    settings().setOption("printCircadianGraphic", "true");
    form = std::make_unique<TFormMAPAReport>();
    const QRectF placeholder = form->report->find<ReportMemo>("memoPSGraphic")->bounds();
    form->setStudy(study);

    auto* view = form->report->find<ReportView>("PSGraphic");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->bounds(), placeholder);
    EXPECT_EQ(view->frame().sides, int(ReportFrame::All));
    EXPECT_EQ(form->report->find<ReportMemo>("memoPSGraphic")->bounds(), placeholder.adjusted(-1, -1, 0, 0));
    EXPECT_NE(form->report->find<ReportView>("CosinorGraphic"), nullptr);
    // A class no one has registered leaves its placeholder alone.
    EXPECT_NE(form->report->find<ReportView>("PSHistoAll"), nullptr);
    EXPECT_EQ(form->replaceMemoByView(QStringLiteral("memoPSHistoAll"), QStringLiteral("TfrxNoSuchView"),
                                      QStringLiteral("NoSuchView")),
              nullptr);
    EXPECT_EQ(form->report->find<ReportView>("NoSuchView"), nullptr);
    EXPECT_NE(form->report->find<ReportMemo>("memoPSHistoAll"), nullptr);

    const PreparedReport report = ReportEngine::prepare(*form->report);
    int views = 0;
    for (const PreparedPage& page : report.pages())
        for (const PreparedItem& item : page.items())
            if (const auto* v = std::get_if<PreparedView>(&item.content); v && v->persistedText() == "serie")
                ++views;
    EXPECT_EQ(views, 7);   // six series and the cosinor curves
}

// ---- report language

struct ReportLanguage : ReportFixture {
    void SetUp() override
    {
        ReportFixture::SetUp();
        zuvo::i18n::initialize(QStringLiteral(REPORT_FIXTURE_LOCALE));
    }
};

TEST_F(ReportLanguage, TemplateTextsInTheReportLanguageThenTheInterfaceLanguageReturns)
{
    zuvo::i18n::useLanguage("es");
    database->writeConfigString("language/report", "it");
    const PreparedReport italian = prepare();
    EXPECT_TRUE(allTexts(italian).contains(QStringLiteral("Tabella dei dati")));
    EXPECT_TRUE(allTexts(italian).contains(QStringLiteral("Studio ZUVO")));
    EXPECT_EQ(zuvo::i18n::currentLanguage(), "es");
    EXPECT_EQ(zuvo::i18n::currentTextDomain(), "default");

    // Interface in Italian, report in Spanish: the interface keeps its language afterwards.
    zuvo::i18n::useLanguage("it");
    database->writeConfigString("language/report", "es");
    const PreparedReport spanish = prepare();
    EXPECT_TRUE(allTexts(spanish).contains(QStringLiteral("Tabla de Datos")));
    EXPECT_EQ(qtr("Error al generar e-mail."), QStringLiteral("Errore nella generazione dell'e-mail."));
    EXPECT_EQ(zuvo::i18n::currentTextDomain(), "default");
}

// Readings every half hour from 10:15 on the first day, for that many hours.
std::vector<Reading> halfHourly(int hours)
{
    std::vector<Reading> rows;
    for (int i = 0; i <= hours * 2; ++i) {
        const int minute = 10 * 60 + 15 + 30 * i;
        rows.push_back({minute / 1440, minute % 1440 / 60, minute % 60, 110 + i * 7 % 40, 70 + i * 3 % 20, 60 + i * 5 % 30});
    }
    return rows;
}

// Every text the template prints stays whole inside its box, in each language of the report and for a
// day, two days and a week of readings: no label or period is cut or runs into the next one.
TEST_F(ReportFixture, EveryTextFitsItsBoxInTheFourLanguages)
{
    const struct {
        const char* recording;
        std::vector<Reading> rows;
        const char* total;   // the statistics table's periods
        const char* awake;   // %1: "d." in the report's language
    } recordings[] = {
        {"24 hours", Night, "[08:00 - 08:30]", "[08:00 - 23:00]-[07:00 - 08:30]"},
        {"48 hours", halfHourly(48), "[10/03 10:15 - 12/03 10:15]", "[07:00 - 23:00] (3 %1)"},
        {"7 days", halfHourly(7 * 24), "[10/03 10:15 - 17/03 10:15]", "[07:00 - 23:00] (8 %1)"},
    };
    const std::pair<const char*, const char*> languages[] = {{"es", "d."}, {"en", "d"}, {"it", "g"}, {"pt", "d"}};
    for (const auto& r : recordings)
        for (const auto& [language, day] : languages) {
            SCOPED_TRACE(std::string(r.recording) + " " + language);
            makeStudy(r.rows);
            for (const char* option : {"printCorrelationGraphic", "printCircadianGraphic"})
                settings().setOption(option, "true");
            database->writeConfigString("language/report", language);
            const PreparedReport report = prepare();
            EXPECT_EQ(textsOf(report, "Memo126").join('|').toStdString(), r.total);
            EXPECT_EQ(textsOf(report, "Memo132").join('|').toStdString(),
                      QString::fromLatin1(r.awake).arg(QLatin1String(day)).toStdString());
            for (const PreparedPage& page : report.pages())
                for (const PreparedItem& item : page.items()) {
                    const auto* text = std::get_if<PreparedText>(&item.content);
                    // The rule of "=" over a rejected reading's row is cut at its box on purpose.
                    if (!text || item.name == QLatin1String("memoReject"))
                        continue;
                    for (const PreparedTextLine& line : text->lines) {
                        const double width = reportLineLayout(line.text, text->font)->lineAt(0).naturalTextWidth();
                        EXPECT_GE(line.origin.x(), 0)
                            << language << " " << item.name.toStdString() << ": " << line.text.toStdString();
                        EXPECT_LE(line.origin.x() + width, item.rect.width() + 0.5)
                            << language << " " << item.name.toStdString() << ": " << line.text.toStdString();
                        EXPECT_LE(line.origin.y() + text->lineHeight, item.rect.height() + 0.5)
                            << language << " " << item.name.toStdString() << ": " << line.text.toStdString();
                    }
                }
        }
}

// ---- the report view

struct ReportViewFrame : ReportFixture {
    void SetUp() override
    {
        ReportFixture::SetUp();
        frame = std::make_unique<TFrameReport>();
        frame->setStudy(study);
        frame->resize(800, 600);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        ReportFixture::TearDown();
    }
    // The pages shown once the preparation has laid out the last, between events as in the program.
    const PreparedReport& wholeReport()
    {
        for (int round = 0; frame->isPreparing() && round < 1000; ++round)
            QApplication::processEvents();
        EXPECT_FALSE(frame->isPreparing());
        return frame->frxPreview1->report();
    }
    std::unique_ptr<TFrameReport> frame;
    zuvo::test::ScriptedMessages boxes;
};

QString pdfText(const QString& path)
{
    const zuvo::test::ToolRun run = zuvo::test::runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return run.exitCode == 0 ? QString::fromUtf8(run.output) : QString();
}

TEST_F(ReportViewFrame, SavesTheShownPagesAsPdfUnderTheChosenName)
{
    frame->showReport();
    ASSERT_EQ(frame->frxPreview1->pageCount(), frame->frxPreview1->report().pageCount());
    ASSERT_GT(frame->frxPreview1->pageCount(), 0);

    zuvo::test::ScriptedChoosers choosers;
    choosers.answerFile(std::nullopt);
    frame->ActionSave->trigger();   // cancelled: nothing written
    const QString path = zuvo::test::makeTempFolder("pdf") + QStringLiteral("/informe.pdf");
    choosers.answerFile(path);
    frame->ActionSave->trigger();

    ASSERT_EQ(choosers.calls().size(), 2);
    EXPECT_EQ(choosers.calls()[1].proposed, QString::fromUtf8("P\u00e9rez Ana - Informe ZUVO"));
    EXPECT_EQ(choosers.calls()[1].filter, QStringLiteral("Archivos Adobe PDF (*.pdf)|*.pdf"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    const QString pdf = pdfText(path);
    if (pdf.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(pdf.contains(QString::fromUtf8("Ana P\u00e9rez")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("140 - (12:00)")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Hoja 5")));
}

TEST_F(ReportViewFrame, ABuildThatFailsIsShownAndKeepsThePreviousPages)
{
    frame->showReport();
    const int pages = wholeReport().pageCount();
    study->setRecordingDateTime("20241310120000");
    frame->showReport();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QString::fromUtf8("Error durante generaci\u00f3n del informe: ")))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(frame->frxPreview1->pageCount(), pages);
    // Those pages are no longer the report: saving tries the build again, says why it fails and
    // writes nothing.
    zuvo::test::ScriptedChoosers choosers;
    frame->ActionSave->trigger();
    EXPECT_TRUE(choosers.calls().isEmpty());
    EXPECT_EQ(boxes.shown().size(), 2);
}

// Readings every quarter of an hour for eight days: a report of some twenty pages.
std::vector<Reading> eightDays()
{
    std::vector<Reading> rows;
    for (int day = 0; day < 8; ++day)
        for (int quarter = 0; quarter < 96; ++quarter)
            rows.push_back({day, quarter / 4, quarter % 4 * 15, 110 + (day * 7 + quarter) % 40, 70 + quarter % 20,
                            60 + quarter % 30});
    return rows;
}

struct LongReportFrame : ReportViewFrame {
    void SetUp() override
    {
        ReportViewFrame::SetUp();
        makeStudy(eightDays());
        frame->setStudy(study);
    }
    // A build of the report anew, left with its first page shown.
    void rebuild()
    {
        (frame->viewStyle == 0 ? frame->acStick : frame->acDist)->trigger();
        ASSERT_EQ(frame->frxPreview1->pageCount(), 1);
        ASSERT_TRUE(frame->isPreparing());
    }
};

TEST_F(LongReportFrame, ShowsTheFirstPageAtOnceAndTheRestBetweenEvents)
{
    const PreparedReport atOnce = prepare();
    ASSERT_GE(atOnce.pageCount(), 15);
    frame->showReport();
    EXPECT_EQ(frame->frxPreview1->pageCount(), 1);
    EXPECT_TRUE(frame->isPreparing());
    QApplication::processEvents();
    EXPECT_GE(frame->frxPreview1->pageCount(), 2);
    EXPECT_EQ(frame->frxPreview1->pageIndex(), 0);   // the page read stays where it is
    EXPECT_EQ(wholeReport().dump(), atOnce.dump());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A build that fails gives up the half report shown: none of it can be printed.
    rebuild();
    study->setRecordingDateTime("20241310120000");
    frame->acHipo->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(frame->frxPreview1->pageCount(), 0);
    EXPECT_FALSE(frame->isPreparing());
}

struct PageCountingPrintDialog : IReportPrintDialog {
    int pageCount = -1;
    bool exec(QPrinter&, int pages, QWidget*) override
    {
        pageCount = pages;
        return false;
    }
};

// Print, PDF and the last page never act on part of the report: what is left is laid out first.
TEST_F(LongReportFrame, PrintPdfAndTheLastPageTakeTheWholeReport)
{
    const int whole = prepare().pageCount();
    PageCountingPrintDialog printDialog;
    IReportPrintDialog* previous = IReportPrintDialog::install(&printDialog);
    zuvo::test::ScriptedChoosers choosers;
    const QString path = zuvo::test::makeTempFolder("pdf") + QStringLiteral("/informe.pdf");
    const struct {
        const char* command;
        std::function<void()> run;
        std::function<void()> check;
    } cases[] = {
        {"print", [&] { frame->ActionPrint->trigger(); }, [&] { EXPECT_EQ(printDialog.pageCount, whole); }},
        {"pdf",
         [&] {
             choosers.answerFile(path);
             frame->ActionSave->trigger();
         },
         [&] {
             const QString pdf = pdfText(path);
             if (pdf.isEmpty())
                 return;   // no pdftotext
             EXPECT_TRUE(pdf.contains(QStringLiteral("Hoja %1").arg(whole)));
             EXPECT_FALSE(pdf.contains(QStringLiteral("Hoja %1").arg(whole + 1)));
         }},
        {"last page", [&] { frame->ActionLast->trigger(); },
         [&] { EXPECT_EQ(frame->frxPreview1->pageIndex(), whole - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        rebuild();
        c.run();
        EXPECT_FALSE(frame->isPreparing());
        EXPECT_EQ(frame->frxPreview1->pageCount(), whole);
        c.check();
    }
    IReportPrintDialog::install(previous);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Hidden, the view lays out no pages; shown again it goes on; a change while it is hidden drops what
// it had, and showing it builds the report of the changed study.
TEST_F(LongReportFrame, LeftItWaitsAndAChangeDropsIt)
{
    frame->showReport();
    const ReportTemplate* built = frame->report;
    frame->hide();
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    EXPECT_EQ(frame->frxPreview1->pageCount(), 1);
    EXPECT_TRUE(frame->isPreparing());

    frame->show();
    frame->showReport();
    EXPECT_EQ(frame->report, built);
    QApplication::processEvents();
    EXPECT_GE(frame->frxPreview1->pageCount(), 2);

    frame->hide();
    study->getSignal()->setValue(SignalChannel::Rejected, 3, 1);
    study->notifyDataChanged();
    EXPECT_EQ(frame->frxPreview1->pageCount(), 0);
    EXPECT_FALSE(frame->isPreparing());
    frame->show();
    frame->showReport();
    EXPECT_EQ(wholeReport().dump(), prepare().dump());
    EXPECT_TRUE(textsOf(frame->frxPreview1->report(), "memoReject")[3].contains(QLatin1Char('=')));
}

TEST_F(ReportViewFrame, ExcludeToggleAndStyleRebuildTheReport)
{
    frame->showReport();
    frame->ActionExclude->trigger();
    EXPECT_EQ(settings().getOption("printExcluded"), "true");
    EXPECT_FALSE(textsOf(wholeReport(), "memoEvent").contains("6"));
    frame->ActionExclude->trigger();
    EXPECT_EQ(settings().getOption("printExcluded"), "false");
    EXPECT_TRUE(textsOf(wholeReport(), "memoEvent").contains("6"));

    frame->acHipo->trigger();
    EXPECT_EQ(frame->viewStyle, 2);
    EXPECT_TRUE(frame->acHipo->isChecked());
    EXPECT_FALSE(frame->acDist->isChecked());
}

TEST_F(ReportViewFrame, PickingAHeadingWritesItsSevenKeysAndRebuilds)
{
    database->getHeadings() = {{"Clinica Norte", "Cardio", "", "", "0", "Calle 1", "", "false"},
                               {"Hospital Sur", "", "", "", "", "", "", "false"}};
    database->writeConfigString("institution/name", "HOSPITAL SUR");
    frame->fillHeadingList();
    EXPECT_EQ(frame->cbHeadings->count(), 2);
    EXPECT_EQ(frame->cbHeadings->currentIndex(), 1);

    database->writeConfigString("institution/name", "Otro");
    frame->fillHeadingList();
    EXPECT_EQ(frame->cbHeadings->currentIndex(), -1);

    database->writeConfigString("institution/sign", "old.png");
    frame->ActionHeadingExecute(0);
    std::string value;
    database->readConfigString("institution/department", value);
    EXPECT_EQ(value, "Cardio");
    database->readConfigString("institution/sign", value);
    EXPECT_EQ(value, "");
    database->readConfigString("institution/data[0]", value);
    EXPECT_EQ(value, "Calle 1");
    EXPECT_TRUE(allTexts(wholeReport()).contains(QStringLiteral("Clinica Norte")));
}

TEST_F(ReportViewFrame, EmailsTodaysPdfAndClearsOlderOnes)
{
    frame->showReport();
    const QString folder = mailFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [&](const QString& name, const QDateTime& when) {
        const QString path = folder + QLatin1Char('/') + name;
        zuvo::test::writeFileBytes(path, "x");
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(when, QFileDevice::FileModificationTime);
        return path;
    };
    const QString old = write("viejo.PDF", QDateTime::currentDateTime().addDays(-1));
    const QString other = write("99 Otro Paciente.pdf", QDateTime::currentDateTime());
    const QString notPdf = write("nota.txt", QDateTime::currentDateTime().addDays(-3));

    zuvo::test::RecordingMailer mailer;
    frame->ToolButton20->click();

    ASSERT_EQ(mailer.sent.size(), 1);
    const zuvo::ui::MailMessage& message = mailer.sent[0];
    const QString expected = folder + QStringLiteral("/%1 P\u00e9rez Ana.pdf").arg(study->getPatientId());
    EXPECT_EQ(message.attachments, QStringList{expected});
    EXPECT_EQ(message.subject, QStringLiteral("Estudio Tessamond ZUVO"));
    EXPECT_EQ(message.body, QStringLiteral("Tessamond"));
    ASSERT_EQ(message.recipients.size(), 2);
    EXPECT_EQ(message.recipients[0].name, QStringLiteral("N.N."));
    EXPECT_TRUE(message.recipients[1].copy);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(notPdf));
    EXPECT_TRUE(boxes.shown().isEmpty());
    const QString pdf = pdfText(expected);
    if (!pdf.isEmpty())
        EXPECT_TRUE(pdf.contains(QStringLiteral("Dr. Sosa")));

    // The mail program refuses the message: said, with its reason and where the PDF stays.
    mailer.result = false;
    frame->ToolButton20->click();
    const QString kept = QStringLiteral("\n\nEl informe quedó guardado como PDF en la carpeta ") + folder
                         + QStringLiteral(": puede adjuntarlo a un mensaje a mano.");
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error al generar e-mail. fallo simulado") + kept});
    EXPECT_TRUE(QFileInfo::exists(expected));
}

// The desktop's mail hand-over: the recipient is left for the user to fill in, and a desktop without
// a mail program is named as the reason.
TEST_F(ReportViewFrame, EmailThroughTheDesktopLeavesTheRecipientToTheUserAndSaysWhyItFailed)
{
    frame->showReport();
    const QString folder = mailFolderPath();
    const QString pdf = folder + QStringLiteral("/%1 P\u00e9rez Ana.pdf").arg(study->getPatientId());
    {
        zuvo::test::FakeProgram mail(QStringLiteral("xdg-email"), 0);
        frame->ToolButton20->click();
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        EXPECT_EQ(mail.arguments(),
                  (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Estudio Tessamond ZUVO"),
                               QStringLiteral("--body"), QStringLiteral("Tessamond"), QStringLiteral("--attach"), pdf}));
    }
    {
        zuvo::test::FakeProgram mail(QStringLiteral("xdg-email"), 3, "xdg-email: no method available for sending mail\n");
        frame->ToolButton20->click();
    }
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Error al generar e-mail. No hay ningún programa de correo instalado.\n\n"
                                         "El informe quedó guardado como PDF en la carpeta ")
                          + folder + QStringLiteral(": puede adjuntarlo a un mensaje a mano.")});
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

// A "/" in the patient's name is no folder: the PDF is written and mailed under a name with "_", and
// the save dialog proposes such a name too.
TEST_F(ReportViewFrame, SlashInThePatientsNameMakesNoFolderOfTheFileName)
{
    study->setProperty("patient/surname", "P\xe9rez/Garc\xed" "a");   // Latin-1, as the core keeps it
    frame->showReport();
    ASSERT_TRUE(QDir().mkpath(mailFolderPath()));
    zuvo::test::RecordingMailer mailer;
    frame->ToolButton20->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
    ASSERT_EQ(mailer.sent.size(), 1);
    const QString expected =
        mailFolderPath() + QStringLiteral("/%1 P\u00e9rez_Garc\u00eda Ana.pdf").arg(study->getPatientId());
    EXPECT_EQ(mailer.sent[0].attachments, QStringList{expected});
    EXPECT_TRUE(QFileInfo(expected).isFile());

    zuvo::test::ScriptedChoosers choosers;
    choosers.answerFile(std::nullopt);
    frame->ActionSave->trigger();
    ASSERT_EQ(choosers.calls().size(), 1);
    EXPECT_EQ(choosers.calls()[0].proposed, QStringLiteral("P\u00e9rez_Garc\u00eda Ana - Informe ZUVO"));
}

TEST_F(ReportViewFrame, EmailWithoutAMailFolderSendsNothing)
{
    // The maker's folder is gone, and only the last level is ever made.
    ASSERT_TRUE(QDir(makerFolderPath()).removeRecursively());
    zuvo::test::RecordingMailer mailer;
    frame->ToolButton20->click();
    EXPECT_TRUE(mailer.sent.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("No se pudo crear el directorio. No se enviar")));
}

// A print dialog that prints into a PDF file.
class PrintToFile : public IReportPrintDialog {
public:
    explicit PrintToFile(QString path) : path(std::move(path)) { previous = IReportPrintDialog::install(this); }
    ~PrintToFile() override { IReportPrintDialog::install(previous); }
    bool exec(QPrinter& printer, int, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    }
    QString path;
    IReportPrintDialog* previous = nullptr;
};

// A picture of one colour, written over path.
void writePicture(const QString& path, Qt::GlobalColor colour, int width)
{
    QImage picture(width, width / 2, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

// Pixels of the first page, at a low resolution, near the colour.
int pixelsOf(const QString& pdf, QRgb colour)
{
    const std::vector<QImage> pages = zuvo::test::pdfPagePictures(pdf, 30);
    int count = 0;
    if (pages.empty())
        return -1;
    for (int y = 0; y < pages[0].height(); ++y)
        for (int x = 0; x < pages[0].width(); ++x) {
            const QRgb p = pages[0].pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) + std::abs(qBlue(p) - qBlue(colour)) < 60;
        }
    return count;
}

// Printing, saving and mailing give the report of the present settings even while the view still
// shows pages prepared before the heading, the report language or the logo changed (the logo
// replaced under the same name, which no dialog sees).
TEST_F(ReportViewFrame, PrintSaveAndMailGiveTheReportOfThePresentSettings)
{
    const QString folder = zuvo::test::makeTempFolder("present");
    const QString logo = folder + QStringLiteral("/logo.png");
    ASSERT_TRUE(QDir().mkpath(mailFolderPath()));
    zuvo::test::ScriptedChoosers choosers;
    zuvo::test::RecordingMailer mailer;
    const struct {
        const char* way;
        std::function<QString()> send;   // the PDF that went out
    } ways[] = {
        {"print",
         [&] {
             PrintToFile printer(folder + QStringLiteral("/printed.pdf"));
             frame->ActionPrint->trigger();
             return printer.path;
         }},
        {"save",
         [&] {
             choosers.answerFile(folder + QStringLiteral("/saved.pdf"));
             frame->ActionSave->trigger();
             return folder + QStringLiteral("/saved.pdf");
         }},
        {"mail",
         [&] {
             frame->ToolButton20->click();
             return mailer.sent.isEmpty() ? QString() : mailer.sent.last().attachments.value(0);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        database->writeConfigString("institution/name", "Clinica Norte");
        database->writeConfigString("language/report", "es");
        database->writeConfigString("institution/logo", logo.toStdString());
        writePicture(logo, Qt::red, 40);
        frame->showReport();
        ASSERT_TRUE(allTexts(frame->frxPreview1->report()).contains(QStringLiteral("Clinica Norte")));

        database->writeConfigString("institution/name", "Hospital Sur");
        database->writeConfigString("language/report", "en");
        writePicture(logo, Qt::blue, 60);
        const QString pdf = w.send();
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        EXPECT_TRUE(text.contains(QStringLiteral("Hospital Sur")));
        EXPECT_FALSE(text.contains(QStringLiteral("Clinica Norte")));
        EXPECT_TRUE(text.contains(QStringLiteral("Statistical data")));
        EXPECT_FALSE(text.contains(QString::fromUtf8("Datos estad\u00edsticos")));
        EXPECT_GT(pixelsOf(pdf, qRgb(0, 0, 255)), 20);
        EXPECT_EQ(pixelsOf(pdf, qRgb(255, 0, 0)), 0);
        // The view shows what went out.
        EXPECT_TRUE(allTexts(frame->frxPreview1->report()).contains(QStringLiteral("Hospital Sur")));
    }
}

// ---- report options and report data

TEST_F(ReportFixture, OptionsDialogShowsTheOptionsAndWritesAllOfThemOnOk)
{
    TFormReportOptions dialog;
    EXPECT_THROW(dialog.FormShow(), Exception);

    dialog.setReportData(&settings());
    dialog.FormShow();
    for (QCheckBox* box : {dialog.checkPrintDataTable, dialog.checkPrintStatistics, dialog.checkPrintMapaGraphic,
                           dialog.checkPrintSeriesGraphic, dialog.checkPrintHistogramGraphic})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(dialog.checkPrintCorrelationGraphic->isChecked());
    EXPECT_FALSE(dialog.checkPrintCircadianGraphic->isChecked());

    settings().setOption("printExcluded", "true");   // as the report view's toggle sets it
    dialog.checkPrintStatistics->setChecked(false);
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TXmlFileMAPAReportData reread(static_cast<TXmlFileMAPAReportData&>(settings()).fileName(), false);
    const QByteArray file = zuvo::test::readFileBytes(reread.fileName());
    for (const char* key : {"printDataTable", "printMAPAGraphic", "printStatistics", "printSeriesGraphic",
                            "printHistogramGraphic", "printCorrelationGraphic", "printCircadianGraphic",
                            "printExcluded"})
        EXPECT_TRUE(file.contains(key)) << key;
    EXPECT_EQ(reread.getOption("printStatistics"), "false");
    EXPECT_EQ(reread.getOption("printCorrelationGraphic"), "false");
    EXPECT_EQ(reread.getOption("printExcluded"), "true");
}

TEST_F(ReportFixture, DataEditorStoresTrimmedTextsAndBlanksRemoveThem)
{
    TFormReportDataEditor dialog;
    EXPECT_THROW(dialog.FormShow(), Exception);
    ASSERT_EQ(dialog.dataGrid->rowCount(), 1);
    EXPECT_EQ(dialog.dataGrid->item(0, 0)->text(), QStringLiteral("Fecha de descarga del estudio"));

    dialog.setReportData(&settings());
    dialog.FormShow();
    EXPECT_EQ(dialog.dataGrid->item(0, 1)->text(), QString());
    dialog.dataGrid->item(0, 1)->setText(QStringLiteral("  2 de marzo \t"));
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TXmlFileMAPAReportData stored(static_cast<TXmlFileMAPAReportData&>(settings()).fileName(), false);
    EXPECT_EQ(stored.getUserData("studyDateTime"), "2 de marzo");
    prepare();
    EXPECT_EQ(form->reportGetValue("studyDateTime"), QStringLiteral("2 de marzo"));

    dialog.FormShow();
    EXPECT_EQ(dialog.dataGrid->item(0, 1)->text(), QStringLiteral("2 de marzo"));
    dialog.dataGrid->item(0, 1)->setText(QStringLiteral("   "));
    dialog.btOK->click();
    EXPECT_FALSE(settings().hasUserData("studyDateTime"));
    EXPECT_EQ(form->reportGetValue("studyDateTime"), QStringLiteral("11/03/2024"));

    // Cancel throws a changed text away only once the user agrees; an untouched one closes at once.
    zuvo::test::ScriptedMessages boxes;
    dialog.show();
    dialog.FormShow();
    dialog.dataGrid->item(0, 1)->setText(QStringLiteral("3 de marzo"));
    boxes.answer(zuvo::ui::Answer::No);
    dialog.btCancel->click();
    EXPECT_TRUE(dialog.isVisible());
    boxes.answer(zuvo::ui::Answer::Yes);
    dialog.btCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_FALSE(settings().hasUserData("studyDateTime"));
    boxes.clear();
    dialog.show();
    dialog.FormShow();
    dialog.btCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ReportViewFrame, OptionsAcceptedFromTheViewRebuildTheReport)
{
    frame->showReport();
    ASSERT_TRUE(pagesOf(wholeReport()).contains("Page3"));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFormReportOptions*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->checkPrintSeriesGraphic->setChecked(false);
        dialog->btOK->click();
    });
    frame->ActionOptions->trigger();
    const QStringList pages = pagesOf(wholeReport());
    EXPECT_TRUE(pages.contains("Page2"));
    EXPECT_FALSE(pages.contains("Page3"));
}

// The report dialogs typed from the keyboard, as their commands show them: the report data opens on
// its first value, so a date typed at once and Enter store it; the options ask before Escape drops a
// ticked box, and close at once when nothing changed.
TEST_F(ReportViewFrame, ReportDialogsTakeWhatIsTypedAtOnceAndAskBeforeEscapeDropsIt)
{
    // Each key to whatever has the focus: the first one opens the cell's editor.
    const auto type = [](const QString& text) {
        for (const QChar c : text) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
    };
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormReportDataEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        type(QStringLiteral("02/03/2024"));
        // Enter ends the cell's editing, a second Enter (once the grid took the value) accepts.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    frame->ActionEdit->trigger();
    EXPECT_EQ(settings().getUserData("studyDateTime"), "02/03/2024");

    for (const bool change : {true, false}) {
        SCOPED_TRACE(change ? "a box ticked" : "nothing changed");
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFormReportOptions*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QApplication::setActiveWindow(dialog);
            const auto escape = [] {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            };
            if (change) {
                // Space on the box with the focus, the first one.
                ASSERT_EQ(QApplication::focusWidget(), dialog->checkPrintDataTable);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                ASSERT_FALSE(dialog->checkPrintDataTable->isChecked());
                boxes.answer(zuvo::ui::Answer::No);
                escape();
                ASSERT_TRUE(dialog->isVisible());
                boxes.answer(zuvo::ui::Answer::Yes);
            }
            escape();
            EXPECT_FALSE(dialog->isVisible());
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        boxes.clear();
        frame->ActionOptions->trigger();
        const QString question = qtr("Hay datos sin guardar. ¿Desea cerrar y descartarlos?");
        EXPECT_EQ(boxes.texts(), change ? (QStringList{question, question}) : QStringList());
        EXPECT_EQ(settings().getOption("printDataTable"), "true");
    }
}

// Each command makes its dialog over the study's settings, and the dialog goes when it closes.
TEST_F(ReportViewFrame, DialogsShowTheStudysSettingsFromTheView)
{
    settings().setOption("printSeriesGraphic", "false");
    settings().setUserData("studyDateTime", "2 de marzo");
    const struct {
        QAction* action;
        const char* name;
        std::function<QString(QWidget*)> shown;
        QString expected;
    } cases[] = {
        {frame->ActionOptions, "FormReportOptions",
         [](QWidget* w) {
             auto* dialog = qobject_cast<TFormReportOptions*>(w);
             return QStringLiteral("%1 %2").arg(dialog->checkPrintDataTable->isChecked())
                 .arg(dialog->checkPrintSeriesGraphic->isChecked());
         },
         QStringLiteral("1 0")},
        {frame->ActionEdit, "FormReportDataEditor",
         [](QWidget* w) { return qobject_cast<TFormReportDataEditor*>(w)->dataGrid->item(0, 1)->text(); },
         QStringLiteral("2 de marzo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        QString name;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            name = dialog->objectName();
            shown = c.shown(dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        });
        c.action->trigger();
        EXPECT_EQ(name, QLatin1String(c.name));
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(frame->findChild<QDialog*>(QLatin1String(c.name)), nullptr) << "gone with its command";
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join('\n').toStdString();
}

} // namespace
