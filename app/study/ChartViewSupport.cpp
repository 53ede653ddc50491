#include "app/study/ChartViewSupport.h"

#include "charts/DispersionGraphic.h"
#include "charts/HistoGraphic.h"
#include "charts/SeriesGraphic.h"
#include "core/MAPAStudy.h"
#include "core/Traza.h"
#include "platform/core/I18n.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace chartview {

std::array<QString, 4> periodNames(bool afterFeminine)
{
    return {afterFeminine ? qtrc("tras un nombre femenino", "Completo") : qtr("Completo"), qtr("despierto"),
            qtr("dormido"), qtr("intervalo especial")};
}

QScrollArea* makeScrollBox(QFrame* frame, const char* name, bool resizable)
{
    auto* box = new QScrollArea(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(resizable);
    auto* content = new QWidget;
    content->setObjectName(QString::fromLatin1(name) + QStringLiteral("Content"));
    box->setWidget(content);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    return box;
}

void startSmallest(ChartPanel* chart)
{
    chart->setBounds(0, 0, 0, 0);
}

namespace {

template <class Chart>
bool toggle(ChartPanel* chart)
{
    auto* typed = qobject_cast<Chart*>(chart);
    if (!typed)
        return false;
    typed->setInteraction(typed->getInteraction() == Chart::giPan ? Chart::giZoom : Chart::giPan);
    return true;
}

} // namespace

void toggleInteraction(ChartPanel* chart)
{
    toggle<TSeriesGraphic>(chart) || toggle<THistoGraphic>(chart) || toggle<TDispersionGraphic>(chart);
}

void copySelectedTime(const TMAPAStudy* study, TDateTime& selectedTime,
                      const std::function<void(QObject*)>& onSelectTime, QObject* frame)
{
    selectedTime = study ? study->selectedTime : 0;
    if (onSelectTime)
        onSelectTime(frame);
}

void trace(const std::string& text)
{
    Traza::getInstance()->logString(1, text);
}

namespace {

class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QObject* owner, std::function<void()> layout) : QObject(owner), m_layout(std::move(layout)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_layout();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_layout;
};

} // namespace

void whenResized(QFrame* frame, QScrollArea* box, std::function<void()> layout)
{
    auto* watcher = new ResizeWatcher(frame, std::move(layout));
    frame->installEventFilter(watcher);
    box->viewport()->installEventFilter(watcher);
}

std::array<QFrame*, 4> makeColumns(QScrollArea* box, const char* prefix)
{
    std::array<QFrame*, 4> columns{};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QFrame(box->widget());
        panel->setObjectName(QString::fromLatin1(prefix) + QString::number(i));
        auto* stack = new QVBoxLayout(panel);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addStretch();
        columns[static_cast<std::size_t>(i)] = panel;
    }
    return columns;
}

void layOutColumns(QScrollArea* box, const std::array<QFrame*, 4>& columns, int height)
{
    const int w = box->viewport()->width() / 4;
    // Lefts 0, w + 1, 2w + 1, 3w + 1: the gap of one pixel comes after the first column only.
    for (int i = 0; i < 4; ++i) {
        QFrame* column = columns[static_cast<std::size_t>(i)];
        column->setGeometry(i * w + (i > 0 ? 1 : 0), column->y(), w, height);
    }
    box->widget()->resize(box->viewport()->width(), columns[0]->y() + height);
}

} // namespace chartview
