/*
 * Runs the part loader against the test plugins below TEST_PLUGIN_DIR and checks how it ranks
 * parts for a MIME type, follows a user's settings file, words its errors and creates parts.
 * initTestCase() redirects the library path, cache and configuration before the first lookup, so
 * the other tests depend on it. Most tests are tables: a _data slot fills rows, and the slot it is
 * named after runs once per row. The settings tests share one file below m_home, which they write
 * before the lookup and remove after their last check, so that later lookups see plain discovery
 * again.
 */
#include <Lintra/part.h>
#include <Lintra/partloader.h>

#include "logcapture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>

using namespace Lintra;

namespace {

// TEST_PLUGIN_DIR has to be a string literal, as QStringLiteral takes nothing else. The value
// serves both as the library path and as the prefix that testIds() filters on.
const QString pluginDir = QStringLiteral(TEST_PLUGIN_DIR);

// The ids of the records that come from the test plugins, in order; parts
// installed elsewhere on the machine are left out.
QStringList testIds(const QList<PluginMetaData> &list)
{
    QStringList result;
    for (const PluginMetaData &md : list) {
        // The added slash keeps out a sibling directory whose name merely starts the same: with
        // /p/plugins, the file /p/plugins2/x.so does not match.
        if (md.fileName().startsWith(pluginDir + QLatin1Char('/')))
            result.append(md.pluginId());
    }
    return result;
}

// Makes metadata with the id "sample" from JSON text, without any plugin file. A typo in the JSON
// ends the whole run through qFatal; it would otherwise yield an empty object, which a row
// expecting preference 0 would accept.
PluginMetaData fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return PluginMetaData::fromJsonObject(object, QStringLiteral("sample"));
}

} // namespace

class tst_PartLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void partsForMimeType_data();
    void partsForMimeType();
    void userAssociations_data();
    void userAssociations();
    void junkSettingsFile_data();
    void junkSettingsFile();
    void mimeTypeDistance_data();
    void mimeTypeDistance();
    void initialPreference_data();
    void initialPreference();
    void getErrorStrings_data();
    void getErrorStrings();
    void unexpectedErrorType();
    void instantiatePart();
    void instantiateFailures();

private:
    void writeSettings(const QByteArray &contents);
    // Has to agree with the XDG_CONFIG_HOME set in initTestCase(); userAssociations() also
    // compares it with the path the loader reports.
    QString settingsFile() const { return m_home.path() + QStringLiteral("/config/lintrarc"); }

    QTemporaryDir m_home;
};

void tst_PartLoader::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, which could otherwise read and write
    // outside the temporary directory.
    QVERIFY(m_home.isValid());
    // Set before a test calls the loader, so that cache and settings come from m_home and not from
    // the account running the tests.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
    // Replaces the default list instead of adding to it. Relative names such as
    // zel6/parts/exactlow are then looked up below pluginDir.
    QCoreApplication::setLibraryPaths({pluginDir});
}

void tst_PartLoader::partsForMimeType_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QStringList>("expected");

    // Exact fits by preference (Lintra's 0 beats Plugin's 10), then a declared
    // subtype (distance 1), then the parent-only part and the part that is
    // accepted through its own plugin namespace, both 50, by preference.
    QTest::newRow("subtype requested")
        << "text/x-csrc" << QStringList{"exacthigh", "exactlow", "lintrazero", "subtype", "parentonly", "nested"};
    // text/x-c++src has text/plain second among its ancestors: distance 2.
    QTest::newRow("parent requested") << "text/plain" << QStringList{"parentonly", "subtype"};
    // A type without a database entry has no known parents, yet a part that declares the very same
    // name still fits.
    QTest::newRow("type unknown to the database") << "application/x-lintra-test" << QStringList{"unknowntype"};
    QTest::newRow("only a catch-all fits") << "image/png" << QStringList{"subtype"};
    // No fit is an ordinary answer: an empty list, and no log message either.
    QTest::newRow("nothing fits") << "application/x-lintra-nothing" << QStringList();
}

void tst_PartLoader::partsForMimeType()
{
    QFETCH(QString, mimeType);
    QFETCH(QStringList, expected);
    // Has to exist before the lookup, since it counts what is logged from here on.
    LogCapture log;
    QCOMPARE(testIds(PartLoader::partsForMimeType(mimeType)), expected);
    QCOMPARE(log.count(), 0);
}

// Replaces the settings file as a whole. The directory is made first because m_home starts out
// empty, and the local QFile is closed on return, so the loader then reads the complete contents.
void tst_PartLoader::writeSettings(const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

void tst_PartLoader::userAssociations_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QStringList>("expected");
    // Whether the list is the user's own (true) or the result of discovery (false).
    QTest::addColumn<bool>("fromUser");

    // The id that is not installed is dropped, and the rest replaces discovery: the five other
    // parts that fit text/x-csrc are not appended.
    QTest::newRow("installed and missing") << "text/x-csrc" << QStringList{"exactlow"} << true;
    // With no installed id left, the entry counts as absent and the discovered order comes back.
    QTest::newRow("only missing") << "text/plain" << QStringList{"parentonly", "subtype"} << false;
    // Order and duplicates survive, and exactlow stays although discovery does not offer it for
    // this type.
    QTest::newRow("kept as listed") << "application/x-lintra-test"
                                    << QStringList{"unknowntype", "exactlow", "unknowntype"} << true;
    QTest::newRow("canonical name") << "text/csv" << QStringList{"exactlow"} << true;
    // The file has a key for text/csv, but the name is looked up as given. The alias therefore
    // gets discovered parts instead of exactlow.
    QTest::newRow("alias finds no entry") << "text/x-csv" << QStringList{"parentonly", "subtype"} << false;
    // The entry reads nested.so and still leads to the part with the id nested.
    QTest::newRow("file name with suffix") << "image/png" << QStringList{"nested"} << true;
}

void tst_PartLoader::userAssociations()
{
    QFETCH(QString, mimeType);
    QFETCH(QStringList, expected);
    QFETCH(bool, fromUser);
    // An unrelated group comes first, so the loader has to pick out its own. The values come with
    // and without a closing semicolon, and both forms must work.
    writeSettings("[General]\nother=1\n\n"
                  "[Added Orvel Part Associations]\n"
                  "text/x-csrc=missing;exactlow;\n"
                  "text/plain=missing1;missing2\n"
                  "application/x-lintra-test=unknowntype;exactlow;unknowntype\n"
                  "text/csv=exactlow\n"
                  "image/png=nested.so\n");
    LogCapture log;
    const PartLoader::Private::PartList list = PartLoader::Private::findPartsForMimeType(mimeType);
    QCOMPARE(testIds(list.parts), expected);
    QCOMPARE(list.fromUserAssociations, fromUser);
    // The path is reported in every row, also where the list did not come from the file.
    QCOMPARE(list.associationsFile, settingsFile());
    // The public function has to return the same parts in the same order as the private one.
    QCOMPARE(testIds(PartLoader::partsForMimeType(mimeType)), expected);
    QCOMPARE(log.count(), 0);
    QFile::remove(settingsFile());
}

void tst_PartLoader::junkSettingsFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    // The length is given because the data starts with a zero byte: without it QByteArray would
    // stop there and the file would be empty. The escapes and characters add up to 17 bytes.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01=\n\x00\x00]]]=;;;\n", 17);
    // The group name lacks its closing bracket, so the exactlow entry below it must not take
    // effect.
    QTest::newRow("broken group") << QByteArray("[Added Orvel Part Associations\ntext/x-csrc=exactlow\n");
    QTest::newRow("no values") << QByteArray("[Added Orvel Part Associations]\ntext/x-csrc\n=\n;;;\n");
    // The C++ literal writes a single backslash, so the value in the file is ;;\;; and names no
    // part.
    QTest::newRow("separators only") << QByteArray("[Added Orvel Part Associations]\ntext/x-csrc=;;\\;;\n");
    // 1 << 20 makes one id of 1048576 characters, which matches no installed part.
    QTest::newRow("long line") << "[Added Orvel Part Associations]\ntext/x-csrc=" + QByteArray(1 << 20, 'x') + "\n";
}

void tst_PartLoader::junkSettingsFile()
{
    QFETCH(QByteArray, contents);
    writeSettings(contents);
    // The same order as in the first row of partsForMimeType_data(); a change to the test plugins
    // has to be made in both places.
    const QStringList discovered = {"exacthigh", "exactlow", "lintrazero", "subtype", "parentonly", "nested"};
    QCOMPARE(testIds(PartLoader::partsForMimeType(QStringLiteral("text/x-csrc"))), discovered);
    QFile::remove(settingsFile());
}

void tst_PartLoader::mimeTypeDistance_data()
{
    QTest::addColumn<QStringList>("declared");
    QTest::addColumn<QString>("requested");
    // 0 for an exact match, otherwise the steps from the declared type up to the requested one,
    // and 50 when no declared type leads there.
    QTest::addColumn<int>("distance");

    QTest::newRow("none declared") << QStringList() << "text/plain" << 50;
    QTest::newRow("exact") << QStringList{"image/png", "text/plain"} << "text/plain" << 0;
    QTest::newRow("child declared") << QStringList{"text/x-csrc"} << "text/plain" << 1;
    QTest::newRow("grandchild declared") << QStringList{"text/x-c++src"} << "text/plain" << 2;
    // The three declared types give 2, 50 and 1; the order of declaration does not matter.
    QTest::newRow("smallest wins") << QStringList{"text/x-c++src", "image/png", "text/x-csrc"} << "text/plain" << 1;
    // Only the declared type's ancestors count, not those of the requested type. The result 50
    // does not reject a part: parentonly is still listed for text/x-csrc.
    QTest::newRow("parent declared") << QStringList{"text/plain"} << "text/x-csrc" << 50;
    QTest::newRow("case-sensitive") << QStringList{"text/x-csrc"} << "Text/Plain" << 50;
    // Aliases are not resolved at this level; the names are compared as they stand.
    QTest::newRow("alias requested") << QStringList{"text/csv"} << "text/x-csv" << 50;
    QTest::newRow("unknown declared") << QStringList{"application/x-lintra-test"} << "text/plain" << 50;
}

void tst_PartLoader::mimeTypeDistance()
{
    QFETCH(QStringList, declared);
    QFETCH(QString, requested);
    QFETCH(int, distance);
    QJsonObject plugin;
    plugin.insert(QStringLiteral("MimeTypes"), QJsonArray::fromStringList(declared));
    // The inner braces are one key and value pair, the outer ones the object: {"Plugin":
    // {"MimeTypes": [...]}}.
    const PluginMetaData md = PluginMetaData::fromJsonObject({{QStringLiteral("Plugin"), plugin}}, "sample");
    QCOMPARE(PartLoader::Private::mimeTypeDistance(md, requested), distance);
}

void tst_PartLoader::initialPreference_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("preference");

    QTest::newRow("Lintra") << QByteArray(R"({"Lintra": {"InitialPreference": 7}})") << 7;
    QTest::newRow("Plugin") << QByteArray(R"({"Plugin": {"InitialPreference": 4}})") << 4;
    QTest::newRow("Lintra zero wins")
        << QByteArray(R"({"Lintra": {"InitialPreference": 0}, "Plugin": {"InitialPreference": 10}})") << 0;
    // Presence of the key decides, not its value: null reads as 0 and still hides Plugin's 10.
    QTest::newRow("Lintra null wins")
        << QByteArray(R"({"Lintra": {"InitialPreference": null}, "Plugin": {"InitialPreference": 10}})") << 0;
    // A Lintra object without the key does not count, so Plugin's 6 is used.
    QTest::newRow("Lintra without the key")
        << QByteArray(R"({"Lintra": {"Capabilities": []}, "Plugin": {"InitialPreference": 6}})") << 6;
    QTest::newRow("Lintra not an object")
        << QByteArray(R"({"Lintra": 5, "Plugin": {"InitialPreference": 6}})") << 6;
    QTest::newRow("string") << QByteArray(R"({"Lintra": {"InitialPreference": "7"}})") << 0;
    // Values are not rounded: a number that is not whole gives 0, while 3.0 in the next row is
    // whole and gives 3.
    QTest::newRow("fraction") << QByteArray(R"({"Lintra": {"InitialPreference": 2.5}})") << 0;
    QTest::newRow("whole double") << QByteArray(R"({"Plugin": {"InitialPreference": 3.0}})") << 3;
    QTest::newRow("negative") << QByteArray(R"({"Lintra": {"InitialPreference": -3}})") << -3;
    // 1e12 is above the largest 32-bit int, 2147483647, and gives 0 instead of a cut-off number.
    QTest::newRow("beyond int") << QByteArray(R"({"Lintra": {"InitialPreference": 1e12}})") << 0;
    QTest::newRow("absent") << QByteArray("{}") << 0;
}

void tst_PartLoader::initialPreference()
{
    QFETCH(QByteArray, json);
    QFETCH(int, preference);
    QCOMPARE(PartLoader::Private::initialPreference(fromJson(json)), preference);
}

void tst_PartLoader::getErrorStrings_data()
{
    // The error type is stored as a plain int and cast to ErrorType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("text");

    QTest::newRow("plugin not loadable") << 0 << "no such file"
                                         << "PluginFactory could not load the plugin: no such file";
    QTest::newRow("no matching part") << 1 << "text/plain" << "No part was found for mimeType text/plain";
    QTest::newRow("part not creatable") << 2 << "image/png" << "No part could be instantiated for mimeType image/png";
    // The argument must come out unchanged. If the text went through a second replacement, the %1
    // inside a%1b would be filled in as well.
    QTest::newRow("argument with a placeholder") << 1 << "a%1b" << "No part was found for mimeType a%1b";
}

void tst_PartLoader::getErrorStrings()
{
    QFETCH(int, type);
    QFETCH(QString, argument);
    QFETCH(QString, text);
    // Both strings start with a value, which shows that they are replaced and not appended to.
    QString translated = QStringLiteral("old");
    QString untranslated = QStringLiteral("old");
    LogCapture log;
    PartLoader::Private::getErrorStrings(&translated, &untranslated, argument,
                                         PartLoader::Private::ErrorType(type));
    QCOMPARE(untranslated, text);
    QCOMPARE(translated, text); // the tests run in the C locale
    QCOMPARE(log.count(), 0);
}

// A type outside 0 to 2 has no text: one warning is logged and both strings keep what they held,
// so a caller must not take them for a fresh message.
void tst_PartLoader::unexpectedErrorType()
{
    QString translated = QStringLiteral("old translated");
    QString untranslated = QStringLiteral("old untranslated");
    LogCapture log;
    PartLoader::Private::getErrorStrings(&translated, &untranslated, QStringLiteral("text/plain"),
                                         PartLoader::Private::ErrorType(3));
    QCOMPARE(log.warnings(), QStringList{"PartLoader::Private::getErrorStrings got unexpected error type 3"});
    QCOMPARE(translated, QStringLiteral("old translated"));
    QCOMPARE(untranslated, QStringLiteral("old untranslated"));
}

void tst_PartLoader::instantiatePart()
{
    const PluginMetaData md(QStringLiteral("zel6/parts/exactlow"));
    QVERIFY(md.isValid());
    // The created part becomes a child of this object and is deleted with it, so the test deletes
    // nothing itself.
    QObject parent;
    const QVariantList args = {QStringLiteral("arg")};
    const auto result = PartLoader::instantiatePart(md, nullptr, &parent, args);
    QVERIFY2(result, qPrintable(result.errorText));
    QCOMPARE(result.errorReason, PartLoader::ErrorReason::NoError);
    QCOMPARE(result.part->parent(), &parent);
    QCOMPARE(result.part->metaData(), md);
    // The part exposes its arguments as a property, which shows that they passed through the
    // loader and the plugin's factory.
    QCOMPARE(result.part->property("lintraArgs").toList(), args);

    // Lookup and creation in one call: the part found for this type is the one created.
    const auto forType = PartLoader::instantiatePartForMimeType(QStringLiteral("application/x-lintra-test"),
                                                                nullptr, &parent);
    QVERIFY(forType);
    QCOMPARE(forType.part->metaData().pluginId(), QStringLiteral("unknowntype"));
}

void tst_PartLoader::instantiateFailures()
{
    QObject parent;
    // Metadata can name a file that does not exist; the error appears only when a part is to be
    // created from it.
    const PluginMetaData ghost = PluginMetaData::fromJsonObject({}, QStringLiteral("ghost"),
                                                                pluginDir + QStringLiteral("/zel6/parts/ghost.so"));
    const auto notLoadable = PartLoader::instantiatePart(ghost, nullptr, &parent);
    QVERIFY(!notLoadable);
    QCOMPARE(notLoadable.errorReason, PartLoader::ErrorReason::PluginNotLoadable);
    QCOMPARE(notLoadable.untranslatedErrorText,
             QStringLiteral("PluginFactory could not load the plugin: The shared library was not found."));

    // The plugin creates a Part, not a QTimer: the object does not survive.
    const auto wrongClass = PartLoader::instantiatePart<QTimer>(PluginMetaData(QStringLiteral("zel6/parts/exactlow")),
                                                                nullptr, &parent);
    QVERIFY(!wrongClass);
    QCOMPARE(wrongClass.errorReason, PartLoader::ErrorReason::PartNotCreatable);
    // No MIME type was requested here, so the message carries the plugin id in its place.
    QCOMPARE(wrongClass.untranslatedErrorText, QStringLiteral("No part could be instantiated for mimeType exactlow"));
    // Neither failed attempt may leave an object behind under the parent.
    QVERIFY(parent.children().isEmpty());

    const auto none = PartLoader::instantiatePartForMimeType(QStringLiteral("application/x-lintra-nothing"));
    QCOMPARE(none.errorReason, PartLoader::ErrorReason::NoMatchingPart);
    QCOMPARE(none.errorText, QStringLiteral("No part was found for mimeType application/x-lintra-nothing"));
}

QTEST_MAIN(tst_PartLoader)
#include "tst_partloader.moc"
