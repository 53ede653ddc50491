#include "app/main/Startup.h"

#include "app/common/DatabaseNotices.h"
#include "app/main/fMain.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <cstring>
#include <functional>
#include <utility>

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
    trace->configure("Software\\Norlix\\Tessamond ZUVO\\TrazaAplicacion", {"GUI", "ADQ", "COR"},
                     Traza::MissingSettings::WriteLater);
}

void createForms()
{
    // The main window makes the database and switches the language, so that every dialog made later
    // translates itself in that language. Each dialog is made by the command that shows it.
    MainForm = new TMainForm;
}

namespace {

// Runs an action once, after the first time a window has been exposed and painted: the paint
// follows the expose at once, the action waits for the next turn of the event loop.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> action) : QObject(window), m_action(std::move(action))
    {
        window->winId(); // the native window, whose expose is watched
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] {
                    zuvo::ui::runGuarded(m_action);
                    deleteLater();
                }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

void writeMissingSettings()
{
    Traza::getInstance()->writeMissingSettings();
}

// Once the window shows: the trace's settings, and what the database did on its own while it started
// (a change of the data folder left half done, finished or taken back).
void afterFirstPaint()
{
    writeMissingSettings();
    showDatabaseNotices();
}

} // namespace

void showMainWindow()
{
    MainForm->showMaximized();
    new AfterFirstPaint(MainForm, afterFirstPaint);
}

void destroyForms()
{
    delete MainForm;
    MainForm = nullptr;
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
        writeMissingSettings();
        return 0;
    }

    try {
        createForms();
        showMainWindow();
        QApplication::exec();
    } catch (const Exception&) {
        zuvo::ui::showCurrentException();
    } catch (...) {
        // Shown as an error without a text, as the application's display shows any other failure.
        zuvo::ui::showErrorText(QString());
    }
    zuvo::ui::runGuarded(destroyForms);
    writeMissingSettings();
    Traza::getInstance()->log(1, "Finalizando la aplicacion");
    return 0;
}
