/*
 * Tests the settings classes from typed values down to the bytes on disk. Tests typically write a
 * file or entries, open a SharedConfig, read or change it through ConfigGroup, sync, and compare
 * either the entries or the raw file content. Every test run gets its own temporary directory,
 * with the user and system configuration paths pointing into it. As open instances are shared per
 * file and mode, a test that wants a real re-read from disk must first let its earlier references
 * go. The same executable doubles as a writer process for the test of concurrent access.
 */
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include "logcapture.h"
#include "savefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <unistd.h>

namespace {

// Creates missing parent folders and replaces any old content in place. A failed QVERIFY2 returns
// from this helper alone, so the calling test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a file as "Group/Nested:key=value", for comparing whole contents.
QStringList allEntries(const ConfigGroup &group, const QString &prefix = QString())
{
    QStringList result;
    // QMap sorts by key, so expected lists must name a group's entries in key order, whatever
    // their order in the file.
    const QMap<QString, QString> entries = group.entryMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        result.append(prefix + QLatin1Char(':') + it.key() + QLatin1Char('=') + it.value());
    // Nested groups follow after the group's own entries. The entry k in Child below Parent
    // becomes "Parent/Child:k=...", and one outside any group becomes ":k=...".
    for (const QString &child : group.groupList())
        result += allEntries(group.group(child), prefix.isEmpty() ? child : prefix + QLatin1Char('/') + child);
    return result;
}

// Starts at the root, which is the group with the empty name.
QStringList allEntries(const SharedConfig::Ptr &config)
{
    return allEntries(ConfigGroup(config, QString()));
}

// Child mode: writes count keys "<prefix><i>" and the key "shared" to one
// file, opening and syncing it for every key.
int runWriter(const QString &path, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        // Declared inside the loop so that the reference goes at the end of each pass and the next
        // pass opens the file anew.
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        ConfigGroup group(config, QStringLiteral("Writers"));
        group.writeEntry(prefix + QString::number(i), i);
        group.writeEntry(QStringLiteral("shared"), prefix);
        // A failed sync ends the child with exit code 1, which twoProcessesWriteOneFile() checks.
        if (!config->sync())
            return 1;
    }
    return 0;
}

} // namespace

class ConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typedRoundTrip_data();
    void typedRoundTrip();
    void unparsableValuesGiveDefault();
    void otherIntegerTypes();
    void xdgList_data();
    void xdgList();
    void groupsAndKeys();
    void damagedFile_data();
    void damagedFile();
    void rewriteKeepsEntries_data();
    void rewriteKeepsEntries();
    void unreadableFileIsNotOverwritten();
    void syncFaults_data();
    void syncFaults();
    void fileNames();
    void changedOnDiskIsReread();
    void pendingChangesSurviveReparse();
    void instancesMergeTheirChanges();
    void twoProcessesWriteOneFile();
    void cascade_data();
    void cascade();
    void cascadeDeleteRevealsSystemValue();

private:
    // The user's configuration folder, which init() sets as XDG_CONFIG_HOME. It need not exist
    // yet; writeFile() or a sync creates it.
    QString home() const { return m_dir->filePath(QStringLiteral("home")); }
    // System-wide configuration folders, used with 1 and 2; the lower number takes precedence.
    QString system(int i) const { return m_dir->filePath(QStringLiteral("sys%1").arg(i)); }
    // Held by pointer so that init() can make a new directory and cleanup() can remove it around
    // each run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before every test function and again for each data row, so no row sees files
// left by another.
void ConfigTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home()));
    // The order matters: system(1) comes first in the search path, so its values win over those of
    // system(2).
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system(1) + QLatin1Char(':') + system(2)));
}

void ConfigTest::cleanup()
{
    m_dir.reset();
}

// Each row must survive being written as text and read back with the same type, including values
// whose plain text would clash with the file's syntax.
void ConfigTest::typedRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("plain string") << "name" << QVariant(QStringLiteral("Hello, World"));
    // Leading and trailing blanks would be lost and a raw newline would end the entry, so these
    // need escaping. The backslash before an n checks that text resembling an escape stays text.
    QTest::newRow("blanks, newlines, backslashes")
        << "text" << QVariant(QStringLiteral("  two\nlines\\ and\ttab\r\\n  "));
    QTest::newRow("control and unicode") << "u" << QVariant(QStringLiteral("\x01\x7f \u00e4\u20ac\U0001f600"));
    QTest::newRow("looks like a header") << "h" << QVariant(QStringLiteral("[Group]"));
    QTest::newRow("empty string") << "empty" << QVariant(QString());
    QTest::newRow("MIME type key") << "text/x-c++src" << QVariant(QStringLiteral("lintra_text.desktop"));
    // The key itself holds characters that could open a group, end a key or start a comment, with
    // blanks at both ends.
    QTest::newRow("key with = [ # and blanks") << " [a=b] #c " << QVariant(QStringLiteral("v"));
    QTest::newRow("int") << "i" << QVariant(-42);
    QTest::newRow("qint64") << "l" << QVariant(qint64(-9000000000123LL));
    QTest::newRow("bool true") << "t" << QVariant(true);
    QTest::newRow("bool false") << "f" << QVariant(false);
    QTest::newRow("double") << "d" << QVariant(0.1);
    QTest::newRow("tiny double") << "dd" << QVariant(-1.5e-300);
    // Items with a comma, a trailing backslash or outer blanks, and an empty item, must not merge
    // or split when the list becomes one value.
    QTest::newRow("string list") << "sl"
                                 << QVariant(QStringList{QStringLiteral("a,b"), QString(), QStringLiteral("c\\"),
                                                         QStringLiteral(" d ")});
    // One empty item and no items at all are different lists and must stay distinguishable in the
    // file; compare the row "empty list".
    QTest::newRow("list of one empty item") << "one" << QVariant(QStringList{QString()});
    QTest::newRow("list ending in an empty item") << "end" << QVariant(QStringList{QStringLiteral("x"), QString()});
    QTest::newRow("empty list") << "none" << QVariant(QStringList());
    QTest::newRow("utf-8 bytes") << "b" << QVariant(QByteArray("caf\xc3\xa9\n"));
    // The length 9 is given because the first byte is zero, which would otherwise end the literal.
    // The text \x41 inside is four plain characters and must not come back as the letter A.
    QTest::newRow("binary bytes") << "bin" << QVariant(QByteArray("\x00\xff\xfe\\x41 \x80", 9));
    QTest::newRow("size") << "s" << QVariant(QSize(640, -1));
    QTest::newRow("point") << "p" << QVariant(QPoint(-3, 7));
    QTest::newRow("rect") << "r" << QVariant(QRect(1, 2, 300, 400));
}

void ConfigTest::typedRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QString path = m_dir->filePath(QStringLiteral("roundtriprc"));
    {
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        ConfigGroup group(config, QStringLiteral("Types"));
        group.writeEntry(key, value);
        // Read back before the sync, so this checks the value held in memory. The default is an
        // empty QVariant of the wanted type, which tells readEntry() what to convert to.
        QCOMPARE(group.readEntry(key, QVariant(value.metaType())), value);
        QVERIFY(config->sync());
    }
    LogCapture log("zel.host");
    // The block above released its references, so this open takes the value from the file and not
    // from a living instance.
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    const ConfigGroup group = config->group(QStringLiteral("Types"));
    QVERIFY(group.hasKey(key));
    // Exactly one key proves that an odd key was not cut apart or stored under a second name.
    QCOMPARE(group.keyList(), QStringList{key});
    const QVariant read = group.readEntry(key, QVariant(value.metaType()));
    QCOMPARE(read.metaType(), value.metaType());
    QCOMPARE(read, value);
    // Anything logged here would mean that the library found fault with a file it wrote itself.
    QCOMPARE(log.count(), 0);
}

// Text that does not fit the requested type as a whole gives the caller's default, never a partial
// result: "12abc" read as int is 5 here, not 12.
void ConfigTest::unparsableValuesGiveDefault()
{
    const QString path = m_dir->filePath(QStringLiteral("badrc"));
    writeFile(path, "n=12abc\nbig=99999999999\nb=maybe\ns=1,2,3\nr=1,2\nyes=Yes\n");
    const ConfigGroup group(SharedConfig::openConfig(path, SharedConfig::SimpleConfig), QString());
    QCOMPARE(group.readEntry(QStringLiteral("n"), 5), 5);
    QCOMPARE(group.readEntry(QStringLiteral("big"), 5), 5); // does not fit an int
    // The same entry is valid once the type is wide enough, so the default depends on the
    // requested type and not on the entry alone.
    QCOMPARE(group.readEntry(QStringLiteral("big"), qint64(5)), qint64(99999999999LL));
    QCOMPARE(group.readEntry(QStringLiteral("b"), true), true);
    QCOMPARE(group.readEntry(QStringLiteral("yes"), false), true);
    // QSize needs two numbers and finds three; the QRect below needs four and finds two. Neither
    // takes the numbers that are there.
    QCOMPARE(group.readEntry(QStringLiteral("s"), QSize(1, 1)), QSize(1, 1));
    QCOMPARE(group.readEntry(QStringLiteral("r"), QRect(0, 0, 1, 1)), QRect(0, 0, 1, 1));
    QCOMPARE(group.readEntry(QStringLiteral("missing"), "fallback"), QStringLiteral("fallback"));
    QCOMPARE(group.readEntry(QStringLiteral("n"), 1.5), 1.5);
}

void ConfigTest::otherIntegerTypes()
{
    const QString path = m_dir->filePath(QStringLiteral("integersrc"));
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    ConfigGroup group(config, QString());
    const QStringList list{QStringLiteral("a"), QStringLiteral("b")};
    group.writeEntry(QStringLiteral("size"), list.size());
    // Above the largest int, 2147483647, so a detour through int would damage it.
    group.writeEntry(QStringLiteral("unsigned"), 4000000000u);
    group.writeEntry(QStringLiteral("huge"), std::numeric_limits<quint64>::max());
    group.writeEntry(QStringLiteral("negative"), short(-5));
    QCOMPARE(group.readEntry(QStringLiteral("size"), qsizetype(0)), qsizetype(2));
    QCOMPARE(group.readEntry(QStringLiteral("unsigned"), 0u), 4000000000u);
    // Read as text to compare the digits in the file, as no signed type could hold this value.
    QCOMPARE(group.readEntry(QStringLiteral("huge")), QStringLiteral("18446744073709551615"));
    QCOMPARE(group.readEntry(QStringLiteral("negative"), short(0)), short(-5));
    QCOMPARE(group.readEntry(QStringLiteral("negative"), 7u), 7u); // out of range
    // The stored 4000000000 exceeds the range of short, so the default 3 comes back instead of a
    // truncated number.
    QCOMPARE(group.readEntry(QStringLiteral("unsigned"), short(3)), short(3));
}

// The list format ends every item with a semicolon. The rows are C++ literals, so each doubled
// backslash stands for one in the file.
void ConfigTest::xdgList_data()
{
    QTest::addColumn<QByteArray>("fileValue");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("written"); // how the items are written back

    QTest::newRow("trailing separator") << QByteArray("a.desktop;b.desktop;")
                                        << QStringList{"a.desktop", "b.desktop"} << QByteArray("a.desktop;b.desktop;");
    // Reading accepts a missing last separator, but writing adds it: "a;b" becomes "a;b;".
    QTest::newRow("no trailing separator") << QByteArray("a;b") << QStringList{"a", "b"} << QByteArray("a;b;");
    QTest::newRow("one item") << QByteArray("only") << QStringList{"only"} << QByteArray("only;");
    QTest::newRow("escaped separator") << QByteArray("a\\;b;c;") << QStringList{"a;b", "c"}
                                       << QByteArray("a\\;b;c;");
    // The file holds a, two backslashes, a semicolon and b. The pair is one literal backslash, so
    // the semicolon still separates.
    QTest::newRow("escaped backslash before separator")
        << QByteArray("a\\\\;b") << QStringList{"a\\", "b"} << QByteArray("a\\\\;b;");
    // Three backslashes before the semicolon: the first two make one backslash, the third escapes
    // the semicolon, giving a single item.
    QTest::newRow("escaped backslash and separator")
        << QByteArray("x\\\\\\;y;") << QStringList{"x\\;y"} << QByteArray("x\\\\\\;y;");
    QTest::newRow("empty item inside") << QByteArray("a;;b;") << QStringList{"a", "", "b"} << QByteArray("a;;b;");
    // A lone separator is one empty item, whereas the empty value in the next row is a list
    // without items.
    QTest::newRow("one empty item") << QByteArray(";") << QStringList{""} << QByteArray(";");
    QTest::newRow("empty value") << QByteArray("") << QStringList{} << QByteArray("");
    QTest::newRow("newline and blanks") << QByteArray("\\sa\\nb;c\\s;") << QStringList{" a\nb", "c "}
                                        << QByteArray("\\sa\\nb;c\\s;");
    // An escape that is not known keeps its backslash when read, and that backslash is then
    // doubled when written, so the item reads the same next time.
    QTest::newRow("unknown escape kept") << QByteArray("a\\qb;") << QStringList{"a\\qb"} << QByteArray("a\\\\qb;");
}

void ConfigTest::xdgList()
{
    QFETCH(QByteArray, fileValue);
    QFETCH(QStringList, items);
    QFETCH(QByteArray, written);
    const QString path = m_dir->filePath(QStringLiteral("mimeapps.list"));
    writeFile(path, "[Added Associations]\ntext/plain=" + fileValue + "\n");

    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    ConfigGroup group = config->group(QStringLiteral("Added Associations"));
    QCOMPARE(group.readXdgListEntry(QStringLiteral("text/plain")), items);
    // A key that is absent from the file gives the default list.
    QCOMPARE(group.readXdgListEntry(QStringLiteral("text/html"), {QStringLiteral("dflt")}),
             QStringList{QStringLiteral("dflt")});

    group.writeXdgListEntry(QStringLiteral("text/plain"), items);
    QVERIFY(config->sync());
    // Compares raw bytes, because reading back alone would not reveal a missing separator or a
    // different escape.
    QCOMPARE(readFile(path), "[Added Associations]\ntext/plain=" + written + "\n");
    QCOMPARE(group.readXdgListEntry(QStringLiteral("text/plain")), items);
}

void ConfigTest::groupsAndKeys()
{
    const QString path = m_dir->filePath(QStringLiteral("groupsrc"));
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    ConfigGroup root(config, QString());
    root.writeEntry(QStringLiteral("top"), 1);
    ConfigGroup parent = config->group(QStringLiteral("Parent"));
    ConfigGroup child = parent.group(QStringLiteral("Child"));
    // Builds a nested group from its parent with the constructor instead of group(), using a name
    // with the very brackets that delimit headers.
    ConfigGroup odd(&parent, QStringLiteral("Odd ] [Name"));
    child.writeEntry(QStringLiteral("text/plain"), QStringLiteral("viewer"));
    odd.writeEntry(QStringLiteral("k"), true);
    QVERIFY(!parent.hasKey(QStringLiteral("text/plain")));
    // Parent has no entries of its own here; its nested groups are enough to make it exist.
    QVERIFY(parent.exists());
    QVERIFY(!ConfigGroup().isValid());
    // Reading from an invalid group is allowed and gives the default.
    QCOMPARE(ConfigGroup().readEntry(QStringLiteral("x"), 3), 3);
    QVERIFY(config->sync());

    const QByteArray text = readFile(path);
    // Entries outside any group must stand before the first header, otherwise they would be read
    // as part of that group.
    QVERIFY2(text.startsWith("top=1\n"), text.constData());
    QVERIFY2(text.contains("\n[Parent][Child]\ntext/plain=viewer\n"), text.constData());

    config = SharedConfig::Ptr();
    config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    // Lists the top level alone; Child is reachable through Parent, which is also why hasGroup()
    // denies it below.
    QCOMPARE(config->groupList(), QStringList{QStringLiteral("Parent")});
    QVERIFY(config->hasGroup(QStringLiteral("Parent")));
    QVERIFY(!config->hasGroup(QStringLiteral("Child")));
    parent = config->group(QStringLiteral("Parent"));
    QCOMPARE(parent.groupList(), (QStringList{QStringLiteral("Child"), QStringLiteral("Odd ] [Name")}));
    QCOMPARE(parent.group(QStringLiteral("Child")).readEntry(QStringLiteral("text/plain")), QStringLiteral("viewer"));
    QCOMPARE(parent.group(QStringLiteral("Odd ] [Name")).readEntry(QStringLiteral("k"), false), true);
    QCOMPARE(config->group(QString()).readEntry(QStringLiteral("top"), 0), 1);

    // Takes the nested groups along, so the file shrinks to the one entry outside any group.
    config->deleteGroup(QStringLiteral("Parent"));
    QVERIFY(!config->hasGroup(QStringLiteral("Parent")));
    QVERIFY(config->sync());
    QCOMPARE(readFile(path), QByteArray("top=1\n"));
}

// Damaged lines are skipped one by one while the intact entries around them are kept.
void ConfigTest::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // empty: not checked, the file is random

    QTest::newRow("lines without =")
        << QByteArray("a=1\njust words\n=no key\n[G]\nb=2\nnoise\n")
        << QStringList{":a=1", "G:b=2"};
    // Entries below a broken header belong to no known group. They are dropped until the next good
    // header, so "lost" does not end up in Good.
    QTest::newRow("unterminated header")
        << QByteArray("[Good]\nk=1\n[Broken\nlost=1\n[Next]\nm=2\n")
        << QStringList{"Good:k=1", "Next:m=2"};
    QTest::newRow("text after header") << QByteArray("[A] x\nk=1\n[B]\nk=2\n") << QStringList{"B:k=2"};
    QTest::newRow("header below an empty name") << QByteArray("[][B]\nk=1\n[G]\nm=2\n") << QStringList{"G:m=2"};
    // The literal is split before the b because \x00b would be read as one longer hex escape.
    // Taking sizeof minus 1 keeps the embedded zero bytes and drops just the final one.
    static const char junk[] = "[G]\nk=v\n\x00\x01\x02=\xff\xfe\n\x80\x81\nnul=a\x00" "b\nz=9\n";
    QTest::newRow("binary junk lines") << QByteArray(junk, sizeof(junk) - 1) << QStringList{"G:k=v", "G:z=9"};
    QByteArray random(8192, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(20240601);
    for (char &c : random)
        c = char(generator.bounded(256));
    QTest::newRow("random bytes") << random << QStringList();
    // The line feed before [H] puts the header on a line of its own, whatever the random bytes end
    // with.
    QTest::newRow("random bytes between entries")
        << QByteArray("[G]\nbefore=1\n") + random + QByteArray("\n[H]\nafter=2\n") << QStringList();
}

void ConfigTest::damagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = m_dir->filePath(QStringLiteral("damagedrc"));
    writeFile(path, content);

    // Lives outside the block so that the entries read from the damaged file can be compared with
    // those read after the rewrite.
    QStringList read;
    {
        LogCapture log("zel.host");
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        read = allEntries(config);
        if (!expected.isEmpty())
            QCOMPARE(read, expected);
        if (QTest::currentDataTag() == QByteArray("random bytes between entries")) {
            QVERIFY(read.contains(QStringLiteral("G:before=1")));
            QVERIFY(read.contains(QStringLiteral("H:after=2")));
        }
        // One warning per damaged file, however many lines are bad.
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().startsWith(QStringLiteral("Settings file \"%1\" is damaged:").arg(path)),
                 qPrintable(log.warnings().first()));

        config->group(QStringLiteral("New")).writeEntry(QStringLiteral("added"), 1);
        QVERIFY(config->sync());
        QCOMPARE(log.warnings().size(), 1); // not again for the re-read under the lock
    }
    LogCapture log("zel.host");
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    QStringList after = allEntries(config);
    // Takes out the entry added above; what remains must equal the first reading, so the rewrite
    // lost and invented nothing.
    QVERIFY(after.removeOne(QStringLiteral("New:added=1")));
    QCOMPARE(after, read);
    // The sync wrote just the entries it understood, so the file no longer gives cause for a
    // warning.
    QCOMPARE(log.count(), 0);
}

void ConfigTest::rewriteKeepsEntries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("at the start") << QByteArray("\xef\xbb\xbfk=v\n") << QStringList{":k=v"};
    // The first mark is dropped as the file's own; the second is ordinary text and becomes part of
    // the key.
    QTest::newRow("twice at the start") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfk=v\n") << QStringList{":\ufeffk=v"};
    // The leading blank means the file does not start with the mark, so it is kept as a key with
    // an empty value. In the expected list n comes first, as it sorts lower.
    QTest::newRow("key of U+FEFF") << QByteArray(" \xef\xbb\xbf=\nn=") << QStringList{":n=", ":\ufeff="};
    // With the mark in front, "[H]=2" does not begin with a bracket and is therefore an entry of
    // G, not a header.
    QTest::newRow("later lines") << QByteArray("[G]\n\xef\xbb\xbfkey=1\n\xef\xbb\xbf[H]=2\n")
                                 << QStringList{"G:\ufeff[H]=2", "G:\ufeffkey=1"};
    // A backslash in these places is a plain character and does not escape the closing bracket or
    // the equals sign.
    QTest::newRow("backslash ends a key and a group name")
        << QByteArray("[G\\]\nk\\=v\\\n") << QStringList{"G\\:k\\=v"};
    // No line feed follows, so the CR belongs to the value and must be escaped when the file is
    // written back.
    QTest::newRow("CR ends the file") << QByteArray("k=v\r") << QStringList{":k=v\r"};
    QTest::newRow("backslash and CR end the file") << QByteArray("k=v\\\r") << QStringList{":k=v\\\r"};
    // Here the pair of backslashes is one escaped backslash, so this row reads the same as the one
    // before it.
    QTest::newRow("backslashes and CR end the file") << QByteArray("k=v\\\\\r") << QStringList{":k=v\\\r"};
    QTest::newRow("control characters, trailing blanks")
        << QByteArray("[G]\nk=\x1b[1m \x7f\x0b \t\nf=\x0c\x0b\n") << QStringList{"G:f=\x0b", "G:k=\x1b[1m \x7f\x0b \t"};
}

// What a file holds reads the same after the file is written back: only its
// start holds a byte-order mark, a CR ends a line only before a line feed.
void ConfigTest::rewriteKeepsEntries()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    const QString path = m_dir->filePath(QStringLiteral("bomrc"));
    writeFile(path, content);
    // Stays active over both openings, so neither the original file nor the rewritten one may
    // cause a warning.
    LogCapture log("zel.host");
    {
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        QCOMPARE(allEntries(config), expected);
        config->group(QStringLiteral("New")).writeEntry(QStringLiteral("added"), 1);
        QVERIFY(config->sync());
    }
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    QStringList after = allEntries(config);
    QVERIFY(after.removeOne(QStringLiteral("New:added=1")));
    QCOMPARE(after, expected);
    QCOMPARE(log.warnings(), QStringList());
}

void ConfigTest::unreadableFileIsNotOverwritten()
{
    // Permission bits do not keep root from reading, so the fault could not be produced.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    const QString path = m_dir->filePath(QStringLiteral("lockedrc"));
    writeFile(path, "k=1\n");
    // Writing stays permitted, so nothing but the library's own check keeps it from replacing
    // entries it could not read.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    LogCapture log("zel.host");
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    config->group(QString()).writeEntry(QStringLiteral("other"), 2);
    QVERIFY(!config->sync());
    // The change stays pending after the failure, so a later sync can still write it.
    QVERIFY(config->isDirty());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Checked while config is still held, because releasing the last reference would try to write
    // the pending entry again.
    QCOMPARE(readFile(path), QByteArray("k=1\n"));
    QVERIFY(log.warnings().size() >= 1);
}

void ConfigTest::syncFaults_data()
{
    using SaveFaults::Fault;
    QTest::addColumn<Fault>("fault");
    // Says whether sync() is expected to succeed under the fault. A hard link or a foreign owner
    // must not stop it; a full disk or a folder in the file's place must.
    QTest::addColumn<bool>("synced");
    QTest::newRow("full disk") << Fault::FullDisk << false;
    QTest::newRow("hard link") << Fault::HardLink << true;
    QTest::newRow("foreign owner") << Fault::ForeignOwner << true;
    QTest::newRow("now a folder") << Fault::NowAFolder << false;
}

void ConfigTest::syncFaults()
{
    QFETCH(SaveFaults::Fault, fault);
    QFETCH(bool, synced);
    const QByteArray before = "[General]\nkept=1\n";
    SaveFaults::FaultFixture fixture;
    // Some faults cannot be set up everywhere; the fixture then gives the reason and the row is
    // skipped.
    if (!fixture.setUp(fault, m_dir->filePath(QStringLiteral("files")), QStringLiteral("faultrc"), before))
        QSKIP(qPrintable(fixture.skip()));
    // Opened and changed before the fault strikes, so it is the sync that meets the fault and not
    // the first reading.
    SharedConfig::Ptr config = SharedConfig::openConfig(fixture.path(), SharedConfig::SimpleConfig);
    config->group(QStringLiteral("General")).writeEntry(QStringLiteral("added"), 2);
    QVERIFY(fixture.strike(4096)); // room for the lock file, not for the settings

    LogCapture log("zel.host");
    QCOMPARE(config->sync(), synced);
    QCOMPARE(config->isDirty(), !synced);
    if (!synced)
        QVERIFY(!log.warnings().isEmpty());
    // An empty result means that the fixture found what it expected. After a failed sync the old
    // content must be intact, without a half-written file.
    const QString wrong = fixture.verify(synced ? QByteArray("[General]\nadded=2\nkept=1\n") : before);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void ConfigTest::fileNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("configtestapp"));
    SharedConfig::Ptr own = SharedConfig::openConfig();
    // Without a name the file is called after the application, with "rc" appended.
    QCOMPARE(own->name(), QStringLiteral("configtestapprc"));
    QCOMPARE(own->filePath(), home() + QStringLiteral("/configtestapprc"));
    QCOMPARE(own->openFlags(), SharedConfig::FullConfig);

    SharedConfig::Ptr nested = SharedConfig::openConfig(QStringLiteral("sub/dir/filerc"), SharedConfig::SimpleConfig);
    QCOMPARE(nested->filePath(), home() + QStringLiteral("/sub/dir/filerc"));
    nested->group(QStringLiteral("G")).writeEntry(QStringLiteral("k"), 1);
    QVERIFY(nested->sync()); // creates the folders
    QCOMPARE(readFile(nested->filePath()), QByteArray("[G]\nk=1\n"));
    // The lock file exists during a sync and must be gone afterwards.
    QVERIFY(!QFile::exists(nested->filePath() + QStringLiteral(".lock")));

    const QString absolute = m_dir->filePath(QStringLiteral("elsewhere/absrc"));
    // An absolute path is used as it is and not placed below the user's folder.
    QCOMPARE(SharedConfig::openConfig(absolute, SharedConfig::FullConfig)->filePath(), absolute);

    // One instance per file and mode.
    QCOMPARE(SharedConfig::openConfig(QStringLiteral("sub/dir/filerc"), SharedConfig::SimpleConfig).data(),
             nested.data());
    QVERIFY(SharedConfig::openConfig(QStringLiteral("sub/dir/filerc"), SharedConfig::FullConfig).data()
            != nested.data());

    // Pending changes are written when the last reference goes.
    nested->group(QStringLiteral("G")).writeEntry(QStringLiteral("k"), 2);
    // This was the last reference to that instance: the openings compared above were temporaries,
    // and the FullConfig one is a separate instance. No sync() is called, so the write comes from
    // the release.
    nested = SharedConfig::Ptr();
    QCOMPARE(readFile(home() + QStringLiteral("/sub/dir/filerc")), QByteArray("[G]\nk=2\n"));
}

void ConfigTest::changedOnDiskIsReread()
{
    // Missing when first read, then written: the next open reads it.
    const QString later = m_dir->filePath(QStringLiteral("laterrc"));
    // Kept alive on purpose, so that the next open meets an instance that has already seen the
    // file as missing.
    SharedConfig::Ptr missing = SharedConfig::openConfig(later, SharedConfig::SimpleConfig);
    QCOMPARE(missing->group(QStringLiteral("G")).readEntry(QStringLiteral("k"), 0), 0);
    writeFile(later, "[G]\nk=7\n");
    QCOMPARE(SharedConfig::openConfig(later, SharedConfig::SimpleConfig)->group(QStringLiteral("G"))
                 .readEntry(QStringLiteral("k"), 0),
             7);

    const QString path = m_dir->filePath(QStringLiteral("changingrc"));
    writeFile(path, "[G]\nk=1\n");
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    QCOMPARE(config->group(QStringLiteral("G")).readEntry(QStringLiteral("k"), 0), 1);

    // Same size, written in place, most likely within the same time stamp tick.
    writeFile(path, "[G]\nk=2\n");
    SharedConfig::Ptr again = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    // The existing instance is returned and refreshed, so older references such as config see the
    // new value too.
    QCOMPARE(again.data(), config.data());
    QCOMPARE(config->group(QStringLiteral("G")).readEntry(QStringLiteral("k"), 0), 2);

    writeFile(path, "[G]\nk=3\n");
    // Rereads without another open, for code that holds on to its instance.
    config->reparseConfiguration();
    QCOMPARE(config->group(QStringLiteral("G")).readEntry(QStringLiteral("k"), 0), 3);

    // A rewrite that keeps size and time stamp, as a coarse clock can make it.
    const QDateTime stamp = QDateTime::currentDateTime();
    // Opens with ReadWrite, as WriteOnly alone would empty the file. Both calls set the same
    // stamp, which makes the two contents alike in everything but their bytes.
    auto setStamp = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    writeFile(path, "[G]\nk=4\n");
    setStamp();
    config->reparseConfiguration();
    QCOMPARE(config->group(QStringLiteral("G")).readEntry(QStringLiteral("k"), 0), 4);
    writeFile(path, "[G]\nk=5\n");
    // The contents with k=4 and k=5 are both 8 bytes long and now share one time stamp, so
    // comparing size and time alone would miss the change.
    setStamp();
    QCOMPARE(SharedConfig::openConfig(path, SharedConfig::SimpleConfig)->group(QStringLiteral("G"))
                 .readEntry(QStringLiteral("k"), 0),
             5);
}

// Unsaved changes are applied on top of newly read content, deletions included.
void ConfigTest::pendingChangesSurviveReparse()
{
    const QString path = m_dir->filePath(QStringLiteral("pendingrc"));
    writeFile(path, "[G]\nkept=1\ngone=1\n");
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    ConfigGroup group = config->group(QStringLiteral("G"));
    group.writeEntry(QStringLiteral("mine"), 5);
    group.deleteEntry(QStringLiteral("gone"));

    // Stands for another program that writes the file meanwhile: it adds an entry and still has
    // the one deleted here.
    writeFile(path, "[G]\nkept=1\ngone=1\ntheirs=7\n");
    config->reparseConfiguration();
    // "theirs" arrives, "mine" stays, and "gone" stays deleted although the file on disk still
    // holds it.
    QCOMPARE(allEntries(config), (QStringList{"G:kept=1", "G:mine=5", "G:theirs=7"}));
    QVERIFY(config->isDirty());
    QVERIFY(group.sync());
    QVERIFY(!config->isDirty());
    QCOMPARE(readFile(path), QByteArray("[G]\nkept=1\nmine=5\ntheirs=7\n"));
}

void ConfigTest::instancesMergeTheirChanges()
{
    // Two instances of one file (FullConfig has no cascade for an absolute path),
    // standing for two processes.
    const QString path = m_dir->filePath(QStringLiteral("mergerc"));
    writeFile(path, "[G]\nold=1\nsame=0\n[Gone]\nx=1\n");
    SharedConfig::Ptr a = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    // The other mode is what yields a second instance; the same mode would return the first one
    // again.
    SharedConfig::Ptr b = SharedConfig::openConfig(path, SharedConfig::FullConfig);
    QVERIFY(a.data() != b.data());

    a->group(QStringLiteral("G")).writeEntry(QStringLiteral("fromA"), 1);
    a->group(QStringLiteral("G")).writeEntry(QStringLiteral("same"), QStringLiteral("a"));
    a->deleteGroup(QStringLiteral("Gone"));
    b->group(QStringLiteral("G")).writeEntry(QStringLiteral("fromB"), 2);
    b->group(QStringLiteral("G")).deleteEntry(QStringLiteral("old"));
    b->group(QStringLiteral("G")).writeEntry(QStringLiteral("same"), QStringLiteral("b"));
    QVERIFY(a->sync());
    // b read the file before a wrote it, so it has to read again and apply just its own changes.
    // Writing its whole state would lose fromA and bring back the group Gone. For the key "same",
    // the later sync wins.
    QVERIFY(b->sync());
    QCOMPARE(readFile(path), QByteArray("[G]\nfromA=1\nfromB=2\nsame=b\n"));
    QCOMPARE(allEntries(b), (QStringList{"G:fromA=1", "G:fromB=2", "G:same=b"}));
}

void ConfigTest::twoProcessesWriteOneFile()
{
    const QString path = m_dir->filePath(QStringLiteral("sharedrc"));
    const int count = 150;
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same executable, whose main() recognises "--writer". The prefixes w0_ and
        // w1_ keep the keys of the two processes apart.
        writers[i].start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--writer"), path, QStringLiteral("w%1_").arg(i), QString::number(count)});
        QVERIFY(writers[i].waitForStarted());
    }

    // While they write, every state of the file is whole and holds no fewer
    // keys than the one before.
    LogCapture log("zel.host");
    qsizetype seen = 0;
    const QDeadlineTimer guard(std::chrono::minutes(4));
    while (writers[0].state() != QProcess::NotRunning || writers[1].state() != QProcess::NotRunning) {
        QVERIFY2(!guard.hasExpired(), "the writers did not finish");
        for (QProcess &writer : writers) {
            // Waits one millisecond at most. The call also updates the process state, which would
            // not change by itself as no event loop runs here.
            if (writer.state() != QProcess::NotRunning)
                writer.waitForFinished(1);
        }
        // No reference is kept between passes, so each one reads the file as the writers left it
        // at that moment.
        const qsizetype keys = SharedConfig::openConfig(path, SharedConfig::SimpleConfig)
                                   ->group(QStringLiteral("Writers"))
                                   .keyList()
                                   .size();
        // A lost update or a half-written file would show up as a falling number of keys.
        QVERIFY(keys >= seen);
        seen = keys;
    }
    QCOMPARE(log.count(), 0);
    for (QProcess &writer : writers) {
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
    }

    const ConfigGroup group(SharedConfig::openConfig(path, SharedConfig::SimpleConfig), QStringLiteral("Writers"));
    // Each process writes 150 keys of its own and both write "shared", so 2 * 150 + 1 = 301.
    QCOMPARE(group.keyList().size(), 2 * count + 1);
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < count; ++i)
            QCOMPARE(group.readEntry(QStringLiteral("w%1_%2").arg(w).arg(i), -1), i);
    }
    const QString shared = group.readEntry(QStringLiteral("shared"));
    // Either process may have written last, so both prefixes are right, but a mixture of them is
    // not.
    QVERIFY2(shared == QLatin1String("w0_") || shared == QLatin1String("w1_"), qPrintable(shared));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void ConfigTest::cascade_data()
{
    // Passed on as OpenFlags; the rows use the plain numbers.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("2: the user's file only") << 2 << QStringList{"G:k=user", "G:mine=1"};
    // The user's k hides both system values, and shared comes from the first system folder. The
    // entry only2 and the group S exist just in the second folder and still show through.
    QTest::newRow("3: user over system-wide copies")
        << 3 << QStringList{"G:k=user", "G:mine=1", "G:only1=1", "G:only2=2", "G:shared=sys1", "S:s=2"};
}

void ConfigTest::cascade()
{
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    writeFile(system(2) + QStringLiteral("/lintrarc"), "[G]\nk=sys2\nonly2=2\nshared=sys2\n[S]\ns=2\n");
    writeFile(system(1) + QStringLiteral("/lintrarc"), "[G]\nk=sys1\nonly1=1\nshared=sys1\n");
    writeFile(home() + QStringLiteral("/lintrarc"), "[G]\nk=user\nmine=1\n");

    SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("lintrarc"),
                                                        SharedConfig::OpenFlags(mode),
                                                        QStandardPaths::GenericConfigLocation);
    QCOMPARE(config->filePath(), home() + QStringLiteral("/lintrarc"));
    QCOMPARE(allEntries(config), expected);

    // Only the user's file is written, and only with its own entries.
    config->group(QStringLiteral("G")).writeEntry(QStringLiteral("new"), 1);
    QVERIFY(config->sync());
    // Values that were visible from the system folders must not be copied into the user's file, or
    // later changes there would stay hidden.
    QCOMPARE(readFile(home() + QStringLiteral("/lintrarc")), QByteArray("[G]\nk=user\nmine=1\nnew=1\n"));
    QCOMPARE(readFile(system(1) + QStringLiteral("/lintrarc")), QByteArray("[G]\nk=sys1\nonly1=1\nshared=sys1\n"));
}

void ConfigTest::cascadeDeleteRevealsSystemValue()
{
    writeFile(system(1) + QStringLiteral("/lintrarc"), "[G]\nk=system\n");
    writeFile(home() + QStringLiteral("/lintrarc"), "[G]\nk=user\n");
    SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("lintrarc"), SharedConfig::FullConfig);
    ConfigGroup group = config->group(QStringLiteral("G"));
    QCOMPARE(group.readEntry(QStringLiteral("k")), QStringLiteral("user"));
    group.deleteEntry(QStringLiteral("k"));
    // Until the sync, the deleted key counts as missing and the system's value does not show yet.
    QVERIFY(!group.hasKey(QStringLiteral("k")));
    QVERIFY(config->sync());
    // With the user's entry gone from disk, the system's value takes its place.
    QCOMPARE(group.readEntry(QStringLiteral("k")), QStringLiteral("system"));
    // The group lost its last entry, so its header is not written either.
    QCOMPARE(readFile(home() + QStringLiteral("/lintrarc")), QByteArray());
}

// Replaces the usual QtTest main because the writer mode has to be recognised before QtTest reads
// the arguments. The application object comes first, as the tests use its name and file path.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments: the program, "--writer", the file, the key prefix and the number of keys.
    // Anything else runs the tests.
    if (args.size() == 5 && args.at(1) == QLatin1String("--writer"))
        return runWriter(args.at(2), args.at(3), args.at(4).toInt());
    ConfigTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_config.moc"
