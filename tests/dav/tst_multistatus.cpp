/*
 * Feeds multistatus answers, built as text, straight into MultiStatusParser and compares the
 * entries, locks and error texts that come out. response() and multistatus() build the XML,
 * parse() pushes it through in chunks and stops at the first refusal, and describe() flattens an
 * entry to one line that a data row can spell out. A parser takes its pieces in order, gives out
 * entries as they complete, and is asked to finish() at the end. Unless a test names another
 * address, hrefs are judged against folderUrl, so its host, port, path and user name shape the
 * expected results.
 */
#include "multistatusparser_p.h"

#include <QtTest/QtTest>

using Fetch::Detail::DavEntry;
using Fetch::Detail::MultiStatusParser;

namespace {

const QUrl folderUrl(QStringLiteral("http://alice@127.0.0.1:8080/dav/docs/"));

// Href and props go in unescaped, so a row can pass markup, entities or broken XML through them.
// The D prefix is declared by multistatus(), so the result needs that wrapper or a root written by
// hand.
QByteArray response(const QByteArray &href, const QByteArray &props, const QByteArray &status = "HTTP/1.1 200 OK")
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props
        + "</D:prop><D:status>" + status + "</D:status></D:propstat></D:response>\n";
}

QByteArray multistatus(const QByteArray &responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n" + responses
        + "</D:multistatus>\n";
}

const QByteArray fileProps = "<D:resourcetype/><D:getcontentlength>1234</D:getcontentlength>"
                             "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>"
                             "<D:getcontenttype>text/plain; charset=utf-8</D:getcontenttype>"
                             "<D:getetag>\"4d2-5e0\"</D:getetag>";
const QByteArray folderProps = "<D:resourcetype><D:collection/></D:resourcetype>";

// One line per child entry: name, d or f, size, type, time, tag, display name.
QString describe(const DavEntry &e)
{
    const FileItem &i = e.item;
    // Unknown values stay visible: a size is -1, and a missing time, tag or display name is an
    // empty field. A plain folder reads "sub|d|-1|inode/directory|||", with its last three fields
    // empty.
    return QStringList{i.name(),
                       i.isDir() ? QStringLiteral("d") : QStringLiteral("f"),
                       QString::number(i.size()),
                       i.mimeType(),
                       i.modificationTime().isValid() ? i.modificationTime().toString(Qt::ISODate) : QString(),
                       QString::fromUtf8(i.entityTag()),
                       i.displayName()}
        .join(QLatin1Char('|'));
}

// children leaves out the folder's own entry, entries keeps it. After a failure both may hold what
// was complete before the error.
struct Outcome
{
    bool ok = false;
    QString error;
    QStringList children;
    QList<DavEntry> entries;
};

// Cuts the body into pieces of chunk bytes, the last one shorter if need be: 20 bytes in chunks of
// 7 go in as 7, 7 and 6. chunk must be above 0, or the loop would not advance.
Outcome parse(const QByteArray &body, qsizetype chunk, const MultiStatusParser::Limits &limits = {})
{
    MultiStatusParser parser(folderUrl, limits);
    Outcome o;
    bool ok = true;
    for (qsizetype at = 0; ok && at < body.size(); at += chunk)
        ok = parser.feed(QByteArrayView(body).sliced(at, qMin(chunk, body.size() - at)), &o.entries);
    // finish() is called only if every feed was accepted. An empty body never enters the loop, so
    // finish() alone has to report it.
    o.ok = ok && parser.finish(&o.entries);
    o.error = parser.errorString();
    for (const DavEntry &e : std::as_const(o.entries)) {
        if (!e.isSelf)
            o.children << describe(e);
    }
    return o;
}

} // namespace

class tst_MultiStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void selfEntryAndUrls();
    void rootAndSingleResource();
    void locks();
    void streamsEntriesAsTheyComplete();
    void hostileWhitespaceStaysBounded();
    void limits_data();
    void limits();
    void httpDates_data();
    void httpDates();
};

void tst_MultiStatus::answers_data()
{
    // A row with ok set is judged by children, one without by error, which is a part of the
    // expected message.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<QString>("error");

    const QByteArray self = response("/dav/docs/", folderProps);
    QTest::newRow("apache-like") << multistatus(self + response("/dav/docs/a%20b.txt", fileProps)
                                                + response("/dav/docs/sub/", folderProps))
                                 << true
                                 << QStringList{"a b.txt|f|1234|text/plain|1994-11-06T08:49:37Z|\"4d2-5e0\"|",
                                                "sub|d|-1|inode/directory|||"}
                                 << QString();
    // A 404 propstat names properties the entry lacks; the entry stays.
    QTest::newRow("404-propstat")
        << multistatus("<D:response><D:href>/dav/docs/n.md</D:href>"
                       "<D:propstat><D:prop><D:resourcetype/><D:getcontentlength>5</D:getcontentlength></D:prop>"
                       "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                       "<D:propstat><D:prop><D:getetag/><D:getcontenttype>bogus/x</D:getcontenttype>"
                       "<D:displayname>Not this</D:displayname></D:prop>"
                       "<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>")
        << true << QStringList{"n.md|f|5|text/markdown|||"} << QString();
    // Names are matched by namespace, not prefix: x:getcontentlength with 9 is ignored and the
    // DAV: value 7 counts. The relative href resolves against the folder, and displayname fills
    // its own field without replacing the name.
    QTest::newRow("other-prefixes-and-default-namespace")
        << QByteArray("<multistatus xmlns=\"DAV:\" xmlns:x=\"urn:x\"><response><href>caf%C3%A9.png</href>"
                      "<x:getcontentlength>9</x:getcontentlength><propstat><prop><resourcetype/>"
                      "<getcontentlength>7</getcontentlength><displayname>Holiday</displayname></prop>"
                      "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>")
        << true << QStringList{"café.png|f|7|image/png|||Holiday"} << QString();
    // Same local names in a foreign namespace mean nothing.
    QTest::newRow("foreign-namespace-ignored")
        << QByteArray("<D:multistatus xmlns:D=\"DAV:\" xmlns:F=\"urn:fake\"><D:response><D:href>/dav/docs/x</D:href>"
                      "<D:propstat><D:prop><F:resourcetype><F:collection/></F:resourcetype>"
                      "<F:getcontentlength>99</F:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                      "</D:propstat></D:response></D:multistatus>")
        << true << QStringList{"x|f|-1|application/octet-stream|||"} << QString();
    // application/octet-stream says nothing about the content, so the type comes from the ending
    // .pdf.
    QTest::newRow("octet-stream-typed-by-name")
        << multistatus(response("/dav/docs/r.pdf", "<D:getcontenttype>application/octet-stream</D:getcontenttype>"))
        << true << QStringList{"r.pdf|f|-1|application/pdf|||"} << QString();
    // Values that make no sense turn into unknown and do not fail the listing.
    QTest::newRow("bad-size-and-date-are-unknown")
        << multistatus(response("/dav/docs/z", "<D:getcontentlength>-3</D:getcontentlength>"
                                               "<D:getlastmodified>yesterday</D:getlastmodified>"))
        << true << QStringList{"z|f|-1|application/octet-stream|||"} << QString();
    // This status belongs to the response itself, not to a propstat, so the entry goes and the
    // rest of the list stays.
    QTest::newRow("response-status-404-drops-entry")
        << multistatus("<D:response><D:href>/dav/docs/gone</D:href><D:status>HTTP/1.1 404 Not Found</D:status>"
                       "</D:response>" + response("/dav/docs/kept.txt", ""))
        << true << QStringList{"kept.txt|f|-1|text/plain|||"} << QString();
    // Depth 1 lists children only: a grandchild or a path elsewhere on the
    // server is left out.
    QTest::newRow("outside-the-folder-left-out")
        << multistatus(response("/dav/docs/sub/deeper.txt", "") + response("/etc/passwd", "")
                       + response("/dav/docs/../secret", "") + response("/dav/docs/ok", ""))
        << true << QStringList{"ok|f|-1|application/octet-stream|||"} << QString();
    // The character reference 13 is a carriage return once parsed. The whole tag is dropped, not
    // just that character, and the entry stays.
    QTest::newRow("control-characters-in-tag-dropped")
        << multistatus(response("/dav/docs/t", "<D:getetag>\"a&#13;X-Injected: yes\"</D:getetag>"))
        << true << QStringList{"t|f|-1|application/octet-stream|||"} << QString();

    // Refused answers.
    QTest::newRow("other-host") << multistatus(self + response("http://evil.example/dav/docs/x", "")) << false
                                << QStringList() << QString("elsewhere (http://evil.example)");
    // Same host and port as the folder, yet another scheme makes it another server.
    QTest::newRow("other-scheme") << multistatus(response("https://127.0.0.1:8080/dav/docs/x", "")) << false
                                  << QStringList() << QString("elsewhere");
    QTest::newRow("other-port") << multistatus(response("http://127.0.0.1:9/dav/docs/x", "")) << false
                                << QStringList() << QString("elsewhere");
    QTest::newRow("missing-href")
        << multistatus("<D:response><D:propstat><D:prop/><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                       "</D:response>")
        << false << QStringList() << QString("without an address");
    // c would expand to just 1000 characters: the answer is refused for having a document type at
    // all, not for its size.
    QTest::newRow("billion-laughs")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;"
                      "&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/docs/&c;</D:href></D:response>"
                      "</D:multistatus>")
        << false << QStringList() << QString("document type");
    QTest::newRow("external-entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/docs/&x;</D:href></D:response>"
                      "</D:multistatus>")
        << false << QStringList() << QString("document type");
    // Without a document type the failure comes from XML itself, where an undeclared entity is not
    // well formed.
    QTest::newRow("undeclared-entity")
        << multistatus(response("/dav/docs/&x;", "")) << false << QStringList() << QString("not a readable");
    // 100000 tags of 9 bytes stay below 1024 KiB, so depth is the limit that is hit.
    QTest::newRow("deep-nesting")
        << multistatus(response("/dav/docs/x", QByteArray("<D:owner>").repeated(100000))) << false
        << QStringList() << QString("deeper than 32");
    QTest::newRow("not-a-listing") << QByteArray("<html><body>Index of /dav/</body></html>") << false
                                   << QStringList() << QString("starts with <html>");
    // The first 120 bytes end inside the opening D:propstat tag, two characters before its end.
    QTest::newRow("truncated") << multistatus(response("/dav/docs/x", "")).left(120) << false << QStringList()
                               << QString("ends before");
    QTest::newRow("empty") << QByteArray() << false << QStringList() << QString("empty answer");
    // The length is given because the literal starts with a zero byte; without it the array would
    // be empty and repeat the row above.
    QTest::newRow("garbage") << QByteArray("\x00\x01\x02garbage", 10) << false << QStringList()
                             << QString("not a readable");
}

void tst_MultiStatus::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, children);
    QFETCH(QString, error);
    // Whole, and byte by byte: chunk boundaries never change the result.
    for (qsizetype chunk : {qsizetype(1) << 30, qsizetype(1), qsizetype(7)}) {
        const Outcome o = parse(body, chunk);
        QCOMPARE(o.ok, ok);
        if (ok) {
            QCOMPARE(o.children, children);
            QVERIFY(o.error.isEmpty());
        } else {
            QVERIFY2(o.error.contains(error), qPrintable(o.error));
        }
    }
}

void tst_MultiStatus::selfEntryAndUrls()
{
    // The first href has no user name and no closing slash, unlike folderUrl, and must still be
    // taken as the folder itself.
    const Outcome o = parse(multistatus(response("http://127.0.0.1:8080/dav/docs", folderProps)
                                        + response("/dav/docs/sub", folderProps)
                                        + response("/dav/docs/%23hash%3F.txt", "")),
                            1 << 20);
    QVERIFY2(o.ok, qPrintable(o.error));
    QCOMPARE(o.entries.size(), 3);
    QVERIFY(o.entries[0].isSelf);
    QVERIFY(o.entries[0].item.isDir());
    // Entries keep the user name of the folder's address, never a host of
    // their own; folders end in a slash so that what lies in them resolves.
    QCOMPARE(o.entries[1].item.url(), QUrl("http://alice@127.0.0.1:8080/dav/docs/sub/"));
    QCOMPARE(o.entries[1].item.name(), QString("sub"));
    // %23 and %3F are decoded in the name but stay encoded in the URL, where a bare # or ? would
    // start a fragment or query.
    QCOMPARE(o.entries[2].item.name(), QString("#hash?.txt"));
    QCOMPARE(o.entries[2].item.url().path(QUrl::FullyEncoded), QString("/dav/docs/%23hash%3F.txt"));
    QVERIFY(!o.entries[2].item.url().hasQuery());
}

void tst_MultiStatus::rootAndSingleResource()
{
    // The server's root folder lists its children like any other.
    MultiStatusParser root(QUrl("http://127.0.0.1:8080/"));
    QList<DavEntry> out;
    // /b/c is two levels down and is left out, which leaves two entries of three.
    QVERIFY(root.feed(multistatus(response("/", folderProps) + response("/a.txt", "") + response("/b/c", "")), &out));
    QVERIFY(root.finish(&out));
    QCOMPARE(out.size(), 2);
    QVERIFY(out[0].isSelf && out[0].item.isDir());
    QCOMPARE(out[1].item.name(), QString("a.txt"));
    // Depth 0 on a file: the one entry is the file itself.
    MultiStatusParser file(QUrl("http://127.0.0.1:8080/dav/docs/r.txt"));
    out.clear();
    QVERIFY(file.feed(multistatus(response("/dav/docs/r.txt", fileProps)), &out));
    QVERIFY(file.finish(&out));
    QCOMPARE(out.size(), 1);
    QVERIFY(out[0].isSelf && out[0].item.isFile());
    QCOMPARE(out[0].item.size(), 1234);
}

void tst_MultiStatus::locks()
{
    // The owner mixes an element, text and runs of blanks. Its text is expected joined across the
    // element, with each run reduced to one blank.
    const QByteArray lockProps =
        "<D:lockdiscovery><D:activelock><D:locktype><D:write/></D:locktype>"
        "<D:lockscope><D:exclusive/></D:lockscope><D:depth>0</D:depth>"
        "<D:owner><D:href>mailto:bob@example.org</D:href> Bob  Builder </D:owner>"
        "<D:timeout>Second-600</D:timeout>"
        "<D:locktoken><D:href>opaquelocktoken:e71d4fae-5dec-22d6-fea5-00a0c91e6be4</D:href></D:locktoken>"
        "</D:activelock></D:lockdiscovery>";
    const Outcome o = parse(multistatus(response("/dav/docs/l.txt", lockProps)
                                        + response("/dav/docs/free.txt", "<D:lockdiscovery/>")
                                        + response("/dav/docs/inf.txt",
                                                   "<D:lockdiscovery><D:activelock><D:lockscope><D:shared/>"
                                                   "</D:lockscope><D:timeout>Infinite</D:timeout>"
                                                   "<D:locktoken><D:href>bad token</D:href></D:locktoken>"
                                                   "</D:activelock></D:lockdiscovery>")),
                            5);
    QVERIFY2(o.ok, qPrintable(o.error));
    QCOMPARE(o.entries.size(), 3);
    QCOMPARE(o.entries[0].locks.size(), 1);
    const Fetch::Detail::DavLock &l = o.entries[0].locks.first();
    QCOMPARE(l.owner, QString("mailto:bob@example.org Bob Builder"));
    QCOMPARE(l.token, QByteArray("opaquelocktoken:e71d4fae-5dec-22d6-fea5-00a0c91e6be4"));
    QCOMPARE(l.timeoutSeconds, 600);
    QVERIFY(l.exclusive);
    QVERIFY(l.write);
    QCOMPARE(l.depth, QString("0"));
    QVERIFY(o.entries[1].locks.isEmpty());
    // A lock with a bad token is still listed; Infinite is kept as -1, and shared shows as not
    // exclusive.
    QCOMPARE(o.entries[2].locks.size(), 1);
    QVERIFY(!o.entries[2].locks[0].exclusive);
    QCOMPARE(o.entries[2].locks[0].timeoutSeconds, -1);
    // A token that could not go into an If header is not kept.
    QVERIFY(o.entries[2].locks[0].token.isEmpty());
}

void tst_MultiStatus::streamsEntriesAsTheyComplete()
{
    MultiStatusParser parser(folderUrl);
    QList<DavEntry> out;
    QVERIFY(parser.feed("<D:multistatus xmlns:D=\"DAV:\">" + response("/dav/docs/one", ""), &out));
    QCOMPARE(out.size(), 1);
    // 40 bytes end inside the closing D:href tag, so the entry must wait for the rest.
    QVERIFY(parser.feed(response("/dav/docs/two", "").left(40), &out));
    QCOMPARE(out.size(), 1);
    QVERIFY(parser.feed(response("/dav/docs/two", "").mid(40), &out));
    QCOMPARE(out.size(), 2);
    QVERIFY(parser.feed("</D:multistatus>", &out));
    QVERIFY(parser.finish(&out));
    QCOMPARE(out.size(), 2);
}

void tst_MultiStatus::hostileWhitespaceStaysBounded()
{
    // 1 GiB of whitespace would be a gigabyte in the reader's buffer; the
    // answer is refused after a bounded amount instead.
    MultiStatusParser parser(folderUrl);
    QList<DavEntry> out;
    // Leaves the href open, so the blanks fall into a value that never ends.
    QVERIFY(parser.feed("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>", &out));
    const QByteArray blanks(64 * 1024, ' ');
    qint64 sent = 0;
    // sent counts accepted pieces. The 1 GiB bound ends the loop even if nothing is refused, and
    // the checks below then fail.
    while (sent < (qint64(1) << 30) && parser.feed(blanks, &out))
        sent += blanks.size();
    QVERIFY(parser.hasError());
    // Twice the 1024 KiB limit: at 64 KiB a piece, the refusal has to come within 32 accepted
    // ones.
    QVERIFY2(sent <= 2 << 20, qPrintable(QString::number(sent)));
    QVERIFY(parser.errorString().contains(QLatin1String("larger than 1024 KiB")));
}

void tst_MultiStatus::limits_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QByteArray many;
    for (int i = 0; i < 11; ++i)
        many += response("/dav/docs/f" + QByteArray::number(i), "");
    QTest::newRow("entries") << multistatus(many) << QString("more than 10 entries");
    // limits() lowers the byte limit to 4096 for this row, which 5000 blanks exceed. In whole MiB
    // that limit is 0, hence the odd message.
    QTest::newRow("bytes") << multistatus(QByteArray(5000, ' ')) << QString("larger than 0 MiB");
    // 70000 characters exceed the limit for one value while the answer stays below 1024 KiB.
    QTest::newRow("value") << multistatus(response("/dav/docs/x", "<D:displayname>" + QByteArray(70000, 'x')
                                                                   + "</D:displayname>"))
                           << QString("longer than 65536");
}

void tst_MultiStatus::limits()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    MultiStatusParser::Limits limits;
    limits.maxEntries = 10;
    // Lowered for one row alone: with 4096 bytes the value row would fail on the total size first.
    // The tag is compared as a QByteArray, so by content and not by pointer.
    limits.maxBytes = QTest::currentDataTag() == QByteArray("bytes") ? 4096 : limits.maxBytes;
    const Outcome o = parse(body, 1000, limits);
    QVERIFY(!o.ok);
    QVERIFY2(o.error.contains(error), qPrintable(o.error));
}

void tst_MultiStatus::httpDates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    // The same moment in the three date forms that HTTP allows; the two-digit year 94 has to
    // become 1994.
    const QDateTime t(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    QTest::newRow("rfc1123") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << t;
    QTest::newRow("rfc850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << t;
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << t;
    // Without GMT the text is refused rather than read as local time. A refused text gives an
    // invalid QDateTime, as do impossible days and hours.
    QTest::newRow("no-zone") << QByteArray("Sun, 06 Nov 1994 08:49:37") << QDateTime();
    QTest::newRow("bad-day") << QByteArray("Sun, 31 Feb 1994 08:49:37 GMT") << QDateTime();
    QTest::newRow("bad-hour") << QByteArray("Sun, 06 Nov 1994 25:49:37 GMT") << QDateTime();
    QTest::newRow("empty") << QByteArray() << QDateTime();
}

void tst_MultiStatus::httpDates()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(MultiStatusParser::parseHttpDate(text), expected);
}

QTEST_GUILESS_MAIN(tst_MultiStatus)
#include "tst_multistatus.moc"
