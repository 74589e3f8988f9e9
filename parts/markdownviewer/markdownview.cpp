#include "markdownview.h"
#include "scrollrestorer.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/job.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QScrollBar>

namespace {

bool isWeb(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The natural size of an image resource of the document: an image, or the
// bytes of a file, which the document decodes when it draws them.
QSize resourceSize(const QVariant &resource)
{
    switch (resource.typeId()) {
    case QMetaType::QImage:
        return resource.value<QImage>().size();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().size();
    case QMetaType::QByteArray: {
        QByteArray data = resource.toByteArray();
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.size();
    }
    default:
        return QSize();
    }
}

} // namespace

MarkdownView::MarkdownView(QWidget *parent)
    : QTextBrowser(parent)
    , m_restorer(new ScrollRestorer(this))
{
    setObjectName(QStringLiteral("markdownView"));
    // With this off, a click still emits anchorClicked but the browser does not load the target.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there.
    viewport()->installEventFilter(this);
}

MarkdownView::~MarkdownView()
{
    stopFetches();
}

void MarkdownView::setPage(const QString &text, bool html, const QUrl &baseUrl)
{
    stopFetches();
    m_baseUrl = baseUrl;
    m_restorer->cancel();
    document()->setBaseUrl(baseUrl);
    // Qt colours the links as it reads the page, with the palette of then.
    m_linkColour = QGuiApplication::palette().color(QPalette::Link);
    if (html) {
        setHtml(text);
    } else {
        setMarkdown(withoutFrontMatter(text));
        nameHeadings();
    }
    m_lastFitWidth = -1;
    fitImages();
}

void MarkdownView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        recolourLinks();
}

void MarkdownView::recolourLinks()
{
    // A new theme: links in the old link colour take the new one, links the
    // page coloured itself keep theirs.
    const QColor now = QGuiApplication::palette().color(QPalette::Link);
    if (!m_linkColour.isValid() || now == m_linkColour)
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.foreground().color() != m_linkColour)
                continue;
            QTextCharFormat recoloured;
            recoloured.setForeground(now);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(recoloured);
        }
    }
    cursor.endEditBlock();
    m_linkColour = now;
}

QString MarkdownView::withoutFrontMatter(const QString &text)
{
    // A block of metadata between two "---" lines at the very start, as
    // static site generators read it: not part of the page.
    static const QRegularExpression frontMatter(QStringLiteral("\\A---[ \\t]*\\r?\\n(?:.*?\\r?\\n)?(?:---|\\.\\.\\.)[ \\t]*(?:\\r?\\n|\\z)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // For "---", "title: A", "---", "# Hi" on four lines, only "# Hi" remains. An opening line
    // without a closing one does not match, and the text stays whole.
    const QRegularExpressionMatch match = frontMatter.match(text);
    return match.hasMatch() ? text.mid(match.capturedEnd()) : text;
}

QString MarkdownView::headingAnchor(const QString &heading)
{
    // As the common Markdown hosts name them: lower case, spaces become
    // dashes, other punctuation goes.
    QString anchor;
    // "What's New?" becomes "whats-new". Each space gives its own dash, so "A & B" becomes "a--b".
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c.isSpace())
            anchor += QLatin1Char('-');
    }
    return anchor;
}

void MarkdownView::nameHeadings()
{
    // Markdown headings carry no anchor names of their own; links such as
    // [x](#section) need them.
    QHash<QString, int> used;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The length includes the block separator, so 1 means an empty heading, with no text to
        // carry an anchor.
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1)
            continue;
        QString anchor = headingAnchor(block.text());
        const int seen = used.value(anchor, 0);
        // Counted under the plain name, before a suffix is added: three headings "Setup" become
        // setup, setup-1 and setup-2.
        used.insert(anchor, seen + 1);
        if (seen > 0)
            anchor += QLatin1Char('-') + QString::number(seen);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({anchor});
        cursor.mergeCharFormat(format);
    }
    // Setting the formats marks the document as modified, though the reader changed nothing.
    document()->setModified(false);
}

void MarkdownView::clearPage()
{
    stopFetches();
    m_baseUrl.clear();
    m_restorer->cancel();
    clear();
}

void MarkdownView::scrollToOffsets(int x, int y)
{
    m_restorer->restore(QPoint(x, y));
}

void MarkdownView::stopRestoring()
{
    m_restorer->cancel();
}

QVariant MarkdownView::loadResource(int type, const QUrl &name)
{
    // Images of a page are relative to the page, not to the working folder.
    const QUrl resolved = name.isRelative() ? m_baseUrl.resolved(name) : name;
    // A page from elsewhere has no business with the reader's files (nor the
    // program's resources). The document reads a local file itself when it
    // gets nothing here: it gets something empty instead.
    if (!m_baseUrl.isEmpty() && !m_baseUrl.isLocalFile() && !isWeb(resolved)) {
        if (type == QTextDocument::ImageResource) {
            QImage nothing(1, 1, QImage::Format_ARGB32);
            nothing.fill(Qt::transparent);
            return nothing;
        }
        return QByteArray(" ");
    }
    if (resolved.isLocalFile())
        return QTextBrowser::loadResource(type, resolved);
    // Shown once fetched, by a new layout.
    if (type == QTextDocument::ImageResource && isWeb(resolved))
        fetchImage(resolved);
    return QVariant();
}

void MarkdownView::fetchImage(const QUrl &url)
{
    if (m_asked.contains(url) || m_asked.size() >= maxFetchedImages)
        return;
    m_asked.insert(url);
    if (!m_downloads) {
        m_downloads = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lintra-images-XXXXXX"));
        if (!m_downloads->isValid()) {
            m_downloads.reset();
            return;
        }
    }
    const QString file = m_downloads->filePath(QString::number(m_asked.size()));
    Fetch::FileCopyJob *job =
        Fetch::file_copy(url, QUrl::fromLocalFile(file), -1, Fetch::HideProgressInfo | Fetch::Overwrite);
    m_fetches.insert(url, job);
    auto tooLarge = [job](Fetch::Job *, qint64 bytes) {
        if (bytes > maxImageBytes)
            job->kill(Fetch::Job::EmitResult);
    };
    connect(job, &Fetch::Job::totalSize, this, tooLarge);
    connect(job, &Fetch::Job::processedSize, this, tooLarge);
    connect(job, &Fetch::Job::result, this,
            [this, url, file](Fetch::Job *finished) { imageArrived(finished, url, file); });
}

void MarkdownView::imageArrived(Fetch::Job *job, const QUrl &url, const QString &file)
{
    m_fetches.remove(url);
    QImage image;
    if (!job->error() && QFileInfo(file).size() <= maxImageBytes) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        // No more pixels than a large photo: a small file may claim many.
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() <= 50'000'000)
            image = reader.read();
    }
    QFile::remove(file);
    if (!image.isNull()) {
        document()->addResource(QTextDocument::ImageResource, url, image);
        // The layout asks for its images again.
        document()->markContentsDirty(0, document()->characterCount());
        m_lastFitWidth = -1;
        fitImages();
    }
    Q_EMIT imageFetched(url, !image.isNull());
}

void MarkdownView::stopFetches()
{
    const auto fetches = std::exchange(m_fetches, {});
    for (const QPointer<Fetch::Job> &job : fetches) {
        if (job)
            job->kill(Fetch::Job::Quietly);
    }
    m_asked.clear();
    // Killed copies leave nothing behind; the folder goes with what is left.
    m_downloads.reset();
}

void MarkdownView::fitImages()
{
    const int available = viewport()->width() - 2 * int(document()->documentMargin()) - 4;
    if (available <= 0 || available == m_lastFitWidth)
        return;
    m_lastFitWidth = available;
    const bool modified = document()->isModified();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QSize natural = resourceSize(document()->resource(QTextDocument::ImageResource, QUrl(format.name())));
            if (natural.isEmpty())
                continue;
            // Only images too wide are made smaller; others keep their size.
            const qreal width = natural.width() > available ? available : 0;
            if (qFuzzyCompare(format.width() + 1, width + 1))
                continue;
            if (width > 0) {
                format.setWidth(width);
                format.setHeight(natural.height() * width / natural.width());
            } else {
                format.clearProperty(QTextFormat::ImageWidth);
                format.clearProperty(QTextFormat::ImageHeight);
            }
            QTextCursor cursor(document());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    document()->setModified(modified);
}

void MarkdownView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitImages();
}

bool MarkdownView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The press is swallowed too, so that the browser does not act on half a click; the
            // signal waits for the release.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
                Q_EMIT middleClicked();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QTextBrowser::eventFilter(watched, event);
}
