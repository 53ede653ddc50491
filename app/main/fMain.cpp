#include "app/main/fMain.h"

#include "app/main/fAbout.h"
#include "app/common/DatabaseNotices.h"
#include "app/study/fChildWin.h"
#include "app/settings/fClearRecorder.h"
#include "app/settings/fConfig.h"
#include "app/studies/fImport.h"
#include "app/settings/fInstitutionDataConfig.h"
#include "app/studies/fLanguageConfig.h"
#include "app/studies/fOpenStudy.h"
#include "app/studies/fStudyData.h"
#include "app/studies/fStudyOrganizer.h"
#include "app/settings/frConfig.h"
#include "app/main/frHome.h"
#include "core/MAPAStudy.h"
#include "core/RawFileMAPADatabase.h"
#include "core/Signal.h"
#include "core/StoredValues.h"
#include "core/Traza.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogFocus.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WindowFit.h"
#include "platform/ui/StandardIcons.h"
#include "platform/ui/WindowSettings.h"
#include "report/frReport.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

TMainForm* MainForm = nullptr;

namespace {

void trace(const char* text)
{
    Traza::getInstance()->log(1, "%s", text);
}

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The views of the view cycle, in order; "tables" and "data" are outside it.
constexpr std::array<const char*, 7> ViewCycle = {"graphics", "curves",     "histograms", "dispersion",
                                                  "cosinor",  "conclusion", "report"};

// The texts of the new-study and open-study commands' error handling.
struct StudyErrorTexts {
    const char* verb;              // "crear" or "abrir", in the numbered trace lines
    QString prefix;                // shown before the error's own text, translated
    const char* unspecified;       // traced as it stands
    QString unspecifiedMessage;    // its translation, shown
};

// A study file whose values do not convert. The converter's own text (English, without the file)
// goes to the trace; the user reads which file could not be read, in the interface language.
class StudyFileError : public Exception {
public:
    StudyFileError(const std::string& detail, QString shown) : Exception(detail), shown(std::move(shown)) {}
    QString shown;
};

// Tells the user which limits of the study file were no number, which period times no time of day,
// and what the study uses instead.
void tellReplacedLimits(const TMAPAStudy& study)
{
    if (!study.replacedTimes.empty()) {
        QStringList lines;
        for (const ReplacedLimit& time : study.replacedTimes)
            lines << QStringLiteral("%1 \"%2\" -> %3")
                         .arg(time.field == "sleepTime" ? qtr("Sueño:") : qtr("Vigilia:"), fromLatin1(time.stored),
                              fromLatin1(time.used));
        zuvo::ui::showInformation(qtr("Las horas de inicio de los períodos guardadas en el estudio no son horas "
                                      "válidas; se usan las predeterminadas:")
                                  + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    }
    if (study.replacedLimits.empty())
        return;
    QStringList lines;
    for (const ReplacedLimit& limit : study.replacedLimits) {
        const QString name = limit.field == "awakePS"   ? qtr("Vigilia sístole")
                             : limit.field == "awakePD" ? qtr("Vigilia diástole")
                             : limit.field == "asleepPS" ? qtr("Sueño sístole")
                                                         : qtr("Sueño diástole");
        lines << QStringLiteral("%1: \"%2\" -> %3").arg(name, fromLatin1(limit.stored), fromLatin1(limit.used));
    }
    zuvo::ui::showInformation(qtr("Los umbrales de presión guardados en el estudio no son números válidos; se usan "
                                  "los predeterminados:")
                              + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

TMAPAStudy* openStudyNamingItsFile(int id)
{
    try {
        TMAPAStudy* study = MAPADatabase->openStudy(id);
        if (study)
            tellReplacedLimits(*study);
        return study;
    } catch (const EConvertError& e) {
        const QString file = MAPADatabase->studyFilePath(id, QStringLiteral("mapa"));
        throw StudyFileError(e.message(),
                             qtr("El archivo del estudio %1 no se puede leer: tiene un dato que no es válido.").arg(file));
    }
}

// Runs a study command in three levels: a failure told by a fixed text, any other of the system's
// exceptions, anything else.
// Each writes its numbered trace line and shows its message; what was done before stays done.
void runStudyCommand(const StudyErrorTexts& texts, const std::function<void()>& body)
{
    Traza* log = Traza::getInstance();
    try {
        body();
    } catch (const EFixedTextError& e) {
        log->logString(1, cFormat("Error al %s estudio (1): ", texts.verb) + e.message());
        zuvo::ui::showInformation(texts.prefix + qtr(e.what()));
    } catch (const Exception& e) {
        log->logString(1, cFormat("Error al %s estudio (2): ", texts.verb) + e.message());
        const auto* fileError = dynamic_cast<const StudyFileError*>(&e);
        zuvo::ui::showInformation(texts.prefix + (fileError ? fileError->shown : QString::fromUtf8(e.message().c_str())));
    } catch (...) {
        log->log(1, "%s", texts.unspecified);
        zuvo::ui::showInformation(texts.unspecifiedMessage);
    }
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Every window and dialog of the program opens within the screen, and gives the keyboard back to
    // the window it blocked when it closes.
    zuvo::ui::keepWindowsOnScreen();
    zuvo::ui::returnFocusAfterDialogs();
    sPanel1 = new QToolBar(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    // The database and the language come before everything else, so that every form made after
    // this one translates itself in that language.
    FormCreate();

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    FileNew = makeAction("FileNew", "&Nuevo estudio", "Nuevo estudio|Crea un nuevo estudio a partir de una grabación",
                         QKeySequence(Qt::CTRL | Qt::Key_N));
    FileOpen = makeAction("FileOpen", "&Abrir estudio",
                          "Abrir estudio|Abre un estudio existente para revisión/edición",
                          QKeySequence(Qt::CTRL | Qt::Key_A));
    FileClose = makeAction("FileClose", "&Cerrar estudio", "Cerrar estudio|Cierra el estudio corriente");
    FileSaveReport = makeAction("FileSaveReport", "&Guardar informe",
                                "Guardar informe|Guarda el informe correspondiente al estudio en un archivo",
                                QKeySequence(Qt::CTRL | Qt::Key_G));
    FilePrintReport = makeAction("FilePrintReport", "&Imprimir informe",
                                 "Imprimir informe|Imprime el informe correspondiente al estudio",
                                 QKeySequence(Qt::CTRL | Qt::Key_I));
    FileOrganizer = makeAction("FileOrganizer", "&Organizador de estudios",
                               "Organizador de estudios|Permite archivar estudios, recuperar estudios archivados y "
                               "eliminar estudios del sistema",
                               QKeySequence(Qt::CTRL | Qt::Key_O));
    FileImport = makeAction("FileImport", "Importar desde Carpeta...", "Importar grabación de Tessamond ZUVO");
    FileExit = makeAction("FileExit", "Salir", "Salir|Salir de la aplicación");
    StudyDemo = makeAction("StudyDemo", "Datos del estudio", "Datos del estudio|Revisar/modificar los datos del estudio",
                           QKeySequence(Qt::Key_F2));
    StudyData = makeAction("StudyData", "Parámetros del estudio",
                           "Parámetros del estudio|Revisar/modificar los parámetros del estudio");
    StudyUpdateResults = makeAction("StudyUpdateResults", "Actualizar resultados",
                                    "Actualizar resultados|Recalcular los resultados del estudio (requerido después "
                                    "de editar los latidos clasificados)",
                                    QKeySequence(Qt::Key_F5));
    ShowGraphics = makeAction("ShowGraphics", "Gráficos",
                              "Gráficos|Ver las tendencias e histogramas de los resultados del estudio");
    ShowCurves = makeAction("ShowCurves", "Curvas", "Curvas|Ver curvas");
    ShowTables = makeAction("ShowTables", "Tablas", "Tablas|Ver las tablas de 24 horas con los resultados del estudio");
    ShowHistograms = makeAction("ShowHistograms", "Histogramas", "Histogramas|Ver histogramas");
    ShowData = makeAction("ShowData", "Datos estadística", "Ver datos estadística|Ver información del latido seleccionado",
                          QKeySequence(Qt::Key_F4));
    ShowConclusion = makeAction("ShowConclusion", "Conclusiones del estudio",
                                "Conclusiones del estudio|Editar las conclusiones del estudio");
    ShowDispersion = makeAction("ShowDispersion", "Dispersión", "Dispersión|Ver gráfico de dispersión");
    ShowCosinor = makeAction("ShowCosinor", "Ritmo circadiano", "Ritmo circadiano|Ver análisis de ritmo circadiano");
    ShowReport = makeAction("ShowReport", "Informe", "Informe|Ver presentación preliminar del informe",
                            QKeySequence(Qt::Key_F9));
    ActionNextView = makeAction("ActionNextView", "Vista siguiente", "Vista siguiente", QKeySequence(Qt::Key_F7));
    ActionPreviousView = makeAction("ActionPreviousView", "Vista anterior", "Vista anterior", QKeySequence(Qt::Key_F8));
    ActionShowToolbar = makeAction("ActionShowToolbar", "Barra de herramientas",
                                   "Barra de herramientas|Ver/ocultar Barra de herramientas");
    Update = makeAction("Update", "Update", "Guardar|Guardar cambios");
    // These three live only in the menus, whose entries say that a dialog follows.
    ConfigAnalysis = makeAction("ConfigAnalysis", "Parámetros de análisis...",
                                "Parámetros de análisis|Modificar los parámetros de análisis del ECG");
    ConfigInstitutionData = makeAction("ConfigInstitutionData", "Datos institucionales...",
                                       "Datos institucionales|Modificar los datos institucionales que aparecen en el "
                                       "informe");
    ConfigLanguage = makeAction("ConfigLanguage", "Lenguaje...", "");
    UtilClearRecorder = makeAction("UtilClearRecorder", "Borrar grabadora...",
                                   "Borrar grabadora|Borrar los datos de la grabadora conectada");
    HelpContents = makeAction("HelpContents", "&Contenido", "Contenido|Contenido de la ayuda", QKeySequence(Qt::Key_F1));
    HelpIndex = makeAction("HelpIndex", "&Indice", "Indice|Indice de la ayuda");
    HelpAbout = makeAction("HelpAbout", "&Acerca de...", "Acerca de...|Información de la aplicación");
    B1 = makeAction("B1", "Buscar Actualizaciones", "Buscar Actualizaciones online en la página de Tessamond");
    StudyUpdateResults->setEnabled(false);
    HelpIndex->setEnabled(false);

    MDIArea = new QMdiArea(this);
    MDIArea->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(MDIArea);
    // The home page lies under the study windows, centred in the workspace.
    FrameHome = new TFrameHome(MDIArea->viewport(), FileNew, FileOpen, FileOrganizer, FileExit);
    FrameHome->lower();
    MDIArea->viewport()->installEventFilter(this);

    buildMenus();
    buildToolbar();
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The toolbar is shown and hidden by its own command only.
    setContextMenuPolicy(Qt::NoContextMenu);

    zuvo::ui::translateComponent(this);
    // After the translation: the product name stays in every language.
    setWindowTitle(QStringLiteral("Tessamond ZUVO"));
    helpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/locale/") + qtr("TessamondMAPA.pdf");
    bindActions();
    resize(792, 521 + menuBar()->sizeHint().height() + sPanel1->sizeHint().height());
}

TMainForm::~TMainForm()
{
    // The study windows are hidden and deleted by the base class's destructor, which activates the
    // next one: the area must no longer call this form's members by then.
    disconnect(MDIArea, nullptr, this, nullptr);
    const bool shown = !sPanel1->isHidden();
    zuvo::ui::runGuarded([shown] { zuvo::ui::WindowSettings().writeBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), shown); });
}

void TMainForm::FormCreate()
{
    // Lives to the end of the process.
    MAPADatabase = new TRawFileMAPADatabase;
    sPanel1->setVisible(zuvo::ui::WindowSettings().readBool(QStringLiteral("MainForm"), QStringLiteral("ShowToolbar"), true));
    std::string language;
    MAPADatabase->readConfigString("language/application", language);
    if (language.empty())
        language = zuvo::i18n::defaultLanguage();
    zuvo::i18n::useLanguage(language);
}

QAction* TMainForm::makeAction(const char* name, const char* caption, const char* hint, const QKeySequence& shortcut)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QLatin1String(name));
    if (*hint)
        zuvo::ui::setHint(action, QString::fromUtf8(hint));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    addAction(action);
    return action;
}

void TMainForm::buildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto addMenu = [this](const char* title, std::initializer_list<QAction*> actions) {
        QMenu* menu = MainMenu1->addMenu(QString::fromUtf8(title));
        for (QAction* action : actions) {
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
        ActionList1->watchMenu(menu);
        return menu;
    };
    addMenu("&Archivo", {FileNew, FileOpen, FileClose, nullptr, FileSaveReport, FilePrintReport, nullptr, FileOrganizer,
                         FileImport, nullptr, FileExit});
    addMenu("&Estudio", {StudyDemo, StudyData, StudyUpdateResults});
    addMenu("&Ver", {ShowGraphics, ShowCurves, ShowTables, ShowHistograms, ShowData, ShowConclusion, nullptr,
                     ActionNextView, ActionPreviousView, nullptr, ShowReport, nullptr, ActionShowToolbar});
    addMenu("&Configurar", {ConfigAnalysis, ConfigInstitutionData, ConfigLanguage});
    addMenu("&Utilidades", {UtilClearRecorder});
    addMenu("A&yuda", {HelpContents, B1, HelpIndex, HelpAbout});
}

void TMainForm::buildToolbar()
{
    sPanel1->setMovable(false);
    sPanel1->setFloatable(false);
    sPanel1->setIconSize(QSize(32, 32));
    sPanel1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        QAction* action;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {ShowGraphics, QStyle::SP_FileDialogContentsView}, {ShowCurves, QStyle::SP_MediaSeekForward},
        {ShowHistograms, QStyle::SP_FileDialogListView},   {ShowDispersion, QStyle::SP_DialogHelpButton},
        {ShowCosinor, QStyle::SP_BrowserReload},           {ShowConclusion, QStyle::SP_FileDialogInfoView},
        {ShowTables, QStyle::SP_FileDialogDetailedView},   {ShowData, QStyle::SP_MessageBoxInformation},
        {StudyDemo, QStyle::SP_DirHomeIcon},               {ShowReport, QStyle::SP_FileIcon},
        {Update, QStyle::SP_DialogSaveButton},
    };
    int count = 0;
    for (const auto& button : buttons) {
        button.action->setIcon(zuvo::ui::standardIcon(button.icon));
        sPanel1->addAction(button.action);
        // A small gap after the sixth and after the eighth button.
        if (++count == 6 || count == 8)
            sPanel1->addSeparator();
    }
    addToolBar(Qt::TopToolBarArea, sPanel1);
}

void TMainForm::bindActions()
{
    using zuvo::ui::ActionList;
    auto hasWindow = [this] { return activeStudyWindow() != nullptr; };

    ActionList1->onExecute(FileNew, [this] { FileNewExecute(); });
    ActionList1->onExecute(FileOpen, [this] { FileOpenExecute(); });
    ActionList1->onExecute(FileImport, [this] { FileImportExecute(); });
    ActionList1->onExecute(FileClose, [this] { FileCloseExecute(); });
    ActionList1->enabledWhile(FileClose, hasWindow);
    ActionList1->onExecute(FileSaveReport, [this] { FileSaveReportExecute(); });
    ActionList1->enabledWhile(FileSaveReport, hasWindow);
    ActionList1->onExecute(FilePrintReport, [this] { FilePrintReportExecute(); });
    ActionList1->enabledWhile(FilePrintReport, hasWindow);
    ActionList1->onExecute(FileOrganizer, [this] { FileOrganizerExecute(); });
    ActionList1->onExecute(FileExit, [this] { FileExitExecute(); });
    ActionList1->onExecute(StudyDemo, [this] { FileStudyDataExecute(StudyDemo); });
    ActionList1->enabledWhile(StudyDemo, hasWindow);
    ActionList1->onExecute(StudyData, [this] { FileStudyDataExecute(StudyData); });
    ActionList1->enabledWhile(StudyData, hasWindow);

    const struct {
        QAction* action;
        const char* view;
        const char* trace; // null: the command writes no trace line
    } views[] = {
        {ShowGraphics, "graphics", "Click en fmain.Ver Gráficos"},
        {ShowCurves, "curves", "Click en fmain.Ver Curvas"},
        {ShowTables, "tables", "Click en fmain.Ver Tablas"},
        {ShowHistograms, "histograms", "Click en fmain.Ver Histogramas"},
        {ShowData, "data", "Click en fmain.Ver Datos estadistica"},
        {ShowConclusion, "conclusion", "Click en fmain.Ver Conclusiones del estudio"},
        {ShowDispersion, "dispersion", nullptr},
        {ShowCosinor, "cosinor", nullptr},
        {ShowReport, "report", "Click en fmain.Ver Informe"},
    };
    for (const auto& view : views) {
        QAction* action = view.action;
        const QString name = QLatin1String(view.view);
        const char* line = view.trace;
        ActionList1->onExecute(action, [this, action, name, line] {
            if (line)
                trace(line);
            toggleView(action, name);
        });
        ActionList1->enabledAndCheckedWhile(action, hasWindow, [this, name] {
            const TMDIChild* window = activeStudyWindow();
            return window && window->isViewVisible(name);
        });
    }
    ActionList1->onExecute(ActionNextView, [this] { ActionNextViewExecute(); });
    ActionList1->enabledWhile(ActionNextView, hasWindow);
    ActionList1->onExecute(ActionPreviousView, [this] { ActionPreviousViewExecute(); });
    ActionList1->enabledWhile(ActionPreviousView, hasWindow);
    ActionList1->onExecute(ActionShowToolbar, [this] { ActionShowToolbarExecute(); });
    ActionList1->enabledAndCheckedWhile(ActionShowToolbar, [] { return true; }, [this] { return !sPanel1->isHidden(); });
    ActionList1->onExecute(Update, [this] { UpdateExecute(); });
    ActionList1->enabledWhile(Update, [this] {
        const TMDIChild* window = activeStudyWindow();
        return window && window->getStudy() && window->getStudy()->modified;
    });
    ActionList1->onExecute(ConfigAnalysis, [this] { ConfigAnalysisExecute(); });
    ActionList1->onExecute(ConfigInstitutionData, [this] { ConfigInstitutionDataExecute(); });
    ActionList1->onExecute(ConfigLanguage, [this] { ConfigLanguageExecute(); });
    ActionList1->onExecute(UtilClearRecorder, [this] { UtilClearRecorderExecute(); });
    ActionList1->onExecute(HelpContents, [this] { HelpContentsExecute(); });
    ActionList1->onExecute(HelpAbout, [this] { HelpAboutExecute(); });
    ActionList1->onExecute(B1, [this] { B1Click(); });

    connect(MDIArea, &QMdiArea::subWindowActivated, this, [this] {
        FormPaint();
        ActionList::updateAll();
    });
    ActionList1->update();
}

// ---- Study windows ------------------------------------------------------------------------------

TMDIChild* TMainForm::activeStudyWindow() const
{
    auto* window = qobject_cast<TMDIChild*>(MDIArea->currentSubWindow());
    return window && !window->isClosed() ? window : nullptr;
}

QList<TMDIChild*> TMainForm::studyWindows() const
{
    QList<TMDIChild*> windows;
    for (QMdiSubWindow* window : MDIArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<TMDIChild*>(window); child && !child->isClosed())
            windows.append(child);
    return windows;
}

void TMainForm::FormPaint()
{
    FrameHome->setVisible(activeStudyWindow() == nullptr);
}

bool TMainForm::FormClose()
{
    const QList<TMDIChild*> windows = studyWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (!(*it)->close())
            return false;
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    zuvo::ui::runGuarded([&] { mayClose = FormClose(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MDIArea->viewport()) {
        if (event->type() == QEvent::Resize)
            FrameHome->centreIn(MDIArea->viewport()->rect());
        else if (event->type() == QEvent::Paint)
            FormPaint();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Study commands -----------------------------------------------------------------------------

void TMainForm::recalculateStudy(TMAPAStudy* study)
{
    {
        zuvo::ui::BusyCursor busy;
        study->notifyDataChanged();
    }
    // Covered at once by the study window that follows.
    FrameHome->show();
    FrameHome->repaint();
}

void TMainForm::openStudyWindow(TMAPAStudy* study)
{
    // Checked before the window is made: a study that cannot be shown leaves no window behind.
    const QString date = DateToStr(stored::studyDate(study->getStudyDateTime()));

    auto* window = new TMDIChild;
    MDIArea->addSubWindow(window);
    window->setWindowTitle(qtr("Estudio: ") + latin1(study->getProperty("patient/name")) + QLatin1Char(' ')
                           + latin1(study->getProperty("patient/surname")) + QStringLiteral(" - ") + date);
    window->showMaximized();
    MDIArea->setActiveSubWindow(window);
    zuvo::ui::BusyCursor busy;
    window->setStudy(study);
}

void TMainForm::FileNewExecute()
{
    trace("Click en fmain.Nuevo estudio");
    std::string source;
    MAPADatabase->readConfigString("acquisition/source", source);
    // The first use settles the source and goes on: a first click that opened nothing looked broken.
    if (source.empty())
        MAPADatabase->writeConfigString("acquisition/source", "Memory card");
    runStudyCommand({"crear", qtr("Error al crear estudio: "), "Error no especificado al crear estudio",
                     qtr("Error no especificado al crear estudio")},
                    [this] {
                        FrameHome->repaint();
                        const std::unique_ptr<TFormStudyData> wizard(new TFormStudyData(this, true));
                        wizard->openStudy = &openStudyDialog();
                        if (wizard->exec() != QDialog::Accepted)
                            return;
                        std::unique_ptr<TSignal> signal(wizard->signal);
                        wizard->signal = nullptr;
                        storeNewStudy(wizard->studyData, wizard->patientData, std::move(signal));
                    });
    showDatabaseNotices();
}

void TMainForm::storeNewStudy(TMAPADatabase::StudyData& studyData, TMAPADatabase::PatientData& patientData,
                              std::unique_ptr<TSignal> signal)
{
    studyData.studyDateTime = FormatDateTime("yyyymmddhhnnss", Now());
    // The patient and the study are one change, listed by the first save; a failed creation leaves
    // nothing.
    TMAPAStudy* study = MAPADatabase->createStudy(studyData, patientData, signal.get());
    signal.release();
    study->setStatus(TMAPAStudy::ACQUIRED_STUDY);
    try {
        MAPADatabase->saveStudy(study);
    } catch (...) {
        // A study the user was told had failed must not stay behind: closed before its first save,
        // it goes with its patient, never listed.
        MAPADatabase->closeStudy(study);
        throw;
    }
    if (zuvo::ui::ask(qtr("¿Desea visualizar el estudio ahora?"), zuvo::ui::MessageButtons::YesNo)
        != zuvo::ui::Answer::Yes) {
        MAPADatabase->closeStudy(study);
        return;
    }
    recalculateStudy(study);
    openStudyWindow(study);
}

void TMainForm::FileOpenExecute()
{
    trace("Click en fmain.Abrir estudio");
    TFormOpenStudy& dialog = openStudyDialog();
    if (dialog.exec() != QDialog::Accepted)
        return;
    runStudyCommand({"abrir", qtr("Error al abrir estudio: "), "Error no especificado al abrir estudio",
                     qtr("Error no especificado al abrir estudio")},
                    [this, &dialog] {
                        FrameHome->repaint();
                        TMAPAStudy* study = openStudyNamingItsFile(dialog.selectedStudyId);
                        // Gone from the index since the list was shown.
                        if (!study)
                            return;
                        try {
                            showOpenedStudy(study);
                        } catch (...) {
                            // A study no window shows must not stay open: nothing could close it,
                            // and the organizer could not delete it.
                            if (!studyWindowOf(study))
                                MAPADatabase->closeStudy(study);
                            throw;
                        }
                    });
    showDatabaseNotices();
}

TMDIChild* TMainForm::studyWindowOf(const TMAPAStudy* study) const
{
    for (TMDIChild* window : studyWindows())
        if (window->getStudy() == study)
            return window;
    return nullptr;
}

void TMainForm::showOpenedStudy(TMAPAStudy* study)
{
    const TSignal* signal = study->getSignal();
    const int readings = signal ? signal->size() : 0;
    if (readings <= 1) {
        // Nothing to show; released, so that it does not stay listed as open.
        MAPADatabase->closeStudy(study);
        return;
    }
    int valid = 0;
    for (int i = 0; i < readings; ++i)
        if (signal->getValue(SignalChannel::Rejected, i) == 0 && signal->getValue(SignalChannel::Error, i) == 0)
            ++valid;
    if (valid < 4)
        zuvo::ui::showInformation(qtr("El estudio no contiene la cantidad mínima de mediciones válidas para el "
                                      "análisis. Revise la tabla de eventos para averiguar las causas o contáctese "
                                      "con el servicio técnico."));
    if (study->getStatus() == TMAPAStudy::NEW_STUDY)
        throw EFixedTextError("Esta función aún no está implementada.");
    recalculateStudy(study);
    openStudyWindow(study);
    Traza::getInstance()->logString(1, "Estudio abierto Id:" + std::to_string(study->getId()));
}

namespace {

using StudyData = TMAPADatabase::StudyData;
using PatientData = TMAPADatabase::PatientData;

// The protocol and the recording time between the study and the study-data dialog's record. The
// study's setters keep the stored widths: 5 characters of a time, 4 of a limit, 16 of a date-time.
const struct {
    std::string StudyData::*field;
    const std::string& (TMAPAStudy::*get)() const;
    void (TMAPAStudy::*set)(const std::string&);
} StudyDataProtocol[] = {
    {&StudyData::sleepTime, &TMAPAStudy::getSleepTime, &TMAPAStudy::setSleepTime},
    {&StudyData::sleepFrec, &TMAPAStudy::getSleepFrec, &TMAPAStudy::setSleepFrec},
    {&StudyData::wakeupTime, &TMAPAStudy::getWakeupTime, &TMAPAStudy::setWakeupTime},
    {&StudyData::wakeupFrec, &TMAPAStudy::getWakeupFrec, &TMAPAStudy::setWakeupFrec},
    {&StudyData::specialTimeInit, &TMAPAStudy::getSpecialTimeInit, &TMAPAStudy::setSpecialTimeInit},
    {&StudyData::specialTimeEnd, &TMAPAStudy::getSpecialTimeEnd, &TMAPAStudy::setSpecialTimeEnd},
    {&StudyData::specialFrec, &TMAPAStudy::getSpecialFrec, &TMAPAStudy::setSpecialFrec},
    {&StudyData::asleepPD, &TMAPAStudy::getAsleepPD, &TMAPAStudy::setAsleepPD},
    {&StudyData::asleepPS, &TMAPAStudy::getAsleepPS, &TMAPAStudy::setAsleepPS},
    {&StudyData::awakePD, &TMAPAStudy::getAwakePD, &TMAPAStudy::setAwakePD},
    {&StudyData::awakePS, &TMAPAStudy::getAwakePS, &TMAPAStudy::setAwakePS},
    {&StudyData::recordingDateTime, &TMAPAStudy::getRecordingDateTime, &TMAPAStudy::setRecordingDateTime},
};

// The study's property texts that the dialog edits.
const std::pair<const char*, std::string StudyData::*> StudyDataProperties[] = {
    {"patient/age", &StudyData::patientAge},
    {"patient/weight", &StudyData::patientWeight},
    {"patient/height", &StudyData::patientHeight},
    {"institutionName", &StudyData::institutionName},
    {"doctorName", &StudyData::doctorName},
    {"referringDoctorName", &StudyData::referringDoctorName},
    {"treatment", &StudyData::treatment},
    {"indication", &StudyData::indication},
    {"comments", &StudyData::comments},
};

// The patient's texts, copied into the study's properties after an edit.
const std::pair<const char*, std::string PatientData::*> PatientProperties[] = {
    {"patient/name", &PatientData::name},
    {"patient/surname", &PatientData::surname},
    {"patient/gender", &PatientData::gender},
    {"patient/birthDate", &PatientData::birthDate},
    {"patient/personID", &PatientData::personID},
    {"patient/hospitalID", &PatientData::hospitalID},
    {"patient/socialSecurity", &PatientData::socialSecurity},
    {"patient/address", &PatientData::address},
    {"patient/city", &PatientData::city},
    {"patient/state", &PatientData::state},
    {"patient/phoneNumber", &PatientData::phoneNumber},
};

} // namespace

void TMainForm::fillStudyRecord(TMAPAStudy& study, TMAPADatabase::StudyData& data)
{
    data.id = study.getId();
    data.patientId = study.getPatientId();
    for (const auto& protocol : StudyDataProtocol)
        data.*protocol.field = (study.*protocol.get)();
    for (const auto& [key, field] : StudyDataProperties)
        data.*field = study.getProperty(key);
}

void TMainForm::applyStudyRecords(TMAPAStudy& study, const TMAPADatabase::StudyData& data,
                                  const TMAPADatabase::PatientData& patient)
{
    study.setPatientId(data.patientId);
    for (const auto& protocol : StudyDataProtocol)
        (study.*protocol.set)(data.*protocol.field);
    for (const auto& [key, field] : StudyDataProperties)
        study.setProperty(key, data.*field);
    for (const auto& [key, field] : PatientProperties)
        study.setProperty(key, patient.*field);
}

void TMainForm::FileStudyDataExecute(QAction* source)
{
    trace("Click en fmain.Datos del estudio");
    TMDIChild* window = activeStudyWindow();
    if (!window)
        return;
    TMAPAStudy* study = window->getStudy();
    const std::unique_ptr<TFormStudyData> dialog(new TFormStudyData(this, false));
    dialog->openStudy = &openStudyDialog();
    fillStudyRecord(*study, dialog->studyData);
    dialog->PageControl1->setCurrentWidget(source == StudyData ? dialog->tsData : dialog->tsDemo);
    if (dialog->exec() != QDialog::Accepted)
        return;
    applyStudyRecords(*study, dialog->studyData, dialog->patientData);
    MAPADatabase->saveStudy(study);
    // The protocol decides the periods, the limits and so every result; the readings stay as they
    // were. Telling the study refreshes every view once: its views are its observers.
    study->notifyProtocolChanged();
}

void TMainForm::FileSaveReportExecute()
{
    trace("Click en fmain.Guardar informe");
    runReportAction(QStringLiteral("saveReport"));
}

void TMainForm::FilePrintReportExecute()
{
    trace("Click en fmain.Imprimir informe");
    runReportAction(QStringLiteral("printReport"));
}

void TMainForm::runReportAction(const QString& action)
{
    TMDIChild* window = activeStudyWindow();
    if (!window)
        return;
    // Shown only when hidden: a report on screen is not built again.
    if (!window->isViewVisible(QStringLiteral("report")))
        window->showView(QStringLiteral("report"));
    window->doReportAction(action);
}

// ---- Other commands -----------------------------------------------------------------------------

void TMainForm::FileImportExecute()
{
    trace("Click en fmain.Importar desde carpeta");
    TFormImport dialog(this);
    dialog.exec();
    showDatabaseNotices();
}

void TMainForm::FileCloseExecute()
{
    trace("Click en fmain.Cerrar estudio");
    if (TMDIChild* window = activeStudyWindow())
        window->close();
}

void TMainForm::FileOrganizerExecute()
{
    trace("Click en fmain.Organizador de estudios");
    studyOrganizer().exec();
    showDatabaseNotices();
}

void TMainForm::makeStudyListDialogs()
{
    m_openStudy = new TFormOpenStudy(this);
    m_studyOrganizer = new TFormStudyOrganizer(this);
    m_openStudy->organizer = m_studyOrganizer;
    m_studyOrganizer->openStudy = m_openStudy;
}

TFormOpenStudy& TMainForm::openStudyDialog()
{
    if (!m_openStudy)
        makeStudyListDialogs();
    return *m_openStudy;
}

TFormStudyOrganizer& TMainForm::studyOrganizer()
{
    if (!m_studyOrganizer)
        makeStudyListDialogs();
    return *m_studyOrganizer;
}

void TMainForm::FileExitExecute()
{
    trace("Click en fmain.Salir");
    close();
}

void TMainForm::toggleView(QAction* action, const QString& view)
{
    TMDIChild* window = activeStudyWindow();
    if (!window)
        return;
    // The action has just toggled its own check mark: the state it showed is the opposite.
    const bool wasChecked = !action->isChecked();
    if (wasChecked)
        window->hideView(view);
    else
        window->showView(view);
}

void TMainForm::cycleView(int step)
{
    TMDIChild* window = activeStudyWindow();
    if (!window)
        return;
    const int count = static_cast<int>(ViewCycle.size());
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
        if (window->isViewVisible(QLatin1String(ViewCycle[static_cast<std::size_t>(i)])))
            current = i;
    int next;
    if (current < 0)
        next = step > 0 ? 0 : count - 1;
    else
        next = (current + step + count) % count;
    window->showView(QLatin1String(ViewCycle[static_cast<std::size_t>(next)]));
}

void TMainForm::ActionNextViewExecute()
{
    trace("Click en fmain.Ver Vista siguiente");
    cycleView(1);
}

void TMainForm::ActionPreviousViewExecute()
{
    trace("Click en fmain.Ver Vista anterior");
    cycleView(-1);
}

void TMainForm::ActionShowToolbarExecute()
{
    trace("Click en fmain.Ver Barra de herramientas");
    // The check mark has just been toggled by the action itself.
    sPanel1->setVisible(ActionShowToolbar->isChecked());
}

void TMainForm::UpdateExecute()
{
    TMDIChild* window = activeStudyWindow();
    TMAPAStudy* study = window ? window->getStudy() : nullptr;
    if (!study || !study->modified)
        return;
    trace("Modificaciones guardadas");
    MAPADatabase->saveStudy(study);
    study->modified = false;
}

void TMainForm::ConfigAnalysisExecute()
{
    trace("Click en fmain.Configurar Parámetros de análisis");
    TFormConfig form(this);
    form.FraConfig1->PageControl1->setCurrentWidget(form.FraConfig1->tsValues);
    form.exec();
}

void TMainForm::ConfigInstitutionDataExecute()
{
    trace("Click en fmain.Configurar Datos institucionales");
    TFormInstitutionDataConfig dialog(this);
    dialog.exec();
    // Each accepted change is stored at once, so even a cancelled dialog may have changed the headings.
    reportSettingsChanged();
}

void TMainForm::ConfigLanguageExecute()
{
    trace("Click en fmain.Configurar Lenguaje");
    TFormLanguageConfig dialog(this);
    dialog.exec();
    reportSettingsChanged();
}

void TMainForm::reportSettingsChanged()
{
    for (TMDIChild* window : studyWindows())
        window->reportFrame->settingsChanged();
}

void TMainForm::UtilClearRecorderExecute()
{
    trace("Click en fmain.Utilidades Borrar grabadora");
    TFormClearRecorder dialog(this);
    dialog.exec();
}

void TMainForm::HelpContentsExecute()
{
    trace("Click en fmain.Ayuda Contenido");
    // A missing manual or no program to show it would leave F1 doing nothing: say so.
    if (!QFileInfo(helpFile).isFile()) {
        zuvo::ui::showInformation(qtr("No se encuentra el manual del usuario: %1").arg(helpFile));
        return;
    }
    zuvo::ui::IShell& desktop = zuvo::ui::shell();
    if (!desktop.open(QUrl::fromLocalFile(helpFile)))
        zuvo::ui::showInformation(qtr("No se pudo abrir el manual del usuario: %1").arg(helpFile) + QStringLiteral("\n\n")
                                  + desktop.errorString());
}

void TMainForm::HelpAboutExecute()
{
    trace("Click en fmain.Ayuda Acerca de");
    TAboutBox dialog(this);
    dialog.exec();
}

void TMainForm::B1Click()
{
    // No update checker here: the maker's web site, where the updates are.
    zuvo::ui::openOrTell(QUrl(QLatin1String(MakerWebAddress)));
}
