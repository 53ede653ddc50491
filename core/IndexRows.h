#pragma once

#include "core/MAPADatabase.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which members of an index row are packed: its numbers and its texts, in a fixed order. Every member
// of the row must be here, or it is lost silently; the index-row test names each member and fails for
// one left out.
template <typename Row>
struct IndexRowLayout;

template <>
struct IndexRowLayout<TMAPADatabase::StudyData> {
    using Row = TMAPADatabase::StudyData;
    static constexpr int Row::*numbers[] = {&Row::id, &Row::patientId, &Row::status};
    static constexpr std::string Row::*texts[] = {
        &Row::studyDateTime,   &Row::recordingDateTime, &Row::sleepTime,       &Row::sleepFrec,
        &Row::wakeupTime,      &Row::wakeupFrec,        &Row::specialTimeInit, &Row::specialTimeEnd,
        &Row::specialFrec,     &Row::asleepPD,          &Row::asleepPS,        &Row::awakePD,
        &Row::awakePS,         &Row::patientAge,        &Row::patientWeight,   &Row::patientHeight,
        &Row::institutionName, &Row::doctorName,        &Row::referringDoctorName,
        &Row::treatment,       &Row::indication,        &Row::comments,        &Row::conclusions,
        &Row::buttonEnabled,   &Row::displayEnabled};
};

template <>
struct IndexRowLayout<TMAPADatabase::PatientData> {
    using Row = TMAPADatabase::PatientData;
    static constexpr int Row::*numbers[] = {&Row::id};
    static constexpr std::string Row::*texts[] = {&Row::name,       &Row::surname,        &Row::gender,
                                                  &Row::birthDate,  &Row::personID,       &Row::hospitalID,
                                                  &Row::socialSecurity, &Row::address,    &Row::city,
                                                  &Row::state,      &Row::phoneNumber};
};

// The rows of an index in index order, each packed into one block: a record of tens of text members
// costs about a kilobyte even when they are short or empty, more than the row takes in its file.
// Rows are handed out as copies. The first row of each id is found without a walk over the rows.
template <typename Row>
class IndexRows {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    IndexRows() = default;
    IndexRows(const IndexRows&) = delete;
    IndexRows& operator=(const IndexRows&) = delete;

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    int idAt(size_t i) const { return m_rows[i].numbers[0]; }

    Row operator[](size_t i) const
    {
        Row row;
        copyTo(i, row);
        return row;
    }

    // Row i into out, whose texts keep their room: a walk over the rows allocates nothing per row.
    void copyTo(size_t i, Row& out) const
    {
        const Packed& packed = m_rows[i];
        for (size_t n = 0; n < NumberCount; ++n)
            out.*Layout::numbers[n] = packed.numbers[n];
        for (size_t t = 0; t < TextCount; ++t) {
            const std::string_view text = packed.text(t);
            (out.*Layout::texts[t]).assign(text.data(), text.size());
        }
    }

    // Whether row i holds exactly row.
    bool same(size_t i, const Row& row) const
    {
        const Packed& packed = m_rows[i];
        for (size_t n = 0; n < NumberCount; ++n)
            if (packed.numbers[n] != row.*Layout::numbers[n])
                return false;
        for (size_t t = 0; t < TextCount; ++t)
            if (packed.text(t) != row.*Layout::texts[t])
                return false;
        return true;
    }

    // The first row with that id; npos when none.
    size_t find(int id) const
    {
        const auto found = m_firstById.find(id);
        return found == m_firstById.end() ? npos : found->second;
    }

    // The highest id, leaving out rows of the id ignored; 0 when none.
    int highestIdBeside(int ignored) const
    {
        int highest = 0;
        for (const auto& [id, position] : m_firstById)
            if (id != ignored && id > highest)
                highest = id;
        return highest;
    }

    void clear()
    {
        m_rows.clear();
        m_firstById.clear();
    }

    void swap(IndexRows& other) noexcept
    {
        m_rows.swap(other.m_rows);
        m_firstById.swap(other.m_firstById);
    }

    void assign(std::vector<Row>&& rows)
    {
        std::vector<Packed> packed;
        packed.reserve(rows.size());
        for (Row& row : rows) {
            packed.push_back(pack(row));
            row = Row(); // what is packed is let go at once: both forms of every row never coexist
        }
        m_rows = std::move(packed);
        reindex();
    }

    void push_back(const Row& row)
    {
        m_rows.push_back(pack(row));
        m_firstById.try_emplace(row.id, m_rows.size() - 1);
    }

    void pop_back()
    {
        const int id = idAt(m_rows.size() - 1);
        if (const auto found = m_firstById.find(id); found != m_firstById.end() && found->second == m_rows.size() - 1)
            m_firstById.erase(found);
        m_rows.pop_back();
    }

    void replace(size_t i, const Row& row)
    {
        const bool sameId = idAt(i) == row.id;
        m_rows[i] = pack(row);
        if (!sameId)
            reindex();
    }

    void erase(size_t i)
    {
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        reindex();
    }

    void insert(size_t i, const Row& row)
    {
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), pack(row));
        reindex();
    }

private:
    using Layout = IndexRowLayout<Row>;
    static constexpr size_t NumberCount = std::size(Layout::numbers);
    static constexpr size_t TextCount = std::size(Layout::texts);

    // The numbers, then one block: where each text ends, then the texts one after another.
    struct Packed {
        int numbers[3] = {};
        std::unique_ptr<char[]> block;

        std::string_view text(size_t t) const
        {
            std::uint32_t begin = 0;
            std::uint32_t end = 0;
            if (t > 0)
                std::memcpy(&begin, block.get() + (t - 1) * sizeof begin, sizeof begin);
            std::memcpy(&end, block.get() + t * sizeof end, sizeof end);
            return std::string_view(block.get() + TextCount * sizeof end + begin, end - begin);
        }
    };
    static_assert(NumberCount <= 3);

    static Packed pack(const Row& row)
    {
        Packed packed;
        for (size_t n = 0; n < NumberCount; ++n)
            packed.numbers[n] = row.*Layout::numbers[n];
        std::uint32_t ends[TextCount];
        std::uint32_t size = 0;
        for (size_t t = 0; t < TextCount; ++t) {
            size += static_cast<std::uint32_t>((row.*Layout::texts[t]).size());
            ends[t] = size;
        }
        packed.block = std::make_unique_for_overwrite<char[]>(sizeof ends + size);
        std::memcpy(packed.block.get(), ends, sizeof ends);
        char* out = packed.block.get() + sizeof ends;
        for (size_t t = 0; t < TextCount; ++t) {
            const std::string& text = row.*Layout::texts[t];
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        }
        return packed;
    }

    void reindex()
    {
        m_firstById.clear();
        m_firstById.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_firstById.try_emplace(idAt(i), i);
    }

    std::vector<Packed> m_rows;
    std::unordered_map<int, size_t> m_firstById;
};
