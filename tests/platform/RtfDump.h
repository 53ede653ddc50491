#pragma once

// A one-line-per-paragraph picture of a text document with the formatting RTF carries, for comparing
// documents in tests:  P =c *disc0#1 li=360: @Arial/10 "text"/bi #ff0000 ^#0000ff
//   =c/=r/=j alignment; *style level and #item or [number as shown] for lists; li ri fi sb sa in twips; @family/points
//   when they change from the previous run; /b i u s styles; # colour; ^ highlight. A line break shows
//   as "⏎".

#include "platform/rtf/RtfCommon.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace zuvo::test {

inline QString rtfDumpFamily(const QTextDocument& doc, const QTextCharFormat& format)
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        return families.first();
    if (format.hasProperty(QTextFormat::FontFamily))
        return format.stringProperty(QTextFormat::FontFamily);
    return doc.defaultFont().family();
}

inline double rtfDumpPoints(const QTextDocument& doc, const QTextCharFormat& format)
{
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : doc.defaultFont().pointSizeF();
}

inline QString dumpDocument(const QTextDocument& doc)
{
    using zuvo::rtf::pixelsToTwips;
    QStringList lines;
    QString lastFont;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        QString line = "P";
        switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: line += " =c"; break;
        case Qt::AlignRight: line += " =r"; break;
        case Qt::AlignJustify: line += " =j"; break;
        default: break;
        }
        if (const QTextList* list = block.textList()) {
            const QTextListFormat lf = list->format();
            static const QMap<int, QString> names = {
                {QTextListFormat::ListDisc, "disc"}, {QTextListFormat::ListDecimal, "dec"},
                {QTextListFormat::ListLowerAlpha, "lalpha"}, {QTextListFormat::ListUpperAlpha, "ualpha"},
                {QTextListFormat::ListLowerRoman, "lroman"}, {QTextListFormat::ListUpperRoman, "uroman"}};
            line += " *" + names.value(lf.style(), "other") + QString::number(lf.indent() - 1);
            if (lf.style() == QTextListFormat::ListDisc)
                line += "#" + QString::number(list->itemNumber(block) + 1);
            else
                line += "[" + list->itemText(block) + "]";
        }
        const auto margin = [&line](const char* name, double px) {
            if (const int tw = pixelsToTwips(px))
                line += QString(" %1=%2").arg(name).arg(tw);
        };
        margin("li", bf.leftMargin());
        margin("ri", bf.rightMargin());
        margin("fi", bf.textIndent());
        margin("sb", bf.topMargin());
        margin("sa", bf.bottomMargin());
        line += ":";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat cf = fragment.charFormat();
            const QString font = rtfDumpFamily(doc, cf) + "/" + QString::number(rtfDumpPoints(doc, cf));
            if (font != lastFont)
                line += " @" + font;
            lastFont = font;
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QString::fromUtf8("⏎"));
            line += " \"" + text + "\"";
            QString styles;
            if (cf.fontWeight() >= QFont::DemiBold) styles += "b";
            if (cf.fontItalic()) styles += "i";
            if (cf.fontUnderline()) styles += "u";
            if (cf.fontStrikeOut()) styles += "s";
            if (!styles.isEmpty())
                line += "/" + styles;
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                line += " " + cf.foreground().color().name();
            if (cf.hasProperty(QTextFormat::BackgroundBrush))
                line += " ^" + cf.background().color().name();
        }
        lines << line;
    }
    return lines.join("\n");
}

} // namespace zuvo::test
