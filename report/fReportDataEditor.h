#pragma once

#include "platform/ui/FormSnapshot.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class TMAPAReportData;

// "Modificación de datos del informe": texts the user types to replace values the report computes
// (the study's user data). Saves the study's report settings on OK.
class TFormReportDataEditor : public QDialog {
    Q_OBJECT
public:
    explicit TFormReportDataEditor(QWidget* owner = nullptr);

    void setReportData(TMAPAReportData* value) { reportData = value; }

    // Fills the value column; throws the system's exception when no settings were given.
    void FormShow();
    // Stores the trimmed texts (an empty one removes its entry), saves and closes with OK.
    void btOKClick();
    int ShowModal();

    // Cancel, Escape: asks first when a text was changed.
    void reject() override;

    // The editable fields: user-data key and its label.
    struct Field {
        const char* key;
        const char* label;
    };
    static const Field Fields[];

    TMAPAReportData* reportData = nullptr;
    QTableWidget* dataGrid = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void makeControls();

    // The texts as the dialog showed them.
    zuvo::ui::FormSnapshot m_shown;
};
