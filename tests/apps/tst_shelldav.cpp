#include "apachefixture.h"
#include "shelltestutil.h"

#include <QtTest/QTest>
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
    void browseAShare();

private:
    static QTreeView *viewOf(DocumentPane *pane)
    {
        return pane && pane->part() ? pane->part()->widget()->findChild<QTreeView *>() : nullptr;
    }
    static QStringList listed(DocumentPane *pane)
    {
        QStringList names;
        if (QTreeView *view = viewOf(pane)) {
            for (int row = 0; row < view->model()->rowCount(); ++row)
                names << view->model()->index(row, 0).data().toString();
        }
        return names;
    }
    static bool activate(DocumentPane *pane, const QString &name)
    {
        QTreeView *view = viewOf(pane);
        for (int row = 0; view && row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data().toString() == name) {
                Q_EMIT view->activated(index);
                return true;
            }
        }
        return false;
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

    QVERIFY(clickMenu(window.get(), {QStringLiteral("Go"), QStringLiteral("Back")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("folderview"));
    QVERIFY(clickMenu(window.get(), {QStringLiteral("Go"), QStringLiteral("Forward")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
}

QTEST_MAIN(ShellDavTest)
#include "tst_shelldav.moc"
