#ifndef DOCUMENTPANE_H
#define DOCUMENTPANE_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QFrame>

class LoadFailureView;
class QLabel;
class QVBoxLayout;

namespace Lintra {
class ReadOnlyPart;
}

// One place in the history of a pane: the document, the part that showed it
// and that part's navigation state (empty when the part keeps none).
struct HistoryEntry
{
    QUrl url;
    QString pluginId;
    QByteArray state;
};

// A frame in the shell's window that shows one part's widget under a title
// line, and remembers where the user has been in it.
class DocumentPane : public QFrame
{
    Q_OBJECT

public:
    enum class LoadState { Idle, Loading, Loaded, Failed };

    explicit DocumentPane(QWidget *parent = nullptr);
    ~DocumentPane() override;

    Lintra::ReadOnlyPart *part() const;
    // Shows the new part's widget in place of the old part's; the old part
    // is not deleted here.
    void setPart(Lintra::ReadOnlyPart *part);

    // The document's file name, for the title line and tabs.
    QString title() const;
    // The title, marked while the document has unsaved changes.
    QString markedTitle() const;
    bool isModified() const;
    // The address of the document shown, or of the one that failed.
    QUrl url() const;
    Q_SLOT void updateTitle();

    void setActive(bool active);
    bool isActive() const;

    // Shows what failed in place of the part's widget, with Retry and
    // Close; the part (if any) stays.
    void showFailure(const QUrl &url, const QString &reason);
    void clearFailure();
    bool hasFailure() const;
    LoadFailureView *failureView() const;

    HistoryEntry currentEntry() const;
    QList<HistoryEntry> back;
    QList<HistoryEntry> forward;

    // How far the document shown is loaded: the part's own state, Failed
    // while the pane shows a failure, Loaded for a part that holds a new
    // document, Idle for a pane without a part.
    LoadState loadState() const;
    bool saving = false;
    // The part runs a save it began itself (closing, quitting).
    bool partSaving = false;
    // Set when the user stopped the running transfer.
    bool cancelledByUser = false;
    // The first error text reported for the running operation, shown once.
    QString pendingError;
    bool errorPending = false;
    // The pending error is about a save, not a load.
    bool saveFailed = false;
    // The identity of identitySource, kept so that looking a document up
    // among all panes does not resolve every pane's path again.
    QUrl identitySource;
    QUrl identity;

Q_SIGNALS:
    void titleChanged(DocumentPane *pane);
    void retryRequested(DocumentPane *pane);
    void closeRequested(DocumentPane *pane);

protected:
    void changeEvent(QEvent *event) override;
    // Tab and Shift+Tab go round the widgets of this pane; F6 and Ctrl+Tab
    // go to the next pane.
    bool focusNextPrevChild(bool next) override;

private:
    void showActive();

    QPointer<Lintra::ReadOnlyPart> m_part;
    QLabel *m_header;
    LoadFailureView *m_failure = nullptr;
    QUrl m_failedUrl;
    QVBoxLayout *m_layout;
    bool m_active = false;
    bool m_restyling = false;
};

#endif
