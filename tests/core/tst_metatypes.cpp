/*
 * Checks that the library's types can be found by name through QMetaType without prior use by the
 * program. initTestCase() runs before the rows are built and stores a lookup for the names in
 * typeNames; knownByName() then compares the stored results with the types the compiler knows.
 * That order matters, because using a type with QMetaType can itself register its name.
 */
#include <Lintra/listingnotificationextension.h>
#include <Lintra/navigationextension.h>
#include <Lintra/openurlarguments.h>
#include <Lintra/part.h>
#include <Lintra/partcapability.h>
#include <Lintra/partmanager.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/job.h>

#include <QtCore/QHash>
#include <QtTest/QTest>
#include <QtGui/QAction>

using namespace Lintra;

namespace {

// The names as signal signatures and queued connections spell them.
const char *const typeNames[] = {
    "Lintra::OpenUrlArguments",
    "Lintra::Part*",
    "Lintra::ReadOnlyPart*",
    "Lintra::PartManager::SelectionPolicy",
    "Lintra::PartCapability",
    "Lintra::PartCapabilities",
    "Fetch::Job*",
    "QFlags<Lintra::NavigationExtension::PopupFlag>",
    "QMap<QString,QList<QAction*>>",
    "QList<QAction*>",
    "QAction*",
    "Lintra::ListingNotificationExtension::NotificationEventType",
};

} // namespace

// Nothing of the library is created before the names are looked up: the
// types must be known from the moment the library is loaded.
class tst_MetaTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void knownByName_data();
    void knownByName();

private:
    // Holds an entry even for a name that was not found, with an invalid QMetaType as its value.
    QHash<QByteArray, QMetaType> m_foundAtStart;
};

void tst_MetaTypes::initTestCase()
{
    // Must stay ahead of the fromType() calls in the test rows: a name looked up later could be
    // known only because a row had used the type.
    for (const char *name : typeNames)
        m_foundAtStart.insert(name, QMetaType::fromName(name));
}

void tst_MetaTypes::knownByName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QMetaType>("type");
    // Rows pick their name by position in typeNames, so a name inserted in the middle shifts the
    // later indices and makes those rows compare the wrong pair.
    QTest::newRow("OpenUrlArguments") << QByteArray(typeNames[0]) << QMetaType::fromType<OpenUrlArguments>();
    QTest::newRow("Part*") << QByteArray(typeNames[1]) << QMetaType::fromType<Part *>();
    QTest::newRow("ReadOnlyPart*") << QByteArray(typeNames[2]) << QMetaType::fromType<ReadOnlyPart *>();
    QTest::newRow("SelectionPolicy") << QByteArray(typeNames[3])
                                     << QMetaType::fromType<PartManager::SelectionPolicy>();
    QTest::newRow("PartCapability") << QByteArray(typeNames[4]) << QMetaType::fromType<PartCapability>();
    QTest::newRow("PartCapabilities") << QByteArray(typeNames[5]) << QMetaType::fromType<PartCapabilities>();
    QTest::newRow("Job*") << QByteArray(typeNames[6]) << QMetaType::fromType<Fetch::Job *>();
    // PopupFlags is an alias, looked up here under its spelled-out QFlags name; ActionGroupMap
    // below is treated the same way.
    QTest::newRow("PopupFlags") << QByteArray(typeNames[7]) << QMetaType::fromType<NavigationExtension::PopupFlags>();
    QTest::newRow("ActionGroupMap") << QByteArray(typeNames[8])
                                    << QMetaType::fromType<NavigationExtension::ActionGroupMap>();
    QTest::newRow("QList<QAction*>") << QByteArray(typeNames[9]) << QMetaType::fromType<QList<QAction *>>();
    QTest::newRow("QAction*") << QByteArray(typeNames[10]) << QMetaType::fromType<QAction *>();
    QTest::newRow("NotificationEventType") << QByteArray(typeNames[11])
                                           << QMetaType::fromType<ListingNotificationExtension::NotificationEventType>();
}

void tst_MetaTypes::knownByName()
{
    QFETCH(QByteArray, name);
    QFETCH(QMetaType, type);
    const QMetaType found = m_foundAtStart.value(name);
    QVERIFY2(found.isValid(), name.constData());
    QCOMPARE(found, type);
}

// No QAction is created, only its pointer type is named, so a core application is enough.
QTEST_GUILESS_MAIN(tst_MetaTypes)

#include "tst_metatypes.moc"
