/*
 * Shows every patient of the database's patient index in a four-column list (number, surname,
 * name, hospital record) and lets the user pick one, add one, edit one or delete one. OK, edit and
 * delete are enabled only while a row is selected: selection changes make the ActionList rerun the
 * predicates registered for them. OK copies the selected row's id and texts into the public
 * selected fields before accepting. New and edit open a shared TFormPatientData, write its patient
 * back to the database and refill the list. A column click sets sortColumn, then sorts through
 * listPatientsCompare.
 */
#include "app/studies/fPatientList.h"

#include "app/studies/fPatientData.h"
#include "core/MAPADatabase.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The id is read back from the row's first column rather than kept apart; a text that is no whole
// number gives 0.
int patientIdOf(const QTreeWidgetItem& row)
{
    int id = 0;
    return TryStrToInt(row.text(0), id) ? id : 0;
}

} // namespace

TFormPatientList::TFormPatientList(QWidget* owner) : TModalDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormPatientList", QStringLiteral("Lista de pacientes"));
    makeControls();
}

void TFormPatientList::makeControls()
{
    auto* layout = new QVBoxLayout(this);
    listPatients = new TReportListView(
        this, {{"N°", 50}, {"Apellido", 100}, {"Nombre", 100}, {"Historia Clínica", 100}}, false);
    listPatients->setObjectName(QStringLiteral("listPatients"));
    // The compare reads sortColumn at sort time, so the column must be set before each sort.
    listPatients->setCompare([this](const QTreeWidgetItem& a, const QTreeWidgetItem& b) { return listPatientsCompare(a, b); });
    layout->addWidget(listPatients, 1);

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    const auto makeAction = [this](const char* name, const char* caption) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    ActionOK = makeAction("ActionOK", "Aceptar");
    ActionCancel = makeAction("ActionCancel", "Cancelar");
    ActionNew = makeAction("ActionNew", "Nuevo...");
    ActionEdit = makeAction("ActionEdit", "Modificar...");
    ActionDelete = makeAction("ActionDelete", "Eliminar");

    auto* buttons = new QHBoxLayout;
    const auto makeButton = [this, buttons](const char* name, QAction* action) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        // No button is auto-default, so Enter in the list goes to btOK, the only default button.
        button->setAutoDefault(false);
        bindButton(button, action);
        buttons->addWidget(button);
        return button;
    };
    Button3 = makeButton("Button3", ActionNew);
    Button4 = makeButton("Button4", ActionEdit);
    Button5 = makeButton("Button5", ActionDelete);
    buttons->addStretch();
    btOK = makeButton("btOK", ActionOK);
    btOK->setDefault(true);
    btCancel = makeButton("btCancel", ActionCancel);
    layout->addLayout(buttons);
    setCancelButton(btCancel);
    resize(472, 257);

    ActionList1->enabledWhile(ActionOK, [this] { return ActionOKUpdate(); });
    ActionList1->enabledWhile(ActionCancel, [this] { return ActionCancelUpdate(); });
    ActionList1->enabledWhile(ActionEdit, [this] { return ActionEditUpdate(); });
    ActionList1->enabledWhile(ActionDelete, [this] { return ActionDeleteUpdate(); });
    ActionList1->onExecute(ActionOK, [this] { ActionOKExecute(); });
    ActionList1->onExecute(ActionCancel, [this] { ActionCancelExecute(); });
    ActionList1->onExecute(ActionNew, [this] { ActionNewExecute(); });
    ActionList1->onExecute(ActionEdit, [this] { ActionEditExecute(); });
    ActionList1->onExecute(ActionDelete, [this] { ActionDeleteExecute(); });
    // Selecting or clearing a row reruns the enabledWhile predicates, so OK, edit and delete
    // follow the selection.
    connect(listPatients, &QTreeWidget::itemSelectionChanged, ActionList1.get(), &zuvo::ui::ActionList::update);
    connect(listPatients, &QTreeWidget::itemDoubleClicked, this, zuvo::ui::guarded([this] { listPatientsDblClick(); }));
    connect(listPatients, &TReportListView::columnClicked, this,
            [this](int column) { zuvo::ui::runGuarded([&] { listPatientsColumnClick(column); }); });

    zuvo::ui::translateComponent(this);
}

void TFormPatientList::fillPatientList()
{
    listPatients->clear();
    TMAPADatabase::PatientData patient;
    // An empty index makes firstPatient return false and leaves the list empty; each call
    // overwrites the same record before its row is added.
    for (bool more = MAPADatabase->firstPatient(patient); more; more = MAPADatabase->nextPatient(patient))
        listPatients->addRow({QString::number(patient.id), fromLatin1(patient.surname), fromLatin1(patient.name),
                              fromLatin1(patient.hospitalID)});
    // The rows were replaced, so the enabled state of the actions is worked out again for the new
    // list.
    ActionList1->update();
}

void TFormPatientList::FormShow()
{
    fillPatientList();
    listPatients->setFocus();
}

bool TFormPatientList::ActionOKUpdate() const
{
    return listPatients->selectedRow() != nullptr;
}

bool TFormPatientList::ActionCancelUpdate() const
{
    return true;
}

bool TFormPatientList::ActionEditUpdate() const
{
    return listPatients->selectedRow() != nullptr;
}

bool TFormPatientList::ActionDeleteUpdate() const
{
    return listPatients->selectedRow() != nullptr;
}

void TFormPatientList::ActionOKExecute()
{
    const QTreeWidgetItem* row = listPatients->selectedRow();
    if (!row)
        return;
    // Filled before accept so that the caller reads them once exec returns Accepted.
    selectedPatientId = patientIdOf(*row);
    selectedSurname = row->text(1);
    selectedName = row->text(2);
    selectedHospitalID = row->text(3);
    accept();
}

void TFormPatientList::ActionCancelExecute()
{
    reject();
}

TFormPatientData& TFormPatientList::patientDialog()
{
    if (!m_patientDialog)
        m_patientDialog = new TFormPatientData(this);
    return *m_patientDialog;
}

void TFormPatientList::ActionNewExecute()
{
    // The same dialog serves both new and edit, so isNew is set again on each use.
    patientDialog().isNew = true;
    if (patientDialog().exec() != QDialog::Accepted)
        return;
    MAPADatabase->addPatient(patientDialog().patient);
    fillPatientList();
}

void TFormPatientList::ActionEditExecute()
{
    const QTreeWidgetItem* row = listPatients->selectedRow();
    if (!row)
        return;
    patientDialog().isNew = false;
    // Loads the selected record into the dialog before it shows, so the edit starts from the
    // stored data; the update writes back whatever the dialog left in patient.
    MAPADatabase->findPatient(patientIdOf(*row), patientDialog().patient);
    if (patientDialog().exec() != QDialog::Accepted)
        return;
    MAPADatabase->updatePatient(patientDialog().patient);
    fillPatientList();
}

void TFormPatientList::ActionDeleteExecute()
{
    const QTreeWidgetItem* row = listPatients->selectedRow();
    if (!row)
        return;
    const int id = patientIdOf(*row);
    const QString question = qtr("ATENCIÓN: se eliminarán los datos del paciente seleccionado. Sólo se recomienda "
                                 "hacer esto si el paciente no tiene estudios asociados. ¿Desea eliminar los datos "
                                 "del paciente?");
    if (!zuvo::ui::confirmDestructive(question))
        return;
    // The patient's studies stay.
    MAPADatabase->deletePatient(id);
    // Refilled from the index so that the deleted row is gone from the list.
    fillPatientList();
}

void TFormPatientList::listPatientsColumnClick(int column)
{
    // Only the four shown columns sort; any other index leaves the order as it is.
    if (column < 0 || column > 3)
        return;
    sortColumn = column;
    listPatients->sortByCompare();
}

int TFormPatientList::listPatientsCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const
{
    if (sortColumn == 0) {
        // Subtracted as long long so two int ids far apart cannot overflow. For example, ids 12
        // and 7 give 5, which returns 1, and equal ids return 0.
        const long long d = static_cast<long long>(patientIdOf(a)) - patientIdOf(b);
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    // Text columns use CompareText on the shown text of the chosen column.
    return CompareText(a.text(sortColumn), b.text(sortColumn));
}

void TFormPatientList::listPatientsDblClick()
{
    // Goes through the action, so a double click does exactly what OK does, including nothing when
    // no row is selected.
    ActionOK->trigger();
}
