/*
 * Reads a local file, decides by MIME type whether it is HTML or Markdown, and hands the decoded
 * text to the view together with the page's address. The scroll position is set after that, since
 * setting a page cancels a pending restore. The view reports clicks and hovering instead of
 * following links. A click is tried as a jump within the page, then as an external address for the
 * desktop, and what remains is requested from the host through the navigation extension. A flag
 * remembers whether a link's address is on display, so that it can be withdrawn when the page
 * goes.
 */
#include "markdownviewerpart.h"
#include "documentprinter.h"
#include "markdownnavigation.h"
#include "markdownview.h"

#include "themeicon.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStringDecoder>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QtWidgets/QScrollBar>

namespace {

// Subtypes count as well as the types themselves. What is not HTML by this test is read as
// Markdown, plain text included.
bool isHtml(const QMimeType &type)
{
    return type.inherits(QStringLiteral("text/html")) || type.inherits(QStringLiteral("application/xhtml+xml"));
}

} // namespace

MarkdownViewerPart::MarkdownViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                                       const QVariantList &args)
    : Lintra::ReadOnlyPart(parent, metaData)
{
    // The view has to exist before the navigation extension and the actions, which keep its
    // pointer, and the extension before the connection to pasteRequest.
    Q_UNUSED(args)

    m_view = new MarkdownView(parentWidget);
    // What a screen reader says the view is.
    m_view->setAccessibleName(LocalizedString::translate("lintra6", "Markdown Viewer"));
    setWidget(m_view);
    m_navigation = new MarkdownNavigation(this, m_view);

    connect(m_view, &QTextBrowser::anchorClicked, this, &MarkdownViewerPart::linkClicked);
    connect(m_view, qOverload<const QUrl &>(&QTextBrowser::highlighted), this, &MarkdownViewerPart::linkHovered);
    connect(m_view, &MarkdownView::middleClicked, m_navigation, &Lintra::NavigationExtension::pasteRequest);

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/parts/markdownviewer/markdownviewerui.rc"));
}

MarkdownViewerPart::~MarkdownViewerPart() = default;

void MarkdownViewerPart::setupActions()
{
    ActionCollection *actions = actionCollection();

    QAction *larger = actions->addAction(QStringLiteral("view_text_larger"),
                                         new QAction(LocalizedString::translate("lintra6", "&Larger Text"), this));
    larger->setIcon(themeIcon(QStringLiteral("zoom-in"), QStyle::SP_ArrowUp));
    larger->setShortcut(QKeySequence::ZoomIn);
    // A restore still pending would go back to the old offsets after the reader's own action, so
    // it is ended first. The same holds for the two actions below.
    connect(larger, &QAction::triggered, m_view, [this] {
        m_view->stopRestoring();
        m_view->zoomIn(1);
    });

    QAction *smaller = actions->addAction(QStringLiteral("view_text_smaller"),
                                          new QAction(LocalizedString::translate("lintra6", "S&maller Text"), this));
    smaller->setIcon(themeIcon(QStringLiteral("zoom-out"), QStyle::SP_ArrowDown));
    smaller->setShortcut(QKeySequence::ZoomOut);
    connect(smaller, &QAction::triggered, m_view, [this] {
        m_view->stopRestoring();
        m_view->zoomOut(1);
    });

    QAction *top = actions->addAction(QStringLiteral("go_top"),
                                      new QAction(LocalizedString::translate("lintra6", "&Top of Page"), this));
    top->setIcon(themeIcon(QStringLiteral("go-top"), QStyle::SP_ArrowUp));
    top->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(top, &QAction::triggered, m_view, [this] {
        m_view->stopRestoring();
        m_view->verticalScrollBar()->setValue(0);
        m_view->horizontalScrollBar()->setValue(0);
    });

    // The printing code gets a callback, so the view lays itself out on whatever paged device it
    // is given.
    new DocumentPrinter(this, m_view, [this](QPagedPaintDevice *device) { m_view->print(device); });
}

// Clearing the page also kills its image transfers and cancels a pending scroll restore, so
// neither touches the view after the document is closed.
bool MarkdownViewerPart::closeUrl()
{
    m_view->clearPage();
    clearHoveredLink();
    return Lintra::ReadOnlyPart::closeUrl();
}

// If the file cannot be opened, the view keeps what it showed, and the reason goes out with
// canceled.
bool MarkdownViewerPart::openFile()
{
    QFile file(localFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT canceled(LocalizedString("lintra6", "Could not read %1: %2")
                            .subs(localFilePath())
                            .subs(file.errorString())
                            .toString());
        return false;
    }
    const QByteArray data = file.readAll();

    QMimeDatabase db;
    // A type given with the request wins over guessing. An empty or unknown name yields an invalid
    // type, and then file name and content decide.
    QMimeType type = db.mimeTypeForName(arguments().mimeType());
    if (!type.isValid())
        type = db.mimeTypeForFileNameAndData(localFilePath(), data);

    if (isHtml(type)) {
        // The decoder follows a byte order mark or the charset the page declares. It is invalid
        // when Qt does not support that charset, and UTF-8 takes over.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8);
        // The page gets url(), not the local path, because relative links and images must resolve
        // against the address it came from.
        m_view->setPage(decoder.decode(data), true, url());
    } else {
        m_view->setPage(QString::fromUtf8(data), false, url());
    }

    // The link that was under the mouse belongs to the page that went.
    clearHoveredLink();
    // A reload stays where the view was, even at the top of a page whose URL
    // names an anchor.
    const Lintra::OpenUrlArguments args = arguments();
    // Without a reload, offsets of 0 and 0 mean that no position was saved, which leaves the
    // fragment to decide. It is decoded because heading anchors hold plain letters: "%C3%BC" has
    // to match "ü".
    if (args.reload() || args.xOffset() != 0 || args.yOffset() != 0)
        m_view->scrollToOffsets(args.xOffset(), args.yOffset());
    else if (url().hasFragment())
        m_view->scrollToAnchor(url().fragment(QUrl::FullyDecoded));
    return true;
}

// Handles a target that differs from the shown page in its fragment alone. True means the link is
// dealt with, even if the page has no anchor of that name.
bool MarkdownViewerPart::scrollToFragment(const QUrl &target)
{
    if (!target.hasFragment())
        return false;
    if (target.adjusted(QUrl::RemoveFragment) != url().adjusted(QUrl::RemoveFragment))
        return false;
    m_view->scrollToAnchor(target.fragment(QUrl::FullyDecoded));
    return true;
}

void MarkdownViewerPart::linkClicked(const QUrl &link)
{
    // The jump within the page has to be tried before isExternal(), which counts schemes such as
    // sftp as external: "#section" on such a page would otherwise be sent to the desktop.
    const QUrl target = url().resolved(link);
    if (scrollToFragment(target))
        return;
    if (isExternal(target)) {
        // Another site, or mail: the desktop's browser or mail program.
        QDesktopServices::openUrl(target);
        return;
    }
    Q_EMIT m_navigation->openUrlRequest(target);
}

// Local files and targets without a scheme open here, and schemes that are not web ones, such as
// mailto, go out. A web target stays only if the page is on the web too, with the same host and
// port.
bool MarkdownViewerPart::isExternal(const QUrl &target) const
{
    auto isWeb = [](const QString &scheme) {
        return scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("webdav") || scheme == QLatin1String("webdavs");
    };
    // Makes an implied port comparable with a written one: http without a port equals http with
    // :80, while https on the same host gives 443 and counts as another site.
    auto defaultPort = [](const QString &scheme) { return scheme.endsWith(QLatin1Char('s')) ? 443 : 80; };
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("file") || scheme.isEmpty())
        return false;
    if (!isWeb(scheme))
        return true;
    // A page links to its own site's pages, which open here.
    const QUrl page = url();
    return !isWeb(page.scheme()) || page.host().compare(target.host(), Qt::CaseInsensitive) != 0
        || page.port(defaultPort(page.scheme())) != target.port(defaultPort(scheme));
}

void MarkdownViewerPart::linkHovered(const QUrl &link)
{
    // An empty link means the mouse has left the link, and the empty text then clears the message.
    // A password in the address is kept out of the status bar.
    const QString text =
        link.isEmpty() ? QString() : url().resolved(link).toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
    m_linkShown = !text.isEmpty();
    Q_EMIT m_navigation->infoMessage(text);
}

void MarkdownViewerPart::clearHoveredLink()
{
    // Without this check an empty message would also wipe status text that did not come from a
    // link.
    if (!m_linkShown)
        return;
    m_linkShown = false;
    Q_EMIT m_navigation->infoMessage(QString());
}

// The metadata's name and description, for the catalog that its
// "TranslationDomain" names.
[[maybe_unused]] static const char *const metaDataTexts[] = {LINTRA_I18N_NOOP("Markdown Viewer"),
                                                             LINTRA_I18N_NOOP("Shows Markdown and HTML pages and follows their links")};

LINTRA_PLUGIN_FACTORY_WITH_JSON(MarkdownViewerFactory, "markdownviewer.json", MarkdownViewerPart)

#include "markdownviewerpart.moc"
