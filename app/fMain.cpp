#include "app/fMain.h"

#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // The caption is the product name in every language.
    setWindowTitle(QStringLiteral("Tessamond ZUVO"));
    auto* workspace = new QMdiArea(this);
    workspace->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(workspace);
    resize(1024, 720);
}
