#pragma once

#include "app/common/DialogControls.h"

class QLabel;

// "Importar grabaciones de Tessamond ZUVO": lists the study files of a folder with their patient and
// recording time, and brings the chosen ones into the data folder under new ids. The folder shown
// is remembered in the registry ("FormImport"/"LastLocation").
class TFormImport : public TModalDialog {
    Q_OBJECT
public:
    explicit TFormImport(QWidget* owner = nullptr);

    // Handlers.
    void FormShow() override;
    void btSearchClick();
    void btImportClick();
    void fileListDblClick();
    void btCloseClick();

    // Lists the study files ("*.mapa") of folder that read as studies.
    void scanFolder(const QString& folder);
    // Brings in one study's files (a folder, "/", and a file mask), reporting a failure.
    void importStudy(const QString& pattern);

    QPushButton* btSearch;
    // Its caption is the current folder.
    QLabel* labelImportDir;
    TReportListView* fileList;
    QPushButton* btImport;
    QPushButton* btClose;

private:
    void makeControls();
};
