#include "scriptedserver.h"
#include "transfertest.h"

#include <LintraHost/transfersettings.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

using namespace Fetch;

namespace {

QByteArray gzip(const QByteArray &data)
{
    QProcess process;
    process.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    process.write(data);
    process.closeWriteChannel();
    process.waitForFinished();
    return process.readAllStandardOutput();
}

QByteArray chunked(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n0\r\n\r\n";
}

enum Fault {
    EndlessContinue, EndlessProcessing, EndlessTrailer, EndlessHead, Trickle, TotalTime,
    ResetWithoutLength, GzipTransferCoding, GzipDespiteIdentity, HeadInTinyPieces
};

const QByteArray document = "The document as the server keeps it.\n";

} // namespace

// Servers that misbehave: what ends their answer, and how it ends.
class tst_HttpFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void answers_data();
    void answers();
    void entityTagWithLineBreak();
    void resumeBrokenDownload_data();
    void resumeBrokenDownload();
    void proxyPasswordNeverShown_data();
    void proxyPasswordNeverShown();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HttpFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    TransferSettings::setStallTimeout(30000);
    TransferSettings::setRequestTimeout(0);
}

void tst_HttpFaults::answers_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text"); // {server} filled in; empty with the document downloaded

    const QString stopped = QStringLiteral("; the transfer was stopped.");
    QTest::newRow("100 Continue without end") << int(EndlessContinue) << int(ErrorNetwork)
                                              << "The server of {server}/doc sent more than 50 interim answers" + stopped;
    QTest::newRow("102 Processing without end") << int(EndlessProcessing) << int(ErrorNetwork)
                                                << "The server of {server}/doc sent more than 50 interim answers" + stopped;
    QTest::newRow("chunked trailer without end") << int(EndlessTrailer) << int(ErrorNetwork)
                                                 << "The server of {server}/doc sent more than 65536 bytes of trailers" + stopped;
    QTest::newRow("head without end") << int(EndlessHead) << int(ErrorNetwork)
                                      << "The server of {server}/doc sent a head of more than 262144 bytes" + stopped;
    QTest::newRow("a byte now and then") << int(Trickle) << int(ErrorTimeout)
                                         << "The server of {server}/doc sent less than 100 bytes a second for 2 seconds" + stopped;
    QTest::newRow("longer than the request may take") << int(TotalTime) << int(ErrorTimeout)
                                                      << "The transfer of {server}/doc took longer than 1 seconds and was stopped.";
    QTest::newRow("body without length ended by a reset") << int(ResetWithoutLength) << int(ErrorIncompleteData)
                                                          << "The download of {server}/doc broke off after 1000 bytes.";
    QTest::newRow("Transfer-Encoding: gzip, chunked") << int(GzipTransferCoding) << 0 << QString();
    QTest::newRow("Content-Encoding: gzip") << int(GzipDespiteIdentity) << 0 << QString();
    QTest::newRow("64 KiB head in tiny pieces") << int(HeadInTinyPieces) << 0 << QString();
}

void tst_HttpFaults::answers()
{
    QFETCH(int, fault);
    QFETCH(int, error);
    QFETCH(QString, text);

    ScriptedServer server([fault](QTcpSocket *socket, const QByteArray &) {
        switch (Fault(fault)) {
        case EndlessContinue:
            ScriptedServer::repeat(socket, "HTTP/1.1 100 Continue\r\n\r\n", 1);
            break;
        case EndlessProcessing:
            ScriptedServer::repeat(socket, "HTTP/1.1 102 Processing\r\n\r\n", 5);
            break;
        case EndlessTrailer:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                          + QByteArray::number(document.size(), 16) + "\r\n" + document + "\r\n0\r\n");
            ScriptedServer::repeat(socket, "X-Trailer: " + QByteArray(1000, 't') + "\r\n", 1);
            break;
        case EndlessHead:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n");
            ScriptedServer::repeat(socket, "X-Filler: " + QByteArray(1000, 'h') + "\r\n", 1);
            break;
        case Trickle:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n");
            ScriptedServer::repeat(socket, "x", 100);
            break;
        case TotalTime:
            // Fast enough for the minimum speed, too slow to end in time.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10000000\r\n\r\n");
            ScriptedServer::repeat(socket, QByteArray(500, 'x'), 50);
            break;
        case ResetWithoutLength:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'x'));
            QTimer::singleShot(100, socket, [socket] { ScriptedServer::reset(socket); });
            break;
        case GzipTransferCoding:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                          + chunked(gzip(document)));
            break;
        case GzipDespiteIdentity: {
            const QByteArray body = gzip(document);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            break;
        }
        case HeadInTinyPieces: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                + QByteArray::number(document.size()) + "\r\n";
            while (head.size() < 64 * 1024)
                head += "X-Filler: " + QByteArray(100, 'f') + "\r\n";
            head += "\r\n" + document;
            // Two bytes a segment, each on its own turn of the event loop.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, head, sent] {
                for (int i = 0; i < 16 && *sent < head.size(); ++i, *sent += 2) {
                    socket->write(head.mid(*sent, 2));
                    socket->flush();
                }
                if (*sent >= head.size())
                    timer->stop();
            });
            timer->start(0);
            break;
        }
        }
    });
    QVERIFY(server.isListening());
    if (fault == Trickle)
        TransferSettings::setStallTimeout(300);
    if (fault == TotalTime)
        TransferSettings::setRequestTimeout(1000);

    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    QVERIFY(writeFile(dest, "keep me"));
    const Outcome outcome = runJob(file_copy(server.url(QStringLiteral("doc")), QUrl::fromLocalFile(dest), 0600, Overwrite));
    text.replace(QLatin1String("{server}"), QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.error, error);
    QCOMPARE(readFile(dest), error ? QByteArray("keep me") : document);
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.txt")}), QStringList());
}

void tst_HttpFaults::entityTagWithLineBreak()
{
    // A tag with a bare CR would split the next request's If-Match in two.
    ScriptedServer server([](QTcpSocket *socket, const QByteArray &head) {
        if (head.startsWith("GET ")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nETag: \"abc\"\rX-Injected: yes\r\nContent-Length: "
                          + QByteArray::number(document.size()) + "\r\n\r\n" + document);
        } else {
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
        }
    });
    QVERIFY(server.isListening());
    const QString local = m_dir->filePath(QStringLiteral("doc.txt"));
    QVERIFY(writeFile(local, QByteArray()));
    const QUrl url = server.url(QStringLiteral("doc.txt"));
    FileCopyJob *download = file_copy(url, QUrl::fromLocalFile(local), 0600, Overwrite);
    QByteArray etag;
    connect(download, &Job::result, this, [&etag, download] { etag = download->etag(); });
    QCOMPARE(runJob(download).error, 0);
    QCOMPARE(etag, QByteArray("\"abc\"\rX-Injected: yes"));

    FileCopyJob *upload = file_copy(QUrl::fromLocalFile(local), url, -1, Overwrite);
    RequestConditions conditions;
    conditions.ifMatch = etag;
    upload->setConditions(conditions);
    const Outcome outcome = runJob(upload);
    QCOMPARE(outcome.error, int(ErrorNetwork));
    QCOMPARE(outcome.text, QStringLiteral("The server of %1 sent a value for If-Match that holds a line break or a control "
                                          "character; it is not sent back, and nothing was changed.").arg(url.toString()));
    QCOMPARE(server.heads.size(), 1); // only the GET
}

void tst_HttpFaults::resumeBrokenDownload_data()
{
    QTest::addColumn<QByteArray>("validators"); // header lines of the first answer
    QTest::addColumn<QByteArray>("ifRange");    // expected in the second request; empty: no second request
    QTest::addColumn<bool>("changed");          // the server's document changed in between

    const QByteArray date = "Sun, 03 Jan 2027 10:00:00 GMT";
    QTest::newRow("by entity tag") << QByteArray("ETag: \"v1\"\r\nAccept-Ranges: bytes\r\n") << QByteArray("\"v1\"") << false;
    QTest::newRow("weak tag: by date") << "ETag: W/\"v1\"\r\nLast-Modified: " + date + "\r\nAccept-Ranges: bytes\r\n" << date << false;
    QTest::newRow("changed meanwhile") << QByteArray("ETag: \"v1\"\r\nAccept-Ranges: bytes\r\n") << QByteArray("\"v1\"") << true;
    QTest::newRow("no ranges") << QByteArray("ETag: \"v1\"\r\n") << QByteArray() << false;
    QTest::newRow("no validator") << QByteArray("Accept-Ranges: bytes\r\n") << QByteArray() << false;
}

void tst_HttpFaults::resumeBrokenDownload()
{
    QFETCH(QByteArray, validators);
    QFETCH(QByteArray, ifRange);
    QFETCH(bool, changed);

    const QByteArray full = pattern(6 * 1024 * 1024 + 7); // past the writer thread's start
    const QByteArray other = pattern(100000);
    const qint64 cut = 5 * 1024 * 1024;
    ScriptedServer server([&](QTcpSocket *socket, const QByteArray &head) {
        const QByteArray lower = head.toLower();
        if (!lower.contains("\r\nrange: ")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + validators
                          + "Content-Length: " + QByteArray::number(full.size()) + "\r\n\r\n" + full.left(cut));
            QTimer::singleShot(100, socket, [socket] { ScriptedServer::reset(socket); });
        } else if (changed) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(other.size()) + "\r\n\r\n" + other);
        } else {
            // From where the client says it is (a reset drops what the kernel had not sent yet).
            const qsizetype at = lower.indexOf("\r\nrange: bytes=") + 15;
            const qint64 from = lower.mid(at, lower.indexOf('-', at) - at).toLongLong();
            socket->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-'
                          + QByteArray::number(full.size() - 1) + '/' + QByteArray::number(full.size())
                          + "\r\nContent-Length: " + QByteArray::number(full.size() - from) + "\r\n\r\n" + full.mid(from));
        }
    });
    QVERIFY(server.isListening());
    const QString dest = m_dir->filePath(QStringLiteral("dest.bin"));
    QVERIFY(writeFile(dest, "keep me"));
    const Outcome outcome = runJob(file_copy(server.url(QStringLiteral("doc")), QUrl::fromLocalFile(dest), 0600, Overwrite));
    if (ifRange.isEmpty()) {
        QCOMPARE(outcome.error, int(ErrorIncompleteData));
        QCOMPARE(server.heads.size(), 1);
        QCOMPARE(readFile(dest), QByteArray("keep me"));
    } else {
        QCOMPARE(outcome.text, QString());
        QCOMPARE(server.heads.size(), 2);
        const QByteArray second = server.heads.last().toLower();
        QVERIFY2(second.contains("\r\nrange: bytes=") && !second.contains("\r\nrange: bytes=0-"), second.constData());
        QVERIFY2(second.contains("\r\nif-range: " + ifRange.toLower() + "\r\n"), second.constData());
        QVERIFY(readFile(dest) == (changed ? other : full));
    }
    QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("dest.bin")}), QStringList());
}

void tst_HttpFaults::proxyPasswordNeverShown_data()
{
    QTest::addColumn<QByteArray>("proxy");
    // libcurl quotes such addresses in its messages as they were given.
    QTest::newRow("unknown scheme") << QByteArray("foo://user:s3cret@127.0.0.1:1");
    QTest::newRow("nothing listening") << QByteArray("http://user:s3cret@127.0.0.1:9");
    QTest::newRow("broken address") << QByteArray("http://user:s3cret@[::1");
}

void tst_HttpFaults::proxyPasswordNeverShown()
{
    QFETCH(QByteArray, proxy);
    qputenv("http_proxy", proxy);
    const QString dest = m_dir->filePath(QStringLiteral("dest.txt"));
    QVERIFY(writeFile(dest, "keep me"));
    const Outcome outcome = runJob(file_copy(QUrl(QStringLiteral("http://127.0.0.1:9/doc")), QUrl::fromLocalFile(dest), 0600, Overwrite));
    qunsetenv("http_proxy");
    QVERIFY2(outcome.text.startsWith(QLatin1String("Could not use the proxy ")), qPrintable(outcome.text));
    QVERIFY2(!outcome.text.contains(QLatin1String("s3cret")), qPrintable(outcome.text));
    QCOMPARE(readFile(dest), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(tst_HttpFaults)
#include "tst_httpfaults.moc"
