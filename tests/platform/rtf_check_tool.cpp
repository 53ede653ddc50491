// Helper of the outside RTF checks (rtf_outside_check.py):
//   rtf_check_tool sample OUT.rtf OUT.txt   writes our RTF of a sample document and its text (UTF-8)
//   rtf_check_tool dump IN.rtf              prints the text and formats read from an RTF file
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "tests/platform/RtfDump.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int sample(const QString& rtfPath, const QString& textPath)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({"Arial"});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    italic.setForeground(QColor(Qt::red));
    cursor.insertText("Presión arterial ", plain);
    cursor.insertText("elevada", bold);
    cursor.insertText(" en vigilia; ", plain);
    cursor.insertText("ritmo circadiano", italic);
    cursor.insertText(" conservado (120/80 mmHg, 5 € año, {\\}).", plain);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred, plain);
    cursor.insertText("Conclusión del día", bold);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText("Primera indicación", plain);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.createList(bullets);
    cursor.insertBlock();
    cursor.insertText("Segunda indicación", plain);
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText("Fin", plain);
    return writeFile(rtfPath, writeRtf(doc)) && writeFile(textPath, doc.toPlainText().toUtf8()) ? 0 : 1;
}

int dump(const QString& rtfPath)
{
    QFile file(rtfPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QTextDocument doc;
    const RtfReadResult result = readRtf(file.readAll(), doc);
    std::fputs(zuvo::test::dumpDocument(doc).toUtf8().constData(), stdout);
    std::fputs("\n", stdout);
    if (!result.complete)
        std::fprintf(stderr, "%s\n", result.error.toUtf8().constData());
    return result.complete ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "sample")
        return sample(args[2], args[3]);
    if (args.size() == 3 && args[1] == "dump")
        return dump(args[2]);
    std::fputs("usage: rtf_check_tool sample OUT.rtf OUT.txt | dump IN.rtf\n", stderr);
    return 64;
}
