#include "app/settings/fConfig.h"

#include "app/settings/frConfig.h"
#include "core/Traza.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TFormConfig* FormConfig = nullptr;

TFormConfig::TFormConfig(QWidget* owner) : TFormConfig(owner, MadeWhenShown{})
{
    makeControls();
}

TFormConfig::TFormConfig(QWidget* owner, MadeWhenShown)
    : MadeWhenShownDialog(owner, QStringLiteral("FormConfig"), QStringLiteral("Parámetros predet."))
{
}

void TFormConfig::makeControls()
{
    setControlsMade();
    auto* layout = new QVBoxLayout(this);
    FraConfig1 = new TFraConfig(this);
    FraConfig1->setObjectName(QStringLiteral("FraConfig1"));
    layout->addWidget(FraConfig1);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btSave = new QPushButton(QStringLiteral("&Grabar"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    resize(244, 212);

    connect(btSave, &QPushButton::clicked, this, [this] {
        bool saved = false;
        if (zuvo::ui::runGuarded([&] { saved = btSaveClick(); }) && saved)
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    zuvo::ui::translateComponent(this);
}

void TFormConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
}

void TFormConfig::FormShow()
{
    FraConfig1->loadConfig();
    // Only the pressure limits are shown here: the times belong to each study.
    FraConfig1->Panel1->hide();
    FraConfig1->setFixedWidth(250);
    setFixedWidth(250);
    m_shown.take(FraConfig1->tsValues);
}

bool TFormConfig::btSaveClick()
{
    Traza::getInstance()->log(1, "Click en fConfig.Grabar");
    if (!FraConfig1->checkLimits())
        return false;
    if (FraConfig1->PageControl1->currentWidget() == FraConfig1->tsValues)
        FraConfig1->saveConfig();
    return true;
}

void TFormConfig::reject()
{
    if (isVisible() && m_shown.differs(FraConfig1->tsValues) && !confirmDiscardChanges())
        return;
    QDialog::reject();
}
