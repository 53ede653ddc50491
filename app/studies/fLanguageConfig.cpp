/*
 * Lets the user pick the interface language and the report language from the catalogues found, and
 * keeps the choices in the database's configuration store. makeControls fills each combo box and
 * keeps a parallel list of codes whose index matches the box's items. FormShow selects each stored
 * code, and OK writes the codes of the current items back. Cancel stores nothing.
 */
#include "app/studies/fLanguageConfig.h"

#include "core/MAPADatabase.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFormLanguageConfig* FormLanguageConfig = nullptr;

namespace {

const char* const AppLanguageKey = "language/application";
const char* const ReportLanguageKey = "language/report";

QLabel* boldLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* noteLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// The codes of the domain's catalogues behind an empty entry, and their names in the combo box.
QStringList listLanguages(const char* domain, QComboBox* combo)
{
    QStringList codes = zuvo::i18n::availableLanguages(domain);
    // The system-default item is added first, so item i + 1 shows codes[i] until the empty code is
    // prepended below. For example, codes {"en", "pt"} give three items and return {"", "en",
    // "pt"}.
    combo->addItem(qtr("(predeterminado del sistema)"));
    for (const QString& code : codes)
        combo->addItem(zuvo::i18n::languageName(code));
    codes.prepend(QString());
    return codes;
}

// Item 0 unless the stored code names a listed catalogue, the case of ASCII letters ignored.
void selectStored(const char* key, const QStringList& codes, QComboBox* combo)
{
    // Reset before reading, so an empty or unlisted stored code leaves the system-default item
    // selected.
    combo->setCurrentIndex(0);
    std::string stored;
    MAPADatabase->readConfigString(key, stored);
    const QString code = QString::fromUtf8(stored);
    // Starts at 1 because entry 0 is the empty system-default code, which the stored text is never
    // matched against.
    for (int i = 1; i < codes.size(); ++i) {
        if (CompareText(code, codes[i]) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void storeChosen(const char* key, const QStringList& codes, const QComboBox* combo)
{
    const int index = combo->currentIndex();
    // Index 0, or -1 when the box has no current item, stores an empty string, which means the
    // system's language.
    MAPADatabase->writeConfigString(key, index > 0 && index < codes.size() ? codes[index].toStdString() : std::string());
}

} // namespace

// Delegates to the tag constructor, which only names and titles the dialog, and then makes the
// controls.
TFormLanguageConfig::TFormLanguageConfig(QWidget* owner) : TFormLanguageConfig(owner, MadeWhenShown{})
{
    makeControls();
}

TFormLanguageConfig::TFormLanguageConfig(QWidget* owner, MadeWhenShown)
    : MadeWhenShownDialog(owner, QStringLiteral("FormLanguageConfig"), QStringLiteral("Lenguaje"))
{
}

void TFormLanguageConfig::makeControls()
{
    setControlsMade();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("Lenguaje de la aplicación", this));
    cbAppLanguage = new QComboBox(this);
    cbAppLanguage->setObjectName(QStringLiteral("cbAppLanguage"));
    layout->addWidget(cbAppLanguage);
    layout->addWidget(noteLabel("NOTA: Debe reiniciar la aplicación para que cambie el lenguaje.", this));
    layout->addWidget(boldLabel("Lenguaje del informe", this));
    cbReportLanguage = new QComboBox(this);
    cbReportLanguage->setObjectName(QStringLiteral("cbReportLanguage"));
    layout->addWidget(cbReportLanguage);
    layout->addWidget(noteLabel("NOTA: Debe regenerar el informe para que cambie el lenguaje.", this));
    layout->addStretch();

    addAcceptCancelRow(layout, btOK, btCancel);

    connect(btOK, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btOKClick(); }));
    connect(btCancel, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btCancelClick(); }));

    // Translated before the lists are made: the language names are already in the interface language.
    zuvo::ui::translateComponent(this);
    appLanguageCodes = listLanguages("default", cbAppLanguage);
    reportLanguageCodes = listLanguages("MapaReport", cbReportLanguage);
    // The notes wrap: tall enough for them in the interface language, at the form's width.
    constexpr int Width = 255;
    // The height is 214, or more when the layout needs more at width 255.
    resize(Width, std::max(214, layout->totalHeightForWidth(Width)));
}

void TFormLanguageConfig::FormShow()
{
    // Runs at every show, so edits left from a cancelled use are replaced by the stored values.
    selectStored(AppLanguageKey, appLanguageCodes, cbAppLanguage);
    selectStored(ReportLanguageKey, reportLanguageCodes, cbReportLanguage);
}

void TFormLanguageConfig::btOKClick()
{
    storeChosen(AppLanguageKey, appLanguageCodes, cbAppLanguage);
    storeChosen(ReportLanguageKey, reportLanguageCodes, cbReportLanguage);
    accept();
}

void TFormLanguageConfig::btCancelClick()
{
    reject();
}
