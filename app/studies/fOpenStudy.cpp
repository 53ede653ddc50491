/*
 * Provides a size grip that keeps itself in the dialog's lower right corner, and the "Abrir
 * estudio" dialog built on the shared study list. The dialog's buttons are bound to actions, and
 * OK is enabled only while a row is selected. OK stores the chosen study's id for the caller and,
 * unless chooseStudyToRead is running, refuses a study that is already open. Restore rebuilds the
 * database's indexes and Organizer runs the organizer; both then refill the list with the current
 * filter.
 */
#include "app/studies/fOpenStudy.h"

#include "app/studies/fStudyOrganizer.h"
#include "core/MAPADatabase.h"
#include "core/Traza.h"
#include "platform/core/I18n.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---- TSizeGrip ----------------------------------------------------------------------------------

TSizeGrip::TSizeGrip(QWidget* dialog) : QSizeGrip(dialog)
{
    setObjectName(QStringLiteral("SizeGrip"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SizeFDiagCursor);
    // A square whose side is the hint's height.
    const int side = sizeHint().height();
    setFixedSize(side, side);
    // Watching the dialog lets the grip move whenever the dialog is resized or shown.
    dialog->installEventFilter(this);
    placeInCorner();
}

bool TSizeGrip::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts only to the parent's events and passes every event on, so none is consumed here.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeInCorner();
    return QSizeGrip::eventFilter(watched, event);
}

void TSizeGrip::placeInCorner()
{
    const QWidget* dialog = parentWidget();
    // With a 540 by 400 dialog and a 16-pixel grip, the grip goes to (524, 384).
    move(dialog->width() - width(), dialog->height() - height());
    // Stacked beneath its siblings, so it never covers the button row.
    lower();
}

// ---- TFormOpenStudy -----------------------------------------------------------------------------

namespace {
// The state column is there but hidden.
const int OpenStudyWidths[TStudyListDialog::ColumnCount] = {70, 150, 150, 120, 0};
} // namespace

TFormOpenStudy::TFormOpenStudy(QWidget* owner)
    : TStudyListDialog(owner, "FormOpenStudy", QStringLiteral("Abrir estudio"))
{
    // The state column's first sort runs reversed.
    sortReversed[4] = true;
    makeControls();
}

void TFormOpenStudy::makeControls()
{
    makeListControls(OpenStudyWidths, false);

    ActionOK = new QAction(QStringLiteral("Aceptar"), this);
    ActionOK->setObjectName(QStringLiteral("ActionOK"));
    ActionCancel = new QAction(QStringLiteral("Cancelar"), this);
    ActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    ActionOrganizer = new QAction(QStringLiteral("Organizador de estudios..."), this);
    ActionOrganizer->setObjectName(QStringLiteral("ActionOrganizer"));

    auto* buttons = new QHBoxLayout;
    btRestore = new QPushButton(QStringLiteral("Restablecer datos"), this);
    btRestore->setObjectName(QStringLiteral("btRestore"));
    btOrganizer = new QPushButton(this);
    btOrganizer->setObjectName(QStringLiteral("btOrganizer"));
    btOK = new QPushButton(this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton* button : {btRestore, btOrganizer, btOK, btCancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    btOK->setDefault(true);
    // The stretch follows Restore and Organizer, which pushes OK and Cancel to the right.
    buttons->insertStretch(2);
    // Room for the size grip in the corner.
    buttons->addSpacing(12);
    m_layout->addLayout(buttons);
    // The three buttons were made without captions and are bound to the actions here.
    bindButton(btOrganizer, ActionOrganizer);
    bindButton(btOK, ActionOK);
    bindButton(btCancel, ActionCancel);
    setCancelButton(btCancel);
    SizeGrip = new TSizeGrip(this);
    resize(540, 400);

    ActionList1->enabledWhile(ActionOK, [this] { return ActionOKUpdate(); });
    ActionList1->onExecute(ActionOK, [this] { ActionOKExecute(); });
    ActionList1->onExecute(ActionCancel, [this] { ActionCancelExecute(); });
    ActionList1->onExecute(ActionOrganizer, [this] { ActionOrganizerExecute(); });
    connect(listStudies, &QTreeWidget::itemDoubleClicked, this, zuvo::ui::guarded([this] { listStudiesDblClick(); }));
    connect(btRestore, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btRestoreClick(); }));

    zuvo::ui::translateComponent(this);
}

void TFormOpenStudy::FormShow()
{
    // Sorted by the column of the last use; the column is reset only for the sorts to come.
    fillStudyList(QString());
    // Reset after the fill, so a caller reading it after a cancel gets 0.
    selectedStudyId = 0;
    sortColumn = 0;
    if (const int rows = listStudies->topLevelItemCount())
        listStudies->scrollToItem(listStudies->topLevelItem(rows - 1));
    edSearchFilter->setFocus();
}

bool TFormOpenStudy::ActionOKUpdate() const
{
    return listStudies->selectedRow() != nullptr;
}

void TFormOpenStudy::ActionOKExecute()
{
    Traza::getInstance()->log(1, "Click en fOpenStudy.Aceptar");
    const QTreeWidgetItem* row = listStudies->selectedRow();
    if (!row)
        return;
    selectedStudyId = studyIdOf(*row);
    // Only checked when refusing is on, which holds outside chooseStudyToRead.
    if (m_refuseOpenStudies && MAPADatabase->isStudyOpen(selectedStudyId)) {
        zuvo::ui::showInformation(qtr("El estudio seleccionado ya se encuentra abierto en edición"));
        return;
    }
    accept();
}

int TFormOpenStudy::chooseStudyToRead()
{
    // Turned off for this exec only and restored afterwards, so a plain exec still refuses open
    // studies.
    m_refuseOpenStudies = false;
    const int result = exec();
    m_refuseOpenStudies = true;
    // The id is answered only after OK; a cancelled dialog gives 0.
    return result == QDialog::Accepted ? selectedStudyId : 0;
}

void TFormOpenStudy::ActionCancelExecute()
{
    Traza::getInstance()->log(1, "Click en fOpenStudy.Cancelar");
    reject();
}

void TFormOpenStudy::listStudiesDblClick()
{
    ActionOK->trigger();
}

void TFormOpenStudy::btRestoreClick()
{
    Traza::getInstance()->log(1, "Click en fOpenStudy.Restablecer datos");
    zuvo::ui::BusyCursor busy;
    // The list is emptied and repainted at once, so it shows empty under the busy cursor while the
    // rebuild runs.
    clearStudyList();
    listStudies->repaint();
    MAPADatabase->rebuildIndexes();
    fillStudyList(edSearchFilter->text());
}

void TFormOpenStudy::ActionOrganizerExecute()
{
    Traza::getInstance()->log(1, "Click en fOpenStudy.Organizador de estudios");
    if (organizer)
        organizer->exec();
    // Refilled even when there is no organizer, keeping the current filter.
    fillStudyList(edSearchFilter->text());
}
