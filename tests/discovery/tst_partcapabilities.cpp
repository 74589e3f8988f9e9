/*
 * Checks how part capabilities are declared to Qt's meta-object system, written to a data stream
 * and read from plugin metadata. The main table feeds JSON through PluginMetaData into
 * PartLoader::partCapabilities() and compares the resulting bits and the logged warnings. A
 * "Capabilities" key in the "Lintra" object takes precedence by its mere presence; only without it
 * are the older "ServiceTypes" consulted, with a deprecation warning if there are entries.
 */
#include <Lintra/partcapability.h>
#include <Lintra/partloader.h>

#include "logcapture.h"

#include <QtCore/QDataStream>
#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtCore/QVariant>
#include <QtTest/QTest>

using namespace Lintra;

namespace {

// How the metadata prints in log messages; the id and path must match those that
// partCapabilities() passes to fromJsonObject().
const char *const record = "PluginMetaData(\"capspart\", \"/plugins/capspart.so\")";

QString deprecation()
{
    // The two spaces before the quoted word are part of the expected message, which is compared
    // literally.
    return QString::fromLatin1(record)
        + QStringLiteral(" still defined ServiceTypes - this is deprecated in favor of providing a  \"Capabilities\" "
                         "list in the \"Lintra\" object in the root of the metadata");
}

QString unknownServiceType(const char *serviceType)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the first value
    // cannot be taken for a placeholder.
    return QStringLiteral("ServiceType \"%1\" from %2 is not a known value that can be mapped to new Capability "
                          "enum values")
        .arg(QString::fromLatin1(serviceType), QString::fromLatin1(record));
}

} // namespace

class tst_PartCapabilities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void declaredToMetaObject();
    void metaTypes();
    void partCapabilities_data();
    void partCapabilities();
};

void tst_PartCapabilities::declaredToMetaObject()
{
    const QMetaObject &mo = Lintra::staticMetaObject;
    QCOMPARE(mo.className(), "Lintra");
    const QMetaEnum capability = mo.enumerator(mo.indexOfEnumerator("PartCapability"));
    const QMetaEnum capabilities = mo.enumerator(mo.indexOfEnumerator("PartCapabilities"));
    QVERIFY(capability.isValid() && capabilities.isValid());
    QVERIFY(capability.isScoped());
    QVERIFY(!capability.isFlag());
    QVERIFY(capabilities.isScoped());
    QVERIFY(capabilities.isFlag());
    // name() of the flag type is PartCapabilities; enumName() gives the enum it is built from.
    QCOMPARE(capabilities.enumName(), "PartCapability");
    // The flag type lists the same keys and values as the enum; 1, 2 and 4 are separate bits, so
    // they can be combined.
    for (const QMetaEnum &e : {capability, capabilities}) {
        QCOMPARE(e.keyCount(), 3);
        QCOMPARE(e.keyToValue("ReadOnly"), 1);
        QCOMPARE(e.keyToValue("ReadWrite"), 2);
        QCOMPARE(e.keyToValue("BrowserView"), 4);
    }
}

void tst_PartCapabilities::metaTypes()
{
    QCOMPARE(QMetaType::fromName("Lintra::PartCapability"), QMetaType::fromType<PartCapability>());
    QCOMPARE(QMetaType::fromName("Lintra::PartCapabilities"), QMetaType::fromType<PartCapabilities>());
    QCOMPARE(QMetaType::fromType<PartCapabilities>().name(), "QFlags<Lintra::PartCapability>");

    const PartCapabilities both = PartCapability::ReadWrite | PartCapability::BrowserView;
    QString text;
    QDebug(&text) << PartCapability::ReadOnly << both;
    QVERIFY2(text.contains(QLatin1String("ReadOnly")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("ReadWrite|BrowserView")), qPrintable(text));

    // In a data stream, a 32-bit signed integer, also through QVariant.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << PartCapability::BrowserView << both;
        // Saves through the type-erased path, which is what QVariant uses, and must give the same
        // bytes as the operator.
        QVERIFY(QMetaType::fromType<PartCapabilities>().save(out, &both));
    }
    // Big-endian, the QDataStream default: 4 for BrowserView, then 2 | 4 = 6 twice, once per way
    // of writing.
    QCOMPARE(bytes, QByteArray::fromHex("00000004" "00000006" "00000006"));
    QDataStream in(bytes);
    qint32 single = 0;
    PartCapabilities flags;
    in >> single >> flags;
    QCOMPARE(single, 4);
    QCOMPARE(flags, both);
    QVariant restored(QMetaType::fromType<PartCapabilities>());
    QVERIFY(QMetaType::fromType<PartCapabilities>().load(in, restored.data()));
    QCOMPARE(restored.value<PartCapabilities>(), both);
}

void tst_PartCapabilities::partCapabilities_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray rwService = R"("Plugin": {"ServiceTypes": ["Lintra/ReadWritePart"]})";
    QTest::newRow("two keys") << QByteArray(R"({"Lintra": {"Capabilities": ["ReadOnly", "ReadWrite"]}})") << 3
                              << QStringList();
    // An unknown key costs one warning and is skipped; BrowserView still counts, giving 4.
    QTest::newRow("unknown key") << QByteArray(R"({"Lintra": {"Capabilities": ["BrowserView", "Printable"]}})")
                                 << 4 << QStringList{"Could not find capability value Printable"};
    QTest::newRow("other letter case") << QByteArray(R"({"Lintra": {"Capabilities": ["readonly"]}})") << 0
                                       << QStringList{"Could not find capability value readonly"};
    QTest::newRow("scoped name") << QByteArray(R"({"Lintra": {"Capabilities": ["PartCapability::ReadOnly"]}})")
                                 << 0 << QStringList{"Could not find capability value PartCapability::ReadOnly"};
    // The number 2 is not read as the value of ReadWrite: it is reported as an empty name, and the
    // 2 in the result comes from the string after it.
    QTest::newRow("non-string entry") << QByteArray(R"({"Lintra": {"Capabilities": [2, "ReadWrite"]}})") << 2
                                      << QStringList{"Could not find capability value "};
    // The key being present is enough: an empty list, a single string or null yields 0 without a
    // warning, and the ServiceTypes beside it have no effect.
    QTest::newRow("empty list wins") << QByteArray("{\"Lintra\": {\"Capabilities\": []}, " + rwService + "}") << 0
                                     << QStringList();
    QTest::newRow("single string wins") << QByteArray("{\"Lintra\": {\"Capabilities\": \"ReadOnly\"}, " + rwService
                                                      + "}")
                                        << 0 << QStringList();
    QTest::newRow("null wins") << QByteArray("{\"Lintra\": {\"Capabilities\": null}, " + rwService + "}") << 0
                               << QStringList();
    QTest::newRow("service types")
        << QByteArray(R"({"Plugin": {"ServiceTypes": ["Lintra/ReadWritePart", "Browser/View"]}})") << 6
        << QStringList{deprecation()};
    // Known types keep counting next to an unknown one; the deprecation is logged first.
    QTest::newRow("unknown service type")
        << QByteArray(R"({"Plugin": {"ServiceTypes": ["Lintra/ReadOnlyPart", "Lintra/Other"]}})") << 1
        << QStringList{deprecation(), unknownServiceType("Lintra/Other")};
    QTest::newRow("read-write alone") << QByteArray("{" + rwService + "}") << 2 << QStringList{deprecation()};
    QTest::newRow("service types, case differs")
        << QByteArray(R"({"Plugin": {"ServiceTypes": ["lintra/readonlypart"]}})") << 0
        << QStringList{deprecation(), unknownServiceType("lintra/readonlypart")};
    // An array in place of the object holds no "Capabilities" key, so the service types decide:
    // Browser/View gives 4.
    QTest::newRow("Lintra not an object")
        << QByteArray(R"({"Lintra": ["ReadOnly"], "Plugin": {"ServiceTypes": ["Browser/View"]}})") << 4
        << QStringList{deprecation()};
    // No entries, no deprecation warning.
    QTest::newRow("empty service types") << QByteArray(R"({"Plugin": {"ServiceTypes": []}})") << 0 << QStringList();
    QTest::newRow("neither") << QByteArray(R"({"Plugin": {"Name": "Plain"}})") << 0 << QStringList();
}

void tst_PartCapabilities::partCapabilities()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expected);
    QFETCH(QStringList, warnings);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    // Malformed JSON would give an empty object, and a row expecting 0 without warnings could then
    // pass unnoticed.
    QCOMPARE(error.error, QJsonParseError::NoError);
    const PluginMetaData md =
        PluginMetaData::fromJsonObject(object, QStringLiteral("capspart"), QStringLiteral("/plugins/capspart.so"));

    // Created after the metadata, just ahead of the call whose messages are to be counted.
    LogCapture log;
    QCOMPARE(PartLoader::partCapabilities(md).toInt(), expected);
    QCOMPARE(log.warnings(), warnings);
    QCOMPARE(log.count(), warnings.size());
}

QTEST_GUILESS_MAIN(tst_PartCapabilities)
#include "tst_partcapabilities.moc"
