// Writes the fuzz targets' seed corpus with the program's own writers: a card file as the recorder
// lays it out, a data folder made by the database (study file, indexes, report settings and an
// archive of its studies), RTF from a text document and the report views' persisted texts.
//   zuvo_fuzz_seeds <folder>   writes <folder>/<target>/<seed> for every target
#include "charts/frxCorrelView.h"
#include "charts/frxCosinorView.h"
#include "charts/frxHistogramView.h"
#include "charts/frxMAPAView.h"
#include "charts/frxSeriesView.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/RawFileSignal.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/Folders.h"
#include "platform/rtf/RtfWriter.h"
#include "tests/core/CardFixture.h"
#include "tests/core/ReadingsFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

QString out;

void seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = out + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    zuvo::fuzz::writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

void cardSeeds()
{
    using zuvo::test::cardFile;
    seed("card_file", "day", cardFile(2013, 5, 21, {{23, 50, 121, 80, 70, 2, 0}, {0, 5, 135, 79, 300, 1, 8},
                                                     {0, 20, 119, 78, 68, 3, 0xFF}, {7, 15, 140, 90, 75, 1, 0}}));
    seed("card_file", "empty", cardFile(2024, 2, 29, {}));
}

// Two studies with readings across a night, their report settings filled in.
void dataFolderSeeds()
{
    zuvo::fuzz::clearDataFolder();
    TRawFileMAPADatabase db;
    QStringList ids;
    for (int s = 0; s < 2; ++s) {
        TMAPADatabase::PatientData patient;
        patient.name = "Luc\xED" "a";
        patient.surname = s == 0 ? "Pe\xF1" "a" : "Ruiz";
        auto* signal = new TRawFileSignal<signed char>();
        for (int i = 0; i < 12; ++i)
            zuvo::test::addReading(*signal, {(20 + 2 * i) / 24, (20 + 2 * i) % 24, 15 * (i % 4), 118 + 3 * i, 76 + i, 64 + i,
                                             i == 5 ? 8 : 0, i == 7});
        signal->setText("Note", 2, QStringLiteral("tos <fuerte> & \u00e1"));
        TMAPADatabase::StudyData data;
        data.studyDateTime = "20240310200000";
        data.recordingDateTime = "20240310200500";
        data.sleepTime = "23:00";
        data.wakeupTime = "07:00";
        data.specialTimeInit = "12:00";
        data.specialTimeEnd = "14:00";
        data.awakePS = "135";
        data.awakePD = "85";
        data.asleepPS = "120";
        data.asleepPD = "70";
        data.doctorName = "Dr. Gil";
        data.conclusions = "Normotenso.";
        TMAPAStudy* study = db.createStudy(data, patient, signal);
        study->setStatus(1);
        if (TMAPAReportData* report = study->getReportData()) {
            report->setUserData("studyDateTime", "10/03/2024 20:00");
            report->setOption("printGraphs", "true");
            report->save();
        }
        db.saveStudy(study);
        ids << QString::number(study->getId());
        db.closeStudy(study);
    }
    seed("study_file", "study", fileBytes(db.studyFilePath(ids[0].toInt(), QStringLiteral("mapa"))));
    seed("report_settings", "settings", fileBytes(db.studyFilePath(ids[0].toInt(), QStringLiteral("report"))));
    // The index target reads the first byte as its choice of index: even STUDIES, odd PATIENTS.
    seed("index_file", "studies", QByteArray(1, '\0') + fileBytes(dataFolderPath() + QStringLiteral("STUDIES")));
    seed("index_file", "patients", QByteArray(1, '\1') + fileBytes(dataFolderPath() + QStringLiteral("PATIENTS")));
    const QString archive = zuvo::fuzz::scratch() + QStringLiteral("/seed.zip");
    db.exportStudiesToArchive(ids, archive);
    seed("archive", "two_studies", fileBytes(archive));
}

void rtfSeeds()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Presi\u00f3n arterial "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("normal"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontPointSize(14);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Patr\u00f3n dipper {con} \\ llaves \u20ac"), italic);
    seed("rtf", "conclusions", writeRtf(document));
}

// Each view as the report sets it up, drawn once (which fixes its time step) and captured; the first
// byte picks the view class in the target.
void chartSeeds()
{
    std::vector<zuvo::test::Reading> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({(9 + i) / 24, (9 + i) % 24, 20 * (i % 3), 115 + (i * 7) % 40, 70 + (i * 5) % 25, 60 + i % 20,
                        i == 4 ? 8 : 0, i == 9});
    zuvo::test::ComputedStudy fixture(rows, "23:00", "07:00", "12:00", "14:00");
    TMAPAStudy& study = fixture.study;

    auto series = std::make_unique<TfrxSeriesView>();
    series->setStudy(&study);
    series->setValueLimits(0, 200);
    series->setScaleInterval(1.0 / 48, 10);
    series->AddSeries("PS", 0x800000, true);
    series->AddSeries("PD", 0x000080, true);
    series->setMeanVisible(true);
    series->setCosVisible(true);
    series->setNumberFormat(QStringLiteral("0"));
    series->loadStudyData(0);

    auto trend = std::make_unique<TfrxMAPAView>();
    trend->setStudy(&study);
    trend->setValueLimits(0, 203);
    trend->setScaleInterval(1.0 / 48, 10);
    trend->setViewStyle(2);
    trend->loadStudyData(0);

    auto cosinor = std::make_unique<TfrxCosinorView>();
    cosinor->setStudy(&study);
    cosinor->setValueLimits(0, 200);
    cosinor->setScaleInterval(0.03125, 10);
    cosinor->setNumberFormat(QStringLiteral("0"));
    for (const char* channel : {"PS", "PD", "FC"})
        cosinor->AddSeries(channel, 0x808000, true);
    cosinor->loadStudyData(0);

    auto histogram = std::make_unique<TfrxHistogramView>();
    histogram->setStudy(&study);
    histogram->setValueLimits(40, 240, 0, 60);
    histogram->setScaleInterval(20, 10);
    histogram->AddSeries("PS", 0xFF0000, true);
    histogram->setNumberFormat(QStringLiteral("0"));
    histogram->setTitle(QStringLiteral("PS Todo"));
    histogram->loadStudyData(0);

    auto correl = std::make_unique<TfrxCorrelView>();
    correl->setStudy(&study);
    correl->AddSeries("PD", "PS", 0x0000FF, true);
    correl->setValueLimits(40, 140, 80, 200);
    correl->setScaleInterval(10, 10);
    correl->setNumberFormat(QStringLiteral("0"));
    correl->setTitle(QStringLiteral("Completo"));
    correl->loadStudyData(0);

    ReportView* views[] = {series.get(), trend.get(), cosinor.get(), histogram.get(), correl.get()};
    const char* names[] = {"series", "trend", "cosinor", "histogram", "correlation"};
    for (int k = 0; k < 5; ++k) {
        QImage image(340, 260, QImage::Format_RGB32);
        QPainter painter(&image);
        views[k]->draw(painter, {QRect(10, 10, 320, 240), 1, false});
        const std::string& text = views[k]->capture();
        seed("chart_text", names[k], QByteArray(1, static_cast<char>(k)) + QByteArray::fromStdString(text));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    out = QDir(QFile::decodeName(argv[1])).absolutePath();
    zuvo::fuzz::start(true);
    cardSeeds();
    dataFolderSeeds();
    rtfSeeds();
    chartSeeds();
    return 0;
}
