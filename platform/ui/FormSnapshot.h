#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace zuvo::ui {

// What parts of a form hold (edits, combo boxes, plain and rich texts, pickers, spin boxes, check
// boxes, the entries of lists and tables), to tell whether closing the form would lose what the user
// typed or chose. The selection in a list is no data: a list that fills itself (the recordings on a
// card) changes nothing the user would lose.
class FormSnapshot {
public:
    // Reads each part and every control inside it.
    void take(std::initializer_list<QWidget*> parts);
    // Whether the parts hold something else than when they were taken.
    bool differs() const;

private:
    struct Value {
        QPointer<const QWidget> control;
        QString held;
    };
    std::vector<Value> read() const;

    std::vector<QPointer<QWidget>> m_parts;
    std::vector<Value> m_values;
};

// Asks, through the program's message boxes, whether what was typed in a form may be thrown away;
// No is the default answer.
bool confirmDiscardChanges();

} // namespace zuvo::ui
