#ifndef SHELLWINDOW_H
#define SHELLWINDOW_H

#include "documentpane.h"
#include "panearea.h"

#include <Lintra/mainwindow.h>
#include <Lintra/navigationextension.h>
#include <Lintra/openurlarguments.h>
#include <LintraHost/fileitemlist.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <utility>
#include <QtCore/QUrl>

class MimeTypeProbe;
class QMenu;
class RecentDocuments;

namespace Fetch {
class Job;
class JobStatusWidget;
} // namespace Fetch

namespace Lintra {
class RecoveryCopy;
class NavigationExtension;
class Part;
class PartManager;
class ReadOnlyPart;
class ReadWritePart;
} // namespace Lintra

// The window of lintra-shell: document panes side by side or in tabs, each
// showing its document with the best part for its type, and the active
// part's menus, tool bars and status bar merged into the window.
class ShellWindow : public Lintra::MainWindow
{
    Q_OBJECT

public:
    // Applies the user's settings that hold for the whole program: with
    // "EditingLocks" false in the group "Remote", edited documents are not
    // locked on their servers.
    static void applyUserSettings();

    struct Options
    {
        PaneArea::Mode mode = PaneArea::SideBySide;
        // Plugin id of the part that opens every document, when set.
        QString partId;
        // Errors go to the status bar and the log instead of message boxes
        // (for unattended runs).
        bool quietErrors = false;
        // The window's size, layout and bars come back as the user left
        // them (off for unattended runs, which want the same window each time).
        bool rememberWindow = false;
        // Documents opened and saved go into the desktop's list of recent
        // documents (off for unattended runs and tests that do not look).
        bool recordRecent = false;
    };

    // The documents of a window, for the next start.
    struct Session
    {
        QList<QUrl> urls;
        // Which of them was the active one.
        int active = 0;
        bool tabs = false;
    };

    explicit ShellWindow(QWidget *parent = nullptr);
    explicit ShellWindow(const Options &options, QWidget *parent = nullptr);
    ~ShellWindow() override;

    // Opens url in a new pane. Errors are shown to the user.
    void openUrl(const QUrl &url, const Lintra::OpenUrlArguments &arguments = Lintra::OpenUrlArguments());
    // Opens what the user typed or named on the command line: an address or
    // a path, also one relative to the current folder.
    void openAddress(const QString &text);
    // Opens each, as openAddress(); the first becomes the active document.
    void openAddresses(const QStringList &texts);
    // Offers the documents that a crashed shell left unsaved: recover them
    // into panes, discard them, or ask again at the next start.
    void offerRecovery();
    // Opens copy in a new pane as the modified document under its own URL.
    bool recoverDocument(const Lintra::RecoveryCopy &copy);

    QList<DocumentPane *> panes() const;
    // Makes the pane's part the active one, as a click into it would.
    void activatePane(DocumentPane *pane);
    DocumentPane *activePane() const;
    // Gives the keyboard to the pane's part (once the pane is laid out).
    void focusPane(DocumentPane *pane);
    // Activates the pane step places after the active one, round the end.
    void activateNextPane(int step);
    Lintra::PartManager *partManager() const;

    // A size of the window from an earlier run was applied.
    bool isWindowSizeRemembered() const;
    // The window's settings with the sizes of the pane area's splitters.
    void applyMainWindowSettings(const ConfigGroup &config) override;
    void saveMainWindowSettings(ConfigGroup &config) override;

    // The documents shown now, and those the last window that remembered
    // its window left (written when it closed).
    Session session() const;
    static Session lastSession();
    // Whether the last session comes back at the next start (on unless the
    // user turned it off).
    static bool isSessionRestoreEnabled();
    // Opens a session's documents, as documents named together.
    void restoreSession(const Session &session);

    // True while a document is being found, loaded or saved.
    bool isBusy() const;

    // The parts that can show the active document, best first.
    QList<PluginMetaData> partsForActiveDocument() const;

    // The active document's caption, marked while it has unsaved changes.
    void setCaption(const QString &caption) override;
    using Lintra::MainWindow::setCaption;

public Q_SLOTS:
    void fileOpen();
    void fileOpenLocation();
    bool fileSave();
    bool fileSaveAs();
    void fileClose();
    // A new, empty text document in a pane of its own; saving it asks for a name.
    void fileNew();
    // Reads the active document again from its address; asks first when
    // that loses edits.
    void fileReload();
    void goBack();
    void goForward();
    // Shows the active document with the part of that plugin id.
    void openActiveWith(const QString &pluginId);
    // Shows the user's handbook in a pane (the one that shows it already).
    void showHandbook();
    // Writes the active document to a local file the user names, leaving
    // the document as it is.
    void fileSaveCopy();

Q_SIGNALS:
    // Nothing is being loaded or saved any more.
    void idle();
    // An error was shown (or, with quiet errors, logged).
    void errorReported(const QString &text);

protected:
    bool queryClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class History { None, Push, Back, Forward };
    struct Request
    {
        QUrl url;
        Lintra::OpenUrlArguments arguments;
        QString partId;
        QPointer<DocumentPane> pane;
        History history = History::None;
        QByteArray state;
        // Shown in a pane of its own even when a pane shows it already.
        bool newPane = false;
    };

    void setupActions();
    // New, Reload and the standard keys of the shell's actions.
    void setupFileActions();
    void updateFileActions();
    void updateCaption();
    // Shows a part made for no document yet in its new pane (the part's
    // parent widget), active.
    DocumentPane *addPartPane(Lintra::ReadOnlyPart *part, DocumentPane *pane);
    void open(Request request);
    void openWithType(Request request);
    // The pane that shows the document at url already, if any.
    DocumentPane *paneShowing(const QUrl &url) const;
    bool closeDocumentOf(DocumentPane *pane);
    DocumentPane *createPane();
    // Puts a pane made elsewhere into the window.
    void attachPane(DocumentPane *pane);
    void removePane(DocumentPane *pane);
    void connectPart(Lintra::ReadOnlyPart *part, DocumentPane *pane);
    void retirePart(Lintra::ReadOnlyPart *part);
    void recordHistory(DocumentPane *pane, History history, const HistoryEntry &previous);
    void goInHistory(bool back);
    // File > Open Recent and File > Save a Copy.
    void setupStateActions();
    void setupSessionActions();
    void saveSession() const;
    void updateRecentMenu();
    void rememberDocument(const Lintra::ReadOnlyPart *part);
    bool saveCopy(DocumentPane *pane, const QString &path);
    void updateStateActions();

    // A document could not be opened: its pane (a new one when the request
    // had none) shows why and offers Retry.
    void failRequest(Request request, const QString &reason);
    void showLoadFailure(DocumentPane *pane, const QString &reason);
    void retry(DocumentPane *pane);
    void closePane(DocumentPane *pane);

    void reportError(DocumentPane *pane, const QString &text);
    // A message in the status bar, shortened to the room left of the items
    // that stay (the whole text is its tool tip then).
    void showStatusMessage(const QString &text, int timeout = 0);
    void showError(const QString &text);
    void flushPaneError(DocumentPane *pane);
    void loadFinished(DocumentPane *pane);
    void checkIdle();

    void activePartChanged(Lintra::Part *part);
    void updateActions();
    void updateEditAction(const char *name);
    void updateOpenWithMenu();
    void showItemMenu(DocumentPane *pane, const QPoint &globalPos, const FileItemList &items,
                      const Lintra::NavigationExtension::ActionGroupMap &partActions);
    DocumentPane *paneOf(const Lintra::Part *part) const;
    Lintra::ReadWritePart *activeReadWritePart() const;
    static bool isSavable(const DocumentPane *pane);
    PluginMetaData partById(const QString &pluginId) const;

    Options m_options;
    Lintra::PartManager *m_manager;
    PaneArea *m_area;
    Fetch::JobStatusWidget *m_jobs;
    QPointer<DocumentPane> m_activePane;
    QPointer<Lintra::NavigationExtension> m_activeNavigation;
    QList<MimeTypeProbe *> m_probes;
    // The last open request of each pane, for Retry.
    QHash<DocumentPane *, Request> m_loads;
    QMenu *m_openWithMenu = nullptr;
    RecentDocuments *m_recent = nullptr;
    QMenu *m_recentMenu = nullptr;
    // The pane whose document saveCopy() is writing, and why it failed.
    QPointer<DocumentPane> m_copying;
    QString m_copyError;
    bool m_closing = false;
    bool m_guiPending = false;
    // Documents named together are being opened: see openAddresses().
    bool m_openingBatch = false;
    // What the active part last asked to show as the window title.
    QString m_caption;
    // The document last looked for among the panes, and its identity.
    mutable std::pair<QUrl, QUrl> m_lastIdentity;
};

#endif
