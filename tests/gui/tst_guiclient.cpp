/*
 * Exercises a GUI client without a window: how it finds its XML description, merges a second
 * description into the first, switches actions by named state, and how an action collection
 * handles ownership and duplicate names. Before a test, init() makes a fresh temporary folder and
 * points the XDG variables at it, so files written by the test play the installed and the user's
 * copies. Data functions supply the rows for lookup and merging, and compact() flattens a merged
 * tree to one line so that a single comparison covers structure and order. Tests that count
 * warnings create their LogCapture before the calls that may log.
 */
#include "guitesthelpers.h"
#include "logcapture.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/guiclient.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

// A compact picture of a description: Tag:name(children), A:x for actions,
// "-" separators, M merge points, G:x groups, T:text[catalog] captions.
QString compact(const QDomElement &e)
{
    const QString tag = e.tagName();
    const QString name = e.attribute(QStringLiteral("name"));
    // An Action with child nodes falls through to the container form at the end, so unexpected
    // content shows in the result instead of vanishing.
    if (tag == QLatin1String("Action") && !e.hasChildNodes()) {
        QString s = QLatin1String("A:") + name;
        QStringList attrs;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QDomAttr a = map.item(i).toAttr();
            if (a.name() != QLatin1String("name"))
                attrs << a.name() + QLatin1Char('=') + a.value();
        }
        // The attribute map has no promised order. Sorting makes the string stable: shortcut="F2"
        // and text="A" give {shortcut=F2,text=A} whichever comes first.
        attrs.sort();
        if (!attrs.isEmpty())
            s += QLatin1Char('{') + attrs.join(QLatin1Char(',')) + QLatin1Char('}');
        return s;
    }
    // Attributes of separators, merge points and groups are left out here, so a comparison does
    // not notice them, apart from a group's name.
    if (tag == QLatin1String("Separator"))
        return QStringLiteral("-");
    if (tag == QLatin1String("Merge"))
        return QStringLiteral("M");
    if (tag == QLatin1String("DefineGroup"))
        return QLatin1String("G:") + name;
    if (tag == QLatin1String("text")) {
        QString s = QLatin1String("T:") + e.text();
        // The catalog is printed only when the attribute exists, so a caption without one differs
        // from a caption that was given one during merging.
        if (e.hasAttribute(QStringLiteral("catalog")))
            s += QLatin1Char('[') + e.attribute(QStringLiteral("catalog")) + QLatin1Char(']');
        return s;
    }
    QStringList children;
    // Walks child elements only; comments and loose text between them do not reach the result.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << compact(c);
    QString head = tag;
    // The root's name is dropped, so two descriptions that differ only in that name compare equal.
    if (!name.isEmpty() && tag != QLatin1String("gui"))
        head += QLatin1Char(':') + name;
    return head + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// An empty document has a null root element, which has no tag, name or children and so comes out
// as "()".
QString compact(const QDomDocument &doc)
{
    return compact(doc.documentElement());
}

// A failed QVERIFY returns from this helper only. The test is marked as failed, but the caller
// goes on with its next line.
void writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create missing folders, and the lookup rows use paths several levels deep.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The destructor of f flushes and closes the file on return, so the caller can have it read at
    // once.
    f.write(content);
}

} // namespace

class tst_GuiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void locateXmlFile_data();
    void locateXmlFile();
    void localXmlFile();
    void mergeDescriptions_data();
    void mergeDescriptions();
    void standardDescription();
    void malformedXmlKeepsTheDescription();
    void states();
    void actionCollection();

private:
    void setDataDirs(const QString &home, const QString &system);
    // Replaced by init() for each test and data row; the previous folder is deleted with its
    // contents at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The variables belong to the whole process and are not put back afterwards, so each test depends
// on init() having set them anew.
void tst_GuiClient::setDataDirs(const QString &home, const QString &system)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
}

// QtTest runs this before each test function, and again for each row of a table-driven one, so no
// row finds the files of another.
void tst_GuiClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Neither folder exists yet. A test that needs files there creates the path through
    // writeFile().
    setDataDirs(m_dir->filePath(QStringLiteral("home")), m_dir->filePath(QStringLiteral("sys")));
    // Keeps the tests away from the configuration of the user who runs them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
}

void tst_GuiClient::locateXmlFile_data()
{
    // Files to create (path below the temporary folder, version), the file
    // name given to setXMLFile ("@" stands for the temporary folder), and
    // the file expected to be read (empty: none).
    QTest::addColumn<QStringList>("files");
    // Runs parallel to the file list: entry i is the version written into file i, so both lists
    // need the same length.
    QTest::addColumn<QList<int>>("versions");
    // QtTest calls a data function before init(), so the folder for the row is not known yet. That
    // is why paths are relative and "@" is filled in later by the test.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // Taken at run time because the name of the data folder depends on the running application.
    const QString app = QCoreApplication::applicationName();
    QTest::newRow("absolute path") << QStringList{QStringLiteral("abs/x.rc")} << QList<int>{1}
                                   << QStringLiteral("@/abs/x.rc") << QStringLiteral("abs/x.rc");
    QTest::newRow("lintra component folder") << QStringList{QStringLiteral("sys/lintra/comp/x.rc")} << QList<int>{1}
                                             << QStringLiteral("x.rc") << QStringLiteral("sys/lintra/comp/x.rc");
    QTest::newRow("application data folder") << QStringList{QStringLiteral("sys/%1/comp/x.rc").arg(app)} << QList<int>{1}
                                             << QStringLiteral("x.rc") << QStringLiteral("sys/%1/comp/x.rc").arg(app);
    QTest::newRow("component data folder") << QStringList{QStringLiteral("sys/comp/x.rc")} << QList<int>{1}
                                           << QStringLiteral("x.rc") << QStringLiteral("sys/comp/x.rc");
    // A name with a folder in it is matched directly below the data folder; the component name
    // "comp" plays no part in the expected path.
    QTest::newRow("path below a data folder") << QStringList{QStringLiteral("sys/other/y.rc")} << QList<int>{1}
                                              << QStringLiteral("other/y.rc") << QStringLiteral("sys/other/y.rc");
    // Both files have version 1, so the order of the folders alone decides.
    QTest::newRow("lintra folder before component folder")
        << QStringList{QStringLiteral("sys/comp/x.rc"), QStringLiteral("sys/lintra/comp/x.rc")} << QList<int>{1, 1}
        << QStringLiteral("x.rc") << QStringLiteral("sys/lintra/comp/x.rc");
    // Equal versions, 2 and 2, go to the user's copy; an installed file has to be newer to win.
    QTest::newRow("user's copy wins")
        << QStringList{QStringLiteral("sys/lintra/comp/x.rc"), QStringLiteral("home/lintra/comp/x.rc")} << QList<int>{2, 2}
        << QStringLiteral("x.rc") << QStringLiteral("home/lintra/comp/x.rc");
    // Even a full path does not switch off the search for a user's copy: its file name x.rc is
    // looked up for the component.
    QTest::newRow("user's copy wins over an absolute path")
        << QStringList{QStringLiteral("abs/x.rc"), QStringLiteral("home/lintra/comp/x.rc")} << QList<int>{1, 1}
        << QStringLiteral("@/abs/x.rc") << QStringLiteral("home/lintra/comp/x.rc");
    // Version 3 against 2: the installed file is read although a user's copy exists.
    QTest::newRow("newer installed file beats a stale copy")
        << QStringList{QStringLiteral("sys/lintra/comp/x.rc"), QStringLiteral("home/lintra/comp/x.rc")} << QList<int>{3, 2}
        << QStringLiteral("x.rc") << QStringLiteral("sys/lintra/comp/x.rc");
    QTest::newRow("user's copy alone") << QStringList{QStringLiteral("home/lintra/comp/x.rc")} << QList<int>{1}
                                       << QStringLiteral("x.rc") << QStringLiteral("home/lintra/comp/x.rc");
    // The empty expectation selects the branch of the test that checks for a warning and an
    // unchanged description.
    QTest::newRow("missing") << QStringList{} << QList<int>{} << QStringLiteral("x.rc") << QString();
}

void tst_GuiClient::locateXmlFile()
{
    QFETCH(QStringList, files);
    QFETCH(QList<int>, versions);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The root's name is the file's own relative path, so the loaded document itself tells which
    // file was read.
    for (int i = 0; i < files.size(); ++i)
        writeFile(m_dir->filePath(files[i]), QStringLiteral("<gui name=\"%1\" version=\"%2\"/>").arg(files[i]).arg(versions[i]).toUtf8());
    // QFETCH made a local copy of the value, so changing it leaves the table alone.
    file.replace(QLatin1Char('@'), m_dir->path());

    LogCapture log("zel.host");
    // Starts with a description called "before", which makes it visible whether a failed lookup
    // leaves the old one in place.
    TestClient client(QStringLiteral("comp"), {}, QStringLiteral("<gui name=\"before\"/>"));
    // Set twice on purpose: the "missing" row expects one warning in total, so asking again for
    // the same file must stay quiet.
    client.setXMLFile(file);
    client.setXMLFile(file);
    // xmlFile() returns the name as it was given, found or not; xmlFilePath() is the file really
    // read.
    QCOMPARE(client.xmlFile(), file);
    if (expected.isEmpty()) {
        QCOMPARE(client.xmlFilePath(), QString());
        QCOMPARE(client.domDocument().documentElement().attribute(QStringLiteral("name")), QStringLiteral("before"));
        QCOMPARE(log.warnings(), QStringList{QStringLiteral("No XML GUI file \"x.rc\" found for component \"comp\"")});
    } else {
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(client.xmlFilePath()).canonicalFilePath(), QFileInfo(m_dir->filePath(expected)).canonicalFilePath());
        QCOMPARE(client.domDocument().documentElement().attribute(QStringLiteral("name")), expected);
        QCOMPARE(log.warnings(), QStringList());
    }
}

// No file is written here, so the local path has to come from the names alone and may point to a
// file that does not exist.
void tst_GuiClient::localXmlFile()
{
    TestClient client(QStringLiteral("comp"), {});
    QCOMPARE(client.localXMLFile(), QString());
    const QString expected = m_dir->filePath(QStringLiteral("home/lintra/comp/x.rc"));
    client.setXMLFile(QStringLiteral("x.rc"), false, false);
    QCOMPARE(client.localXMLFile(), expected);
    // Only the file name of the absolute path counts, so the local path stays
    // home/lintra/comp/x.rc.
    client.setXMLFile(m_dir->filePath(QStringLiteral("abs/x.rc")), false, false);
    QCOMPARE(client.localXMLFile(), expected);
    // A path set by hand takes precedence over the one derived from component and file name.
    client.setLocalXMLFile(m_dir->filePath(QStringLiteral("mine.rc")));
    QCOMPARE(client.localXMLFile(), m_dir->filePath(QStringLiteral("mine.rc")));
}

void tst_GuiClient::mergeDescriptions_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("addition");
    QTest::addColumn<QString>("expected");
    // The menu has an item on each side of its merge point and a group before it, so the place of
    // an added item shows which rule put it there.
    const QString fileBase = QStringLiteral(
        "<gui><MenuBar><Menu name=\"file\"><Action name=\"a\"/><DefineGroup name=\"g\"/><Merge/><Action name=\"z\"/>"
        "</Menu><Merge/><Menu name=\"help\"/></MenuBar></gui>");
    // Items without a group go in front of the merge point, which stays behind them: a, g, then b
    // and the separator, M, z. A further merge would therefore add after b.
    QTest::newRow("items go to the merge point")
        << fileBase
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"b\"/><Separator/></Menu></MenuBar></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(A:a,G:g,A:b,-,M,A:z),M,Menu:help()))");
    // The old merge point disappears and b, M, c take its place, so the next addition lands
    // between b and c.
    QTest::newRow("the addition's merge point takes over")
        << fileBase
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"b\"/><Merge/><Action name=\"c\"/></Menu>"
                          "</MenuBar></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(A:a,G:g,A:b,M,A:c,A:z),M,Menu:help()))");
    // b goes directly before G:g. The group "none" does not exist, so d is treated like c and goes
    // to the merge point, but keeps its attribute.
    QTest::newRow("grouped items go before their group")
        << fileBase
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"b\" group=\"g\"/><Action name=\"c\"/>"
                          "<Action name=\"d\" group=\"none\"/></Menu></MenuBar></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(A:a,A:b{group=g},G:g,A:c,A:d{group=none},M,A:z),M,Menu:help()))");
    // The menu "doc" lands before the bar's merge point. The root has no merge point, so the tool
    // bar and the pop-up menu are appended at its end.
    QTest::newRow("new menus go to the menu bar's merge point")
        << fileBase
        << QStringLiteral("<gui><MenuBar><Menu name=\"doc\"><Action name=\"d\"/></Menu></MenuBar>"
                          "<ToolBar name=\"t\"><Action name=\"d\"/></ToolBar><Menu name=\"popup\"/></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(A:a,G:g,M,A:z),Menu:doc(A:d),M,Menu:help()),ToolBar:t(A:d),Menu:popup())");
    // An action already in the menu is moved, not doubled: a leaves its place before g and turns
    // up at the merge point.
    QTest::newRow("a later action takes the later place")
        << fileBase
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"a\"/></Menu></MenuBar></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(G:g,A:a,M,A:z),M,Menu:help()))");
    // The catalog is named on the addition's root, which does not survive the merge, so it is
    // copied to its captions. The bar has no merge point here, so the new menu goes last.
    QTest::newRow("captions are replaced and keep their catalog")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><text>File</text><Merge/></Menu></MenuBar></gui>")
        << QStringLiteral("<gui catalog=\"other\"><MenuBar><Menu name=\"file\"><text>Datei</text></Menu>"
                          "<Menu name=\"new\"><text>Neu</text></Menu></MenuBar></gui>")
        << QStringLiteral("gui(MenuBar(Menu:file(T:Datei[other],M),Menu:new(T:Neu[other])))");
    // Properties are joined attribute by attribute, so a keeps its shortcut and gains a text. A
    // state is replaced as a whole: the old enable list is gone.
    QTest::newRow("properties and states")
        << QStringLiteral("<gui><ActionProperties><Action name=\"a\" shortcut=\"F2\"/></ActionProperties>"
                          "<State name=\"s\"><enable><Action name=\"a\"/></enable></State></gui>")
        << QStringLiteral("<gui><ActionProperties><Action name=\"a\" text=\"A\"/><Action name=\"b\" shortcut=\"F3\"/>"
                          "</ActionProperties><State name=\"s\"><disable><Action name=\"b\"/></disable></State></gui>")
        << QStringLiteral("gui(ActionProperties(A:a{shortcut=F2,text=A},A:b{shortcut=F3}),State:s(disable(A:b)))");
    QTest::newRow("merged into nothing") << QString()
                                         << QStringLiteral("<gui><MenuBar><Menu name=\"x\"/></MenuBar></gui>")
                                         << QStringLiteral("gui(MenuBar(Menu:x()))");
}

void tst_GuiClient::mergeDescriptions()
{
    QFETCH(QString, base);
    QFETCH(QString, addition);
    QFETCH(QString, expected);
    TestClient client(QStringLiteral("comp"), {});
    // With an empty base nothing is set beforehand, so the merge starts from a client without a
    // description.
    if (!base.isEmpty())
        client.setXML(base);
    client.setXML(addition, true);
    QCOMPARE(compact(client.domDocument()), expected);
    // merge false replaces.
    client.setXML(QStringLiteral("<gui><ToolBar name=\"only\"/></gui>"), false);
    QCOMPARE(compact(client.domDocument()), QStringLiteral("gui(ToolBar:only())"));
}

void tst_GuiClient::standardDescription()
{
    // The resource is compiled into the library and found through it.
    TestClient client(QStringLiteral("comp"), {});
    client.setXMLFile(GuiClient::standardsXmlFileLocation());
    const QDomElement menuBar = client.domDocument().documentElement().firstChildElement(QStringLiteral("MenuBar"));
    QStringList order;
    for (QDomElement e = menuBar.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << (e.tagName() == QLatin1String("Merge") ? QStringLiteral("<Merge>") : e.attribute(QStringLiteral("name")));
    // The merge point between "tools" and "settings" is where menus of other descriptions go,
    // which keeps settings and help at the end.
    QCOMPARE(order, (QStringList{QStringLiteral("file"), QStringLiteral("edit"), QStringLiteral("view"), QStringLiteral("go"),
                                 QStringLiteral("bookmarks"), QStringLiteral("tools"), QStringLiteral("<Merge>"),
                                 QStringLiteral("settings"), QStringLiteral("help")}));
    // Each standard menu needs a merge point of its own, since items without a known group are
    // placed there.
    for (QDomElement e = menuBar.firstChildElement(QStringLiteral("Menu")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("Menu")))
        QVERIFY2(!e.firstChildElement(QStringLiteral("Merge")).isNull(), qPrintable(e.attribute(QStringLiteral("name"))));

    // Every client that reads the same description has a copy of its own.
    QDomDocument changed = client.domDocument();
    // Copies of a QDomDocument share one tree, so this edit would also show up in the next client
    // if both had been handed the same document.
    changed.documentElement().removeChild(changed.documentElement().firstChildElement(QStringLiteral("MenuBar")));
    TestClient other(QStringLiteral("comp"), {});
    other.setXMLFile(GuiClient::standardsXmlFileLocation());
    QVERIFY(!other.domDocument().documentElement().firstChildElement(QStringLiteral("MenuBar")).isNull());
    // The second reader is changed as well, which would reveal a tree that is shared only from the
    // second load on.
    QDomDocument otherChanged = other.domDocument();
    otherChanged.documentElement().setAttribute(QStringLiteral("name"), QStringLiteral("changed"));
    TestClient third(QStringLiteral("comp"), {});
    third.setXMLFile(GuiClient::standardsXmlFileLocation());
    QCOMPARE(third.domDocument().documentElement().attribute(QStringLiteral("name")), QStringLiteral("standards"));
    QVERIFY(!third.domDocument().documentElement().firstChildElement(QStringLiteral("MenuBar")).isNull());
}

void tst_GuiClient::malformedXmlKeepsTheDescription()
{
    LogCapture log("zel.host");
    TestClient client(QStringLiteral("comp"), {}, QStringLiteral("<gui><MenuBar/></gui>"));
    client.setXML(QStringLiteral("<gui><MenuBar>"));
    QCOMPARE(compact(client.domDocument()), QStringLiteral("gui(MenuBar())"));
    QCOMPARE(log.warnings().size(), 1);
    // Only the beginning is compared, as the rest is the parser's own message.
    QVERIFY2(log.warnings().first().startsWith(QLatin1String("Malformed XML GUI description of component \"comp\": ")),
             qPrintable(log.warnings().first()));

    // Dropping the first warning lets the count below cover the file alone.
    log.clear();
    const QString path = m_dir->filePath(QStringLiteral("bad.rc"));
    writeFile(path, "<gui><Menu name=\"x\"></gui>");
    // Reading the same bad file again must not repeat the warning.
    client.setXMLFile(path);
    client.setXMLFile(path);
    QCOMPARE(compact(client.domDocument()), QStringLiteral("gui(MenuBar())"));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(QLatin1String("line 1")), qPrintable(log.warnings().first()));
}

void tst_GuiClient::states()
{
    LogCapture log("zel.host");
    // "ghost" is listed in the state but has no action, so applying the state has to pass over it
    // and still switch the others.
    TestClient client(QStringLiteral("comp"), {QStringLiteral("save"), QStringLiteral("close"), QStringLiteral("open")},
                      QStringLiteral("<gui><State name=\"has_doc\"><enable><Action name=\"save\"/><Action name=\"close\"/>"
                                     "</enable><disable><Action name=\"open\"/><Action name=\"ghost\"/></disable></State></gui>"));
    QAction *save = client.action(QStringLiteral("save"));
    QAction *close = client.action(QStringLiteral("close"));
    QAction *open = client.action(QStringLiteral("open"));
    // The actions start opposite to what the state demands, so a call that did nothing would be
    // noticed. "open" is enabled by default.
    save->setEnabled(false);
    close->setEnabled(false);

    client.stateChanged(QStringLiteral("has_doc"));
    QVERIFY(save->isEnabled() && close->isEnabled() && !open->isEnabled());
    // Reversing swaps the two lists: save and close are disabled, open is enabled.
    client.stateChanged(QStringLiteral("has_doc"), GuiClient::StateReverse);
    QVERIFY(!save->isEnabled() && !close->isEnabled() && open->isEnabled());
    // A state that was not declared changes no action, and the count below shows that it logs
    // nothing either.
    client.stateChanged(QStringLiteral("undeclared"));
    QVERIFY(!save->isEnabled() && open->isEnabled());
    client.stateChanged(QStringLiteral("has_doc"));
    // "ghost" was met in three calls, yet it is reported once.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().first().contains(QLatin1String("\"ghost\"")));
}

void tst_GuiClient::actionCollection()
{
    ActionCollection collection;
    // Given only a name, the collection creates the action and becomes its parent.
    QAction *first = collection.addAction(QStringLiteral("open"));
    QCOMPARE(first->parent(), &collection);
    QObject owner;
    auto *foreign = new QAction(&owner);
    // An action that already has a parent keeps it; the collection merely lists it.
    QCOMPARE(collection.addAction(QStringLiteral("open"), foreign), foreign);
    QCOMPARE(foreign->parent(), &owner);
    // The later action wins the name; the earlier one is found again once it goes.
    QCOMPARE(collection.action(QStringLiteral("open")), foreign);
    QCOMPARE(collection.count(), 2);
    // Deleting the action directly is enough to take it off the list; no removeAction() call is
    // needed.
    delete foreign;
    QCOMPARE(collection.action(QStringLiteral("open")), first);
    QCOMPARE(collection.count(), 1);

    auto *kept = new QAction(&owner);
    collection.addAction(QStringLiteral("kept"), kept);
    // The parent decides what removal means: this action belongs to another object, so it is taken
    // off the list and lives on.
    collection.removeAction(kept);
    QPointer<QAction> guard(first);
    // This one belongs to the collection, so it is deleted. The guard is checked without returning
    // to the event loop, so deletion has to be immediate.
    collection.removeAction(first);
    QVERIFY(!guard);
    QVERIFY(collection.isEmpty());
    QCOMPARE(kept->parent(), &owner);

    QAction *taken = collection.addAction(QStringLiteral("taken"));
    // Unlike removeAction(), taking leaves the action alive even though the collection created it,
    // and the caller has to delete it.
    QCOMPARE(collection.takeAction(taken), taken);
    QCOMPARE(collection.action(QStringLiteral("taken")), nullptr);
    delete taken;

    const QList<QKeySequence> keys{QKeySequence(QStringLiteral("Ctrl+S")), QKeySequence(Qt::Key_F2)};
    // Works on the action alone, which left the collection above, and sets the active shortcuts
    // along with the defaults.
    ActionCollection::setDefaultShortcuts(kept, keys);
    QCOMPARE(ActionCollection::defaultShortcuts(kept), keys);
    QCOMPARE(kept->shortcuts(), keys);
}

// Creates the application object before the tests run. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_GuiClient)
#include "tst_guiclient.moc"
