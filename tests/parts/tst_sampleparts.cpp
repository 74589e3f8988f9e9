/*
 * Checks how the sample parts are found by MIME type, what capabilities they declare, how their
 * XML GUI enters and leaves a HostWindow, and that a file changed on disk is reloaded without
 * moving the view. The tests are driven by data rows; the GUI and icon tests take theirs from
 * capabilities_data(), so a part added there runs through three tests at once. The reload test has
 * its own rows, with documents from lines() and png() that are large enough to scroll. The icon
 * test changes the application's icon theme and puts it back through a scope guard.
 */
#include "sampleparts.h"

#include <Lintra/navigationextension.h>
#include <Lintra/partcapability.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QBuffer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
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
    void reloadKeepsView_data();
    void reloadKeepsView();
    void toolBarActionsHaveIcons_data();
    void toolBarActionsHaveIcons();
};

namespace {

// Repeats the format with %1 replaced by the line's number: "a %1" twice gives "a 0\na 1\n". A
// format that itself ends in a line end yields blank lines between, which makes each line a
// Markdown paragraph of its own.
QByteArray lines(const char *format, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray(format).replace("%1", QByteArray::number(i)) + '\n';
    return text;
}

QByteArray png(const QColor &color)
{
    // Four times the width and height of the 400 by 300 view in reloadKeepsView(), so at actual
    // size it can be scrolled both ways.
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Replaces a file as another program would, by renaming a new one over it.
bool replaceFile(const QString &path, const QByteArray &contents)
{
    // The new file lies in the same folder and so on the same file system, without which rename()
    // would fail.
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    // Closing flushes the buffered bytes; renamed earlier, the file could be read while still
    // incomplete.
    file.close();
    // The system's rename() replaces an existing target, which QFile::rename() refuses to do. It
    // also works when there is no target yet, as in the first call of reloadKeepsView().
    return ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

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
    // The order counts: the lists are compared element by element, so the viewer has to come
    // before the editor.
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
        // Parts installed elsewhere on the machine may answer for the same type; only those from
        // the build folder are compared.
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
    // The whole set of flags is compared, so a capability too many fails just like a missing one.
    QCOMPARE(Lintra::PartLoader::partCapabilities(metaData), expected);
}

void SamplePartsTest::guiIsMergedAndRemoved_data()
{
    // The merge test fetches only pluginId; the column of capabilities is filled along with it and
    // stays unused.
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
    // An action may be named once in a menu and once in a tool bar.
    named.removeDuplicates();
    QVERIFY(!named.isEmpty());

    window.host(part);
    window.show();
    for (const QString &name : std::as_const(named)) {
        QAction *action = part->actionCollection()->action(name);
        QVERIFY2(action, qPrintable(name));
        bool plugged = false;
        // The objects an action has been added to include its menus and tool bars, so this tells
        // whether the merge really placed it, not just that the collection knows it.
        for (QObject *object : action->associatedObjects()) {
            if (qobject_cast<QMenu *>(object) || qobject_cast<QToolBar *>(object))
                plugged = true;
        }
        QVERIFY2(plugged, qPrintable(name + QLatin1String(" is not in a menu or tool bar")));
    }

    // Takes the part's GUI out while part and window both live on. The actions still exist in the
    // collection, so it is their places in menus and tool bars that have to be gone.
    window.createGUI(nullptr);
    for (const QString &name : std::as_const(named)) {
        QAction *action = part->actionCollection()->action(name);
        for (QObject *object : action->associatedObjects())
            QVERIFY2(!qobject_cast<QMenu *>(object) && !qobject_cast<QToolBar *>(object), qPrintable(name));
    }
}

void SamplePartsTest::reloadKeepsView_data()
{
    QTest::addColumn<QString>("pluginId");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("changed");
    // Where the text editor's cursor is put, and where it is to be after the reload.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("cursorAfter");

    const QByteArray text = lines("line %1 of a text that is long enough to be scrolled through", 400);
    // The position is kept, not the text under it: "changed " puts 8 characters in front, and the
    // cursor still stands at 5000.
    QTest::newRow("text editor") << QStringLiteral("texteditor") << QStringLiteral("notes.txt") << text
                                 << QByteArray("changed " + text) << 5000 << 5000;
    // The cursor starts at the very end of the doubled text. The new file is half as long, so the
    // position is cut to the new end, text.size(); the text is ASCII, so bytes and characters
    // count alike.
    QTest::newRow("text editor, cursor beyond the new end")
        << QStringLiteral("texteditor") << QStringLiteral("notes.txt") << text + text << text << int(text.size() * 2)
        << int(text.size());
    QTest::newRow("markdown viewer") << QStringLiteral("markdownviewer") << QStringLiteral("page.md")
                                     << lines("Paragraph %1, which is long enough to wrap in a narrow view.\n", 300)
                                     << lines("Changed paragraph %1, which is long enough to wrap in a narrow view.\n", 300)
                                     << -1 << -1;
    QTest::newRow("image viewer") << QStringLiteral("imageviewer") << QStringLiteral("picture.png") << png(Qt::red)
                                  << png(Qt::blue) << -1 << -1;
}

// A document changed on disk by someone else is reloaded where its view was.
void SamplePartsTest::reloadKeepsView()
{
    QFETCH(QString, pluginId);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, changed);
    QFETCH(int, cursor);
    QFETCH(int, cursorAfter);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(replaceFile(path, contents));
    std::unique_ptr<Lintra::ReadOnlyPart> part(createSamplePart(pluginId));
    QVERIFY(part);
    auto *view = qobject_cast<QAbstractScrollArea *>(part->widget());
    QVERIFY(view);
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    // Only parts with this action are switched. At actual size the 1600 by 1200 picture is larger
    // than the view and leaves something to scroll.
    if (QAction *actual = part->actionCollection()->action(QStringLiteral("view_actual_size")))
        actual->trigger();
    auto *editor = qobject_cast<QPlainTextEdit *>(view);
    if (editor) {
        // The cursor is set before scrolling, because setTextCursor() scrolls the cursor into view
        // and would move the view away from the place chosen below.
        QTextCursor textCursor = editor->textCursor();
        textCursor.setPosition(cursor);
        editor->setTextCursor(textCursor);
    }
    // Lets the layout settle, so that the scroll bars' maximums halved next are the final ones.
    QTest::qWait(50);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    Lintra::NavigationExtension *navigation = part->navigationExtension();
    QVERIFY(navigation);
    const QPoint offsets(navigation->xOffset(), navigation->yOffset());
    // With nothing to scroll the offset would be 0 before and after, and the comparison below
    // would prove nothing.
    QVERIFY(offsets.y() > 0);

    // Created after the first load, so that the one signal awaited is the reload's.
    QSignalSpy completed(part.get(), &Lintra::ReadOnlyPart::completed);
    QVERIFY(replaceFile(path, changed));
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 10000);
    if (editor)
        QVERIFY(editor->toPlainText().startsWith(QLatin1String(changed.left(20))));
    // Catches a view that jumps only after completed was emitted.
    QTest::qWait(100);
    QCOMPARE(QPoint(navigation->xOffset(), navigation->yOffset()), offsets);
    if (editor)
        QCOMPARE(editor->textCursor().position(), cursorAfter);
    // The next document opened in the part starts at the top.
    QCOMPARE(QPoint(part->arguments().xOffset(), part->arguments().yOffset()), QPoint());
    // The reload flag must not stay set either, or the next document would be opened as a reload.
    QVERIFY(!part->arguments().reload());
}

void SamplePartsTest::toolBarActionsHaveIcons_data()
{
    guiIsMergedAndRemoved_data();
}

void SamplePartsTest::toolBarActionsHaveIcons()
{
    // With an icon theme that lacks some (Tango has no zoom or rotation
    // icons) the style's stand in: a tool bar is never bare text.
    QFETCH(QString, pluginId);
    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Tango"));
    // Theme and search paths belong to the whole application. The guard stands before the QSKIP
    // below, which leaves the function early.
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(paths);
    });
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open")))
        QSKIP("the Tango icon theme is not installed (scripts/setup-deps installs it)");
    std::unique_ptr<Lintra::ReadOnlyPart> part(createSamplePart(pluginId));
    QVERIFY(part);
    const QDomNodeList bars = part->domDocument().elementsByTagName(QStringLiteral("ToolBar"));
    // Only actions inside ToolBar elements are checked; one that appears in menus alone may go
    // without an icon.
    for (int b = 0; b < bars.count(); ++b) {
        const QDomNodeList actions = bars.at(b).toElement().elementsByTagName(QStringLiteral("Action"));
        for (int i = 0; i < actions.count(); ++i) {
            const QString name = actions.at(i).toElement().attribute(QStringLiteral("name"));
            QAction *action = part->actionCollection()->action(name);
            QVERIFY2(action, qPrintable(name));
            const QImage image = action->icon().pixmap(QSize(22, 22)).toImage();
            // An icon that is not null can still draw nothing, so one pixel that is not fully
            // transparent is asked for. A null pixmap gives an image of height 0, the loops do not
            // run, and the action fails.
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y) {
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            }
            QVERIFY2(drawn, qPrintable(name + QLatin1String(" has no icon")));
        }
    }
}

QTEST_MAIN(SamplePartsTest)
#include "tst_sampleparts.moc"
