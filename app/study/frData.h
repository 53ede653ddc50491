#pragma once

#include "core/StudyObserverRegistration.h"

#include <QFrame>

#include <memory>

class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TMAPAAnalyzer;
class TMAPAStudy;

// The study window's view "data": a read-only tree of each period's interval, accepted and rejected
// readings, pressure loads and per-channel extremes, mean and deviation, straight from the study's
// analyzers. Rebuilt whole at every data change.
class TFrameData : public QFrame {
    Q_OBJECT
public:
    explicit TFrameData(QWidget* owner = nullptr);

    // Called once, by the study window, after the study's analyzers exist.
    void setStudy(TMAPAStudy* study);
    void fillStatistics();
    // The width that shows every entry of the tree whole, its closed branches' too.
    int contentWidth() const;

    QToolBar* ToolBar1;
    QTreeWidget* treeData;

private:
    enum PeriodKind { Total, Awake, Asleep, Special };
    // Adds the period's root with its whole subtree.
    // The awake stretches the recording holds, "[hh:nn - hh:nn]" each, joined by "-"; "---" without any.
    QString awakeIntervals() const;
    QTreeWidgetItem* addPeriod(PeriodKind kind, const TMAPAAnalyzer& analyzer, const QString& firstTime,
                               const QString& lastTime);

    TMAPAStudy* study = nullptr; // not owned
    std::unique_ptr<StudyObserverRegistration> studyObserver; // leaves the study with the view
};

// Rebuilds the tree on data changes. Owned by its frame, which it never outlives.
class TFrameDataMAPAStudyObserver final : public IMAPAStudyObserver {
public:
    explicit TFrameDataMAPAStudyObserver(TFrameData* frame) : frame(frame) {}
    void studyChanged(TMAPAStudy* study) override;
    void selectionChanged(TMAPAStudy*) override {}

private:
    TFrameData* frame;
};
