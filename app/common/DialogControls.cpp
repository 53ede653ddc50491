#include "app/common/DialogControls.h"

#include "core/Traza.h"
#include "platform/core/I18n.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Messages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>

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

void TReportListView::keyPressEvent(QKeyEvent* event)
{
    // With no row chosen, the first Down or Up chooses the row the focus frame is on (the first one
    // once Tab brought the focus here) instead of passing over it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() && currentItem()) {
        currentItem()->setSelected(true);
        scrollToItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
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

namespace {

// Digits and blanks only: anything else never reaches the box. The range is checked when the box is
// left or its form accepted, so that "1350" is refused whole rather than cut to "135".
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(' '))
                return Invalid;
        return Intermediate;
    }
};

} // namespace

QLabel* makeFieldMessage(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->hide();
    zuvo::ui::keepUntranslated(label);
    return label;
}

void tellFieldMessage(QLabel* label, const QObject* box, const QString& text)
{
    label->setText(text);
    label->setProperty("box", QVariant::fromValue<QObject*>(text.isEmpty() ? nullptr : const_cast<QObject*>(box)));
    label->setVisible(!text.isEmpty());
}

bool fieldMessageIsFrom(const QLabel* label, const QObject* box)
{
    return label->property("box").value<QObject*>() == box;
}

TNumberBox::TNumberBox(int minimum, int maximum, QWidget* parent)
    : QLineEdit(parent), m_minimum(minimum), m_maximum(maximum)
{
    setValidator(new DigitsValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_message && fieldMessageIsFrom(m_message, this) && number())
            tell(QString());
    });
}

std::optional<int> TNumberBox::readNumber(const QString& text, int minimum, int maximum)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<int> TNumberBox::number() const
{
    return readNumber(text(), m_minimum, m_maximum);
}

QString TNumberBox::rangeText() const
{
    return qtr("Escriba un número entero entre %1 y %2.").arg(m_minimum).arg(m_maximum);
}

bool TNumberBox::check()
{
    if (number()) {
        if (m_message && fieldMessageIsFrom(m_message, this))
            tell(QString());
        return true;
    }
    tell(rangeText());
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void TNumberBox::tell(const QString& text)
{
    if (m_message)
        tellFieldMessage(m_message, this, text);
}

void TNumberBox::keyPressEvent(QKeyEvent* event)
{
    const QString before = text();
    QString typed = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ? QString() : event->text();
    int position = 0;
    const bool refusedKey = !typed.isEmpty() && typed[0] >= QLatin1Char(' ')
                            && validator()->validate(typed, position) == QValidator::Invalid;
    QLineEdit::keyPressEvent(event);
    // A key or a paste the digits-only rule dropped: say why instead of ignoring it silently.
    if (refusedKey || (event->matches(QKeySequence::Paste) && text() == before))
        tell(rangeText());
}

void TNumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!text().trimmed().isEmpty() && !number())
        tell(rangeText());
}
