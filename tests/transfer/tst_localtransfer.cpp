#include "savefaults.h"
#include "transfertest.h"

#include <LintraHost/protocolinfo.h>
#include <LintraHost/statjob.h>

#include <QtCore/QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fetch;

namespace {

int currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return int(mask);
}

ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Copies and moves between local paths, and what a local destination gets.
class tst_LocalTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copy_data();
    void copy();
    void overwriteRule_data();
    void overwriteRule();
    void permissions_data();
    void permissions();
    void permissionsBeforeData();
    void moveOnOneFileSystemRenames();
    void moveAcrossFileSystems();
    void localFaults_data();
    void localFaults();
    void replacedDestinationStaysTheUsers_data();
    void replacedDestinationStaysTheUsers();
    void hardLinkedDestinationOnFullDisk();
    // Last: it loads the network library into the process.
    void networkLibraryLoadsOnFirstWebTransfer();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_LocalTransfer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_LocalTransfer::cleanup()
{
    m_dir.reset();
}

void tst_LocalTransfer::copy_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("small") << qint64(10);
    QTest::newRow("several chunks") << qint64(3 * 1024 * 1024 + 17);
}

void tst_LocalTransfer::copy()
{
    QFETCH(qint64, size);
    const QByteArray data = pattern(size);
    QVERIFY(writeFile(path("source.txt"), data));
    const Outcome outcome = runJob(file_copy(QUrl::fromLocalFile(path("source.txt")), QUrl::fromLocalFile(path("copy.txt"))));

    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.results, 1);
    QVERIFY(readFile(path("copy.txt")) == data);
    QVERIFY(readFile(path("source.txt")) == data);
    QCOMPARE(outcome.mimeTypes, QStringList{QStringLiteral("text/plain")});
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("source.txt"), QStringLiteral("copy.txt")}), QStringList());
}

void tst_LocalTransfer::overwriteRule_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("copy") << false << false;
    QTest::newRow("copy, overwrite") << false << true;
    QTest::newRow("move") << true << false;
    QTest::newRow("move, overwrite") << true << true;
}

void tst_LocalTransfer::overwriteRule()
{
    QFETCH(bool, move);
    QFETCH(bool, overwrite);
    QVERIFY(writeFile(path("source.txt"), "new"));
    QVERIFY(writeFile(path("dest.txt"), "old"));
    const QUrl src = QUrl::fromLocalFile(path("source.txt"));
    const QUrl dest = QUrl::fromLocalFile(path("dest.txt"));
    const JobFlags flags = overwrite ? Overwrite : DefaultFlags;
    const Outcome outcome = runJob(move ? file_move(src, dest, -1, flags) : file_copy(src, dest, -1, flags));

    if (overwrite) {
        QCOMPARE(outcome.error, 0);
        QCOMPARE(readFile(path("dest.txt")), QByteArray("new"));
        QCOMPARE(QFileInfo::exists(path("source.txt")), !move);
    } else {
        QCOMPARE(outcome.error, int(ErrorAlreadyExists));
        QCOMPARE(outcome.text, path("dest.txt") + QStringLiteral(" already exists."));
        QCOMPARE(readFile(path("dest.txt")), QByteArray("old"));
        QCOMPARE(readFile(path("source.txt")), QByteArray("new"));
    }
}

void tst_LocalTransfer::permissions_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("existingMode"); // -1: no destination yet
    QTest::addColumn<int>("expected");     // -1: what the umask gives a new file
    QTest::newRow("-1, new file") << -1 << -1 << -1;
    QTest::newRow("-1 keeps an overwritten file's mode") << -1 << 0640 << 0640;
    QTest::newRow("0600") << 0600 << -1 << 0600;
    QTest::newRow("0600 over 0644") << 0600 << 0644 << 0600;
    QTest::newRow("read-only 0400") << 0400 << -1 << 0400;
}

void tst_LocalTransfer::permissions()
{
    QFETCH(int, permissions);
    QFETCH(int, existingMode);
    QFETCH(int, expected);
    if (expected < 0)
        expected = 0666 & ~currentUmask();
    QVERIFY(writeFile(path("source.txt"), "data"));
    ::chmod(QFile::encodeName(path("source.txt")).constData(), 0604);
    if (existingMode >= 0) {
        QVERIFY(writeFile(path("dest.txt"), "old"));
        ::chmod(QFile::encodeName(path("dest.txt")).constData(), mode_t(existingMode));
    }
    const Outcome outcome = runJob(file_copy(QUrl::fromLocalFile(path("source.txt")), QUrl::fromLocalFile(path("dest.txt")),
                                             permissions, Overwrite));
    QCOMPARE(outcome.text, QString());
    QCOMPARE(fileMode(path("dest.txt")), expected);
    QCOMPARE(readFile(path("dest.txt")), QByteArray("data"));
}

void tst_LocalTransfer::permissionsBeforeData()
{
    // The handler sees the file it writes into: its mode is already final.
    auto handler = std::make_shared<TestHandler>(QStringLiteral(":internet"));
    ProtocolInfo::registerHandler(QStringLiteral("testnet"), handler);
    QVERIFY(writeFile(path("dest"), QByteArray()));
    const Outcome outcome = runJob(file_copy(QUrl(QStringLiteral("testnet://host/doc")), QUrl::fromLocalFile(path("dest")),
                                             0600, Overwrite | HideProgressInfo));
    ProtocolInfo::unregisterHandler(QStringLiteral("testnet"));
    QCOMPARE(outcome.error, 0);
    QCOMPARE(handler->sinkMode, 0600);
    QCOMPARE(fileMode(path("dest")), 0600);
    QCOMPARE(readFile(path("dest")), handler->payload);
}

void tst_LocalTransfer::moveOnOneFileSystemRenames()
{
    QVERIFY(writeFile(path("source.txt"), "data"));
    const ino_t before = inode(path("source.txt"));
    const Outcome outcome = runJob(file_move(QUrl::fromLocalFile(path("source.txt")), QUrl::fromLocalFile(path("moved.txt")), 0640));
    QCOMPARE(outcome.text, QString());
    QVERIFY(!QFileInfo::exists(path("source.txt")));
    QCOMPARE(inode(path("moved.txt")), before);
    QCOMPARE(fileMode(path("moved.txt")), 0640);
}

void tst_LocalTransfer::moveAcrossFileSystems()
{
    struct stat a, b;
    if (::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(m_dir->path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("needs /dev/shm on a file system of its own");
    QTemporaryDir other(QStringLiteral("/dev/shm/tst_localtransfer-XXXXXX"));
    QVERIFY(other.isValid());
    const QByteArray data = pattern(2 * 1024 * 1024 + 3);
    QVERIFY(writeFile(other.filePath(QStringLiteral("source.bin")), data));
    const Outcome outcome = runJob(file_move(QUrl::fromLocalFile(other.filePath(QStringLiteral("source.bin"))),
                                             QUrl::fromLocalFile(path("moved.bin"))));
    QCOMPARE(outcome.text, QString());
    QVERIFY(readFile(path("moved.bin")) == data);
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("source.bin"))));
}

void tst_LocalTransfer::localFaults_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("source missing") << "missing.txt" << "dest.txt" << false << int(ErrorDoesNotExist)
                                    << "{dir}/missing.txt does not exist.";
    QTest::newRow("source missing, move") << "missing.txt" << "dest.txt" << true << int(ErrorDoesNotExist)
                                          << "{dir}/missing.txt does not exist.";
    QTest::newRow("source is a folder") << "folder" << "dest.txt" << false << int(ErrorIsDirectory)
                                        << "{dir}/folder is a folder, not a file.";
    QTest::newRow("destination is a folder") << "source.txt" << "folder" << true << int(ErrorIsDirectory)
                                             << "{dir}/folder is a folder, not a file.";
    QTest::newRow("destination folder missing") << "source.txt" << "nope/dest.txt" << false << int(ErrorDoesNotExist)
                                                << "Cannot write to {dir}/nope/dest.txt: its folder does not exist.";
    QTest::newRow("same file") << "source.txt" << "source.txt" << false << int(ErrorAlreadyExists)
                               << "{dir}/source.txt and its destination are the same file.";
    QTest::newRow("no address") << "source.txt" << "" << false << int(ErrorMalformedUrl) << "No address was given.";
}

void tst_LocalTransfer::localFaults()
{
    QFETCH(QString, source);
    QFETCH(QString, dest);
    QFETCH(bool, move);
    QFETCH(int, error);
    QFETCH(QString, text);
    QVERIFY(writeFile(path("source.txt"), "data"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QUrl src = QUrl::fromLocalFile(path(source));
    const QUrl target = dest.isEmpty() ? QUrl() : QUrl::fromLocalFile(path(dest));
    const Outcome outcome = runJob(move ? file_move(src, target, -1, Overwrite) : file_copy(src, target, -1, Overwrite));

    QCOMPARE(outcome.text, text.replace(QLatin1String("{dir}"), m_dir->path()));
    QCOMPARE(outcome.error, error);
    QCOMPARE(readFile(path("source.txt")), QByteArray("data"));
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("source.txt")}), QStringList());
}

enum Destination { HardLinked, ForeignOwner, GroupShared, Acl, UserXattr, Symlink, Folder };

void tst_LocalTransfer::replacedDestinationStaysTheUsers_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("destination");
    const struct {
        const char *name;
        Destination destination;
    } rows[] = {
        {"hard link: every name sees the new content", HardLinked},
        {"nobody:nogroup 640", ForeignOwner},
        {"another user's file the group may write: in place", GroupShared},
        {"acl", Acl},
        {"user xattr", UserXattr},
        {"symlink: the target is written, the link stays", Symlink},
        {"folder: refused, nothing changed", Folder},
    };
    for (const auto &row : rows) {
        QTest::addRow("copy, %s", row.name) << false << int(row.destination);
        QTest::addRow("download, %s", row.name) << true << int(row.destination);
    }
}

void tst_LocalTransfer::replacedDestinationStaysTheUsers()
{
    using namespace SaveFaults;
    QFETCH(bool, download);
    QFETCH(int, destination);
    const QByteArray newContent = pattern(3 * 1024 * 1024 + 5);
    const QString dest = path(QStringLiteral("dest.txt"));
    QString file = dest; // what holds the content
    QStringList names{QStringLiteral("dest.txt"), QStringLiteral("source.txt")};
    QVERIFY(writeFile(path("source.txt"), newContent));
    if (destination == Folder) {
        QVERIFY(QDir().mkdir(dest));
        QVERIFY(writeFile(dest + QStringLiteral("/inside.txt"), "old"));
    } else if (destination == Symlink) {
        file = path(QStringLiteral("target.txt"));
        names << QStringLiteral("target.txt");
        QVERIFY(writeFile(file, "old"));
        QVERIFY(QFile::link(QStringLiteral("target.txt"), dest));
    } else {
        QVERIFY(writeFile(dest, "old"));
    }
    if (destination == HardLinked) {
        names << QStringLiteral("second-name");
        QCOMPARE(::link(native(dest).constData(), native(path("second-name")).constData()), 0);
    } else if (destination == ForeignOwner) {
        if (!isRoot())
            QSKIP("giving a file to another user needs root");
        QVERIFY(giveToNobody(dest));
        QCOMPARE(::chmod(native(dest).constData(), 0640), 0);
    } else if (destination == GroupShared) {
        // Written by nobody, who cannot give a new file root as its owner.
        if (!isRoot())
            QSKIP("a file of another user needs root");
        QCOMPARE(::chown(native(dest).constData(), 0, 65534), 0);
        QCOMPARE(::chmod(native(dest).constData(), 0664), 0);
        QCOMPARE(::chmod(native(m_dir->path()).constData(), 0777), 0);
        QCOMPARE(::chmod(native(QFileInfo(m_dir->path()).absolutePath()).constData(), 0755), 0);
    } else if (destination == Acl) {
        const QString why = setAcl(dest, QStringLiteral("u:nobody:rw"));
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    } else if (destination == UserXattr) {
        if (!setXattr(dest, "user.origin", "kept"))
            QSKIP("this file system takes no user attributes");
    }
    const Ownership before = Ownership::of(file);

    const QUrl target = QUrl::fromLocalFile(dest);
    std::shared_ptr<TestHandler> handler;
    Outcome outcome;
    std::unique_ptr<AsNobody> nobody;
    if (destination == GroupShared)
        nobody = std::make_unique<AsNobody>();
    if (download) {
        handler = std::make_shared<TestHandler>(QStringLiteral(":internet"));
        handler->payload = newContent;
        ProtocolInfo::registerHandler(QStringLiteral("testnet"), handler);
        outcome = runJob(file_copy(QUrl(QStringLiteral("testnet://host/doc")), target, -1, Overwrite | HideProgressInfo));
        ProtocolInfo::unregisterHandler(QStringLiteral("testnet"));
    } else {
        outcome = runJob(file_copy(QUrl::fromLocalFile(path("source.txt")), target, -1, Overwrite | HideProgressInfo));
    }
    nobody.reset();

    if (destination == Folder) {
        QCOMPARE(outcome.error, int(ErrorIsDirectory));
        QCOMPARE(outcome.text, dest + QStringLiteral(" is a folder, not a file."));
        QCOMPARE(entries(dest), QStringList{QStringLiteral("inside.txt")});
        QCOMPARE(readFile(dest + QStringLiteral("/inside.txt")), QByteArray("old"));
    } else {
        QCOMPARE(outcome.text, QString());
        QCOMPARE(outcome.error, 0);
        QVERIFY(readFile(file) == newContent);
        const Ownership after = Ownership::of(file);
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral(" became ") + after.describe()));
    }
    if (destination == HardLinked)
        QVERIFY(readFile(path("second-name")) == newContent);
    if (destination == Symlink)
        QCOMPARE(QFileInfo(dest).symLinkTarget(), file);
    names.sort();
    QCOMPARE(entries(m_dir->path()), names);
}

void tst_LocalTransfer::hardLinkedDestinationOnFullDisk()
{
    // The new content fits beside the file, but not into it as well: the
    // write in place fails, and both names keep the old content whole.
    using namespace SaveFaults;
    ScratchMount disk;
    const QString why = disk.mount(path(QStringLiteral("disk")), 1024);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QString dest = disk.path() + QStringLiteral("/dest.txt");
    const QString other = disk.path() + QStringLiteral("/second-name");
    const QByteArray newContent = pattern(256 * 1024);
    QVERIFY(writeFile(dest, "old"));
    QCOMPARE(::link(native(dest).constData(), native(other).constData()), 0);
    QVERIFY(disk.fill(newContent.size() + 16 * 1024));

    for (const bool download : {false, true}) {
        Outcome outcome;
        if (download) {
            auto handler = std::make_shared<TestHandler>(QStringLiteral(":internet"));
            handler->payload = newContent;
            ProtocolInfo::registerHandler(QStringLiteral("testnet"), handler);
            outcome = runJob(file_copy(QUrl(QStringLiteral("testnet://host/doc")), QUrl::fromLocalFile(dest), -1,
                                       Overwrite | HideProgressInfo));
            ProtocolInfo::unregisterHandler(QStringLiteral("testnet"));
        } else {
            QVERIFY(writeFile(path("source.txt"), newContent));
            outcome = runJob(file_copy(QUrl::fromLocalFile(path("source.txt")), QUrl::fromLocalFile(dest), -1,
                                       Overwrite | HideProgressInfo));
        }
        QCOMPARE(outcome.error, int(ErrorDiskFull));
        QCOMPARE(outcome.text, QStringLiteral("There is no space left on the device for %1.").arg(dest));
        QCOMPARE(readFile(dest), QByteArray("old"));
        QCOMPARE(readFile(other), QByteArray("old"));
        QCOMPARE(Ownership::of(dest).links, nlink_t(2));
        QCOMPARE(entries(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("dest.txt"),
                                                    QStringLiteral("second-name")}));
    }
}

namespace {

bool networkMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Network");
}

// A port on 127.0.0.1 that nothing listens on: bound once, then let go.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

void tst_LocalTransfer::networkLibraryLoadsOnFirstWebTransfer()
{
    // Local transfers and questions about protocols leave Qt's network stack out.
    QVERIFY(writeFile(path("source.txt"), "text"));
    QCOMPARE(runJob(file_copy(QUrl::fromLocalFile(path("source.txt")), QUrl::fromLocalFile(path("copy.txt")))).error, 0);
    QCOMPARE(ProtocolInfo::protocolClass(QStringLiteral("https")), QStringLiteral(":internet"));
    QVERIFY(!networkMapped());

    // The first web transfer loads it and really goes out.
    const int port = closedPort();
    QVERIFY(port > 0);
    const Outcome outcome = runJob(Fetch::stat(QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(port))));
    QCOMPARE(outcome.error, int(Fetch::ErrorConnectionRefused));
    QVERIFY(networkMapped());
}

QTEST_GUILESS_MAIN(tst_LocalTransfer)
#include "tst_localtransfer.moc"
