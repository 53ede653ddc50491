#include "platform/report/PreparedReport.h"

#include "platform/report/ReportUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

void PreparedReport::addPage(PreparedPage page)
{
    page.squeeze();
    m_pages.push_back(std::make_shared<const PreparedPage>(std::move(page)));
}

namespace {

QString mm(double units)
{
    return QString::number(report_units::toMm(units), 'f', 1);
}

QString quoted(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The text of the rich-text lines that lie inside the slice.
QString sliceText(const PreparedRichText& rich, double height)
{
    constexpr double eps = 0.01;
    QStringList lines;
    const QTextDocument& document = *rich.document;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const double blockTop = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = blockTop + line.y();
            if (top >= rich.top - eps && top + line.height() <= rich.top + height + eps)
                lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

struct ContentDump {
    const PreparedItem& item;
    QString operator()(const PreparedText& text) const
    {
        QStringList lines;
        for (const PreparedTextLine& line : text.lines)
            lines << line.text;
        return QStringLiteral("text %1 %2 %3pt%4").arg(quoted(lines.join(QLatin1Char('\n'))),
                                                        text.font.family())
            .arg(text.font.pointSizeF())
            .arg(text.font.bold() ? QStringLiteral(" bold") : QString());
    }
    QString operator()(const PreparedRichText& rich) const
    {
        return QStringLiteral("rich from %1 %2").arg(mm(rich.top), quoted(sliceText(rich, item.rect.height())));
    }
    QString operator()(const PreparedPicture& picture) const
    {
        return QStringLiteral("picture %1x%2 at %3,%4 %5x%6")
            .arg(picture.image.width())
            .arg(picture.image.height())
            .arg(mm(picture.imageRect.x()), mm(picture.imageRect.y()), mm(picture.imageRect.width()),
                 mm(picture.imageRect.height()));
    }
    QString operator()(const PreparedLine& line) const
    {
        return QStringLiteral("line %1,%2 %3,%4").arg(mm(line.line.x1()), mm(line.line.y1()), mm(line.line.x2()),
                                                    mm(line.line.y2()));
    }
    QString operator()(const PreparedShape& shape) const
    {
        return QStringLiteral("shape%1").arg(shape.fill.isValid() ? QStringLiteral(" filled") : QString());
    }
    QString operator()(const PreparedView& view) const
    {
        return QStringLiteral("view %1 %2").arg(view.className(), quoted(QString::fromLatin1(view.persistedText())));
    }
};

} // namespace

QString PreparedReport::dump() const
{
    QString out;
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const PreparedPage& page = *m_pages[p];
        out += QStringLiteral("page %1 (%2 %3)\n").arg(p + 1).arg(page.templatePage).arg(page.templatePageName);
        for (const PreparedItem& item : page.items()) {
            out += QStringLiteral("  %1 [%2,%3 %4x%5]%6 %7\n")
                       .arg(item.name, mm(item.rect.x()), mm(item.rect.y()), mm(item.rect.width()),
                            mm(item.rect.height()), item.clip.isNull() ? QString() : QStringLiteral(" cut"),
                            std::visit(ContentDump{item}, item.content));
        }
    }
    return out;
}
