/*
 * Asks the user to connect the recorder and, on each show, displays the connection type read from
 * the "acquisition/source" setting. OK is enabled only when that setting is non-empty. Otherwise
 * an information message points to the menu that sets it, and OK stays disabled.
 */
#include "app/settings/fConnectRecorder.h"

#include "app/common/DialogControls.h"
#include "core/MAPADatabase.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormConnectRecorder::TFormConnectRecorder(QWidget* owner) : QDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormConnectRecorder", QStringLiteral("Conectar grabadora"));
    makeControls();
}

void TFormConnectRecorder::makeControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Conecte el dispositivo de entrada a la PC."), this));
    layout->addWidget(new QLabel(QStringLiteral("Presione <Aceptar> cuando esté listo."), this));
    labelDevice = new QLabel(QStringLiteral("Conexión: ..."), this);
    labelDevice->setObjectName(QStringLiteral("labelDevice"));
    layout->addWidget(labelDevice);
    // Sets btOK and btCancel, which the connects below and FormShow use.
    layout->addLayout(makeAcceptCancelRow(this, btOK, btCancel));

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    zuvo::ui::translateComponent(this);
}

void TFormConnectRecorder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
}

void TFormConnectRecorder::FormShow()
{
    std::string source;
    MAPADatabase->readConfigString("acquisition/source", source);
    // source starts empty, so it stays empty unless the read fills it.
    if (!source.empty()) {
        labelDevice->setText(qtr("Conexión: ") + QString::fromStdString(source));
        btOK->setEnabled(true);
        // Focus goes to OK so Enter accepts once the device is connected.
        btOK->setFocus();
    } else {
        zuvo::ui::showInformation(qtr("No se definió el tipo de conexión de la grabadora") + QLatin1Char('\n')
                                  + qtr(" (ingresar al menú Configurar -> Origen de la grabación)"));
        btOK->setEnabled(false);
    }
}
