// The open-study list of a clinic's data folder (10 000 and 100 000 studies): filling it when the
// dialog shows, and one keystroke in its search edit (alternately a letter every row holds and a
// text that keeps about one row in nine). The floor is a plain QTreeWidget given the same rows'
// five texts, made ready beforehand: the least any list showing every row must do. "ratio" is the
// measure's time over the floor's.
#include "app/studies/fOpenStudy.h"
#include "bench/DataFolderFixture.h"
#include "core/RawFileMAPADatabase.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

namespace {

// Each row's texts as the dialog shows them.
QList<QStringList> plainRows(int count)
{
    QList<QStringList> rows;
    for (int id = 1; id <= count; ++id) {
        const auto patient = bench::samplePatient(id);
        rows.append({QString::number(id), QString::fromLatin1(patient.surname.c_str()),
                     QString::fromLatin1(patient.name.c_str()), QStringLiteral("12/03/2024 09:30"),
                     QStringLiteral("Adquirido")});
    }
    return rows;
}

void fillPlainList(QTreeWidget& list, const QList<QStringList>& rows)
{
    list.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& texts : rows)
        items.append(new QTreeWidgetItem(texts));
    list.addTopLevelItems(items);
}

struct StudyFolder {
    explicit StudyFolder(int count)
    {
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
        bench::writeIndexes(count, bench::IndexShape::AsWritten);
        database = std::make_unique<TRawFileMAPADatabase>();
        // Both indexes are read on first use: here, not in the first measure.
        bench::readIndexes(*database);
        MAPADatabase = database.get();
        rows = plainRows(count);
        plain.setColumnCount(5);
    }
    ~StudyFolder() { MAPADatabase = nullptr; }

    QTemporaryDir home;
    std::unique_ptr<TRawFileMAPADatabase> database;
    QList<QStringList> rows;
    QTreeWidget plain;
};

void BM_FillOpenStudyList(benchmark::State& state)
{
    StudyFolder folder(static_cast<int>(state.range(0)));
    TFormOpenStudy dialog;
    bench::RatioToFloor ratio(state);
    for (auto _ : state) {
        ratio.floor([&] { fillPlainList(folder.plain, folder.rows); });
        ratio.measure([&] { dialog.FormShow(); });
    }
}
BENCHMARK(BM_FillOpenStudyList)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state)
{
    StudyFolder folder(static_cast<int>(state.range(0)));
    TFormOpenStudy dialog;
    dialog.FormShow();
    const QString filters[] = {QStringLiteral("p"), QString::fromLatin1("p\xE9rez 1")};
    int next = 0;
    bench::RatioToFloor ratio(state);
    for (auto _ : state) {
        ratio.floor([&] { fillPlainList(folder.plain, folder.rows); });
        const QString& filter = filters[next++ % 2];
        ratio.measure([&] { dialog.edSearchFilter->setText(filter); });
    }
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
