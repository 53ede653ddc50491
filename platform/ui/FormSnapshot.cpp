#include "platform/ui/FormSnapshot.h"

#include "platform/core/I18n.h"
#include "platform/ui/Messages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

#include <optional>

namespace zuvo::ui {
namespace {

// What a control holds, or nothing for a control that holds no data of the user's.
std::optional<QString> heldBy(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // A combo box's or a picker's own edit is read with it.
        if (qobject_cast<const QComboBox*>(e->parentWidget()) || qobject_cast<const QAbstractSpinBox*>(e->parentWidget()))
            return std::nullopt;
        return e->text();
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->toPlainText();
    // Its formatting too: a word made bold is a change.
    if (const auto* r = qobject_cast<const QTextEdit*>(w))
        return r->toHtml();
    if (const auto* p = qobject_cast<const QDateTimeEdit*>(w))
        return p->dateTime().toString(Qt::ISODateWithMs);
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return QString::number(static_cast<const QAbstractButton*>(w)->isChecked());
    if (const auto* l = qobject_cast<const QListWidget*>(w)) {
        QStringList entries;
        for (int row = 0; row < l->count(); ++row)
            entries << l->item(row)->text();
        return entries.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::number(l->count());
    }
    if (const auto* t = qobject_cast<const QTableWidget*>(w)) {
        QStringList cells;
        for (int row = 0; row < t->rowCount(); ++row)
            for (int column = 0; column < t->columnCount(); ++column)
                cells << (t->item(row, column) ? t->item(row, column)->text() : QString());
        return cells.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

} // namespace

void FormSnapshot::take(std::initializer_list<QWidget*> parts)
{
    m_parts.assign(parts.begin(), parts.end());
    m_values = read();
}

bool FormSnapshot::differs() const
{
    // Control by control: the order of a form's children changes as its pages come to front, and a
    // control made after the snapshot holds nothing the user typed before it.
    for (const Value& shown : m_values)
        if (shown.control && heldBy(shown.control) != shown.held)
            return true;
    return false;
}

std::vector<FormSnapshot::Value> FormSnapshot::read() const
{
    std::vector<Value> values;
    const auto add = [&values](const QWidget* w) {
        if (const std::optional<QString> held = heldBy(w))
            values.push_back({w, *held});
    };
    for (const QPointer<QWidget>& part : m_parts) {
        if (!part)
            continue;
        add(part);
        for (const QWidget* w : part->findChildren<const QWidget*>())
            add(w);
    }
    return values;
}

bool confirmDiscardChanges()
{
    return confirmDestructive(qtr("Hay datos sin guardar. ¿Desea cerrar y descartarlos?"));
}

} // namespace zuvo::ui
