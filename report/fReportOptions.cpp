/*
 * Builds a fixed-size dialog with two bold group boxes, tables and graphics, that hold one check
 * box for each printable section of the report, and ties each box to a "true"/"false" option of a
 * TMAPAReportData. ShowModal runs FormShow, which reads the options into the boxes and snapshots
 * the dialog, and then runs exec. OK writes every box back, saves and accepts, while reject asks
 * before changes are dropped. setReportData must be called first; FormShow and btOKClick throw
 * without it.
 */
#include "report/fReportOptions.h"

#include "core/MAPAReportData.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/WindowFit.h"
#include "report/ReportDialogButtons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The caption is read as UTF-8, so the accented texts such as "Estadísticas" come out whole; the
// object name is how the box is known to the translation step.
QCheckBox* addCheck(QWidget* panel, QLayout* layout, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), panel);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
}

// The group's font is made bold. Qt passes a parent's font down to its children, so the boxes made
// inside it turn bold too until the loop in makeControls resets them.
QGroupBox* panel(QWidget* owner, const char* name, const char* caption)
{
    auto* group = new QGroupBox(QString::fromUtf8(caption), owner);
    group->setObjectName(QLatin1String(name));
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    return group;
}

} // namespace

TFormReportOptions::TFormReportOptions(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    zuvo::ui::nameAndTitle(this, "FormReportOptions", QStringLiteral("Opciones avanzadas"));
    makeControls();
}

void TFormReportOptions::makeControls()
{
    QGroupBox* tables = panel(this, "pnTables", "Imprimir tablas");
    auto* tablesLayout = new QVBoxLayout(tables);
    checkPrintDataTable = addCheck(tables, tablesLayout, "checkPrintDataTable", "Valores del estudio");
    checkPrintStatistics = addCheck(tables, tablesLayout, "checkPrintStatistics", "Estadísticas");

    QGroupBox* graphs = panel(this, "pnGraphics", "Imprimir gráficos");
    auto* graphsLayout = new QVBoxLayout(graphs);
    checkPrintMapaGraphic = addCheck(graphs, graphsLayout, "checkPrintMapaGraphic", "General");
    checkPrintSeriesGraphic = addCheck(graphs, graphsLayout, "checkPrintSeriesGraphic", "Series");
    checkPrintHistogramGraphic = addCheck(graphs, graphsLayout, "checkPrintHistogramGraphic", "Histogramas");
    checkPrintCorrelationGraphic = addCheck(graphs, graphsLayout, "checkPrintCorrelationGraphic", "Correlaciones");
    checkPrintCircadianGraphic = addCheck(graphs, graphsLayout, "checkPrintCircadianGraphic", "Ritmo circadiano");
    // Only the panel headings are bold.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        QFont normal = box->font();
        normal.setBold(false);
        box->setFont(normal);
    }

    QHBoxLayout* buttons = makeReportDialogButtons(this, btOK, btCancel, [this] { btOKClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tables);
    layout->addWidget(graphs);
    layout->addLayout(buttons);

    // Translated before the size is fixed, so the size fits the translated captions.
    zuvo::ui::translateComponent(this);
    // A fixed border, wide enough for the title too.
    setFixedSize(sizeHint().expandedTo(QSize(zuvo::ui::titleWidth(this), 0)));
}

void TFormReportOptions::FormShow()
{
    if (!reportData)
        throw Exception(_("reportData no fue asignado"));
    // Each box shows whatever isOptionOn makes of the stored text for its key.
    const auto load = [this](QCheckBox* box, const char* key) { box->setChecked(isOptionOn(reportData->getOption(key))); };
    load(checkPrintDataTable, "printDataTable");
    load(checkPrintMapaGraphic, "printMAPAGraphic");
    load(checkPrintSeriesGraphic, "printSeriesGraphic");
    load(checkPrintStatistics, "printStatistics");
    load(checkPrintHistogramGraphic, "printHistogramGraphic");
    load(checkPrintCorrelationGraphic, "printCorrelationGraphic");
    load(checkPrintCircadianGraphic, "printCircadianGraphic");
    // The whole dialog is snapshotted, so ticking or clearing any box counts as a change for
    // reject.
    m_shown.take({this});
}

void TFormReportOptions::reject()
{
    if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
        return;
    QDialog::reject();
}

void TFormReportOptions::btOKClick()
{
    Traza::getInstance()->logString(1, "Click en fReportOptions.Aceptar");
    if (!reportData)
        throw Exception(_("reportData no fue asignado"));
    // Every box writes the literal "true" or "false", whatever the stored text was before.
    const auto store = [this](QCheckBox* box, const char* key) {
        reportData->setOption(key, box->isChecked() ? "true" : "false");
    };
    // Each key is written on its own, so the order of these calls makes no difference to the
    // result.
    store(checkPrintDataTable, "printDataTable");
    store(checkPrintMapaGraphic, "printMAPAGraphic");
    store(checkPrintStatistics, "printStatistics");
    store(checkPrintSeriesGraphic, "printSeriesGraphic");
    store(checkPrintHistogramGraphic, "printHistogramGraphic");
    store(checkPrintCorrelationGraphic, "printCorrelationGraphic");
    store(checkPrintCircadianGraphic, "printCircadianGraphic");
    // The save comes after all seven options are set; accept runs only when it returns.
    reportData->save();
    accept();
}

int TFormReportOptions::ShowModal()
{
    // The boxes are filled and the snapshot taken before the dialog shows. A throw from FormShow
    // means the dialog is never shown.
    FormShow();
    return exec();
}
