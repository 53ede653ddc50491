/*
 * Builds a dialog whose two-column grid shows, for each entry of Fields, a translated label and an
 * editable text that overrides a value the report computes. It reads these overrides from a
 * TMAPAReportData and writes them back. setReportData must come before ShowModal, because
 * ShowModal runs FormShow and then exec, and both FormShow and btOKClick throw when no report data
 * is set. The snapshot that FormShow takes lets reject ask before typed texts are dropped.
 */
#include "report/fReportDataEditor.h"

#include "core/MAPAReportData.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/FormTranslation.h"
#include "report/ReportDialogButtons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The list ends at the entry with a null key. Every loop counts rows up to it, so the one field
// here gives one grid row, and a new field goes before the end entry.
const TFormReportDataEditor::Field TFormReportDataEditor::Fields[] = {
    {"studyDateTime", "Fecha de descarga del estudio"},
    {nullptr, nullptr},
};

TFormReportDataEditor::TFormReportDataEditor(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    zuvo::ui::nameAndTitle(this, "FormReportDataEditor", QStringLiteral("Modificación de datos del informe"));
    makeControls();
}

void TFormReportDataEditor::makeControls()
{
    auto* label1 = new QLabel(
        QStringLiteral("Puede ingresar cualquier texto o valor en aquellos campos que desea modificar."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(
        QStringLiteral("Para utilizar el valor original obtenido por la aplicación deje el campo en blanco."), this);
    label2->setObjectName(QStringLiteral("Label2"));

    dataGrid = new QTableWidget(this);
    dataGrid->setObjectName(QStringLiteral("dataGrid"));
    // Column 0 holds the label and column 1 holds the user's text, which is the cell FormShow and
    // btOKClick read and write.
    dataGrid->setColumnCount(2);
    dataGrid->horizontalHeader()->hide();
    dataGrid->verticalHeader()->hide();

    QHBoxLayout* buttons = makeReportDialogButtons(this, btOK, btCancel, [this] { btOKClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addWidget(dataGrid);
    layout->addLayout(buttons);

    // The grid rows are made after translateComponent, so their labels are translated one by one
    // with qtr.
    zuvo::ui::translateComponent(this);

    dataGrid->setColumnWidth(0, 300);
    dataGrid->setColumnWidth(1, 100);
    int rows = 0;
    // Counting up to the end entry gives rows = 1 for the current list.
    while (Fields[rows].key)
        ++rows;
    dataGrid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        dataGrid->setRowHeight(row, 18);
        auto* label = new QTableWidgetItem(qtr(Fields[row].label));
        // Enabled only, so the label can be neither selected nor edited; only the value column
        // takes input.
        label->setFlags(Qt::ItemIsEnabled);
        dataGrid->setItem(row, 0, label);
        dataGrid->setItem(row, 1, new QTableWidgetItem);
    }
    // 300 + 100 are the two column widths set above, plus the frame on both sides, so both columns
    // fit without scrolling.
    dataGrid->setMinimumWidth(300 + 100 + 2 * dataGrid->frameWidth());
    // Each row is 18 high. With one row and a frame width of 1 this gives 18 + 2 + 4 = 24, so the
    // grid shows exactly its rows.
    dataGrid->setFixedHeight(18 * rows + 2 * dataGrid->frameWidth() + 4);
}

void TFormReportDataEditor::FormShow()
{
    if (!reportData)
        throw Exception("reportData no fue asignado");
    for (int row = 0; Fields[row].key; ++row) {
        const std::string key = Fields[row].key;
        // A key without user data shows as blank, which means the report uses its own value. The
        // stored text is read as Latin-1, the same encoding btOKClick writes with.
        dataGrid->item(row, 1)->setText(reportData->hasUserData(key) ? QString::fromLatin1(reportData->getUserData(key).c_str())
                                                                     : QString());
    }
    // Taken after the grid is filled, so the loaded texts count as unchanged.
    m_shown.take({dataGrid});
    // On the first value, so that what is typed at once goes into it.
    dataGrid->setCurrentCell(0, 1);
    dataGrid->setFocus();
}

void TFormReportDataEditor::reject()
{
    // The discard question comes only when a shown dialog has changed texts; a refusal keeps the
    // dialog open.
    if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
        return;
    QDialog::reject();
}

void TFormReportDataEditor::btOKClick()
{
    Traza::getInstance()->logString(1, "Click en fReportDataEditor.Aceptar");
    if (!reportData)
        throw Exception("reportData no fue asignado");
    for (int row = 0; Fields[row].key; ++row) {
        const std::string key = Fields[row].key;
        // Trimmed before the test, so a text of only spaces counts as empty and removes the
        // override, and the report's own value returns.
        const std::string value = Trim(toLatin1(dataGrid->item(row, 1)->text()));
        if (value.empty())
            reportData->removeUserData(key);
        else
            reportData->setUserData(key, value);
    }
    // Saved once, after every row is set; accept runs only when the save returns.
    reportData->save();
    accept();
}

int TFormReportDataEditor::ShowModal()
{
    // The grid is filled and the snapshot taken before the dialog appears. A throw here means the
    // dialog is never shown.
    FormShow();
    return exec();
}
