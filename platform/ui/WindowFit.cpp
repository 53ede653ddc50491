#include "platform/ui/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zuvo::ui {
namespace {

class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                fitOnScreen(widget);
        }
        return false;
    }
};

} // namespace

void fitOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame, where there is one already (none before the first show).
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int frameWidth = std::max(0, frame.width() - inner.width());
    const int frameHeight = std::max(0, frame.height() - inner.height());
    const QSize most(room.width() - frameWidth, room.height() - frameHeight);
    // Room first for what the content needs, then never past the screen.
    QSize size = window->size();
    if (window->layout())
        size = size.expandedTo(window->minimumSizeHint());
    size = size.expandedTo(QSize(titleWidth(window), 0)).boundedTo(window->maximumSize());
    size = size.boundedTo(most);
    if (size != window->size())
        window->resize(size);
    // Moved inside the free area, its title bar first.
    const QSize outer(window->width() + frameWidth, window->height() + frameHeight);
    const int x = std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y = std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (x != frame.x() || y != frame.y())
        window->move(x, y);
}

int titleWidth(const QWidget* window)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Besides the title, a title bar keeps the room of about ten lines' height: the icon, three
    // buttons and their padding, with the title centred (measured under openbox).
    return metrics.horizontalAdvance(window->windowTitle()) + 10 * metrics.height();
}

void keepWindowsOnScreen()
{
    static ScreenKeeper* keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new ScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace zuvo::ui
