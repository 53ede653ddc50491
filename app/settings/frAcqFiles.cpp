#include "app/settings/frAcqFiles.h"

#include "core/MemoryCardMAPADevice.h"
#include "core/Traza.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RecordingPanel addRecordingPanel(QWidget* owner, QBoxLayout* layout, const char* deleteName, const char* refreshName)
{
    auto* title = new QLabel(QStringLiteral("Estudios adquiridos:"), owner);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto* list = new QTreeWidget(owner);
    list->setObjectName(QStringLiteral("lvMAPAs"));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QStringLiteral("Fecha de inicio"), QStringLiteral("Archivo"), QStringLiteral("Unidad"),
                           QStringLiteral("Nº de serie"), QStringLiteral("Rótulo del dispositivo")});
    const int widths[] = {250, 130, 46, 80, 160};
    for (int column = 0; column < 5; ++column)
        list->setColumnWidth(column, widths[column]);
    list->header()->setStretchLastSection(false);
    layout->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    auto* deleteButton = new QPushButton(QStringLiteral("Eliminar Estudio"), owner);
    deleteButton->setObjectName(QLatin1String(deleteName));
    auto* refreshButton = new QPushButton(QStringLiteral("&Actualizar"), owner);
    refreshButton->setObjectName(QLatin1String(refreshName));
    buttons->addWidget(deleteButton);
    buttons->addWidget(refreshButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    return {list, deleteButton, refreshButton};
}

namespace {

// The card as the user tells cards apart: its device ("sdb1"), else its label, else the mount
// folder's name. Two cards mounted under long, alike paths read the same once the column cuts them.
QString driveName(const TMemoryCardMAPADevice::FileData& file)
{
    const QString device = QFileInfo(file.device).fileName();
    if (file.device.startsWith(QLatin1String("/dev/")) && !device.isEmpty())
        return device;
    if (!file.label.isEmpty())
        return file.label;
    const QString folder = QDir(file.drive).dirName();
    return folder.isEmpty() ? file.drive : folder;
}

void fillRecordingList(QTreeWidget* list, const TMemoryCardMAPADevice& device)
{
    list->clear();
    for (const TMemoryCardMAPADevice::FileData& file : device.files) {
        auto* row = new QTreeWidgetItem({file.startText, file.fileName, driveName(file), file.serial, file.label});
        row->setToolTip(2, file.drive);
        list->addTopLevelItem(row);
    }
    // Every column as wide as its entries, so that the row names the file it deletes.
    for (int column = 0; column < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
}

} // namespace

void scanRecordings(QTreeWidget* list, TMemoryCardMAPADevice& device)
{
    // A scan that fails part-way keeps the rows it had read: the list shows exactly those, so that a
    // row never names another recording than the one it deletes.
    try {
        device.scan(QStringLiteral("*.MAP"), TMemoryCardMAPADevice::FileAttributes);
    } catch (...) {
        fillRecordingList(list, device);
        throw;
    }
    fillRecordingList(list, device);
}

int selectedRecording(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

TfraAcqFiles::TfraAcqFiles(QWidget* parent, std::shared_ptr<ICardVolumeSource> volumes)
    : QWidget(parent),
      device(volumes ? std::make_unique<TMemoryCardMAPADevice>(std::move(volumes))
                     : std::make_unique<TMemoryCardMAPADevice>())
{
    setObjectName(QStringLiteral("fraAcqFiles"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const RecordingPanel panel = addRecordingPanel(this, layout, "btDelete", "btRefresh");
    lvMAPAs = panel.list;
    btDelete = panel.deleteButton;
    btRefresh = panel.refreshButton;

    connect(btDelete, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btDeleteClick(); }));
    connect(btRefresh, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btRefreshClick(); }));
}

TfraAcqFiles::~TfraAcqFiles() = default;

void TfraAcqFiles::refreshFileList()
{
    scanRecordings(lvMAPAs, *device);
}

void TfraAcqFiles::btDeleteClick()
{
    Traza* trace = Traza::getInstance();
    trace->log(1, "Click en frAcqFiles.Borrar estudio");
    const int index = selectedRecording(lvMAPAs);
    if (index < 0)
        return;
    const QString question = qtr("ATENCION!!! ") + QLatin1Char('\n') + qtr(" ¿Confirma la eliminación seleccionada?");
    if (!zuvo::ui::confirmDestructive(question))
        return;
    if (device->deleteStudyFiles(index)) {
        trace->log(1, "El estudio fue borrado");
    } else {
        trace->log(1, "El estudio no pudo ser borrado");
        zuvo::ui::showError(qtr("El estudio NO pudo ser borrado."));
    }
    refreshFileList();
}

void TfraAcqFiles::btRefreshClick()
{
    Traza::getInstance()->log(1, "Click en frAcqFiles.Actualizar");
    refreshFileList();
}
