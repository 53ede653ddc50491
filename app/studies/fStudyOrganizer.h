#pragma once

#include "app/studies/StudyListDialog.h"

class TFormOpenStudy;

// "Organizador de estudios": deletes chosen studies, saves them into a study archive, or brings the
// studies of an archive in.
class TFormStudyOrganizer : public TStudyListDialog {
    Q_OBJECT
public:
    explicit TFormStudyOrganizer(QWidget* owner = nullptr);

    // The name proposed for an archive of the selected rows.
    QString proposedArchiveName() const;

    // Handlers.
    void FormShow() override;
    void ActionCloseExecute();
    void ActionDeleteExecute();
    bool ActionDeleteUpdate() const;
    void ActionArchiveLoadExecute();
    void ActionArchiveSaveExecute();
    bool ActionArchiveSaveUpdate() const;

    // The last selected row's id, set by the archive-save check.
    int lastArchivedId = 0;
    // The open-study dialog that rebuilds the indexes after a deletion; none when null. Not owned.
    TFormOpenStudy* openStudy = nullptr;

    QAction* ActionDelete = nullptr;
    QAction* ActionArchiveSave = nullptr;
    QAction* ActionArchiveLoad = nullptr;
    QAction* ActionClose = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btArchiveSave = nullptr;
    QPushButton* btArchiveLoad = nullptr;
    QPushButton* btClose = nullptr;

private:
    void makeControls();
};
