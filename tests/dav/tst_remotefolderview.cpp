/*
 * Runs a folder view part against a fake WebDAV server object and checks both sides: the rows in
 * the view, and the nodes and requests on the server. init() gives a test a fresh server and part,
 * and cleanup() removes both, so changes do not carry over. The usual path is open(), which waits
 * for a complete listing, then select() and an edit or action, then polling listed() or the
 * server, since the results arrive through the event loop. Boxes answers dialogs that an operation
 * raises and keeps their texts.
 */
#include "fakedavserver.h"

#include "../parts/sampleparts.h"
#include "modaldriver.h"

#include <Lintra/navigationextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/fileitem.h>

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

#include <memory>

// The folder view on a folder of a WebDAV server: listing as it arrives,
// opening entries, renaming, new folders, deleting after a question.
class tst_RemoteFolderView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void listsWhileTheAnswerArrives();
    void entriesOpenThroughTheShell();
    void renames_data();
    void renames();
    void newFolder();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void serverWithoutListings();

private:
    // Must exist before the operation that may raise a dialog. The callback holds this and the raw
    // button pointer, so the object has to stay where it was built and the string has to outlive
    // it.
    struct Boxes
    {
        explicit Boxes(const char *button = "ok")
            : driver(ModalDriver::whenShown<QDialog>(
                [this, button](QDialog *box) {
                    // A dialog without such a label adds no text but is still clicked, so texts
                    // counts labelled dialogs only.
                    if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                        texts.append(text->text());
                    ModalDriver::click(box, button);
                },
                true))
        {
        }
        QStringList texts;
        // Declared after texts, so it is destroyed first and its callback cannot write to a list
        // that is already gone.
        std::unique_ptr<ModalDriver> driver;
    };
    bool open(const QString &url);
    QTreeView *view() const { return m_part->widget()->findChild<QTreeView *>(); }
    QStringList listed() const;
    void select(const QString &name);

    std::unique_ptr<FakeDavServer> m_server;
    // Deleted by hand in cleanup(), unlike the server.
    Lintra::ReadOnlyPart *m_part = nullptr;
};

void tst_RemoteFolderView::initTestCase()
{
    isolateUserFolders();
}

void tst_RemoteFolderView::init()
{
    // Runs before each test function and each data row. The existing-name row of renames_data()
    // shows the resulting tree: these four entries plus /dav/ itself.
    m_server = std::make_unique<FakeDavServer>();
    m_server->addFile("/dav/notes.txt", "n", "text/plain");
    m_server->addFile("/dav/photo.png", "p");
    m_server->addFolder("/dav/sub/");
    m_server->addFile("/dav/sub/inner.txt", "i");
    m_part = createSamplePart("folderview");
    QVERIFY(m_part);
}

void tst_RemoteFolderView::cleanup()
{
    // The part goes first, so it does not outlive the server it talks to.
    delete m_part;
    m_part = nullptr;
    m_server.reset();
}

// True only for a listing that completed. A canceled one ends the wait with completed still at 0,
// and 5 seconds without either signal also gives false. The spies come before openUrl(), so a
// signal sent during the call is counted too.
bool tst_RemoteFolderView::open(const QString &url)
{
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    if (!m_part->openUrl(QUrl(url)))
        return false;
    return QTest::qWaitFor([&] { return completed.size() + canceled.size() > 0; }, 5000) && completed.size() == 1;
}

// Top-level rows in the order the view's model has them, so callers can check sorting as well as
// presence.
QStringList tst_RemoteFolderView::listed() const
{
    QStringList names;
    const QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Takes the first row whose text matches exactly. A missing name marks the test as failed, but
// QFAIL returns from this function only.
void tst_RemoteFolderView::select(const QString &name)
{
    const QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name) {
            // Sets the current index, which tests read back through currentIndex(), together with
            // the selection of the whole row.
            view()->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                               | QItemSelectionModel::Rows);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row %1").arg(name)));
}

void tst_RemoteFolderView::listsWhileTheAnswerArrives()
{
    // Padding to three digits (7 becomes many007.txt) makes text order equal number order, so the
    // first rows are predictable. The names alone come to 300 * 11 = 3300 characters, several
    // times the chunk size of 512 set below.
    for (int i = 0; i < 300; ++i)
        m_server->addFile(QStringLiteral("/dav/many%1.txt").arg(i, 3, 10, QLatin1Char('0')), "x");
    m_server->chunkSize = 512;
    QSignalSpy started(m_part, &Lintra::ReadOnlyPart::started);
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->openUrl(QUrl("http://127.0.0.1:1/dav")));
    // No event loop has run yet, so started must come from within openUrl().
    QCOMPARE(started.size(), 1);
    QVERIFY(started.first().first().value<Fetch::Job *>());
    // Rows come in before the answer has ended: the window never waits for it.
    QVERIFY(QTest::qWaitFor([&] { return view()->model()->rowCount() > 0; }, 5000));
    // Nothing runs between the wait and this check, so it holds only if rows arrive in an earlier
    // turn than the end of the answer.
    QVERIFY(completed.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !completed.isEmpty(); }, 5000));
    // 300 added files plus notes.txt, photo.png and sub. Neither /dav/ itself nor the deeper
    // inner.txt counts.
    QCOMPARE(view()->model()->rowCount(), 303);
    QCOMPARE(m_part->url(), QUrl("http://127.0.0.1:1/dav/"));
    // Folders come ahead of files: by name alone, sub would follow the many files.
    QCOMPARE(listed().mid(0, 4), (QStringList{"sub", "many000.txt", "many001.txt", "many002.txt"}));
}

void tst_RemoteFolderView::entriesOpenThroughTheShell()
{
    QVERIFY(open("http://127.0.0.1:1/dav/"));
    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QVERIFY(navigation);
    QSignalSpy requests(navigation, &Lintra::NavigationExtension::openUrlRequest);
    for (const char *name : {"sub", "notes.txt"}) {
        select(QLatin1String(name));
        // Emitted by hand, because which click or key activates a row depends on the platform
        // style.
        Q_EMIT view()->activated(view()->currentIndex());
    }
    // The view opens nothing itself; it sends a request with the address and type, in the order of
    // the loop above.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0][0].toUrl(), QUrl("http://127.0.0.1:1/dav/sub/"));
    QCOMPARE(requests[0][1].value<Lintra::OpenUrlArguments>().mimeType(), QString("inode/directory"));
    QCOMPARE(requests[1][0].toUrl(), QUrl("http://127.0.0.1:1/dav/notes.txt"));
    QCOMPARE(requests[1][1].value<Lintra::OpenUrlArguments>().mimeType(), QString("text/plain"));

    // Up leads to the folder above, on the same server; the server's root has none.
    QVERIFY(open("http://127.0.0.1:1/dav/sub/"));
    m_part->actionCollection()->action(QStringLiteral("go_up"))->trigger();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[2][0].toUrl(), QUrl("http://127.0.0.1:1/dav/"));
    // The tree from init() starts at /dav/, so the root has to be added before it can be listed.
    m_server->addFolder("/");
    QVERIFY(open("http://127.0.0.1:1/"));
    m_part->actionCollection()->action(QStringLiteral("go_up"))->trigger();
    QCOMPARE(requests.size(), 3);
}

// The onServer lists are in ascending order, as nodes.keys() is compared with them directly. The
// space in the first row must come back as a plain space, and the folder row expects inner.txt to
// move along.
void tst_RemoteFolderView::renames_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("onServer");
    QTest::addColumn<QString>("message");
    QTest::newRow("new-name") << "notes.txt" << "todo list.txt"
                              << QStringList{"/dav/", "/dav/photo.png", "/dav/sub/", "/dav/sub/inner.txt",
                                             "/dav/todo list.txt"}
                              << "";
    QTest::newRow("folder") << "sub" << "other"
                            << QStringList{"/dav/", "/dav/notes.txt", "/dav/other/", "/dav/other/inner.txt", "/dav/photo.png"} << "";
    // An existing name is a clear error; neither entry changes.
    QTest::newRow("existing-name") << "notes.txt" << "photo.png"
                                   << QStringList{"/dav/", "/dav/notes.txt", "/dav/photo.png", "/dav/sub/",
                                                  "/dav/sub/inner.txt"}
                                   << "already exists";
}

void tst_RemoteFolderView::renames()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, onServer);
    QFETCH(QString, message);
    QVERIFY(open("http://127.0.0.1:1/dav/"));
    // Set up before the edit, so that an error box is closed instead of blocking the test.
    Boxes boxes;
    select(from);
    view()->model()->setData(view()->currentIndex(), to, Qt::EditRole);
    QVERIFY(QTest::qWaitFor([&] { return m_server->methods().contains("MOVE"); }, 2000));
    if (message.isEmpty()) {
        QVERIFY(QTest::qWaitFor([&] { return listed().contains(to); }, 2000));
        QVERIFY(!listed().contains(from));
        QVERIFY(boxes.texts.isEmpty());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 2000));
        QVERIFY2(boxes.texts.first().contains(message), qPrintable(boxes.texts.first()));
        QVERIFY(listed().contains(from));
    }
    QCOMPARE(m_server->nodes.keys(), onServer);
    // In WebDAV, F makes the server refuse a MOVE onto an existing entry, which the existing-name
    // row relies on. Reading the last request also means that no new listing may follow the MOVE.
    QCOMPARE(FakeDavServer::header(m_server->requests.last(), "Overwrite"), QByteArray("F"));
}

void tst_RemoteFolderView::newFolder()
{
    // Takes the default name, so the new folder has to become "New Folder 2".
    m_server->addFolder("/dav/New Folder/");
    QVERIFY(open("http://127.0.0.1:1/dav/"));
    QAction *action = m_part->actionCollection()->action(QStringLiteral("file_new_folder"));
    QVERIFY(action->isEnabled());
    QVERIFY(!m_part->actionCollection()->action(QStringLiteral("edit_move_to_trash"))->isEnabled());
    action->trigger();
    QVERIFY(QTest::qWaitFor([&] { return listed().contains("New Folder 2"); }, 2000));
    QVERIFY(m_server->nodes.contains("/dav/New Folder 2/"));
    // MKCOL being last shows that the new row appeared without another listing request.
    QCOMPARE(m_server->requests.last().method, QByteArray("MKCOL"));
}

void tst_RemoteFolderView::deleteAsksFirst_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("cancel") << QByteArray("cancel") << false;
    QTest::newRow("delete") << QByteArray("primaryAction") << true;
}

void tst_RemoteFolderView::deleteAsksFirst()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, deleted);
    QVERIFY(open("http://127.0.0.1:1/dav/"));
    Boxes boxes(answer.constData());
    select("sub");
    m_part->actionCollection()->action(QStringLiteral("edit_delete"))->trigger();
    // Checked without waiting: the question is modal, so trigger() returns only after it was
    // answered.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains("no trash on the server"), qPrintable(boxes.texts.first()));
    if (deleted) {
        QVERIFY(QTest::qWaitFor([&] { return !listed().contains("sub"); }, 2000));
        QVERIFY(!m_server->nodes.contains("/dav/sub/"));
    } else {
        // An absent request cannot be waited for, so the event loop gets 20 ms in which a stray
        // DELETE would show up.
        QTest::qWait(20);
        QVERIFY(!m_server->methods().contains("DELETE"));
        QVERIFY(listed().contains("sub"));
    }
}

void tst_RemoteFolderView::serverWithoutListings()
{
    m_server->listing = false;
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QVERIFY(m_part->openUrl(QUrl("http://127.0.0.1:1/dav/")));
    // wait() sees only signals sent after it starts, so openUrl() must first return true and the
    // refusal must follow from the event loop.
    QVERIFY(canceled.wait(2000));
    QVERIFY2(canceled.first().first().toString().contains("does not list folders"),
             qPrintable(canceled.first().first().toString()));
}

QTEST_MAIN(tst_RemoteFolderView)
#include "tst_remotefolderview.moc"
