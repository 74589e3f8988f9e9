/*
 * Tests the Markdown viewer part against a local nginx: which images it fetches and draws, how
 * wide it draws them, and which clicked links go to the desktop's browser. One server and one
 * temporary folder serve the whole run, while init() and cleanup() give each data row its own part
 * in an exposed window. The tests write a page, open it through openPage(), and then read the
 * outcome from the view's document, nginx's access log or signal spies. Files in the shared folder
 * and on the server outlive a row, so rows overwrite or remove what they wrote.
 */
#include "nginxfixture.h"
#include "sampleparts.h"

#include <Lintra/navigationextension.h>

#include <QtCore/QBuffer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFragment>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include <memory>

// Takes the URLs the part hands to the desktop's browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices finds this slot by the name "open" given to setUrlHandler(), so a rename or
    // another parameter type breaks the tests at run time, not when compiling.
    void open(const QUrl &url) { opened.append(url); }
};

// The Markdown viewer's images from the web and its links to other sites,
// against nginx on the loopback.
class MarkdownImagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void imagesOfPages_data();
    void imagesOfPages();
    void wideImageFitsThePane();
    void externalLinksGoToTheBrowser_data();
    void externalLinksGoToTheBrowser();

private:
    QTextBrowser *view() const { return qobject_cast<QTextBrowser *>(m_part->widget()); }
    bool openPage(const QUrl &url);
    // The image the page shows under that name, if it has one yet.
    QImage shownImage(const QUrl &url) const
    {
        // Without an image under that URL the empty variant converts to a null QImage of width 0,
        // which the tests count as not shown.
        return view()->document()->resource(QTextDocument::ImageResource, url).value<QImage>();
    }
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // QImage's constructor leaves the pixels uninitialised, so they are set before encoding.
        image.fill(Qt::darkGreen);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<NginxFixture> m_nginx;
    // Owned here: init() creates it and cleanup() deletes it for each data row, so no state of a
    // part reaches the next row.
    Lintra::ReadOnlyPart *m_part = nullptr;
};

void MarkdownImagesTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    m_nginx = std::make_unique<NginxFixture>();
    QVERIFY2(m_nginx->start(), qPrintable(m_nginx->errorString()));
    QVERIFY(m_nginx->writeFile(QStringLiteral("pics/pic.png"), png(40, 30)));
    // These are 17825792 bytes. The row naming this file expects the request to be made,
    // imageFetched to report false and no picture to appear.
    QVERIFY(m_nginx->writeFile(QStringLiteral("pics/huge.png"), QByteArray(17 * 1024 * 1024, 'x')));
}

void MarkdownImagesTest::init()
{
    m_part = createSamplePart(QStringLiteral("markdownviewer"));
    QVERIFY(m_part);
    // A known pane size to start from; wideImageFitsThePane() later widens it to 900.
    m_part->widget()->resize(600, 400);
    m_part->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_part->widget()));
}

void MarkdownImagesTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
}

// The spy has to exist before openUrl(), because completed may be emitted inside that call and
// wait() would then wait for a second one. Returns false if the part refuses the URL or nothing
// completes within 10 seconds.
bool MarkdownImagesTest::openPage(const QUrl &url)
{
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    if (!m_part->openUrl(url))
        return false;
    return !completed.isEmpty() || completed.wait(10000);
}

void MarkdownImagesTest::imagesOfPages_data()
{
    QTest::addColumn<bool>("remotePage");
    QTest::addColumn<QString>("image"); // as the page names it; %1 is the server, %2 the local folder
    QTest::addColumn<QString>("request"); // the file nginx is asked for, if any
    QTest::addColumn<bool>("shown");
    QTest::newRow("relative, of a page on a server") << true << "pic.png" << "pics/pic.png" << true;
    QTest::newRow("on a server, of a local page") << false << "%1/pics/pic.png" << "pics/pic.png" << true;
    // The test writes a valid 10 by 10 PNG to that path, so a picture that stays away is the
    // viewer's refusal and not a missing file. The empty request means that no fetch may happen at
    // all.
    QTest::newRow("local file, of a page on a server") << true << "file://%2/secret.png" << QString() << false;
    QTest::newRow("larger than an image may be") << true << "huge.png" << "pics/huge.png" << false;
}

void MarkdownImagesTest::imagesOfPages()
{
    QFETCH(bool, remotePage);
    QFETCH(QString, image);
    QFETCH(QString, request);
    QFETCH(bool, shown);
    QFile secret(m_dir.filePath(QStringLiteral("secret.png")));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write(png(10, 10)) > 0);
    secret.close();
    // The server with the location's path.
    const QString server = m_nginx->url(NginxFixture::Plain).adjusted(QUrl::StripTrailingSlash).toString();
    // Names without a marker pass unchanged, so "pic.png" stays relative and is resolved against
    // the page.
    const QString name = QString(image).replace(QLatin1String("%1"), server).replace(QLatin1String("%2"), m_dir.path());
    const QByteArray page = "# Pictures\n\n![a picture](" + name.toUtf8() + ")\n";
    QUrl pageUrl;
    if (remotePage) {
        QVERIFY(m_nginx->writeFile(QStringLiteral("pics/page.md"), page));
        pageUrl = m_nginx->url(NginxFixture::Plain, QStringLiteral("pics/page.md"));
    } else {
        QFile file(m_dir.filePath(QStringLiteral("page.md")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page) > 0);
        pageUrl = QUrl::fromLocalFile(file.fileName());
    }
    // The log grows over all rows, so the row without an image request compares with the count
    // from before its page was opened.
    const int before = m_nginx->accessLog().count(QLatin1Char('\n'));
    // The signal belongs to the view's own class, which is known here only as a QTextBrowser,
    // hence the string form. A changed signature shows up only at run time, as a spy that never
    // records anything.
    QSignalSpy fetched(view(), SIGNAL(imageFetched(QUrl, bool)));
    QVERIFY(openPage(pageUrl));
    // The document keeps images under their full URL: "pic.png" on .../pics/page.md becomes
    // .../pics/pic.png, while an absolute name stays as it is.
    const QUrl resolved = pageUrl.resolved(QUrl(name));
    if (!request.isEmpty()) {
        QVERIFY(fetched.wait(10000));
        QCOMPARE(fetched.first().at(1).toBool(), shown);
        const QString asked = QStringLiteral("GET ") + m_nginx->url(NginxFixture::Plain, request).path();
        // Retried, since nginx may write its log line a moment after the client has the reply.
        QTRY_VERIFY2(m_nginx->accessLog().contains(asked), qPrintable(m_nginx->accessLog()));
    } else {
        // A fetch that must not happen has no signal to wait for, so this gives a wrong one time
        // to show.
        QTest::qWait(200);
        QVERIFY(fetched.isEmpty());
        // Only the page itself was asked for.
        QCOMPARE(m_nginx->accessLog().count(QLatin1Char('\n')), before + 1);
    }
    // Not shown: no image, or nothing more than an empty pixel.
    if (shown)
        QCOMPARE(shownImage(resolved).size(), QSize(40, 30));
    else
        QVERIFY2(shownImage(resolved).width() <= 1, qPrintable(QString::number(shownImage(resolved).width())));
    QVERIFY(QFile::remove(secret.fileName()));
}

void MarkdownImagesTest::wideImageFitsThePane()
{
    QFile wide(m_dir.filePath(QStringLiteral("wide.png")));
    QVERIFY(wide.open(QIODevice::WriteOnly) && wide.write(png(3000, 300)) > 0);
    wide.close();
    QFile small(m_dir.filePath(QStringLiteral("small.png")));
    QVERIFY(small.open(QIODevice::WriteOnly) && small.write(png(50, 20)) > 0);
    small.close();
    QFile page(m_dir.filePath(QStringLiteral("wide.md")));
    QVERIFY(page.open(QIODevice::WriteOnly) && page.write("![wide](wide.png)\n\n![small](small.png)\n") > 0);
    page.close();
    QVERIFY(openPage(QUrl::fromLocalFile(page.fileName())));
    // The widths the images are drawn with, by name.
    auto widths = [this] {
        QHash<QString, qreal> found;
        for (QTextBlock block = view()->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat())
                    found.insert(format.toImageFormat().name(), format.toImageFormat().width());
            }
        }
        return found;
    };
    // Taken before the pane grows, so that it serves as the upper limit now and as the lower limit
    // after the resize.
    const int room = view()->viewport()->width();
    QVERIFY2(widths().value(QStringLiteral("wide.png")) > 0 && widths().value(QStringLiteral("wide.png")) <= room,
             qPrintable(QString::number(widths().value(QStringLiteral("wide.png")))));
    // No wider than the view, and no page wider than it to scroll sideways.
    QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
    // Width 0 means the format sets none: the 50 by 20 picture is not stretched to the pane.
    QCOMPARE(widths().value(QStringLiteral("small.png")), 0.0);
    // A wider pane shows it wider.
    m_part->widget()->resize(900, 400);
    QTRY_VERIFY(widths().value(QStringLiteral("wide.png")) > room);
    QVERIFY(QFile::remove(wide.fileName()) && QFile::remove(small.fileName()) && QFile::remove(page.fileName()));
}

void MarkdownImagesTest::externalLinksGoToTheBrowser_data()
{
    QTest::addColumn<bool>("remotePage");
    QTest::addColumn<QString>("link"); // %1: the server of the page
    QTest::addColumn<bool>("external");
    QTest::newRow("web page, from a local page") << false << "http://example.invalid/a.html" << true;
    QTest::newRow("mail") << false << "mailto:someone@example.invalid" << true;
    // The other host decides here, although the path ends in .md like a page the viewer could
    // show.
    QTest::newRow("other site, from a page on a server") << true << "http://example.invalid/b.md" << true;
    QTest::newRow("same site") << true << "%1/pics/other.md" << false;
    QTest::newRow("local page") << false << "other.md" << false;
}

void MarkdownImagesTest::externalLinksGoToTheBrowser()
{
    QFETCH(bool, remotePage);
    QFETCH(QString, link);
    QFETCH(bool, external);
    BrowserStandIn browser;
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser, "open");
    // The handlers hold for the whole process and point to the local browser object. The guard is
    // declared after that object and so runs before it is destroyed, also when a failed check
    // returns early.
    auto unset = qScopeGuard([] {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    });
    const QString server = m_nginx->url(NginxFixture::Plain).adjusted(QUrl::StripTrailingSlash).toString();
    const QByteArray page = "[the link](" + link.arg(server).toUtf8() + ")\n";
    QUrl pageUrl;
    if (remotePage) {
        QVERIFY(m_nginx->writeFile(QStringLiteral("pics/links.md"), page));
        pageUrl = m_nginx->url(NginxFixture::Plain, QStringLiteral("pics/links.md"));
    } else {
        QFile file(m_dir.filePath(QStringLiteral("links.md")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page) > 0);
        pageUrl = QUrl::fromLocalFile(file.fileName());
    }
    QVERIFY(openPage(pageUrl));
    auto *navigation = Lintra::NavigationExtension::childObject(m_part);
    QSignalSpy requests(navigation, &Lintra::NavigationExtension::openUrlRequest);
    // Clicked as a user clicks it.
    Q_EMIT view()->anchorClicked(QUrl(link.arg(server)));
    // A relative link such as "other.md" is expected as a full URL beside the page; absolute links
    // come through unchanged.
    const QUrl target = pageUrl.resolved(QUrl(link.arg(server)));
    if (external) {
        QCOMPARE(browser.opened, QList<QUrl>{target});
        QVERIFY(requests.isEmpty());
    } else {
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().first().toUrl(), target);
    }
    if (!remotePage)
        QFile::remove(pageUrl.toLocalFile());
}

QTEST_MAIN(MarkdownImagesTest)
#include "tst_markdownimages.moc"
