// Links that another user (nobody) planted in a folder everyone may write
// (mode 1777, as /tmp): copies and saves follow them only as the kernel's
// protected_symlinks would, and never write through a dangling link without
// Overwrite.
#include "savefaults.h"
#include "transfertest.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <unistd.h>

namespace {

// The test pairs each way of writing with an owner for the link. Nobody means the link's owner is
// neither the one writing nor the folder's owner; FolderOwner hands both link and folder to
// nobody, so the two owners match.
enum class Writer { Copy, CopyOverwrite, Save };
enum class LinkOwner { Nobody, Me, FolderOwner };

} // namespace

// QVariant carries the enums from the data table to QFETCH, so they must be registered, and at
// global scope, which is why the unnamed namespace closes first.
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(LinkOwner)

class tst_SharedFolderLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void links_data();
    void links();
};

void tst_SharedFolderLinks::links_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<LinkOwner>("owner");
    QTest::addColumn<bool>("dangling");
    // True needs an existing target and a link owned by the writer or by the folder's owner; each
    // dangling row expects a refusal.
    QTest::addColumn<bool>("followed");

    QTest::newRow("copy onto nobody's dangling link") << Writer::Copy << LinkOwner::Nobody << true << false;
    QTest::newRow("copy with overwrite onto nobody's link") << Writer::CopyOverwrite << LinkOwner::Nobody << false << false;
    QTest::newRow("copy with overwrite onto nobody's dangling link")
        << Writer::CopyOverwrite << LinkOwner::Nobody << true << false;
    // Ownership alone is not enough: the link is the writer's own, yet a plain copy must not
    // create the file it points to.
    QTest::newRow("copy onto my own dangling link") << Writer::Copy << LinkOwner::Me << true << false;
    QTest::newRow("copy with overwrite onto my own link") << Writer::CopyOverwrite << LinkOwner::Me << false << true;
    QTest::newRow("copy with overwrite onto the folder owner's link")
        << Writer::CopyOverwrite << LinkOwner::FolderOwner << false << true;
    QTest::newRow("save onto nobody's dangling link") << Writer::Save << LinkOwner::Nobody << true << false;
    QTest::newRow("save onto nobody's link") << Writer::Save << LinkOwner::Nobody << false << false;
    QTest::newRow("save onto my own link") << Writer::Save << LinkOwner::Me << false << true;
    QTest::newRow("save onto the folder owner's link") << Writer::Save << LinkOwner::FolderOwner << false << true;
}

void tst_SharedFolderLinks::links()
{
    QFETCH(Writer, writer);
    QFETCH(LinkOwner, owner);
    QFETCH(bool, dangling);
    QFETCH(bool, followed);
    // Changing owners takes root, so other users run just the three rows with their own link;
    // QSKIP ends the current row, not the whole table.
    if (!SaveFaults::isRoot() && owner != LinkOwner::Me)
        QSKIP("a link of another user needs root");

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/links-XXXXXX"));
    QVERIFY(dir.isValid());
    // The user's private folder, and a folder everyone may write.
    const QString secrets = dir.filePath(QStringLiteral("private"));
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(secrets) && QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(secrets).constData(), 0700) == 0);
    // An explicit chmod is needed because mkdir's mode is cut down by the umask; the leading 1 is
    // the sticky bit, without which protected_symlinks would not apply.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    if (owner == LinkOwner::FolderOwner)
        QVERIFY(SaveFaults::giveToNobody(shared));
    const QString secret = secrets + QStringLiteral("/secret");
    // For a dangling row the folder exists but the file doesn't, so a write through the link would
    // succeed in creating it and be noticed below.
    if (!dangling) {
        QVERIFY(SaveFaults::writeAll(secret, "the user's secret\n"));
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    }
    const QString link = shared + QStringLiteral("/planted");
    QVERIFY(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()) == 0);
    // lchown changes the link itself; chown would follow it to the secret, or fail where that is
    // missing.
    if (owner != LinkOwner::Me)
        QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0);

    const QByteArray content("written by the copy or save\n");
    bool ok = false;
    QString told;
    if (writer == Writer::Save) {
        ok = SafeSaveFile::writeFile(link, content, &told);
    } else {
        // The source stays outside the shared folder, so the final listing there shows the link
        // alone.
        const QString source = dir.filePath(QStringLiteral("source"));
        QVERIFY(SaveFaults::writeAll(source, content));
        const Outcome outcome =
            runJob(Fetch::file_copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(link), -1,
                                    Fetch::HideProgressInfo | (writer == Writer::CopyOverwrite ? Fetch::Overwrite
                                                                                               : Fetch::JobFlags())));
        ok = outcome.error == 0;
        told = outcome.text;
    }

    QCOMPARE(ok, followed);
    // Checked for both outcomes: a writer that renames a new file over the link would leave the
    // secret untouched but destroy the link.
    const QFileInfo link_(link);
    QVERIFY2(link_.isSymLink(), "the link itself was replaced");
    if (followed) {
        QCOMPARE(SaveFaults::readAll(secret), content);
        return;
    }
    QVERIFY2(!told.isEmpty(), "the refusal was not told");
    if (dangling)
        QVERIFY2(!QFile::exists(secret), "a file was made where the link points");
    else
        QCOMPARE(SaveFaults::readAll(secret), QByteArray("the user's secret\n"));
    // Just these rows must name the link as the reason; a refusal on the user's own dangling link
    // may be worded otherwise.
    if (owner == LinkOwner::Nobody)
        QVERIFY2(told.contains(QLatin1String("link")), qPrintable(told));
    // A refused write must not leave a temporary file beside the link either.
    QCOMPARE(SaveFaults::entries(shared), QStringList{QStringLiteral("planted")});
}

QTEST_GUILESS_MAIN(tst_SharedFolderLinks)
#include "tst_sharedfolderlinks.moc"
