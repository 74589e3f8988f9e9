#include "sampleparts.h"

#include <Lintra/partcapability.h>
#include <LintraHost/actioncollection.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <memory>

using Lintra::PartCapabilities;
using Lintra::PartCapability;

// What the four sample parts declare, and how their GUI merges into a window.
class SamplePartsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void bestPartForType_data();
    void bestPartForType();
    void capabilities_data();
    void capabilities();
    void guiIsMergedAndRemoved_data();
    void guiIsMergedAndRemoved();
};

void SamplePartsTest::initTestCase()
{
    isolateUserFolders();
}

void SamplePartsTest::bestPartForType_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("plain text") << QStringLiteral("text/plain") << QStringList{"texteditor"};
    QTest::newRow("C source inherits plain text") << QStringLiteral("text/x-csrc") << QStringList{"texteditor"};
    QTest::newRow("markdown: viewer, then editor")
        << QStringLiteral("text/markdown") << QStringList{"markdownviewer", "texteditor"};
    QTest::newRow("html: viewer, then editor")
        << QStringLiteral("text/html") << QStringList{"markdownviewer", "texteditor"};
    QTest::newRow("png") << QStringLiteral("image/png") << QStringList{"imageviewer"};
    QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QStringList{"imageviewer"};
    QTest::newRow("folder") << QStringLiteral("inode/directory") << QStringList{"folderview"};
    QTest::newRow("nothing for bytes") << QStringLiteral("application/octet-stream") << QStringList{};
}

void SamplePartsTest::bestPartForType()
{
    QFETCH(QString, mimeType);
    QFETCH(QStringList, parts);
    QStringList found;
    const QList<PluginMetaData> list = Lintra::PartLoader::partsForMimeType(mimeType);
    for (const PluginMetaData &metaData : list) {
        if (metaData.fileName().startsWith(QLatin1String(LINTRA_BUILD_DIR)))
            found.append(metaData.pluginId());
    }
    QCOMPARE(found, parts);
}

void SamplePartsTest::capabilities_data()
{
    QTest::addColumn<QString>("pluginId");
    QTest::addColumn<PartCapabilities>("expected");
    QTest::newRow("texteditor") << QStringLiteral("texteditor")
                                << PartCapabilities(PartCapability::ReadOnly | PartCapability::ReadWrite);
    QTest::newRow("imageviewer") << QStringLiteral("imageviewer") << PartCapabilities(PartCapability::ReadOnly);
    QTest::newRow("markdownviewer") << QStringLiteral("markdownviewer")
                                    << PartCapabilities(PartCapability::ReadOnly | PartCapability::BrowserView);
    QTest::newRow("folderview") << QStringLiteral("folderview") << PartCapabilities(PartCapability::ReadOnly);
}

void SamplePartsTest::capabilities()
{
    QFETCH(QString, pluginId);
    QFETCH(PartCapabilities, expected);
    const PluginMetaData metaData = samplePartMetaData(pluginId);
    QVERIFY(metaData.isValid());
    QVERIFY(!metaData.name().isEmpty());
    QCOMPARE(Lintra::PartLoader::partCapabilities(metaData), expected);
}

void SamplePartsTest::guiIsMergedAndRemoved_data()
{
    capabilities_data();
}

// Every action that a part's XML GUI names exists in its collection, shows in
// the window's menus or tool bars while the part is merged, and is gone after.
void SamplePartsTest::guiIsMergedAndRemoved()
{
    QFETCH(QString, pluginId);
    HostWindow window;
    // Goes before the window, whose factory still holds its GUI.
    std::unique_ptr<Lintra::ReadOnlyPart> owner(createSamplePart(pluginId, &window));
    Lintra::ReadOnlyPart *part = owner.get();
    QVERIFY(part);
    QVERIFY(!part->xmlFile().isEmpty());
    QCOMPARE(part->componentName(), pluginId);

    QStringList named;
    const QDomNodeList actions = part->domDocument().elementsByTagName(QStringLiteral("Action"));
    for (int i = 0; i < actions.count(); ++i)
        named.append(actions.at(i).toElement().attribute(QStringLiteral("name")));
    named.removeDuplicates();
    QVERIFY(!named.isEmpty());

    window.host(part);
    window.show();
    for (const QString &name : std::as_const(named)) {
        QAction *action = part->actionCollection()->action(name);
        QVERIFY2(action, qPrintable(name));
        bool plugged = false;
        for (QObject *object : action->associatedObjects()) {
            if (qobject_cast<QMenu *>(object) || qobject_cast<QToolBar *>(object))
                plugged = true;
        }
        QVERIFY2(plugged, qPrintable(name + QLatin1String(" is not in a menu or tool bar")));
    }

    window.createGUI(nullptr);
    for (const QString &name : std::as_const(named)) {
        QAction *action = part->actionCollection()->action(name);
        for (QObject *object : action->associatedObjects())
            QVERIFY2(!qobject_cast<QMenu *>(object) && !qobject_cast<QToolBar *>(object), qPrintable(name));
    }
}

QTEST_MAIN(SamplePartsTest)
#include "tst_sampleparts.moc"
