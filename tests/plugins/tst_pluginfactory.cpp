/*
 * Checks loading a plugin factory from metadata and creating objects through it. Setup points the
 * library path at the first test plugin folder, so the relative paths used here resolve there. Two
 * tests load a plugin and look at what the factory hands back, for a fitting and an unfitting
 * class. The table-driven test expects a null factory together with an error text that contains
 * the row's reason.
 */
#include <Lintra/part.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>

namespace {
const QString ns = QStringLiteral(TEST_NAMESPACE);
}

class tst_PluginFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void createsPartWithMetaDataAndArguments();
    void wrongClassIsDeleted();
    void loadFailures_data();
    void loadFailures();

private:
    QTemporaryDir m_cacheHome;
};

void tst_PluginFactory::initTestCase()
{
    // Keeps the cache in a temporary directory, apart from the user's own, and removes it with the
    // test object.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome.path()));
    QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_DIR1)});
}

void tst_PluginFactory::createsPartWithMetaDataAndArguments()
{
    const PluginMetaData md(ns + QStringLiteral("/alpha"));
    QVERIFY(md.isValid());
    const PluginFactory::LoadResult loaded = PluginFactory::loadFactory(md);
    QVERIFY2(loaded.factory, qPrintable(loaded.errorString));
    QVERIFY(loaded.errorString.isEmpty());

    QObject parent;
    const QVariantList args = {42, QStringLiteral("two")};
    auto *part = loaded.factory->create<Lintra::Part>(nullptr, &parent, md, args);
    QVERIFY(part);
    QCOMPARE(part->parent(), &parent);
    QCOMPARE(part->metaData(), md);
    QCOMPARE(part->property("lintraArgs").toList(), args);
    // The plugin stays loaded: a second factory is the same object.
    QCOMPARE(PluginFactory::loadFactory(md).factory, loaded.factory);
}

void tst_PluginFactory::wrongClassIsDeleted()
{
    const PluginMetaData md(ns + QStringLiteral("/beta"));
    PluginFactory *factory = PluginFactory::loadFactory(md).factory;
    QVERIFY(factory);
    QObject parent;
    // A class that does not fit gives null, and the parent's empty child list shows that no
    // half-accepted object stays attached to it.
    QCOMPARE(factory->create<QTimer>(nullptr, &parent, md), nullptr);
    QVERIFY(parent.children().isEmpty());
}

void tst_PluginFactory::loadFailures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");

    const QString dir = QStringLiteral(TEST_PLUGIN_DIR1) + QLatin1Char('/') + ns;
    QTest::newRow("no file") << QString() << "the metadata names no plugin file";
    QTest::newRow("missing file") << dir + "/ghost.so" << "The shared library was not found.";
    QTest::newRow("not a plugin") << dir + "/notaplugin.so" << "not a Qt plugin";
    QTest::newRow("no factory") << dir + "/nometa.so" << "does not provide a PluginFactory";
}

void tst_PluginFactory::loadFailures()
{
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    // The record is assembled from an empty JSON object, so it can carry a file name that the path
    // constructor would reject. That lets the failure arise in loadFactory().
    const PluginMetaData md = PluginMetaData::fromJsonObject({}, QStringLiteral("ghost"), fileName);
    const PluginFactory::LoadResult loaded = PluginFactory::loadFactory(md);
    QVERIFY(!loaded.factory);
    QVERIFY2(loaded.errorString.contains(reason), qPrintable(loaded.errorString));
}

QTEST_MAIN(tst_PluginFactory)
#include "tst_pluginfactory.moc"
