#include "app/common/DialogControls.h"

#include "core/Traza.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include <exception>

QHBoxLayout* makeAcceptCancelRow(QDialog* dialog, QPushButton*& accept, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    accept = new QPushButton(QStringLiteral("Aceptar"), dialog);
    accept->setObjectName(QStringLiteral("btOK"));
    accept->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
    cancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    return buttons;
}

void TModalDialog::addAcceptCancelRow(QBoxLayout* layout, QPushButton*& accept, QPushButton*& cancel)
{
    layout->addLayout(makeAcceptCancelRow(this, accept, cancel));
    cancel->setAutoDefault(false);
    setCancelButton(cancel);
}

void TModalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        zuvo::ui::runGuarded([this] { FormShow(); });
}

void TModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_cancel) {
        if (m_cancel->isEnabled())
            m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Rows compare through their list's handler, so that QTreeWidget's own stable sort does the work and
// keeps the selection.
class ReportListItem : public QTreeWidgetItem {
public:
    explicit ReportListItem(const QStringList& texts) : QTreeWidgetItem(texts) {}

    bool operator<(const QTreeWidgetItem& other) const override
    {
        auto* list = static_cast<TReportListView*>(treeWidget());
        return list && list->m_compare && list->m_compare(*this, other) < 0;
    }
};

TReportListView::TReportListView(QWidget* parent, std::initializer_list<Column> columns, bool multiSelect)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    QStringList captions;
    for (const Column& column : columns)
        captions.append(QString::fromUtf8(column.caption));
    setHeaderLabels(captions);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    int index = 0;
    for (const Column& column : columns) {
        if (column.width > 0)
            setColumnWidth(index, column.width);
        else
            setColumnHidden(index, true);
        ++index;
    }
    connect(header(), &QHeaderView::sectionClicked, this, &TReportListView::columnClicked);
}

void TReportListView::sortByCompare()
{
    if (m_compare)
        sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* TReportListView::addRow(const QStringList& texts)
{
    QTreeWidgetItem* item = makeRow(texts);
    addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* TReportListView::makeRow(const QStringList& texts)
{
    return new ReportListItem(texts);
}

QList<QTreeWidgetItem*> TReportListView::selectedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows.append(topLevelItem(i));
    return rows;
}

QTreeWidgetItem* TReportListView::selectedRow() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            return topLevelItem(i);
    return nullptr;
}

void bindButton(QPushButton* button, QAction* action)
{
    // The caption comes from the action, which is translated with the form.
    zuvo::ui::keepUntranslated(button);
    const auto follow = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

bool runReportingFailure(const std::function<void()>& work, const std::string& tracePrefix,
                         const QString& messagePrefix, const char* unspecifiedTrace, const QString& unspecifiedMessage)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Traza::getInstance()->logString(1, tracePrefix + e.what());
        zuvo::ui::showError(messagePrefix + QString::fromUtf8(e.what()));
    } catch (...) {
        Traza::getInstance()->logString(1, unspecifiedTrace);
        zuvo::ui::showError(unspecifiedMessage);
    }
    return false;
}
