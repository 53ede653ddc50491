/*
 * Shows the recordings on the cards in a TfraAcqFiles frame, built once in the constructor from
 * the volume source passed in. The list is refreshed and the dialog widened to fit it on each
 * show. The same happens on every mountsChanged signal, but only while the dialog is the active
 * window. Salir, Escape and the window's close all end the dialog with AbortResult.
 */
#include "app/settings/fClearRecorder.h"

#include "app/settings/frAcqFiles.h"
#include "core/MountChangeNotifier.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TFormClearRecorder::TFormClearRecorder(QWidget* owner, std::shared_ptr<ICardVolumeSource> volumes)
    : QDialog(owner), m_mounts(new TMountChangeNotifier(this)), m_volumes(std::move(volumes))
{
    zuvo::ui::nameAndTitle(this, "FormClearRecorder", QStringLiteral("Borrar grabadora"));
    makeControls();
    // WndProc leaves alone a dialog that is not active.
    connect(m_mounts, &TMountChangeNotifier::mountsChanged, this, zuvo::ui::guarded([this] { WndProc(); }));
}

void TFormClearRecorder::makeControls()
{
    auto* layout = new QVBoxLayout(this);
    // m_volumes is moved into the frame here, so it is empty afterwards; makeControls must run
    // only once.
    fAcqFiles = new TfraAcqFiles(this, std::move(m_volumes));
    fAcqFiles->setObjectName(QStringLiteral("fAcqFiles"));
    fAcqFiles->lvMAPAs->setFixedHeight(170);
    layout->addWidget(fAcqFiles);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btExit = new QPushButton(QStringLiteral("&Salir"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setAutoDefault(false);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);

    connect(btExit, &QPushButton::clicked, this, &TFormClearRecorder::reject);

    zuvo::ui::translateComponent(this);
}

void TFormClearRecorder::reject()
{
    // The dialog ends with AbortResult (3) rather than QDialog::Rejected.
    done(AbortResult);
}

void TFormClearRecorder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zuvo::ui::runGuarded([this] { FormShow(); });
}

void TFormClearRecorder::FormShow()
{
    fAcqFiles->refreshFileList();
    fitToList();
}

void TFormClearRecorder::fitToList()
{
    // Wide enough for every column, the file it deletes above all, within the screen.
    const QTreeWidget* list = fAcqFiles->lvMAPAs;
    // The last term is what the dialog adds around the list, so needed is the dialog width that
    // holds the header plus frame and scroll bar. For example, header 600, frame 1, bar 17, and a
    // dialog of 500 around a list of 480 give 639.
    const int needed = list->header()->length() + 2 * list->frameWidth()
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + width() - list->width();
    const QScreen* shown = screen();
    const int room = shown ? shown->availableGeometry().width() : needed;
    // The dialog only grows and never shrinks. With no screen, room equals needed and nothing caps
    // the width.
    if (width() < needed)
        resize(std::min(needed, room), height());
}

void TFormClearRecorder::WndProc()
{
    if (isActiveWindow() && fAcqFiles) {
        fAcqFiles->refreshFileList();
        fitToList();
    }
}
