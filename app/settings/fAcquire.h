#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>

#include <memory>

class ICardVolumeSource;
class QPushButton;
class QTreeWidget;
class TFraConfig;
class TMAPAStudy;
class TMemoryCardMAPADevice;
class TMountChangeNotifier;
class TSource;

// "Adquisición de ZUVO": a recording of a card chosen for a study, with its protocol. Its study and
// source are never set, so it refuses to show.
class TFormAcquire : public QDialog {
    Q_OBJECT
public:
    explicit TFormAcquire(QWidget* owner = nullptr, std::shared_ptr<ICardVolumeSource> volumes = {});
    ~TFormAcquire() override;

    // Throws the system's exception while the study or the source is not set.
    void FormShow();
    void refreshFileList();

    // Handlers.
    void Button1Click();
    void Button2Click();
    void btSetParamClick();

    QTreeWidget* lvMAPAs;
    QPushButton* Button1;
    QPushButton* Button2;
    TFraConfig* FraConfig1;
    QPushButton* btSetParam;
    QPushButton* btStart;
    QPushButton* btCancel;

    TMAPAStudy* study = nullptr;
    TSource* source = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setFrameEnabled(bool enabled);

    void makeControls(std::shared_ptr<ICardVolumeSource> volumes);

    std::unique_ptr<TMemoryCardMAPADevice> m_device;
    TMountChangeNotifier* m_mounts = nullptr;
};
