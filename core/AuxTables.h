#pragma once

#include "core/DamagedFile.h"

#include <QString>
#include <QStringList>

#include <array>

// The six auxiliary word lists offered by the study-data dialog (unsorted, duplicates allowed) and
// their file "AUXTABLES" in the data folder: root "AuxiliarTables" version="1" with one table
// element per list, in the order of AuxTables::List, each holding one item element per entry.
class AuxTables {
public:
    enum List { Plans, Doctors, Refers, Treatment, Medication, Comments, ListCount };

    explicit AuxTables(const QString& dataFolder);

    const QString& fileName() const { return m_fileName; }

    // Each list is edited in place and then saved.
    QStringList* getPlansTable() { return &m_lists[Plans]; }
    QStringList* getDoctorsTable() { return &m_lists[Doctors]; }
    QStringList* getRefersTable() { return &m_lists[Refers]; }
    QStringList* getTreatmentTable() { return &m_lists[Treatment]; }
    QStringList* getMedicationTable() { return &m_lists[Medication]; }
    QStringList* getCommentsTable() { return &m_lists[Comments]; }

    // Fills the lists from the file; a missing file leaves them empty and is not created. Never
    // throws: an unreadable file leaves every list empty and is kept as "AUXTABLES.damaged" before
    // the first save replaces it.
    void loadAuxTables();
    // Rewrites the whole file from all six lists atomically; throws EFCreateError and leaves the old
    // file on failure.
    void saveAuxTables();

private:
    QString m_fileName;
    std::array<QStringList, ListCount> m_lists;
    DamagedFileKeeper m_damaged;
};
