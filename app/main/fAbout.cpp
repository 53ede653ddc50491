#include "app/main/fAbout.h"

#include "app/main/Startup.h"
#include "platform/core/I18n.h"
#include "platform/core/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorDisplay.h"
#include "platform/ui/FormTranslation.h"
#include "platform/ui/Shell.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : TAboutBox(owner, MadeWhenShown{})
{
    makeControls();
}

TAboutBox::TAboutBox(QWidget* owner, MadeWhenShown)
    : MadeWhenShownDialog(owner, QStringLiteral("AboutBox"), QStringLiteral("Acerca de..."))
{
}

void TAboutBox::makeControls()
{
    setControlsMade();
    auto* layout = new QHBoxLayout(this);
    Image = makeLabel(this, "Image");
    Image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96));
    Image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(Image);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setMouseTracking(true);
    layout->addWidget(Panel, 1);
    auto* grid = new QGridLayout(Panel);
    ProgramIcon = makeLabel(Panel, "ProgramIcon");
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    ApplicationName = makeLabel(Panel, "ApplicationName");
    QFont nameFont = ApplicationName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    ApplicationName->setFont(nameFont);
    grid->addWidget(ApplicationName, 0, 1, 1, 2);
    ProductVersion = makeLabel(Panel, "ProductVersion");
    grid->addWidget(ProductVersion, 1, 1, 1, 2);
    Comments = makeLabel(Panel, "Comments",
                         QStringLiteral("Ante cualquier duda o sugerencia comuníquese con nuestro servicio técnico."));
    Comments->setWordWrap(true);
    grid->addWidget(Comments, 2, 0, 1, 3);
    lbTechSupport = makeLabel(Panel, "lbTechSupport", QStringLiteral("Servicio técnico: "));
    grid->addWidget(lbTechSupport, 3, 0, 1, 2);
    TechSupport = makeLabel(Panel, "TechSupport");
    grid->addWidget(TechSupport, 3, 2);
    lbWebSite = makeLabel(Panel, "lbWebSite", QStringLiteral("Sitio web: "));
    grid->addWidget(lbWebSite, 4, 0, 1, 2);
    WebSite = makeLabel(Panel, "WebSite");
    grid->addWidget(WebSite, 4, 2);
    grid->setColumnStretch(2, 1);
    for (QLabel* link : {TechSupport, WebSite}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
    Panel->installEventFilter(this);

    auto* right = new QVBoxLayout;
    right->addStretch();
    OKButton = new QPushButton(QStringLiteral("Cerrar"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Default and cancel button at once: Enter and Escape both close.
    OKButton->setDefault(true);
    right->addWidget(OKButton);
    grid->addLayout(right, 5, 0, 1, 3, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    zuvo::ui::translateComponent(this);

    const std::string fileVersion = getVersionInfoString("FileVersion");
    const std::string productVersion = getVersionInfoString("ProductVersion");
    ApplicationName->setText(QStringLiteral("Tessamond ZUVO"));
    ProductVersion->setText(Format(qtr("versión %s (%s)"), {productVersion, fileVersion}));
    TechSupport->setText(QLatin1String(TechSupportAddress));
    WebSite->setText(QLatin1String(MakerWebAddress));

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(420, 200)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::setLinkColour(QLabel* link, const QColor& colour)
{
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, colour);
    link->setPalette(palette);
}

void TAboutBox::TechSupportMouseMove()
{
    setLinkColour(TechSupport, Qt::blue);
}

void TAboutBox::WebSiteMouseMove()
{
    setLinkColour(WebSite, Qt::blue);
}

void TAboutBox::PanelMouseMove()
{
    const QColor text = palette().color(QPalette::WindowText);
    setLinkColour(TechSupport, text);
    setLinkColour(WebSite, text);
}

void TAboutBox::TechSupportClick()
{
    zuvo::ui::BusyCursor busy;
    zuvo::ui::openOrTell(QUrl(QStringLiteral("mailto:") + QLatin1String(TechSupportAddress)));
}

void TAboutBox::WebSiteClick()
{
    zuvo::ui::BusyCursor busy;
    zuvo::ui::openOrTell(QUrl(QLatin1String(MakerWebAddress)));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Enter) {
        if (watched == TechSupport)
            TechSupportMouseMove();
        else if (watched == WebSite)
            WebSiteMouseMove();
        else if (watched == Panel)
            PanelMouseMove();
    } else if (type == QEvent::MouseButtonRelease) {
        if (watched == TechSupport)
            zuvo::ui::runGuarded([this] { TechSupportClick(); });
        else if (watched == WebSite)
            zuvo::ui::runGuarded([this] { WebSiteClick(); });
    }
    return QDialog::eventFilter(watched, event);
}
