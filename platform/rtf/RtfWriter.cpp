/*
 * Turns a QTextDocument into an RTF byte string in two passes over its blocks. The first pass only
 * calls propsOf on every non-empty fragment, or on the block format of an empty paragraph, so that
 * fonts_ and colors_ fill in the order the text uses them, and notes whether any bullet list needs
 * the symbol font. The second pass writes the body: the paragraph properties when they differ from
 * the paragraph before, the list marker, then each run through switchTo, which writes only the
 * changed character properties, and text, which escapes the characters. The header with the font
 * and colour tables is put around the body last.
 */
#include "platform/rtf/RtfWriter.h"

#include "platform/rtf/RtfCommon.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace zuvo::rtf;

// Character formatting of one run, as table indices and RTF values; current_ holds the last one
// written, and comparing with it decides which control words switchTo emits.
struct RunProps {
    int font = 0;
    // propsOf always sets a value from 1 to 3276, so the first run written always emits \fs.
    int halfPoints = -1; // -1: not written yet
    bool bold = false, italic = false, underline = false, strike = false;
    // 0 means automatic for both; any other value is a colorIndex result, so 1 or more.
    int color = 0, highlight = 0;
};

// run appends to body_ and to the tables without ever clearing them, so each Writer serves a
// single call.
class Writer {
public:
    explicit Writer(const QTextDocument& document) : doc_(document) {}
    QByteArray run();

private:
    RunProps propsOf(const QTextCharFormat& format);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    QString familyOf(const QTextCharFormat& format) const;
    void word(const char* name);
    void word(const char* name, int value);
    void toggle(bool on, const char* name, const char* off);
    void switchTo(const RunProps& props);
    void text(const QString& text);
    QByteArray paragraphProps(const QTextBlock& block);
    void listText(const QTextBlock& block);

    const QTextDocument& doc_;
    QByteArray body_;
    // True right after a control word whose end a following letter, digit, blank or hyphen would
    // extend; text() then puts a space in between.
    bool needDelimiter_ = false;
    QStringList fonts_;
    std::vector<QRgb> colors_;
    // Index of the Symbol entry appended to fonts_, or -1 when no paragraph is in a bullet list.
    int symbolFont_ = -1;
    RunProps current_;
};

// Falls from the family list to the single family property to the document's default font, so an
// empty first entry moves on to the next source.
QString Writer::familyOf(const QTextCharFormat& format) const
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    if (!format.stringProperty(QTextFormat::FontFamily).isEmpty())
        return format.stringProperty(QTextFormat::FontFamily);
    return doc_.defaultFont().family();
}

// The same family always maps to the index it first received and a new one takes the next number,
// so the order of the first pass fixes the table.
int Writer::fontIndex(const QString& family)
{
    const qsizetype at = fonts_.indexOf(family);
    if (at >= 0)
        return static_cast<int>(at);
    fonts_.append(family);
    return static_cast<int>(fonts_.size() - 1);
}

// Colour 0 of the table is "automatic": entries are numbered from 1.
int Writer::colorIndex(const QColor& color)
{
    // Alpha is masked off, so colours that differ only in transparency share one entry. Example:
    // with red already at index 1, a first use of blue is appended and returns 2.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i] == rgb)
            return static_cast<int>(i + 1);
    colors_.push_back(rgb);
    return static_cast<int>(colors_.size());
}

RunProps Writer::propsOf(const QTextCharFormat& format)
{
    RunProps props;
    props.font = fontIndex(familyOf(format));
    // The size falls back from point size to pixel size (0.75 pt per pixel, so 16 px gives 12 pt)
    // to the document's default font, and to 12 pt when none of these is positive.
    double points = 12;
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        points = format.fontPointSize();
    else if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    else if (doc_.defaultFont().pointSizeF() > 0)
        points = doc_.defaultFont().pointSizeF();
    // RTF counts half-points: 10.5 pt gives 21. The clamp keeps \fs within 1 to 3276 for any size.
    props.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 1, 3276);
    // Any weight from DemiBold up counts as bold, since RTF has only \b on or off.
    props.bold = format.fontWeight() >= QFont::DemiBold;
    props.italic = format.fontItalic();
    props.underline = format.fontUnderline();
    props.strike = format.fontStrikeOut();
    // Without the property, or with a NoBrush style, the colour stays 0 (automatic); otherwise it
    // takes or reuses a table entry.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        props.color = colorIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        props.highlight = colorIndex(format.background().color());
    return props;
}

// Every control word sets needDelimiter_, since text that follows could run into its name.
void Writer::word(const char* name)
{
    body_ += '\\';
    body_ += name;
    needDelimiter_ = true;
}

// The number is appended directly as the parameter; needDelimiter_ stays set, because a following
// digit would lengthen the number.
void Writer::word(const char* name, int value)
{
    word(name);
    body_ += QByteArray::number(value);
}

void Writer::toggle(bool on, const char* name, const char* off)
{
    if (on)
        word(name);
    else
        word(off);
}

// Only what changes from the previous run is written.
void Writer::switchTo(const RunProps& props)
{
    // Example: going from 12 pt plain to 12 pt bold in the same font writes only \b; going back
    // writes \b0.
    if (props.font != current_.font)
        word("f", props.font);
    if (props.halfPoints != current_.halfPoints)
        word("fs", props.halfPoints);
    if (props.bold != current_.bold)
        toggle(props.bold, "b", "b0");
    if (props.italic != current_.italic)
        toggle(props.italic, "i", "i0");
    if (props.underline != current_.underline)
        toggle(props.underline, "ul", "ulnone");
    if (props.strike != current_.strike)
        toggle(props.strike, "strike", "strike0");
    if (props.color != current_.color)
        word("cf", props.color);
    if (props.highlight != current_.highlight)
        word("highlight", props.highlight);
    // current_ becomes the new run even where nothing was written, so the next comparison is
    // against what a reader now holds.
    current_ = props;
}

void Writer::text(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control symbols end by themselves, so nothing after them needs a delimiter.
        if (u == u'\\' || u == u'{' || u == u'}') {
            body_ += '\\';
            body_ += static_cast<char>(u);
            needDelimiter_ = false;
        } else if (u == u'\t') {
            word("tab");
        } else if (u == QChar::LineSeparator) {
            word("line");
        } else if (u >= 0x20 && u < 0x7F) {
            // A blank, letter, digit or "-" right after a control word would be read as part of it.
            if (needDelimiter_ && (u == u' ' || u == u'-' || (u < 0x80 && std::isalnum(static_cast<int>(u)))))
                body_ += ' ';
            // Example: after \b, the text "1 x" gives "\b 1 x"; without the space a reader would
            // take \b1.
            body_ += static_cast<char>(u);
            needDelimiter_ = false;
        } else if (u >= 0xA0 && u <= 0xFF) {
            body_ += "\\'";
            body_ += QByteArray::number(u, 16).rightJustified(2, '0');
            needDelimiter_ = false;
        } else if (u < 0x20 || u == 0x7F || u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1) {
            // Control characters, pictures and frame marks have no text to write.
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for readers without Unicode.
            word("u", static_cast<int16_t>(u));
            body_ += '?';
            needDelimiter_ = false;
        }
    }
}

// run compares this string byte for byte with the previous block's, so paragraphs with equal
// properties share one \pard.
QByteArray Writer::paragraphProps(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    QByteArray props;
    // Zero values are left out, since zero is what \pard resets to.
    const auto add = [&props](const char* name, int value) {
        if (value != 0)
            props += '\\' + QByteArray(name) + QByteArray::number(value);
    };
    int left = pixelsToTwips(format.leftMargin());
    int first = pixelsToTwips(format.textIndent());
    if (const QTextList* list = block.textList()) {
        const QTextListFormat listFormat = list->format();
        // Qt numbers list indents from 1 and \ilvl counts from 0, so indent 1 gives level 0 and
        // lower indents also give 0.
        const int level = std::max(0, listFormat.indent() - 1);
        // The list's indent replaces the block margins read just above.
        const ListIndent indent = listIndentToRtf(level, left, first);
        left = indent.left;
        first = indent.first;
        QByteArray pn = "{\\*\\pn";
        if (listFormat.style() == QTextListFormat::ListDisc || listFormat.style() == QTextListFormat::ListCircle
            || listFormat.style() == QTextListFormat::ListSquare) {
            // Every bullet style is written with the symbol font and the same marker byte that
            // listText writes.
            pn += "\\pnlvlblt\\pnf" + QByteArray::number(symbolFont_) + "\\pnindent0{\\pntxtb\\'b7}}";
        } else {
            // Numbered lists always start at 1; the style picks letters or roman numerals, and any
            // other style gives decimal.
            pn += "\\pnlvlbody\\pnindent0\\pnstart1";
            switch (listFormat.style()) {
            case QTextListFormat::ListLowerAlpha: pn += "\\pnlcltr"; break;
            case QTextListFormat::ListUpperAlpha: pn += "\\pnucltr"; break;
            case QTextListFormat::ListLowerRoman: pn += "\\pnlcrm"; break;
            case QTextListFormat::ListUpperRoman: pn += "\\pnucrm"; break;
            default: pn += "\\pndec"; break;
            }
            // Prefix and suffix are written as the writer writes text: plain ASCII.
            const auto escaped = [](const QString& s) {
                QByteArray out;
                for (const QChar c : s)
                    if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\' && c != u'{' && c != u'}')
                        out += static_cast<char>(c.unicode());
                return out;
            };
            if (!listFormat.numberPrefix().isEmpty())
                pn += "{\\pntxtb " + escaped(listFormat.numberPrefix()) + "}";
            // Qt shows "." when the list has no suffix of its own.
            const QString suffix = listFormat.hasProperty(QTextFormat::ListNumberSuffix) ? listFormat.numberSuffix()
                                                                                        : QStringLiteral(".");
            pn += "{\\pntxta " + escaped(suffix) + "}}";
        }
        props += pn;
        // \ilvl appears only for nested lists, since add skips level 0.
        add("ilvl", level);
    }
    // Left alignment is the default and writes nothing.
    switch (format.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: props += "\\qc"; break;
    case Qt::AlignRight: props += "\\qr"; break;
    case Qt::AlignJustify: props += "\\qj"; break;
    default: break;
    }
    add("li", left);
    add("ri", pixelsToTwips(format.rightMargin()));
    add("fi", first);
    add("sb", pixelsToTwips(format.topMargin()));
    add("sa", pixelsToTwips(format.bottomMargin()));
    return props;
}

// The bullet or number as readers without list support show it; this reader skips it.
void Writer::listText(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return;
    const QTextListFormat::Style style = list->format().style();
    if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle || style == QTextListFormat::ListSquare) {
        body_ += "{\\pntext\\f" + QByteArray::number(symbolFont_) + "\\'b7\\tab}";
    } else {
        // The number Qt shows for this item, such as "2." for the second, written in the run's
        // current font.
        QString marker = list->itemText(block);
        body_ += "{\\pntext\\f" + QByteArray::number(current_.font);
        // Set by hand because \f and its number were appended without word().
        needDelimiter_ = true;
        text(marker);
        body_ += "\\tab}";
    }
    // The closing brace ends the group, so text after it needs no delimiter.
    needDelimiter_ = false;
}

QByteArray Writer::run()
{
    // Fonts and colours numbered in order of use: the first font used is the default font \f0.
    bool bullets = false;
    for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
        bool hasText = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid() && !it.fragment().text().isEmpty()) {
                // The result is discarded; only the table entries it creates count.
                propsOf(it.fragment().charFormat());
                hasText = true;
            }
        }
        // An empty paragraph still registers its block format's font and colours, as the second
        // pass writes them for it.
        if (!hasText)
            propsOf(block.charFormat());
        if (const QTextList* list = block.textList()) {
            const auto style = list->format().style();
            bullets = bullets || style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                      || style == QTextListFormat::ListSquare;
        }
    }

    if (bullets) {
        // Symbol is appended after every text font, so it never becomes \f0.
        symbolFont_ = static_cast<int>(fonts_.size());
        fonts_.append(QStringLiteral("Symbol"));
    }

    QByteArray previousProps;
    // Matches \deff0 in the header, so a first run in font 0 writes no \f.
    current_.font = 0; // \deff0
    for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
        const QByteArray props = paragraphProps(block);
        if (props != previousProps) {
            word("pard");
            body_ += props;
            // After \pard or a number a letter would run on, while the closing brace of a \pn
            // group ends it; empty props still need the delimiter after \pard.
            needDelimiter_ = !props.endsWith('}');
            previousProps = props;
        }
        listText(block);
        bool wroteText = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            switchTo(propsOf(fragment.charFormat()));
            text(fragment.text());
            wroteText = true;
        }
        // An empty paragraph still switches to its block's character format, so its \par carries
        // that font and size.
        if (!wroteText)
            switchTo(propsOf(block.charFormat()));
        // Every paragraph, the last one too, ends with \par; RTF readers ignore bare line breaks,
        // so the newline adds no content.
        word("par");
        body_ += '\n';
        needDelimiter_ = false;
    }

    // The header is built after the body although it comes first in the output.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
        // Charset 2 marks the symbol font; all others are declared with charset 0.
        out += "{\\f" + QByteArray::number(i) + (i == symbolFont_ ? "\\fnil\\fcharset2 " : "\\fnil\\fcharset0 ");
        for (const QChar c : fonts_[i]) {
            const char16_t u = c.unicode();
            // ';' ends a font table entry, so it is dropped from names along with the RTF specials
            // and control characters.
            if (u >= 0x20 && u < 0x7F && u != u'\\' && u != u'{' && u != u'}' && u != u';')
                out += static_cast<char>(u);
            else if (u >= 0xA0 && u <= 0xFF)
                out += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
            else if (u > 0xFF)
                out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + "?";
        }
        out += ";}";
    }
    out += '}';
    if (!colors_.empty()) {
        // The leading ";" is the empty entry 0, the automatic colour, which lines the table up
        // with colorIndex's numbering from 1.
        out += "{\\colortbl ;";
        for (const QRgb rgb : colors_)
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue"
                   + QByteArray::number(qBlue(rgb)) + ';';
        out += '}';
    }
    out += '\n';
    out += body_;
    out += '}';
    return out;
}

} // namespace

QByteArray writeRtf(const QTextDocument& document)
{
    // A fresh Writer per call, so the tables of one document never reach another.
    return Writer(document).run();
}

std::string writeRtfString(const QTextDocument& document)
{
    // Copies the bytes as they are; the output is all ASCII, so any single-byte code page reads it
    // the same.
    return writeRtf(document).toStdString();
}
