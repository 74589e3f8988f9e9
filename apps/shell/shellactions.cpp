// Actions and menus: the shell's own actions, which of them apply to the
// active document, Open With and the menu of folder entries.
#include "shellwindow.h"
#include "shellwindow_p.h"

#include <Lintra/guiactivateevent.h>
#include <Lintra/navigationextension.h>
#include <Lintra/partloader.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStatusBar>

using namespace ShellWindowHelpers;

namespace {

// The icon of the theme, or where the theme has none (or there is no theme)
// the style's own icon for the same thing.
QIcon themeIcon(const char *name)
{
    static const QHash<QByteArray, QStyle::StandardPixmap> standard = {
        {"document-open", QStyle::SP_DialogOpenButton},    {"document-open-remote", QStyle::SP_DriveNetIcon},
        {"document-save", QStyle::SP_DialogSaveButton},    {"document-save-as", QStyle::SP_DialogSaveButton},
        {"document-close", QStyle::SP_DialogCloseButton},  {"application-exit", QStyle::SP_TitleBarCloseButton},
        {"go-previous", QStyle::SP_ArrowBack},             {"go-next", QStyle::SP_ArrowForward},
    };
    const QIcon icon = QIcon::fromTheme(QLatin1String(name));
    // A theme can hand back an icon that is not null and still has no image in any size, hence
    // both tests.
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    // Made only when needed: the style reads and decodes its images at
    // once, which loads every image format plugin.
    const auto found = standard.constFind(QByteArray(name));
    // Names outside the table, such as edit-cut, keep what the theme gave, even if that is empty.
    return found == standard.cend() ? icon : QApplication::style()->standardIcon(found.value());
}

} // namespace

// Creates the shell's actions under the names by which updateActions() looks them up. That method
// uses file_save, go_back and others without a null test, so this has to run before it, and a name
// changed here must be changed there as well.
void ShellWindow::setupActions()
{
    ActionCollection *actions = actionCollection();
    // A null icon name or an empty key sequence leaves that property unset. The window is the
    // parent of the action; the collection makes it known under its name, and the result is
    // returned so that callers can connect it or add a menu.
    auto add = [&](const char *name, const QString &text, const char *icon, const QKeySequence &shortcut) {
        auto *action = new QAction(text, this);
        if (icon)
            action->setIcon(themeIcon(icon));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return actions->addAction(QLatin1String(name), action);
    };

    connect(add("file_open", LocalizedString::translate("lintra6", "&Open…"), "document-open", QKeySequence::Open),
            &QAction::triggered, this, &ShellWindow::fileOpen);
    connect(add("file_open_location", LocalizedString::translate("lintra6", "Open &Location…"), "document-open-remote",
                QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &ShellWindow::fileOpenLocation);

    QAction *openWith =
        add("file_open_with", LocalizedString::translate("lintra6", "Open &With"), nullptr, QKeySequence());
    m_openWithMenu = new QMenu(this);
    m_openWithMenu->setObjectName(QStringLiteral("openWithMenu"));
    openWith->setMenu(m_openWithMenu);
    // Filled anew each time it is about to open, because its entries depend on the document that
    // is active at that moment.
    connect(m_openWithMenu, &QMenu::aboutToShow, this, &ShellWindow::updateOpenWithMenu);

    connect(add("file_save", LocalizedString::translate("lintra6", "&Save"), "document-save", QKeySequence::Save),
            &QAction::triggered, this, &ShellWindow::fileSave);
    connect(add("file_save_as", LocalizedString::translate("lintra6", "Save &As…"), "document-save-as",
                QKeySequence::SaveAs),
            &QAction::triggered, this, &ShellWindow::fileSaveAs);
    connect(add("file_close", LocalizedString::translate("lintra6", "&Close"), "document-close", QKeySequence::Close),
            &QAction::triggered, this, &ShellWindow::fileClose);
    // Quit closes this window through QWidget::close, so it passes through the same close event as
    // the window's own close button and can be refused there.
    connect(add("file_quit", LocalizedString::translate("lintra6", "&Quit"), "application-exit", QKeySequence::Quit),
            &QAction::triggered, this, &QWidget::close);

    connect(add("edit_cut", LocalizedString::translate("lintra6", "Cu&t"), "edit-cut", QKeySequence::Cut),
            &QAction::triggered, this, [this] {
                // Parts need not offer every edit command, so the slot is looked up by name before
                // it is invoked by name. The same holds for copy and paste below;
                // updateEditAction() uses the same test to enable the actions.
                if (hasSlot(m_activeNavigation, "cut"))
                    QMetaObject::invokeMethod(m_activeNavigation, "cut");
            });
    connect(add("edit_copy", LocalizedString::translate("lintra6", "&Copy"), "edit-copy", QKeySequence::Copy),
            &QAction::triggered, this, [this] {
                if (hasSlot(m_activeNavigation, "copy"))
                    QMetaObject::invokeMethod(m_activeNavigation, "copy");
            });
    connect(add("edit_paste", LocalizedString::translate("lintra6", "&Paste"), "edit-paste", QKeySequence::Paste),
            &QAction::triggered, this, [this] {
                if (hasSlot(m_activeNavigation, "paste"))
                    QMetaObject::invokeMethod(m_activeNavigation, "paste");
            });

    connect(add("go_back", LocalizedString::translate("lintra6", "&Back"), "go-previous", QKeySequence::Back),
            &QAction::triggered, this, &ShellWindow::goBack);
    connect(add("go_forward", LocalizedString::translate("lintra6", "&Forward"), "go-next", QKeySequence::Forward),
            &QAction::triggered, this, &ShellWindow::goForward);

    QAction *next = add("window_next_pane", LocalizedString::translate("lintra6", "&Next Pane"), nullptr, {});
    // setShortcuts replaces the whole list, so F6 is joined to the platform's own keys for the
    // next child instead of being set after them.
    next->setShortcuts(QKeySequence::keyBindings(QKeySequence::NextChild) + QList<QKeySequence>{Qt::Key_F6});
    connect(next, &QAction::triggered, this, [this] { activateNextPane(1); });
    QAction *previous =
        add("window_previous_pane", LocalizedString::translate("lintra6", "P&revious Pane"), nullptr, {});
    // Shift+Tab arrives as Backtab from most keyboards, as Tab from some;
    // the menu shows the first, which is the one on the keys.
    QList<QKeySequence> back{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::SHIFT | Qt::Key_F6)};
    // The platform's keys come after the fixed ones and without repeats: where it binds
    // Ctrl+Shift+Tab too, that key is not listed twice.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::PreviousChild)) {
        if (!back.contains(key))
            back.append(key);
    }
    previous->setShortcuts(back);
    connect(previous, &QAction::triggered, this, [this] { activateNextPane(-1); });

    // The splitters between panes, from the keyboard: a twentieth of the
    // window for each press.
    const auto resizer = [this, &add](const char *name, const QString &text, QKeySequence key, Qt::Orientation orientation,
                                int sign) {
        QAction *action = add(name, text, nullptr, key);
        connect(action, &QAction::triggered, this, [this, orientation, sign] {
            // Size and active pane are read at each press, so the step follows the window as it is
            // resized. An area 1200 pixels wide gives steps of 60; anything under 180 gives 8, so
            // that a small window still moves visibly. The sign turns the step into widening or
            // narrowing.
            const int extent = orientation == Qt::Horizontal ? m_area->width() : m_area->height();
            m_area->resizePane(activePane(), orientation, sign * qMax(8, extent / 20));
        });
    };
    resizer("window_widen_pane", LocalizedString::translate("lintra6", "&Widen Pane"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right), Qt::Horizontal, 1);
    resizer("window_narrow_pane", LocalizedString::translate("lintra6", "N&arrow Pane"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left), Qt::Horizontal, -1);
    resizer("window_heighten_pane", LocalizedString::translate("lintra6", "Ta&ller Pane"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down), Qt::Vertical, 1);
    resizer("window_shorten_pane", LocalizedString::translate("lintra6", "S&horter Pane"),
            QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up), Qt::Vertical, -1);

    setupFileActions();

    createStandardStatusBarAction();
    createConfigureToolbarsAction();
}

// Moves the window over to part, or to no document when part is null: the merged menus and tool
// bars, the caption, the navigation extension it listens to, the active pane and the state of the
// actions. Both m_activeNavigation and m_activePane must be set before updateActions() at the end,
// which reads them.
void ShellWindow::activePartChanged(Lintra::Part *part)
{
    // A null part takes the direct way below even while a layout is pending, so the menus of a
    // part that is no longer active go at once.
    if (m_area->isRelayoutPending() && part) {
        // Documents are being opened together: only the last one's menus
        // and tool bars are merged, once.
        if (!m_guiPending) {
            // Stays set until the queued call runs: opening five documents together changes the
            // active part several times but posts one merge.
            m_guiPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The active part is asked for when this runs and not captured when it was
                    // posted, since a later document may have become active by then.
                    m_guiPending = false;
                    // Parts that were never merged still show what they put
                    // into the status bar when they were made.
                    Lintra::Part *active = m_manager->activePart();
                    const QList<DocumentPane *> all = m_area->panes();
                    for (DocumentPane *pane : all) {
                        if (pane->part() && pane->part() != active) {
                            // The event is sent directly and not posted, so these parts have
                            // handled their deactivation before the active part's GUI is merged.
                            Lintra::GUIActivateEvent deactivated(false);
                            QCoreApplication::sendEvent(pane->part(), &deactivated);
                        }
                    }
                    createGUI(active);
                    updateActions();
                },
                Qt::QueuedConnection);
        }
    } else {
        createGUI(part);
    }
    if (!part)
        setCaption(QString());

    // Has to happen while the pointer still names the former extension. Otherwise its signals
    // would go on reaching updateEditAction(), and a part that becomes active again would be
    // connected twice.
    if (m_activeNavigation)
        disconnect(m_activeNavigation, &Lintra::NavigationExtension::enableAction, this, nullptr);
    m_activeNavigation = part ? Lintra::NavigationExtension::childObject(part) : nullptr;
    if (m_activeNavigation) {
        // The signal's own flag is left unused: updateEditAction() asks the extension for the
        // state itself, so there is one place that decides.
        connect(m_activeNavigation, &Lintra::NavigationExtension::enableAction, this,
                [this](const char *name, bool) { updateEditAction(name); });
    }

    m_activePane = paneOf(part);
    const QList<DocumentPane *> all = m_area->panes();
    for (DocumentPane *pane : all)
        pane->setActive(pane == m_activePane);
    if (m_activePane)
        m_area->showPane(m_activePane);
    statusBar()->clearMessage();
    updateActions();
}

// Sets one edit action from the active part. It is enabled only if there is a navigation
// extension, the extension has a slot of that name and it reports the action as enabled. A name
// for which the shell has no action is ignored, as a part may signal about commands the shell does
// not offer.
void ShellWindow::updateEditAction(const char *name)
{
    if (!name)
        return;
    QAction *action = actionCollection()->action(editActionName(name));
    if (!action)
        return;
    action->setEnabled(m_activeNavigation && hasSlot(m_activeNavigation, name)
                       && m_activeNavigation->isActionEnabled(name));
}

void ShellWindow::updateActions()
{
    // While a batch of documents is being opened the actions keep their former state; a call after
    // the batch is needed to bring them up to date.
    if (m_openingBatch)
        return;
    ActionCollection *actions = actionCollection();
    Lintra::ReadOnlyPart *part = m_activePane ? m_activePane->part() : nullptr;
    Lintra::ReadWritePart *writable = activeReadWritePart();
    // A document that is not (yet) loaded has nothing to save: saving it
    // would replace the real one with an empty or partial text.
    const bool canSave = writable && writable->isReadWrite() && m_activePane && m_activePane->part() == writable
        && isSavable(m_activePane);
    actions->action(QStringLiteral("file_save"))->setEnabled(canSave);
    actions->action(QStringLiteral("file_save_as"))->setEnabled(canSave);
    actions->action(QStringLiteral("file_close"))->setEnabled(m_activePane != nullptr);
    // The other part is given the document by its URL, so one without a URL, such as a new and
    // unsaved text, cannot be passed on.
    actions->action(QStringLiteral("file_open_with"))->setEnabled(part && !part->url().isEmpty());
    // Each pane has its own history, so these two change with the active pane.
    actions->action(QStringLiteral("go_back"))->setEnabled(m_activePane && !m_activePane->back.isEmpty());
    actions->action(QStringLiteral("go_forward"))->setEnabled(m_activePane && !m_activePane->forward.isEmpty());
    const bool several = m_area->panes().size() > 1;
    actions->action(QStringLiteral("window_next_pane"))->setEnabled(several);
    actions->action(QStringLiteral("window_previous_pane"))->setEnabled(several);
    updateStateActions();
    for (const char *name : editActions)
        updateEditAction(name);
    updateFileActions();
}

// Finds the parts that can show the active document by its MIME type; the list is empty without a
// part or a URL. The type the document was opened with comes first, and only when that is empty is
// it worked out from the URL.
QList<PluginMetaData> ShellWindow::partsForActiveDocument() const
{
    Lintra::ReadOnlyPart *part = m_activePane ? m_activePane->part() : nullptr;
    if (!part || part->url().isEmpty())
        return {};
    QString mimeType = part->arguments().mimeType();
    if (mimeType.isEmpty()) {
        const QUrl url = part->url();
        QMimeDatabase db;
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            mimeType = QStringLiteral("inode/directory");
        else if (url.isLocalFile())
            mimeType = db.mimeTypeForFile(url.toLocalFile()).name();
        else
            mimeType = db.mimeTypeForFile(url.fileName(), QMimeDatabase::MatchExtension).name();
    }
    return Lintra::PartLoader::partsForMimeType(mimeType);
}

void ShellWindow::updateOpenWithMenu()
{
    // Also deletes the actions this menu made the last time, and their connections with them.
    m_openWithMenu->clear();
    Lintra::ReadOnlyPart *part = m_activePane ? m_activePane->part() : nullptr;
    const QList<PluginMetaData> parts = partsForActiveDocument();
    for (const PluginMetaData &metaData : parts) {
        QAction *action = m_openWithMenu->addAction(metaData.name());
        action->setObjectName(QStringLiteral("openWith_") + metaData.pluginId());
        action->setCheckable(true);
        // The check mark shows which part has the document now; choosing that entry does nothing,
        // as openActiveWith() returns early for it.
        action->setChecked(part && part->metaData().pluginId() == metaData.pluginId());
        const QString pluginId = metaData.pluginId();
        connect(action, &QAction::triggered, this, [this, pluginId] { openActiveWith(pluginId); });
    }
    // A disabled entry says why there is no choice, where an empty menu would show nothing.
    if (parts.isEmpty())
        m_openWithMenu->addAction(LocalizedString::translate("lintra6", "No Other Part"))->setEnabled(false);
}

// Opens the active document again in the same pane with another part. The document is passed by
// its URL, so there is nothing to do without one, or when the chosen part already shows it.
void ShellWindow::openActiveWith(const QString &pluginId)
{
    DocumentPane *pane = m_activePane;
    Lintra::ReadOnlyPart *part = pane ? pane->part() : nullptr;
    if (!part || part->url().isEmpty() || part->metaData().pluginId() == pluginId)
        return;
    Request request;
    request.url = part->url();
    request.partId = pluginId;
    request.pane = pane;
    // Passed along so that the new part gets the same type as the old one, even where the URL
    // alone would suggest another.
    request.arguments.setMimeType(part->arguments().mimeType());
    open(request);
}

// Shows the context menu for entries of a folder view: opening in the pane or with a chosen part
// for a single entry, opening in new panes for one or more, then the commands the part itself
// supplies. It returns as soon as the menu is up; the choices are carried out later by the
// connected lambdas.
void ShellWindow::showItemMenu(DocumentPane *pane, const QPoint &globalPos, const FileItemList &items,
                               const Lintra::NavigationExtension::ActionGroupMap &partActions)
{
    if (items.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("itemMenu"));
    // popup() does not wait, so the menu has to outlive this method and deletes itself once
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The pane can be closed while the menu is open. The lambdas hold this guarded pointer and do
    // nothing when it has become null.
    QPointer<DocumentPane> guard(pane);

    // One pane can take one document, so opening in place and the choice of a part are offered for
    // a single entry only.
    if (items.size() == 1) {
        const FileItem item = items.first();
        QAction *openHere = menu->addAction(LocalizedString::translate("lintra6", "&Open"));
        openHere->setObjectName(QStringLiteral("openItem"));
        connect(openHere, &QAction::triggered, this, [this, guard, item] {
            if (!guard)
                return;
            Request request;
            request.url = item.url();
            request.arguments.setMimeType(item.mimeType());
            request.pane = guard;
            request.history = History::Push;
            open(request);
        });
        const QList<PluginMetaData> parts = Lintra::PartLoader::partsForMimeType(item.mimeType());
        if (!parts.isEmpty()) {
            QMenu *with = menu->addMenu(LocalizedString::translate("lintra6", "Open &With"));
            for (const PluginMetaData &metaData : parts) {
                const QString pluginId = metaData.pluginId();
                connect(with->addAction(metaData.name()), &QAction::triggered, this, [this, guard, item, pluginId] {
                    if (!guard)
                        return;
                    Request request;
                    request.url = item.url();
                    request.arguments.setMimeType(item.mimeType());
                    request.partId = pluginId;
                    request.pane = guard;
                    request.history = History::Push;
                    open(request);
                });
            }
        }
    }
    QAction *newPanes =
        menu->addAction(items.size() == 1 ? LocalizedString::translate("lintra6", "Open in New &Pane")
                                          : LocalizedString::translate("lintra6", "Open in New &Panes"));
    newPanes->setObjectName(QStringLiteral("openItemsInNewPanes"));
    // Copied for the lambda, which runs after this method has returned and the caller's list may
    // be gone.
    const QList<QUrl> urls = items.urlList();
    connect(newPanes, &QAction::triggered, this, [this, urls] {
        for (const QUrl &url : urls) {
            Request request;
            request.url = url;
            request.partId = m_options.partId;
            request.newPane = true;
            open(request);
        }
    });
    // The part's own commands for these entries (rename, trash…), each group
    // after a separator; the actions stay the part's.
    for (auto group = partActions.cbegin(); group != partActions.cend(); ++group) {
        // Null entries are left out first, so a group with nothing else in it adds no stray
        // separator.
        QList<QAction *> actions;
        for (QAction *action : group.value()) {
            if (action)
                actions.append(action);
        }
        if (actions.isEmpty())
            continue;
        menu->addSeparator();
        // addActions does not take ownership, so deleting the menu leaves the part's actions
        // alive.
        menu->addActions(actions);
    }
    menu->popup(globalPos);
}
