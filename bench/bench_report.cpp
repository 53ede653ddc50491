// The report engine: preparing a long listing, and (below) turning finished pages into a PDF.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <clocale>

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
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.scale(300 / 96.0, 300 / 96.0);
        for (int p = 0; p < prepared.pageCount(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const PreparedItem& item : prepared.page(p).items) {
                if (const auto* text = std::get_if<PreparedText>(&item.content)) {
                    QFont font = text->font;
                    font.setPointSizeF(font.pointSizeF() * 96.0 / writer.logicalDpiY());
                    painter.setFont(font);
                    for (const PreparedTextLine& line : text->lines)
                        painter.drawText(item.rect.topLeft() + line.origin + QPointF(0, text->lineHeight * 0.8),
                                         line.text);
                } else if (const auto* line = std::get_if<PreparedLine>(&item.content)) {
                    painter.drawLine(line->line.translated(item.rect.topLeft()));
                }
            }
        }
    }
}
BENCHMARK(BM_Same50PagesPaintedStraight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
