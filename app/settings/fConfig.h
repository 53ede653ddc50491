#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>

class QPushButton;
class TFraConfig;

// "Parámetros predet.": the default pressure limits of new studies.
class TFormConfig : public MadeWhenShownDialog<QDialog> {
    Q_OBJECT
public:
    explicit TFormConfig(QWidget* owner = nullptr);
    TFormConfig(QWidget* owner, MadeWhenShown);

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
    TFormSnapshot m_shown;
    void makeControls();
    void makeControlsWhenShown() override { makeControls(); }
};

// Made at start-up with the other dialogs; the command makes a new one at each use.
extern TFormConfig* FormConfig;
