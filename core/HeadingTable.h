#pragma once

#include "core/DamagedFile.h"

#include <QString>

#include <vector>

// One report heading. Texts are kept exactly as typed (not trimmed).
struct HeadingData {
    QString name;        // the institution
    QString department;
    QString logo;        // path of the logo picture
    QString sign;        // path of the signature picture
    QString printSign;   // "1": the signature is printed
    QString data0;       // two free lines
    QString data1;
    QString selected;    // "true" for the default heading, "false" for the others

    bool operator==(const HeadingData&) const = default;
};

// The report headings and their file "HEADINGS" in the data folder: root "headingTable"
// version="1", one "heading" per entry in order, children name, department, logo, data0, data1,
// sign, printSign, selected.
class HeadingTable {
public:
    explicit HeadingTable(const QString& dataFolder);

    const QString& fileName() const { return m_fileName; }

    // Edited in place by the headings dialog, which then has it saved. Loaded at the first call, so
    // that the file is read, or made, only once something needs the headings.
    std::vector<HeadingData>& getHeadings();

    // Reads the file, first creating it with no heading when it is missing. Never throws: a file
    // that cannot be created or read leaves no heading, and an unreadable one is kept as
    // "HEADINGS.damaged" before the first save replaces it.
    void loadHeadingTable();
    // Rewrites the whole file atomically from getHeadings(); throws EFCreateError and leaves the old
    // file on failure.
    void saveHeadingTable();
    // Writes the file holding the root only.
    void createHeadingFile();

private:
    void write(const std::vector<HeadingData>& headings);

    QString m_fileName;
    std::vector<HeadingData> m_headings;
    bool m_loaded = false;
    DamagedFileKeeper m_damaged;
};
