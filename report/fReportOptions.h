#pragma once

#include "platform/ui/FormSnapshot.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class TMAPAReportData;

// "Opciones avanzadas": which sections the printed report holds. Edits the study's report settings
// and saves them on OK.
class TFormReportOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormReportOptions(QWidget* owner = nullptr);

    // The settings to edit (not owned); kept after the dialog closes.
    void setReportData(TMAPAReportData* value) { reportData = value; }

    // Fills the boxes; throws the system's exception when no settings were given.
    void FormShow();
    // Stores every box, saves the settings and closes with OK. A failed save is thrown (the boxes
    // stay set in memory).
    void btOKClick();
    // FormShow, then the modal showing; answers the dialog's result.
    int ShowModal();
    // Cancel, Escape: asks first when a box was ticked or cleared.
    void reject() override;

    TMAPAReportData* reportData = nullptr;
    QCheckBox* checkPrintDataTable = nullptr;
    QCheckBox* checkPrintStatistics = nullptr;
    QCheckBox* checkPrintMapaGraphic = nullptr;
    QCheckBox* checkPrintSeriesGraphic = nullptr;
    QCheckBox* checkPrintHistogramGraphic = nullptr;
    QCheckBox* checkPrintCorrelationGraphic = nullptr;
    QCheckBox* checkPrintCircadianGraphic = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

private:
    void makeControls();

    // The boxes as the dialog showed them.
    zuvo::ui::FormSnapshot m_shown;
};
