#pragma once

#include "app/common/DialogControls.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The maker's addresses: the about box's links, and the update command, which opens the web site.
inline constexpr const char* TechSupportAddress = "soporte@norlix.com";
inline constexpr const char* MakerWebAddress = "https://www.norlix.com/";

// "Acerca de...": the program's name and version and the maker's support and web links.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // Handlers. A link turns blue under the mouse; the panel around them turns both back.
    void TechSupportMouseMove();
    void WebSiteMouseMove();
    void PanelMouseMove();
    void TechSupportClick();
    void WebSiteClick();

    QLabel* Image = nullptr;
    QFrame* Panel = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ApplicationName = nullptr;
    QLabel* ProductVersion = nullptr;
    QLabel* Comments = nullptr;
    QLabel* lbTechSupport = nullptr;
    QLabel* lbWebSite = nullptr;
    QLabel* TechSupport = nullptr;
    QLabel* WebSite = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeControls();
    void setLinkColour(QLabel* link, const QColor& colour);
};
