#include "report/fReportProgress.h"

#include "platform/ui/FormTranslation.h"
#include "platform/ui/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>

TFormReportProgress::TFormReportProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormReportProgress"));
    setWindowTitle(QStringLiteral(" Preparando Informe"));
    setModal(false);
    // Shown while the user goes on typing in the study window, it takes the keyboard neither when it
    // shows nor when clicked: keys typed right after a command that builds the report reach that window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(12);
    lbProcesando = new QLabel(QStringLiteral("Procesando página:"), this);
    lbProcesando->setObjectName(QStringLiteral("lbProcesando"));
    lbProcesando->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbProcesando->setFont(font);
    lbPage = new QLabel(QStringLiteral("0"), this);
    lbPage->setObjectName(QStringLiteral("lbPage"));
    lbPage->setFont(font);
    lbPage->setMinimumWidth(40);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lbProcesando);
    layout->addWidget(lbPage);
    zuvo::ui::translateComponent(this);
    // A fixed border, wide enough for the title too.
    setFixedSize(sizeHint().expandedTo(QSize(zuvo::ui::titleWidth(this), 0)));
}
