/*
 * Translates the user texts of a form's objects in place through the i18n catalogues, once per
 * object. translateComponent walks the root and all its descendants, skips those already marked as
 * translated or lying under an object marked untranslated, and hands each action or widget to its
 * own translator. A hint kept as a dynamic property replaces the translated tool and status tips.
 * The marks are dynamic properties set by translateComponent, keepUntranslated and setHint, so
 * they stay on the objects and later calls see them.
 */
#include "platform/ui/FormTranslation.h"

#include "platform/core/I18n.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

namespace zuvo::ui {
namespace {

// Dynamic-property names used as marks: one set once an object is translated, one that excludes an
// object and its subtree, and one holding the untranslated hint.
const char* const TranslatedProperty = "zuvoTranslated";
const char* const UntranslatedProperty = "zuvoUntranslated";
const char* const HintProperty = "zuvoHint";

class Translator {
public:
    explicit Translator(const char* domain) : m_domain(domain) {}

    QString operator()(const QString& text) const
    {
        // Empty text comes back at once without a catalogue lookup; a null domain means the
        // current text domain.
        if (text.isEmpty())
            return text;
        const QByteArray id = text.toUtf8();
        return QString::fromUtf8(m_domain ? i18n::translateIn(m_domain, id.constData())
                                          : i18n::translate(id.constData()));
    }

private:
    const char* m_domain;
};

void applyHint(QObject* object, const QString& hint)
{
    // Example: "Nuevo|Crea uno" gives the tip "Nuevo" and the status "Crea uno", and "Nuevo" alone
    // gives both; only the first '|' splits, so later bars stay in the status.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString tip = bar < 0 ? hint : hint.left(bar);
    const QString status = bar < 0 ? hint : hint.mid(bar + 1);
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setToolTip(tip);
        action->setStatusTip(status);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        widget->setToolTip(tip);
        widget->setStatusTip(status);
    }
}

// One of the marks above: looked for among the object's dynamic properties alone, which most
// objects have none of. A lookup by name goes through every property of the object's classes first,
// and a form asks it of each of its objects and their parents.
QVariant mark(const QObject* object, const char* name)
{
    const QList<QByteArray> names = object->dynamicPropertyNames();
    return names.contains(name) ? object->property(name) : QVariant();
}

bool leftOut(QObject* object, QObject* root)
{
    // Walks up from object to root inclusive, and an untranslated mark on any of them excludes
    // object; the walk stops at root, so marks on root's own parents are not consulted.
    for (QObject* o = object; o; o = o->parent()) {
        if (mark(o, UntranslatedProperty).toBool())
            return true;
        if (o == root)
            break;
    }
    return false;
}

// QAction::toolTip() falls back to the text without its '&' when none was set: only a tip of its
// own is a text to translate.
QString strippedText(const QAction* action)
{
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text;
}

// QAction::iconText() falls back to the text without its '&' and its closing "...": only a glyph of
// its own is a text to translate.
bool hasOwnIconText(const QAction* action)
{
    QString text = strippedText(action);
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    else if (text.endsWith(QChar(0x2026)))
        text.chop(1);
    return action->iconText() != text;
}

void translateAction(QAction* action, const Translator& tr, bool hasHint)
{
    // Compared and saved before setText changes the text that the fallback tip and icon text
    // derive from.
    const bool ownTip = action->toolTip() != strippedText(action);
    const QString tip = action->toolTip();
    const QString status = action->statusTip();
    const bool ownIconText = hasOwnIconText(action);
    const QString iconText = action->iconText();
    action->setText(tr(action->text()));
    if (ownIconText)
        action->setIconText(tr(iconText));
    // With a hint, the tips are set afterwards by applyHint from the translated hint, so
    // translating them here would only be overwritten.
    if (hasHint)
        return;
    if (ownTip)
        action->setToolTip(tr(tip));
    // An empty status tip comes back unchanged from the translator, so it needs no check here.
    action->setStatusTip(tr(status));
}

void translateWidget(QWidget* widget, const Translator& tr, bool hasHint)
{
    if (!widget->windowTitle().isEmpty())
        widget->setWindowTitle(tr(widget->windowTitle()));
    if (!hasHint) {
        if (!widget->toolTip().isEmpty())
            widget->setToolTip(tr(widget->toolTip()));
        if (!widget->statusTip().isEmpty())
            widget->setStatusTip(tr(widget->statusTip()));
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->text().isEmpty())
            label->setText(tr(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // A tool button bound to an action shows the action's text, translated with the action.
        auto* tool = qobject_cast<QToolButton*>(button);
        if (!(tool && tool->defaultAction()) && !button->text().isEmpty())
            button->setText(tr(button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(tr(group->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, tr(tabs->tabText(i)));
            tabs->setTabToolTip(i, tr(tabs->tabToolTip(i)));
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        // Only the header texts are translated; the items below them are left as they are.
        if (QTreeWidgetItem* header = tree->headerItem())
            for (int c = 0; c < header->columnCount(); ++c)
                header->setText(c, tr(header->text(c)));
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                item->setText(tr(item->text()));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Every combo item is translated, so a combo whose items are data needs keepUntranslated.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, tr(combo->itemText(i)));
    }
}

} // namespace

void translateComponent(QObject* root, const char* domain)
{
    if (!root)
        return;
    const Translator tr(domain);
    // The root comes first, then every descendant at any depth, since findChildren searches
    // recursively.
    QList<QObject*> objects{root};
    objects += root->findChildren<QObject*>();
    for (QObject* object : objects) {
        if (mark(object, TranslatedProperty).toBool() || leftOut(object, root))
            continue;
        object->setProperty(TranslatedProperty, true);
        const QString hint = mark(object, HintProperty).toString();
        const bool hasHint = !hint.isEmpty();
        if (auto* action = qobject_cast<QAction*>(object))
            translateAction(action, tr, hasHint);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            translateWidget(widget, tr, hasHint);
        // The hint is translated as one message and then split, so the tip and the status come
        // from the same catalogue entry.
        if (hasHint)
            applyHint(object, tr(hint));
    }
}

void keepUntranslated(QObject* object)
{
    if (object)
        object->setProperty(UntranslatedProperty, true);
}

void setHint(QObject* actionOrWidget, const QString& hint)
{
    if (!actionOrWidget)
        return;
    // Stored as well as applied: a later translateComponent finds it, translates it and applies it
    // again over the tips.
    actionOrWidget->setProperty(HintProperty, hint);
    applyHint(actionOrWidget, hint);
}

void nameAndTitle(QDialog* dialog, const char* name, const QString& title)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(title);
    // Also translates any controls the dialog already holds and marks them, so a later call skips
    // them.
    translateComponent(dialog);
}

} // namespace zuvo::ui
