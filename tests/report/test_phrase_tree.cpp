// The phrase tree file: reading, writing, and the load with its backup and restore.
#include "core/ConfigStore.h"
#include "platform/core/Folders.h"
#include "platform/rtf/RtfReader.h"
#include "report/PhraseTreeFile.h"
#include "report/frConclusionView.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zuvo::test;

namespace {

// Returns the data folder with the last character of dataFolderPath() removed, after making sure
// the folder exists, so the phrase-tree helpers get it in the form they join file names to.
QString dataFolder()
{
    ensureDataFolder();
    QString folder = dataFolderPath();
    folder.chop(1);
    return folder;
}

// The "ES" default is the suffix the view uses when no application language is configured (see the
// "" case below), so the Load and Save tests can call this with no argument.
QString mainPath(const QString& lang = QStringLiteral("ES"))
{
    return phrasetree::mainFilePath(dataFolder(), lang);
}

QString backupPath(const QString& lang = QStringLiteral("ES"))
{
    return phrasetree::backupFilePath(dataFolder(), lang);
}

// Two groups holding three phrases in all, the second group's phrase with one nested below it.
const QByteArray GoodFile =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<sentences version=\"1\">\n"
    " <item label=\"Hipertensi\xf3n\" imageIndex=\"0\">\n"
    "  <item label=\"Di\xe1stole\" imageIndex=\"0\" phrase=\"{\\rtf1\\ansi Patr\\'f3n non-dipper.\\par&#10;}\"/>\n"
    " </item>\n"
    " <item label=\"Normal\" imageIndex=\"3\">\n"
    "  <item label=\"Bien\" imageIndex=\"0\" phrase=\"{\\rtf1 Bien.\\par}\">\n"
    "   <item label=\"Hondo\" imageIndex=\"0\" phrase=\"{\\rtf1 Hondo.\\par}\"/>\n"
    "  </item>\n"
    " </item>\n"
    "</sentences>\n";

// Flattens the tree in pre-order, prefixing each label with one dash per ancestor, so one list
// comparison checks order, text and depth at once: in GoodFile, "Hondo" sits under "Bien" under
// "Normal" and comes out as "--Hondo".
QStringList labels(const QTreeWidget& tree)
{
    QStringList out;
    // QTreeWidgetItemIterator takes a non-const tree pointer; the loop only reads through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        int level = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++level;
        out << QString(level, QLatin1Char('-')) + (*it)->text(0);
    }
    return out;
}

} // namespace

// Reads GoodFile, checks the tree it builds, edits it, then writes it and reads it back.
TEST(PhraseTreeFile, RoundTripKeepsLabelsPhrasesAndDepthThroughLatin1AndBeyond)
{
    const QString path = makeTempFolder(QStringLiteral("t")) + QStringLiteral("/SENTENCES.ES");
    writeFileBytes(path, GoodFile);
    QTreeWidget tree;
    phrasetree::readPhraseFile(path, tree);
    EXPECT_EQ(labels(tree), (QStringList{QStringLiteral("Hipertensión"), QStringLiteral("-Diástole"),
                                         QStringLiteral("Normal"), QStringLiteral("-Bien"), QStringLiteral("--Hondo")}));
    QTreeWidgetItem* phrase = tree.topLevelItem(0)->child(0);
    // The "&#10;" in the attribute reaches the phrase as a real newline byte, and the RTF escape
    // \'f3 is kept as text.
    EXPECT_EQ(phrasetree::phrase(phrase), QByteArray("{\\rtf1\\ansi Patr\\'f3n non-dipper.\\par\n}"));
    EXPECT_FALSE(phrasetree::hasPhrase(tree.topLevelItem(0)));
    EXPECT_EQ(phrasetree::imageIndex(tree.topLevelItem(1)), 3);

    // Labels beyond Latin-1 and phrases with raw Latin-1 bytes survive a write and a read.
    tree.topLevelItem(1)->setText(0, QStringLiteral("Presión € Δ"));
    phrasetree::setPhrase(phrase, QByteArray("{\\rtf1 Se\xf1or\\par}"));
    // Five is the number of items written: two groups and three phrases.
    EXPECT_EQ(phrasetree::writePhraseFile(path, tree), 5);
    const QByteArray written = readFileBytes(path);
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // The header still declares ISO-8859-1, so "ó" is written as its single Latin-1 byte while "€"
    // and "Δ", which have no Latin-1 byte, become numeric character references.
    EXPECT_TRUE(written.contains("label=\"Presi\xf3n &#8364; &#916;\" imageIndex=\"3\""));
    QTreeWidget again;
    phrasetree::readPhraseFile(path, again);
    EXPECT_EQ(labels(again), labels(tree));
    EXPECT_EQ(phrasetree::phrase(again.topLevelItem(0)->child(0)), QByteArray("{\\rtf1 Se\xf1or\\par}"));
    EXPECT_EQ(phrasetree::phrase(again.topLevelItem(1)->child(0)->child(0)), QByteArray("{\\rtf1 Hondo.\\par}"));
    // A second round writes the very same bytes.
    phrasetree::writePhraseFile(path, again);
    // Writing what was just read gives byte-identical output, so repeated saves do not drift.
    EXPECT_EQ(readFileBytes(path), written);
}

// Text, comments, an "Item" spelled with a capital, and items nested in an unknown element are all
// skipped. A group that has children loses its phrase attribute, and a later save does not write
// it back.
TEST(PhraseTreeFile, SkipsForeignNodesAndDropsAGroupsPhrase)
{
    const QString path = makeTempFolder(QStringLiteral("t")) + QStringLiteral("/SENTENCES.ES");
    writeFileBytes(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                         "<frases>text<!-- comment --><Item label=\"case\" imageIndex=\"0\"/>"
                         "<other><item label=\"inside other\" imageIndex=\"0\"/></other>"
                         "<item label=\"G\" imageIndex=\"0\" phrase=\"lost\">"
                         "<item label=\"P\" imageIndex=\"0\" phrase=\"{\\rtf1 \\u8364?\\par}\"/></item></frases>");
    QTreeWidget tree;
    phrasetree::readPhraseFile(path, tree);
    EXPECT_EQ(labels(tree), (QStringList{QStringLiteral("G"), QStringLiteral("-P")}));
    EXPECT_FALSE(phrasetree::hasPhrase(tree.topLevelItem(0)));
    phrasetree::writePhraseFile(path, tree);
    EXPECT_FALSE(readFileBytes(path).contains("lost"));
}

TEST(PhraseTreeFile, ACharacterBeyondLatin1InAPhraseStaysReadable)
{
    // Only a hand-edited file holds one: the rich text keeps it as a Unicode escape.
    const QString path = makeTempFolder(QStringLiteral("t")) + QStringLiteral("/SENTENCES.ES");
    // The phrase holds "&#8364;", which the XML reader turns into a character outside Latin-1; the
    // RTF read back must still turn it into "€".
    writeFileBytes(path, "<sentences><item label=\"G\" imageIndex=\"0\">"
                         "<item label=\"P\" imageIndex=\"0\" phrase=\"{\\rtf1 5 &#8364;\\par}\"/></item></sentences>");
    QTreeWidget tree;
    phrasetree::readPhraseFile(path, tree);
    EXPECT_EQ(rtfToPlainText(phrasetree::phrase(tree.topLevelItem(0)->child(0))).trimmed(), QStringLiteral("5 €"));
}

TEST(PhraseTreeFile, BrokenItemsFailAndKeepWhatWasReadBefore)
{
    struct Case {
        const char* name;
        const char* item;
    };
    // Each case puts one faulty child under a valid group "G". Only the last case is malformed
    // XML; the others are valid XML that breaks the item rules.
    const Case cases[] = {
        {"phrase without phrase", "<item label=\"P\" imageIndex=\"0\"/>"},
        {"no label", "<item imageIndex=\"0\" phrase=\"x\"/>"},
        {"no image index", "<item label=\"P\" phrase=\"x\"/>"},
        {"image index not a number", "<item label=\"P\" imageIndex=\"x\" phrase=\"x\"/>"},
        {"not well formed", "<item label=\"P\" imageIndex=\"0\" phrase=\"x\">"},
    };
    const QString path = makeTempFolder(QStringLiteral("t")) + QStringLiteral("/SENTENCES.ES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path, QByteArray("<sentences><item label=\"G\" imageIndex=\"0\">") + c.item + "</item></sentences>");
        QTreeWidget tree;
        EXPECT_ANY_THROW(phrasetree::readPhraseFile(path, tree));
        // When the XML itself parses, the group read before the faulty child stays in the tree
        // after the throw. A malformed document promises nothing about the tree, so that case is
        // not checked.
        if (QByteArray(c.name) != "not well formed")
            EXPECT_EQ(labels(tree).value(0), QStringLiteral("G"));
    }
}

TEST(PhraseTreeLoad, MissingFileIsCreatedEmptyAndBackedUpUnderTheLanguageSuffix)
{
    struct Case {
        const char* configured;
        const char* suffix;
    };
    // An empty configured language falls back to the "ES" suffix, while a configured "es" keeps
    // its lower case in the file names.
    for (const Case c : {Case{"", "ES"}, Case{"es", "es"}}) {
        SCOPED_TRACE(c.suffix);
        ConfigStore().writeConfigString("language/application", c.configured);
        QFile::remove(mainPath(QLatin1String(c.suffix)));
        QFile::remove(backupPath(QLatin1String(c.suffix)));
        // ScriptedMessages records every message box, so a missing file must be created silently,
        // with the backup identical to the new empty "<sentences version=\"1\"/>" file.
        ScriptedMessages boxes;
        TFrameConclusionView view;
        EXPECT_EQ(view.lang, QLatin1String(c.suffix));
        EXPECT_EQ(view.tvPhrases->topLevelItemCount(), 0);
        EXPECT_TRUE(boxes.shown().isEmpty());
        ASSERT_TRUE(QFile::exists(mainPath(QLatin1String(c.suffix))));
        EXPECT_EQ(readFileBytes(backupPath(QLatin1String(c.suffix))), readFileBytes(mainPath(QLatin1String(c.suffix))));
        EXPECT_TRUE(readFileBytes(mainPath(QLatin1String(c.suffix))).contains("<sentences version=\"1\"/>"));
    }
}

TEST(PhraseTreeLoad, GoodFileRefreshesTheBackup)
{
    // The backup starts as junk; a successful load overwrites it with the main file's bytes.
    writeFileBytes(mainPath(), GoodFile);
    writeFileBytes(backupPath(), "old");
    ScriptedMessages boxes;
    TFrameConclusionView view;
    EXPECT_EQ(view.tvPhrases->topLevelItemCount(), 2);
    EXPECT_EQ(readFileBytes(backupPath()), GoodFile);
}

TEST(PhraseTreeLoad, DamagedFileIsRestoredFromTheBackupAndKeptAside)
{
    // imageIndex "x" fails the load, so the backup is copied over the main file and the faulty
    // bytes are kept beside it under ".damaged".
    const QByteArray damaged = "<sentences><item label=\"Nuevo\" imageIndex=\"x\"/></sentences>";
    writeFileBytes(mainPath(), damaged);
    writeFileBytes(backupPath(), GoodFile);
    ScriptedMessages boxes;
    TFrameConclusionView view;
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Error al recuperar la lista de frases. Se intenta restaurar backup.")});
    EXPECT_EQ(view.tvPhrases->topLevelItemCount(), 2);
    EXPECT_EQ(readFileBytes(mainPath()), GoodFile);
    EXPECT_EQ(readFileBytes(mainPath() + QStringLiteral(".damaged")), damaged);
}

TEST(PhraseTreeLoad, DamagedBackupTooLeavesAnEmptyFileAndLosesNothing)
{
    // The main file is cut off mid-tag, and the backup fails on its bare second <item/>. Both
    // cases end the same way: two messages and an empty main file.
    const QByteArray damaged = "<sentences><item label=\"G\" imageIndex=\"0\"><item label=\"P\"";
    const QByteArray damagedBackup = "<sentences><item label=\"Viejo\" imageIndex=\"0\"/><item/></sentences>";
    for (const bool withBackup : {true, false}) {
        SCOPED_TRACE(withBackup ? "damaged backup" : "no backup");
        writeFileBytes(mainPath(), damaged);
        // Removed first so the "no backup" pass does not see the file left by the previous pass.
        QFile::remove(backupPath());
        if (withBackup)
            writeFileBytes(backupPath(), damagedBackup);
        ScriptedMessages boxes;
        TFrameConclusionView view;
        EXPECT_EQ(boxes.texts(),
                  (QStringList{QStringLiteral("Error al recuperar la lista de frases. Se intenta restaurar backup."),
                               QStringLiteral("Error al recuperar restaurar backup. Se vuelve a configuración original.")}));
        EXPECT_TRUE(readFileBytes(mainPath()).contains("<sentences version=\"1\"/>"));
        EXPECT_EQ(readFileBytes(mainPath() + QStringLiteral(".damaged")), damaged);
        // The failing backup is never deleted or rewritten.
        EXPECT_EQ(QFile::exists(backupPath()), withBackup);
        if (withBackup) {
            EXPECT_EQ(readFileBytes(backupPath()), damagedBackup);
            // What the backup held before its fault is still in the tree.
            EXPECT_EQ(view.tvPhrases->topLevelItem(0)->text(0), QStringLiteral("Viejo"));
        }
    }
}

TEST(PhraseTreeSave, WritesTheWholeTreeAndNeverAnEmptyOne)
{
    writeFileBytes(mainPath(), GoodFile);
    {
        // Scoped so this view is destroyed before the second view reads the file again.
        TFrameConclusionView view;
        // A later group scrolled to the top is still written after the first.
        view.tvPhrases->scrollToItem(view.tvPhrases->topLevelItem(1));
        view.savePhraseTree();
        // savedNodeCount counts every item, the scrolled-to second group and its nested phrase
        // included: 2 groups + 3 phrases = 5.
        EXPECT_EQ(view.savedNodeCount, 5);
        QTreeWidget reread;
        phrasetree::readPhraseFile(mainPath(), reread);
        EXPECT_EQ(labels(reread), labels(*view.tvPhrases));
    }
    const QByteArray before = readFileBytes(mainPath());
    TFrameConclusionView view;
    // Saving an empty tree must leave the previous file untouched rather than overwrite it with
    // nothing.
    view.tvPhrases->clear();
    view.savePhraseTree();
    EXPECT_EQ(readFileBytes(mainPath()), before);
}
