#include "core/IndexTableReader.h"

#include <cstring>
#include <string_view>

namespace {

// Thrown inside the reader for anything outside the shape it reads; the caller then uses the DOM.
struct NotHandled {};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Reader {
public:
    Reader(const QByteArray& bytes)
        : m_start(bytes.constData()), m_p(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
    }

    std::vector<IndexTableRow> read(const char* rowName, const std::vector<const char*>& fieldNames)
    {
        // Only the system's own declaration: without one, or with another encoding, the bytes would
        // not be Latin-1.
        expect("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        skipBlanks();
        std::string_view rootName;
        bool hasId = false;
        std::string id;
        std::vector<IndexTableRow> rows;
        if (!startTag(rootName, hasId, id)) {
            for (;;) {
                skipText(nullptr);
                if (peek("</")) {
                    endTag(rootName);
                    break;
                }
                std::string_view name;
                IndexTableRow row;
                row.begin = m_p - m_start;
                const bool empty = startTag(name, row.hasId, row.id);
                const bool isRow = name == rowName;
                if (isRow)
                    row.fields.assign(fieldNames.size(), std::string());
                if (!empty)
                    readRowContent(name, isRow ? &row : nullptr, fieldNames);
                if (isRow) {
                    row.end = m_p - m_start;
                    rows.push_back(std::move(row));
                }
            }
        }
        skipBlanks();
        if (m_p != m_end)
            throw NotHandled();
        return rows;
    }

private:
    // Children of a row: elements holding plain text only.
    void readRowContent(std::string_view rowName, IndexTableRow* row, const std::vector<const char*>& fieldNames)
    {
        std::vector<bool> seen(fieldNames.size(), false);
        for (;;) {
            skipText(nullptr);
            if (peek("</")) {
                endTag(rowName);
                return;
            }
            std::string_view name;
            std::string unusedId;
            bool unusedHasId = false;
            std::string value;
            if (!startTag(name, unusedHasId, unusedId)) {
                skipText(&value);
                if (!peek("</"))
                    throw NotHandled(); // deeper nesting
                endTag(name);
                // The DOM drops a text of blanks only; leave that rare case to it.
                bool blanksOnly = !value.empty();
                for (char c : value)
                    blanksOnly = blanksOnly && isBlank(c);
                if (blanksOnly)
                    throw NotHandled();
            }
            if (row == nullptr)
                continue;
            for (size_t i = 0; i < fieldNames.size(); ++i) {
                if (!seen[i] && name == fieldNames[i]) {
                    seen[i] = true;
                    row->fields[i] = std::move(value);
                    break;
                }
            }
        }
    }

    bool peek(const char* text) const
    {
        const size_t n = std::strlen(text);
        return static_cast<size_t>(m_end - m_p) >= n && std::memcmp(m_p, text, n) == 0;
    }

    void expect(const char* text)
    {
        if (!peek(text))
            throw NotHandled();
        m_p += std::strlen(text);
    }

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    // Names are only looked at, never kept: no copy.
    std::string_view name()
    {
        if (m_p >= m_end || !isNameStart(*m_p))
            throw NotHandled();
        const char* begin = m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        return std::string_view(begin, static_cast<size_t>(m_p - begin));
    }

    // "<name attr="value" ...>" or ".../>"; answers whether the element is empty.
    bool startTag(std::string_view& tagName, bool& hasId, std::string& id)
    {
        expect("<");
        tagName = name();
        std::vector<std::string_view> attributeNames;
        for (;;) {
            const char* before = m_p;
            skipBlanks();
            if (peek("/>")) {
                m_p += 2;
                return true;
            }
            if (peek(">")) {
                ++m_p;
                return false;
            }
            if (m_p == before)
                throw NotHandled(); // attributes must be separated by blanks
            const std::string_view attributeName = name();
            for (const std::string_view other : attributeNames)
                if (other == attributeName)
                    throw NotHandled();
            skipBlanks();
            expect("=");
            skipBlanks();
            std::string value;
            attributeValue(value);
            if (attributeName == "id") {
                hasId = true;
                id = std::move(value);
            }
            attributeNames.push_back(attributeName);
        }
    }

    void endTag(std::string_view tagName)
    {
        expect("</");
        if (static_cast<size_t>(m_end - m_p) < tagName.size() || std::memcmp(m_p, tagName.data(), tagName.size()) != 0)
            throw NotHandled();
        m_p += tagName.size();
        if (m_p < m_end && isNameChar(*m_p))
            throw NotHandled();
        skipBlanks();
        expect(">");
    }

    void attributeValue(std::string& value)
    {
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            throw NotHandled();
        const char quote = *m_p++;
        for (;;) {
            if (m_p >= m_end)
                throw NotHandled();
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                return;
            }
            if (c == '<')
                throw NotHandled();
            if (c == '&') {
                reference(value);
                continue;
            }
            ++m_p;
            // Line ends count as one, and every blank becomes a space, as XML normalises attributes.
            if (c == '\r' && m_p < m_end && *m_p == '\n')
                ++m_p;
            if (isBlank(c))
                value += ' ';
            else if (static_cast<unsigned char>(c) < 0x20)
                throw NotHandled();
            else
                value += c;
        }
    }

    // Text up to the next "<"; kept in value when asked.
    void skipText(std::string* value)
    {
        std::string scratch;
        std::string& out = value ? *value : scratch;
        for (;;) {
            // The run of ordinary characters, copied in one go.
            const char* run = m_p;
            while (m_p < m_end && isOrdinary(*m_p))
                ++m_p;
            if (value)
                out.append(run, m_p);
            if (m_p >= m_end)
                throw NotHandled();
            const char c = *m_p;
            if (c == '<')
                return;
            if (c == '&') {
                reference(out);
            } else if (c == ']') {
                if (peek("]]>"))
                    throw NotHandled();
                ++m_p;
                out += c;
            } else if (c == '\r') {
                // CR LF and a lone CR both read as LF.
                ++m_p;
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                out += '\n';
            } else {
                throw NotHandled(); // a control character
            }
            if (!value)
                out.clear();
        }
    }

    static bool isOrdinary(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return (u >= 0x20 && c != '<' && c != '&' && c != ']') || c == '\n' || c == '\t';
    }

    void reference(std::string& value)
    {
        static const struct {
            const char* text;
            char c;
        } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& entity : named) {
            if (peek(entity.text)) {
                m_p += std::strlen(entity.text);
                value += entity.c;
                return;
            }
        }
        expect("&#");
        const bool hex = m_p < m_end && *m_p == 'x';
        if (hex)
            ++m_p;
        unsigned long code = 0;
        int digits = 0;
        for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits) {
            const char c = *m_p;
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                throw NotHandled();
            code = code * (hex ? 16 : 10) + digit;
            if (code > 0x10FFFF)
                throw NotHandled();
        }
        expect(";");
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
            || (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (digits == 0 || !allowed)
            throw NotHandled();
        value += code <= 0xFF ? static_cast<char>(code) : '?';
    }

    const char* m_start;
    const char* m_p;
    const char* m_end;
};

} // namespace

std::optional<std::vector<IndexTableRow>> readIndexTable(const QByteArray& bytes, const char* rowName,
                                                         const std::vector<const char*>& fieldNames)
{
    try {
        return Reader(bytes).read(rowName, fieldNames);
    } catch (const NotHandled&) {
        return std::nullopt;
    }
}
