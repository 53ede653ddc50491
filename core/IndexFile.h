#pragma once

#include "core/DamagedFile.h"
#include "core/IndexRows.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Xml.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One index of the data folder ("STUDIES" or "PATIENTS") as held in memory: its rows, the written
// form of each row, the file as read, and the copy kept aside of a file that could not be read. Every
// change rewrites the whole file through the given save and is undone in memory when that throws, so
// that the rows in memory and the file never disagree.
template <typename Row>
class IndexFile {
public:
    // The rows of an index file, as readStudyTable and readPatientTable read them.
    using Read = void (*)(const QString&, IndexRows<Row>&, std::vector<QByteArray>&, QByteArray&);
    // One row's element.
    using Write = void (*)(XmlWriter&, const Row&);

    IndexFile() = default;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    const IndexRows<Row>& rows() const { return m_rows; }

    // Any error while reading an index leaves it empty: the program must start whatever the file holds.
    // The file stays as it is and is copied aside before the first rewrite. Answers false, with the
    // error's text in reason, when the file could not be read.
    bool load(const QString& path, Read read, std::string& reason)
    {
        return readIndexOrKeepIt(path, m_rows, m_xml, m_fileBytes, m_damaged, read, reason);
    }

    // Where the last rewrite kept the damaged file it replaced; empty when it kept none.
    const QString& damagedCopy() const { return m_damaged.lastCopy(); }

    // The rows of a rebuild, in place of all, while then() writes them; the rows as they were when it
    // throws.
    template <typename Then>
    void assign(std::vector<Row>&& rows, Then then)
    {
        IndexRows<Row> old;
        old.swap(m_rows);
        RowXml oldXml = std::exchange(m_xml, RowXml());
        m_rows.assign(std::move(rows));
        try {
            then();
        } catch (...) {
            m_rows.swap(old);
            m_xml = std::move(oldXml);
            throw;
        }
    }

    // Rewrites the whole file, keeping a damaged one aside first; a rewrite that fails leaves no copy.
    void save(const QString& path, const char* rootName, Write write)
    {
        const bool keeping = m_damaged.isPending();
        m_damaged.keepBeforeSave(path);
        try {
            saveFileAtomically(path, indexFileBytes(rootName, m_rows, m_xml, write));
        } catch (...) {
            if (keeping)
                m_damaged.takeBackCopy();
            throw;
        }
    }

    // Writes the whole file as `staged`, for a change that renames it over path when it commits (a
    // damaged path is kept aside first all the same).
    void stage(const QString& path, const QString& staged, const char* rootName, Write write)
    {
        m_damaged.keepBeforeSave(path);
        saveFileAtomically(staged, indexFileBytes(rootName, m_rows, m_xml, write));
    }

    template <typename Save>
    void append(const Row& row, Save save)
    {
        forgetReadRow(m_xml, row.id);
        appendRow(m_rows, row, save);
    }

    // Replaces the first row with the same id; the file is rewritten also when there is none, and
    // not when that row is the same already.
    template <typename Save>
    void replace(const Row& row, Save save)
    {
        if (const size_t position = m_rows.find(row.id);
            position != IndexRows<Row>::npos && m_rows.same(position, row))
            return;
        forgetReadRow(m_xml, row.id);
        replaceRow(m_rows, row, save);
    }

    // Puts row in place of the first row with its id, or after the last when there is none and
    // append is set, while then(whether the rows changed) writes them; the change is taken back when
    // it throws.
    template <typename Then>
    void put(const Row& row, bool append, Then then)
    {
        const size_t position = m_rows.find(row.id);
        if (position == IndexRows<Row>::npos ? !append : m_rows.same(position, row)) {
            then(false);
            return;
        }
        forgetReadRow(m_xml, row.id);
        if (position == IndexRows<Row>::npos)
            appendRow(m_rows, row, [&] { then(true); });
        else
            replaceRow(m_rows, row, [&] { then(true); });
    }

    // Removes the first row with the id, or every one when all; the file is rewritten also when there
    // is none.
    template <typename Save>
    void erase(int id, bool all, Save save)
    {
        forgetReadRow(m_xml, id);
        eraseRow(m_rows, id, all, save);
    }

    // A row added ahead of a save the caller makes, and taken back when that save or a later step
    // fails.
    void pushUnsaved(const Row& row)
    {
        forgetReadRow(m_xml, row.id);
        m_rows.push_back(row);
    }
    void popUnsaved() { m_rows.pop_back(); }
    // Rows added ahead of a save, taken back down to count rows.
    void popUnsavedTo(size_t count)
    {
        while (m_rows.size() > count)
            m_rows.pop_back();
    }

    // A walk over the rows in index order with the index's own cursor.
    bool first(Row& out) { return firstRow(m_rows, m_cursor, out); }
    bool next(Row& out) { return nextRow(m_rows, m_cursor, out); }

private:
    template <typename Save>
    static void appendRow(IndexRows<Row>& rows, const Row& row, Save save)
    {
        rows.push_back(row);
        try {
            save();
        } catch (...) {
            rows.pop_back();
            throw;
        }
    }

    template <typename Save>
    static void replaceRow(IndexRows<Row>& rows, const Row& row, Save save)
    {
        const size_t position = rows.find(row.id);
        if (position == IndexRows<Row>::npos) {
            save();
            return;
        }
        const Row old = rows[position];
        rows.replace(position, row);
        try {
            save();
        } catch (...) {
            rows.replace(position, old);
            throw;
        }
    }

    template <typename Save>
    static void eraseRow(IndexRows<Row>& rows, int id, bool all, Save save)
    {
        std::vector<std::pair<size_t, Row>> removed;
        size_t position = rows.find(id);
        while (position != IndexRows<Row>::npos) {
            removed.emplace_back(position, rows[position]);
            rows.erase(position);
            position = all ? rows.find(id) : IndexRows<Row>::npos;
        }
        try {
            save();
        } catch (...) {
            for (auto r = removed.rbegin(); r != removed.rend(); ++r)
                rows.insert(r->first, r->second);
            throw;
        }
    }

    static bool firstRow(const IndexRows<Row>& rows, int& cursor, Row& out)
    {
        if (rows.empty())
            return false;
        cursor = 0;
        rows.copyTo(0, out);
        return true;
    }

    static bool nextRow(const IndexRows<Row>& rows, int& cursor, Row& out)
    {
        if (++cursor >= static_cast<int>(rows.size()))
            return false;
        rows.copyTo(static_cast<size_t>(cursor), out);
        return true;
    }

    // A row's written form, with the row it was written from. A row read from the index file and not
    // touched since has no copy of itself here (its id was left out of the cache as soon as any row of
    // that id changed, came or went): copying every row at start-up cost as much as reading them.
    struct CachedRow {
        std::unique_ptr<const Row> row; // none: as read, unchanged since
        QByteArray xml;
    };
    using RowXml = std::unordered_map<int, CachedRow>;

    // Before any row of that id changes, comes or goes: its written form as read no longer stands.
    static void forgetReadRow(RowXml& cache, int id)
    {
        if (const auto c = cache.find(id); c != cache.end() && !c->second.row)
            cache.erase(c);
    }

    // The whole index file. A row whose written form is in the cache and that has not changed since is
    // not written again; the cache keeps only the rows of this index afterwards.
    static QByteArray indexFileBytes(const char* rootName, const IndexRows<Row>& rows, RowXml& cache, Write write)
    {
        RowXml used;
        used.reserve(rows.size());
        std::vector<QByteArray> pieces;
        pieces.reserve(rows.size());
        qsizetype size = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int id = rows.idAt(i);
            QByteArray xml;
            if (auto c = cache.find(id); c != cache.end() && (!c->second.row || rows.same(i, *c->second.row))) {
                xml = c->second.xml;
                used.insert(cache.extract(c));
            } else if (auto u = used.find(id); u != used.end() && u->second.row && rows.same(i, *u->second.row)) {
                xml = u->second.xml;
            } else {
                const Row row = rows[i];
                XmlWriter piece(1);
                piece.reserve(1024);
                write(piece, row);
                xml = piece.fragment();
                used.insert_or_assign(id, CachedRow{std::make_unique<const Row>(row), xml});
            }
            size += xml.size() + 3; // with its line end and indentation
            pieces.push_back(std::move(xml));
        }
        XmlWriter w;
        w.reserve(size + 100);
        w.startElement(QLatin1String(rootName));
        w.attribute(QStringLiteral("version"), QStringLiteral("1"));
        for (const QByteArray& xml : pieces)
            w.insertFragment(xml);
        cache = std::move(used);
        return w.toBytes();
    }

    // A row read by the fast reader is written back as it stood until it changes: its element reads
    // back as the same row, and the first rewrite after start-up then costs no more than any other.
    // An id found on more than one row is not cached: its rows are told apart by their contents only.
    static bool readIndexOrKeepIt(const QString& path, IndexRows<Row>& rows, RowXml& cache, QByteArray& fileBytes,
                                  DamagedFileKeeper& damaged, Read read, std::string& reason)
    {
        rows.clear();
        cache.clear();
        try {
            std::vector<QByteArray> rowXml;
            read(path, rows, rowXml, fileBytes);
            cache.reserve(rowXml.size());
            std::vector<int> repeated;
            for (size_t i = 0; i < rowXml.size(); ++i) {
                const int id = rows.idAt(i);
                if (rowXml[i].isNull() || !cache.try_emplace(id, CachedRow{nullptr, std::move(rowXml[i])}).second)
                    repeated.push_back(id);
            }
            for (const int id : repeated)
                cache.erase(id);
        } catch (const Exception& e) {
            rows.clear();
            cache.clear();
            damaged.markDamaged();
            reason = e.message();
            return false;
        }
        return true;
    }

    IndexRows<Row> m_rows;
    // The written form of each row, reused while the row does not change: an index of 10 000 rows is
    // then rewritten in a few milliseconds.
    RowXml m_xml;
    // The index file as read: the rows read from it are written back from these bytes.
    QByteArray m_fileBytes;
    // An index that failed to read is copied aside before it is first replaced.
    DamagedFileKeeper m_damaged;
    int m_cursor = 0;
};
