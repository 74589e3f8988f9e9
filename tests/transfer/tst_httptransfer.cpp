/*
 * Tests file copies, moves and uploads over HTTP and HTTPS by running real jobs and comparing
 * their outcome with the files left on both sides. A single nginx, started in initTestCase(),
 * serves all tests from one document root, while a FaultServer is created where a server has to
 * misbehave. init() gives every row a new temporary directory and restores the process-wide
 * transfer settings that some rows change. The program also serves as its own child process:
 * main() runs either the tests or the short download that abandonedDownload() needs.
 */
#include "faultserver.h"
#include "nginxfixture.h"
#include "transfertest.h"

#include <LintraHost/statjob.h>
#include <LintraHost/transfersettings.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QSslCertificate>

#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

using namespace Fetch;

namespace {

// A small tmpfs, for a full or a read-only file system; needs the right to
// mount (root in CI).
class TinyMount
{
public:
    // Creates the directory if needed and mounts over it. A failed mount doesn't throw but leaves
    // isMounted() false, so the caller has to ask before relying on the size or the flags, and
    // skips its row otherwise.
    TinyMount(const QString &path, const char *options, unsigned long flags)
        : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, options) == 0;
    }
    ~TinyMount()
    {
        // MNT_DETACH takes the mount out of the directory tree at once, even if a file on it is
        // still open. In faults() this happens when the function returns, so before cleanup()
        // removes the temporary directory around it.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted = false;
};

// Chooses the setup in faults(). The values travel through the test table as int, which needs no
// metatype declaration, and are cast back for the switch. A new value needs both a row in
// faults_data() and a case in faults().
enum Fault {
    NotFound, Forbidden, WrongPassword, NoCredentials, PasswordInMissingUrl, UploadNotAllowed,
    ConnectionRefused, HostNotFound, StallInBody, StallAtStart, ShortBody, CutChunked, CutInChunk,
    CutLarge, DestinationExists, DestinationNotWritable, DestinationFolderMissing, SourceMissing, DiskFull, DiskFullLate,
    TlsUntrusted, TlsWrongHost, RedirectToHttp, RedirectLoop, UploadRedirect301, UploadRedirect303,
    UploadRedirectCrossOrigin, UnsupportedScheme, CredentialsToOtherHost,
    UploadWrongPassword, UploadTlsUntrusted, UploadConnectionRefused, UploadStall
};

} // namespace

// Downloads, uploads and their failures against a real nginx and a few
// misbehaving servers of our own.
class tst_HttpTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void download_data();
    void download();
    void upload_data();
    void upload();
    void uploadMimeType_data();
    void uploadMimeType();
    void uploadWithoutOverwrite();
    void uploadToServerWithoutExpect();
    void keptConnections_data();
    void keptConnections();
    void sharedConnections_data();
    void sharedConnections();
    void tlsSessionResumedOnAnotherThread();
    void remoteToRemote_data();
    void remoteToRemote();
    void abandonedDownload_data();
    void abandonedDownload();
    void bodyEndedByClose();
    void faults_data();
    void faults();

private:
    QString placeholders(QString text) const;

    NginxFixture m_nginx;
    // The certificate of the test server. init() installs it again for each row, because the rows
    // for untrusted certificates remove it.
    QList<QSslCertificate> m_trusted;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The contents of big.bin on the server, which is larger than both of the small file systems
    // used for the disk-full rows.
    QByteArray m_big;
};

void tst_HttpTransfer::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    m_trusted = QSslCertificate::fromPath(m_nginx.certificatePath());
    QCOMPARE(m_trusted.size(), 1);
    // The settings take their start values from the environment.
    QTest::ignoreMessage(QtWarningMsg, "No certificates in \"/nonexistent.pem\" from LINTRA_CA_CERTIFICATES");
    // The variables have to be set before the first use of TransferSettings. The list is separated
    // by colons, and its first entry doesn't exist on purpose: it must cause the warning expected
    // above without keeping the second one from being loaded.
    qputenv("LINTRA_CA_CERTIFICATES", QFile::encodeName(QStringLiteral("/nonexistent.pem:") + m_nginx.certificatePath()));
    qputenv("LINTRA_TRANSFER_STALL_TIMEOUT", "7");
    QCOMPARE(TransferSettings::additionalCaCertificates(), m_trusted);
    // The variable is in seconds and the setting in milliseconds, so "7" becomes 7000.
    QCOMPARE(TransferSettings::stallTimeout(), 7000);
    m_big = pattern(5 * 1024 * 1024 + 123); // several chunks and an odd tail
    QVERIFY(m_nginx.writeFile(QStringLiteral("a.txt"), "Hello from nginx\n"));
    QVERIFY(m_nginx.writeFile(QStringLiteral("empty.txt"), QByteArray()));
    QVERIFY(m_nginx.writeFile(QStringLiteral("big.bin"), m_big));
    QByteArray text;
    // Repetitive text, so that a compressed answer would be clearly smaller than the stored file.
    for (int i = 0; i < 5000; ++i)
        text += "A line that compresses very well, number " + QByteArray::number(i) + "\n";
    QVERIFY(m_nginx.writeFile(QStringLiteral("text.txt"), text));
}

void tst_HttpTransfer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // These settings belong to the process and not to a job. A row that trusted no certificate or
    // cut the timeout to 300 ms would otherwise change the result of the rows after it.
    TransferSettings::setAdditionalCaCertificates(m_trusted);
    TransferSettings::setStallTimeout(30000);
}

void tst_HttpTransfer::cleanup()
{
    m_dir.reset();
}

// Fills in what is known only at run time: the two ports and the temporary directory. The closing
// brace is part of each pattern, so replacing {http} leaves {https} alone. The placeholders
// {server}, {host}, {port} and {sport} depend on the row and are filled in by faults() itself.
QString tst_HttpTransfer::placeholders(QString text) const
{
    text.replace(QLatin1String("{http}"), QStringLiteral("http://127.0.0.1:%1").arg(m_nginx.port()));
    text.replace(QLatin1String("{https}"), QStringLiteral("https://127.0.0.1:%1").arg(m_nginx.httpsPort()));
    text.replace(QLatin1String("{dir}"), m_dir->path());
    return text;
}

void tst_HttpTransfer::download_data()
{
    // "file" is the path below the server's root whose contents must arrive. It is named apart
    // from the URL because the redirecting, compressing and protected locations all lead to the
    // same few files.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mimeType");

    using N = NginxFixture;
    const N &n = m_nginx;
    QTest::newRow("small") << n.url(N::Plain, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("several chunks") << n.url(N::Plain, "big.bin") << "big.bin" << "application/octet-stream";
    QTest::newRow("empty") << n.url(N::Plain, "empty.txt") << "empty.txt" << "text/plain";
    // The result is compared with the file on disk, in size as well as contents, so a gzip body
    // written out as received would fail here.
    QTest::newRow("stored bytes, not gzip") << n.url(N::Compressed, "text.txt") << "text.txt" << "text/plain";
    QTest::newRow("rate-limited") << n.url(N::RateLimited, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("301") << n.url(N::Redirect301, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("302") << n.url(N::Redirect302, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("303") << n.url(N::Redirect303, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("307") << n.url(N::Redirect307, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("308") << n.url(N::Redirect308, "a.txt") << "a.txt" << "text/plain";
    // The encrypted direction is followed. The opposite one, from https to http, must stop the
    // transfer and is a row in faults_data().
    QTest::newRow("http to https") << n.url(N::RedirectToHttps, "a.txt") << "a.txt" << "text/plain";
    QTest::newRow("basic authentication") << n.authUrl("a.txt") << "a.txt" << "text/plain";
    QTest::newRow("https") << n.url(N::Plain, "big.bin", true) << "big.bin" << "application/octet-stream";
    QTest::newRow("https with authentication") << n.authUrl("a.txt", true) << "a.txt" << "text/plain";
}

void tst_HttpTransfer::download()
{
    QFETCH(QUrl, url);
    QFETCH(QString, file);
    QFETCH(QString, mimeType);

    // As a read-only part does it: into an existing empty temporary file,
    // owner-only, overwriting.
    const QString dest = m_dir->filePath(QStringLiteral("download"));
    QVERIFY(writeFile(dest, QByteArray()));
    // The file starts with mode 0604 and the job is asked for 0600. The check of the mode below
    // thus shows that the requested permissions win over those of the file being replaced.
    QFile::setPermissions(dest, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    FileCopyJob *job = file_copy(url, QUrl::fromLocalFile(dest), 0600, Overwrite | HideProgressInfo);
    const Outcome outcome = runJob(job);

    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.error, 0);
    // One result signal, and the job deletes itself afterwards; callers rely on both.
    QCOMPARE(outcome.results, 1);
    QVERIFY(outcome.deleted);
    const QByteArray expected = m_nginx.readFile(file);
    // The sizes are compared first because a mismatch then prints two numbers. The contents go
    // through QVERIFY, which reports only that they differ and doesn't print megabytes of data.
    QCOMPARE(readFile(dest).size(), expected.size());
    QVERIFY(readFile(dest) == expected);
    QCOMPARE(outcome.total, qint64(expected.size()));
    // Exactly one type may be reported. For the redirected rows this means that the type of the
    // redirect's own answer must not show up in the list.
    QCOMPARE(outcome.mimeTypes, QStringList{mimeType});
    QVERIFY(outcome.mimeBeforeResult);
    QCOMPARE(fileMode(dest), 0600);
    // A partial file left beside the destination would be listed here.
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("download")}), QStringList());
}

void tst_HttpTransfer::upload_data()
{
    // "url" is where the job sends the file and "stored" where it must end up on disk. They differ
    // by the location's prefix, and in the redirect rows the request first goes to another
    // location altogether.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("stored"); // where it lands below the root
    QTest::addColumn<bool>("move");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("overwrite");

    using N = NginxFixture;
    const N &n = m_nginx;
    QTest::newRow("move") << n.url(N::WebDav, "up/moved.txt") << "up/moved.txt" << true << qint64(100) << true;
    QTest::newRow("copy") << n.url(N::WebDav, "up/copied.txt") << "up/copied.txt" << false << qint64(100) << true;
    // The folders deep and er don't exist beforehand, so the upload succeeds only if they are
    // created along the way. The size of 3145735 bytes leaves a tail of 7 bytes after three full
    // mebibytes.
    QTest::newRow("new folders, several chunks") << n.url(N::WebDav, "up/deep/er/big.bin") << "up/deep/er/big.bin" << true
                                                 << qint64(3 * 1024 * 1024 + 7) << true;
    QTest::newRow("over an existing file") << n.url(N::WebDav, "a-copy.txt") << "a-copy.txt" << true << qint64(10) << true;
    QTest::newRow("307 same origin") << n.url(N::Redirect307, "up/r307.txt") << "up/r307.txt" << true << qint64(100) << true;
    QTest::newRow("308 same origin") << n.url(N::Redirect308, "up/r308.txt") << "up/r308.txt" << true << qint64(100) << true;
    QTest::newRow("basic authentication") << n.authUrl("up/auth.txt") << "up/auth.txt" << true << qint64(100) << true;
    // Above 1 MiB the server is asked before the body goes.
    QTest::newRow("basic authentication, large body") << n.authUrl("up/auth.bin") << "up/auth.bin" << true
                                                      << qint64(3 * 1024 * 1024) << true;
    QTest::newRow("307 same origin, large body") << n.url(N::Redirect307, "up/r307.bin") << "up/r307.bin" << true
                                                 << qint64(3 * 1024 * 1024) << true;
    QTest::newRow("https") << n.url(N::WebDav, "up/secure.bin", true) << "up/secure.bin" << true << qint64(200000) << true;
    QTest::newRow("https, many pieces, uneven end") << n.url(N::WebDav, "up/secure-big.bin", true) << "up/secure-big.bin"
                                                    << false << qint64(9 * 1024 * 1024 + 7) << true;
    // Without Overwrite the upload succeeds only if nothing has that name yet. No other row may
    // therefore store a file under the names used by this row and the next.
    QTest::newRow("basic authentication, new file only") << n.authUrl("up/auth-new.txt") << "up/auth-new.txt" << true
                                                         << qint64(100) << false;
    QTest::newRow("empty file, new file only") << n.url(N::WebDav, "up/empty.txt") << "up/empty.txt" << true
                                               << qint64(0) << false;
}

void tst_HttpTransfer::upload()
{
    QFETCH(QUrl, url);
    QFETCH(QString, stored);
    QFETCH(bool, move);
    QFETCH(qint64, size);
    QFETCH(bool, overwrite);

    // Written before every row, although only "over an existing file" uses it. The old contents
    // are 17 bytes and the new ones 10, so a replacement that didn't shorten the file would leave
    // old bytes at the end and fail the comparison.
    QVERIFY(m_nginx.writeFile(QStringLiteral("a-copy.txt"), "previous contents"));
    const QByteArray data = pattern(size);
    const QString source = m_dir->filePath(QStringLiteral("source.bin"));
    QVERIFY(writeFile(source, data));
    const JobFlags flags = overwrite ? Overwrite : DefaultFlags;
    FileCopyJob *job = move ? file_move(QUrl::fromLocalFile(source), url, -1, flags)
                            : file_copy(QUrl::fromLocalFile(source), url, -1, flags);
    const Outcome outcome = runJob(job);

    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.error, 0);
    QCOMPARE(outcome.results, 1);
    // Compared on the server's disk and not by downloading it again, so an error in the download
    // code can't hide one in the upload code.
    QVERIFY(m_nginx.readFile(stored) == data);
    // A move removes the local source after the upload, while a copy must leave it in place.
    QCOMPARE(QFileInfo::exists(source), !move);
}

void tst_HttpTransfer::uploadMimeType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("mimeType");

    // The name takes precedence: the data begins like a PDF, but the .txt ending decides. In the
    // second row the name has no ending, so the content has to tell the type.
    QTest::newRow("from the name") << "notes.txt" << QByteArray("%PDF-1.4\n") << "text/plain";
    QTest::newRow("from the content") << "document" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << "application/pdf";
}

void tst_HttpTransfer::uploadMimeType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, mimeType);

    // The type of the local source, told before the result; the content
    // still goes out whole.
    const QString source = m_dir->filePath(name);
    QVERIFY(writeFile(source, data));
    const Outcome outcome = runJob(file_copy(QUrl::fromLocalFile(source), m_nginx.url(NginxFixture::WebDav, "up/" + name), -1, Overwrite));
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.mimeTypes, QStringList{mimeType});
    QVERIFY(outcome.mimeBeforeResult);
    // Finding the type may need a look at the first bytes of the source. They must still be part
    // of what is sent, or the stored file would lack its beginning.
    QCOMPARE(m_nginx.readFile(QStringLiteral("up/") + name), data);
}

void tst_HttpTransfer::uploadWithoutOverwrite()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("exists.txt"), "on the server"));
    const QString source = m_dir->filePath(QStringLiteral("source.txt"));
    QVERIFY(writeFile(source, "local"));
    // No flags are given, so an existing file on the server must be neither replaced nor changed.
    const Outcome outcome = runJob(file_move(QUrl::fromLocalFile(source), m_nginx.url(NginxFixture::WebDav, "exists.txt")));

    QCOMPARE(outcome.error, int(ErrorAlreadyExists));
    QCOMPARE(outcome.text, placeholders(QStringLiteral("{http}/dav/exists.txt already exists.")));
    QCOMPARE(m_nginx.readFile(QStringLiteral("exists.txt")), QByteArray("on the server"));
    // The refused move must keep its source, as it is the only copy of the new contents. The
    // second move below then uses the same file.
    QVERIFY(QFileInfo::exists(source));

    // Nothing there yet: the same call uploads.
    const Outcome fresh = runJob(file_move(QUrl::fromLocalFile(source), m_nginx.url(NginxFixture::WebDav, "fresh.txt")));
    QCOMPARE(fresh.text, QString());
    QCOMPARE(m_nginx.readFile(QStringLiteral("fresh.txt")), QByteArray("local"));
}

void tst_HttpTransfer::uploadToServerWithoutExpect()
{
    FaultServer server(FaultServer::RefuseExpect);
    QVERIFY(server.isListening());
    // 1572864 bytes, which is above the 1 MiB from which the server is asked before the body is
    // sent. A smaller body would go out at once and never meet the refusal.
    const QByteArray data = pattern(3 * 1024 * 1024 / 2); // large enough to ask first
    const QString source = m_dir->filePath(QStringLiteral("source.bin"));
    QVERIFY(writeFile(source, data));
    const Outcome outcome = runJob(file_move(QUrl::fromLocalFile(source), server.url(QStringLiteral("up.bin")), -1, Overwrite));
    QCOMPARE(outcome.text, QString());
    // The refusal concerns only the question, so the job has to send the request again without it.
    // The body must then arrive whole and the source be removed, as with any other move.
    QVERIFY(server.storedBody() == data);
    QVERIFY(!QFileInfo::exists(source));
}

void tst_HttpTransfer::keptConnections_data()
{
    // The mode is passed as int and cast back to FaultServer::Mode in the test. "connections"
    // counts what the server accepted over all jobs of the row, which tells a reused connection
    // from a new one.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("lastError"); // of the last job; the others succeed
    QTest::addColumn<int>("connections");

    const QString closed = QStringLiteral("The server of {server}/up.txt closed the connection unexpectedly.");
    QTest::newRow("uploads share a connection") << int(FaultServer::KeepAlive) << true << 3 << QString() << 1;
    QTest::newRow("downloads share a connection") << int(FaultServer::KeepAlive) << false << 3 << QString() << 1;
    // The first job leaves its connection open and the server drops it when the second request
    // arrives. Since no byte of an answer came, the job may try again: it succeeds, and the server
    // has seen two connections.
    QTest::newRow("upload retried on a fresh connection") << int(FaultServer::DropSecond) << true << 2 << QString() << 2;
    QTest::newRow("download retried on a fresh connection") << int(FaultServer::DropSecond) << false << 2 << QString() << 2;
    // Here part of an answer has arrived, so the request may already have taken effect. The job
    // must report the error and not repeat the request, which keeps the count at one.
    QTest::newRow("no retry once an answer began") << int(FaultServer::CutSecond) << true << 2 << closed << 1;
}

void tst_HttpTransfer::keptConnections()
{
    QFETCH(int, mode);
    QFETCH(bool, upload);
    QFETCH(int, jobs);
    QFETCH(QString, lastError);
    QFETCH(int, connections);

    FaultServer server{FaultServer::Mode(mode)};
    QVERIFY(server.isListening());
    const QUrl url = server.url(upload ? QStringLiteral("up.txt") : QStringLiteral("a.txt"));
    const QString local = m_dir->filePath(QStringLiteral("local.txt"));
    for (int i = 0; i < jobs; ++i) {
        const QByteArray data = "upload number " + QByteArray::number(i);
        // An upload gets different contents each time, so storedBody() can't match by way of an
        // earlier job. For a download the file is emptied, so that the "hello" of the previous
        // round isn't taken for a new one.
        QVERIFY(writeFile(local, upload ? data : QByteArray()));
        FileCopyJob *job = upload ? file_copy(QUrl::fromLocalFile(local), url, -1, Overwrite | HideProgressInfo)
                                  : file_copy(url, QUrl::fromLocalFile(local), -1, Overwrite | HideProgressInfo);
        const Outcome outcome = runJob(job);
        const bool last = i == jobs - 1;
        // Only the last job may fail, and only with the text of its row. The address is filled in
        // here because the server picks its port when it starts.
        QCOMPARE(outcome.text, last ? QString(lastError).replace(QLatin1String("{server}"), QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())) : QString());
        if (outcome.error)
            continue;
        if (upload)
            QCOMPARE(server.storedBody(), data);
        else
            QCOMPARE(readFile(local), QByteArray("hello"));
    }
    // Counted after all jobs are done. Three jobs with one connection mean that the second and
    // third used the one the first had left open.
    QCOMPARE(server.connections(), connections);
}

void tst_HttpTransfer::sharedConnections_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void tst_HttpTransfer::sharedConnections()
{
    // Downloads and a save (its PUT and the HEAD for the new tag) of one
    // process go over one connection; over https as HTTP/2.
    QFETCH(bool, https);
    // The log covers the whole run of nginx, so its present length marks where the requests of
    // this test begin.
    const qsizetype from = m_nginx.accessLog().size();
    const QString local = m_dir->filePath(QStringLiteral("local.txt"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writeFile(local, QByteArray()));
        QCOMPARE(runJob(file_copy(m_nginx.url(NginxFixture::Plain, "a.txt", https), QUrl::fromLocalFile(local), -1,
                                  Overwrite | HideProgressInfo)).text, QString());
    }
    QVERIFY(writeFile(local, "saved"));
    const QUrl saved = m_nginx.url(NginxFixture::WebDav, "shared.txt", https);
    QCOMPARE(runJob(file_copy(QUrl::fromLocalFile(local), saved, -1, Overwrite | HideProgressInfo)).text, QString());
    // The stat stands in for the HEAD with which a save asks for the new tag.
    QCOMPARE(runJob(Fetch::stat(saved, HideProgressInfo)).text, QString());

    const QStringList lines = m_nginx.accessLog().mid(from).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three GETs, one PUT and one HEAD. An additional request, such as a repeated one or one for a
    // folder, would show up as a sixth line.
    QCOMPARE(lines.size(), 5);
    QSet<QString> connections;
    const QRegularExpression connection(QStringLiteral("connection=(\\d+)"));
    for (const QString &line : lines) {
        // The protocol is read from the request line in the log, so this is what the server really
        // spoke and not what the client asked for.
        QVERIFY2(line.contains(https ? QLatin1String(" HTTP/2.0\"") : QLatin1String(" HTTP/1.1\"")), qPrintable(line));
        connections.insert(connection.match(line).captured(1));
    }
    // The set holds the connection numbers without duplicates, so a size of one means that all
    // five requests shared a connection.
    QCOMPARE(connections.size(), 1);
}

void tst_HttpTransfer::tlsSessionResumedOnAnotherThread()
{
    // Each thread has its own connections, but the TLS session is the process's.
    const QUrl url = m_nginx.url(NginxFixture::Plain, "a.txt", true);
    const QString local = m_dir->filePath(QStringLiteral("local.txt"));
    QVERIFY(writeFile(local, QByteArray()));
    // This download makes the full handshake and leaves the session for the second one. The log
    // position is taken only afterwards, so that what follows it belongs to the other thread.
    QCOMPARE(runJob(file_copy(url, QUrl::fromLocalFile(local), -1, Overwrite | HideProgressInfo)).text, QString());
    const qsizetype from = m_nginx.accessLog().size();

    QThread thread;
    // Living in the new thread, this object makes the call below run there. The job is then
    // created in that thread and served by its event loop.
    QObject context;
    context.moveToThread(&thread);
    thread.start();
    // -1 stands for "not finished yet", as a successful job reports 0. The variable is atomic
    // because the other thread writes it while this one polls it.
    std::atomic<int> error{-1};
    QMetaObject::invokeMethod(&context, [&] {
        FileCopyJob *job = file_copy(url, QUrl::fromLocalFile(local), -1, Overwrite | HideProgressInfo);
        // Without a context object the lambda runs in the thread that emits the signal, so it
        // needs no event loop on this side.
        QObject::connect(job, &Job::result, [&error](Job *j) { error = j->error(); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(error != -1, 30000);
    thread.quit();
    // The thread must have ended before the QThread goes out of scope, because destroying one that
    // still runs aborts the program.
    QVERIFY(thread.wait());
    QCOMPARE(int(error), 0);
    // nginx logs "r" for a connection that resumed an earlier TLS session.
    const QString line = m_nginx.accessLog().mid(from).trimmed();
    QVERIFY2(line.endsWith(QLatin1String(" reused=r")), qPrintable(line));
}

void tst_HttpTransfer::remoteToRemote_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

void tst_HttpTransfer::remoteToRemote()
{
    QFETCH(bool, move);
    const QByteArray data = pattern(2 * 1024 * 1024 + 5);
    // Written again for each row, since the move removes it.
    QVERIFY(m_nginx.writeFile(QStringLiteral("r2r/source.bin"), data));
    const QUrl src = m_nginx.url(NginxFixture::WebDav, "r2r/source.bin");
    // The source is read over http and the destination written over https. These are different
    // origins, so the data has to pass through the client although one nginx serves both.
    const QUrl dest = m_nginx.url(NginxFixture::WebDav, "r2r/dest.bin", true);
    const Outcome outcome = runJob(move ? file_move(src, dest, -1, Overwrite) : file_copy(src, dest, -1, Overwrite));

    QCOMPARE(outcome.text, QString());
    QVERIFY(m_nginx.readFile(QStringLiteral("r2r/dest.bin")) == data);
    // The source on the server may go only in the move, and only after the destination has been
    // stored.
    QCOMPARE(QFileInfo::exists(m_nginx.localPath(QStringLiteral("r2r/source.bin"))), !move);
}

void tst_HttpTransfer::abandonedDownload_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("how");
    // A value of 0 abandons the job at its first data, and 5000000 well into the body.
    QTest::addColumn<qint64>("after"); // bytes received before the job is abandoned

    // Two sources and three ways to end give six rows; the loop below adds two more for http.
    for (const bool remote : {true, false}) {
        for (const char *how : {"kill", "delete", "exit"})
            QTest::addRow("%s, %s", remote ? "http" : "local", how) << remote << QString::fromLatin1(how) << qint64(0);
    }
    // With the file written in a thread of its own by then.
    for (const char *how : {"kill", "delete"})
        QTest::addRow("http, %s, megabytes in", how) << true << QString::fromLatin1(how) << qint64(5000000);
}

void tst_HttpTransfer::abandonedDownload()
{
    QFETCH(bool, remote);
    QFETCH(QString, how);
    QFETCH(qint64, after);

    // The hidden partial file beside the destination must go with the job,
    // however it ends.
    const QString dest = m_dir->filePath(QStringLiteral("keep.txt"));
    QVERIFY(writeFile(dest, "keep me"));
    // The rate limit keeps the transfer going long enough to be abandoned in the middle.
    QUrl src = m_nginx.url(NginxFixture::RateLimited, "big.bin");
    // Used only by the rows that wait for megabytes. This server cuts its body after 6000000
    // bytes, so the threshold of 5000000 is passed before the job could fail by itself.
    FaultServer server(FaultServer::CutLarge);
    if (after > 0)
        src = server.url(QStringLiteral("large"));
    if (!remote) {
        const QString big = m_dir->filePath(QStringLiteral("big.bin"));
        // 64 MiB, so that a local copy too still has work left when its first progress is
        // reported.
        QVERIFY(writeFile(big, QByteArray(64 * 1024 * 1024, 'b')));
        src = QUrl::fromLocalFile(big);
    }
    if (how == QLatin1String("exit")) {
        // A program that quits while the job runs and never deletes it.
        QProcess child;
        // The child would inherit the list set in initTestCase(), whose missing first file causes
        // a warning. As its error output must be empty, it gets the valid path only.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LINTRA_CA_CERTIFICATES"), m_nginx.certificatePath());
        child.setProcessEnvironment(env);
        // Starts this same program. Together with its name that makes four arguments, which is
        // what main() checks before it turns to quitWhileDownloading().
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--quit-while-downloading"), src.toString(), dest});
        QVERIFY(child.waitForFinished(60000));
        // The child writes to its error output and exits with 1 if the job ended before it could
        // quit. Both checks together show that the download was really interrupted.
        QCOMPARE(child.readAllStandardError(), QByteArray());
        QCOMPARE(child.exitCode(), 0);
    } else {
        FileCopyJob *job = file_copy(src, QUrl::fromLocalFile(dest), -1, Overwrite);
        QSignalSpy results(job, &Job::result);
        // Acts on the first progress beyond the threshold. More progress may arrive before a
        // deleteLater() takes effect; calling it again does no harm.
        connect(job, &Job::processedSize, this, [job, how, after](Job *, qint64 bytes) {
            if (bytes <= after)
                return;
            if (how == QLatin1String("kill"))
                job->kill(Job::Quietly);
            else
                job->deleteLater();
        });
        const Outcome outcome = runJob(job);
        QVERIFY(outcome.deleted);
        // Neither a quiet kill nor a deletion may announce a result. The spy counts this
        // independently of what runJob() records.
        QCOMPARE(results.count(), 0);
    }
    // The destination must keep its old contents, since new data goes to the partial file and
    // replaces the destination only when complete.
    QCOMPARE(readFile(dest), QByteArray("keep me"));
    QStringList expected{QStringLiteral("keep.txt")};
    // In the local rows the source lies in the same directory and isn't a stray file.
    if (!remote)
        expected.append(QStringLiteral("big.bin"));
    QCOMPARE(strayFiles(m_dir->path(), expected), QStringList());
}

void tst_HttpTransfer::bodyEndedByClose()
{
    // Without a length or chunks, the close is the body's regular end.
    FaultServer server(FaultServer::CloseDelimited);
    QVERIFY(server.isListening());
    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    QVERIFY(writeFile(dest, QByteArray()));
    const Outcome outcome = runJob(file_copy(server.url(QStringLiteral("close")), QUrl::fromLocalFile(dest), 0600, Overwrite));
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.error, 0);
    // All 1000 bytes must be there and count as complete. The rows for cut chunked bodies in
    // faults_data() are the counterpart: there the framing shows that the end is missing, and the
    // same kind of close is an error.
    QCOMPARE(readFile(dest), QByteArray(1000, 'x'));
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.txt")}), QStringList());
}

void tst_HttpTransfer::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("error");
    // The whole message is compared, not just the code, because users get to read it. The texts
    // are templates, as ports and paths change with every run.
    QTest::addColumn<QString>("text"); // with {http}, {https}, {dir}, {server} and {host} filled in

    QTest::newRow("404") << int(NotFound) << int(ErrorDoesNotExist)
                         << "The server answered 404 Not Found for {http}/files/missing.txt.";
    QTest::newRow("403") << int(Forbidden) << int(ErrorAccessDenied)
                         << "The server answered 403 Forbidden for {http}/files/.";
    // The URL in the message keeps the user but not the password. faults() checks separately that
    // the password appears in no message.
    QTest::newRow("wrong password") << int(WrongPassword) << int(ErrorAccessDenied)
                                    << "The server answered 401 Unauthorized for http://lintra@127.0.0.1:{port}/auth/a.txt.";
    QTest::newRow("no credentials") << int(NoCredentials) << int(ErrorAccessDenied)
                                    << "The server answered 401 Unauthorized for {http}/auth/a.txt.";
    QTest::newRow("404 with password") << int(PasswordInMissingUrl) << int(ErrorDoesNotExist)
                                       << "The server answered 404 Not Found for http://lintra@127.0.0.1:{port}/auth/missing.txt.";
    QTest::newRow("upload refused") << int(UploadNotAllowed) << int(ErrorHttpStatus)
                                    << "The server answered 405 Not Allowed for {http}/files/new.txt.";
    QTest::newRow("connection refused") << int(ConnectionRefused) << int(ErrorConnectionRefused)
                                        << "Could not connect to the server of {server}/a.txt: the connection was refused.";
    QTest::newRow("host not found") << int(HostNotFound) << int(ErrorHostNotFound)
                                    << "The host {host} of http://{host}/a.txt was not found.";
    // The 0.3 seconds are the 300 ms that faults() sets for the stalling servers, so both have to
    // be changed together.
    QTest::newRow("stall in body") << int(StallInBody) << int(ErrorTimeout)
                                   << "The server of {server}/stall sent no data for 0.3 seconds; the transfer was stopped.";
    QTest::newRow("stall at start") << int(StallAtStart) << int(ErrorTimeout)
                                    << "The server of {server}/stall sent no data for 0.3 seconds; the transfer was stopped.";
    // With a Content-Length the message can name both numbers. The chunked rows below know no
    // total and tell only how much arrived.
    QTest::newRow("body shorter than Content-Length") << int(ShortBody) << int(ErrorIncompleteData)
                                                      << "The download of {server}/short broke off after 1000 of 100000 bytes.";
    QTest::newRow("chunked body cut before its last chunk") << int(CutChunked) << int(ErrorIncompleteData)
                                                            << "The download of {server}/chunked broke off after 1000 bytes.";
    // The cut falls inside a chunk, and the 500 bytes received of it count as well.
    QTest::newRow("chunked body cut inside a chunk") << int(CutInChunk) << int(ErrorIncompleteData)
                                                     << "The download of {server}/chunked broke off after 500 bytes.";
    QTest::newRow("large chunked body cut") << int(CutLarge) << int(ErrorIncompleteData)
                                            << "The download of {server}/large broke off after 6000000 bytes.";
    QTest::newRow("destination exists") << int(DestinationExists) << int(ErrorAlreadyExists) << "{dir}/dest.txt already exists.";
    // The text depends on whether the test runs as root, so faults() replaces this entry.
    QTest::newRow("destination not writable") << int(DestinationNotWritable) << int(ErrorAccessDenied) << "<computed>";
    QTest::newRow("destination folder missing") << int(DestinationFolderMissing) << int(ErrorDoesNotExist)
                                                << "Cannot write to {dir}/nope/dest.txt: its folder does not exist.";
    QTest::newRow("source missing") << int(SourceMissing) << int(ErrorDoesNotExist) << "{dir}/source.txt does not exist.";
    QTest::newRow("no space left") << int(DiskFull) << int(ErrorDiskFull)
                                   << "There is no space left on the device for {dir}/full/dest.txt.";
    QTest::newRow("no space left, megabytes into the body") << int(DiskFullLate) << int(ErrorDiskFull)
                                                            << "There is no space left on the device for {dir}/full/dest.txt.";
    // The part after the colon is Qt's own description of the TLS error.
    QTest::newRow("untrusted certificate") << int(TlsUntrusted) << int(ErrorSsl)
                                           << "The secure connection to {https}/files/a.txt failed: "
                                              "The certificate is self-signed, and untrusted";
    QTest::newRow("certificate for another host") << int(TlsWrongHost) << int(ErrorSsl)
                                                  << "The secure connection to https://localhost:{sport}/files/a.txt failed: "
                                                     "The host name did not match any of the valid hosts for this certificate";
    QTest::newRow("https to http") << int(RedirectToHttp) << int(ErrorRedirect)
                                   << "{https}/tohttp/a.txt was redirected to {http}/files/a.txt, which is not encrypted; "
                                      "the transfer was stopped.";
    QTest::newRow("redirect loop") << int(RedirectLoop) << int(ErrorRedirect) << "{http}/loop/ was redirected more than 10 times.";
    QTest::newRow("upload 301") << int(UploadRedirect301) << int(ErrorRedirect)
                                << "The server answered {http}/r301/up.txt with 301 Moved Permanently, a redirect to "
                                   "{http}/dav/up.txt; nothing was changed there.";
    QTest::newRow("upload 303") << int(UploadRedirect303) << int(ErrorRedirect)
                                << "The server answered {http}/r303/up.txt with 303 See Other, a redirect to "
                                   "{http}/dav/up.txt; nothing was changed there.";
    QTest::newRow("upload 307 to another origin") << int(UploadRedirectCrossOrigin) << int(ErrorRedirect)
                                                  << "The server answered {http}/tohttps/up.txt with 307 Temporary Redirect, "
                                                     "a redirect to {https}/dav/up.txt; nothing was changed there.";
    // The redirect leads to another port and thus another origin. The password of the first URL
    // must not be sent there, so the protected location answers 401. The message names the URL the
    // job was given and not the redirect's target.
    QTest::newRow("credentials stay with their host") << int(CredentialsToOtherHost) << int(ErrorAccessDenied)
                                                      << "The server answered 401 Unauthorized for "
                                                         "http://lintra@127.0.0.1:{port}/tohttpsauth/a.txt.";
    QTest::newRow("upload, wrong password") << int(UploadWrongPassword) << int(ErrorAccessDenied)
                                            << "The server answered 401 Unauthorized for http://lintra@127.0.0.1:{port}/auth/up.txt.";
    QTest::newRow("upload, untrusted certificate") << int(UploadTlsUntrusted) << int(ErrorSsl)
                                                   << "The secure connection to {https}/dav/up.txt failed: "
                                                      "The certificate is self-signed, and untrusted";
    QTest::newRow("upload, connection refused") << int(UploadConnectionRefused) << int(ErrorConnectionRefused)
                                                << "Could not connect to the server of {server}/up.txt: the connection was refused.";
    QTest::newRow("upload, stall") << int(UploadStall) << int(ErrorTimeout)
                                   << "The server of {server}/up.txt sent no data for 0.3 seconds; the transfer was stopped.";
    QTest::newRow("unknown scheme") << int(UnsupportedScheme) << int(ErrorUnsupportedProtocol)
                                    << "The protocol \"gopher\" of gopher://host/a.txt is not supported.";
}

// Each row starts from the same state: a local source, an existing destination and the Overwrite
// flag. The switch changes just what its fault needs, then one job runs, and the common checks at
// the end compare the message and look for damage on both sides. "src" is the remote URL in either
// direction, so for an upload it is the target.
void tst_HttpTransfer::faults()
{
    QFETCH(int, fault);
    QFETCH(int, error);
    QFETCH(QString, text);

    using N = NginxFixture;
    const QString destPath = m_dir->filePath(QStringLiteral("dest.txt"));
    QString dest = destPath;
    QVERIFY(writeFile(destPath, "keep me"));
    const QString sourcePath = m_dir->filePath(QStringLiteral("source.txt"));
    QVERIFY(writeFile(sourcePath, "upload me"));
    QUrl src;
    bool upload = false;
    JobFlags flags = Overwrite;
    // Both have to outlive the job, so they are declared here and not inside the switch, where
    // they would be gone before runJob() is reached.
    std::unique_ptr<FaultServer> server;
    std::unique_ptr<TinyMount> mount;
    QString serverUrl;
    // Five labels of 60 letters, four dots and ".invalid" make 312 characters. Each label is
    // within the DNS limit of 63, but the whole name is beyond the 253 allowed.
    const QString host = QStringList(5, QString(60, QLatin1Char('a'))).join(QLatin1Char('.')) + QStringLiteral(".invalid");
    QUrl wrongPassword = m_nginx.authUrl(QStringLiteral("a.txt"));

    switch (Fault(fault)) {
    case NotFound: src = m_nginx.url(N::Plain, "missing.txt"); break;
    // Without a file name the URL means the folder itself, which the server refuses to list.
    case Forbidden: src = m_nginx.url(N::Plain); break;
    case WrongPassword:
        wrongPassword.setPassword(QStringLiteral("wrong"));
        src = wrongPassword;
        break;
    case NoCredentials: src = m_nginx.url(N::Auth, "a.txt"); break;
    case PasswordInMissingUrl: src = m_nginx.authUrl(QStringLiteral("missing.txt")); break;
    case UploadNotAllowed:
        upload = true;
        src = m_nginx.url(N::Plain, "new.txt");
        break;
    case ConnectionRefused:
    case UploadConnectionRefused: {
        // Listening on port 0 lets the system choose a free port. After the close nothing answers
        // there, so a connection to it is refused at once.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        upload = fault == UploadConnectionRefused;
        src = QUrl(serverUrl + (upload ? QStringLiteral("/up.txt") : QStringLiteral("/a.txt")));
        break;
    }
    case UploadStall:
        upload = true;
        server = std::make_unique<FaultServer>(FaultServer::StallAtStart);
        QVERIFY(server->isListening());
        // Keeps the row short. The 30 seconds come back with the next init().
        TransferSettings::setStallTimeout(300);
        src = server->url(QStringLiteral("up.txt"));
        break;
    case CredentialsToOtherHost:
        src = m_nginx.url(N::RedirectToHttpsAuth, "a.txt");
        src.setUserName(m_nginx.user());
        src.setPassword(m_nginx.password());
        break;
    case UploadWrongPassword:
        upload = true;
        src = m_nginx.authUrl(QStringLiteral("up.txt"));
        src.setPassword(QStringLiteral("wrong"));
        break;
    case UploadTlsUntrusted:
        upload = true;
        // Without the additional certificate the self-signed one of the test server has nothing to
        // vouch for it.
        TransferSettings::setAdditionalCaCertificates({});
        src = m_nginx.url(N::WebDav, "up.txt", true);
        break;
    case HostNotFound:
        // Too long for a DNS query: fails in the resolver without any traffic.
        src = QUrl(QStringLiteral("http://%1/a.txt").arg(host));
        break;
    case StallInBody:
    case StallAtStart:
        server = std::make_unique<FaultServer>(fault == StallInBody ? FaultServer::StallInBody : FaultServer::StallAtStart);
        QVERIFY(server->isListening());
        TransferSettings::setStallTimeout(300);
        src = server->url(QStringLiteral("stall"));
        break;
    case ShortBody:
        server = std::make_unique<FaultServer>(FaultServer::CutBody);
        QVERIFY(server->isListening());
        src = server->url(QStringLiteral("short"));
        break;
    case CutChunked:
    case CutInChunk:
        server = std::make_unique<FaultServer>(fault == CutChunked ? FaultServer::CutChunked : FaultServer::CutInChunk);
        QVERIFY(server->isListening());
        src = server->url(QStringLiteral("chunked"));
        break;
    case CutLarge:
        server = std::make_unique<FaultServer>(FaultServer::CutLarge);
        QVERIFY(server->isListening());
        src = server->url(QStringLiteral("large"));
        break;
    case DestinationExists:
        src = m_nginx.url(N::Plain, "a.txt");
        // Without Overwrite the "keep me" written above is enough to make the job fail.
        flags = {};
        break;
    case DestinationNotWritable: {
        src = m_nginx.url(N::Plain, "a.txt");
        const QString dir = m_dir->filePath(QStringLiteral("readonly"));
        if (::geteuid() == 0) {
            // Root writes anywhere; only a read-only file system stops it.
            mount = std::make_unique<TinyMount>(dir, "size=64k", MS_RDONLY);
            if (!mount->isMounted())
                QSKIP("cannot mount a read-only tmpfs here");
            text = QStringLiteral("Cannot write to {dir}/readonly/dest.txt: the file system is read-only.");
        } else {
            QDir().mkpath(dir);
            // Mode 0500 allows entering and listing the folder but not creating a file in it. The
            // write permission is given back at the end of the function.
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            text = QStringLiteral("Cannot write to {dir}/readonly/dest.txt: access denied.");
        }
        // This file doesn't exist beforehand, so the checks below require that it isn't there
        // afterwards either.
        dest = dir + QStringLiteral("/dest.txt");
        break;
    }
    case DestinationFolderMissing:
        src = m_nginx.url(N::Plain, "a.txt");
        dest = m_dir->filePath(QStringLiteral("nope/dest.txt"));
        break;
    case SourceMissing:
        upload = true;
        // The later check that the source survived leaves this row out for the same reason.
        QFile::remove(sourcePath);
        src = m_nginx.url(N::WebDav, "never.txt");
        break;
    case DiskFull:
    // big.bin has 5243003 bytes. It exceeds the 262144 bytes of the first file system early on,
    // and the 4718592 bytes of the second only after more than four mebibytes have been written.
    case DiskFullLate: {
        // Full at once, or only once the body is well under way.
        mount = std::make_unique<TinyMount>(m_dir->filePath(QStringLiteral("full")), fault == DiskFull ? "size=256k" : "size=4608k", 0);
        if (!mount->isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        src = m_nginx.url(N::Plain, "big.bin");
        dest = m_dir->filePath(QStringLiteral("full/dest.txt"));
        // The old file lies on the full file system itself, and must survive the failed attempt to
        // replace it.
        QVERIFY(writeFile(dest, "keep me"));
        break;
    }
    case TlsUntrusted:
        TransferSettings::setAdditionalCaCertificates({});
        src = m_nginx.url(N::Plain, "a.txt", true);
        break;
    case TlsWrongHost:
        src = m_nginx.url(N::Plain, "a.txt", true);
        // The name leads to the same machine and port, but the certificate was issued for another
        // host. It is trusted here, so only the comparison of names can fail.
        src.setHost(QStringLiteral("localhost"));
        break;
    case RedirectToHttp: src = m_nginx.url(N::RedirectToHttp, "a.txt", true); break;
    case RedirectLoop: src = m_nginx.url(N::RedirectLoop); break;
    case UploadRedirect301:
        upload = true;
        src = m_nginx.url(N::Redirect301, "up.txt");
        break;
    case UploadRedirect303:
        upload = true;
        src = m_nginx.url(N::Redirect303, "up.txt");
        break;
    case UploadRedirectCrossOrigin:
        upload = true;
        src = m_nginx.url(N::RedirectToHttps, "up.txt");
        break;
    case UnsupportedScheme: src = QUrl(QStringLiteral("gopher://host/a.txt")); break;
    }

    const QFileInfo destInfo(dest);
    // Asked before the job runs, because it decides which of the two checks on the destination
    // applies afterwards.
    const bool destExisted = destInfo.exists();
    // Hidden files are included, as the partial file beside the destination is a hidden one.
    QStringList before = QDir(destInfo.absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // Uploads are moves: their source must survive a failure.
    FileCopyJob *job = upload ? file_move(QUrl::fromLocalFile(sourcePath), src, -1, flags)
                              : file_copy(src, QUrl::fromLocalFile(dest), 0600, flags);
    const Outcome outcome = runJob(job);

    text = placeholders(text);
    // serverUrl is set only for the refused connections, where no server exists any more.
    // Otherwise the address comes from the running FaultServer; rows against nginx leave it empty
    // and don't use the placeholder.
    text.replace(QLatin1String("{server}"), serverUrl.isEmpty() && server ? QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort()) : serverUrl);
    text.replace(QLatin1String("{host}"), host);
    text.replace(QLatin1String("{port}"), QString::number(m_nginx.port()));
    text.replace(QLatin1String("{sport}"), QString::number(m_nginx.httpsPort()));
    // Compared before the code, since the message tells more about what went wrong when a row
    // fails.
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.results, 1);
    QVERIFY(outcome.deleted);
    QVERIFY(!outcome.text.contains(m_nginx.password()));
    // The password is also searched for in the form it has inside a URL, where special characters
    // are percent-encoded.
    QVERIFY(!outcome.text.contains(QUrl::toPercentEncoding(m_nginx.password())));

    // Nothing half-written anywhere, and nothing lost.
    if (destExisted)
        QCOMPARE(readFile(dest), QByteArray("keep me"));
    else
        QVERIFY(!QFileInfo::exists(dest) || upload);
    // The same names as before the job, so no partial file was left and no other file removed.
    QCOMPARE(QDir(destInfo.absolutePath()).entryList(QDir::Files | QDir::Hidden), before);
    if (upload && fault != SourceMissing) {
        QCOMPARE(readFile(sourcePath), QByteArray("upload me"));
        // Files under the dav location are stored directly below the root, so this is also where a
        // wrongly followed upload redirect would have put its data.
        QVERIFY(!QFileInfo::exists(m_nginx.localPath(QStringLiteral("up.txt"))));
    }
    // Makes the folder writable again before cleanup() removes the temporary directory.
    if (fault == DestinationNotWritable && ::geteuid() != 0)
        QFile::setPermissions(destInfo.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The child of abandonedDownload(): starts a download and leaves the event
// loop as soon as data arrives, with the job still running.
static int quitWhileDownloading(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the switch that main() looked for; the source URL and the destination
    // path follow it.
    FileCopyJob *job = file_copy(QUrl(args.at(2)), QUrl::fromLocalFile(args.at(3)), -1, Overwrite | HideProgressInfo);
    // quit() ends the event loop with code 0 while the job still exists. Nothing deletes it here,
    // so its partial file has to be removed by what runs at the program's exit.
    QObject::connect(job, &Job::processedSize, &app, [](Job *, qint64 bytes) {
        if (bytes > 0)
            QCoreApplication::quit();
    });
    // Reached only if the job finishes or fails before any data made the program quit. The parent
    // would then have tested nothing, so both the output and the exit code report it.
    QObject::connect(job, &Job::result, &app, [](Job *j) {
        std::fprintf(stderr, "the job ended before the program quit: %s\n", qPrintable(j->errorText()));
        QCoreApplication::exit(1);
    });
    return app.exec();
}

int main(int argc, char **argv)
{
    // Decided before any application object is created, because a process may have only one and
    // quitWhileDownloading() makes its own. This second use of the program is why main() is
    // written out here and not left to QTEST_MAIN.
    if (argc == 4 && qstrcmp(argv[1], "--quit-while-downloading") == 0)
        return quitWhileDownloading(argc, argv);
    QCoreApplication app(argc, argv);
    tst_HttpTransfer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_httptransfer.moc"
