/*
 * Saves over a file under conditions that make saving hard and checks that the outcome is either
 * the whole new content or the old one. prepare() builds one such condition in a scratch folder
 * and records in the member variables what the test needs to know; faults() then saves, as another
 * user where the fixture asks for it, and compares content, attributes and folder listing with
 * what they were before. The remaining tests cover cancelling, hard links, a write that breaks off
 * half-way and use after a failed open.
 */
#include <LintraHost/safesavefile.h>

#include "savefaults.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace SaveFaults;

namespace {

// A new value needs a case in prepare() and a row in faults_data(). The rows carry it as int, and
// faults() casts it back.
enum Fixture {
    Plain,
    NewFile,
    Symlink,
    SymlinkThroughLinkedFolder,
    HardLink,
    ForeignOwner,
    Acl,
    FolderDefaultAcl,
    Xattr,
    ReadOnlyFolder,
    OwnerCannotBeKept,
    FullDisk,
    FullDiskHardLink,
    ReadOnlyFile,
    Folder,
    MissingFolder,
};

const QByteArray oldContent = "old content\n";

} // namespace

class tst_SafeSaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void faults_data();
    void faults();
    void cancelKeepsOldFile();
    void hardLinkedSnapshotKept();
    void failedWriteInPlaceRestoresOldContent();
    void writeAfterFailureFails();

private:
    // Sets the fixture up; the path to save to, or empty (with m_skip set).
    QString prepare(Fixture fixture);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScratchMount> m_mount;
    QString m_work;      // the folder that holds the file
    QString m_target;    // where the bytes end up
    QString m_otherName; // a second hard link
    bool m_asNobody = false;
    // Set by prepare() instead of skipping there: QSKIP returns without a value, which a function
    // returning QString cannot do.
    QString m_skip;
};

void tst_SafeSaveFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTemporaryDir gives access to its owner alone. The fixtures that save as nobody need to pass
    // through this folder to reach m_work.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther));
    m_work = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(m_work));
    m_otherName.clear();
    m_asNobody = false;
    m_skip.clear();
}

// The order matters: m_work may have been left at 0555, which can keep its entries from being
// removed, and the mount sits on a folder inside m_dir, so it has to go first.
void tst_SafeSaveFile::cleanup()
{
    ::chmod(native(m_work).constData(), 0755);
    m_mount.reset();
    m_dir.reset();
}

QString tst_SafeSaveFile::prepare(Fixture fixture)
{
    const QString path = m_work + QStringLiteral("/doc.txt");
    m_target = path;
    auto make = [&](const QString &p) {
        if (!writeAll(p, oldContent))
            qFatal("cannot write %s", qPrintable(p));
    };
    switch (fixture) {
    case Plain:
        make(path);
        break;
    case NewFile:
        break;
    case Symlink:
        m_target = m_work + QStringLiteral("/real.txt");
        make(m_target);
        QFile::link(QStringLiteral("real.txt"), path);
        break;
    case SymlinkThroughLinkedFolder:
        // ".." after a linked folder leads out of the folder it links to.
        QDir().mkpath(m_work + QStringLiteral("/sub/deep"));
        QFile::link(QStringLiteral("sub/deep"), m_work + QStringLiteral("/linked"));
        m_target = m_work + QStringLiteral("/sub/real.txt");
        make(m_target);
        // The system follows linked to sub/deep first, and ".." from there is sub, so the link
        // means sub/real.txt. Shortening the text of the path instead would give real.txt directly
        // in m_work, which does not exist.
        QFile::link(QStringLiteral("linked/../real.txt"), path);
        break;
    // Both names refer to one file. Replacing doc.txt would leave other-name.txt with the old
    // content, so faults() reads both.
    case HardLink:
        make(path);
        m_otherName = m_work + QStringLiteral("/other-name.txt");
        ::link(native(path).constData(), native(m_otherName).constData());
        break;
    case ForeignOwner:
        if (!isRoot())
            m_skip = QStringLiteral("giving a file to another user needs root");
        make(path);
        giveToNobody(path);
        ::chmod(native(path).constData(), 0640);
        break;
    case Acl:
        make(path);
        m_skip = setAcl(path, QStringLiteral("u:nobody:rw"));
        break;
    case FolderDefaultAcl:
        // The file was there before the folder got a default ACL: it has none.
        make(path);
        // A file created in the folder from now on inherits this entry, and a replacement for
        // doc.txt is such a file.
        m_skip = setAcl(m_work, QStringLiteral("d:u:nobody:rw"));
        break;
    case Xattr:
        make(path);
        if (!setXattr(path, "user.comment", "kept"))
            m_skip = QStringLiteral("this file system has no user attributes");
        break;
    case ReadOnlyFolder:
        make(path);
        giveToNobody(m_work);
        giveToNobody(path);
        ::chmod(native(m_work).constData(), 0555);
        // The folder refuses new files, so no replacement can be created, while the file itself is
        // still writable for its owner. Root would not be held back by these bits.
        m_asNobody = true;
        break;
    case OwnerCannotBeKept:
        // nobody may write the root-owned file and its folder, not give a file to root.
        if (!isRoot())
            m_skip = QStringLiteral("a file of another user needs root to set up");
        make(path);
        ::chown(native(path).constData(), 0, 65534);
        ::chmod(native(path).constData(), 0664);
        giveToNobody(m_work);
        m_asNobody = true;
        break;
    case FullDisk:
    case FullDiskHardLink:
        // Mounted first, as a mount hides what the folder held before. If it fails, the early
        // break keeps fill() from running on the real disk. Filling comes last, since the old file
        // and its link need space too.
        m_mount = std::make_unique<ScratchMount>();
        m_skip = m_mount->mount(m_work);
        if (!m_skip.isEmpty())
            break;
        make(path);
        if (fixture == FullDiskHardLink) {
            m_otherName = m_work + QStringLiteral("/other-name.txt");
            ::link(native(path).constData(), native(m_otherName).constData());
        }
        if (!m_mount->fill())
            m_skip = QStringLiteral("cannot fill the small file system");
        break;
    case ReadOnlyFile:
        make(path);
        giveToNobody(m_work);
        giveToNobody(path);
        ::chmod(native(path).constData(), 0444);
        // nobody owns the folder and could put a new file in the old one's place, but the row
        // expects the read-only mode to be respected and open() to fail.
        m_asNobody = true;
        break;
    case Folder:
        QDir().mkdir(path);
        break;
    case MissingFolder:
        m_target = m_work + QStringLiteral("/missing/doc.txt");
        return m_target;
    }
    return path;
}

void tst_SafeSaveFile::faults_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<bool>("saved");
    // Read right after open(), so it tells where a failure came: a full disk gives replace or in
    // place with saved false, whereas none means that open() itself failed.
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("reason");

    const int replace = SafeSaveFile::ReplaceFile;
    const int inPlace = SafeSaveFile::InPlace;
    const int none = SafeSaveFile::NotOpen;
    QTest::newRow("plain file") << int(Plain) << true << replace << QString();
    QTest::newRow("new file") << int(NewFile) << true << replace << QString();
    QTest::newRow("symlink: the target is written") << int(Symlink) << true << replace << QString();
    QTest::newRow("symlink through a linked folder") << int(SymlinkThroughLinkedFolder) << true << replace << QString();
    QTest::newRow("hard link: in place") << int(HardLink) << true << inPlace << QString();
    QTest::newRow("foreign owner") << int(ForeignOwner) << true << replace << QString();
    QTest::newRow("acl") << int(Acl) << true << replace << QString();
    QTest::newRow("folder's default acl not added") << int(FolderDefaultAcl) << true << replace << QString();
    QTest::newRow("user xattr") << int(Xattr) << true << replace << QString();
    QTest::newRow("read-only folder: in place") << int(ReadOnlyFolder) << true << inPlace << QString();
    QTest::newRow("owner cannot be kept: in place") << int(OwnerCannotBeKept) << true << inPlace << QString();
    QTest::newRow("full disk") << int(FullDisk) << false << replace
                               << QStringLiteral("there is not enough space on the disk");
    QTest::newRow("full disk, hard link") << int(FullDiskHardLink) << false << inPlace
                                          << QStringLiteral("there is not enough space on the disk");
    QTest::newRow("read-only file") << int(ReadOnlyFile) << false << none << QStringLiteral("permission denied");
    QTest::newRow("now a folder") << int(Folder) << false << none << QStringLiteral("it is a folder");
    QTest::newRow("missing folder") << int(MissingFolder) << false << none
                                    << QStringLiteral("the folder does not exist");
}

void tst_SafeSaveFile::faults()
{
    QFETCH(int, fixture);
    QFETCH(bool, saved);
    QFETCH(int, method);
    QFETCH(QString, reason);

    const QString path = prepare(Fixture(fixture));
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    const bool wasLink = QFileInfo(path).isSymLink();
    const Ownership before = Ownership::of(m_target);
    const QStringList listing = entries(m_work);
    const QByteArray newContent = QByteArray(64 * 1024, 'n') + "\n";

    bool ok;
    SafeSaveFile::Method used;
    QString error;
    {
        // Declared before file, so that file is destroyed first, while this object still exists.
        // The block ends both before the checks look at the result.
        std::unique_ptr<AsNobody> as(m_asNobody ? new AsNobody : nullptr);
        SafeSaveFile file(path);
        const bool opened = file.open();
        used = file.method();
        ok = opened && file.write(newContent.left(100)) && file.write(newContent.mid(100)) && file.commit();
        error = file.errorString();
    }

    QCOMPARE(ok, saved);
    QCOMPARE(int(used), method);
    QCOMPARE(error, reason);
    if (fixture == Folder) {
        QVERIFY(QFileInfo(path).isDir());
    } else if (fixture == MissingFolder) {
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    } else {
        const QByteArray expected = saved ? newContent : oldContent;
        QCOMPARE(readAll(m_target), expected);
        if (!m_otherName.isEmpty())
            QCOMPARE(readAll(m_otherName), expected);
    }
    QCOMPARE(QFileInfo(path).isSymLink(), wasLink);

    QStringList expectedListing = listing;
    if (fixture == NewFile) {
        expectedListing << QStringLiteral("doc.txt");
        // The umask can be read only by setting it, so it is put back at once. With a mask of 022
        // the new file must have 0666 & ~022 = 0644, not the narrower mode a temporary file may
        // start with.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(Ownership::of(path).mode & 07777, 0666 & ~mask);
    } else {
        const Ownership after = Ownership::of(m_target);
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral(" became ") + after.describe()));
    }
    // Also catches temporary files left behind, after a failed save as well as a good one.
    QCOMPARE(entries(m_work), expectedListing);
}

void tst_SafeSaveFile::cancelKeepsOldFile()
{
    const QString path = prepare(Plain);
    for (const SafeSaveFile::Method method : {SafeSaveFile::ReplaceFile, SafeSaveFile::InPlace}) {
        const QString link = m_work + QStringLiteral("/second-name.txt");
        // Second round on the same file: the extra link is what makes open() choose InPlace. In
        // the first round the link does not exist and the remove() below simply fails.
        if (method == SafeSaveFile::InPlace)
            QCOMPARE(::link(native(path).constData(), native(link).constData()), 0);
        {
            SafeSaveFile file(path);
            QVERIFY(file.open());
            QCOMPARE(file.method(), method);
            QVERIFY(file.write("half a document"));
            if (method == SafeSaveFile::ReplaceFile)
                file.cancel(); // else the destructor gives up
        }
        QCOMPARE(readAll(path), oldContent);
        QFile::remove(link);
        QCOMPARE(entries(m_work), QStringList{QStringLiteral("doc.txt")});
    }
}

void tst_SafeSaveFile::hardLinkedSnapshotKept()
{
    const QString path = prepare(Plain);
    const QString snapshot = m_work + QStringLiteral("/snapshot.txt");
    QCOMPARE(::link(native(path).constData(), native(snapshot).constData()), 0);
    SafeSaveFile file(path);
    // Has to come before open(), which chooses the method. Replacing gives doc.txt a new file and
    // leaves the old one to snapshot.txt, the opposite of the HardLink fixture.
    file.setWriteThroughHardLinks(false);
    QVERIFY(file.open());
    QCOMPARE(file.method(), SafeSaveFile::ReplaceFile);
    QVERIFY(file.write("new") && file.commit());
    QCOMPARE(readAll(path), QByteArray("new"));
    QCOMPARE(readAll(snapshot), oldContent);
}

void tst_SafeSaveFile::failedWriteInPlaceRestoresOldContent()
{
    // A file-size limit lets the write start and then fail half-way.
    const QString path = prepare(HardLink);
    SafeSaveFile file(path);
    QVERIFY(file.open());
    QCOMPARE(file.method(), SafeSaveFile::InPlace);
    QVERIFY(file.write(QByteArray(64 * 1024, 'n')));

    bool committed;
    {
        // Ends before the file is read back. The write breaks off at 4096 of 65536 bytes, and the
        // old content has to be back when commit() returns; its 12 bytes fit under the limit.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        committed = file.commit();
    }

    QVERIFY(!committed);
    QCOMPARE(file.error(), EFBIG);
    QCOMPARE(readAll(path), oldContent);
    QCOMPARE(readAll(m_otherName), oldContent);
    QCOMPARE(entries(m_work), (QStringList{QStringLiteral("doc.txt"), QStringLiteral("other-name.txt")}));
}

void tst_SafeSaveFile::writeAfterFailureFails()
{
    SafeSaveFile file(m_work + QStringLiteral("/missing/doc.txt"));
    QVERIFY(!file.open());
    QVERIFY(!file.write("x"));
    QVERIFY(!file.commit());
    // The later calls fail without replacing the first error: the code is still the ENOENT from
    // open().
    QCOMPARE(file.error(), ENOENT);
    QVERIFY(!SafeSaveFile::writeFile(QString(), "x"));
}

QTEST_GUILESS_MAIN(tst_SafeSaveFile)
#include "tst_safesavefile.moc"
