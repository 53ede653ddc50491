#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Conectar grabadora": asks to connect the recorder of the configured connection.
class TFormConnectRecorder : public QDialog {
    Q_OBJECT
public:
    explicit TFormConnectRecorder(QWidget* owner = nullptr);

    void FormShow();

    QLabel* labelDevice;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
};
