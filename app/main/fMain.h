#pragma once

#include "core/MAPADatabase.h"
#include "platform/ui/ActionUpdates.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TFormOpenStudy;
class TFormStudyOrganizer;
class TFrameHome;
class TMAPAStudy;
class TMDIChild;
class TSignal;

// The program's main window: the menus, the toolbar and the actions, the home page, and one study
// window per open study in its workspace. It makes the study database and chooses the language of
// the user interface before anything else is created.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    // Stores whether the toolbar is shown.
    ~TMainForm() override;

    // The study window the commands work on; null when there is none.
    TMDIChild* activeStudyWindow() const;
    // Every open study window, oldest first.
    QList<TMDIChild*> studyWindows() const;

    // Study commands.
    void FileNewExecute();
    void FileOpenExecute();
    // Both "Datos del estudio" (StudyDemo) and "Parámetros del estudio" (StudyData); the page shown
    // depends on which one ran it.
    void FileStudyDataExecute(QAction* source);
    void FileSaveReportExecute();
    void FilePrintReportExecute();
    // The new-study command's work once the wizard has collected the study: stamps, adds the patient,
    // creates, marks acquired and saves the study, then offers to show it. The study takes the
    // signal over.
    void storeNewStudy(TMAPADatabase::StudyData& studyData, TMAPADatabase::PatientData& patientData,
                       std::unique_ptr<TSignal> signal);
    // The study-data dialog's study record filled from a study, and its two records written back.
    static void fillStudyRecord(TMAPAStudy& study, TMAPADatabase::StudyData& data);
    static void applyStudyRecords(TMAPAStudy& study, const TMAPADatabase::StudyData& data,
                                  const TMAPADatabase::PatientData& patient);
    // Recomputes the study and tells its views; the home page shows until a study window covers it.
    void recalculateStudy(TMAPAStudy* study);
    // A new maximized study window for the study, given the study. A study whose date cannot be
    // shown throws before any window is made.
    void openStudyWindow(TMAPAStudy* study);
    // The open command's work once the database has opened the study: checks its readings and
    // status, then shows it in a window.
    void showOpenedStudy(TMAPAStudy* study);
    // The study window showing the study; none when no window holds it.
    TMDIChild* studyWindowOf(const TMAPAStudy* study) const;

    // The open-study dialog and the study organizer, made together at the first use of either and
    // kept, with their sort state, while the main window lives; each reaches the other.
    TFormOpenStudy& openStudyDialog();
    TFormStudyOrganizer& studyOrganizer();

    // Other commands.
    void FileImportExecute();
    void FileCloseExecute();
    void FileOrganizerExecute();
    void FileExitExecute();
    // Shows the view when its action is unchecked, hides it when checked.
    void toggleView(QAction* action, const QString& view);
    void ActionNextViewExecute();
    void ActionPreviousViewExecute();
    void ActionShowToolbarExecute();
    void UpdateExecute();
    void ConfigAnalysisExecute();
    void ConfigInstitutionDataExecute();
    void ConfigLanguageExecute();
    void UtilClearRecorderExecute();
    void HelpContentsExecute();
    void HelpAboutExecute();
    void B1Click();

    // Handlers.
    void FormCreate();
    // The home page shows exactly while no study window is active.
    void FormPaint();
    // Closes the study windows newest first; answers false, leaving the rest open, at the first that
    // refuses.
    bool FormClose();

    // The user manual: "<program folder>/locale/" and its translated file name.
    QString helpFile;

    QMdiArea* MDIArea;
    std::unique_ptr<zuvo::ui::ActionList> ActionList1;
    QMenuBar* MainMenu1;
    QToolBar* sPanel1;
    TFrameHome* FrameHome;
    QStatusBar* StatusBar;

    QAction* FileNew;
    QAction* FileOpen;
    QAction* FileClose;
    QAction* FileSaveReport;
    QAction* FilePrintReport;
    QAction* FileOrganizer;
    QAction* FileImport;
    QAction* FileExit;
    QAction* StudyDemo;
    QAction* StudyData;
    QAction* StudyUpdateResults;
    QAction* ShowGraphics;
    QAction* ShowCurves;
    QAction* ShowTables;
    QAction* ShowHistograms;
    QAction* ShowData;
    QAction* ShowConclusion;
    QAction* ShowDispersion;
    QAction* ShowCosinor;
    QAction* ShowReport;
    QAction* ActionNextView;
    QAction* ActionPreviousView;
    QAction* ActionShowToolbar;
    QAction* Update;
    QAction* ConfigAnalysis;
    QAction* ConfigInstitutionData;
    QAction* ConfigLanguage;
    QAction* UtilClearRecorder;
    QAction* HelpContents;
    QAction* HelpIndex;
    QAction* HelpAbout;
    QAction* B1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const char* name, const char* caption, const char* hint,
                        const QKeySequence& shortcut = QKeySequence());
    void buildMenus();
    void buildToolbar();
    void bindActions();
    // The report view's print or save, the view shown first when it is not.
    void runReportAction(const QString& action);
    // The reports on screen follow a heading or language chosen in a configuration dialog.
    void reportSettingsChanged();
    // Shows the view that follows (step 1) or precedes (step -1) the current one in the view cycle.
    void cycleView(int step);
    void makeStudyListDialogs();

    // Children of the main window, made at their first use.
    TFormOpenStudy* m_openStudy = nullptr;
    TFormStudyOrganizer* m_studyOrganizer = nullptr;
};

// The main window, made first at start-up.
extern TMainForm* MainForm;
