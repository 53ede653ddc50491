/*
 * Edits the default pressure limits through a TFraConfig frame. Each show reloads the frame's
 * settings, hides its times panel, fixes the width and snapshots the values page. Grabar checks
 * the limits, stores them and accepts. Cancel, Escape and the window's close compare against the
 * snapshot and ask before discarding.
 */
#include "app/settings/fConfig.h"

#include <algorithm>

#include "app/settings/frConfig.h"
#include "core/Traza.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TFormConfig::TFormConfig(QWidget* owner) : QDialog(owner)
{
    zuvo::ui::nameAndTitle(this, "FormConfig", QStringLiteral("Parámetros predet."));
    makeControls();
}

void TFormConfig::makeControls()
{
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
        // Accepts only when the guarded call returns true and btSaveClick answered true; a failed
        // limit check leaves the dialog open.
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
    // As wide as the frame's pages ask in the language shown (the times' panel just hidden is not
    // yet out of the layout's sums).
    const QMargins margins = layout()->contentsMargins();
    // Example: a hint of 220 with margins of 11 and 11 gives 242, which is raised to the 250
    // floor.
    setFixedWidth(std::max(250, FraConfig1->PageControl1->sizeHint().width() + margins.left() + margins.right()));
    // Taken after loadConfig, so reject compares the page against the values just loaded.
    m_shown.take({FraConfig1->tsValues});
}

bool TFormConfig::btSaveClick()
{
    Traza::getInstance()->log(1, "Click en fConfig.Grabar");
    if (!FraConfig1->checkLimits())
        return false;
    // Stores only when the values page is the current one; the dialog is accepted either way.
    if (FraConfig1->PageControl1->currentWidget() == FraConfig1->tsValues)
        FraConfig1->saveConfig();
    return true;
}

void TFormConfig::reject()
{
    // A hidden dialog skips the question; declining it returns early and keeps the dialog open.
    if (isVisible() && m_shown.differs() && !zuvo::ui::confirmDiscardChanges())
        return;
    QDialog::reject();
}
