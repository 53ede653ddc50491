#include "platform/core/Folders.h"

#include <QDir>
#include <QStandardPaths>

std::string getSpecialFolderPath(int folder)
{
    if (folder != CSIDL_COMMON_APPDATA)
        return {};
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        return {};
    return (path + QLatin1Char('/')).toStdString();
}

QString makerFolderPath()
{
    return QString::fromStdString(getSpecialFolderPath(CSIDL_COMMON_APPDATA)) + QStringLiteral("Norlix/");
}

QString mailFolderPath()
{
    return makerFolderPath() + QStringLiteral("TempMail");
}

QString dataFolderPath()
{
    return makerFolderPath() + QStringLiteral("TessamondMapa/");
}

QString traceFolderPath()
{
    return dataFolderPath() + QStringLiteral("Traza");
}

bool ensureDataFolder()
{
    return QDir().mkpath(dataFolderPath());
}
