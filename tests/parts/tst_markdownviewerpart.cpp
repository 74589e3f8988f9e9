/*
 * Opens Markdown and HTML pages in the viewer part and checks the text it shows, the requests and
 * messages it sends through its navigation extension, and the scroll position it saves and
 * restores. Pages are created by write() in one temporary folder that lives as long as the test
 * object, while init() and cleanup() give each test its own part. Links are used as with a real
 * mouse: linkPosition() finds where a link is drawn, and the event goes to that point of the
 * viewport.
 */
#include "sampleparts.h"

#include <Lintra/navigationextension.h>

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

using Lintra::NavigationExtension;
using Lintra::OpenUrlArguments;

class MarkdownViewerPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rendersMarkdownAndHtml_data();
    void rendersMarkdownAndHtml();
    void clickedLinkBecomesRequest();
    void fragmentLinkScrollsInPlace_data();
    void fragmentLinkScrollsInPlace();
    void frontMatterIsNotShown();
    void hoveredLinkIsInfoMessage();
    void offsetsAreNavigationState();
    void middleClickPastes();

private:
    QString write(const QString &name, const QByteArray &data);
    // Null if the part's widget is of another type; init() rules that out before a test runs.
    QTextBrowser *view() const { return qobject_cast<QTextBrowser *>(m_part->widget()); }
    QPoint linkPosition(const QString &href) const;
    QString longPage() const;

    // Created with the test object, so the data functions, which run before init(), can already
    // write pages to it. Writing a name again replaces the earlier page.
    QTemporaryDir m_dir;
    Lintra::ReadOnlyPart *m_part = nullptr;
};

void MarkdownViewerPartTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
}

void MarkdownViewerPartTest::init()
{
    m_part = createSamplePart(QStringLiteral("markdownviewer"));
    QVERIFY(m_part);
    QVERIFY(view());
    // The tests use the extension without checking it, so its presence is settled here.
    QVERIFY(Lintra::NavigationExtension::childObject(m_part));
    // A fixed size keeps the long pages taller than the view, which the scrolling tests depend on.
    m_part->widget()->resize(600, 400);
    m_part->widget()->show();
    // Link positions and mouse events need a widget that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_part->widget()));
}

void MarkdownViewerPartTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
}

QString MarkdownViewerPartTest::write(const QString &name, const QByteArray &data)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // QVERIFY returns without a value and so can't be used in a function that returns a string; a
    // failed or short write ends the program.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed by its destructor on return, so the caller can open the path at once.
    return path;
}

// Searches the document block by block, and fragment by fragment within a block, for an anchor
// whose target equals href as the page has it, not resolved. The result is in viewport
// coordinates, as the mouse functions need them. It doesn't scroll, so the link has to be in view
// already. The point (-1, -1) means not found, which callers detect by a negative x.
QPoint MarkdownViewerPartTest::linkPosition(const QString &href) const
{
    for (QTextBlock block = view()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor() && fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(view()->document());
                // Aims at the middle of the link, away from its edges: in "Go to the other page
                // now." the link starts at 6 and is 14 characters long, so the cursor goes to 13.
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                return view()->cursorRect(cursor).center();
            }
        }
    }
    return QPoint(-1, -1);
}

QString MarkdownViewerPartTest::longPage() const
{
    QString page = QStringLiteral("# Long\n\n");
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("Paragraph %1 with a rather long line of text that goes on.\n\n").arg(i);
    return page;
}

void MarkdownViewerPartTest::rendersMarkdownAndHtml_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Both rows render to the same words, so one set of checks serves them.
    QTest::newRow("markdown") << QStringLiteral("page.md") << QByteArray("# Title\n\nSome *text*.\n");
    QTest::newRow("html") << QStringLiteral("page.html")
                          << QByteArray("<html><body><h1>Title</h1><p>Some <i>text</i>.</p></body></html>");
}

void MarkdownViewerPartTest::rendersMarkdownAndHtml()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(write(name, content))));
    const QString text = view()->toPlainText();
    QVERIFY2(text.startsWith(QLatin1String("Title")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Some text.")));
    // Leftover markup would mean that the source was shown as plain text.
    QVERIFY(!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('*')));
}

void MarkdownViewerPartTest::clickedLinkBecomesRequest()
{
    const QString path = write(QStringLiteral("links.md"), "Go to [the other page](sub/other.md) now.\n");
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::openUrlRequestDelayed);
    const QPoint at = linkPosition(QStringLiteral("sub/other.md"));
    QVERIFY(at.x() >= 0);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    // wait() counts only signals that arrive after it starts, so the request has to come after the
    // click has been handled, from the event loop.
    QVERIFY(requests.wait());
    QCOMPARE(requests.count(), 1);
    // The relative link is resolved against the folder of the page. The target doesn't exist, and
    // the request is sent all the same.
    QCOMPARE(requests.first().first().toUrl(), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("sub/other.md"))));
    // The part doesn't follow the link itself; it stays on its page and leaves the opening to the
    // host.
    QCOMPARE(m_part->url(), QUrl::fromLocalFile(path));
}

void MarkdownViewerPartTest::fragmentLinkScrollsInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("href");
    QString html = QStringLiteral("<html><body><p><a href=\"#end\">to the end</a></p>");
    // The heading near the top is a decoy: a part that took "the-end-part-2" for "the-end" would
    // hardly scroll, and the test would fail. The real target, "The End: part 2!", gets its name
    // in lower case, without punctuation and with hyphens for spaces.
    QString markdown = QStringLiteral("[to the end](#the-end-part-2)\n\n## The End\n\n");
    for (int i = 0; i < 200; ++i) {
        html += QStringLiteral("<p>Paragraph %1</p>").arg(i);
        markdown += QStringLiteral("Paragraph %1\n\n").arg(i);
    }
    html += QStringLiteral("<h2><a name=\"end\"></a>End</h2></body></html>");
    // Headings are named as the common Markdown hosts name them.
    markdown += QStringLiteral("## The End: part 2!\n\nlast\n");
    QTest::newRow("html") << write(QStringLiteral("anchors.html"), html.toUtf8()) << QStringLiteral("#end");
    QTest::newRow("markdown heading") << write(QStringLiteral("anchors.md"), markdown.toUtf8())
                                      << QStringLiteral("#the-end-part-2");
}

void MarkdownViewerPartTest::fragmentLinkScrollsInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, href);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(name)));
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::openUrlRequest);
    const QPoint at = linkPosition(href);
    QVERIFY(at.x() >= 0);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    // The target follows 200 paragraphs, so only a jump to it brings the view past the middle.
    // Polled, since the scrolling may come after the click.
    QTRY_VERIFY(view()->verticalScrollBar()->value() > view()->verticalScrollBar()->maximum() / 2);
    QVERIFY(requests.isEmpty());
}

void MarkdownViewerPartTest::frontMatterIsNotShown()
{
    // The dashes inside the body have to survive, since only the block at the start of the page is
    // to be dropped.
    const QByteArray page("---\ntitle: A page\ntags: [a, b]\n---\n# Heading\n\nBody --- text.\n");
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(write(QStringLiteral("front.md"), page))));
    QCOMPARE(view()->toPlainText(), QStringLiteral("Heading\nBody --- text."));
    // Without the closing line it is no front matter.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(write(QStringLiteral("rule.md"), "---\n\ntext\n"))));
    QVERIFY(view()->toPlainText().contains(QLatin1String("text")));
}

void MarkdownViewerPartTest::hoveredLinkIsInfoMessage()
{
    QVERIFY(
        m_part->openUrl(QUrl::fromLocalFile(write(QStringLiteral("hover.md"), "[Notes](notes.txt) and plain text\n"))));
    QSignalSpy messages(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::infoMessage);
    const QPoint at = linkPosition(QStringLiteral("notes.txt"));
    QVERIFY(at.x() >= 0);
    QTest::mouseMove(view()->viewport(), at);
    QTRY_VERIFY(!messages.isEmpty());
    // The message is the resolved local path, not the link as written and not a file URL.
    QCOMPARE(messages.last().first().toString(), m_dir.filePath(QStringLiteral("notes.txt")));
    // The bottom right corner is far from the single line of text, so the mouse leaves the link
    // and the message is emptied.
    QTest::mouseMove(view()->viewport(), QPoint(view()->viewport()->width() - 5, view()->viewport()->height() - 5));
    QTRY_COMPARE(messages.last().first().toString(), QString());

    // A link under the mouse when the page changes is gone with the page.
    QTest::mouseMove(view()->viewport(), at);
    QTRY_VERIFY(!messages.last().first().toString().isEmpty());
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(write(QStringLiteral("next.md"), "Nothing to hover\n"))));
    // Compared without waiting: the message has to be cleared before openUrl() returns, although
    // the mouse hasn't moved.
    QCOMPARE(messages.last().first().toString(), QString());
}

void MarkdownViewerPartTest::offsetsAreNavigationState()
{
    const QUrl url = QUrl::fromLocalFile(write(QStringLiteral("long.md"), longPage().toUtf8()));
    OpenUrlArguments args;
    args.setYOffset(300);
    // The arguments have to be set before openUrl(), which takes the starting offset from them.
    m_part->setArguments(args);
    QVERIFY(m_part->openUrl(url));
    NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    // Polled, because the offset can only be reached once the page is laid out tall enough.
    QTRY_COMPARE(navigation->yOffset(), 300);

    view()->verticalScrollBar()->setValue(420);
    QByteArray state;
    {
        // The block ends the writing stream before the state is read back.
        QDataStream out(&state, QIODevice::WriteOnly);
        navigation->saveState(out);
    }
    // Scrolling to the top and closing make sure that both the page and the offset come from the
    // saved state: restoreState() has to open the URL again and then scroll to 420.
    view()->verticalScrollBar()->setValue(0);
    QVERIFY(m_part->closeUrl());
    QDataStream in(state);
    navigation->restoreState(in);
    QCOMPARE(m_part->url(), url);
    QTRY_COMPARE(navigation->yOffset(), 420);
}

void MarkdownViewerPartTest::middleClickPastes()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no selection clipboard; the test runs again under Xvfb");
    const QString target = write(QStringLiteral("pasted.md"), "# Pasted\n");
    clipboard->setText(target, QClipboard::Selection);
    // The selection may pass through the window system, so the test waits until it can be read
    // back.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), target);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(write(QStringLiteral("start.md"), "Start page\n"))));
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &NavigationExtension::openUrlRequestDelayed);
    QTest::mouseClick(view()->viewport(), Qt::MiddleButton, {}, QPoint(20, 20));
    QVERIFY(requests.wait());
    // The pasted text is a plain local path, and the request carries it as a file URL.
    QCOMPARE(requests.first().first().toUrl(), QUrl::fromLocalFile(target));
}

QTEST_MAIN(MarkdownViewerPartTest)
#include "tst_markdownviewerpart.moc"
