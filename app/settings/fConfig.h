#pragma once

#include "app/common/DialogControls.h"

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
    void btSaveClick();

    TFraConfig* FraConfig1;
    QPushButton* btSave;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
};
