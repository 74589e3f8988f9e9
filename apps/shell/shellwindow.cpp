#include "shellwindow.h"
#include "mimetypeprobe.h"

#include <Lintra/navigationextension.h>
#include <Lintra/partloader.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/job.h>
#include <LintraHost/jobstatuswidget.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/protocolinfo.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>

Q_LOGGING_CATEGORY(SHELL_LOG, "zel.shell", QtInfoMsg)

namespace {

QString displayUrl(const QUrl &url)
{
    return url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
}

const char *const editActions[] = {"cut", "copy", "paste"};

QString editActionName(const char *name)
{
    return QStringLiteral("edit_") + QLatin1String(name);
}

bool hasSlot(const QObject *object, const char *name)
{
    const QByteArray signature = QByteArray(name) + "()";
    return object && object->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

} // namespace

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

    setupActions();
    setXMLFile(QStringLiteral(":/lintra/shell/lintrashellui.rc"));

    connect(m_manager, &Lintra::PartManager::activePartChanged, this, &ShellWindow::activePartChanged);
    connect(m_area, &PaneArea::paneSelected, this, [this](DocumentPane *pane) {
        if (pane->part() && pane->part() != m_manager->activePart())
            m_manager->setActivePart(pane->part());
    });
    qApp->installEventFilter(this);

    createGUI(nullptr);
    updateActions();
}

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
            disconnect(part, nullptr, this, nullptr);
            delete part;
        }
    }
    const QList<Lintra::Part *> left = m_manager->parts();
    for (Lintra::Part *part : left)
        delete part;
    delete m_manager;
}

void ShellWindow::setupActions()
{
    ActionCollection *actions = actionCollection();
    auto add = [&](const char *name, const QString &text, const char *icon, const QKeySequence &shortcut) {
        auto *action = new QAction(text, this);
        if (icon)
            action->setIcon(QIcon::fromTheme(QLatin1String(icon)));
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
    connect(m_openWithMenu, &QMenu::aboutToShow, this, &ShellWindow::updateOpenWithMenu);

    connect(add("file_save", LocalizedString::translate("lintra6", "&Save"), "document-save", QKeySequence::Save),
            &QAction::triggered, this, &ShellWindow::fileSave);
    connect(add("file_save_as", LocalizedString::translate("lintra6", "Save &As…"), "document-save-as",
                QKeySequence::SaveAs),
            &QAction::triggered, this, &ShellWindow::fileSaveAs);
    connect(add("file_close", LocalizedString::translate("lintra6", "&Close"), "document-close", QKeySequence::Close),
            &QAction::triggered, this, &ShellWindow::fileClose);
    connect(add("file_quit", LocalizedString::translate("lintra6", "&Quit"), "application-exit", QKeySequence::Quit),
            &QAction::triggered, this, &QWidget::close);

    connect(add("edit_cut", LocalizedString::translate("lintra6", "Cu&t"), "edit-cut", QKeySequence::Cut),
            &QAction::triggered, this, [this] {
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

    createStandardStatusBarAction();
    createConfigureToolbarsAction();
}

QList<DocumentPane *> ShellWindow::panes() const
{
    return m_area->panes();
}

void ShellWindow::activatePane(DocumentPane *pane)
{
    if (!pane || !pane->part())
        return;
    m_manager->setActivePart(pane->part());
    if (QWidget *widget = pane->part()->widget())
        widget->setFocus(Qt::OtherFocusReason);
}

DocumentPane *ShellWindow::activePane() const
{
    return m_activePane;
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
        if (pane->loadState == DocumentPane::LoadState::Loading || pane->saving || pane->errorPending)
            return true;
    }
    return false;
}

void ShellWindow::openUrl(const QUrl &url, const Lintra::OpenUrlArguments &arguments)
{
    Request request;
    request.url = url;
    request.arguments = arguments;
    request.partId = m_options.partId;
    open(request);
}

void ShellWindow::open(Request request)
{
    const QUrl &url = request.url;
    if (!url.isValid() || url.isEmpty()) {
        showError(LocalizedString("lintra6", "The address \"%1\" is not valid.").subs(url.toString()).toString());
        return;
    }

    if (request.arguments.mimeType().isEmpty()) {
        QMimeDatabase db;
        if (url.isLocalFile()) {
            const QFileInfo info(url.toLocalFile());
            if (!info.exists()) {
                failRequest(request,
                            LocalizedString("lintra6", "The file %1 does not exist.").subs(displayUrl(url)).toString());
                return;
            }
            request.arguments.setMimeType(info.isDir() ? QStringLiteral("inode/directory")
                                                       : db.mimeTypeForFile(info).name());
        } else if (!ProtocolInfo::isKnownProtocol(url.scheme())) {
            failRequest(request, LocalizedString("lintra6", "Cannot open %1: the protocol \"%2\" is not supported.")
                                     .subs(displayUrl(url))
                                     .subs(url.scheme())
                                     .toString());
            return;
        } else if (request.partId.isEmpty()) {
            // The database answers the default type for every web URL; the
            // name still tells the type of most documents.
            const QString name = url.fileName(QUrl::FullyDecoded);
            const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
            if (name.isEmpty() || type.isDefault()) {
                // The name does not tell the type: ask the server.
                auto *probe = new MimeTypeProbe(url, this, this);
                m_probes.append(probe);
                connect(probe, &MimeTypeProbe::finished, this,
                        [this, request](MimeTypeProbe *probe, const QString &mimeType, const QString &errorText) {
                            m_probes.removeOne(probe);
                            probe->deleteLater();
                            if (mimeType.isEmpty()) {
                                failRequest(request, errorText);
                            } else {
                                Request typed = request;
                                typed.arguments.setMimeType(mimeType);
                                openWithType(typed);
                            }
                            checkIdle();
                        });
                return;
            }
            request.arguments.setMimeType(type.name());
        }
    }
    openWithType(request);
}

PluginMetaData ShellWindow::partById(const QString &pluginId) const
{
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral("zel6/parts"), [&pluginId](const PluginMetaData &data) { return data.pluginId() == pluginId; });
    return found.isEmpty() ? PluginMetaData() : found.first();
}

void ShellWindow::openWithType(Request request)
{
    const QString mimeType = request.arguments.mimeType();
    PluginMetaData metaData;
    if (!request.partId.isEmpty()) {
        metaData = partById(request.partId);
        if (!metaData.isValid()) {
            failRequest(request, LocalizedString("lintra6", "Cannot open %1: there is no part called \"%2\".")
                                     .subs(displayUrl(request.url))
                                     .subs(request.partId)
                                     .toString());
            return;
        }
    } else {
        const QList<PluginMetaData> parts = Lintra::PartLoader::partsForMimeType(mimeType);
        if (parts.isEmpty()) {
            QString reason;
            QString untranslated;
            Lintra::PartLoader::Private::getErrorStrings(&reason, &untranslated, mimeType,
                                                         Lintra::PartLoader::Private::NoMatchingPart);
            failRequest(request, LocalizedString("lintra6", "Cannot open %1:\n%2")
                                     .subs(displayUrl(request.url))
                                     .subs(reason)
                                     .toString());
            return;
        }
        metaData = parts.first();
    }

    DocumentPane *pane = request.pane;
    Lintra::ReadOnlyPart *part = pane ? pane->part() : nullptr;
    const HistoryEntry previous = pane ? pane->currentEntry() : HistoryEntry();

    if (!part || part->metaData().pluginId() != metaData.pluginId()) {
        QWidget *parentWidget = pane ? static_cast<QWidget *>(pane) : m_area;
        const Lintra::PartLoader::PartResult<Lintra::ReadOnlyPart> created =
            Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(metaData, parentWidget, this);
        if (!created) {
            failRequest(request, LocalizedString("lintra6", "Cannot open %1:\n%2")
                                     .subs(displayUrl(request.url))
                                     .subs(created.errorText)
                                     .toString());
            return;
        }
        Lintra::ReadOnlyPart *newPart = created.part;
        if (part && !closeDocumentOf(pane)) {
            // The user kept the modified document.
            delete newPart;
            return;
        }
        if (!pane)
            pane = createPane();
        connectPart(newPart, pane);
        pane->setPart(newPart);
        if (part) {
            m_manager->replacePart(part, newPart, true);
            retirePart(part);
        } else {
            m_manager->addPart(newPart, true);
        }
        part = newPart;
    }

    pane->loadState = DocumentPane::LoadState::Loading;
    pane->cancelledByUser = false;
    pane->clearFailure();
    {
        Request retry = request;
        retry.pane = pane;
        retry.history = History::None;
        m_loads.insert(pane, retry);
    }
    if (pane == m_activePane)
        updateActions();
    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(part);
    bool opened;
    if (!request.state.isEmpty() && navigation) {
        QDataStream stream(request.state);
        navigation->restoreState(stream);
        opened = part->url() == request.url;
    } else {
        part->setArguments(request.arguments);
        opened = part->openUrl(request.url);
    }

    if (part->url() != request.url) {
        // The part refused to close its document.
        if (pane->loadState == DocumentPane::LoadState::Loading)
            pane->loadState = DocumentPane::LoadState::Loaded;
        checkIdle();
        return;
    }
    if (!opened && pane->loadState == DocumentPane::LoadState::Loading) {
        pane->loadState = DocumentPane::LoadState::Failed;
        reportError(pane, QString());
    }
    if (!previous.url.isEmpty())
        recordHistory(pane, request.history, previous);
    pane->updateTitle();
    updateActions();
    checkIdle();
}

void ShellWindow::recordHistory(DocumentPane *pane, History history, const HistoryEntry &previous)
{
    switch (history) {
    case History::None:
        break;
    case History::Push:
        pane->back.append(previous);
        pane->forward.clear();
        break;
    case History::Back:
        if (!pane->back.isEmpty())
            pane->back.removeLast();
        pane->forward.append(previous);
        break;
    case History::Forward:
        if (!pane->forward.isEmpty())
            pane->forward.removeLast();
        pane->back.append(previous);
        break;
    }
}

bool ShellWindow::closeDocumentOf(DocumentPane *pane)
{
    Lintra::ReadOnlyPart *part = pane->part();
    if (!part)
        return true;
    // A read-write part asks before a modified document goes.
    return part->closeUrl();
}

DocumentPane *ShellWindow::createPane()
{
    auto *pane = new DocumentPane;
    connect(pane, &DocumentPane::retryRequested, this, &ShellWindow::retry);
    connect(pane, &DocumentPane::closeRequested, this, &ShellWindow::closePane);
    m_area->addPane(pane);
    return pane;
}

void ShellWindow::failRequest(Request request, const QString &reason)
{
    DocumentPane *pane = request.pane;
    const bool showsDocument = pane && pane->part() && !pane->part()->url().isEmpty() && !pane->hasFailure()
        && pane->loadState == DocumentPane::LoadState::Loaded;
    if (showsDocument && request.history != History::Push) {
        // Open With or a step in the history: the document stays in view.
        showError(LocalizedString("lintra6", "Could not open %1:\n%2").subs(displayUrl(request.url)).subs(reason).toString());
        return;
    }
    if (!pane) {
        pane = createPane();
        request.pane = pane;
    } else if (showsDocument) {
        // Back returns to the document the link was followed from.
        recordHistory(pane, History::Push, pane->currentEntry());
    }
    request.history = History::None;
    m_loads.insert(pane, request);
    pane->loadState = DocumentPane::LoadState::Failed;
    showLoadFailure(pane, reason);
    checkIdle();
}

void ShellWindow::showLoadFailure(DocumentPane *pane, const QString &reason)
{
    const QUrl url = m_loads.contains(pane) ? m_loads.value(pane).url : pane->url();
    pane->showFailure(url, reason);
    const QString text = LocalizedString("lintra6", "Could not open %1:\n%2").subs(displayUrl(url)).subs(reason).toString();
    Q_EMIT errorReported(text);
    qCWarning(SHELL_LOG).noquote() << text;
    if (!m_manager->activePart() || m_activePane == pane) {
        // A pane without a part is active only through its failure.
        m_activePane = pane;
        const QList<DocumentPane *> all = m_area->panes();
        for (DocumentPane *other : all)
            other->setActive(other == pane);
        m_area->showPane(pane);
    }
    updateActions();
}

void ShellWindow::retry(DocumentPane *pane)
{
    const auto found = m_loads.constFind(pane);
    if (found == m_loads.cend())
        return;
    Request request = found.value();
    request.pane = pane;
    request.history = History::None;
    open(request);
}

void ShellWindow::closePane(DocumentPane *pane)
{
    if (closeDocumentOf(pane))
        removePane(pane);
}

void ShellWindow::removePane(DocumentPane *pane)
{
    if (Lintra::ReadOnlyPart *part = pane->part()) {
        m_manager->removePart(part);
        retirePart(part);
    }
    m_loads.remove(pane);
    m_area->removePane(pane);
    pane->deleteLater();
    if (m_activePane == pane)
        m_activePane = nullptr;
    if (!m_manager->activePart()) {
        const QList<DocumentPane *> left = m_area->panes();
        if (!left.isEmpty() && left.last()->part())
            m_manager->setActivePart(left.last()->part());
        else if (!left.isEmpty())
            m_activePane = left.last();
    }
    updateActions();
    checkIdle();
}

void ShellWindow::retirePart(Lintra::ReadOnlyPart *part)
{
    disconnect(part, nullptr, this, nullptr);
    if (Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(part))
        disconnect(navigation, nullptr, this, nullptr);
    if (QWidget *widget = part->widget())
        widget->hide();
    part->deleteLater();
}

void ShellWindow::connectPart(Lintra::ReadOnlyPart *part, DocumentPane *pane)
{
    QPointer<DocumentPane> guard(pane);
    connect(part, &Lintra::ReadOnlyPart::started, this, [this, guard](Fetch::Job *job) {
        if (!guard || guard->saving)
            return;
        guard->loadState = DocumentPane::LoadState::Loading;
        guard->cancelledByUser = false;
        if (guard == m_activePane)
            updateActions();
        if (job) {
            connect(job, &Fetch::Job::result, guard, [guard](Fetch::Job *finished) {
                if (finished->error() == Fetch::ErrorCancelled)
                    guard->cancelledByUser = true;
            });
        }
    });
    connect(part, &Lintra::ReadOnlyPart::completed, this, [this, guard] {
        if (!guard)
            return;
        if (guard->saving) {
            guard->saving = false;
            statusBar()->showMessage(LocalizedString("lintra6", "Saved %1.").subs(guard->title()).toString(), 5000);
        } else {
            guard->loadState = DocumentPane::LoadState::Loaded;
        }
        loadFinished(guard);
    });
    connect(part, &Lintra::ReadOnlyPart::canceled, this, [this, guard](const QString &errorText) {
        if (!guard)
            return;
        // The second report of a failed save is about the save too.
        if (guard->saving || (guard->errorPending && guard->saveFailed)) {
            guard->saving = false;
            guard->saveFailed = true;
        } else {
            guard->loadState = DocumentPane::LoadState::Failed;
        }
        reportError(guard, errorText);
        loadFinished(guard);
    });
    connect(part, &Lintra::ReadOnlyPart::urlChanged, this, [this, guard] {
        if (guard)
            guard->updateTitle();
        updateActions();
    });

    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(part);
    if (!navigation)
        return;
    connect(navigation, &Lintra::NavigationExtension::openUrlRequestDelayed, this,
            [this, guard](const QUrl &url, const Lintra::OpenUrlArguments &arguments) {
                if (!guard)
                    return;
                Request request;
                request.url = url;
                request.arguments = arguments;
                request.pane = guard;
                request.history = History::Push;
                open(request);
            });
    connect(navigation, &Lintra::NavigationExtension::createNewWindow, this, [this](const QUrl &url) { openUrl(url); });
    connect(navigation, &Lintra::NavigationExtension::infoMessage, this, [this, part](const QString &text) {
        if (m_manager->activePart() != part)
            return;
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    connect(navigation,
            qOverload<const QPoint &, const FileItemList &, const Lintra::OpenUrlArguments &,
                      Lintra::NavigationExtension::PopupFlags, const Lintra::NavigationExtension::ActionGroupMap &>(
                &Lintra::NavigationExtension::popupMenu),
            this, [this, guard](const QPoint &globalPos, const FileItemList &items) {
                if (guard)
                    showItemMenu(guard, globalPos, items);
            });
}

void ShellWindow::reportError(DocumentPane *pane, const QString &text)
{
    // A part may report a failure twice (its own reason, then the library's
    // empty one); the user sees one message, with the reason.
    if (pane->pendingError.isEmpty())
        pane->pendingError = text;
    if (pane->errorPending)
        return;
    pane->errorPending = true;
    QTimer::singleShot(0, pane, [this, pane] { flushPaneError(pane); });
}

void ShellWindow::flushPaneError(DocumentPane *pane)
{
    const QString reason = pane->pendingError;
    const bool cancelled = pane->cancelledByUser;
    const bool saveFailed = pane->saveFailed;
    pane->pendingError.clear();
    pane->errorPending = false;
    pane->cancelledByUser = false;
    pane->saveFailed = false;
    if (pane->loadState == DocumentPane::LoadState::Failed && !saveFailed) {
        QString text = reason;
        if (cancelled) {
            text = LocalizedString("lintra6", "Stopped loading %1.").subs(pane->title()).toString();
            statusBar()->showMessage(text, 5000);
        } else if (text.isEmpty()) {
            text = LocalizedString("lintra6", "The document could not be read.").toString();
        }
        showLoadFailure(pane, text);
    } else if (cancelled) {
        statusBar()->showMessage(LocalizedString("lintra6", "Stopped loading %1.").subs(pane->title()).toString(),
                                 5000);
    } else if (!reason.isEmpty()) {
        showError(reason);
    } else {
        const QUrl url = pane->part() ? pane->part()->url() : QUrl();
        showError(LocalizedString("lintra6", "The document %1 could not be opened or saved.")
                      .subs(displayUrl(url))
                      .toString());
    }
    checkIdle();
}

void ShellWindow::showError(const QString &text)
{
    Q_EMIT errorReported(text);
    if (m_options.quietErrors) {
        qCWarning(SHELL_LOG).noquote() << text;
        statusBar()->showMessage(text);
        return;
    }
    MessageBox::error(this, text);
}

void ShellWindow::loadFinished(DocumentPane *pane)
{
    pane->updateTitle();
    if (pane->part() == m_manager->activePart())
        updateActions();
    checkIdle();
}

void ShellWindow::checkIdle()
{
    if (!isBusy())
        Q_EMIT idle();
}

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
    return pane->loadState == DocumentPane::LoadState::Loaded && !pane->hasFailure();
}

Lintra::ReadWritePart *ShellWindow::activeReadWritePart() const
{
    return qobject_cast<Lintra::ReadWritePart *>(m_manager->activePart());
}

void ShellWindow::activePartChanged(Lintra::Part *part)
{
    if (m_area->isRelayoutPending() && part) {
        // Documents are being opened together: only the last one's menus
        // and tool bars are merged, once.
        if (!m_guiPending) {
            m_guiPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_guiPending = false;
                    createGUI(m_manager->activePart());
                    updateActions();
                },
                Qt::QueuedConnection);
        }
    } else {
        createGUI(part);
    }
    if (!part)
        setCaption(QString());

    if (m_activeNavigation)
        disconnect(m_activeNavigation, &Lintra::NavigationExtension::enableAction, this, nullptr);
    m_activeNavigation = part ? Lintra::NavigationExtension::childObject(part) : nullptr;
    if (m_activeNavigation) {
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
    actions->action(QStringLiteral("file_open_with"))->setEnabled(part && !part->url().isEmpty());
    actions->action(QStringLiteral("go_back"))->setEnabled(m_activePane && !m_activePane->back.isEmpty());
    actions->action(QStringLiteral("go_forward"))->setEnabled(m_activePane && !m_activePane->forward.isEmpty());
    for (const char *name : editActions)
        updateEditAction(name);
}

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
    m_openWithMenu->clear();
    Lintra::ReadOnlyPart *part = m_activePane ? m_activePane->part() : nullptr;
    const QList<PluginMetaData> parts = partsForActiveDocument();
    for (const PluginMetaData &metaData : parts) {
        QAction *action = m_openWithMenu->addAction(metaData.name());
        action->setObjectName(QStringLiteral("openWith_") + metaData.pluginId());
        action->setCheckable(true);
        action->setChecked(part && part->metaData().pluginId() == metaData.pluginId());
        const QString pluginId = metaData.pluginId();
        connect(action, &QAction::triggered, this, [this, pluginId] { openActiveWith(pluginId); });
    }
    if (parts.isEmpty())
        m_openWithMenu->addAction(LocalizedString::translate("lintra6", "No Other Part"))->setEnabled(false);
}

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
    request.arguments.setMimeType(part->arguments().mimeType());
    open(request);
}

void ShellWindow::showItemMenu(DocumentPane *pane, const QPoint &globalPos, const FileItemList &items)
{
    if (items.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("itemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DocumentPane> guard(pane);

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
    const QList<QUrl> urls = items.urlList();
    connect(newPanes, &QAction::triggered, this, [this, urls] {
        for (const QUrl &url : urls)
            openUrl(url);
    });
    menu->popup(globalPos);
}

void ShellWindow::fileOpen()
{
    QString start;
    if (m_activePane && m_activePane->part() && m_activePane->part()->url().isLocalFile())
        start = QFileInfo(m_activePane->part()->url().toLocalFile()).absolutePath();
    const QList<QUrl> urls =
        QFileDialog::getOpenFileUrls(this, LocalizedString::translate("lintra6", "Open"), QUrl::fromLocalFile(start));
    for (const QUrl &url : urls)
        openUrl(url);
}

void ShellWindow::fileOpenLocation()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, LocalizedString::translate("lintra6", "Open Location"),
                                               LocalizedString::translate("lintra6", "Address or path:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || text.trimmed().isEmpty())
        return;
    openUrl(QUrl::fromUserInput(text.trimmed(), QDir::currentPath(), QUrl::AssumeLocalFile));
}

bool ShellWindow::fileSave()
{
    Lintra::ReadWritePart *part = activeReadWritePart();
    DocumentPane *pane = paneOf(part);
    if (!part || !pane || !part->isReadWrite() || !isSavable(pane))
        return false;
    if (part->url().isEmpty())
        return fileSaveAs();
    pane->saving = true;
    const bool ok = part->save();
    if (!ok && pane->saving) {
        // Failed without telling why.
        pane->saving = false;
        pane->saveFailed = true;
        reportError(pane, LocalizedString("lintra6", "Could not save %1.").subs(displayUrl(part->url())).toString());
    }
    checkIdle();
    return ok;
}

bool ShellWindow::fileSaveAs()
{
    Lintra::ReadWritePart *part = activeReadWritePart();
    DocumentPane *pane = paneOf(part);
    if (!part || !pane || !part->isReadWrite() || !isSavable(pane))
        return false;
    const QUrl target =
        QFileDialog::getSaveFileUrl(this, LocalizedString::translate("lintra6", "Save As"), part->url());
    if (target.isEmpty())
        return false;
    pane->saving = true;
    const bool ok = part->saveAs(target);
    if (!ok && pane->saving) {
        pane->saving = false;
        pane->saveFailed = true;
        reportError(pane, LocalizedString("lintra6", "Could not save %1.").subs(displayUrl(target)).toString());
    }
    pane->updateTitle();
    checkIdle();
    return ok;
}

void ShellWindow::fileClose()
{
    DocumentPane *pane = m_activePane;
    if (!pane || !closeDocumentOf(pane))
        return;
    removePane(pane);
}

void ShellWindow::goBack()
{
    goInHistory(true);
}

void ShellWindow::goForward()
{
    goInHistory(false);
}

void ShellWindow::goInHistory(bool back)
{
    DocumentPane *pane = m_activePane;
    if (!pane)
        return;
    const QList<HistoryEntry> &list = back ? pane->back : pane->forward;
    if (list.isEmpty())
        return;
    const HistoryEntry entry = list.last();
    Request request;
    request.url = entry.url;
    request.partId = entry.pluginId;
    request.pane = pane;
    request.history = back ? History::Back : History::Forward;
    request.state = entry.state;
    open(request);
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
    return true;
}

bool ShellWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return Lintra::MainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return Lintra::MainWindow::eventFilter(watched, event);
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

    drop->setDropAction(Qt::CopyAction);
    drop->accept();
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
