#pragma once

#include <QDialog>

// Asks a dialog that the program makes at start-up, and whose controls nothing reads before it shows,
// for a cheap start: its controls are made when it is first shown, so that start-up does not pay for
// them.
struct MadeWhenShown {};

// Names dialog and gives it its title, translated at once: a dialog whose controls are made later
// shows its title in the window list before then.
void nameAndTitleBeforeControls(QDialog* dialog, const QString& name, const QString& title);

// A dialog (Base: QDialog or TModalDialog) that can leave its controls until it is first shown: its
// MadeWhenShown constructor makes none, and makeControlsWhenShown makes them just before the first
// show. A constructor that makes them at once does so through the same function as
// makeControlsWhenShown, which calls setControlsMade so that no show makes them twice.
template <class Base>
class MadeWhenShownDialog : public Base {
public:
    using Base::Base;

    void setVisible(bool visible) override
    {
        if (visible)
            makeControlsNow();
        Base::setVisible(visible);
    }

    // Makes the controls if no show or constructor has: for a caller, or an entry point, that fills or
    // reads them before the first show.
    void makeControlsNow()
    {
        if (!m_made)
            makeControlsWhenShown();
    }

protected:
    MadeWhenShownDialog(QWidget* owner, const QString& name, const QString& title, Qt::WindowFlags flags = {})
        : Base(owner, flags)
    {
        nameAndTitleBeforeControls(this, name, title);
    }

    virtual void makeControlsWhenShown() = 0;
    void setControlsMade() { m_made = true; }

private:
    bool m_made = false;
};
