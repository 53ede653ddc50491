#pragma once

#include "app/common/DialogControls.h"

#include <QStringList>

class QComboBox;

// "Lenguaje": the languages of the user interface and of the report, among the catalogues present at
// start-up, stored in the configuration store ("language/application", "language/report"). They take
// effect at the next start, the next report and the next study window.
class TFormLanguageConfig : public TModalDialog {
    Q_OBJECT
public:
    // Lists the languages of the catalogues present now; they are the only ones offered.
    explicit TFormLanguageConfig(QWidget* owner = nullptr);

    // Handlers.
    void FormShow() override;
    void btOKClick();
    void btCancelClick();

    // Entry i is the code of item i of its combo box; entry 0 is empty, the system's language.
    QStringList appLanguageCodes;
    QStringList reportLanguageCodes;

    QComboBox* cbAppLanguage;
    QComboBox* cbReportLanguage;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void makeControls();
};
