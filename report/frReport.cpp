/*
 * The report view of a study window: a toolbar, a combo of headings and a context menu of commands
 * over a preview of the report's pages. showReport builds the report through a TFormMAPAReport and
 * a ReportPreparation, shows the first page at once and posts low-priority events, so that
 * customEvent and continuePreparation prepare the rest in short slices while the view is shown;
 * Next and Last prepare what they need on the spot. An Inputs snapshot of the study, its report
 * data, configuration and pictures lets a repeated showReport keep pages that are still current.
 * Print, PDF and e-mail go through ensureReportShown, which rebuilds if needed and finishes the
 * preparation first.
 */
#include "report/frReport.h"

#include "core/MAPADatabase.h"
#include "core/MAPAReportData.h"
#include "core/MAPAStudy.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileMask.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"
#include "report/fMAPAReport.h"
#include "report/fReportDataEditor.h"
#include "report/fReportOptions.h"
#include "report/fReportProgress.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The module number that every trace message of this view is logged under.
constexpr int GuiModule = 1;

// The save chooser's filter, description and pattern split by '|'; it is passed through qtr before
// use.
const char* const PdfFilter = "Archivos Adobe PDF (*.pdf)|*.pdf";

// The property's bytes are taken as Latin-1, one character per byte; used for the patient's names
// in proposed file names.
QString propertyText(TMAPAStudy* study, const char* key)
{
    const std::string& value = study->getProperty(key);
    return QString::fromLatin1(value.data(), qsizetype(value.size()));
}

// A desktop theme icon, else one of the style's own.
QIcon toolIcon(const QWidget* widget, const char* themeName, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(QLatin1String(themeName));
    return icon.isNull() ? widget->style()->standardIcon(fallback) : icon;
}

// The next pages of a report being prepared, posted to the view.
const QEvent::Type ContinueEvent = QEvent::Type(QEvent::registerEventType());
// How long the pages that follow the first take at a time, in milliseconds: short enough for the
// user's keys and scrolling to go on between, long enough that the report is soon whole.
constexpr qint64 ContinuationSliceMs = 30;

// The configuration values the report prints or is built by.
const char* const ReportConfigKeys[] = {"language/report",     "institution/name",    "institution/department",
                                        "institution/data[0]", "institution/data[1]", "institution/logo",
                                        "institution/sign",    "institution/printSign"};

} // namespace

// Everything a preparation reads. The readings and the results are stood for by the study's count of
// data changes, the report settings by theirs; the rest is small and compared as it stands.
struct TFrameReport::Inputs {
    const TMAPAStudy* study = nullptr;
    unsigned long long dataChanges = 0;
    int id = 0;
    int patientId = 0;
    int status = 0;
    std::map<std::string, std::string> properties;
    std::vector<std::string> protocol;
    TColor sleepColor = 0;
    TColor specialColor = 0;
    const TMAPAReportData* reportData = nullptr;
    unsigned long long reportDataChanges = 0;
    int viewStyle = 0;
    std::vector<std::string> config;
    // The logo's and the signature's files: a picture replaced under the same name is printed anew.
    std::vector<std::pair<qint64, QDateTime>> pictures;
    // The report prints the day it was made.
    QDate today;

    // The defaulted comparison checks every member in turn; the study and report data are compared
    // by address, so a different report data object counts as a change even with an equal change
    // count.
    bool operator==(const Inputs&) const = default;
};

// Gathers every input in one call; without MAPADatabase the configuration and pictures stay empty,
// so they compare equal to any other empty snapshot.
TFrameReport::Inputs TFrameReport::currentInputs() const
{
    Inputs in;
    in.study = study;
    in.dataChanges = study->dataChanges();
    in.id = study->getId();
    in.patientId = study->getPatientId();
    in.status = study->getStatus();
    in.properties = study->properties;
    // Thirteen protocol values in a fixed order: the vectors compare equal only when each value
    // matches in its place.
    in.protocol = {study->getStudyDateTime(),  study->getRecordingDateTime(), study->getSleepTime(),
                   study->getSleepFrec(),      study->getWakeupTime(),        study->getWakeupFrec(),
                   study->getSpecialTimeInit(), study->getSpecialTimeEnd(),   study->getSpecialFrec(),
                   study->getAsleepPD(),       study->getAsleepPS(),          study->getAwakePD(),
                   study->getAwakePS()};
    in.sleepColor = study->sleepColor;
    in.specialColor = study->specialColor;
    in.reportData = study->getReportData();
    // A study with no report data gives a change count of 0.
    in.reportDataChanges = in.reportData ? in.reportData->changes() : 0;
    in.viewStyle = viewStyle;
    if (MAPADatabase) {
        for (const char* key : ReportConfigKeys) {
            std::string value;
            MAPADatabase->readConfigString(key, value);
            in.config.push_back(std::move(value));
        }
        for (const char* key : {"institution/logo", "institution/sign"}) {
            std::string path;
            MAPADatabase->readConfigString(key, path);
            const QFileInfo file(QString::fromUtf8(path));
            // A missing file gives size -1 and a null time, so a picture that appears or
            // disappears changes the snapshot as well.
            in.pictures.emplace_back(file.exists() ? file.size() : -1, file.exists() ? file.lastModified() : QDateTime());
        }
    }
    // A report shown before midnight no longer matches after it and is prepared again.
    in.today = QDate::currentDate();
    return in;
}

// Builds the actions, preview, toolbar, popup menu and layout, and translates last, once every
// child and action exists.
TFrameReport::TFrameReport(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameReport"));
    ActionList1 = std::make_unique<zuvo::ui::ActionList>();

    ActionFirst = makeAction("ActionFirst", "Primera página", "Primera página");
    ActionLast = makeAction("ActionLast", "Última página", "Última página");
    ActionPrev = makeAction("ActionPrev", "Página anterior", "Página anterior");
    ActionNext = makeAction("ActionNext", "Página siguiente", "Página siguiente");
    ActionZoomIn = makeAction("ActionZoomIn", "Más zoom", "Más zoom");
    ActionZoomOut = makeAction("ActionZoomOut", "Menos zoom", "Menos zoom");
    ActionOnePage = makeAction("ActionOnePage", "Página completa", "Página completa");
    ActionPageWidth = makeAction("ActionPageWidth", "Ancho de página", "Ancho de página");
    ActionZoomOriginal = makeAction("ActionZoomOriginal", "Tamaño original", "Tamaño original");
    ActionTwoPages = makeAction("ActionTwoPages", "Dos páginas", "Dos páginas");
    ActionPrint = makeAction("ActionPrint", "Imprimir", "Imprimir informe");
    ActionSave = makeAction("ActionSave", "Guardar", "Guardar informe");
    ActionEdit = makeAction("ActionEdit", "Modificar datos", "Modificar datos del informe");
    ActionOptions = makeAction("ActionOptions", "Opciones avanzadas", "Opciones avanzadas de informe");
    ActionExclude = makeAction("ActionExclude", "Excluir anulados", "Excluir anulados de la lista");
    ActionExclude->setCheckable(true);
    // No caption and no hint; the heading combo calls ActionHeadingExecute directly.
    ActionHeading = makeAction("ActionHeading", "", nullptr);

    acDist = makeAction("acDist", "Distancias", nullptr);
    acStick = makeAction("acStick", "Bastones", nullptr);
    acHipo = makeAction("acHipo", "Hipo/Hiper", nullptr);
    acDegr = makeAction("acDegr", "Degrade", nullptr);
    // The styles get tags in the listed order: acDist 0, acStick 1, acHipo 2, acDegr 3. The update
    // handler checks only the action whose tag equals viewStyle, so the four behave as a radio
    // group.
    int tag = 0;
    for (QAction* style : {acDist, acStick, acHipo, acDegr}) {
        style->setData(tag++);
        style->setCheckable(true);
        ActionList1->onUpdate(style, [this](QAction* a) { a->setChecked(a->data().toInt() == viewStyle); });
        ActionList1->onExecute(style, [this, style] { acDistExecute(style); });
    }

    frxPreview1 = new ReportPreview(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));

    // These actions are tied to the view not being hidden; showEvent and hideEvent call update so
    // their enabled state follows.
    const auto visible = [this] { return !isHidden(); };
    for (QAction* action : {ActionFirst, ActionLast, ActionPrev, ActionNext, ActionZoomIn, ActionZoomOut, ActionOnePage,
                            ActionPageWidth, ActionZoomOriginal, ActionTwoPages, ActionPrint, ActionSave, ActionEdit,
                            ActionOptions, ActionExclude, ActionHeading})
        ActionList1->enabledWhile(action, visible);
    ActionList1->onExecute(ActionFirst, [this] { frxPreview1->firstPage(); });
    ActionList1->onExecute(ActionLast, [this] {
        // The last page needs the whole report: the remaining pages are prepared first, so
        // lastPage reaches the real end.
        finishPreparation();
        frxPreview1->lastPage();
    });
    ActionList1->onExecute(ActionPrev, [this] { frxPreview1->priorPage(); });
    ActionList1->onExecute(ActionNext, [this] {
        // Prepares the page after the current one before moving: at index 2 with pages 0 to 2
        // ready, preparePagesUpTo(3) prepares until there are 4 pages.
        preparePagesUpTo(frxPreview1->pageIndex() + 1);
        frxPreview1->nextPage();
    });
    ActionList1->onExecute(ActionZoomIn, [this] { frxPreview1->zoomIn(); });
    ActionList1->onExecute(ActionZoomOut, [this] { frxPreview1->zoomOut(); });
    ActionList1->onExecute(ActionOnePage, [this] { frxPreview1->setZoomMode(ReportPreview::ZoomMode::WholePage); });
    ActionList1->onExecute(ActionPageWidth, [this] { frxPreview1->setZoomMode(ReportPreview::ZoomMode::PageWidth); });
    ActionList1->onExecute(ActionZoomOriginal, [this] { frxPreview1->setZoom(1.0); });
    ActionList1->onExecute(ActionTwoPages, [this] { frxPreview1->setZoomMode(ReportPreview::ZoomMode::TwoPages); });
    ActionList1->onExecute(ActionPrint, [this] { printReport(); });
    ActionList1->onExecute(ActionSave, [this] { saveReport(); });
    ActionList1->onExecute(ActionEdit, [this] { ActionEditExecute(); });
    ActionList1->onExecute(ActionOptions, [this] { ActionOptionsExecute(); });
    ActionList1->onExecute(ActionExclude, [this] { ActionExcludeExecute(); });

    // Keys of this frame only: every study window has its own report view.
    zuvo::ui::setFrameShortcut(this, ActionFirst, QKeySequence(Qt::Key_Home));
    zuvo::ui::setFrameShortcut(this, ActionLast, QKeySequence(Qt::Key_End));
    zuvo::ui::setFrameShortcut(this, ActionPrev, QKeySequence(Qt::Key_PageUp));
    zuvo::ui::setFrameShortcut(this, ActionNext, QKeySequence(Qt::Key_PageDown));
    // The keypad modifier ties these to the keypad's plus and minus keys.
    zuvo::ui::setFrameShortcut(this, ActionZoomIn, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    zuvo::ui::setFrameShortcut(this, ActionZoomOut, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));

    ActionOnePage->setIcon(toolIcon(this, "zoom-fit-best", QStyle::SP_FileDialogDetailedView));
    ActionPageWidth->setIcon(toolIcon(this, "zoom-fit-width", QStyle::SP_ToolBarHorizontalExtensionButton));
    ActionZoomOriginal->setIcon(toolIcon(this, "zoom-original", QStyle::SP_FileDialogListView));
    ActionTwoPages->setIcon(toolIcon(this, "view-dual", QStyle::SP_FileDialogContentsView));
    ActionZoomIn->setIcon(toolIcon(this, "zoom-in", QStyle::SP_ArrowUp));
    ActionZoomOut->setIcon(toolIcon(this, "zoom-out", QStyle::SP_ArrowDown));
    ActionFirst->setIcon(toolIcon(this, "go-first", QStyle::SP_MediaSkipBackward));
    ActionPrev->setIcon(toolIcon(this, "go-previous", QStyle::SP_ArrowLeft));
    ActionNext->setIcon(toolIcon(this, "go-next", QStyle::SP_ArrowRight));
    ActionLast->setIcon(toolIcon(this, "go-last", QStyle::SP_MediaSkipForward));
    ActionEdit->setIcon(toolIcon(this, "document-edit", QStyle::SP_FileDialogInfoView));
    ActionOptions->setIcon(toolIcon(this, "document-properties", QStyle::SP_FileDialogDetailedView));
    ActionPrint->setIcon(toolIcon(this, "document-print", QStyle::SP_DialogYesButton));
    ActionSave->setIcon(toolIcon(this, "document-save", QStyle::SP_DialogSaveButton));
    ActionExclude->setIcon(toolIcon(this, "edit-delete", QStyle::SP_DialogDiscardButton));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->addActions({ActionOnePage, ActionPageWidth, ActionZoomOriginal, ActionTwoPages});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ActionZoomIn, ActionZoomOut});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ActionFirst, ActionPrev, ActionNext, ActionLast});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionEdit);
    // widgetForAction gives the button the toolbar made for the action; the name is set only if
    // the cast succeeds.
    btEditReport = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ActionEdit));
    if (btEditReport)
        btEditReport->setObjectName(QStringLiteral("btEditReport"));
    ToolBar1->addActions({ActionOptions, ActionPrint, ActionSave});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionExclude);
    tbExclude = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ActionExclude));
    if (tbExclude)
        tbExclude->setObjectName(QStringLiteral("tbExclude"));
    ToolBar1->addSeparator();
    ToolButton20 = new QToolButton(ToolBar1);
    ToolButton20->setObjectName(QStringLiteral("ToolButton20"));
    ToolButton20->setIcon(toolIcon(this, "mail-send", QStyle::SP_CommandLink));
    zuvo::ui::setHint(ToolButton20, QStringLiteral("Enviar informe por e-mail"));
    // Unlike the toolbar's own buttons it keeps its place in the Tab chain: no menu entry or shortcut
    // sends the report by e-mail.
    connect(ToolButton20, &QToolButton::clicked, this, zuvo::ui::guarded([this] { ToolButton20Click(); }));
    ToolBar1->addWidget(ToolButton20);
    lbHeading = new QLabel(QStringLiteral("   Encabezado: "), ToolBar1);
    lbHeading->setObjectName(QStringLiteral("lbHeading"));
    ToolBar1->addWidget(lbHeading);
    cbHeadings = new QComboBox(ToolBar1);
    cbHeadings->setObjectName(QStringLiteral("cbHeadings"));
    cbHeadings->setEditable(false);
    cbHeadings->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The headings are the user's names: never translated.
    zuvo::ui::keepUntranslated(cbHeadings);
    // activated comes only from the user's choice, so fillHeadingList setting the index never
    // writes configuration.
    connect(cbHeadings, &QComboBox::activated, this,
            [this](int index) { zuvo::ui::runGuarded([&] { ActionHeadingExecute(index); }); });
    ToolBar1->addWidget(cbHeadings);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ActionOnePage, ActionPageWidth, ActionZoomOriginal, ActionTwoPages});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ActionPrint, ActionSave});
    PopupMenu1->addSeparator();
    QMenu* styles = PopupMenu1->addMenu(QStringLiteral("Gráfico ZUVO"));
    styles->setObjectName(QStringLiteral("mnStyles"));
    styles->addActions({acDist, acStick, acHipo, acDegr});
    ActionList1->watchMenu(PopupMenu1);
    ActionList1->watchMenu(styles);
    // The preview reports the click in its own coordinates; they are mapped to global ones for the
    // popup.
    frxPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frxPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(frxPreview1->mapToGlobal(at)); });

    // No margins or spacing; the stretch of 1 gives the preview all height left under the toolbar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(frxPreview1, 1);

    zuvo::ui::translateComponent(this);
}

TFrameReport::~TFrameReport() = default;

void TFrameReport::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Re-evaluates the actions now that the view is visible.
    ActionList1->update();
}

void TFrameReport::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Disables the actions, which are tied to the view not being hidden; continuePreparation also
    // returns while hidden.
    ActionList1->update();
    // The preparation waits for the view to be shown again.
    if (m_progress)
        m_progress->hide();
}

// Caption and hint are read as UTF-8 because the literals carry accents; a null hint sets none.
// The frame owns the action.
QAction* TFrameReport::makeAction(const char* name, const char* caption, const char* hint)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QLatin1String(name));
    if (hint)
        zuvo::ui::setHint(action, QString::fromUtf8(hint));
    return action;
}

namespace {

// Owned by its frame, which it never outlives.
class ReportViewObserver final : public IMAPAStudyObserver {
public:
    // Forwards study changes to the frame and ignores selection changes; held by the registration
    // in studyObserver, a member of the frame.
    explicit ReportViewObserver(TFrameReport* frame) : frame(frame) {}
    void studyChanged(TMAPAStudy*) override { frame->studyChanged(); }
    void selectionChanged(TMAPAStudy*) override {}

private:
    TFrameReport* frame;
};

} // namespace

void TFrameReport::setStudy(TMAPAStudy* value)
{
    // The old registration is dropped before a new one is made, so the frame observes at most one
    // study; a null study leaves none. No pages are rebuilt here.
    study = value;
    studyObserver.reset();
    if (study)
        studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<ReportViewObserver>(this));
}

void TFrameReport::studyChanged()
{
    // With no pages shown there is nothing to refresh: showReport builds them when the view is
    // shown.
    if (frxPreview1->pageCount() == 0)
        return;
    // Visible, the report is rebuilt now. Hidden, the pages are dropped, so the next showReport
    // finds a page count of 0 and builds anew, since the inputs check needs pages.
    if (isVisibleTo(window())) {
        showReport();
    } else {
        // Packed pages go in a few blocks each: dropping them costs the change that made them old
        // nothing worth counting.
        m_preparation.reset();
        frxPreview1->setReport(PreparedReport());
    }
}

void TFrameReport::fillHeadingList()
{
    // Without a database the list stays empty. findText gives -1 when no heading matches the
    // configured name, leaving no item selected.
    cbHeadings->clear();
    if (!MAPADatabase)
        return;
    for (const HeadingData& heading : MAPADatabase->getHeadings())
        cbHeadings->addItem(heading.name);
    std::string name;
    MAPADatabase->readConfigString("institution/name", name);
    // The list's exact-text search ignores letter case.
    cbHeadings->setCurrentIndex(cbHeadings->findText(QString::fromUtf8(name), Qt::MatchFixedString));
}

void TFrameReport::showReport()
{
    // With no study there is nothing to build and the preview keeps what it has.
    if (!study)
        return;
    // Preparing weeks of readings takes seconds: showing the view again costs nothing when the pages
    // shown are still the report of the study as it stands.
    if (m_shownInputs && *m_shownInputs == currentInputs() && frxPreview1->pageCount() > 0) {
        // hideEvent hid the progress dialog; it is shown again while pages remain, and
        // postContinuation resumes them.
        if (m_preparation && m_progress)
            m_progress->show();
        postContinuation();
        return;
    }
    m_shownInputs.reset();
    // A report still being prepared is given up; if this build fails, none of it stays to be printed.
    const bool shownWhole = !m_preparation;
    m_preparation.reset();
    std::unique_ptr<TFormMAPAReport> form;
    // Locals are destroyed in reverse order, so the preparation, which works on the form's report,
    // goes before the form.
    std::unique_ptr<ReportPreparation> preparation;   // after the form: goes first
    try {
        // While set, continuePreparation, preparePagesUpTo and finishPreparation return at once,
        // so no step runs during the build.
        const QScopedValueRollback preparing(m_preparing, true);
        zuvo::ui::BusyCursor busy;
        form = std::make_unique<TFormMAPAReport>();
        // The progress dialog is made once as a child of the view and reused by later builds.
        if (!m_progress)
            m_progress = new TFormReportProgress(this);
        form->progressDialog = m_progress;
        form->setViewStyle(viewStyle);
        form->setStudy(study);
        preparation = std::make_unique<ReportPreparation>(*form->report);
        preparation->preparePage();
        // Stored only after the first page succeeded; on a throw the locals are destroyed and the
        // members stay reset.
        m_preparation = std::move(preparation);
        m_reportForm = std::move(form);
        report = m_reportForm->report.get();
        frxPreview1->setReport(m_preparation->report());
        // Taken after the first page: reading a study's absent texts and settings adds them empty.
        m_shownInputs = std::make_unique<Inputs>(currentInputs());
    } catch (...) {
        if (!shownWhole)
            frxPreview1->setReport(PreparedReport());
        showBuildError(std::current_exception());
        return;
    }
    // A short report may be complete after its first page; otherwise the rest goes on in slices.
    if (m_preparation->isOver())
        m_preparation.reset();
    else
        postContinuation();
}

bool TFrameReport::isPreparing() const
{
    return m_preparation != nullptr;
}

// Rethrows to tell the platform's Exception, whose message is logged and shown, from any other
// error, which gets a general text.
void TFrameReport::showBuildError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        Traza::getInstance()->logString(GuiModule, "showPreview.Error durante generacion del informe" + e.message());
        zuvo::ui::showError(qtr("Error durante generación del informe: ") + QString::fromStdString(e.message()));
    } catch (...) {
        Traza::getInstance()->logString(GuiModule, "showPreview.Error no identificado durante generación del informe");
        zuvo::ui::showError(qtr("Error no identificado durante generación del informe"));
    }
}

void TFrameReport::postContinuation()
{
    // At most one continuation event is pending; customEvent clears the flag before continuing.
    if (!m_preparation || m_continuationPosted)
        return;
    m_continuationPosted = true;
    // Low priority: the user's own events, and the preview's paint, go first.
    QCoreApplication::postEvent(this, new QEvent(ContinueEvent), Qt::LowEventPriority);
}

void TFrameReport::customEvent(QEvent* event)
{
    if (event->type() != ContinueEvent)
        return QFrame::customEvent(event);
    m_continuationPosted = false;
    continuePreparation();
}

void TFrameReport::continuePreparation()
{
    // Hidden, the view waits: showing it again goes on.
    if (!m_preparation || m_preparing || isHidden())
        return;
    // Each slice prepares pages until the deadline; the next event is posted only while pages
    // remain, since runPreparation drops a finished preparation.
    const QDeadlineTimer slice(ContinuationSliceMs);
    runPreparation([&] { m_preparation->preparePages(slice); });
    postContinuation();
}

void TFrameReport::preparePagesUpTo(int index)
{
    // Nothing to do when the page is already prepared. With index 5 and 3 pages, the loop prepares
    // until the report has 6 pages or preparePage returns false.
    if (!m_preparation || m_preparing || index < frxPreview1->pageCount())
        return;
    zuvo::ui::BusyCursor busy;
    runPreparation([&] {
        while (m_preparation->report().pageCount() <= index && m_preparation->preparePage()) {
        }
    });
}

void TFrameReport::finishPreparation()
{
    if (!m_preparation || m_preparing)
        return;
    zuvo::ui::BusyCursor busy;
    runPreparation([&] { m_preparation->finish(); });
}

// On any exception every page and the input snapshot are dropped, so the next showReport builds
// anew; on success the new pages are appended to the preview and a finished preparation is
// released.
template <class Step>
void TFrameReport::runPreparation(Step step)
{
    try {
        const QScopedValueRollback preparing(m_preparing, true);
        step();
    } catch (...) {
        m_preparation.reset();
        m_shownInputs.reset();
        frxPreview1->setReport(PreparedReport());
        showBuildError(std::current_exception());
        return;
    }
    frxPreview1->extendReport(m_preparation->report());
    if (m_preparation->isOver())
        m_preparation.reset();
}

// True only when the snapshot is recorded, pages exist and none remain to be prepared.
bool TFrameReport::ensureReportShown()
{
    // Print, PDF and e-mail give the report of the study and settings as they are now: pages prepared
    // before a heading, language or picture changed are prepared again first, and so are pages never
    // prepared (the main window's commands may come before the view was shown). After a build that
    // failed, and showed why, the older pages go nowhere.
    if (!study)
        return false;
    showReport();
    // Print, PDF and e-mail take the whole report, never part of it.
    finishPreparation();
    // A failed build or step leaves m_shownInputs null or the preview empty, so nothing is
    // printed, saved or sent.
    return m_shownInputs && frxPreview1->pageCount() > 0 && !m_preparation;
}

void TFrameReport::settingsChanged()
{
    // Hidden, the view does nothing now; the inputs comparison in a later showReport sees the
    // changed configuration.
    if (!isVisibleTo(window()))
        return;
    fillHeadingList();
    showReport();
}

void TFrameReport::exportPdf(const QString& path)
{
    ReportPdfExport::Options options;
    options.creator = QLatin1String(PdfCreator);
    // The title is the file name without its last extension: "Perez Ana - Informe ZUVO.pdf" gives
    // "Perez Ana - Informe ZUVO".
    options.title = QFileInfo(path).completeBaseName();
    ReportPdfExport::write(frxPreview1->report(), path, options);
}

void TFrameReport::printReport()
{
    if (ensureReportShown())
        ReportPrinter::printWithDialog(frxPreview1->report(), this);
}

void TFrameReport::saveReport()
{
    if (!ensureReportShown())
        return;
    // Proposes surname, a space, name and the translated suffix, made into a valid file name by
    // fileNameFromText.
    const QString proposed = fileNameFromText(propertyText(study, "patient/surname") + QLatin1Char(' ')
                                              + propertyText(study, "patient/name") + qtr(" - Informe ZUVO"));
    const std::optional<QString> path =
        zuvo::ui::choosers().saveFile(this, QString(), proposed, qtr(PdfFilter), QStringLiteral("pdf"), true);
    // A cancelled chooser returns no path and nothing is written.
    if (!path)
        return;
    // The pages shown are exported as they stand: nothing is prepared again.
    exportPdf(*path);
}

void TFrameReport::ToolButton20Click()
{
    const QString folder = mailFolderPath();
    // Only the last level is made: the maker's folder exists once the program has started.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw Exception(_("No se pudo crear el directorio. No se enviará el mail."));

    // PDFs last modified before today's midnight are removed; today's stay in the folder.
    const QDateTime startOfToday = QDate::currentDate().startOfDay();
    // Hidden and system files are listed too, so old hidden PDFs are also removed.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        if (matchesMask(file.fileName(), QStringLiteral("*.pdf")) && file.lastModified() < startOfToday)
            QFile::remove(file.absoluteFilePath());

    // The cleanup runs even when the report cannot be shown and nothing is sent.
    if (!ensureReportShown())
        return;
    // The file name starts with the patient's id, then surname and name, all passed through
    // fileNameFromText.
    const QString fileName = folder + QLatin1Char('/')
                             + fileNameFromText(QString::number(study->getPatientId()) + QLatin1Char(' ')
                                                + propertyText(study, "patient/surname") + QLatin1Char(' ')
                                                + propertyText(study, "patient/name"))
                             + QStringLiteral(".pdf");
    exportPdf(fileName);

    zuvo::ui::MailMessage message;
    message.attachments = QStringList{fileName};
    message.subject = QStringLiteral("Estudio Tessamond ZUVO");
    message.body = QStringLiteral("Tessamond");
    // The address is the user's to fill in, in the mail program's compose window.
    message.recipients.append({QLatin1String(MailRecipientName), QString(), false});
    message.recipients.append({QString(), QString(), true});
    zuvo::ui::IMailer& mail = zuvo::ui::mailer();
    // On failure the PDF stays in the folder, and the message adds the mailer's own error text
    // when it has one.
    if (!mail.send(message)) {
        Traza::getInstance()->logString(GuiModule, "Error al generar e-mail");
        QString text = qtr("Error al generar e-mail.");
        if (!mail.errorString().isEmpty())
            text += QLatin1Char(' ') + mail.errorString();
        text += QStringLiteral("\n\n")
                + qtr("El informe quedó guardado como PDF en la carpeta %1: puede adjuntarlo a un mensaje a mano.")
                      .arg(QDir::toNativeSeparators(folder));
        zuvo::ui::showError(text);
    }
}

void TFrameReport::ActionHeadingExecute(int index)
{
    if (!MAPADatabase)
        return;
    std::vector<HeadingData>& headings = MAPADatabase->getHeadings();
    // An index outside the headings list is ignored.
    if (index < 0 || index >= int(headings.size()))
        return;
    // The heading is copied before any configuration is written.
    const HeadingData heading = headings[size_t(index)];
    const auto write = [](const char* key, const QString& value) {
        MAPADatabase->writeConfigString(key, value.toUtf8().toStdString());
    };
    // Each of these keys is in ReportConfigKeys, so the inputs differ and showReport rebuilds with
    // the new heading.
    write("institution/name", heading.name);
    write("institution/department", heading.department);
    write("institution/data[0]", heading.data0);
    write("institution/data[1]", heading.data1);
    write("institution/logo", heading.logo);
    write("institution/sign", heading.sign);
    write("institution/printSign", heading.printSign);
    showReport();
}

void TFrameReport::acDistExecute(QAction* action)
{
    const int tag = action->data().toInt();
    // A tag outside 0 to 3 leaves viewStyle as it was; viewStyle is part of the inputs, so a new
    // style rebuilds the report.
    if (tag >= 0 && tag <= 3)
        viewStyle = tag;
    showReport();
}

void TFrameReport::ActionExcludeExecute()
{
    if (study && study->getReportData())
        study->getReportData()->setOption("printExcluded", ActionExclude->isChecked() ? "true" : "false");
    showReport();
}

void TFrameReport::ActionEditExecute()
{
    TFormReportDataEditor dialog(this);
    dialog.setReportData(study ? study->getReportData() : nullptr);
    // Only an accepted dialog rebuilds; the report data's change count in the inputs shows whether
    // its edits made the pages stale.
    if (dialog.ShowModal() == QDialog::Accepted)
        showReport();
}

void TFrameReport::ActionOptionsExecute()
{
    TFormReportOptions dialog(this);
    dialog.setReportData(study ? study->getReportData() : nullptr);
    // As with the data editor, only an accepted dialog rebuilds the report.
    if (dialog.ShowModal() == QDialog::Accepted)
        showReport();
}
