// The report engine: preparing a long listing, and (below) turning finished pages into a PDF; then the
// study report of a week and of four weeks, prepared and saved as a PDF, and shown in the preview.
#include "bench/StudyRecording.h"
#include "core/MAPAReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportView.h"
#include "platform/report/ReportViewRegistry.h"
#include "report/fMAPAReport.h"
#include "report/frReport.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportTemplate.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <memory>

using report_units::fromMm;

namespace {

ReportMemo* addMemo(ReportBand* band, const QString& name, double left, double width, const QString& text)
{
    auto* memo = band->add(std::make_unique<ReportMemo>(name));
    memo->setBounds(fromMm(left), fromMm(0.5), fromMm(width), fromMm(5));
    memo->setText(text);
    QFont font = memo->font();
    font.setPointSizeF(8);
    memo->setFont(font);
    return memo;
}

// The floor: finished pages painted straight onto a PDF writer at 300 dpi with plain painter calls
// (texts, lines, shapes, pictures, frames), the items already unpacked and the views already parsed,
// drawing their own picture in the writer's pixels.
struct StraightPainter {
    const PreparedReport& report;
    std::vector<std::vector<PreparedItem>> items;
    std::vector<std::vector<std::shared_ptr<ReportView>>> views;

    explicit StraightPainter(const PreparedReport& prepared) : report(prepared)
    {
        QImage scratch(8, 8, QImage::Format_RGB32);
        QPainter parse(&scratch);
        for (const PreparedPage& page : report.pages()) {
            items.push_back(page.items());
            views.emplace_back();
            for (const PreparedItem& item : items.back())
                if (const auto* view = std::get_if<PreparedView>(&item.content)) {
                    std::shared_ptr<ReportView> made = ReportViewRegistry::create(view->className());
                    made->setPersistedText(view->persistedText());
                    made->draw(parse, {QRect(0, 0, 8, 8), 1, false});
                    views.back().push_back(std::move(made));
                }
        }
    }

    qint64 paint() const
    {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const double scale = 300 / 96.0;
        QPainter painter(&writer);
        painter.scale(scale, scale);
        for (int p = 0; p < report.pageCount(); ++p) {
            if (p > 0)
                writer.newPage();
            std::size_t v = 0;
            for (const PreparedItem& item : items[size_t(p)]) {
                if (const auto* text = std::get_if<PreparedText>(&item.content)) {
                    QFont font = text->font;
                    font.setPointSizeF(font.pointSizeF() * 96.0 / writer.logicalDpiY());
                    painter.setFont(font);
                    for (const PreparedTextLine& line : text->lines)
                        painter.drawText(item.rect.topLeft() + line.origin + QPointF(0, text->lineHeight * 0.8),
                                         line.text);
                } else if (const auto* line = std::get_if<PreparedLine>(&item.content)) {
                    painter.drawLine(line->line.translated(item.rect.topLeft()));
                } else if (std::holds_alternative<PreparedShape>(item.content)) {
                    painter.drawRect(item.rect);
                } else if (const auto* picture = std::get_if<PreparedPicture>(&item.content)) {
                    painter.drawImage(picture->imageRect.translated(item.rect.topLeft()), picture->image);
                } else if (std::holds_alternative<PreparedView>(item.content)) {
                    const QRect device = painter.worldTransform().mapRect(item.rect).toAlignedRect();
                    painter.save();
                    painter.resetTransform();
                    views[p][v++]->draw(painter, {device, scale, false});
                    painter.restore();
                }
                if (item.frame.sides == ReportFrame::All)
                    painter.drawRect(item.rect);
                else
                    for (const QLineF& line : item.frame.lines(item.rect))
                        painter.drawLine(line);
            }
        }
        painter.end();
        return pdf.size();
    }
};

// 2 000 rows of 6.3 mm: 40 rows a page under the headers, 50 pages.
struct Listing {
    ReportTemplate report;
    int row = 0;

    Listing()
    {
        ReportDataSet* data = report.addDataSet(QStringLiteral("rows"));
        data->bind([this] { row = 0; }, [this] { ++row; }, [this] { return row >= 2000; });
        report.events().getValue = [this](const QString& name) {
            if (name == QLatin1String("n"))
                return QString::number(row + 1);
            if (name == QLatin1String("time"))
                return QStringLiteral("%1:%2").arg(row / 4 % 24, 2, 10, QLatin1Char('0')).arg(row % 4 * 15, 2, 10, QLatin1Char('0'));
            return QStringLiteral("%1/%2").arg(110 + row % 40).arg(70 + row % 25);
        };
        ReportPage* page = report.addPage(QStringLiteral("Listing"));
        ReportBand* title = page->addBand(QStringLiteral("Title"), ReportBand::Kind::ReportTitle);
        title->setHeight(fromMm(8));
        addMemo(title, QStringLiteral("TitleText"), 0, 180, QStringLiteral("Tabla de Datos"));
        ReportBand* top = page->addBand(QStringLiteral("Top"), ReportBand::Kind::PageHeader);
        top->setHeight(fromMm(8));
        top->setPrintsOnFirstPage(false);
        addMemo(top, QStringLiteral("TopText"), 0, 180, QStringLiteral("Estudio: [name]"));
        ReportBand* heads = page->addBand(QStringLiteral("Heads"), ReportBand::Kind::Header);
        heads->setHeight(fromMm(6));
        heads->setRepeatsOnNewPage(true);
        addMemo(heads, QStringLiteral("H1"), 0, 20, QStringLiteral("Nº"));
        addMemo(heads, QStringLiteral("H2"), 20, 30, QStringLiteral("Hora"));
        addMemo(heads, QStringLiteral("H3"), 50, 40, QStringLiteral("PS/PD"));
        ReportBand* rows = page->addBand(QStringLiteral("Rows"), ReportBand::Kind::MasterData);
        rows->setHeight(fromMm(6.3));
        rows->setDataSet(data);
        addMemo(rows, QStringLiteral("N"), 0, 20, QStringLiteral("[n]"));
        addMemo(rows, QStringLiteral("Time"), 20, 30, QStringLiteral("[time]"));
        addMemo(rows, QStringLiteral("Pressure"), 50, 40, QStringLiteral("[pa]"))->setAlignment(Qt::AlignRight);
        auto* rule = rows->add(std::make_unique<ReportLine>(QStringLiteral("Rule")));
        rule->setBounds(0, fromMm(6.3), fromMm(180), 0);
        ReportBand* footer = page->addBand(QStringLiteral("Footer"), ReportBand::Kind::PageFooter);
        footer->setHeight(fromMm(10));
        addMemo(footer, QStringLiteral("Sheet"), 120, 60, QStringLiteral("Hoja [PAGE#]"))->setAlignment(Qt::AlignRight);
    }
};

void BM_Prepare2000RowsOn50Pages(benchmark::State& state)
{
    Listing listing;
    int pages = 0;
    for (auto _ : state) {
        const PreparedReport prepared = ReportEngine::prepare(listing.report);
        pages = prepared.pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Prepare2000RowsOn50Pages)->Unit(benchmark::kMillisecond);

void BM_PdfExportOf50Pages(benchmark::State& state)
{
    Listing listing;
    const PreparedReport prepared = ReportEngine::prepare(listing.report);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        ReportPdfExport::write(prepared, buffer, {QStringLiteral("Listado"), QStringLiteral("bench")});
        bytes = pdf.size();
    }
    state.counters["pages"] = prepared.pageCount();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PdfExportOf50Pages)->Unit(benchmark::kMillisecond);

// The same pages painted straight onto a PDF writer with plain QPainter calls: what the engine's own
// drawing is measured against.
void BM_Same50PagesPaintedStraight(benchmark::State& state)
{
    Listing listing;
    const PreparedReport prepared = ReportEngine::prepare(listing.report);
    const StraightPainter floor(prepared);
    for (auto _ : state)
        floor.paint();
}
BENCHMARK(BM_Same50PagesPaintedStraight)->Unit(benchmark::kMillisecond);

// ---- the study report ---------------------------------------------------------------------------

// The recording with every page of the report on.
struct StudyReport : Recording {
    QTemporaryDir folder;
    std::unique_ptr<TXmlFileMAPAReportData> data;

    explicit StudyReport(int n, int minutes = 5) : Recording(n, minutes)
    {
        study.setRecordingDateTime("20240310090000");
        study.updateAnalyzers();
        data = std::make_unique<TXmlFileMAPAReportData>(folder.path() + QStringLiteral("/1.report"), true);
        study.setReportData(data.get());
        for (const char* option : {"printMAPAGraphic", "printDataTable", "printSeriesGraphic", "printStatistics",
                                   "printHistogramGraphic", "printCorrelationGraphic", "printCircadianGraphic"})
            data->setOption(option, "true");
    }

    PreparedReport prepare()
    {
        TFormMAPAReport form;
        form.setViewStyle(0);
        form.setStudy(&study);
        return ReportEngine::prepare(*form.report);
    }
};

// The thread's own processor time: the report is made on one thread, and on a shared machine the
// wall clock also counts the time other programs take from it.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The fastest of the runs of one step, which other programs on the machine disturbed least.
struct Fastest {
    double seconds = 1e9;
    template <typename Step> void run(Step step)
    {
        const double start = threadSeconds();
        step();
        seconds = std::min(seconds, threadSeconds() - start);
    }
};

// Preparing the study's report and saving it as a PDF, against painting the same pages straight; the
// two alternate.
void BM_StudyReportToPdf(benchmark::State& state)
{
    StudyReport study(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const PreparedReport reference = study.prepare();
    const StraightPainter floor(reference);
    Fastest subject, straight, preparing;
    qint64 bytes = 0;
    qint64 floorBytes = 0;
    for (auto _ : state) {
        PreparedReport prepared; // given up after the step: what it leaves behind is not the step's
        subject.run([&] {
            preparing.run([&] { prepared = study.prepare(); });
            QByteArray pdf;
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            ReportPdfExport::write(prepared, buffer, {QStringLiteral("Informe"), QStringLiteral("bench")});
            bytes = pdf.size();
        });
        straight.run([&] { floorBytes = floor.paint(); });
    }
    state.counters["pages"] = reference.pageCount();
    state.counters["bytes"] = double(bytes);
    state.counters["floor_bytes"] = double(floorBytes);
    state.counters["ratio_to_floor"] = subject.seconds / straight.seconds;
    state.counters["preparation_to_floor"] = preparing.seconds / straight.seconds;
}
// The standard day (72 readings every 20 minutes), a week and four weeks every 5 minutes.
BENCHMARK(BM_StudyReportToPdf)
    ->Args({72, 20})
    ->Args({2016, 5})
    ->Args({8064, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// The preview's first page on the screen, against the preparation the user has already waited for.
void BM_StudyReportFirstPreviewPage(benchmark::State& state)
{
    StudyReport study(static_cast<int>(state.range(0)));
    Fastest shown, preparing;
    for (auto _ : state) {
        PreparedReport prepared;
        preparing.run([&] { prepared = study.prepare(); });
        ReportPreview preview;
        preview.resize(900, 1000);
        shown.run([&] {
            preview.setReport(prepared);
            benchmark::DoNotOptimize(preview.viewport()->grab());
        });
    }
    state.counters["ratio_to_preparation"] = shown.seconds / preparing.seconds;
}
BENCHMARK(BM_StudyReportFirstPreviewPage)->Arg(2016)->Arg(8064)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the four-week report --------------------------------------------------------------------------

// Bytes in use on the heap, large blocks (which malloc maps on their own) included.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// What the finished pages say, held as plain strings: the text of every line and every view's persisted
// text. The floor of what pages that keep their data as text can hold.
struct PlainTexts {
    std::vector<QString> lines;
    std::vector<std::string> views;

    explicit PlainTexts(const PreparedReport& report)
    {
        for (const PreparedPage& page : report.pages())
            for (const PreparedItem& item : page.items()) {
                if (const auto* text = std::get_if<PreparedText>(&item.content))
                    for (const PreparedTextLine& line : text->lines)
                        lines.emplace_back(line.text.constData(), line.text.size());   // a copy of its own
                else if (const auto* view = std::get_if<PreparedView>(&item.content))
                    views.push_back(view->persistedText());
            }
    }
};

// The heap the finished pages of four weeks of readings every minute (40 320 readings, over 650 pages)
// hold, once the report form that made them is gone, over the heap their texts take as plain strings.
void BM_FourWeekReportMemory(benchmark::State& state)
{
    StudyReport study(40320, 1);
    study.prepare();   // the fonts and the template's resources, which stay with the program, loaded
    double held = 0;
    double floor = 0;
    int pages = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        PreparedReport prepared = study.prepare();
        held = heapInUse() - before;
        pages = prepared.pageCount();
        const double beforeTexts = heapInUse();
        const PlainTexts texts(prepared);
        floor = heapInUse() - beforeTexts;
    }
    state.counters["pages"] = pages;
    state.counters["pages_MB"] = held / 1e6;
    state.counters["floor_MB"] = floor / 1e6;
    state.counters["memory_to_floor"] = held / floor;
}
BENCHMARK(BM_FourWeekReportMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The report view showing a report until its first page is on the screen: a new view's build and the
// preview's paint. The floor is the same for the standard day (72 readings every 20 minutes).
double firstPageSeconds(TMAPAStudy& study)
{
    TFrameReport frame;
    frame.setStudy(&study);
    frame.resize(900, 1000);
    frame.show();
    QApplication::processEvents();
    const double start = threadSeconds();
    frame.showReport();
    benchmark::DoNotOptimize(frame.frxPreview1->viewport()->grab());
    return threadSeconds() - start;
}

void BM_FourWeekReportFirstPage(benchmark::State& state)
{
    StudyReport weeks(40320, 1);
    StudyReport day(72, 20);
    double shown = 1e9;
    double floor = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, firstPageSeconds(day.study));
        shown = std::min(shown, firstPageSeconds(weeks.study));
    }
    state.counters["first_page_ms"] = shown * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["first_page_to_floor"] = shown / floor;
}
BENCHMARK(BM_FourWeekReportFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
