/*
 * Keeps a process-wide registry of live ActionList objects, each mapping actions to handlers that
 * set their enabled and checked state. The first list created connects the application's focus
 * change to updateAll, which updates every list; commands run through onExecute and menus watched
 * through watchMenu call updateAll too. Handlers run inside runGuarded, and both update loops walk
 * copies so that a handler may destroy actions or lists while the walk goes on.
 */
#include "platform/ui/ActionUpdates.h"

#include "platform/ui/ErrorDisplay.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QWidget>

namespace zuvo::ui {
namespace {

QList<ActionList*>& lists()
{
    // A function-local static, so the registry exists before the first list registers.
    static QList<ActionList*> all;
    return all;
}

void followActiveWindow()
{
    // Connects once per process, and only once a QApplication exists; a list built before then
    // leaves the connection to a later list.
    static bool connected = false;
    if (connected || !qApp)
        return;
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { ActionList::updateAll(); });
}

} // namespace

ActionList::ActionList()
{
    lists().append(this);
    followActiveWindow();
}

ActionList::~ActionList()
{
    lists().removeAll(this);
}

void ActionList::onUpdate(QAction* action, UpdateHandler handler)
{
    // The destroyed connection is made only for a new action, so a second handler for it replaces
    // the first without a second connection.
    if (!m_updates.contains(action))
        connect(action, &QObject::destroyed, this, [this, action] { m_updates.remove(action); });
    m_updates.insert(action, std::move(handler));
    // Runs every handler of the list at once, so the new action starts in the right state.
    update();
}

void ActionList::enabledWhile(QAction* action, std::function<bool()> condition)
{
    onUpdate(action, [condition = std::move(condition)](QAction* a) { a->setEnabled(condition()); });
}

void ActionList::enabledAndCheckedWhile(QAction* action, std::function<bool()> enabled,
                                        std::function<bool()> checked)
{
    // Set here because setChecked has no effect on an action that is not checkable.
    action->setCheckable(true);
    onUpdate(action, [enabled = std::move(enabled), checked = std::move(checked)](QAction* a) {
        a->setEnabled(enabled());
        a->setChecked(checked());
    });
}

void ActionList::onExecute(QAction* action, std::function<void()> handler)
{
    // The handler may close the window that owns this list: nothing here touches the list afterwards.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
        runGuarded(handler);
        updateAll();
    });
}

void ActionList::watchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [] { updateAll(); });
}

void ActionList::update()
{
    // A handler may change the program's state; walk a copy.
    const QHash<QAction*, UpdateHandler> updates = m_updates;
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        QAction* action = it.key();
        if (m_updates.contains(action)) // not destroyed by an earlier handler
            runGuarded([&] { it.value()(action); });
    }
}

void ActionList::updateAll()
{
    // A QPointer turns null when another list's handler destroys its list, which is then skipped.
    QList<QPointer<ActionList>> current;
    for (ActionList* list : lists())
        current.append(list);
    for (const QPointer<ActionList>& list : current)
        if (list)
            list->update();
}

void setFrameShortcut(QWidget* frame, QAction* action, const QKeySequence& key)
{
    action->setShortcut(key);
    // This context applies to actions added to a widget; the contains check keeps the action from
    // being added twice.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (!frame->actions().contains(action))
        frame->addAction(action);
}

} // namespace zuvo::ui
