#include "app/settings/fAcquire.h"

#include "app/settings/frAcqFiles.h"
#include "app/settings/frConfig.h"
#include "core/MemoryCardMAPADevice.h"
#include "core/MountChangeNotifier.h"
#include "core/Traza.h"
#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/Messages.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormAcquire::TFormAcquire(QWidget* owner, std::shared_ptr<ICardVolumeSource> volumes) : QDialog(owner)
{
    makeControls(std::move(volumes));
}

void TFormAcquire::makeControls(std::shared_ptr<ICardVolumeSource> volumes)
{
    m_device = volumes ? std::make_unique<TMemoryCardMAPADevice>(std::move(volumes))
                       : std::make_unique<TMemoryCardMAPADevice>();
    m_mounts = new TMountChangeNotifier(this);
    setObjectName(QStringLiteral("FormAcquire"));
    setWindowTitle(QStringLiteral("Adquisición de ZUVO"));
    auto* layout = new QVBoxLayout(this);
    const RecordingPanel panel = addRecordingPanel(this, layout, "Button1", "Button2");
    lvMAPAs = panel.list;
    Button1 = panel.deleteButton;
    Button2 = panel.refreshButton;

    FraConfig1 = new TFraConfig(this);
    FraConfig1->setObjectName(QStringLiteral("FraConfig1"));
    FraConfig1->PageControl1->setCurrentWidget(FraConfig1->tsLoad);
    FraConfig1->GroupBox1->setEnabled(false);
    layout->addWidget(FraConfig1);

    auto* buttons = new QHBoxLayout;
    btSetParam = new QPushButton(QStringLiteral("Modificar parámetros"), this);
    btSetParam->setObjectName(QStringLiteral("btSetParam"));
    btStart = new QPushButton(QStringLiteral("Iniciar"), this);
    btStart->setObjectName(QStringLiteral("btStart"));
    btStart->setDefault(true);
    btStart->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btSetParam);
    buttons->addStretch();
    buttons->addWidget(btStart);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    setFrameEnabled(false);

    connect(lvMAPAs, &QTreeWidget::itemSelectionChanged, this,
            [this] { btStart->setEnabled(selectedRecording(lvMAPAs) >= 0); });
    connect(Button1, &QPushButton::clicked, this, zuvo::ui::guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, zuvo::ui::guarded([this] { Button2Click(); }));
    connect(btSetParam, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btSetParamClick(); }));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mounts, &TMountChangeNotifier::mountsChanged, this, zuvo::ui::guarded([this] {
                if (isActiveWindow())
                    refreshFileList();
            }));
    // Unlike the other dialogs, this one stays Spanish.
}

TFormAcquire::~TFormAcquire() = default;

void TFormAcquire::setFrameEnabled(bool enabled)
{
    for (QWidget* child : FraConfig1->findChildren<QWidget*>())
        child->setEnabled(enabled);
}

void TFormAcquire::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!zuvo::ui::runGuarded([this] { FormShow(); }))
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFormAcquire::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        zuvo::ui::runGuarded([this] { refreshFileList(); });
}

void TFormAcquire::FormShow()
{
    if (!study)
        throw Exception("no se determinó el estudio a procesar");
    if (!source)
        throw Exception("no se determinó el origen de la grabación");
    FraConfig1->loadConfig();
    FraConfig1->drawClock();
}

void TFormAcquire::refreshFileList()
{
    scanRecordings(lvMAPAs, *m_device);
}

void TFormAcquire::Button1Click()
{
    Traza::getInstance()->log(1, "Click en fAcquire.Eliminar estudio");
    const int index = selectedRecording(lvMAPAs);
    if (index < 0)
        return;
    const QString question = QStringLiteral("ATENCION!!! \n ¿Confirma la eliminación del estudio?");
    if (!zuvo::ui::confirmDestructive(question))
        return;
    if (!m_device->deleteStudyFiles(index))
        zuvo::ui::showError(qtr("El estudio NO pudo ser borrado."));
    refreshFileList();
}

void TFormAcquire::Button2Click()
{
    Traza::getInstance()->log(1, "Click en fAcquire.Actualizar");
    refreshFileList();
    btStart->setEnabled(false);
}

void TFormAcquire::btSetParamClick()
{
    Traza::getInstance()->log(1, "Click en fAcquire.Modificar parámetros");
    setFrameEnabled(true);
    btSetParam->setEnabled(false);
}
