#include <LintraHost/sharedconfig.h>
#include <LintraHost/urifilter.h>
#include <LintraHost/urifilterdata.h>

#include "logcapture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class tst_UriFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void filterTable_data();
    void filterTable();
    void invalidAddressShowsNoPassword_data();
    void invalidAddressShowsNoPassword();
    void emptyOrUnknownFilterListRunsNothing();
    void serviceOrderDecides();
    void recordIsReusedForASecondAttempt();
    void hostNameFilter();
    void enginesFromSettings();

private:
    QString expand(QString text) const;
    void writeSettings(const QByteArray &content);

    QTemporaryDir m_home;
};

void tst_UriFilter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("docs/sub")));
    QFile file(m_home.filePath(QStringLiteral("docs/a b.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/lintraurifilterrc"));
    QCOMPARE(UriFilter::self()->pluginNames(),
             (QStringList{QStringLiteral("urlfilter"), QStringLiteral("addressfilter"), QStringLiteral("hostnamefilter"),
                          QStringLiteral("websearchfilter")}));
}

void tst_UriFilter::cleanup()
{
    writeSettings(QByteArray());
}

QString tst_UriFilter::expand(QString text) const
{
    text.replace(QStringLiteral("$HOME"), m_home.path());
    text.replace(QStringLiteral("$SH"), QStandardPaths::findExecutable(QStringLiteral("sh")));
    return text;
}

void tst_UriFilter::writeSettings(const QByteArray &content)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/lintraurifilterrc"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    SharedConfig::openConfig(QStringLiteral("lintraurifilterrc"))->reparseConfiguration();
}

void tst_UriFilter::filterTable_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("checkForExecutables");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url"); // $HOME and $SH expanded

    const QString url = QStringLiteral("urlfilter");
    const QString address = QStringLiteral("addressfilter");
    const QString search = QStringLiteral("websearchfilter");
    const QString ddg = QStringLiteral("https://duckduckgo.com/?q=");

    QTest::newRow("https") << "https://example.org/a?b=c#d" << false << url << 0 << "https://example.org/a?b=c#d";
    QTest::newRow("blanks around") << "  \thttp://example.org/\n" << false << url << 0 << "http://example.org/";
    QTest::newRow("any scheme with //") << "sftp://host/srv" << false << url << 0 << "sftp://host/srv";
    QTest::newRow("mailto") << "mailto:ann@example.org" << false << url << 0 << "mailto:ann@example.org";
    QTest::newRow("man page") << "man:ls" << false << url << 4 << "man:ls";
    QTest::newRow("javascript blocked") << "javascript:alert(1)" << false << url << 6 << "";
    QTest::newRow("no host") << "http://" << false << url << 7 << "";
    QTest::newRow("local file") << "$HOME/docs/a b.txt" << false << url << 1 << "file://$HOME/docs/a%20b.txt";
    QTest::newRow("local dir") << "$HOME/docs/sub/" << false << url << 2 << "file://$HOME/docs/sub";
    QTest::newRow("path cleaned") << "$HOME/docs/sub/../a b.txt" << false << url << 1 << "file://$HOME/docs/a%20b.txt";
    QTest::newRow("file url") << "file://$HOME/docs/a%20b.txt" << false << url << 1 << "file://$HOME/docs/a%20b.txt";
    QTest::newRow("tilde") << "~" << false << url << 2 << "file://$HOME";
    QTest::newRow("tilde path") << "~/docs/sub" << false << url << 2 << "file://$HOME/docs/sub";
    QTest::newRow("missing path") << "$HOME/nothing/here" << false << url << 7 << "file://$HOME/nothing/here";
    QTest::newRow("missing file url") << "file:///nonexistent-lintra/x" << false << url << 7 << "file:///nonexistent-lintra/x";
    QTest::newRow("executable, check off") << "$SH" << false << url << 1 << "file://$SH";
    QTest::newRow("executable path") << "$SH" << true << url << 3 << "file://$SH";
    QTest::newRow("program name") << "sh" << true << url << 3 << "file://$SH";
    QTest::newRow("command line") << "sh -c true" << true << url << 5 << "file://$SH";
    QTest::newRow("program name, check off") << "sh" << false << search << 0 << ddg + "sh";
    QTest::newRow("command line, check off") << "sh -c true" << false << search << 0 << ddg + "sh%20-c%20true";
    QTest::newRow("www") << "www.example.org" << false << address << 0 << "http://www.example.org";
    QTest::newRow("domain with path") << "example.org/path?x=1" << false << address << 0 << "http://example.org/path?x=1";
    QTest::newRow("unknown tld with path") << "wiki.intern/start" << false << address << 0 << "http://wiki.intern/start";
    QTest::newRow("ipv4 and port") << "127.0.0.1:8080" << false << address << 0 << "http://127.0.0.1:8080";
    QTest::newRow("ipv6 in brackets") << "[::1]:80" << false << address << 0 << "http://[::1]:80";
    QTest::newRow("host and port") << "localhost:3000/x" << false << address << 0 << "http://localhost:3000/x";
    QTest::newRow("bad ipv4") << "999.1.1.1" << false << search << 0 << ddg + "999.1.1.1";
    QTest::newRow("file name, not a site") << "readme.md" << false << search << 0 << ddg + "readme.md";
    QTest::newRow("number") << "3.14" << false << search << 0 << ddg + "3.14";
    QTest::newRow("mail address") << "ann@example.org" << false << search << 0 << ddg + "ann%40example.org";
    QTest::newRow("keyword") << "gg:qt widgets" << false << search << 0 << "https://www.google.com/search?q=qt%20widgets";
    QTest::newRow("long keyword") << "wikipedia: Qt" << false << search << 0
                                  << "https://en.wikipedia.org/wiki/Special:Search?search=Qt";
    QTest::newRow("unknown keyword") << "zz:top" << false << search << 0 << ddg + "zz%3Atop";
    QTest::newRow("plain words") << "hello world" << false << search << 0 << ddg + "hello%20world";
    QTest::newRow("encoded query") << "a&b=c+d/é#" << false << search << 0 << ddg + "a%26b%3Dc%2Bd%2F%C3%A9%23";
    QTest::newRow("empty") << "   " << false << QString() << 8 << "";
}

void tst_UriFilter::filterTable()
{
    QFETCH(QString, input);
    QFETCH(bool, checkForExecutables);
    QFETCH(QString, filter);
    QFETCH(int, type);
    QFETCH(QString, url);

    if (input.contains(QLatin1String("$SH")) || checkForExecutables) {
        if (QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty())
            QSKIP("no sh on the PATH");
    }

    UriFilterData data;
    data.setData(expand(input));
    data.setCheckForExecutables(checkForExecutables);
    const bool accepted = UriFilter::self()->filterUri(data, UriFilter::self()->pluginNames());
    QCOMPARE(accepted, !filter.isEmpty());
    QCOMPARE(data.filterName(), filter);
    QCOMPARE(int(data.uriType()), type);
    QCOMPARE(data.uri(), QUrl(expand(url)));
    QCOMPARE(data.errorMsg().isEmpty(), type != UriFilterData::Error);
    if (type == UriFilterData::Shell)
        QCOMPARE(data.arguments(), QStringLiteral("-c true"));
}

void tst_UriFilter::invalidAddressShowsNoPassword_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("The address is not valid.");
    auto shown = [](const char *address) { return QStringLiteral("The address %1 is not valid.").arg(QLatin1String(address)); };

    QTest::newRow("@ in the password") << "http://user:s3cret@PW@ho st/" << shown("http://ho st/");
    QTest::newRow("/ in the password") << "http://user:s3cret/PW@ho st/" << none;
    QTest::newRow("# in the password") << "https://user:s3cret#PW@ho st/" << none;
    QTest::newRow("? in the password") << "http://user:s3cret?PW@ho st/" << none;
    QTest::newRow("blank in the host") << "http://user:s3cretPW@exa mple.com/notes.txt"
                                       << shown("http://exa mple.com/notes.txt");
    QTest::newRow("blank in the password") << "http://user:s3 cret@ho st/" << shown("http://ho st/");
    QTest::newRow("password only") << "http://:s3cret@ho st/x?q#f" << shown("http://ho st/x?q#f");
    QTest::newRow("upper-case scheme") << "HTTP://user:s3cret@ho st" << shown("HTTP://ho st");
    QTest::newRow("nothing after the @") << "http://user:s3cret@" << shown("http://");
    QTest::newRow("file url") << "file://us er:s3cret@ho st/x" << shown("file://ho st/x");
    QTest::newRow("no credentials") << "http://ho st/a@b" << shown("http://ho st/a@b");
    QTest::newRow("port and @ in the path") << "http://ho st:80/s3cret@x" << none;
}

void tst_UriFilter::invalidAddressShowsNoPassword()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    UriFilterData data(input);
    QVERIFY(UriFilter::self()->filterUri(data, {QStringLiteral("urlfilter")}));
    QCOMPARE(data.uriType(), UriFilterData::Error);
    QCOMPARE(data.errorMsg(), message);
    QVERIFY(!data.errorMsg().contains(QLatin1String("s3cret")));
}

void tst_UriFilter::emptyOrUnknownFilterListRunsNothing()
{
    UriFilterData data(QStringLiteral("https://example.org"));
    QVERIFY(!UriFilter::self()->filterUri(data, {}));
    QCOMPARE(data.uriType(), UriFilterData::Unknown);
    QVERIFY(data.uri().isEmpty());

    LogCapture log("zel.host");
    QVERIFY(!UriFilter::self()->filterUri(data, {QStringLiteral("nosuchfilter")}));
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("UriFilter: there is no filter named \"nosuchfilter\"")});
}

void tst_UriFilter::serviceOrderDecides()
{
    // Whatever the order of the names, the service's order holds: the URL is not searched for.
    UriFilterData data(QStringLiteral("https://example.org"));
    QVERIFY(UriFilter::self()->filterUri(data, {QStringLiteral("websearchfilter"), QStringLiteral("urlfilter")}));
    QCOMPARE(data.filterName(), QStringLiteral("urlfilter"));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("https://example.org")));

    // Leaving a filter out lets a later one answer.
    QVERIFY(UriFilter::self()->filterUri(data, {QStringLiteral("websearchfilter")}));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("https://duckduckgo.com/?q=https%3A%2F%2Fexample.org")));
}

void tst_UriFilter::recordIsReusedForASecondAttempt()
{
    UriFilterData data(m_home.filePath(QStringLiteral("missing")));
    QVERIFY(UriFilter::self()->filterUri(data, {QStringLiteral("urlfilter")}));
    QCOMPARE(data.uriType(), UriFilterData::Error);
    QVERIFY(data.errorMsg().contains(m_home.filePath(QStringLiteral("missing"))));

    // A failed run leaves no stale result behind.
    QVERIFY(!UriFilter::self()->filterUri(data, {QStringLiteral("addressfilter")}));
    QCOMPARE(data.uriType(), UriFilterData::Unknown);
    QVERIFY(data.errorMsg().isEmpty());
    QVERIFY(data.uri().isEmpty());

    QVERIFY(UriFilter::self()->filterUri(data, {QStringLiteral("websearchfilter")}));
    QCOMPARE(data.uriType(), UriFilterData::NetProtocol);
    QCOMPARE(data.searchTerm(), m_home.filePath(QStringLiteral("missing")));
    QCOMPARE(data.searchProvider(), QStringLiteral("DuckDuckGo"));
    QVERIFY(data.errorMsg().isEmpty());
}

void tst_UriFilter::hostNameFilter()
{
    const QStringList only{QStringLiteral("hostnamefilter")};
    UriFilterData data(QStringLiteral("localhost"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.uriType(), UriFilterData::NetProtocol);
    QCOMPARE(data.uri(), QUrl(QStringLiteral("http://localhost")));

    data.setData(QStringLiteral("localhost/status?full"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("http://localhost/status?full")));

    // Not single host-name words: never looked up.
    for (const char *text : {"12345", "two words", "a.b", "-x", "gg:term", ""}) {
        data.setData(QString::fromLatin1(text));
        QVERIFY2(!UriFilter::self()->filterUri(data, only), text);
    }
}

void tst_UriFilter::enginesFromSettings()
{
    writeSettings("[General]\n"
                  "DefaultSearchEngine=ex\n"
                  "[Engines][ex]\n"
                  "Name=Example\n"
                  "Query=https://search.example/find?q=\\{@}&lang=de\n"
                  "Keys=ex,example\n"
                  "[Engines][gg]\n"
                  "Hidden=true\n"
                  "[Engines][broken]\n"
                  "Query=https://broken.example/\n");
    const QStringList only{QStringLiteral("websearchfilter")};

    UriFilterData data(QStringLiteral("example:two words"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("https://search.example/find?q=two%20words&lang=de")));
    QCOMPARE(data.searchProvider(), QStringLiteral("Example"));

    // A hidden engine's keyword is plain text for the default engine.
    data.setData(QStringLiteral("gg:x"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("https://search.example/find?q=gg%3Ax&lang=de")));

    // A template without the placeholder is ignored.
    data.setData(QStringLiteral("broken:x"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.searchProvider(), QStringLiteral("Example"));

    // An empty keyword query is not a search.
    data.setData(QStringLiteral("ex:  "));
    QVERIFY(!UriFilter::self()->filterUri(data, only));

    writeSettings("[General]\nDefaultSearchEngine=\n");
    data.setData(QStringLiteral("plain words"));
    QVERIFY(!UriFilter::self()->filterUri(data, only));
    data.setData(QStringLiteral("ddg:still works"));
    QVERIFY(UriFilter::self()->filterUri(data, only));
    QCOMPARE(data.uri(), QUrl(QStringLiteral("https://duckduckgo.com/?q=still%20works")));
}

QTEST_GUILESS_MAIN(tst_UriFilter)
#include "tst_urifilter.moc"
