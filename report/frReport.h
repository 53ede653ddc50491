#pragma once

#include "core/StudyObserverRegistration.h"
#include "platform/ui/ActionUpdates.h"

#include <QFrame>

#include <exception>
#include <memory>

class QAction;
class QComboBox;
class QEvent;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class ReportPreparation;
class ReportPreview;
class ReportTemplate;
class TFormMAPAReport;
class TFormReportProgress;
class TMAPAStudy;

// The study window's view "report": builds the study's report with a report form, shows the
// finished pages in its preview, prints them, saves them as a PDF, e-mails them as a PDF, and lets
// the user change the report's data, options, heading, trend style and the exclusion of rejected
// readings; every such change builds the report again.
class TFrameReport : public QFrame {
    Q_OBJECT
public:
    // Translates itself in the interface language.
    explicit TFrameReport(QWidget* owner = nullptr);
    ~TFrameReport() override;

    void setStudy(TMAPAStudy* value);
    // The report headings of the database, the one named by "institution/name" selected.
    void fillHeadingList();
    // Builds the report and shows it, unless the pages shown were prepared from the same study, report
    // settings, trend style, heading, report language and pictures: then they stay as they are (with
    // their page and zoom). A failure is traced and shown; the preview keeps its pages.
    // The first page is shown at once; the others follow a few at a time between the user's events
    // while the view is shown (a four-week report has hundreds). Print, PDF and e-mail, and going to
    // the last page, lay out what is left first.
    void showReport();
    // Pages of the report shown are still to come.
    bool isPreparing() const;
    // The study's data changed: a shown report is built again, a hidden one drops its pages so that
    // showing, printing or saving builds it from the changed study.
    void studyChanged();
    // The report headings or the settings the report reads may have changed: a report on screen
    // refills its heading list and is built again when it no longer is the present one. A hidden one
    // is checked when it is next shown, printed, saved or mailed.
    void settingsChanged();
    // Print and PDF save of the present report: the pages shown, built again first when the study or
    // the settings changed since, or built when none are shown yet.
    void printReport();
    void saveReport();
    // The e-mail with the present report as a PDF attachment. Throws the system's exception when the mail
    // folder cannot be made.
    void ToolButton20Click();

    void ActionHeadingExecute(int index);
    void acDistExecute(QAction* action);
    void ActionExcludeExecute();
    void ActionEditExecute();
    void ActionOptionsExecute();

    TMAPAStudy* study = nullptr;           // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
    ReportTemplate* report = nullptr;      // the template of the report form built last
    int viewStyle = 0;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* btEditReport = nullptr;
    QToolButton* tbExclude = nullptr;
    QToolButton* ToolButton20 = nullptr;
    QLabel* lbHeading = nullptr;
    QComboBox* cbHeadings = nullptr;
    ReportPreview* frxPreview1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    std::unique_ptr<zuvo::ui::ActionList> ActionList1;
    QAction* ActionFirst = nullptr;
    QAction* ActionLast = nullptr;
    QAction* ActionPrev = nullptr;
    QAction* ActionNext = nullptr;
    QAction* ActionZoomIn = nullptr;
    QAction* ActionZoomOut = nullptr;
    QAction* ActionOnePage = nullptr;
    QAction* ActionPageWidth = nullptr;
    QAction* ActionZoomOriginal = nullptr;
    QAction* ActionTwoPages = nullptr;
    QAction* ActionPrint = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionEdit = nullptr;
    QAction* ActionOptions = nullptr;
    QAction* ActionExclude = nullptr;
    QAction* acDist = nullptr;
    QAction* acStick = nullptr;
    QAction* acHipo = nullptr;
    QAction* acDegr = nullptr;
    QAction* ActionHeading = nullptr;

    // The PDF file's creator.
    static constexpr const char* PdfCreator = "Tessamond ZUVO";
    // The placeholder recipient of the e-mail, whose address the user fills in.
    static constexpr const char* MailRecipientName = "N.N.";

protected:
    // The actions follow the frame's visibility at once.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The next pages of the report being prepared.
    void customEvent(QEvent* event) override;

private:
    QAction* makeAction(const char* name, const char* caption, const char* hint);
    bool ensureReportShown();
    void exportPdf(const QString& path);
    // A failed build traced and shown.
    void showBuildError(const std::exception_ptr& error);
    // The preparation going on: the next pages after the user's events, pages up to index now, or
    // all of them now. A failure drops the pages shown, so that none of a broken report is printed.
    void postContinuation();
    void continuePreparation();
    void preparePagesUpTo(int index);
    void finishPreparation();
    template <class Step>
    void runPreparation(Step step);

    // Only the last report form is kept: the finished pages shown do not depend on it, but the
    // preparation of the pages still to come works on it.
    std::unique_ptr<TFormMAPAReport> m_reportForm;
    // Declared after the form, which it uses: it goes first.
    std::unique_ptr<ReportPreparation> m_preparation;
    bool m_continuationPosted = false;
    bool m_preparing = false;   // pages being laid out right now
    // What the pages shown were prepared from; none before the first preparation that succeeded.
    struct Inputs;
    Inputs currentInputs() const;
    std::unique_ptr<Inputs> m_shownInputs;
    // Made at the first build, a child of the view.
    TFormReportProgress* m_progress = nullptr;
};
