#pragma once

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

// What a clipboard may hold when a person pastes, for the suites of the text boxes. On X11 (the
// suites also run on a private X display) "nothing" is a clipboard no program owns.

namespace zuvo::test {

struct ClipboardCase {
    const char* name;
    std::function<void(QClipboard*)> fill;
    // The text a paste adds; empty when there is nothing to paste.
    QString pasted;
};

inline const ClipboardCase Clipboards[] = {
    {"nothing", [](QClipboard* c) { c->clear(); }, {}},
    // What X11 answers when no program owns the clipboard: data without a single format.
    {"data without formats", [](QClipboard* c) { c->setMimeData(new QMimeData); }, {}},
    {"a picture",
     [](QClipboard* c) {
         auto* data = new QMimeData;
         data->setImageData(QImage(4, 4, QImage::Format_RGB32));
         c->setMimeData(data);
     },
     {}},
    {"an empty text", [](QClipboard* c) { c->setText(QString()); }, {}},
    {"only line ends", [](QClipboard* c) { c->setText(QStringLiteral("\n\n")); }, QStringLiteral("\n\n")},
    {"a text", [](QClipboard* c) { c->setText(QStringLiteral("COPIADO")); }, QStringLiteral("COPIADO")},
};

// The Paste entry of a text box's own context menu.
inline QAction* contextPaste(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste"))
            return action;
    ADD_FAILURE() << "the context menu has no Paste";
    return nullptr;
}

} // namespace zuvo::test
