#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/ActionUpdates.h"

#include <memory>

class TFormPatientData;

// "Lista de pacientes": every patient of the patient index, with new, edit and delete. After OK the
// caller reads the four selected fields.
class TFormPatientList : public TModalDialog {
    Q_OBJECT
public:
    explicit TFormPatientList(QWidget* owner = nullptr);

    // The patient index's rows in index order, unsorted.
    void fillPatientList();
    // The dialog of "Nuevo..." and "Modificar...", made at its first use; it keeps the last patient
    // shown between uses.
    TFormPatientData& patientDialog();

    // Handlers.
    void FormShow() override;
    bool ActionOKUpdate() const;
    bool ActionCancelUpdate() const;
    bool ActionEditUpdate() const;
    bool ActionDeleteUpdate() const;
    void ActionOKExecute();
    void ActionCancelExecute();
    void ActionNewExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void listPatientsColumnClick(int column);
    int listPatientsCompare(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;
    void listPatientsDblClick();

    int selectedPatientId = 0;
    QString selectedName;
    QString selectedSurname;
    QString selectedHospitalID;
    int sortColumn = 0;

    TReportListView* listPatients;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;
    QAction* ActionOK;
    QAction* ActionCancel;
    QAction* ActionNew;
    QAction* ActionEdit;
    QAction* ActionDelete;
    QPushButton* btOK;
    QPushButton* btCancel;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;

private:
    void makeControls();

    TFormPatientData* m_patientDialog = nullptr; // a child of the list
};
