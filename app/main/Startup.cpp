#include "app/main/Startup.h"

#include "app/main/fAbout.h"
#include "app/settings/fAcquire.h"
#include "app/settings/fAuxConfig.h"
#include "app/settings/fClearRecorder.h"
#include "app/settings/fConfig.h"
#include "app/settings/fConnectRecorder.h"
#include "app/studies/fImport.h"
#include "app/settings/fInstitutionDataConfig.h"
#include "app/studies/fLanguageConfig.h"
#include "app/main/fMain.h"
#include "app/studies/fOpenStudy.h"
#include "app/studies/fPatientData.h"
#include "app/studies/fPatientList.h"
#include "app/study/fRecordData.h"
#include "app/studies/fStudyData.h"
#include "app/studies/fStudyOrganizer.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SingleInstance.h"
#include "report/fPhraseEdit.h"
#include "report/fReportDataEditor.h"
#include "report/fReportOptions.h"
#include "report/fReportProgress.h"

#include <QApplication>

#include <cstring>

std::string getVersionInfoString(const char* name)
{
    if (!name)
        return {};
    if (std::strcmp(name, "ProductVersion") == 0)
        return ZUVO_PRODUCT_VERSION;
    if (std::strcmp(name, "FileVersion") == 0)
        return ZUVO_FILE_VERSION;
    return {};
}

void startTranslation(const QString& localeDir)
{
    zuvo::i18n::initialize(localeDir);
    zuvo::i18n::useLanguage(zuvo::i18n::defaultLanguage());
}

void configureTrace()
{
    Traza* trace = Traza::getInstance();
    trace->setFilePrefix("TrazaAplicacion");
    trace->setPath(traceFolderPath().toStdString());
    trace->configure("Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion", {"GUI", "ADQ", "COR"});
}

void createForms()
{
    // The main window first: it makes the database and switches the language, so that every dialog
    // below translates itself in that language.
    MainForm = new TMainForm;
    QWidget* owner = MainForm;
    FormStudyOrganizer = new TFormStudyOrganizer(owner, MadeWhenShown{});
    // Never shown: the study commands make their own.
    FormStudyData = new TFormStudyData(owner, MadeWhenShown{});
    FormReportOptions = new TFormReportOptions(owner, MadeWhenShown{});
    FormReportDataEditor = new TFormReportDataEditor(owner, MadeWhenShown{});
    // Never shown: the measurement table makes its own for each edit.
    FormRecordData = new TFormRecordData(owner, MadeWhenShown{});
    FormPatientList = new TFormPatientList(owner, MadeWhenShown{});
    FormPatientData = new TFormPatientData(owner, MadeWhenShown{});
    FormOpenStudy = new TFormOpenStudy(owner, MadeWhenShown{});
    FormLanguageConfig = new TFormLanguageConfig(owner, MadeWhenShown{});
    FormImport = new TFormImport(owner, MadeWhenShown{});
    FormConnectRecorder = new TFormConnectRecorder(owner, MadeWhenShown{});
    FormConfig = new TFormConfig(owner, MadeWhenShown{});
    FormClearRecorder = new TFormClearRecorder(owner, MadeWhenShown{});
    FormAuxConfig = new TFormAuxConfig(owner, MadeWhenShown{});
    FormAcquire = new TFormAcquire(owner, MadeWhenShown{});
    AboutBox = new TAboutBox(owner, MadeWhenShown{});
    FormInstitutionDataConfig = new TFormInstitutionDataConfig(owner, MadeWhenShown{});
    FormReportProgress = new TFormReportProgress(owner);
    FormPhraseEdit = new TFormPhraseEdit(owner, MadeWhenShown{});
}

void destroyForms()
{
    delete MainForm;
    MainForm = nullptr;
    FormStudyOrganizer = nullptr;
    FormStudyData = nullptr;
    FormReportOptions = nullptr;
    FormReportDataEditor = nullptr;
    FormRecordData = nullptr;
    FormPatientList = nullptr;
    FormPatientData = nullptr;
    FormOpenStudy = nullptr;
    FormLanguageConfig = nullptr;
    FormImport = nullptr;
    FormConnectRecorder = nullptr;
    FormConfig = nullptr;
    FormClearRecorder = nullptr;
    FormAuxConfig = nullptr;
    FormAcquire = nullptr;
    AboutBox = nullptr;
    FormInstitutionDataConfig = nullptr;
    FormReportProgress = nullptr;
    FormPhraseEdit = nullptr;
}

int runApplication()
{
    // Made before the trace is configured, so that even the first run keeps its trace.
    ensureDataFolder();
    configureTrace();
    Traza::getInstance()->log(1, "Iniciando la aplicacion (Version: %s)", getVersionInfoString("ProductVersion").c_str());

    // Held for the whole run.
    zuvo::ui::SingleInstance instance;
    if (!instance.acquire()) {
        zuvo::ui::showInformation(qtr("Tessamond ZUVO ya se está ejecutando en este equipo."));
        return 0;
    }

    try {
        createForms();
        MainForm->showMaximized();
        QApplication::exec();
    } catch (const Exception&) {
        zuvo::ui::showCurrentException();
    } catch (...) {
        // Shown as an error without a text, as the application's display shows any other failure.
        zuvo::ui::showErrorText(QString());
    }
    zuvo::ui::runGuarded(destroyForms);
    Traza::getInstance()->log(1, "Finalizando la aplicacion");
    return 0;
}
