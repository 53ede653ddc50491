#include "app/studies/fStudyOrganizer.h"

#include "app/studies/fOpenStudy.h"
#include "core/MAPADatabase.h"
#include "core/Traza.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

const char* const ArchiveFilter = "Estudios archivados (*.zip)|*.zip";
const int OrganizerWidths[TStudyListDialog::ColumnCount] = {70, 120, 120, 120, 80};

} // namespace

TFormStudyOrganizer::TFormStudyOrganizer(QWidget* owner)
    : TStudyListDialog(owner, "FormStudyOrganizer", QStringLiteral("Organizador de estudios"))
{
    makeControls();
}

void TFormStudyOrganizer::makeControls()
{
    makeListControls(OrganizerWidths, true);

    ActionDelete = new QAction(QStringLiteral("Eliminar"), this);
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionArchiveSave = new QAction(QStringLiteral("Guardar en archivo..."), this);
    ActionArchiveSave->setObjectName(QStringLiteral("ActionArchiveSave"));
    ActionArchiveLoad = new QAction(QStringLiteral("Recuperar de archivo..."), this);
    ActionArchiveLoad->setObjectName(QStringLiteral("ActionArchiveLoad"));
    ActionClose = new QAction(QStringLiteral("Cerrar"), this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    // The list's pop-up menu.
    listStudies->setContextMenuPolicy(Qt::ActionsContextMenu);
    listStudies->addActions({ActionDelete, ActionArchiveSave, ActionArchiveLoad});

    auto* buttons = new QHBoxLayout;
    btDelete = new QPushButton(this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btArchiveSave = new QPushButton(this);
    btArchiveSave->setObjectName(QStringLiteral("btArchiveSave"));
    btArchiveLoad = new QPushButton(this);
    btArchiveLoad->setObjectName(QStringLiteral("btArchiveLoad"));
    btClose = new QPushButton(this);
    btClose->setObjectName(QStringLiteral("btClose"));
    for (QPushButton* button : {btDelete, btArchiveSave, btArchiveLoad, btClose}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->insertStretch(3);
    bindButton(btDelete, ActionDelete);
    bindButton(btArchiveSave, ActionArchiveSave);
    bindButton(btArchiveLoad, ActionArchiveLoad);
    bindButton(btClose, ActionClose);
    m_layout->addLayout(buttons);
    setCancelButton(btClose);
    resize(560, 400);

    ActionList1->enabledWhile(ActionDelete, [this] { return ActionDeleteUpdate(); });
    ActionList1->enabledWhile(ActionArchiveSave, [this] { return ActionArchiveSaveUpdate(); });
    ActionList1->onExecute(ActionDelete, [this] { ActionDeleteExecute(); });
    ActionList1->onExecute(ActionArchiveSave, [this] { ActionArchiveSaveExecute(); });
    ActionList1->onExecute(ActionArchiveLoad, [this] { ActionArchiveLoadExecute(); });
    ActionList1->onExecute(ActionClose, [this] { ActionCloseExecute(); });

    zuvo::ui::translateComponent(this);
}

void TFormStudyOrganizer::FormShow()
{
    fillStudyList(QString());
    lastArchivedId = 0;
    sortColumn = 0;
    listStudies->setFocus();
}

void TFormStudyOrganizer::ActionCloseExecute()
{
    reject();
}

bool TFormStudyOrganizer::ActionDeleteUpdate() const
{
    return listStudies->selectedRow() != nullptr;
}

bool TFormStudyOrganizer::ActionArchiveSaveUpdate() const
{
    return listStudies->selectedRow() != nullptr;
}

void TFormStudyOrganizer::ActionDeleteExecute()
{
    QList<int> ids;
    for (const QTreeWidgetItem* row : listStudies->selectedRows())
        ids.append(studyIdOf(*row));
    if (ids.isEmpty())
        return;
    for (int id : ids) {
        if (MAPADatabase->isStudyOpen(id)) {
            zuvo::ui::showInformation(qtr("El estudio seleccionado se encuentra abierto en edición.") + QLatin1Char('\n')
                                      + qtr("Antes de eliminarlo debe cerrar la ventana correspondiente."));
            return;
        }
    }
    const QString question = qtr("ATENCIÓN: se eliminarán las señales y todos los archivos") + QLatin1Char('\n')
                             + qtr("asociados al estudio seleccionado. ¿Desea eliminar este estudio?");
    if (!zuvo::ui::confirmDestructive(question))
        return;
    for (int id : ids) {
        MAPADatabase->deleteStudy(id);
        Traza::getInstance()->logString(1, "Estudio eliminado Id:" + std::to_string(id));
    }
    if (openStudy)
        openStudy->btRestoreClick();
    fillStudyList(edSearchFilter->text());
}

QString TFormStudyOrganizer::proposedArchiveName() const
{
    QString name = qtr("Archivo ZUVO");
    const QList<QTreeWidgetItem*> rows = listStudies->selectedRows();
    for (int i = 0; i < rows.size() && i < 5; ++i)
        name += QStringLiteral("_[") + rows[i]->text(2) + QLatin1Char(' ') + rows[i]->text(1) + QLatin1Char(']');
    if (rows.size() > 5)
        name += QStringLiteral("_[etc]");
    return fileNameFromText(name) + QStringLiteral(".zip");
}

void TFormStudyOrganizer::ActionArchiveSaveExecute()
{
    const QList<QTreeWidgetItem*> rows = listStudies->selectedRows();
    if (rows.isEmpty())
        return;
    QStringList ids;
    for (const QTreeWidgetItem* row : rows) {
        lastArchivedId = studyIdOf(*row);
        if (MAPADatabase->isStudyOpen(lastArchivedId)) {
            zuvo::ui::showInformation(qtr("El estudio seleccionado se encuentra abierto en edición, ciérrelo y vuelva a intentar"));
            return;
        }
        ids.append(QString::number(lastArchivedId));
    }
    const std::optional<QString> path = zuvo::ui::choosers().saveFile(
        this, QString(), proposedArchiveName(), qtr(ArchiveFilter), QStringLiteral("zip"), true);
    if (path) {
        zuvo::ui::BusyCursor busy;
        runReportingFailure(
            [&] {
                MAPADatabase->exportStudiesToArchive(ids, *path);
                zuvo::ui::showInformation(qtr("El estudio se guardó en el archivo ") + *path);
                Traza::getInstance()->log(1, "Estudio guardado en zip Id:%d", lastArchivedId);
            },
            "fStudyOrganizer.Error al guardar estudio en archivo: ", qtr("Error al guardar estudio en archivo: "),
            "fStudyOrganizer.Error no especificado al guardar estudio en archivo",
            qtr("Error no especificado al guardar estudio en archivo"));
    }
    listStudies->clearSelection();
}

void TFormStudyOrganizer::ActionArchiveLoadExecute()
{
    const std::optional<QString> path =
        zuvo::ui::choosers().openFile(this, QString(), QString(), qtr(ArchiveFilter));
    if (!path)
        return;
    zuvo::ui::BusyCursor busy;
    runReportingFailure(
        [&] {
            const int id = MAPADatabase->importStudiesFromArchive(*path);
            zuvo::ui::showInformation(qtr("Estudio recuperado con el número ") + QString::number(id));
            Traza::getInstance()->log(1, "Estudio recuperado de zip Id:%d", id);
        },
        "fStudyOrganizer.Error al cargar estudio de archivo ", qtr("Error al cargar estudio de archivo: "),
        "fStudyOrganizer.Error no especificado al cargar estudio de archivo",
        qtr("Error no especificado al cargar estudio de archivo"));
    fillStudyList(edSearchFilter->text());
}
