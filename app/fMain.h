#pragma once

#include <QMainWindow>

// The program's main window: one study window per open study inside its workspace.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
