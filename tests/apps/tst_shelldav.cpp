/*
 * Runs a shell window against an Apache server and checks changes on both sides: the rows the tree
 * view lists and the files in the server's own folder. initTestCase starts the server and fills
 * its root before either test opens a window. The static helpers reach the tree view inside a pane
 * and use its model, signals and events directly instead of moving a mouse. Replies from the
 * server arrive later, so results are polled with the QTRY macros or awaited with waitIdle.
 */
#include "apachefixture.h"
#include "shelltestutil.h"

#include "modaldriver.h"

#include <LintraHost/actioncollection.h>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeView>

using namespace ShellTest;

// lintra-shell on a folder of Apache mod_dav: the address lists the folder,
// a subfolder opens in the same pane, a document in its part, Back and
// Forward walk the way.
class ShellDavTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Has to stay ahead of changesOnTheServer, since Qt Test calls the slots in the order of
    // declaration: this one expects exactly docs and notes.txt in the root, and the other adds
    // work there.
    void browseAShare();
    void changesOnTheServer();

private:
    // Looked up again on each call, because the same pane shows a folder view at one time and a
    // text editor at another. Null when there is no part or no tree view below its widget.
    static QTreeView *viewOf(DocumentPane *pane)
    {
        return pane && pane->part() ? pane->part()->widget()->findChild<QTreeView *>() : nullptr;
    }
    // The first column of the top-level rows, in the order shown. Without a tree view the list is
    // empty, so a QTRY_COMPARE can go on polling while the pane changes its part.
    static QStringList listed(DocumentPane *pane)
    {
        QStringList names;
        if (QTreeView *view = viewOf(pane)) {
            for (int row = 0; row < view->model()->rowCount(); ++row)
                names << view->model()->index(row, 0).data().toString();
        }
        return names;
    }
    static QModelIndex indexOf(DocumentPane *pane, const QString &name)
    {
        QTreeView *view = viewOf(pane);
        for (int row = 0; view && row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    }
    static bool activate(DocumentPane *pane, const QString &name)
    {
        const QModelIndex index = indexOf(pane, name);
        if (index.isValid())
            Q_EMIT viewOf(pane)->activated(index);
        // Still answerable after the signal has led the pane elsewhere: isValid() looks only at
        // the values stored in the index, not at the view.
        return index.isValid();
    }
    static void select(DocumentPane *pane, const QString &name)
    {
        viewOf(pane)->selectionModel()->setCurrentIndex(indexOf(pane, name), QItemSelectionModel::ClearAndSelect
                                                                                  | QItemSelectionModel::Rows);
    }
    // Enter comes before the drop, as in a real drag, and both go to the viewport, the widget that
    // receives an item view's drags. sendEvent() returns after the handlers have run, so the mime
    // data may live on the stack.
    static void drop(DocumentPane *pane, const QString &localFile)
    {
        QWidget *viewport = viewOf(pane)->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(localFile)});
        const QPointF at(viewport->width() / 2, viewport->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
    }

    ApacheFixture m_apache;
};

void ShellDavTest::initTestCase()
{
    isolateUserFolders();
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
    QVERIFY(m_apache.writeFile("notes.txt", "remote notes\n"));
    QVERIFY(m_apache.writeFile("docs/inner.md", "# Inner\n"));
}

void ShellDavTest::browseAShare()
{
    const std::unique_ptr<ShellWindow> window = showWindow();
    window->openUrl(m_apache.url());
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(window->panes().size(), 1);
    DocumentPane *pane = window->panes().first();
    QCOMPARE(pluginOf(pane), QStringLiteral("folderview"));
    QTRY_COMPARE(listed(pane), (QStringList{"docs", "notes.txt"}));

    QVERIFY(activate(pane, "docs"));
    QTRY_COMPARE(listed(pane), QStringList{"inner.md"});
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(window->panes().size(), 1);
    QCOMPARE(pane->part()->url(), m_apache.url("docs/"));

    QVERIFY(clickMenu(window.get(), {QStringLiteral("Go"), QStringLiteral("Back")}));
    QTRY_COMPARE(listed(pane), (QStringList{"docs", "notes.txt"}));
    QVERIFY(waitIdle(window.get()));

    QVERIFY(activate(pane, "notes.txt"));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(pane->part()->url(), m_apache.url("notes.txt"));

    // The history spans different parts: Back from the document has to bring the folder view into
    // the pane again, and Forward the text editor.
    QVERIFY(clickMenu(window.get(), {QStringLiteral("Go"), QStringLiteral("Back")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("folderview"));
    QVERIFY(clickMenu(window.get(), {QStringLiteral("Go"), QStringLiteral("Forward")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
}

void ShellDavTest::changesOnTheServer()
{
    QVERIFY(m_apache.writeFile("work/a.txt", "a"));
    QVERIFY(m_apache.writeFile("work/b.txt", "b"));
    // The server may change what is in the folder.
    QVERIFY(QFile::setPermissions(m_apache.localPath("work"), QFileDevice::Permissions(0x7777)));
    const std::unique_ptr<ShellWindow> window = showWindow();
    window->openUrl(m_apache.url("work/"));
    QVERIFY(waitIdle(window.get()));
    DocumentPane *pane = window->panes().first();
    QTRY_COMPARE(listed(pane), (QStringList{"a.txt", "b.txt"}));
    QStringList texts;
    // Answers the dialogs as they appear, with the primary action where there is one and with ok
    // otherwise. Each text is read before the click that may close its box. The size of texts
    // tells how far the test has come: 1 after the refused rename, 2 after the delete, 3 after the
    // refused upload. Declared after texts, which the callback refers to, so that it is destroyed
    // first.
    std::unique_ptr<ModalDriver> boxes(ModalDriver::whenShown<QDialog>(
        [&](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                texts.append(text->text());
            ModalDriver::click(box, box->findChild<QAbstractButton *>("primaryAction") ? "primaryAction" : "ok");
        },
        true));

    // Renaming onto an existing name is refused and changes nothing.
    viewOf(pane)->model()->setData(indexOf(pane, "a.txt"), QStringLiteral("b.txt"), Qt::EditRole);
    QTRY_COMPARE(texts.size(), 1);
    QVERIFY2(texts.last().contains("already exists"), qPrintable(texts.last()));
    QCOMPARE(m_apache.readFile("work/a.txt"), QByteArray("a"));
    QCOMPARE(m_apache.readFile("work/b.txt"), QByteArray("b"));
    viewOf(pane)->model()->setData(indexOf(pane, "a.txt"), QStringLiteral("c.txt"), Qt::EditRole);
    QTRY_COMPARE(listed(pane), (QStringList{"b.txt", "c.txt"}));
    QCOMPARE(m_apache.readFile("work/c.txt"), QByteArray("a"));

    pane->part()->actionCollection()->action(QStringLiteral("file_new_folder"))->trigger();
    QTRY_VERIFY(QFileInfo(m_apache.localPath("work/New Folder")).isDir());
    QTRY_VERIFY(listed(pane).contains("New Folder"));

    // Delete asks first: there is no trash on a server.
    select(pane, "b.txt");
    pane->part()->actionCollection()->action(QStringLiteral("edit_delete"))->trigger();
    QTRY_COMPARE(texts.size(), 2);
    QVERIFY(texts.last().contains("no trash"));
    QTRY_VERIFY(!QFileInfo::exists(m_apache.localPath("work/b.txt")));
    QTRY_VERIFY(!listed(pane).contains("b.txt"));

    // A dropped file is uploaded, and never over an entry of its name.
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath("c.txt"), "mine"));
    QVERIFY(writeFile(local.filePath("dropped.txt"), "dropped"));
    drop(pane, local.filePath("dropped.txt"));
    QTRY_VERIFY2(m_apache.readFile("work/dropped.txt") == "dropped", qPrintable(texts.join(" / ")));
    QTRY_VERIFY(listed(pane).contains("dropped.txt"));
    drop(pane, local.filePath("c.txt"));
    // Waiting for the third box gives the refusal time to arrive; only then does the unchanged
    // content on the server mean anything. It is still "a", from the file renamed to c.txt above,
    // and not "mine".
    QTRY_COMPARE(texts.size(), 3);
    QVERIFY2(texts.last().contains("already exists"), qPrintable(texts.last()));
    QCOMPARE(m_apache.readFile("work/c.txt"), QByteArray("a"));
}

QTEST_MAIN(ShellDavTest)
#include "tst_shelldav.moc"
