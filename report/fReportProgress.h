#pragma once

#include <QDialog>

class QLabel;

// " Preparando Informe": the page the report engine is preparing, shown modeless by the report form
// while the pages are prepared. Its texts stay Spanish.
class TFormReportProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormReportProgress(QWidget* owner = nullptr);

    QLabel* lbProcesando = nullptr;
    QLabel* lbPage = nullptr;
};
