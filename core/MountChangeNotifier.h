#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when a volume is mounted or unmounted (a card put in or taken out), once per change of the
// mount table.
class TMountChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit TMountChangeNotifier(QObject* parent = nullptr);
    ~TMountChangeNotifier() override;

    // False when the mount table cannot be watched; no signal then comes.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void mountsChanged();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
