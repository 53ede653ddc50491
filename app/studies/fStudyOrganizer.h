#pragma once

#include "app/studies/StudyListDialog.h"

// "Organizador de estudios": deletes chosen studies, saves them into a study archive, or brings the
// studies of an archive in.
class TFormStudyOrganizer : public TStudyListDialog {
    Q_OBJECT
public:
    explicit TFormStudyOrganizer(QWidget* owner = nullptr);
    TFormStudyOrganizer(QWidget* owner, MadeWhenShown);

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
    void makeControlsWhenShown() override { makeControls(); }
};

// Made once at start-up; its controls when first shown.
extern TFormStudyOrganizer* FormStudyOrganizer;
