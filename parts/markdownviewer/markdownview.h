#ifndef MARKDOWNVIEW_H
#define MARKDOWNVIEW_H

#include <QtCore/QPoint>
#include <QtCore/QUrl>
#include <QtWidgets/QTextBrowser>

// A read-only rich-text view for Markdown and HTML pages. Links are not
// followed here; the part passes them on to its host.
class MarkdownView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit MarkdownView(QWidget *parent = nullptr);

    void setPage(const QString &text, bool html, const QUrl &baseUrl);
    void clearPage();

    // Scrolls to these offsets as soon as the page is long and wide enough;
    // a page that is still being laid out gets there once it is.
    void scrollToOffsets(int x, int y);

    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    void middleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyPendingOffsets();

    QUrl m_baseUrl;
    QPoint m_pendingOffsets;
    bool m_offsetsPending = false;
};

#endif
