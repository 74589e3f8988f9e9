/*
 * Checks FileOps on real files: renames that must fail rather than replace a target, and trash
 * records that must hold an encoded path. Rename rows describe both sides as short strings; make()
 * builds what a string says and look() reads it back in the same form, so a row's input is also
 * its expected result. The same cases run through renameNoReplace() and renameNoReplaceFallback(),
 * which must agree. The trash test moves a file for real and then parses the info file written for
 * it.
 */
#include "fileops.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <cerrno>

// Renames that never replace what is there, with the kernel's exclusive
// rename and without it.
class FileOpsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void trashInfoPathIsEncoded_data();
    void trashInfoPathIsEncoded();
};

namespace {

// "file:TEXT", "folder:TEXT" (a folder holding a file of that text), "empty"
// (an empty folder) or "link:TARGET".
void make(const QString &path, const QString &what)
{
    // "file:a" splits into kind "file" and text "a"; "empty" has no colon, so its text is empty.
    const QString kind = what.section(QLatin1Char(':'), 0, 0);
    const QByteArray text = what.section(QLatin1Char(':'), 1).toUtf8();
    if (kind == QLatin1String("link")) {
        // The target is stored as given, so "kept" is relative and resolves to the file of that
        // name beside the link.
        QVERIFY(QFile::link(QString::fromUtf8(text), path));
        return;
    }
    QString file = path;
    if (kind != QLatin1String("file")) {
        // A failing check returns from make() alone; the calling test goes on, already marked as
        // failed.
        QVERIFY(QDir().mkdir(path));
        if (kind == QLatin1String("empty"))
            return;
        file = path + QLatin1String("/inside");
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
}

// What make() made, read back; "-" when nothing is there.
QString look(const QString &path)
{
    const QFileInfo info(path);
    // Links come first because exists() and isDir() follow them: a link to "kept" would otherwise
    // read as "file:kept". Only the last part of the target is used, as symLinkTarget() gives an
    // absolute path.
    if (info.isSymLink())
        return QLatin1String("link:") + info.symLinkTarget().section(QLatin1Char('/'), -1);
    if (!info.exists())
        return QStringLiteral("-");
    if (info.isDir() && QDir(path).isEmpty())
        return QStringLiteral("empty");
    QFile in(info.isDir() ? path + QLatin1String("/inside") : path);
    // "?" matches no row, so an unreadable entry or a folder that lost its "inside" file fails the
    // comparison.
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return (info.isDir() ? QLatin1String("folder:") : QLatin1String("file:")) + QString::fromUtf8(in.readAll());
}

} // namespace

void FileOpsTest::renameNeverReplaces_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error");
    // A plain rename() would silently replace a file by a file and an empty folder by a folder;
    // these rows demand EEXIST there as well.
    const struct
    {
        const char *name;
        const char *source;
        const char *target;
        int error;
    } cases[] = {
        {"file to a free name", "file:a", "-", 0},
        {"file onto a file", "file:a", "file:b", EEXIST},
        {"file onto an empty folder", "file:a", "empty", EEXIST},
        {"folder to a free name", "folder:a", "-", 0},
        {"folder onto an empty folder", "folder:a", "empty", EEXIST},
        {"folder onto a file", "folder:a", "file:b", EEXIST},
        {"link to a free name", "link:kept", "-", 0},
        {"link onto a file", "link:kept", "file:b", EEXIST},
    };
    for (bool fallback : {false, true}) {
        for (const auto &c : cases) {
            QTest::addRow("%s%s", c.name, fallback ? ", without the exclusive rename" : "")
                << fallback << QString::fromLatin1(c.source) << QString::fromLatin1(c.target) << c.error;
        }
    }
}

void FileOpsTest::renameNeverReplaces()
{
    QFETCH(bool, fallback);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, error);
    QTemporaryDir dir;
    make(dir.filePath(QStringLiteral("kept")), QStringLiteral("file:kept"));
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    make(from, source);
    if (target != QLatin1String("-"))
        make(to, target);

    const int result = fallback ? FileOps::renameNoReplaceFallback(from, to) : FileOps::renameNoReplace(from, to);
    QCOMPARE(result, error);
    // After a success "kept" and "to" remain, which makes 2 entries; after a refusal "kept",
    // "from" and "to" do, which makes 3, and both sides must read as before.
    if (error == 0) {
        QCOMPARE(look(from), QStringLiteral("-"));
        QCOMPARE(look(to), source);
    } else {
        QCOMPARE(look(from), source);
        QCOMPARE(look(to), target);
    }
    // Nothing else appeared, and a link's target was left alone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
             error == 0 ? 2 : 3);
    QCOMPARE(look(dir.filePath(QStringLiteral("kept"))), QStringLiteral("file:kept"));
}

void FileOpsTest::trashInfoPathIsEncoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("percent and blank") << QStringLiteral("50% off.txt");
    // The percent sign itself must be encoded, giving "100%2525.txt"; left alone, the name would
    // decode to "100%.txt".
    QTest::newRow("looks encoded") << QStringLiteral("100%25.txt");
    QTest::newRow("URL characters") << QStringLiteral("a#b?c&d=e.txt");
    QTest::newRow("not ASCII") << QStringLiteral("Grüße ∞.txt");
    QTest::newRow("plain") << QStringLiteral("plain-name_1.txt");
}

void FileOpsTest::trashInfoPathIsEncoded()
{
    // The home trash of this test's own data folder.
    QFETCH(QString, name);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // QTemporaryDir does not create missing parent folders, so the data folder has to exist first.
    QVERIFY(QDir().mkpath(data));
    // Lying below the data folder, the file shares a file system with the home trash, and no other
    // trash folder comes into play.
    QTemporaryDir dir(data + QLatin1String("/trashtest-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    make(path, QStringLiteral("file:x"));
    QString inTrash;
    QString error;
    QVERIFY2(FileOps::moveToTrash(path, &inTrash, &error), qPrintable(error));
    QFile info(FileOps::trashInfoPath(inTrash));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = info.readAll().split('\n');
    QByteArray value;
    bool dated = false;
    for (const QByteArray &line : lines) {
        // Without a "Path=" line value stays empty, and the pattern below, which wants at least
        // one character, fails.
        if (line.startsWith("Path="))
            value = line.mid(5);
        dated = dated || line.startsWith("DeletionDate=");
    }
    QCOMPARE(lines.first(), QByteArray("[Trash Info]"));
    QVERIFY(dated);
    // Only unreserved characters and "/" stand as they are; the trash's
    // readers decode the rest back to the name.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9._~/%-]+$")).match(QString::fromLatin1(value)).hasMatch(),
             value.constData());
    QCOMPARE(QUrl::fromPercentEncoding(value), path);
    // The trashed file and its record lie outside the temporary folder, whose own removal would
    // leave them behind.
    QVERIFY(QFile::remove(inTrash));
    QVERIFY(info.remove());
}

QTEST_GUILESS_MAIN(FileOpsTest)
#include "tst_fileops.moc"
