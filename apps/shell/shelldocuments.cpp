// Documents and their panes: finding the part for a document, loading it,
// what a failed load shows, the history of a pane.
#include "shellwindow.h"
#include "shellwindow_p.h"

#include "mimetypeprobe.h"

#include <Lintra/navigationextension.h>
#include <Lintra/partloader.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/job.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/protocolinfo.h>
#include <LintraHost/urifilter.h>
#include <LintraHost/urifilterdata.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStatusBar>

#include <utility>

using namespace ShellWindowHelpers;

namespace {

// What two addresses of one document have in common: the canonical path of a
// local file (symlinks and relative parts resolved); a remote URL without its
// password, fragment, default port and trailing slash.
QUrl documentIdentity(const QUrl &url)
{
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        // The canonical path is empty for a file that does not exist. The cleaned absolute path
        // then stands in, so /a/b/../c becomes /a/c.
        const QString canonical = info.canonicalFilePath();
        return QUrl::fromLocalFile(canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical);
    }
    // The user name and the query stay, so addresses that differ in them count as different
    // documents.
    QUrl identity = url.adjusted(QUrl::RemovePassword | QUrl::RemoveFragment | QUrl::NormalizePathSegments
                                 | QUrl::StripTrailingSlash);
    const QString scheme = identity.scheme();
    const bool secure = scheme == QLatin1String("https") || scheme == QLatin1String("webdavs");
    const bool web = secure || scheme == QLatin1String("http") || scheme == QLatin1String("webdav");
    if (web && identity.port() == (secure ? 443 : 80))
        identity.setPort(-1);
    if (identity.path().isEmpty())
        identity.setPath(QStringLiteral("/"));
    return identity;
}

} // namespace

void ShellWindow::openUrl(const QUrl &url, const Lintra::OpenUrlArguments &arguments)
{
    Request request;
    request.url = url;
    request.arguments = arguments;
    // A part chosen in the options applies to each document opened through here. Links followed
    // within a pane and steps in the history build their own requests.
    request.partId = m_options.partId;
    open(request);
}

void ShellWindow::openAddresses(const QStringList &texts)
{
    // Each document opened would become the active one on its way: every
    // pane restyled and every action updated again for each.
    {
        // While the flag is set, openWithType adds parts to the manager without activating them.
        // The rollback restores the old value at the end of this block, before a pane is activated
        // below.
        const QScopedValueRollback<bool> batch(m_openingBatch, true);
        for (const QString &text : texts)
            openAddress(text);
    }
    // The first document named is the one the user starts with.
    const QList<DocumentPane *> all = m_area->panes();
    if (!all.isEmpty())
        activatePane(all.first());
    updateActions();
}

void ShellWindow::openAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return;
    // A name in the current folder is a document before it is a web address.
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // The folder counts only for relative names; an absolute path in the text is taken as it is.
    const QFileInfo relative(QDir::current(), address);
    // An existing file "notes.txt" is opened at once. A text that starts with "~" or with a scheme
    // such as "http:" goes to the filters, and so does a name that no file here has.
    if (!address.startsWith(QLatin1Char('~')) && !schemePrefix.match(address).hasMatch() && relative.exists()) {
        openUrl(QUrl::fromLocalFile(relative.absoluteFilePath()));
        return;
    }

    // The filters of a pasted address: no web search, and no name lookup
    // for every mistyped file name.
    UriFilter *service = UriFilter::self();
    QStringList filters = service->pluginNames();
    filters.removeAll(QStringLiteral("websearchfilter"));
    filters.removeAll(QStringLiteral("hostnamefilter"));
    UriFilterData data(address);
    data.setCheckForExecutables(false);
    if (!service->filterUri(data, filters)) {
        // "user:password@..." without a scheme opens nothing here, and the
        // text may hold a password: it is not repeated as a file name.
        static const QRegularExpression credentials(QStringLiteral(":.*@"));
        // Needs a colon with an "@" somewhere after it: "me:word@host" is caught, "me@host" is not
        // and goes on as a file name.
        if (credentials.match(address).hasMatch()) {
            showError(LocalizedString::translate("lintra6", "The address is not valid."));
            return;
        }
        // The file was not found above, or the text was never tried as one. open() checks again
        // and shows the failure in a pane, with the full path that was tried.
        openUrl(QUrl::fromLocalFile(relative.absoluteFilePath()));
        return;
    }
    switch (data.uriType()) {
    case UriFilterData::Error:
        showError(data.errorMsg());
        break;
    case UriFilterData::Blocked:
        showError(LocalizedString::translate("lintra6", "Script addresses are not opened."));
        break;
    // All other kinds the filters can answer go to open(), which rejects an invalid or empty URL
    // itself.
    default:
        openUrl(data.uri());
        break;
    }
}

void ShellWindow::open(Request request)
{
    const QUrl &url = request.url;
    if (!url.isValid() || url.isEmpty()) {
        showError(LocalizedString("lintra6", "The address \"%1\" is not valid.").subs(url.toString(QUrl::RemovePassword)).toString());
        return;
    }
    // Two panes on one document would let the stale one's save undo the
    // other's; a link followed in a pane goes to the one showing it, too.
    if (!request.newPane && (!request.pane || request.history == History::Push)) {
        DocumentPane *showing = paneShowing(url);
        if (showing && showing != request.pane) {
            activatePane(showing);
            checkIdle();
            return;
        }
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

// Returns the first pane whose document has the same identity as the URL, or null. The lookup is
// const but still updates two caches: the identity kept in each pane and the pair for the URL
// asked for last.
DocumentPane *ShellWindow::paneShowing(const QUrl &url) const
{
    const QUrl identity = documentIdentity(url);
    // Stores the new pair and yields the one before it. When a.txt and then b.txt are opened, the
    // second call finds the new pane of a.txt without an identity and takes it from this pair.
    const std::pair<QUrl, QUrl> last = std::exchange(m_lastIdentity, {url, identity});
    const QList<DocumentPane *> all = m_area->panes();
    for (DocumentPane *pane : all) {
        const Lintra::ReadOnlyPart *part = pane->part();
        // A pane that shows a failure does not count, so opening its address again makes a new
        // attempt.
        if (!part || pane->hasFailure() || part->url().isEmpty())
            continue;
        // The cached identity holds for one URL. It is worked out again only after the part has
        // moved to another.
        if (pane->identitySource != part->url()) {
            pane->identitySource = part->url();
            // Mostly the document asked for last, whose identity was just
            // resolved: a system call for every folder above a local file.
            pane->identity = part->url() == last.first ? last.second : documentIdentity(part->url());
        }
        if (pane->identity == identity)
            return pane;
    }
    return nullptr;
}

PluginMetaData ShellWindow::partById(const QString &pluginId) const
{
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral(LINTRA_PLUGIN_NAMESPACE), [&pluginId](const PluginMetaData &data) { return data.pluginId() == pluginId; });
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
        // A new pane joins the window once its part is made: until its GUI
        // is merged, the part's status bar items then stay out of the
        // window's status bar, which lays itself out again for every item.
        DocumentPane *newPane = pane ? nullptr : new DocumentPane;
        QWidget *parentWidget = pane ? pane : newPane;
        const Lintra::PartLoader::PartResult<Lintra::ReadOnlyPart> created =
            Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(metaData, parentWidget, this);
        if (!created) {
            delete newPane;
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
        if (!pane) {
            pane = newPane;
            attachPane(pane);
        }
        connectPart(newPart, pane);
        pane->setPart(newPart);
        QWidget *focus = QApplication::focusWidget();
        const bool hadFocus = part && part->widget() && focus
            && (part->widget() == focus || part->widget()->isAncestorOf(focus));
        if (part) {
            m_manager->replacePart(part, newPart, true);
            retirePart(part);
        } else {
            // Documents opened together become active once, at the end.
            m_manager->addPart(newPart, !m_openingBatch);
        }
        part = newPart;
        // What the user opens gets the keyboard, as a document shown in
        // place of the one that had it does.
        if (!m_openingBatch && (hadFocus || pane == m_activePane))
            focusPane(pane);
    }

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
        checkIdle();
        return;
    }
    // A part that failed without saying so; a told failure is reported already.
    if (!opened && !pane->errorPending && !pane->hasFailure()
        && pane->loadState() != DocumentPane::LoadState::Loaded)
        reportError(pane, QString());
    if (!previous.url.isEmpty())
        recordHistory(pane, request.history, previous);
    pane->updateTitle();
    updateActions();
    checkIdle();
}

// Both lists keep the nearest step at the end. After A, B and C, back holds A and B. Going back
// from C leaves A in back and puts C in forward; going forward from B empties forward and makes
// back A and B again.
void ShellWindow::recordHistory(DocumentPane *pane, History history, const HistoryEntry &previous)
{
    switch (history) {
    case History::None:
        break;
    case History::Push:
        pane->back.append(previous);
        // Following a link starts a new branch, so the steps ahead no longer apply.
        pane->forward.clear();
        break;
    case History::Back:
        // goInHistory only reads the entry. It is taken off here, once the part has accepted the
        // URL, so a refused step loses nothing.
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
    // Used for a request that failed before it had a part: the pane exists only to show the
    // failure.
    auto *pane = new DocumentPane;
    attachPane(pane);
    return pane;
}

void ShellWindow::attachPane(DocumentPane *pane)
{
    connect(pane, &DocumentPane::retryRequested, this, &ShellWindow::retry);
    connect(pane, &DocumentPane::closeRequested, this, &ShellWindow::closePane);
    // Also when the document becomes modified or saved.
    connect(pane, &DocumentPane::titleChanged, this, [this](DocumentPane *changed) {
        // Only the active document owns the caption and the actions. The first test keeps a pane
        // without a part from matching when the manager has no active part either.
        if (changed->part() && changed->part() == m_manager->activePart()) {
            updateCaption();
            updateActions();
        }
    });
    m_area->addPane(pane);
}

void ShellWindow::failRequest(Request request, const QString &reason)
{
    DocumentPane *pane = request.pane;
    const bool showsDocument = pane && pane->part() && !pane->part()->url().isEmpty()
        && pane->loadState() == DocumentPane::LoadState::Loaded;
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
    showLoadFailure(pane, reason);
    checkIdle();
}

void ShellWindow::showLoadFailure(DocumentPane *pane, const QString &reason)
{
    // The requested URL is preferred, as the pane may still hold the part and URL of the document
    // before it.
    const QUrl url = m_loads.contains(pane) ? m_loads.value(pane).url : pane->url();
    pane->showFailure(url, reason);
    const QString text = LocalizedString("lintra6", "Could not open %1:\n%2").subs(displayUrl(url)).subs(reason).toString();
    Q_EMIT errorReported(text);
    qCWarning(SHELL_LOG).noquote() << text;
    // A failure in a background pane does not pull the user away from another active document.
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
    // A copy, because open() can store a new request under the same key and end the life of the
    // found one. It keeps the MIME type if one was settled, so that type is not looked up again.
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

// Callers close the document first; nothing is asked here. The part leaves the manager before it
// is retired, and the pane leaves the area before it is deleted.
void ShellWindow::removePane(DocumentPane *pane)
{
    if (Lintra::ReadOnlyPart *part = pane->part()) {
        m_manager->removePart(part);
        retirePart(part);
    }
    m_loads.remove(pane);
    m_area->removePane(pane);
    // Deletion waits for the event loop, since closePane is called from a signal of this very
    // pane.
    pane->deleteLater();
    if (m_activePane == pane)
        m_activePane = nullptr;
    // Needed only if the removed part was the active one or there was none. The last remaining
    // pane takes over: through the manager if it has a part, otherwise directly, as the manager
    // knows nothing of panes without one.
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

// The connections are cut first, so that a late signal from the old part cannot change a pane that
// already shows another one.
void ShellWindow::retirePart(Lintra::ReadOnlyPart *part)
{
    disconnect(part, nullptr, this, nullptr);
    if (Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(part))
        disconnect(navigation, nullptr, this, nullptr);
    // The widget lives on until the deferred deletion and would otherwise stay visible over its
    // successor.
    if (QWidget *widget = part->widget())
        widget->hide();
    // Not deleted at once: a link can lead to a different part, and this call then runs inside a
    // signal of the old part's own extension.
    part->deleteLater();
}

void ShellWindow::connectPart(Lintra::ReadOnlyPart *part, DocumentPane *pane)
{
    QPointer<DocumentPane> guard(pane);
    connect(part, &Lintra::ReadOnlyPart::started, this, [this, guard](Fetch::Job *job) {
        if (!guard || guard->saving)
            return;
        // A transfer that is no load: an upload of a save the part began itself.
        if (guard->part() && guard->part()->loadState() != Lintra::ReadOnlyPart::LoadState::Loading)
            guard->partSaving = true;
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
        guard->partSaving = false;
        if (guard->saving) {
            guard->saving = false;
            showStatusMessage(LocalizedString("lintra6", "Saved %1.").subs(guard->title()).toString(), 5000);
        }
        rememberDocument(guard->part());
        loadFinished(guard);
    });
    connect(part, &Lintra::ReadOnlyPart::canceled, this, [this, guard](const QString &errorText) {
        if (!guard)
            return;
        if (guard == m_copying) {
            // About the copy, not the document.
            if (m_copyError.isEmpty())
                m_copyError = errorText;
            return;
        }
        // A save the part began itself (closing, quitting) ends the same
        // way as one of the shell's: only a part whose load failed lost its document.
        const Lintra::ReadOnlyPart *part = guard->part();
        guard->partSaving = false;
        const DocumentPane::LoadState state = guard->loadState();
        const bool loadFailed =
            !guard->saving && (state == DocumentPane::LoadState::Failed || state == DocumentPane::LoadState::Loading);
        if (!loadFailed) {
            guard->saving = false;
            // The user called the save off; there is nothing to report.
            if (auto *editor = qobject_cast<const Lintra::ReadWritePart *>(part); editor && editor->isSaveDeclined()) {
                loadFinished(guard);
                return;
            }
            guard->saveFailed = true;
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
            showStatusMessage(text);
    });
    connect(navigation,
            qOverload<const QPoint &, const FileItemList &, const Lintra::OpenUrlArguments &,
                      Lintra::NavigationExtension::PopupFlags, const Lintra::NavigationExtension::ActionGroupMap &>(
                &Lintra::NavigationExtension::popupMenu),
            this,
            [this, guard](const QPoint &globalPos, const FileItemList &items, const Lintra::OpenUrlArguments &,
                          Lintra::NavigationExtension::PopupFlags,
                          const Lintra::NavigationExtension::ActionGroupMap &partActions) {
                if (guard)
                    showItemMenu(guard, globalPos, items, partActions);
            });
}

void ShellWindow::reportError(DocumentPane *pane, const QString &text)
{
    // A part may report a failure twice (its own reason, then the library's
    // empty one); the user sees one message, with the reason.
    if (pane->pendingError.isEmpty())
        pane->pendingError = text;
    // A message is already on its way. This report has added its text above if there was none so
    // far, and needs no second timer.
    if (pane->errorPending)
        return;
    pane->errorPending = true;
    // A delay of zero runs the flush from the event loop, after the current call and any second
    // report within it. With the pane as context, the timer is dropped if the pane goes first.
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
    if (pane->loadState() == DocumentPane::LoadState::Failed && !saveFailed) {
        QString text = reason;
        if (cancelled) {
            text = LocalizedString("lintra6", "Stopped loading %1.").subs(pane->title()).toString();
            showStatusMessage(text, 5000);
        } else if (text.isEmpty()) {
            text = LocalizedString("lintra6", "The document could not be read.").toString();
        }
        showLoadFailure(pane, text);
    } else if (cancelled) {
        showStatusMessage(LocalizedString("lintra6", "Stopped loading %1.").subs(pane->title()).toString(),
                                 5000);
    } else if (!reason.isEmpty()) {
        showError(reason);
    } else if (saveFailed) {
        // Only the user's answer to a question stopped the save.
        showStatusMessage(LocalizedString("lintra6", "%1 was not saved.").subs(pane->title()).toString(), 5000);
    } else {
        const QUrl url = pane->part() ? pane->part()->url() : QUrl();
        showError(LocalizedString("lintra6", "The document %1 could not be opened or saved.")
                      .subs(displayUrl(url))
                      .toString());
    }
    checkIdle();
}

void ShellWindow::loadFinished(DocumentPane *pane)
{
    // Shared by the completed and canceled handlers, which set the state before they call this.
    pane->updateTitle();
    if (pane->part() == m_manager->activePart())
        updateActions();
    checkIdle();
}

void ShellWindow::checkIdle()
{
    // Can signal more than once for the same quiet period, since each finished step calls it.
    // Receivers must cope with repeats.
    if (!isBusy())
        Q_EMIT idle();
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
    // A reference is enough for the test, but the entry below is copied: opening it makes
    // recordHistory change this same list.
    const QList<HistoryEntry> &list = back ? pane->back : pane->forward;
    if (list.isEmpty())
        return;
    const HistoryEntry entry = list.last();
    Request request;
    request.url = entry.url;
    // Asks for the part that showed the document then, even if the MIME type would now lead to
    // another one.
    request.partId = entry.pluginId;
    request.pane = pane;
    request.history = back ? History::Back : History::Forward;
    // Lets the part restore how the document was left. An empty state makes openWithType load the
    // URL in the normal way.
    request.state = entry.state;
    open(request);
}
