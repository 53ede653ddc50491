#include "app/settings/fAuxConfig.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormSnapshot.h"
#include "platform/ui/FormTranslation.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFormAuxConfig::TFormAuxConfig(QWidget* owner, const QString& caption, QStringList* list)
    : QDialog(owner), m_actions(std::make_unique<zuvo::ui::ActionList>())
{
    setObjectName(QStringLiteral("FormAuxConfig"));
    makeControls(caption, list);
}

void TFormAuxConfig::makeControls(const QString& caption, QStringList* list)
{
    auto* layout = new QGridLayout(this);
    lAuxName = new QLabel(this);
    lAuxName->setObjectName(QStringLiteral("lAuxName"));
    layout->addWidget(lAuxName, 0, 0, 1, 2);

    lbAuxTable = new QListWidget(this);
    lbAuxTable->setObjectName(QStringLiteral("lbAuxTable"));
    lbAuxTable->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(lbAuxTable, 1, 0);
    auto* order = new QVBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral(">"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("<"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setFixedWidth(28);
        b->setAutoDefault(false);
        zuvo::ui::keepUntranslated(b);
        order->addWidget(b);
    }
    order->addStretch();
    layout->addLayout(order, 1, 1);

    auto* editGroup = new QHBoxLayout;
    edAuxItem = new QLineEdit(this);
    edAuxItem->setObjectName(QStringLiteral("edAuxItem"));
    sbCheck = new QToolButton(this);
    sbCheck->setObjectName(QStringLiteral("sbCheck"));
    sbCheck->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    sbCancel = new QToolButton(this);
    sbCancel->setObjectName(QStringLiteral("sbCancel"));
    sbCancel->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    editGroup->addWidget(edAuxItem, 1);
    editGroup->addWidget(sbCheck);
    editGroup->addWidget(sbCancel);
    layout->addLayout(editGroup, 2, 0, 1, 2);

    auto* listButtons = new QHBoxLayout;
    auto actionButton = [this](QAction*& action, QToolButton*& button, const char* actionName, const char* buttonName,
                               const char* text) {
        action = new QAction(QString::fromUtf8(text), this);
        action->setObjectName(QLatin1String(actionName));
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(buttonName));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setDefaultAction(action);
    };
    actionButton(acAdd, btAdd, "acAdd", "btAdd", "Agregar");
    actionButton(acEdit, btEdit, "acEdit", "btEdit", "Editar");
    btDelete = new QPushButton(QStringLiteral("Eliminar"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setAutoDefault(false);
    listButtons->addWidget(btAdd);
    listButtons->addWidget(btEdit);
    listButtons->addWidget(btDelete);
    listButtons->addStretch();
    layout->addLayout(listButtons, 3, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("&Aceptar"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons, 4, 0, 1, 2);

    for (QWidget* w : std::initializer_list<QWidget*>{edAuxItem, sbCheck, sbCancel, btDelete})
        w->setEnabled(false);

    m_actions->onUpdate(acEdit, [this](QAction*) { acEditUpdate(); });
    m_actions->onExecute(acAdd, [this] { acEditExecute(acAdd); });
    m_actions->onExecute(acEdit, [this] { acEditExecute(acEdit); });
    // Every other button is a command too: the buttons' states follow it.
    auto command = [this](QAbstractButton* button, void (TFormAuxConfig::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] {
            zuvo::ui::runGuarded([this, handler] { (this->*handler)(); });
            m_actions->update();
        });
    };
    command(sbCheck, &TFormAuxConfig::sbCheckClick);
    command(sbCancel, &TFormAuxConfig::sbCancelClick);
    command(btDelete, &TFormAuxConfig::btDeleteClick);
    command(SpeedButton1, &TFormAuxConfig::SpeedButton1Click);
    command(SpeedButton2, &TFormAuxConfig::SpeedButton2Click);
    connect(lbAuxTable, &QListWidget::itemClicked, this, [this] {
        zuvo::ui::runGuarded([this] { lbAuxTableClick(); });
        m_actions->update();
    });
    connect(lbAuxTable, &QListWidget::currentRowChanged, m_actions.get(), &zuvo::ui::ActionList::update);
    connect(btOK, &QPushButton::clicked, this, zuvo::ui::guarded([this] { btOKClick(); }));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    zuvo::ui::translateComponent(this);

    lAuxName->setText(caption);
    // The window is named after the list it edits, as the field's label names it.
    QString title = caption;
    title.remove(QLatin1Char('&'));
    if (title.endsWith(QLatin1Char(':')))
        title.chop(1);
    setWindowTitle(title.trimmed());
    if (list) {
        lbAuxTable->addItems(*list);
        target = list;
    }
}

void TFormAuxConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
    m_actions->update();
}

void TFormAuxConfig::FormShow()
{
    if (lbAuxTable->count() > 0)
        lbAuxTable->setCurrentRow(0);
    lbAuxTable->setFocus();
}

void TFormAuxConfig::lbAuxTableClick()
{
    if (lbAuxTable->currentRow() < 0 && lbAuxTable->count() > 0)
        lbAuxTable->setCurrentRow(0);
    const QListWidgetItem* item = lbAuxTable->currentItem();
    edAuxItem->setText(item ? item->text() : QString());
}

void TFormAuxConfig::acEditUpdate()
{
    const bool typing = edAuxItem->isEnabled();
    acAdd->setEnabled(!typing);
    acEdit->setEnabled(!typing);
    btDelete->setEnabled(!typing);
    sbCheck->setEnabled(typing);
    sbCancel->setEnabled(typing);
    if (!typing) {
        const QListWidgetItem* item = lbAuxTable->currentItem();
        edAuxItem->setText(item ? item->text() : QString());
    }
}

void TFormAuxConfig::acEditExecute(QAction* action)
{
    pendingAction = action->objectName();
    if (pendingAction == QLatin1String("acAdd"))
        edAuxItem->clear();
    edAuxItem->setEnabled(true);
    edAuxItem->setFocus();
}

void TFormAuxConfig::sbCheckClick()
{
    // Read first: disabling the box moves the focus, and the refresh that follows puts the selected
    // entry back into the box.
    const QString text = edAuxItem->text();
    edAuxItem->setEnabled(false);
    if (pendingAction == QLatin1String("acAdd")) {
        lbAuxTable->addItem(text);
        lbAuxTable->setCurrentRow(lbAuxTable->count() - 1);
    } else if (pendingAction == QLatin1String("acEdit")) {
        const int row = lbAuxTable->currentRow();
        if (row < 0)
            throw Exception(Format(qtr("Índice de lista fuera de los límites (%d)"), {row}).toStdString());
        lbAuxTable->item(row)->setText(text);
    }
}

void TFormAuxConfig::sbCancelClick()
{
    edAuxItem->setEnabled(false);
}

void TFormAuxConfig::btDeleteClick()
{
    const int row = lbAuxTable->currentRow();
    if (row < 0)
        return;
    delete lbAuxTable->takeItem(row);
    // As after any deletion from the list, no entry is selected until the next click.
    lbAuxTable->setCurrentRow(-1);
}

void TFormAuxConfig::swapSelected(int offset)
{
    const int row = lbAuxTable->currentRow();
    const int other = row + offset;
    if (row < 0 || other < 0 || other >= lbAuxTable->count())
        return;
    QListWidgetItem* moved = lbAuxTable->takeItem(row);
    lbAuxTable->insertItem(other, moved);
    lbAuxTable->setCurrentRow(other);
}

void TFormAuxConfig::SpeedButton1Click()
{
    swapSelected(-1);
}

void TFormAuxConfig::SpeedButton2Click()
{
    swapSelected(1);
}

void TFormAuxConfig::keyPressEvent(QKeyEvent* event)
{
    if (edAuxItem->isEnabled() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            sbCheck->click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            sbCancel->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TFormAuxConfig::reject()
{
    QStringList entries;
    for (int row = 0; row < lbAuxTable->count(); ++row)
        entries.append(lbAuxTable->item(row)->text());
    const bool changed = edAuxItem->isEnabled() || (target && entries != *target);
    if (isVisible() && changed && !zuvo::ui::confirmDiscardChanges())
        return;
    QDialog::reject();
}

void TFormAuxConfig::btOKClick()
{
    // A word still being typed goes into the list as if confirmed: "&Aceptar" keeps what is shown.
    if (edAuxItem->isEnabled()) {
        sbCheckClick();
        m_actions->update();
    }
    if (target) {
        target->clear();
        for (int row = 0; row < lbAuxTable->count(); ++row)
            target->append(lbAuxTable->item(row)->text());
    }
    accept();
}
