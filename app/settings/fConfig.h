#pragma once

#include "app/common/DialogControls.h"
#include "platform/ui/FormSnapshot.h"

#include <QDialog>

class QPushButton;
class TFraConfig;

// "Parámetros predet.": the default pressure limits of new studies.
class TFormConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfig(QWidget* owner = nullptr);

    // Handlers.
    void FormShow();
    // Answers false, and stores nothing, while a limit box holds no whole number of its range.
    bool btSaveClick();

    TFraConfig* FraConfig1;
    QPushButton* btSave;
    QPushButton* btCancel;

    // Cancel, Escape or the window's close: asks first when a limit was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zuvo::ui::FormSnapshot m_shown;
    void makeControls();
};
