#pragma once

#include <QString>

// A data file that could not be read loads as an empty store; the next save would replace it and
// lose whatever could still be recovered from it. This keeps a copy, made just before that first
// save: "<file>.damaged", or "<file>.damaged.1", ".2", ... when earlier copies are there, each of
// which may hold what the others lack.
class DamagedFileKeeper {
public:
    void markDamaged() { m_pending = true; }
    bool isPending() const { return m_pending; }

    // Call before a save replaces path. Throws EFOpenError or EFCreateError when the copy cannot be
    // made; the save must not go on then.
    void keepBeforeSave(const QString& path);
    // The copy the last keepBeforeSave made; empty when none.
    const QString& lastCopy() const { return m_lastCopy; }
    // The save after keepBeforeSave failed, the file is still there: its copy goes, to be made again
    // before the next save.
    void takeBackCopy();

private:
    bool m_pending = false;
    QString m_lastCopy;
};
