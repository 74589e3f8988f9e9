/*
 * Checks how PluginMetaData finds plugins in a namespace, opens one by path, matches MIME types
 * and notices changed files. Most tests work on two prepared plugin folders that share an id, so
 * that the search order becomes visible. The library paths of QCoreApplication decide what is
 * searched; they are process-wide state, which init() resets before each test and some tests then
 * replace. The cache goes to a temporary folder that lasts for the whole run.
 */
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Serves both as the argument of findPlugins() and as the start of relative plugin paths. It has
// to be defined before the two folders below, which are built from it during static initialization
// in order of definition.
const QString ns = QStringLiteral(TEST_NAMESPACE);
// The first folder holds alpha, beta and nometa, the second its own alpha and gamma. The tests
// rely on this overlap and on these names.
const QString dir1 = QStringLiteral(TEST_PLUGIN_DIR1) + QLatin1Char('/') + ns;
const QString dir2 = QStringLiteral(TEST_PLUGIN_DIR2) + QLatin1Char('/') + ns;

// Keeps the order of the list, so comparing the ids also tests the search order.
QStringList ids(const QList<PluginMetaData> &list)
{
    QStringList result;
    for (const PluginMetaData &md : list)
        result.append(md.pluginId());
    return result;
}

// Builds a record in memory from {"Plugin": {"MimeTypes": [...]}}, so the MIME type rows need no
// plugin file of their own.
PluginMetaData declaring(const QStringList &mimeTypes)
{
    QJsonObject plugin;
    plugin.insert(QStringLiteral("MimeTypes"), QJsonArray::fromStringList(mimeTypes));
    QJsonObject root;
    root.insert(QStringLiteral("Plugin"), plugin);
    return PluginMetaData::fromJsonObject(root, QStringLiteral("declaring"));
}

} // namespace

class tst_PluginMetaData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void findPluginsInOrderFirstFolderWins();
    void findPluginsFilterAndOptions();
    void constructFromPath_data();
    void constructFromPath();
    void accessorsAndDebug();
    void supportsMimeType_data();
    void supportsMimeType();
    void changesSeenOnNextCall();
    void installedFoldersLeftOutForTests();

private:
    // A member, so that the folder outlives the single test functions and is removed together with
    // the test object.
    QTemporaryDir m_cacheHome;
};

void tst_PluginMetaData::initTestCase()
{
    QVERIFY(m_cacheHome.isValid());
    // Set before the first search, so that the run neither reads nor fills the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
}

// Qt Test calls this before each test function and each data row, which undoes the library paths
// an earlier test has set.
void tst_PluginMetaData::init()
{
    QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_DIR1), QStringLiteral(TEST_PLUGIN_DIR2)});
}

void tst_PluginMetaData::findPluginsInOrderFirstFolderWins()
{
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(ns);
    // The first folder gives alpha and beta, the second adds gamma; its own alpha is dropped
    // because the id is already taken.
    QCOMPARE(ids(found), QStringList({"alpha", "beta", "gamma"}));
    QCOMPARE(found.at(0).name(), QStringLiteral("Alpha"));
    QCOMPARE(found.at(0).fileName(), dir1 + QStringLiteral("/alpha.so"));
    QCOMPARE(found.at(2).fileName(), dir2 + QStringLiteral("/gamma.so"));

    // The folder order decides which copy of an id is seen.
    QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_DIR2), QStringLiteral(TEST_PLUGIN_DIR1)});
    const QList<PluginMetaData> swapped = PluginMetaData::findPlugins(ns);
    // With the second folder in front, its alpha and gamma come first and only beta is left to add
    // from the other.
    QCOMPARE(ids(swapped), QStringList({"alpha", "gamma", "beta"}));
    QCOMPARE(swapped.at(0).name(), QStringLiteral("Alpha (shadowed)"));

    QVERIFY(PluginMetaData::findPlugins(QStringLiteral("lintratest/nosuchnamespace")).isEmpty());
}

void tst_PluginMetaData::findPluginsFilterAndOptions()
{
    QStringList seen;
    // The filter notes each record it is asked about before it decides, so the test sees the calls
    // as well as the result.
    const QList<PluginMetaData> textual = PluginMetaData::findPlugins(ns, [&seen](const PluginMetaData &md) {
        seen.append(md.name());
        return md.supportsMimeType(QStringLiteral("text/x-csrc"));
    });
    QCOMPARE(ids(textual), QStringList({"alpha", "beta"}));
    // A shadowed copy never reaches the filter.
    QCOMPARE(seen, QStringList({"Alpha", "Beta", "Gamma"}));

    // An empty filter lets everything through. The option adds nometa, which a search without it
    // leaves out.
    const QList<PluginMetaData> all = PluginMetaData::findPlugins(ns, {}, PluginMetaData::AllowEmptyMetaData);
    QCOMPARE(ids(all), QStringList({"alpha", "beta", "nometa", "gamma"}));
    // Empty raw data is how a caller recognizes a plugin without metadata among the results.
    QVERIFY(all.at(2).rawData().isEmpty());
}

void tst_PluginMetaData::constructFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName"); // empty: invalid record

    QTest::newRow("relative") << ns + "/alpha" << dir1 + "/alpha.so";
    QTest::newRow("relative with suffix") << ns + "/alpha.so" << dir1 + "/alpha.so";
    QTest::newRow("second folder") << ns + "/gamma" << dir2 + "/gamma.so";
    // An absolute path reaches the copy that a search by id would hide behind the first folder's
    // alpha.
    QTest::newRow("absolute") << dir2 + "/alpha.so" << dir2 + "/alpha.so";
    QTest::newRow("absolute without suffix") << dir1 + "/beta" << dir1 + "/beta.so";
    QTest::newRow("missing") << ns + "/missing" << QString();
    QTest::newRow("not a plugin") << ns + "/notaplugin" << QString();
    // The file is a Qt plugin, but without metadata the constructor gives an invalid record, in
    // line with the default search.
    QTest::newRow("no metadata") << ns + "/nometa" << QString();
    QTest::newRow("text file") << ns + "/README" << QString();
    QTest::newRow("namespace folder") << ns + "/" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_PluginMetaData::constructFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    const PluginMetaData md(path);
    // One column carries both expectations: an empty file name stands for an invalid record, which
    // must then report an empty file name too.
    QCOMPARE(md.isValid(), !fileName.isEmpty());
    QCOMPARE(md.fileName(), fileName);
    // The id is the file name without folder and suffix, so ".../alpha.so" has to give "alpha".
    if (md.isValid())
        QCOMPARE(md.pluginId(), QFileInfo(fileName).completeBaseName());
}

void tst_PluginMetaData::accessorsAndDebug()
{
    const PluginMetaData md(ns + QStringLiteral("/beta"));
    QFile json(QStringLiteral(LINTRA_TEST_DATA_DIR "/data/beta.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    // Compares parsed objects, so spacing and key order in the file do not matter, but each key
    // and value has to agree.
    QCOMPARE(md.rawData(), QJsonDocument::fromJson(json.readAll()).object());
    QCOMPARE(md.name(), QStringLiteral("Beta"));
    QCOMPARE(md.mimeTypes(), QStringList({"text/x-csrc", "image/png"}));

    QString text;
    // The temporary QDebug is destroyed at the end of the statement, which completes the text. The
    // blank at the end of the expected string comes from QDebug's automatic spacing.
    QDebug(&text) << md;
    QCOMPARE(text, QStringLiteral("PluginMetaData(\"beta\", \"%1/beta.so\") ").arg(dir1));

    const PluginMetaData copy = md;
    QVERIFY(copy == md);
    QVERIFY(copy != PluginMetaData());
    QVERIFY(!PluginMetaData().isValid());
}

void tst_PluginMetaData::supportsMimeType_data()
{
    QTest::addColumn<QStringList>("declared");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("supported");

    QTest::newRow("same type") << QStringList{"text/plain"} << "text/plain" << true;
    QTest::newRow("declared parent") << QStringList{"text/plain"} << "text/x-csrc" << true;
    // Inheritance is followed over more than one step: text/x-c++src is a kind of text/x-csrc,
    // which is a kind of text/plain.
    QTest::newRow("declared grandparent") << QStringList{"text/plain"} << "text/x-c++src" << true;
    // Inheritance works in one direction only: a part for C source does not thereby accept any
    // plain text.
    QTest::newRow("declared subtype") << QStringList{"text/x-csrc"} << "text/plain" << false;
    // This row and the next put the alias on opposite sides, so both the requested and the
    // declared name have to be resolved.
    QTest::newRow("requested alias") << QStringList{"text/csv"} << "text/x-csv" << true;
    QTest::newRow("declared alias") << QStringList{"text/x-csv"} << "text/csv" << true;
    QTest::newRow("octet-stream") << QStringList{"application/octet-stream"} << "image/png" << true;
    QTest::newRow("unrelated") << QStringList{"image/png", "text/html"} << "text/plain" << false;
    // A type the MIME database does not know has no parents or aliases, which leaves the exact
    // name as the only match.
    QTest::newRow("unknown type, exact") << QStringList{"application/x-lintra-test"} << "application/x-lintra-test"
                                         << true;
    QTest::newRow("unknown type, other") << QStringList{"text/plain"} << "application/x-lintra-test" << false;
    QTest::newRow("case differs") << QStringList{"Text/Plain"} << "text/plain" << false;
    QTest::newRow("nothing declared") << QStringList{} << "text/plain" << false;
    QTest::newRow("empty request") << QStringList{"text/plain"} << "" << false;
}

void tst_PluginMetaData::supportsMimeType()
{
    QFETCH(QStringList, declared);
    QFETCH(QString, requested);
    QFETCH(bool, supported);
    QCOMPARE(declaring(declared).supportsMimeType(requested), supported);
}

void tst_PluginMetaData::changesSeenOnNextCall()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dir = root.path() + QLatin1Char('/') + ns;
    QVERIFY(QDir().mkpath(dir));
    // Only the new folder is searched, so the prepared plugins cannot mix into the results.
    QCoreApplication::setLibraryPaths({root.path()});
    // Joins the id, taken from the file name, with the name from the metadata, so a replaced file
    // shows even though its id stays the same.
    const auto names = [] {
        QStringList result;
        for (const PluginMetaData &md : PluginMetaData::findPlugins(ns))
            result.append(md.pluginId() + QLatin1Char('=') + md.name());
        return result;
    };

    // Searches the empty folder first, so that a remembered empty result would be caught once a
    // plugin is added.
    QCOMPARE(names(), QStringList());
    QVERIFY(QFile::copy(dir1 + "/alpha.so", dir + "/alpha.so"));
    QCOMPARE(names(), QStringList({"alpha=Alpha"}));
    QVERIFY(QFile::copy(dir1 + "/beta.so", dir + "/beta.so"));
    QCOMPARE(names(), QStringList({"alpha=Alpha", "beta=Beta"}));
    // Replaced by another plugin under the same name.
    QVERIFY(QFile::remove(dir + "/alpha.so"));
    // QFile::copy() does not overwrite an existing file, so the old one had to be removed first.
    QVERIFY(QFile::copy(dir2 + "/gamma.so", dir + "/alpha.so"));
    // The id still follows the file name alpha.so while the name now comes from gamma's metadata.
    QCOMPARE(names(), QStringList({"alpha=Gamma", "beta=Beta"}));
    // Opening by path has to see the replacement as well, not just the search.
    QCOMPARE(PluginMetaData(ns + "/alpha").name(), QStringLiteral("Gamma"));
    QVERIFY(QFile::remove(dir + "/beta.so"));
    QCOMPARE(names(), QStringList({"alpha=Gamma"}));
    QVERIFY(!PluginMetaData(ns + "/beta").isValid());
}

// What is installed on the machine (a part below the install prefix, or in
// Qt's own plugin folder) must not change a test's result; a program run
// without the switch still finds it.
void tst_PluginMetaData::installedFoldersLeftOutForTests()
{
    const QString installed = QDir::cleanPath(QStringLiteral(INSTALLED_PLUGIN_DIR));
    const QString qtOwn = QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    // Qt's own folder is put into the library paths on purpose, to show below that the switch
    // drops it even then.
    QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_DIR1), qtOwn});

    // As CTest runs every test.
    QCOMPARE(qgetenv("LINTRA_NO_INSTALLED_PLUGINS"), QByteArray("1"));
    // Needs the variable in the environment: started by hand without it, the test already stops at
    // the check above.
    QCOMPARE(PluginMetaData::pluginDirectories(), QStringList{QStringLiteral(TEST_PLUGIN_DIR1)});

    qunsetenv("LINTRA_NO_INSTALLED_PLUGINS");
    const QStringList everywhere = PluginMetaData::pluginDirectories();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the variable unset for whatever runs next.
    qputenv("LINTRA_NO_INSTALLED_PLUGINS", "1");
    // Library paths keep their order and the install folder comes last. The outer parentheses stop
    // the macro from splitting its argument at the commas inside the braces.
    QCOMPARE(everywhere, (QStringList{QStringLiteral(TEST_PLUGIN_DIR1), qtOwn, installed}));
}

// Reading metadata needs no window system, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(tst_PluginMetaData)
#include "tst_pluginmetadata.moc"
