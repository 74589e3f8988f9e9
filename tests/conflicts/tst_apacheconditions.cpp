/*
 * Sends PUT requests with and without preconditions to a local Apache server and pins down how it
 * answers, in status codes, ETag headers and file contents. Requests go through send(), which
 * turns the asynchronous reply into an Answer by running the event loop until the reply finishes.
 * One server is started for the whole class and shared by the test functions, which stay apart by
 * using their own file names. Whether a tag is strong depends on the age of the file, so the
 * table-driven test works on files dated back, the other one on a file just written.
 */
#include "apachefixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>

// What the conditional-request peer does with plain requests: the behaviour
// that conflict detection for remote documents is built on.
class tst_ApacheConditions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void conditionalPut_data();
    void conditionalPut();
    void weakTagRightAfterChange();
    void cleanupTestCase();

private:
    // Both fields keep their defaults when a request does not finish in time, so a timeout shows
    // up as status 0 where the test expects a real code.
    struct Answer {
        int status = 0;
        QByteArray etag;
    };
    Answer send(const QByteArray &method, const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                const QByteArray &body = QByteArray());
    // A served file whose modification time lies well in the past, so that its tag is strong.
    bool writeOldFile(const QString &name, const QByteArray &data);

    ApacheFixture m_apache;
    QNetworkAccessManager m_manager;
};

void tst_ApacheConditions::initTestCase()
{
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
}

void tst_ApacheConditions::cleanupTestCase()
{
    // Taken before stop(), so that the check afterwards does not depend on what a stopped fixture
    // reports as its root.
    const QString dir = QFileInfo(m_apache.root()).absolutePath();
    m_apache.stop();
    QVERIFY(!QFileInfo::exists(dir));
}

tst_ApacheConditions::Answer tst_ApacheConditions::send(const QByteArray &method, const QUrl &url,
                                                        const QList<QPair<QByteArray, QByteArray>> &headers,
                                                        const QByteArray &body)
{
    QNetworkRequest request(url);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    // A custom HEAD would wait for a body that never comes.
    QNetworkReply *reply = method == "HEAD" ? m_manager.head(request) : m_manager.sendCustomRequest(request, method, body);
    Answer answer;
    // qWaitFor runs the event loop, which the network manager needs to make progress. HTTP errors
    // such as 412 also finish the reply and land in the else branch, where their status is read
    // like any other.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000)) {
        reply->abort();
    } else {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.etag = reply->rawHeader("ETag");
    }
    reply->deleteLater();
    return answer;
}

bool tst_ApacheConditions::writeOldFile(const QString &name, const QByteArray &data)
{
    if (!m_apache.writeFile(name, data))
        return false;
    QFile file(m_apache.localPath(name));
    // ReadWrite keeps the contents just written, whereas WriteOnly alone would truncate the file.
    // The file has to be open for setFileTime to work.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

// A null "stored" means that no file may exist after the request. In the If-Unmodified-Since row
// the file is dated one minute back and the header one hour back, so the file is newer than the
// header allows and a server that honoured it would answer 412.
void tst_ApacheConditions::conditionalPut_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value"); // "<tag>" stands for the file's current tag
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("If-Match, current tag") << QByteArray("If-Match") << QByteArray("<tag>") << true << 204 << QByteArray("new");
    QTest::newRow("If-Match, other tag") << QByteArray("If-Match") << QByteArray("\"1-2345\"") << true << 412 << QByteArray("old");
    QTest::newRow("If-Match, missing file") << QByteArray("If-Match") << QByteArray("\"1-2345\"") << false << 412 << QByteArray();
    QTest::newRow("If-None-Match *, existing file") << QByteArray("If-None-Match") << QByteArray("*") << true << 412 << QByteArray("old");
    QTest::newRow("If-None-Match *, new file") << QByteArray("If-None-Match") << QByteArray("*") << false << 201 << QByteArray("new");
    // Ignored on PUT: an hour-old date still lets the write through.
    QTest::newRow("If-Unmodified-Since, old date") << QByteArray("If-Unmodified-Since")
        << QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::RFC2822Date).toLatin1() << true << 204 << QByteArray("new");
}

void tst_ApacheConditions::conditionalPut()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(bool, exists);
    QFETCH(int, status);
    QFETCH(QByteArray, stored);

    // The row name becomes the file name: "If-None-Match *, new file" gives
    // "If-None-Matchnewfile.txt". Rows that expect a missing file rely on no other row having
    // created theirs.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')).remove(QLatin1Char(','))
                             .remove(QLatin1Char('*')) + QStringLiteral(".txt");
    const QUrl url = m_apache.url(name);
    if (exists) {
        QVERIFY(writeOldFile(name, "old"));
        const Answer head = send("HEAD", url);
        QCOMPARE(head.status, 200);
        QVERIFY2(head.etag.startsWith('"'), head.etag.constData()); // strong
        // Changes just the row whose value is the placeholder; the other values do not contain it
        // and are sent as they stand.
        value.replace("<tag>", head.etag);
    }

    QCOMPARE(send("PUT", url, {{header, value}}, "new").status, status);
    if (stored.isNull())
        QVERIFY(!QFileInfo::exists(m_apache.localPath(name)));
    else
        QCOMPARE(m_apache.readFile(name), stored);
}

void tst_ApacheConditions::weakTagRightAfterChange()
{
    const QUrl url = m_apache.url(QStringLiteral("fresh.txt"));
    const Answer put = send("PUT", url, {}, "first");
    QCOMPARE(put.status, 201);
    QVERIFY(put.etag.isEmpty()); // a PUT answer names no tag

    const Answer fresh = send("HEAD", url);
    QCOMPARE(fresh.status, 200);
    QVERIFY2(fresh.etag.startsWith("W/\""), fresh.etag.constData());
    // Within that second even the matching tag does not pass If-Match.
    QCOMPARE(send("PUT", url, {{"If-Match", fresh.etag.mid(2)}}, "second").status, 412);
    QCOMPARE(m_apache.readFile(QStringLiteral("fresh.txt")), QByteArray("first"));

    QThread::msleep(1100);
    const Answer settled = send("HEAD", url);
    // mid(2) cuts off the "W/" prefix: W/"abc" becomes "abc" with its quotes kept, which is the
    // strong form of the same tag.
    QCOMPARE(settled.etag, fresh.etag.mid(2)); // the same tag, now strong
    QCOMPARE(send("PUT", url, {{"If-Match", settled.etag}}, "second").status, 204);
    QCOMPARE(m_apache.readFile(QStringLiteral("fresh.txt")), QByteArray("second"));
}

QTEST_GUILESS_MAIN(tst_ApacheConditions)
#include "tst_apacheconditions.moc"
