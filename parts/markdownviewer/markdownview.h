#ifndef MARKDOWNVIEW_H
#define MARKDOWNVIEW_H

#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtWidgets/QTextBrowser>

// A read-only rich-text view for Markdown and HTML pages. Links are not
// followed here; the part passes them on to its host.
class ScrollRestorer;

class MarkdownView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MarkdownView(QWidget *parent = nullptr);

    void setPage(const QString &text, bool html, const QUrl &baseUrl);
    void clearPage();

    // Scrolls to these offsets, also while the page is still being laid out.
    void scrollToOffsets(int x, int y);
    // Leaves the scroll position to the reader from now on.
    void stopRestoring();

    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    void middleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The anchor name a link to a heading of that text uses.
    static QString headingAnchor(const QString &heading);
    static QString withoutFrontMatter(const QString &text);

private:
    void nameHeadings();
    void recolourLinks();

    QUrl m_baseUrl;
    ScrollRestorer *m_restorer;
    // The link colour the page's links were given when it was read.
    QColor m_linkColour;
};

#endif
