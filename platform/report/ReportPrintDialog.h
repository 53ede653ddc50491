#pragma once

class QPrinter;
class QWidget;

// The print dialog, behind a seam: a test installs its own answer, since the real dialog is modal and
// would block it.
class IReportPrintDialog {
public:
    virtual ~IReportPrintDialog() = default;
    // Lets the user set up printer (device, page range from 1 to pageCount, copies). False: cancelled.
    virtual bool exec(QPrinter& printer, int pageCount, QWidget* parent) = 0;

    // The dialog in use: Qt's print dialog unless a replacement was installed.
    static IReportPrintDialog& current();
    // Installs a replacement (null: Qt's dialog again) and returns the one it replaces.
    static IReportPrintDialog* install(IReportPrintDialog* replacement);
};
