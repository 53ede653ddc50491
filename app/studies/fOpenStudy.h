#pragma once

#include "app/studies/StudyListDialog.h"

#include <QSizeGrip>

class TFormStudyOrganizer;

// The size grip in the lower right corner of a resizable dialog: behind the other controls, no tab
// stop, anchored to the right and bottom edges.
class TSizeGrip : public QSizeGrip {
    Q_OBJECT
public:
    explicit TSizeGrip(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInCorner();
};

// "Abrir estudio": the user picks a study that no study window has open; the caller reads
// selectedStudyId after OK. It also rebuilds the indexes and opens the study organizer.
class TFormOpenStudy : public TStudyListDialog {
    Q_OBJECT
public:
    explicit TFormOpenStudy(QWidget* owner = nullptr);

    // Handlers.
    void FormShow() override;
    void ActionOKExecute();
    bool ActionOKUpdate() const;
    void ActionCancelExecute();
    void listStudiesDblClick();
    // Rebuilds both indexes from the study files and refills the list; the organizer calls it
    // whether this dialog has shown or not.
    void btRestoreClick();
    void ActionOrganizerExecute();

    // Shows the list to pick a study whose data is only read (a returning patient's): a study open
    // in a window is chosen as well. Answers its id, 0 when cancelled.
    int chooseStudyToRead();

    // The study chosen with OK; 0 after each show.
    int selectedStudyId = 0;
    // The organizer that "Organizador" shows; none when null. Not owned.
    TFormStudyOrganizer* organizer = nullptr;

    QAction* ActionOK = nullptr;
    QAction* ActionCancel = nullptr;
    QAction* ActionOrganizer = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOrganizer = nullptr;
    QPushButton* btRestore = nullptr;
    TSizeGrip* SizeGrip = nullptr;

private:
    void makeControls();

    // Whether OK refuses a study that a window has open: opening it would open it twice.
    bool m_refuseOpenStudies = true;
};
