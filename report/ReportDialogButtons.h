#pragma once

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

// The buttons of the report dialogs, right-aligned in one row: "Aceptar" (btOK, the default button,
// running onOk inside the error guard) and "Cancelar" (btCancel, which closes with Cancel).
QHBoxLayout* makeReportDialogButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel,
                                     std::function<void()> onOk);
