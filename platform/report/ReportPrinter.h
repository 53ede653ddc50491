#pragma once

class PreparedReport;
class QPrinter;
class QWidget;

// Prints finished pages. The views draw straight on the printer and know that they are printed.
class ReportPrinter {
public:
    // Asks through the print dialog (IReportPrintDialog), then prints. False when the user cancelled
    // or the printer failed.
    static bool printWithDialog(const PreparedReport& report, QWidget* parent = nullptr);

    // Prints on an already set-up printer: its page range (1-based, cut to the pages there are), its
    // number of copies (made here, collated or not, when the printer cannot make them) and its page
    // order. False when the printer failed or the range holds no page.
    static bool print(const PreparedReport& report, QPrinter& printer);
};
