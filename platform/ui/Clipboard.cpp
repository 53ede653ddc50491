/*
 * Answers whether the clipboard holds non-empty text and caches that answer until the clipboard
 * signals a change, which also refreshes every action list.
 */
#include "platform/ui/Clipboard.h"

#include "platform/ui/ActionUpdates.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <optional>

namespace zuvo::ui {

bool holdsText(const QMimeData* data)
{
    return data && data->hasText() && !data->text().isEmpty();
}

bool clipboardHoldsText()
{
    static std::optional<bool> known;
    static QPointer<QClipboard> watched;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // A different clipboard object gets its own connection and a fresh read; QPointer turns null
    // if the watched one is destroyed, so a new one is always noticed.
    if (watched != clipboard) {
        watched = clipboard;
        known.reset();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] {
            known.reset();
            ActionList::updateAll();
        });
    }
    if (!known)
        known = holdsText(clipboard->mimeData());
    return *known;
}

} // namespace zuvo::ui
