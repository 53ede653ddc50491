/*
 * Lists the study files of one folder and hands the chosen ones to the database for import.
 * Showing the dialog, or picking a folder with the search button, puts the folder in
 * labelImportDir and rescans it. Each "*.mapa" file is parsed as XML to fill its patient and
 * recording-time columns. Import rebuilds each selected file's path from the label's text and
 * passes a mask covering all files that share that file's base name. The label's caption is
 * therefore the state that the scan and the import share.
 */
#include "app/studies/fImport.h"

#include "core/MAPADatabase.h"
#include "core/Traza.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileMask.h"
#include "platform/core/I18n.h"
#include "platform/core/Xml.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSettings.h"

#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace {

// Together with LastLocation, the window-settings entry that holds the last folder picked with the
// search button.
const QString SettingsSection = QStringLiteral("FormImport");
const QString LastLocation = QStringLiteral("LastLocation");
// The top of the file system stands for the system drive's root when no folder was remembered.
const QString DefaultLocation = QStringLiteral("/");

// Appends "/" only when missing, so "/data" becomes "/data/" and "/" stays "/". File names can
// then be joined to it directly.
QString withSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The name with its extension replaced by ".*"; a name without one gets ".*" added.
QString anyExtension(const QString& path)
{
    // A dot followed later by a "/" belongs to a folder name, not to the file. For example,
    // "/d/a.b/study" gives "/d/a.b/study.*", while "/d/x.mapa" gives "/d/x.*".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return path + QStringLiteral(".*");
    return path.left(dot) + QStringLiteral(".*");
}

// The patient and recording-time texts of a study file; false for a file that is not listed: one
// that cannot be read or parsed, whose root is not "mapaStudy", or whose "study" element has no
// "recordingDateTime".
bool readStudySummary(const QString& path, QString& patientText, QString& dateText)
{
    QDomDocument document;
    // Only std::exception is caught; any such failure of reading or parsing leaves the file out of
    // the list.
    try {
        document = readXmlFile(path);
    } catch (const std::exception&) {
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("mapaStudy"))
        return false;
    // The outputs are cleared only once the root has been checked, so a rejected file may leave
    // the caller's strings as they were.
    patientText.clear();
    dateText.clear();
    const QDomElement patient = root.firstChildElement(QStringLiteral("patient"));
    if (!patient.isNull()) {
        const QDomElement name = patient.firstChildElement(QStringLiteral("name"));
        if (!name.isNull())
            patientText = name.text();
        const QDomElement surname = patient.firstChildElement(QStringLiteral("surname"));
        // The surname is appended after a space even when there is no name, which leaves a leading
        // space in that case.
        if (!surname.isNull())
            patientText += QLatin1Char(' ') + surname.text();
    }
    // A file with no "study" element is still listed, with an empty time text; only a "study"
    // element lacking "recordingDateTime" rejects the file.
    const QDomElement study = root.firstChildElement(QStringLiteral("study"));
    if (!study.isNull()) {
        const QDomElement recorded = study.firstChildElement(QStringLiteral("recordingDateTime"));
        if (recorded.isNull())
            return false;
        const QByteArray digits = recorded.text().toLatin1();
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        TDateTime date = 0, time = 0;
        // The text is read as 4 digits for the year and then 2 each for month, day, hour, minute
        // and second. If fewer than 6 fields parse, or the date or time does not encode, the time
        // text stays empty but the file is still listed.
        if (std::sscanf(digits.constData(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) == 6
            && TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, time))
            dateText = DateToStr(date) + QLatin1Char(' ') + ToQDateTime(date + time).time().toString(ShortTimeFormat());
    }
    return true;
}

} // namespace

// Builds its controls at once; the list is filled only when FormShow runs.
TFormImport::TFormImport(QWidget* owner) : TModalDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormImport", QStringLiteral("Importar grabaciones de Tessamond ZUVO"));
    makeControls();
}

void TFormImport::makeControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* folderRow = new QHBoxLayout;
    btSearch = new QPushButton(QStringLiteral("Buscar archivos en..."), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    // With auto-default off here and on Close, Enter reaches btImport, the default button.
    btSearch->setAutoDefault(false);
    labelImportDir = new QLabel(QStringLiteral("------------------"), this);
    labelImportDir->setObjectName(QStringLiteral("labelImportDir"));
    labelImportDir->setTextFormat(Qt::PlainText);
    // A folder name, never a text to translate.
    zuvo::ui::keepUntranslated(labelImportDir);
    QFont bold = labelImportDir->font();
    bold.setBold(true);
    labelImportDir->setFont(bold);
    folderRow->addWidget(btSearch);
    folderRow->addWidget(labelImportDir, 1);
    layout->addLayout(folderRow);

    fileList = new TReportListView(this, {{"Archivo", 100}, {"Paciente", 160}, {"Fecha/hora", 120}}, true);
    fileList->setObjectName(QStringLiteral("fileList"));
    layout->addWidget(fileList, 1);

    auto* buttons = new QHBoxLayout;
    btImport = new QPushButton(QStringLiteral("Importar"), this);
    btImport->setObjectName(QStringLiteral("btImport"));
    btImport->setDefault(true);
    btClose = new QPushButton(QStringLiteral("Cerrar"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btImport);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    // Close is the cancel button, and its handler rejects the dialog.
    setCancelButton(btClose);
    resize(463, 280);

    connect(btSearch, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btSearchClick(); }));
    connect(btImport, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btImportClick(); }));
    connect(btClose, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btCloseClick(); }));
    connect(fileList, &QTreeWidget::itemDoubleClicked, this, zuvo::ui::guarded([this] { fileListDblClick(); }));

    // Runs after every control has been made and given its object name, so the whole form is
    // translated in one pass.
    zuvo::ui::translateComponent(this);
}

void TFormImport::FormShow()
{
    // Read again at each show, so a folder picked in an earlier use is listed afresh.
    const QString folder = zuvo::ui::WindowSettings().readString(SettingsSection, LastLocation, DefaultLocation);
    labelImportDir->setText(folder);
    scanFolder(folder);
}

void TFormImport::btSearchClick()
{
    Traza::getInstance()->log(1, "Click en fImport.Buscar archivos en");
    const std::optional<QString> folder = zuvo::ui::choosers().chooseFolder(
        this, qtr("Seleccione la carpeta con las grabaciones de Tessamond ZUVO"), QString());
    // A cancelled chooser leaves the folder, the list and the stored setting unchanged.
    if (!folder)
        return;
    labelImportDir->setText(*folder);
    scanFolder(*folder);
    // The folder is stored only after it has been scanned.
    zuvo::ui::WindowSettings().writeString(SettingsSection, LastLocation, *folder);
}

void TFormImport::scanFolder(const QString& folder)
{
    zuvo::ui::BusyCursor busy;
    const QString path = withSeparator(folder);
    // The previous folder's rows are removed even when the new folder has no study files.
    fileList->clear();
    // By name, as the original file system listed them; the mask is matched without regard to case.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (!matchesMask(entry.fileName(), QStringLiteral("*.mapa")))
            continue;
        QString patientText, dateText;
        // Files that fail readStudySummary are skipped without a message.
        if (readStudySummary(entry.filePath(), patientText, dateText))
            fileList->addRow({entry.fileName(), patientText, dateText});
    }
}

void TFormImport::btImportClick()
{
    Traza::getInstance()->log(1, "Click en fImport.Importar");
    // Nothing is imported, and no message is shown, when no row is selected.
    if (!fileList->selectedRow())
        return;
    const QString folder = withSeparator(labelImportDir->text());
    // The row count is read again at each step: an import may report, and the list may change.
    for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = fileList->topLevelItem(i);
        if (!row->isSelected())
            continue;
        // Column 0 holds the bare file name, so "x.mapa" in folder "/d/" becomes the mask
        // "/d/x.*".
        importStudy(anyExtension(folder + row->text(0)));
        // Deselecting each imported row leaves only rows not yet imported selected.
        row->setSelected(false);
    }
    zuvo::ui::showInformation(qtr("Los estudios han sido importados"));
    fileList->setFocus();
}

void TFormImport::fileListDblClick()
{
    // Goes through the button, so a double click takes the same logged path as pressing Import.
    btImport->click();
}

void TFormImport::btCloseClick()
{
    Traza::getInstance()->log(1, "Click en fImport.Cerrar");
    reject();
}

void TFormImport::importStudy(const QString& pattern)
{
    zuvo::ui::BusyCursor busy;
    // The two English texts and their translated forms are passed side by side to
    // runReportingFailure, for a failure with a message and one without.
    runReportingFailure([&] { MAPADatabase->importStudyFiles(pattern); }, "Error al cargar estudio de archivo: ",
                        qtr("Error al cargar estudio de archivo: "),
                        "Error no especificado al cargar estudio de archivo",
                        qtr("Error no especificado al cargar estudio de archivo"));
}
