// The window itself: what it is made of, what it tells about its panes,
// closing, and drops.
#include "shellwindow.h"
#include "shellwindow_p.h"
#include "loadfailureview.h"

#include <Lintra/navigationextension.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/confignotifier.h>
#include <LintraHost/documentlock.h>
#include <LintraHost/jobstatuswidget.h>
#include <LintraHost/jobuidelegate.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStatusBar>

// Messages from info level upwards are on by default; debug messages have to be enabled by a
// logging rule.
Q_LOGGING_CATEGORY(SHELL_LOG, "zel.shell", QtInfoMsg)

using namespace ShellWindowHelpers;

void ShellWindow::applyUserSettings()
{
    const ConfigGroup remote(SharedConfig::openConfig(), QStringLiteral("Remote"));
    Fetch::DocumentLock::setEditingLocksEnabled(remote.readEntry(QStringLiteral("EditingLocks"), true));
}

ShellWindow::ShellWindow(QWidget *parent)
    : ShellWindow(Options(), parent)
{
}

ShellWindow::ShellWindow(const Options &options, QWidget *parent)
    : Lintra::MainWindow(parent)
    , m_options(options)
    , m_manager(new Lintra::PartManager(this))
    , m_area(new PaneArea(options.mode, this))
    , m_jobs(new Fetch::JobStatusWidget(this))
{
    Q_INIT_RESOURCE(lintrashell);
    setObjectName(QStringLiteral("lintraShell"));
    setComponentName(QStringLiteral("lintrashell"), LocalizedString::translate("lintra6", "Lintra Shell"));
    setCentralWidget(m_area);
    setAcceptDrops(true);
    statusBar()->addPermanentWidget(m_jobs);
    // A server that wants a password asks the user when opening and saving;
    // an unattended run fails instead, with nobody there to answer.
    if (!options.quietErrors && !JobWidgets::defaultUiDelegate())
        JobWidgets::setDefaultUiDelegate(new Fetch::JobUiDelegate(QCoreApplication::instance()));
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            statusBar()->setToolTip(QString());
    });

    // Settings that could not be saved are told once per file and run, not
    // at every write; from the event loop, since a sync() may run anywhere.
    connect(ConfigNotifier::instance(), &ConfigNotifier::writeFailed, this,
            [this](const QString &file, const QString &text) {
                static QSet<QString> told;
                if (told.contains(file))
                    return;
                told.insert(file);
                QTimer::singleShot(0, this, [this, text] { showError(text); });
            });

    setupActions();
    setupStateActions();
    setupSessionActions();
    setXMLFile(QStringLiteral(":/lintra/shell/lintrashellui.rc"));

    connect(m_manager, &Lintra::PartManager::activePartChanged, this, &ShellWindow::activePartChanged);
    connect(m_area, &PaneArea::paneCloseRequested, this, &ShellWindow::closePane);
    connect(m_area, &PaneArea::paneSelected, this, [this](DocumentPane *pane) {
        if (pane->part() && pane->part() != m_manager->activePart())
            m_manager->setActivePart(pane->part());
        else if (!pane->part() && pane != m_activePane)
            activatePane(pane);
    });
    qApp->installEventFilter(this);

    createGUI(nullptr);
    // The handbook is a Markdown page the shell shows itself.
    if (QAction *handbook = actionCollection()->action(QStringLiteral("help_contents"))) {
        disconnect(handbook, &QAction::triggered, nullptr, nullptr);
        connect(handbook, &QAction::triggered, this, &ShellWindow::showHandbook);
    }
    updateActions();
    if (options.rememberWindow)
        setAutoSaveSettings();
}

// Takes the window apart in a fixed order: first the event filter, the probes and the manager's
// signals, so that none of them calls into a half-destroyed window, then the GUI, the parts and at
// last the manager.
ShellWindow::~ShellWindow()
{
    qApp->removeEventFilter(this);
    qDeleteAll(m_probes);
    m_probes.clear();
    disconnect(m_manager, nullptr, this, nullptr);
    // The parts go while the window's GUI factory and the manager still
    // exist: each takes its GUI out and leaves the manager.
    createGUI(nullptr);
    const QList<DocumentPane *> panes = m_area->panes();
    for (DocumentPane *pane : panes) {
        if (Lintra::ReadOnlyPart *part = pane->part()) {
            // Deleting the part must not call back into this window.
            disconnect(part, nullptr, this, nullptr);
            delete part;
        }
    }
    // Parts that sit in no pane are deleted here. The list is a copy, since parts leave the
    // manager while the loop runs.
    const QList<Lintra::Part *> left = m_manager->parts();
    for (Lintra::Part *part : left)
        delete part;
    delete m_manager;
}

QList<DocumentPane *> ShellWindow::panes() const
{
    return m_area->panes();
}

void ShellWindow::activatePane(DocumentPane *pane)
{
    if (!pane)
        return;
    if (!pane->part()) {
        // A document that failed to open has no part to activate; its pane
        // becomes the active one by itself.
        m_manager->setActivePart(nullptr);
        m_activePane = pane;
        const QList<DocumentPane *> all = m_area->panes();
        for (DocumentPane *other : all)
            other->setActive(other == pane);
        m_area->showPane(pane);
        if (pane->failureView())
            pane->failureView()->setFocus(Qt::OtherFocusReason);
        updateActions();
        return;
    }
    m_manager->setActivePart(pane->part());
    focusPane(pane);
}

void ShellWindow::focusPane(DocumentPane *pane)
{
    QWidget *widget = pane && pane->part() ? pane->part()->widget() : nullptr;
    if (!widget)
        return;
    if (!m_area->isRelayoutPending()) {
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A pane not laid out yet is hidden and cannot take the focus; it can
    // once the layout queued before this is done.
    QPointer<DocumentPane> guard(pane);
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            if (guard && guard->part() && guard->part()->widget() && guard == m_activePane)
                guard->part()->widget()->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

DocumentPane *ShellWindow::activePane() const
{
    return m_activePane;
}

void ShellWindow::activateNextPane(int step)
{
    const QList<DocumentPane *> all = m_area->panes();
    if (all.size() < 2)
        return;
    // An active pane that is not in the list counts as the first one.
    const qsizetype current = qMax<qsizetype>(0, all.indexOf(m_activePane));
    const qsizetype count = all.size();
    // The remainder of a negative number is negative in C++, hence the second round. With 3 panes,
    // the first active and step -1: -1 % 3 is -1, plus 3 is 2, so the last pane is next.
    activatePane(all.at(((current + step) % count + count) % count));
}

void ShellWindow::showStatusMessage(const QString &text, int timeout)
{
    QStatusBar *bar = statusBar();
    // Items that stay while a message shows sit on the right.
    int right = bar->width() - 12;
    const QList<QWidget *> items = bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *item : items) {
        if (item->isVisible() && item->x() > bar->width() / 3)
            right = qMin(right, item->x() - 2);
    }
    // In a bar 800 pixels wide with an item at x 600, right is 598; with characters 8 pixels wide
    // that leaves 598 - 6 - 16 = 576 for the text. A crowded bar still gets 40.
    const int room = right - 6 - bar->fontMetrics().averageCharWidth() * 2;
    const QString shown = bar->fontMetrics().elidedText(text, Qt::ElideRight, qMax(room, 40));
    // The full text is offered as a tooltip only when it was shortened.
    bar->setToolTip(shown == text ? QString() : text);
    bar->showMessage(shown, timeout);
}

// True only if the window saves its settings and a size has been stored in that group before.
bool ShellWindow::isWindowSizeRemembered() const
{
    return autoSaveSettings()
        && ConfigGroup(SharedConfig::openConfig(), autoSaveGroup()).hasKey(QStringLiteral("Size"));
}

Lintra::PartManager *ShellWindow::partManager() const
{
    return m_manager;
}

bool ShellWindow::isBusy() const
{
    if (!m_probes.isEmpty())
        return true;
    const QList<DocumentPane *> all = m_area->panes();
    for (const DocumentPane *pane : all) {
        if (pane->loadState() == DocumentPane::LoadState::Loading || pane->saving || pane->partSaving
            || pane->errorPending)
            return true;
    }
    return false;
}

// Null has to be turned away first, as it would match a pane that has no part.
DocumentPane *ShellWindow::paneOf(const Lintra::Part *part) const
{
    if (!part)
        return nullptr;
    const QList<DocumentPane *> all = m_area->panes();
    for (DocumentPane *pane : all) {
        if (pane->part() == part)
            return pane;
    }
    return nullptr;
}

bool ShellWindow::isSavable(const DocumentPane *pane)
{
    return pane->loadState() == DocumentPane::LoadState::Loaded && !pane->partSaving;
}

Lintra::ReadWritePart *ShellWindow::activeReadWritePart() const
{
    return qobject_cast<Lintra::ReadWritePart *>(m_manager->activePart());
}

bool ShellWindow::queryClose()
{
    const QList<DocumentPane *> all = m_area->panes();
    for (DocumentPane *pane : all) {
        auto *part = qobject_cast<Lintra::ReadWritePart *>(pane->part());
        if (!part || !part->isReadWrite() || !part->isModified())
            continue;
        // Show the document the question is about.
        m_manager->setActivePart(part);
        if (!part->queryClose())
            return false;
    }
    // What comes back at the next start; unattended runs leave it alone.
    if (m_options.rememberWindow)
        saveSession();
    return true;
}

namespace {

// Where a context menu asked for from the keyboard opens, in widget's
// coordinates: at the current item or the text cursor, else in the middle.
QPoint keyboardMenuPosition(QWidget *widget)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QRect item = view->visualRect(view->currentIndex());
        if (item.isValid() && view->viewport()->rect().intersects(item))
            return view->viewport()->mapTo(view, item.center());
    }
    const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (cursor.isValid() && widget->rect().contains(cursor.center()))
        return cursor.center();
    return widget->rect().center();
}

} // namespace

void ShellWindow::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the context menu of the widget with the focus (or of
    // the nearest one above it that has one), as the Menu key does. It
    // comes here when neither that widget nor a shortcut of its part took it.
    QWidget *focus = QApplication::focusWidget();
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier && focus
        && focus->window() == this) {
        const QPoint at = keyboardMenuPosition(focus);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), event->modifiers());
        QApplication::sendEvent(focus, &menu);
        event->accept();
        return;
    }
    Lintra::MainWindow::keyPressEvent(event);
}

bool ShellWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return Lintra::MainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Dialogs and other top-level windows have a different window() and keep their own handling of
    // drops.
    if (!widget || widget->window() != this)
        return Lintra::MainWindow::eventFilter(watched, event);
    // Qt derives the drag enter and drag move events from QDropEvent, so the cast holds for all
    // three types.
    auto *drop = static_cast<QDropEvent *>(event);
    if (!drop->mimeData()->hasUrls())
        return Lintra::MainWindow::eventFilter(watched, event);

    // A part that handles dropped URLs itself gets them.
    for (DocumentPane *pane : m_area->panes()) {
        Lintra::ReadOnlyPart *part = pane->part();
        QWidget *view = part ? part->widget() : nullptr;
        if (view && (view == widget || view->isAncestorOf(widget))) {
            Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(part);
            if (navigation && navigation->isURLDropHandlingEnabled())
                return Lintra::MainWindow::eventFilter(watched, event);
        }
    }

    // Forced to a copy, because a source that is told its files were moved may delete them.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Entering and moving are only accepted, which lets the drop happen. The URLs are copied out
    // now, since the event and its data do not last until the timer fires.
    if (type == QEvent::Drop) {
        const QList<QUrl> urls = drop->mimeData()->urls();
        // Opened from the event loop: the drag source waits for this event to return.
        QTimer::singleShot(0, this, [this, urls] {
            for (const QUrl &url : urls)
                openUrl(url);
        });
    }
    return true;
}
