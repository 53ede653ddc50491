#include "platform/report/ReportPrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

class QtReportPrintDialog : public IReportPrintDialog {
public:
    bool exec(QPrinter& printer, int pageCount, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, std::max(1, pageCount));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        return dialog.exec() == QDialog::Accepted;
    }
};

IReportPrintDialog* replacement = nullptr;

} // namespace

IReportPrintDialog& IReportPrintDialog::current()
{
    static QtReportPrintDialog qtDialog;
    return replacement ? *replacement : qtDialog;
}

IReportPrintDialog* IReportPrintDialog::install(IReportPrintDialog* dialog)
{
    IReportPrintDialog* previous = replacement;
    replacement = dialog;
    return previous;
}
