/*
 * Feeds canned server answers to HttpResponseParser and checks the events, status, error and
 * connection verdicts it reports. parse() and deliveredBody() share one cycle: append() a piece of
 * the input, then call next() until it returns NeedMore. Both repeat the same input in pieces of
 * different sizes, so a result that depends on where the data was split makes a row fail. The
 * remaining test drives the header past its size limit. Every run uses a fresh parser, so no state
 * passes from one row to the next.
 */
#include "httpresponseparser_p.h"

#include <QtTest/QTest>

using Fetch::Detail::HttpResponseParser;

// The upload client's reader of server answers, fed whole and byte by byte.
class tst_HttpResponseParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void boundedHead();
    void deliveredBody_data();
    void deliveredBody();
};

void tst_HttpResponseParser::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("headRequest");
    QTest::addColumn<QString>("events");  // what next() reported, in order
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<bool>("closeEnds");  // the connection's close is the answer's regular end
    QTest::addColumn<QByteArray>("error");

    // The rows below are brace lists, so they depend on the order of these members; moving one
    // means reordering every row.
    struct Row {
        const char *name;
        QByteArray input;
        bool head;
        const char *events;
        int status;
        bool keepAlive;
        bool closeEnds;
        QByteArray error;
    };
    // A row's last flags follow from how far its answer got. "sized body, cut" announces 9 bytes
    // and brings 5, so Head is the last event and a close then is premature. "until close" stops
    // at Head too, but with neither length nor chunks the close is its proper end. "two lengths"
    // still expects status 200, because the status line was read before the bad header failed.
    const Row rows[] = {
        {"created, no body", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", false, "Head Complete", 201, true, true, {}},
        {"continue, then created", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n",
         false, "Interim Head Complete", 201, true, true, {}},
        {"no content", "HTTP/1.1 204 No Content\r\nServer: x\r\n\r\n", false, "Head Complete", 204, true, true, {}},
        {"sized body", "HTTP/1.1 403 Forbidden\r\nContent-Length: 5\r\n\r\nhello", false, "Head Complete", 403, true, true, {}},
        {"sized body, cut", "HTTP/1.1 403 Forbidden\r\nContent-Length: 9\r\n\r\nhello", false, "Head", 403, true, false, {}},
        {"length said twice", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok", false, "Head Complete", 200, true, true, {}},
        {"chunked, extension and trailer",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
         false, "Head Complete", 201, true, true, {}},
        {"chunked, cut before the last chunk", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         false, "Head", 201, true, false, {}},
        {"until close", "HTTP/1.1 201 Created\r\n\r\nsome text", false, "Head", 201, false, true, {}},
        {"connection close", "HTTP/1.1 201 Created\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n",
         false, "Head Complete", 201, false, true, {}},
        {"HTTP/1.0", "HTTP/1.0 201 Created\r\nContent-Length: 0\r\n\r\n", false, "Head Complete", 201, false, true, {}},
        {"HTTP/1.0 keep-alive", "HTTP/1.0 201 Created\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n",
         false, "Head Complete", 201, true, true, {}},
        {"bare line feeds", "HTTP/1.1 201 Created\nContent-Length: 2\n\nok", false, "Head Complete", 201, true, true, {}},
        {"no reason phrase", "HTTP/1.1 507\r\nContent-Length: 0\r\n\r\n", false, "Head Complete", 507, true, true, {}},
        {"answer to HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true, "Head Complete", 200, true, true, {}},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, "Error", 0, false, false, "not an HTTP answer"},
        {"status not a number", "HTTP/1.1 2x1 Created\r\n\r\n", false, "Error", 0, false, false, "not an HTTP answer"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\n", false, "Error", 200, false, false,
         "an invalid Content-Length"},
        {"lengths on two lines", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", false, "Error", 200,
         false, false, "an invalid Content-Length"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, "Error", 200, false, false,
         "an invalid Content-Length"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, "Head Error", 200, true,
         false, "an invalid chunk"},
        {"chunk longer than announced", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         false, "Head Error", 200, true, false, "an invalid chunk"},
        {"protocol switch", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, "Error", 101, false, false,
         "an unexpected protocol switch"},
    };
    for (const Row &row : rows) {
        // Adds each row twice, 0 standing for the whole input and 1 for single bytes. Only the tag
        // carries the choice: parse() looks for this very suffix, so the two texts must stay
        // alike.
        for (const int piece : {0, 1}) {
            QTest::addRow("%s%s", row.name, piece ? ", byte by byte" : "")
                << row.input << row.head << QString::fromLatin1(row.events) << row.status << row.keepAlive << row.closeEnds
                << row.error;
        }
    }
}

void tst_HttpResponseParser::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, headRequest);
    QFETCH(QString, events);
    QFETCH(int, status);
    QFETCH(bool, keepAlive);
    QFETCH(bool, closeEnds);
    QFETCH(QByteArray, error);

    const bool byteByByte = QByteArray(QTest::currentDataTag()).endsWith("byte by byte");
    const qsizetype piece = byteByByte ? 1 : input.size();
    HttpResponseParser parser;
    parser.reset(headRequest);
    QStringList seen;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        parser.append(QByteArrayView(input).sliced(at, qMin(piece, input.size() - at)));
        // One append() can yield several events. Fed whole, "continue, then created" gives
        // Interim, Head and Complete before NeedMore, and stopping after the first would lose the
        // rest.
        for (HttpResponseParser::Event e = parser.next(); e != HttpResponseParser::NeedMore; e = parser.next()) {
            // Indexed by the event's value, so the order must match the parser's enum. Body
            // appears in no expected list, since delivery is not switched on here.
            static const char *const names[] = {"NeedMore", "Interim", "Head", "Complete", "Error", "Body"};
            seen.append(QString::fromLatin1(names[e]));
            if (e == HttpResponseParser::Error)
                break;
        }
        // The break above leaves only the inner loop; this one stops the feeding, so a failed
        // parser gets no further bytes and Error is recorded once.
        if (parser.errorString().size())
            break;
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), events);
    QCOMPARE(parser.errorString(), error);
    QCOMPARE(parser.status(), status);
    // The keepAlive column counts only for rows without an error.
    if (error.isEmpty())
        QCOMPARE(parser.keepAlive(), keepAlive);
    // Asked after the last byte, as if the connection closed at that point.
    QCOMPARE(parser.finishAtClose(), closeEnds);
}

void tst_HttpResponseParser::boundedHead()
{
    // A head that never ends is refused once it outgrows the limit.
    HttpResponseParser parser;
    parser.append(QByteArray("HTTP/1.1 200 OK\r\n"));
    // 10 + 1000 + 2 = 1012 bytes a line, and the blank line that would end the header never comes.
    const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    HttpResponseParser::Event e = HttpResponseParser::NeedMore;
    int lines = 0;
    // The cap of 1000 lines, about 1 MB, turns a missing limit into a failed comparison instead of
    // an endless loop.
    while (e == HttpResponseParser::NeedMore && lines < 1000) {
        parser.append(line);
        e = parser.next();
        ++lines;
    }
    QCOMPARE(e, HttpResponseParser::Error);
    QCOMPARE(parser.errorString(), QByteArray("oversized response header"));
    // The refusal must also come promptly: the sum may pass the limit by two filler lines, 2024
    // bytes, at most. The status line is not part of the sum.
    QVERIFY(lines * line.size() <= HttpResponseParser::maxHeadSize + 2 * line.size());
}

void tst_HttpResponseParser::deliveredBody_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("complete");

    // The bytes after the fifth belong to whatever follows and must not show up in the body.
    QTest::newRow("sized") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloHTTP/1.1") << QByteArray("hello") << true;
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "3\r\nhel\r\n2;ext\r\nlo\r\n0\r\n\r\n")
                             << QByteArray("hello") << true;
    // Not complete, because the test feeds only bytes and never reports the close that would end
    // this body.
    QTest::newRow("until close") << QByteArray("HTTP/1.1 200 OK\r\n\r\nhello") << QByteArray("hello") << false;
    QTest::newRow("empty") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << QByteArray() << true;
}

void tst_HttpResponseParser::deliveredBody()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, body);
    QFETCH(bool, complete);

    // Three bytes at a time lets pieces straddle line ends, chunk sizes and chunk data in other
    // places than single bytes do.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), input.size()}) {
        HttpResponseParser parser;
        parser.setDeliverBody(true);
        QByteArray received;
        bool done = false;
        for (qsizetype at = 0; at < input.size() && !done; at += piece) {
            parser.append(QByteArrayView(input).sliced(at, qMin(piece, input.size() - at)));
            for (HttpResponseParser::Event e = parser.next(); e != HttpResponseParser::NeedMore && !done; e = parser.next()) {
                QVERIFY(e != HttpResponseParser::Error);
                // A body can arrive in several Body events, so each part is added at once, before
                // next() is called again. The chunked row builds "hel" and "lo" into "hello".
                if (e == HttpResponseParser::Body)
                    received += parser.body().toByteArray();
                done = e == HttpResponseParser::Complete;
            }
        }
        QCOMPARE(received, body);
        QCOMPARE(done, complete);
    }
}

QTEST_GUILESS_MAIN(tst_HttpResponseParser)
#include "tst_httpresponseparser.moc"
