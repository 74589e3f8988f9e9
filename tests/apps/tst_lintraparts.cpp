#include "apachefixture.h"
#include "nginxfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

const QString pluginDir = QStringLiteral(TEST_PLUGIN_DIR);

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The plugin ids in a --json listing that come from the test plugins.
QStringList testIds(const QJsonObject &listing)
{
    QStringList ids;
    for (const QJsonValue &part : listing.value(QLatin1String("parts")).toArray()) {
        if (part[QLatin1String("fileName")].toString().startsWith(pluginDir + QLatin1Char('/')))
            ids.append(part[QLatin1String("pluginId")].toString());
    }
    return ids;
}

} // namespace

class tst_LintraParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void exitCodes_data();
    void exitCodes();
    void typeFromFileOrUrl_data();
    void typeFromFileOrUrl();
    void typeFromTheServer_data();
    void typeFromTheServer();
    void typeFromAWebDavListing();
    void textListing();
    void userAssociationsNamed();

private:
    Run run(const QStringList &args) const;
    QString writeFile(const QString &name, const QByteArray &contents) const;

    QTemporaryDir m_home;
    NginxFixture m_nginx;
};

void tst_LintraParts::initTestCase()
{
    QVERIFY(m_home.isValid());
}

void tst_LintraParts::init()
{
    QFile::remove(m_home.path() + QStringLiteral("/config/lintrarc"));
}

Run tst_LintraParts::run(const QStringList &args) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginDir);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_home.path());
    process.start(QStringLiteral(LINTRA_PARTS), args);
    Run result;
    if (!process.waitForFinished(120000))
        return result;
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString tst_LintraParts::writeFile(const QString &name, const QByteArray &contents) const
{
    const QString path = m_home.path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

void tst_LintraParts::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on stderr

    QTest::newRow("listed") << QStringList{"--mime", "text/x-csrc"} << 0 << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << QString();
    QTest::newRow("nothing fits")
        << QStringList{"--mime", "inode/directory"} << 1 << "lintra-parts: No part was found for the MIME type inode/directory\n";
    QTest::newRow("nothing fits, JSON") << QStringList{"--json", "--mime", "inode/directory"} << 1
                                        << "lintra-parts: No part was found for the MIME type inode/directory\n";
    QTest::newRow("unknown type") << QStringList{"--mime", "bogus"} << 1
                                  << "lintra-parts: bogus is not a known MIME type\n";
    QTest::newRow("missing file") << QStringList{m_home.filePath(QStringLiteral("gone"))} << 3
                                  << "lintra-parts: " + m_home.filePath(QStringLiteral("gone")) + " does not exist\n";
    QTest::newRow("no arguments") << QStringList{} << 2 << "lintra-parts: give either --mime TYPE or one file or URL\n";
    QTest::newRow("type and file") << QStringList{"--mime", "text/plain", "a.txt"} << 2
                                   << "lintra-parts: give either --mime TYPE or one file or URL\n";
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << 2
                               << "lintra-parts: give either --mime TYPE or one file or URL\n";
    QTest::newRow("missing value") << QStringList{"--mime"} << 2 << "lintra-parts: Missing value after '--mime'.\n";
    QTest::newRow("empty type") << QStringList{"--mime", " "} << 2 << "lintra-parts: the MIME type is empty\n";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "lintra-parts: Unknown option 'bogus'.\n";
}

void tst_LintraParts::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Run result = run(args);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 2)
        QCOMPARE(result.err, message + QStringLiteral("Try \"lintra-parts --help\".\n"));
    else if (!message.isEmpty())
        QCOMPARE(result.err, message);
    if (exitCode == 2)
        QVERIFY(result.out.isEmpty());
}

void tst_LintraParts::typeFromFileOrUrl_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("ids");

    const QString dir = m_home.path();
    const QString csource = writeFile(QStringLiteral("main.c"), "int main() { return 0; }\n");
    // No name to go by: the content says PNG.
    const QString png = writeFile(QStringLiteral("picture"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    QTest::newRow("C source") << csource << "text/x-csrc" << csource
                              << QStringList{"exacthigh", "exactlow", "lintrazero", "subtype", "parentonly", "nested"};
    QTest::newRow("relative name") << "main.c" << "text/x-csrc" << csource
                                   << QStringList{"exacthigh", "exactlow", "lintrazero", "subtype", "parentonly", "nested"};
    QTest::newRow("content") << png << "image/png" << png << QStringList{"subtype"};
    QTest::newRow("file URL") << QUrl::fromLocalFile(png).toString() << "image/png" << png << QStringList{"subtype"};
    QTest::newRow("missing file, by name") << dir + "/notes.txt" << "text/plain" << dir + "/notes.txt"
                                           << QStringList{"parentonly", "subtype"};
    QTest::newRow("remote URL") << "https://user:secret@example.com/data/table.csv?x=1"
                                << "text/csv" << "https://user@example.com/data/table.csv?x=1"
                                << QStringList{"parentonly", "subtype"};
}

void tst_LintraParts::typeFromFileOrUrl()
{
    QFETCH(QString, argument);
    QFETCH(QString, mimeType);
    QFETCH(QString, source);
    QFETCH(QStringList, ids);
    const Run result = run({QStringLiteral("--json"), argument});
    QCOMPARE(result.exitCode, 0);
    QJsonParseError error;
    const QJsonObject listing = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(listing.value(QLatin1String("mimeType")).toString(), mimeType);
    QCOMPARE(listing.value(QLatin1String("source")).toString(), source);
    QCOMPARE(listing.value(QLatin1String("userAssociations")).toBool(), false);
    QCOMPARE(testIds(listing), ids);
    QVERIFY(!result.out.contains(QLatin1String("secret")) && !result.err.contains(QLatin1String("secret")));
}

void tst_LintraParts::typeFromTheServer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("mimeType");
    // A folder's address names no file: the server's index page is HTML.
    QTest::newRow("index page") << QString() << 0 << QStringLiteral("text/html");
    QTest::newRow("not found") << QStringLiteral("nothing-here") << 3 << QString();
}

void tst_LintraParts::typeFromTheServer()
{
    QFETCH(QString, path);
    QFETCH(int, exitCode);
    QFETCH(QString, mimeType);
    if (!m_nginx.isRunning())
        QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    QVERIFY(m_nginx.writeFile(QStringLiteral("index.html"), "<html><body>index</body></html>"));
    const QUrl url = m_nginx.url(NginxFixture::Plain, path);
    const Run result = run({QStringLiteral("--json"), url.toString()});
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 0) {
        const QJsonObject listing = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(listing.value(QLatin1String("mimeType")).toString(), mimeType);
        QCOMPARE(testIds(listing), (QStringList{"parentonly", "subtype"}));
    } else {
        QVERIFY2(result.err.contains(path), qPrintable(result.err));
    }
}

// A WebDAV server's listing tells a folder from a document without its page.
void tst_LintraParts::typeFromAWebDavListing()
{
    ApacheFixture apache;
    QVERIFY2(apache.start(), qPrintable(apache.errorString()));
    QVERIFY(apache.writeFile(QStringLiteral("share/notes.txt"), "notes"));
    const Run result = run({QStringLiteral("--json"), apache.url(QStringLiteral("share/")).toString()});
    const QJsonObject listing = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(listing.value(QLatin1String("mimeType")).toString(), QStringLiteral("inode/directory"));
}

void tst_LintraParts::textListing()
{
    const Run result = run({QStringLiteral("--mime"), QStringLiteral("text/x-csrc")});
    QCOMPARE(result.exitCode, 0);
    QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("MIME type: text/x-csrc"));
    const QStringList header = lines.takeFirst().simplified().split(QLatin1Char(' '));
    QCOMPARE(header, QStringList({"#", "Plugin", "id", "Name", "Capabilities", "Distance", "Preference"}));
    QStringList rows;
    for (const QString &line : std::as_const(lines))
        rows.append(line.simplified().section(QLatin1Char(' '), 1));
    const QStringList expected = {
        "exacthigh Exact High ReadOnly|ReadWrite 0 9", "exactlow Exact Low ReadOnly 0 1",
        "lintrazero Lintra Zero - 0 0",                "subtype Subtype - 1 3",
        "parentonly Parent Only ReadOnly 50 20",       "nested Nested BrowserView 50 5",
    };
    for (const QString &row : expected)
        QVERIFY2(rows.contains(row), qPrintable(result.out));
    QCOMPARE(rows.indexOf(expected.first()), 0);
    // The part that still lists ServiceTypes is reported on stderr.
    QVERIFY(result.err.contains(QLatin1String("still defined ServiceTypes")));
}

void tst_LintraParts::userAssociationsNamed()
{
    QDir().mkpath(m_home.path() + QStringLiteral("/config"));
    const QString settings = writeFile(QStringLiteral("config/lintrarc"),
                                       "[Added Orvel Part Associations]\ntext/x-csrc=nested;missing;exactlow\n");
    const Run text = run({QStringLiteral("--mime"), QStringLiteral("text/x-csrc")});
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(1), QStringLiteral("The user's part associations in %1 decided this list.").arg(settings));
    QVERIFY(lines.at(3).startsWith(QLatin1String("1  nested ")));
    QVERIFY(lines.at(4).startsWith(QLatin1String("2  exactlow ")));

    const Run json = run({QStringLiteral("--json"), QStringLiteral("--mime"), QStringLiteral("text/x-csrc")});
    const QJsonObject listing = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(listing.value(QLatin1String("userAssociations")).toBool(), true);
    QCOMPARE(listing.value(QLatin1String("associationsFile")).toString(), settings);
    QCOMPARE(testIds(listing), QStringList({"nested", "exactlow"}));
    const QJsonObject first = listing.value(QLatin1String("parts")).toArray().at(0).toObject();
    QCOMPARE(first.value(QLatin1String("mimeDistance")).toInt(), 50);
    QCOMPARE(first.value(QLatin1String("preference")).toInt(), 5);
    QCOMPARE(first.value(QLatin1String("capabilities")).toArray(), QJsonArray({"BrowserView"}));
}

QTEST_GUILESS_MAIN(tst_LintraParts)
#include "tst_lintraparts.moc"
