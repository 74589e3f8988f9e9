/*
 * Runs the listing, change, upload and lock jobs over real sockets and checks both what a job
 * reports and what the server then holds. run() turns a job's result signal into an error code and
 * text by spinning the event loop, and list() builds on it to gather entries. HostileServer sends
 * broken or unending answers that no real server would give. The Apache instance is started once
 * in initTestCase() and shared, so the tests keep apart by using file names of their own.
 */
#include "apachefixture.h"
#include "lockdiscovery.h"
#include "nginxfixture.h"

#include <LintraHost/davjob.h>
#include <LintraHost/documentlock.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/listjob.h>

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

namespace {

// A server whose 207 answers are hostile: it answers every request with
// the head and then the body it was given, and, if endless, whitespace in
// 64 KiB pieces for as long as the client reads.
class HostileServer : public QTcpServer
{
public:
    HostileServer(const QByteArray &body, bool endless)
        : m_body(body)
        , m_endless(endless)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    qint64 sent() const { return m_sent; }
    bool closedByClient() const { return m_closed; }

private:
    // Runs on readyRead and returns early until a whole request is in: the head up to the blank
    // line, then as many body bytes as Content-Length names. The answered property keeps later
    // data on the same socket from starting a second answer.
    void answer(QTcpSocket *socket)
    {
        m_request += socket->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("answered").toBool())
            return;
        const qsizetype at = m_request.toLower().indexOf("content-length:");
        // The 15 is the length of "content-length:" with its colon. For "Content-Length: 12" the
        // slice up to the carriage return is a blank and 12, which trims to 12. Without the header
        // the length is 0 and the head alone completes the request.
        const qint64 length = at < 0 ? 0 : m_request.mid(at + 15, m_request.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (m_request.size() - end - 4 < length)
            return;
        socket->setProperty("answered", true);
        // No Content-Length is sent, so the body lasts until the connection closes. That lets the
        // endless case go on as one valid HTTP answer.
        socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n");
        socket->write(m_body);
        if (!m_endless) {
            socket->disconnectFromHost();
            return;
        }
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
        // Keeps the unsent backlog at about 1 MiB: it stops filling once that much waits, and
        // bytesWritten calls it again as data drains. A client that stops reading thus stops the
        // flow, and memory use here stays bounded.
        auto feed = [this, socket] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                static const QByteArray blanks(64 * 1024, ' ');
                socket->write(blanks);
                m_sent += blanks.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
    }

    QByteArray m_body;
    bool m_endless;
    QByteArray m_request;
    qint64 m_sent = 0;
    bool m_closed = false;
};

} // namespace

// The WebDAV jobs against real servers: Apache mod_dav (with its lock
// database) for everything, nginx's WebDAV module for what it lacks.
class tst_DavServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsApacheFolder();
    void changesOnApache();
    void uploadNeverReplaces();
    void locksOnApache();
    void nginxDoesNotListOrLock();
    void hostileAnswers_data();
    void hostileAnswers();
    void otherHostIsNeverAsked();

private:
    // Waits up to 20 seconds for the result while the event loop runs. The code starts at -1, so a
    // timeout comes back as -1 with "no result", and success as 0. The signal is connected after
    // the job was made, so a job has to report later, from the event loop.
    static QPair<int, QString> run(Fetch::Job *job)
    {
        QPair<int, QString> outcome{-1, QString()};
        QObject::connect(job, &Fetch::Job::result, [&](Fetch::Job *j) { outcome = {j->error(), j->errorText()}; });
        if (!QTest::qWaitFor([&] { return outcome.first >= 0; }, 20000))
            outcome.second = QStringLiteral("no result");
        return outcome;
    }
    // Entries arrive in batches and are joined here. What came in before a failure is returned
    // too, so callers tell success by an empty error text.
    static FileItemList list(const QUrl &url, QString *error = nullptr)
    {
        FileItemList items;
        Fetch::ListJob *job = Fetch::listFolder(url, Fetch::HideProgressInfo);
        QObject::connect(job, &Fetch::ListJob::entries, [&](Fetch::ListJob *, const FileItemList &batch) {
            items += batch;
        });
        const auto outcome = run(job);
        if (error)
            *error = outcome.second;
        return items;
    }
    QStringList serverLocks(const QString &path) const { return lockTokens(m_apache.url(path)); }

    ApacheFixture m_apache;
};

// A failed check here makes Qt Test skip the test functions, so none of them runs without Apache.
void tst_DavServers::initTestCase()
{
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
}

void tst_DavServers::listsApacheFolder()
{
    QVERIFY(m_apache.writeFile("list/a b.txt", "hello"));
    QVERIFY(m_apache.writeFile("list/Grüße.md", "# hi"));
    QVERIFY(m_apache.writeFile("list/noext", "\x89PNG"));
    QVERIFY(m_apache.writeFile("list/sub/inner.txt", "x"));
    QString error;
    const FileItemList items = list(m_apache.url("list"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Three files and sub make four: the listed folder itself and sub/inner.txt are not among
    // them.
    QCOMPARE(items.size(), 4);
    const FileItem txt = items.findByName("a b.txt");
    QCOMPARE(txt.url(), m_apache.url("list/a b.txt"));
    QCOMPARE(txt.size(), 5);
    QCOMPARE(txt.mimeType(), QString("text/plain"));
    QVERIFY(txt.modificationTime().isValid());
    QVERIFY(!txt.entityTag().isEmpty());
    QVERIFY(txt.isFile());
    QCOMPARE(items.findByName("Grüße.md").mimeType(), QString("text/markdown"));
    const FileItem sub = items.findByName("sub");
    QVERIFY(sub.isDir());
    QVERIFY(sub.url().path().endsWith("/list/sub/"));
    QVERIFY(!items.findByName("noext").isNull());

    // A missing folder names itself and what the server said.
    list(m_apache.url("nothing/"), &error);
    QCOMPARE(error, QStringLiteral("The folder %1 does not exist on the server.").arg(m_apache.url("nothing/").toString()));
}

// The fixture gives the server its root folder only: what changes lies there.
void tst_DavServers::changesOnApache()
{
    QVERIFY(m_apache.writeFile("ch-a.txt", "a"));
    QVERIFY(m_apache.writeFile("ch-b.txt", "b"));
    QCOMPARE(run(Fetch::mkdir(m_apache.url("ch-new/"))).first, 0);
    QVERIFY(QFileInfo(m_apache.localPath("ch-new")).isDir());
    QCOMPARE(run(Fetch::mkdir(m_apache.url("ch-new/"))).first, int(Fetch::ErrorAlreadyExists));

    // A rename onto an existing file has to be refused with both files left as they were. The text
    // must name the target: "b.txt" occurs in ch-b.txt and not in ch-a.txt.
    const auto onto = run(Fetch::rename(m_apache.url("ch-a.txt"), m_apache.url("ch-b.txt")));
    QCOMPARE(onto.first, int(Fetch::ErrorAlreadyExists));
    QVERIFY2(onto.second.contains("b.txt"), qPrintable(onto.second));
    QCOMPARE(m_apache.readFile("ch-a.txt"), QByteArray("a"));
    QCOMPARE(m_apache.readFile("ch-b.txt"), QByteArray("b"));

    QCOMPARE(run(Fetch::rename(m_apache.url("ch-a.txt"), m_apache.url("ch-c d.txt"))).first, 0);
    QCOMPARE(m_apache.readFile("ch-c d.txt"), QByteArray("a"));
    QCOMPARE(run(Fetch::del(m_apache.url("ch-new/"))).first, 0);
    QVERIFY(!QFileInfo::exists(m_apache.localPath("ch-new")));
}

void tst_DavServers::uploadNeverReplaces()
{
    QVERIFY(m_apache.writeFile("up-taken.txt", "theirs"));
    QTemporaryFile local;
    QVERIFY(local.open());
    local.write("mine");
    // Closing flushes the bytes to disk, where the copy job reads them by name; the file itself
    // stays until local is destroyed.
    local.close();
    // As a drop onto the folder view uploads: without Overwrite.
    const auto refused = run(Fetch::file_copy(QUrl::fromLocalFile(local.fileName()), m_apache.url("up-taken.txt"), -1,
                                              Fetch::HideProgressInfo));
    QCOMPARE(refused.first, int(Fetch::ErrorAlreadyExists));
    QCOMPARE(m_apache.readFile("up-taken.txt"), QByteArray("theirs"));
    QCOMPARE(run(Fetch::file_copy(QUrl::fromLocalFile(local.fileName()), m_apache.url("up-new.txt"), -1,
                                  Fetch::HideProgressInfo)).first,
             0);
    QCOMPARE(m_apache.readFile("up-new.txt"), QByteArray("mine"));
}

void tst_DavServers::locksOnApache()
{
    QVERIFY(m_apache.writeFile("lock/doc.txt", "text"));
    const QUrl url = m_apache.url("lock/doc.txt");
    Fetch::DocumentLock first(url);
    first.setOwner("Alice Example");
    first.acquire();
    QVERIFY(QTest::qWaitFor([&] { return first.state() == Fetch::DocumentLock::Locked; }, 10000));
    QCOMPARE(serverLocks("lock/doc.txt"), QStringList{QString::fromLatin1(first.token())});

    // Another DocumentLock in the same process is still another holder: what counts is the token,
    // and this one has none.
    Fetch::DocumentLock second(url);
    second.acquire();
    QVERIFY(QTest::qWaitFor([&] { return second.state() == Fetch::DocumentLock::LockedByOther; }, 10000));
    QCOMPARE(second.otherOwner(), QString("Alice Example"));

    // A refresh keeps it; one with a token the server never gave finds it lost.
    first.refresh();
    // A successful refresh leaves the state at Locked, so there is no change to wait for. The
    // pause gives the answer time to arrive; a refusal would show as another state.
    QTest::qWait(300);
    QCOMPARE(first.state(), Fetch::DocumentLock::Locked);
    Fetch::DocumentLock stale(url);
    stale.adopt("opaquelocktoken:00000000-0000-0000-0000-000000000000");
    stale.refresh();
    QVERIFY(QTest::qWaitFor([&] { return stale.state() == Fetch::DocumentLock::Lost; }, 10000));

    first.release();
    // release() does not wait for the server, so the server's locks are polled until none is left.
    QVERIFY(QTest::qWaitFor([&] { return serverLocks("lock/doc.txt").isEmpty(); }, 10000));
}

void tst_DavServers::nginxDoesNotListOrLock()
{
    NginxFixture nginx;
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QString error;
    list(nginx.url(NginxFixture::WebDav, QString()), &error);
    QVERIFY2(error.contains("does not list folders"), qPrintable(error));
    Fetch::DocumentLock lock(nginx.url(NginxFixture::WebDav, "doc.txt"));
    lock.acquire();
    QVERIFY(QTest::qWaitFor([&] { return lock.state() == Fetch::DocumentLock::NotSupported; }, 10000));
}

void tst_DavServers::hostileAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("error");
    const QByteArray start = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
    // The href is left open, so the blanks that follow belong to an unfinished value and no entry
    // ever completes.
    QTest::newRow("endless whitespace") << start + "<D:response><D:href>" << true << "larger than 1024 KiB";
    // a is 10 characters, b 100, c 1000 and d 10000, so the href would expand to 30000. The answer
    // has to be refused for its document type, before entities matter.
    QTest::newRow("billion laughs")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;"
                      "&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;"
                      "&c;\">]><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>&d;&d;&d;</D:href></D:response>"
                      "</D:multistatus>")
        << false << "document type";
    // 50000 tags of 12 bytes are 600000 bytes, less than 1024 KiB, so the depth limit has to stop
    // this one.
    QTest::newRow("deep nesting") << start + QByteArray("<D:response>").repeated(50000) << false << "deeper than 32";
    QTest::newRow("missing href") << start + "<D:response><D:propstat/></D:response></D:multistatus>" << false
                                  << "without an address";
}

// Ends with a clear error, stops reading, and follows nothing anywhere else.
void tst_DavServers::hostileAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, endless);
    QFETCH(QString, error);
    HostileServer server(body, endless);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/dav/").arg(server.serverPort()));
    QString text;
    list(url, &text);
    QVERIFY2(text.startsWith(QStringLiteral("Could not list the folder %1: ").arg(url.toString())), qPrintable(text));
    QVERIFY2(text.contains(error), qPrintable(text));
    if (endless) {
        // The client hung up after little more than the bound.
        QVERIFY(QTest::qWaitFor([&] { return server.closedByClient(); }, 5000));
        // Sending stops when the connection ends, so the count is final here. It includes the 1
        // MiB backlog and what the system's socket buffers took, hence a limit far above the 1024
        // KiB at which the client gives up.
        QVERIFY2(server.sent() < 64 << 20, qPrintable(QString::number(server.sent())));
    }
}

void tst_DavServers::otherHostIsNeverAsked()
{
    // Listens but never accepts, so a connection attempt would stay pending and be seen at the
    // end.
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost, 0));
    const QByteArray other = "http://127.0.0.1:" + QByteArray::number(elsewhere.serverPort());
    HostileServer server("<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + other
                             + "/dav/x.txt</D:href></D:response></D:multistatus>",
                         false);
    QString text;
    const FileItemList items = list(QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(server.serverPort())), &text);
    QVERIFY(items.isEmpty());
    QVERIFY2(text.contains("elsewhere (" + other + ")"), qPrintable(text));
    QTest::qWait(100);
    QVERIFY(!elsewhere.hasPendingConnections());
}

QTEST_GUILESS_MAIN(tst_DavServers)
#include "tst_davservers.moc"
