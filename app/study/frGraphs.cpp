/*
 * Builds the graphs view: one MAPA chart in a grid cell of a scroll box, with a button over its
 * top-right corner, a context menu and five commands. ActionList1 runs the commands' execute
 * handlers and refreshes their enabled, checked and caption states. The menu items are separate
 * actions tied to the commands by addLinkedItem, so the menu mirrors the commands and its clicks
 * trigger them. Four commands pick the chart's view style, acNext moves to the next style, and
 * acReject flips the chart's signal state.
 */
#include "app/study/frGraphs.h"

#include "app/study/ChartViewSupport.h"
#include "charts/MAPAGraphic.h"
#include "core/MAPAStudy.h"
#include "platform/core/I18n.h"
#include "platform/draw/Color.h"
#include "platform/ui/ActionUpdates.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {

QAction* newAction(QObject* owner, const char* name, const char* caption)
{
    auto* action = new QAction(QString::fromUtf8(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A menu item linked to its action: it runs the action and shows the action's state (and caption,
// when followCaption). Its own shortcut text is shown only; the frame's action takes the key.
QAction* addLinkedItem(QMenu* menu, const char* name, const char* caption, QAction* action, bool followCaption)
{
    auto* item = newAction(menu, name, caption);
    item->setCheckable(action->isCheckable());
    item->setShortcut(action->shortcut());
    item->setShortcutContext(Qt::WidgetShortcut);
    const auto follow = [item, action, followCaption] {
        item->setEnabled(action->isEnabled());
        item->setChecked(action->isChecked());
        if (followCaption)
            item->setText(action->text());
    };
    // Runs once now so the item starts in the action's state, then again on each change of the
    // action.
    follow();
    QObject::connect(action, &QAction::changed, item, follow);
    // With the action as the connection's context, the link ends when the action is destroyed.
    QObject::connect(item, &QAction::triggered, action, [action, follow] {
        action->trigger();
        follow(); // a checkable item toggled itself; the action's update decides
    });
    menu->addAction(item);
    return item;
}

} // namespace

TFrameGraphs::TFrameGraphs(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameGraphs"));
    panelSeries = chartview::makeScrollBox(this, "panelSeries", true);
    auto* area = new QGridLayout(panelSeries->widget());
    area->setContentsMargins(0, 0, 0, 0);

    ActionList1 = std::make_unique<zuvo::ui::ActionList>();
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    acReject = newAction(this, "acReject", "Rechazar");
    zuvo::ui::setFrameShortcut(this, acReject, QKeySequence(Qt::Key_F3));
    acDistance = newAction(this, "acDistance", "Distancias");
    acStick = newAction(this, "acStick", "Bastones");
    acHipoHiper = newAction(this, "acHipoHiper", "Hipo/Hiper");
    // Only the menu shows its caption: there it reads "Degrade".
    acHHDegrade = newAction(this, "acHHDegrade", "acHHDegrade");
    zuvo::ui::keepUntranslated(acHHDegrade);
    acNext = newAction(this, "acNext", "Siguiente");
    zuvo::ui::setFrameShortcut(this, acNext, QKeySequence(Qt::Key_F10));

    ActionList1->onExecute(acReject, [this] { acRejectExecute(); });
    ActionList1->onUpdate(acReject, [this](QAction*) { acRejectUpdate(); });
    struct StyleAction {
        QAction* action;
        void (TFrameGraphs::*execute)();
        TMAPAViewStyle style;
    };
    // Each style command is always enabled and is checked only while the chart shows its style;
    // without a chart, none is checked.
    for (const StyleAction& s : {StyleAction{acDistance, &TFrameGraphs::acDistanceExecute, mvBand},
                                 StyleAction{acStick, &TFrameGraphs::acStickExecute, mvSticks},
                                 StyleAction{acHipoHiper, &TFrameGraphs::acHipoHiperExecute, mvZones},
                                 StyleAction{acHHDegrade, &TFrameGraphs::acHHDegradeExecute, mvGradientZones}}) {
        // The member pointer is captured by value because the list ends with the loop.
        ActionList1->onExecute(s.action, [this, execute = s.execute] { (this->*execute)(); });
        ActionList1->enabledAndCheckedWhile(
            s.action, [] { return true; },
            [this, style = s.style] { return graphic && graphic->getViewStyle() == style; });
    }
    ActionList1->onExecute(acNext, [this] { acNextExecute(); });

    pmMAPA = new QMenu(this);
    pmMAPA->setObjectName(QStringLiteral("pmMAPA"));
    // Only this item follows the caption, so it reads Aceptar or Rechazar as acRejectUpdate sets
    // it.
    Rechazar1 = addLinkedItem(pmMAPA, "Rechazar1", "Rechazar", acReject, true);
    pmMAPA->addSeparator()->setObjectName(QStringLiteral("N1"));
    Distancias1 = addLinkedItem(pmMAPA, "Distancias1", "Distancias", acDistance, false);
    Bastones1 = addLinkedItem(pmMAPA, "Bastones1", "Bastones", acStick, false);
    HipoHiper1 = addLinkedItem(pmMAPA, "HipoHiper1", "Hipo/Hiper", acHipoHiper, false);
    Degrade1 = addLinkedItem(pmMAPA, "Degrade1", "Degrade", acHHDegrade, false);
    Siguiente1 = addLinkedItem(pmMAPA, "Siguiente1", "Siguiente", acNext, false);
    pmMAPA->addSeparator()->setObjectName(QStringLiteral("N2"));
    ColorNocturno1 = pmMAPA->addMenu(QStringLiteral("Colores"));
    ColorNocturno1->setObjectName(QStringLiteral("ColorNocturno1"));
    PerodoNocturno1 = newAction(ColorNocturno1, "PerodoNocturno1", "Período Nocturno");
    PerodoEspecial1 = newAction(ColorNocturno1, "PerodoEspecial1", "Período Especial");
    ColorNocturno1->addAction(PerodoNocturno1);
    ColorNocturno1->addAction(PerodoEspecial1);
    connect(PerodoNocturno1, &QAction::triggered, this, zuvo::ui::guarded([this] { PerodoNocturno1Click(); }));
    connect(PerodoEspecial1, &QAction::triggered, this, zuvo::ui::guarded([this] { PerodoEspecial1Click(); }));
    ActionList1->watchMenu(pmMAPA);

    BitBtn1 = new QPushButton(QStringLiteral("Tipo de gráfica"), panelSeries->widget());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BitBtn1->setLayoutDirection(Qt::RightToLeft); // the glyph right of the text
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    // The button shares cell (0, 0) with the chart, aligned top right, so it sits over the chart's
    // corner.
    area->addWidget(BitBtn1, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // A click takes the same path as F10 and the Siguiente menu item.
    connect(BitBtn1, &QPushButton::clicked, acNext, &QAction::trigger);

    ColorDialog1Color = QApplication::palette().color(QPalette::Inactive, QPalette::WindowText);

    zuvo::ui::translateComponent(this);
}

void TFrameGraphs::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameGraphsMAPAStudyObserver>(this));
    createGraphic();
    // Runs once the chart exists, so the reject caption and the style checks reflect it.
    ActionList1->update();
}

void TFrameGraphs::createGraphic()
{
    if (graphic)
        return;
    graphic = new TMAPAGraphic(this);
    chartview::startSmallest(graphic);
    graphic->setObjectName(QStringLiteral("graphic"));
    graphic->setValueLimits(0, 200);
    graphic->setScaleInterval(1.0 / 48, 10); // 30 minutes
    graphic->setStudy(study);
    graphic->setTitle(QStringLiteral("ZUVO"));
    graphic->setStyle(TSeriesGraphic::gsLine);
    graphic->setMeanVisible(true);
    graphic->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the chart's coordinates, hence mapToGlobal before the menu pops up.
    connect(graphic, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmMAPA->popup(graphic->mapToGlobal(at)); });
    static_cast<QGridLayout*>(panelSeries->widget()->layout())->addWidget(graphic, 0, 0);
    graphic->onDblClick = [this](ChartPanel* sender) { graphicDblClick(sender); };
    graphic->OnSelectTime = [this](TSeriesGraphic* sender) { graphicSelectTime(sender); };
    // The chart was added to the shared cell after the button, which would put it on top; raise
    // brings the button back above it.
    BitBtn1->raise();
}

void TFrameGraphs::updateView()
{
    // This view calls the chart's updateGraphic directly instead of chartview::redrawAll.
    if (graphic)
        graphic->updateGraphic();
}

void TFrameGraphs::graphicDblClick(ChartPanel* sender)
{
    chartview::toggleInteraction(sender);
}

void TFrameGraphs::graphicSelectTime(TSeriesGraphic*)
{
    chartview::copySelectedTime(study, selectedTime, OnSelectTime, this);
}

// ---- commands -----------------------------------------------------------------------------------

void TFrameGraphs::acRejectExecute()
{
    // The caption shown when the command was chosen names what was done.
    const QString caption = Rechazar1->text();
    if (graphic)
        graphic->invertSignalState();
    chartview::trace("Click en frGraph: " + caption.toStdString());
}

void TFrameGraphs::acRejectUpdate()
{
    // Aceptar while the chart's signal state is rejected, otherwise Rechazar; without a chart,
    // Rechazar.
    acReject->setText(graphic && graphic->signalStateRejected() ? qtr("Aceptar") : qtr("Rechazar"));
}

void TFrameGraphs::setViewStyle(int style, const char* traceText)
{
    if (graphic)
        graphic->setViewStyle(static_cast<TMAPAViewStyle>(style));
    chartview::trace(traceText);
}

void TFrameGraphs::acDistanceExecute()
{
    setViewStyle(mvBand, "Click frGraphs.Distancias");
}

void TFrameGraphs::acStickExecute()
{
    setViewStyle(mvSticks, "Click frGraphs.Bastones");
}

void TFrameGraphs::acHipoHiperExecute()
{
    setViewStyle(mvZones, "Click frGraphs.Hipo/Hiper");
}

void TFrameGraphs::acHHDegradeExecute()
{
    setViewStyle(mvGradientZones, "Click frGraphs.Degrade");
}

void TFrameGraphs::acNextExecute()
{
    chartview::trace("Click frGraphs.Siguiente");
    // The cycle runs band, sticks, zones, gradient zones, then back to band: with acHipoHiper
    // checked (i = 2) the loop triggers acHHDegrade, and from i = 3, (3 + 1) % 4 = 0 gives
    // acDistance. If none is checked, nothing is triggered.
    QAction* const cycle[4] = {acDistance, acStick, acHipoHiper, acHHDegrade};
    for (int i = 0; i < 4; ++i) {
        if (cycle[i]->isChecked()) {
            cycle[(i + 1) % 4]->trigger();
            break;
        }
    }
    // Refreshes the checked states so the new style shows as checked at once.
    ActionList1->update();
}

void TFrameGraphs::choosePeriodColour(void (TSeriesGraphic::*setter)(TColor), const char* traceText)
{
    // Only a chosen colour is stored and applied; a cancelled chooser leaves both unchanged, but
    // the trace still runs.
    if (const std::optional<QColor> chosen = zuvo::ui::choosers().chooseColour(this, ColorDialog1Color)) {
        ColorDialog1Color = *chosen;
        if (graphic)
            (graphic->*setter)(fromQColor(*chosen));
    }
    chartview::trace(traceText);
}

void TFrameGraphs::PerodoNocturno1Click()
{
    choosePeriodColour(&TSeriesGraphic::setSleepColor, "Click frGraphs.Colores -> Período Nocturno");
}

void TFrameGraphs::PerodoEspecial1Click()
{
    choosePeriodColour(&TSeriesGraphic::setSpecialColor, "Click frGraphs.Colores -> Período Especial");
}
