#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>

#include <memory>

class ICardVolumeSource;
class QPushButton;
class TfraAcqFiles;
class TMountChangeNotifier;

// "Borrar grabadora": the recordings of the cards, to delete them; the list follows the cards as they
// come and go while it is open.
class TFormClearRecorder : public QDialog {
    Q_OBJECT
public:
    // The result of "&Salir".
    static constexpr int AbortResult = 3;

    // volumes: where the cards are looked for; the machine's removable drives when not given.
    explicit TFormClearRecorder(QWidget* owner = nullptr, std::shared_ptr<ICardVolumeSource> volumes = {});

    // Handlers. WndProc: a drive came or went.
    void FormShow();
    void WndProc();

    TMountChangeNotifier* mountNotifier() { return m_mounts; }

    TfraAcqFiles* fAcqFiles = nullptr;
    QPushButton* btExit = nullptr;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeControls();
    // Widens the dialog to the list's columns.
    void fitToList();
    TMountChangeNotifier* m_mounts;
    // Kept for the list until it is made.
    std::shared_ptr<ICardVolumeSource> m_volumes;
};
