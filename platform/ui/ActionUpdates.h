#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The class library's action updates, which Qt does not have: each action may have an update handler
// that sets its enabled and checked state from the program's state. Every list of the program updates
// when the focus or the active window changes, after each command run through onExecute, and before a
// watched menu shows; a form may also call update() itself when its selection changes.
//
// A list belongs to the window or frame whose state its handlers read, and that owner holds it as a
// member (std::unique_ptr): the list goes with the owner's own members, before its base destructors
// hand the focus on and update every list, so no update reaches a handler of an owner on its way out.

namespace zuvo::ui {

class ActionList : public QObject {
    Q_OBJECT
public:
    ActionList();
    ~ActionList() override;
    ActionList(const ActionList&) = delete;
    ActionList& operator=(const ActionList&) = delete;

    using UpdateHandler = std::function<void(QAction*)>;
    void onUpdate(QAction* action, UpdateHandler handler);
    // The common rules: enabled exactly while the condition holds; checked likewise.
    void enabledWhile(QAction* action, std::function<bool()> condition);
    void enabledAndCheckedWhile(QAction* action, std::function<bool()> enabled, std::function<bool()> checked);

    // The command of an action: runs inside the error guard, then every list updates.
    void onExecute(QAction* action, std::function<void()> handler);

    // Updates before the menu shows.
    void watchMenu(QMenu* menu);

    void update();
    static void updateAll();

private:
    QHash<QAction*, UpdateHandler> m_updates;
};

// A key that belongs to a frame (F3 of a table): it acts only while the focus is inside the frame, so
// two frames of one window may use the same key. Adds the action to the frame.
void setFrameShortcut(QWidget* frame, QAction* action, const QKeySequence& key);

} // namespace zuvo::ui
