/*
 * Builds the right-aligned Aceptar/Cancelar row shared by the report dialogs, and hands both
 * buttons back through the reference parameters so the caller can keep them.
 */
#include "report/ReportDialogButtons.h"

#include "platform/ui/ErrorDisplay.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* makeReportDialogButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel,
                                     std::function<void()> onOk)
{
    ok = new QPushButton(QStringLiteral("Aceptar"), dialog);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
    cancel->setObjectName(QStringLiteral("btCancel"));
    // onOk runs only through zuvo::ui::guarded; Cancel goes straight to reject and runs no caller
    // code.
    QObject::connect(ok, &QPushButton::clicked, dialog, zuvo::ui::guarded(std::move(onOk)));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}
