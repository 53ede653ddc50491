#include "app/study/frData.h"

#include "core/MAPAAnalyzer.h"
#include "core/MAPAStudy.h"
#include "core/Signal.h"
#include "core/StudyPeriods.h"
#include "platform/core/DateTime.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/FormTranslation.h"

#include <QToolBar>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace {

// Every time of the tree: hour and minutes, 24-hour, the user's time separator.
QString clockText(TDateTime t)
{
    return FormatDateTimeQ(QStringLiteral("hh:nn"), t);
}

// A node: the translated caption followed directly by the format, formatted as the class library
// formats ("%f" two decimals, the user's decimal separator).
QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const char* caption, const char* format,
                         std::initializer_list<FormatArg> args)
{
    return new QTreeWidgetItem(parent, {Format(qtr(caption) + QString::fromUtf8(format), args)});
}

// The analyzer's extremes and mean are unsigned 32-bit; "%d" shows them as signed 32-bit.
long long asSigned32(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

// The share of part in whole as the tree holds it: percent, single precision, 0 for an empty whole.
float share(int part, int whole)
{
    return whole == 0 ? 0.0f : static_cast<float>(100.0 * part / whole);
}

struct ChannelGroup {
    const char* caption;
    const char* unit;
};

// In the order of the analyzer's statistics.
const ChannelGroup ChannelGroups[TMAPAAnalyzer::CHANNEL_COUNT] = {
    {"Sístole", " (mmHG)"}, {"Diástole", " (mmHG)"}, {"FC (bpm)", ""},
    {"PAM", " (mmHG)"},     {"PP", " (mmHG)"},       {"Doble producto", ""},
};
constexpr int HeartRate = 2;
constexpr int PulsePressure = 4;
// What a figure shows when its period has no valid reading.
const QString NoFigure = QStringLiteral("---");

} // namespace

TFrameData::TFrameData(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameData"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    layout->addWidget(ToolBar1);
    treeData = new QTreeWidget(this);
    treeData->setObjectName(QStringLiteral("treeData"));
    treeData->setIndentation(15);
    treeData->setHeaderHidden(true);
    treeData->setHeaderLabels({QString()});
    treeData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(treeData, 1);
    zuvo::ui::translateComponent(this);
}

void TFrameData::setStudy(TMAPAStudy* value)
{
    study = value;
    studyObserver = std::make_unique<StudyObserverRegistration>(*study, std::make_unique<TFrameDataMAPAStudyObserver>(this));
    fillStatistics();
}

void TFrameData::fillStatistics()
{
    treeData->setUpdatesEnabled(false);
    treeData->clear();
    // Before the study's first recomputation there is nothing to show.
    if (study && study->completeAnalyzer && study->awakeAnalyzer && study->asleepAnalyzer && study->specialAnalyzer) {
        const TSignal* signal = study->getSignal();
        const int size = signal ? signal->size() : 0;
        // Without readings both ends read 00:00, like the times of an empty period.
        const QString first = clockText(size > 0 ? signal->getTime(0) : 0.0);
        const QString last = clockText(size > 0 ? signal->getTime(size - 1) : 0.0);

        QTreeWidgetItem* total = addPeriod(Total, *study->completeAnalyzer, first, last);
        for (auto [kind, analyzer] : {std::pair{Awake, study->awakeAnalyzer.get()},
                                      std::pair{Asleep, study->asleepAnalyzer.get()},
                                      std::pair{Special, study->specialAnalyzer.get()}}) {
            QTreeWidgetItem* root = addPeriod(kind, *analyzer, first, last);
            // The period's channel groups open; the period itself stays closed.
            for (int c = root->childCount() - TMAPAAnalyzer::CHANNEL_COUNT; c < root->childCount(); ++c)
                root->child(c)->setExpanded(true);
        }
        treeData->expandRecursively(treeData->indexFromItem(total));
        treeData->scrollToItem(total, QAbstractItemView::PositionAtTop);
    }
    treeData->setUpdatesEnabled(true);
}

int TFrameData::contentWidth() const
{
    const QFontMetrics metrics(treeData->font());
    int widest = 0;
    for (QTreeWidgetItemIterator it(treeData); *it; ++it) {
        int depth = 1;  // the root's branch mark takes one indentation too
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        widest = std::max(widest, depth * treeData->indentation() + metrics.horizontalAdvance((*it)->text(0)));
    }
    // The item's own margins, the frame and room for the vertical scroll bar.
    return widest + 12 + 2 * treeData->frameWidth()
           + treeData->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, treeData);
}

QString TFrameData::awakeIntervals() const
{
    const TSignal* signal = study->getSignal();
    const int size = signal ? signal->size() : 0;
    if (size == 0)
        return QStringLiteral("---");
    QStringList parts;
    for (const TTimeSpan& s : study->periods().awakeSpans(signal->getTime(0), signal->getTime(size - 1)))
        parts << QStringLiteral("[%1 - %2]").arg(clockText(s.start), clockText(s.end));
    return parts.isEmpty() ? QStringLiteral("---") : parts.join(QLatin1Char('-'));
}

QTreeWidgetItem* TFrameData::addPeriod(PeriodKind kind, const TMAPAAnalyzer& a, const QString& firstTime,
                                       const QString& lastTime)
{
    static const char* const Captions[] = {"Total", "Despierto", "Dormido", "Especial"};
    auto* root = new QTreeWidgetItem(treeData, {qtr(Captions[kind])});
    const std::string& awakePS = study->getAwakePS();
    const std::string& asleepPS = study->getAsleepPS();
    const std::string& awakePD = study->getAwakePD();
    const std::string& asleepPD = study->getAsleepPD();

    switch (kind) {
    case Total:
        addNode(root, "Intervalo", "=  [%s - %s]", {firstTime, lastTime});
        break;
    case Awake:
        addNode(root, "Intervalo", "=  %s", {awakeIntervals()});
        break;
    case Asleep:
        addNode(root, "Intervalo", "= [%s - %s]", {study->getSleepTime(), study->getWakeupTime()});
        break;
    case Special:
        addNode(root, "Intervalo", "= [%s - %s]", {study->getSpecialTimeInit(), study->getSpecialTimeEnd()});
        break;
    }

    const int n = a.validCount + a.excludedCount;
    addNode(root, "Valores Aceptados", "= %d (%3.2f%%)", {a.validCount, share(a.validCount, n)});
    addNode(root, "Valores Rechazados", "= %d (%3.2f%%)", {a.excludedCount, share(a.excludedCount, n)});

    if (a.validCount > 0 && kind != Special) {
        const double sys = 100.0 * a.sysLoadCount / a.validCount;
        const double dia = 100.0 * a.diaLoadCount / a.validCount;
        if (kind == Total) {
            addNode(root, "Carga Sístole", " = %3f%% > %s/%s mmHG", {sys, awakePS, asleepPS});
            addNode(root, "Carga Diástole", " = %3f%% > %s/%s mmHG", {dia, awakePD, asleepPD});
        } else {
            const bool awake = kind == Awake;
            addNode(root, "Carga Sístole", " = %3f%% > %s mmHG", {sys, awake ? awakePS : asleepPS});
            addNode(root, "Carga Diástole", " = %3f%% > %s mmHG", {dia, awake ? awakePD : asleepPD});
        }
    }

    for (int c = 0; c < TMAPAAnalyzer::CHANNEL_COUNT; ++c) {
        const TMAPAAnalyzer::StatStruct& s = a.stats[c];
        const char* unit = c == PulsePressure && kind == Awake ? "  (mmHG)" : ChannelGroups[c].unit;
        auto* group = new QTreeWidgetItem(root, {qtr(ChannelGroups[c].caption) + QString::fromUtf8(unit)});
        // A period without a valid reading has no figures: the analyzer's reset values are no data.
        if (a.validCount == 0) {
            for (const char* caption : {"Máximo", "Mínimo", "Promedio", "Desvío"})
                addNode(group, caption, " = %s", {NoFigure});
            continue;
        }
        const bool bpm = c == HeartRate && kind != Total;
        addNode(group, "Máximo", bpm ? " = %d bpm - (%s)" : " = %d - (%s)", {asSigned32(s.max), clockText(s.maxTime)});
        addNode(group, "Mínimo", bpm ? " = %d bpm - (%s)" : " = %d - (%s)", {asSigned32(s.min), clockText(s.minTime)});
        addNode(group, "Promedio", bpm ? " = %d bpm" : " = %d", {asSigned32(s.mean)});
        addNode(group, "Desvío", bpm ? " = +/- %f bpm" : " = +/- %f", {static_cast<double>(s.sd)});
    }
    return root;
}

void TFrameDataMAPAStudyObserver::studyChanged(TMAPAStudy*)
{
    frame->fillStatistics();
}
