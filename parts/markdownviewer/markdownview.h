#ifndef MARKDOWNVIEW_H
#define MARKDOWNVIEW_H

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QTextBrowser>

#include <memory>

class QTemporaryDir;

namespace Fetch {
class Job;
}

// A read-only rich-text view for Markdown and HTML pages. Links are not
// followed here; the part passes them on to its host. Images on the web are
// fetched through transfer jobs, a bounded number of bounded size for each
// page; a page from the web shows no local files. Images wider than the view
// are shown at its width.
class ScrollRestorer;

class MarkdownView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MarkdownView(QWidget *parent = nullptr);
    ~MarkdownView() override;

    void setPage(const QString &text, bool html, const QUrl &baseUrl);
    void clearPage();

    // Scrolls to these offsets, also while the page is still being laid out.
    void scrollToOffsets(int x, int y);
    // Leaves the scroll position to the reader from now on.
    void stopRestoring();

    QVariant loadResource(int type, const QUrl &name) override;

    // Limits for the images of one page fetched from the web.
    static constexpr int maxFetchedImages = 64;
    static constexpr qint64 maxImageBytes = 16 * 1024 * 1024;

Q_SIGNALS:
    void middleClicked();

Q_SIGNALS:
    // A fetched image arrived (or failed) and the page was laid out again.
    void imageFetched(const QUrl &url, bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // The anchor name a link to a heading of that text uses.
    static QString headingAnchor(const QString &heading);
    static QString withoutFrontMatter(const QString &text);

private:
    void nameHeadings();
    void recolourLinks();
    void fetchImage(const QUrl &url);
    void imageArrived(Fetch::Job *job, const QUrl &url, const QString &file);
    void stopFetches();
    // Gives every image wider than the view the view's width.
    void fitImages();

    QUrl m_baseUrl;
    ScrollRestorer *m_restorer;
    // The link colour the page's links were given when it was read.
    QColor m_linkColour;
    QHash<QUrl, QPointer<Fetch::Job>> m_fetches;
    // Images asked for on this page, fetched or not, so each is asked once.
    QSet<QUrl> m_asked;
    std::unique_ptr<QTemporaryDir> m_downloads;
    int m_lastFitWidth = -1;
};

#endif
