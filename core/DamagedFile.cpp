#include "core/DamagedFile.h"

#include "platform/core/SaveFile.h"

#include <QFileInfo>

void DamagedFileKeeper::keepBeforeSave(const QString& path)
{
    if (!m_pending)
        return;
    // The file may have gone meanwhile: then there is nothing left to keep.
    if (QFileInfo::exists(path))
        saveFileAtomically(path + QStringLiteral(".damaged"), readWholeFile(path));
    m_pending = false;
}
