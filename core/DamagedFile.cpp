/*
 * keepBeforeSave copies the file once per marking and then clears the mark; takeBackCopy deletes
 * that copy and sets the mark again, so the next save makes the copy anew.
 */
#include "core/DamagedFile.h"

#include "platform/core/SaveFile.h"

#include <QFile>
#include <QFileInfo>

void DamagedFileKeeper::keepBeforeSave(const QString& path)
{
    if (!m_pending)
        return;
    // The file may have gone meanwhile: then there is nothing left to keep.
    if (QFileInfo::exists(path)) {
        QString copy = path + QStringLiteral(".damaged");
        // With "x.damaged" and "x.damaged.1" already present, the loop stops at "x.damaged.2".
        for (int n = 1; QFileInfo::exists(copy); ++n)
            copy = path + QStringLiteral(".damaged.%1").arg(n);
        saveFileAtomically(copy, readWholeFile(path));
        m_lastCopy = copy;
    }
    // A throw from the copy skips this line, so the mark stays for the next save.
    m_pending = false;
}

void DamagedFileKeeper::takeBackCopy()
{
    if (!m_lastCopy.isEmpty())
        QFile::remove(m_lastCopy);
    m_lastCopy.clear();
    m_pending = true;
}
