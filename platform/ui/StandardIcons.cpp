#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>

#include <map>

namespace zuvo::ui {
namespace {

// The pictures the style builds these icons from, one file per size: "<name>-<size>.png".
const char* pictureName(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_FileDialogContentsView:
        return "filecontents";
    case QStyle::SP_FileDialogListView:
        return "viewlist";
    case QStyle::SP_FileDialogDetailedView:
        return "viewdetailed";
    case QStyle::SP_FileDialogInfoView:
        return "fileinfo";
    case QStyle::SP_MediaSeekForward:
        return "media-seek-forward";
    case QStyle::SP_DialogHelpButton:
        return "standardbutton-help";
    case QStyle::SP_DialogSaveButton:
        return "standardbutton-save";
    case QStyle::SP_BrowserReload:
        return "refresh";
    case QStyle::SP_FileIcon:
        return "file";
    case QStyle::SP_DirHomeIcon: // the style draws home as a closed folder
        return "dirclosed";
    default:
        return nullptr;
    }
}

// Asked for a square size in device pixels that the style has a picture of, that picture alone
// (what the style's icon draws at that size, in every mode); at any other size, the style's whole
// icon. Sizes are device pixels, as the engine of the style's icon takes them.
class StandardIconEngine : public QIconEngine {
public:
    StandardIconEngine(QStyle::StandardPixmap icon, const QString& name) : m_icon(icon), m_name(name) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(size).pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A menu measures its items at the small size without drawing them: a picture of that size
        // is that size, and need not be decoded to say so.
        if (hasPicture(size))
            return size;
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return whole().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new StandardIconEngine(*this); }
    QString key() const override { return QStringLiteral("zuvo-standard"); }

private:
    StandardIconEngine(const StandardIconEngine&) = default;

    QString pictureFile(const QSize& size) const
    {
        return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(m_name).arg(size.width());
    }

    bool hasPicture(const QSize& size)
    {
        if (size.width() != size.height() || size.width() <= 0)
            return false;
        const auto found = m_hasPicture.find(size.width());
        if (found != m_hasPicture.end())
            return found->second;
        return m_hasPicture.emplace(size.width(), QFile::exists(pictureFile(size))).first->second;
    }

    QIcon iconFor(const QSize& size)
    {
        if (!hasPicture(size))
            return whole();
        const auto found = m_bySize.find(size.width());
        if (found != m_bySize.end())
            return found->second;
        QIcon one;
        one.addFile(pictureFile(size), size);
        m_bySize.emplace(size.width(), one);
        return one;
    }

    // The application's style as it is when the icon is first drawn.
    QIcon whole()
    {
        if (m_whole.isNull())
            m_whole = QApplication::style()->standardIcon(m_icon);
        return m_whole;
    }

    QStyle::StandardPixmap m_icon;
    QString m_name;
    std::map<int, QIcon> m_bySize;
    std::map<int, bool> m_hasPicture;
    QIcon m_whole;
};

} // namespace

QIcon standardIcon(QStyle::StandardPixmap icon)
{
    const char* name = pictureName(icon);
    if (!name || !QIcon::themeName().isEmpty())
        return QApplication::style()->standardIcon(icon);
    return QIcon(new StandardIconEngine(icon, QLatin1String(name)));
}

} // namespace zuvo::ui
