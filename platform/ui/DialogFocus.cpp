#include "platform/ui/DialogFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace zuvo::ui {
namespace {

class FocusReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Hidden by the program, not minimised; asked at once, so that a window shown next (the
        // next dialog of a command) comes after it and keeps the focus.
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->windowType() == Qt::Dialog && widget->isModal() && widget->parentWidget()) {
                QWidget* blocked = widget->parentWidget()->window();
                if (blocked->isVisible())
                    blocked->activateWindow();
            }
        }
        return false;
    }
};

class FirstBoxOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shown by the program, not restored from a minimised state. The dialog forgets the control
        // that had the keyboard, so that its activation gives it to the first box of the Tab chain,
        // as to a dialog shown for the first time; the show handler runs after this and may choose.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent())
            if (QWidget* last = static_cast<QWidget*>(watched)->focusWidget())
                last->clearFocus();
        return false;
    }
};

} // namespace

void openOnFirstBox(QWidget* dialog)
{
    dialog->installEventFilter(new FirstBoxOnShow(dialog));
}

void returnFocusAfterDialogs()
{
    static FocusReturn* keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new FocusReturn(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace zuvo::ui
