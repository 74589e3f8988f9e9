// The File menu as in desktop editors: New, Reload, when Save applies, the
// modified marker in the window title, and keys that every platform has.
#include "shellwindow.h"
#include "shellwindow_p.h"

#include <Lintra/partloader.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/guiitem.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QIcon>

using namespace ShellWindowHelpers;

namespace {

// The platform's keys of an action and, where the platform theme has other
// ones or none (Save As and Quit have none under the generic themes), the
// key that users of every desktop know.
struct StandardShortcut
{
    const char *action;
    QKeySequence::StandardKey key;
    QKeySequence fallback;
};

const StandardShortcut standardShortcuts[] = {
    {"file_new", QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)},
    {"file_open", QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
    {"file_save", QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
    {"file_save_as", QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
    {"file_reload", QKeySequence::Refresh, QKeySequence(Qt::Key_F5)},
    {"file_close", QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)},
    {"file_quit", QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    {"edit_cut", QKeySequence::Cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
    {"edit_copy", QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
    {"edit_paste", QKeySequence::Paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
    {"go_back", QKeySequence::Back, QKeySequence(Qt::ALT | Qt::Key_Left)},
    {"go_forward", QKeySequence::Forward, QKeySequence(Qt::ALT | Qt::Key_Right)},
};

// An unmodified document holds what was loaded: saving it again would only
// rewrite it, or upload it once more over what the server may hold by now.
// A document without a file, or whose file is gone, has nothing on disk.
bool isSaveNeeded(const Lintra::ReadWritePart *part)
{
    const QUrl url = part->url();
    return part->isModified() || url.isEmpty() || (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()));
}

} // namespace

void ShellWindow::setupFileActions()
{
    ActionCollection *actions = actionCollection();
    auto *newDocument = new QAction(LocalizedString::translate("lintra6", "&New"), this);
    newDocument->setIcon(QIcon::fromTheme(QStringLiteral("document-new")));
    connect(actions->addAction(QStringLiteral("file_new"), newDocument), &QAction::triggered, this,
            &ShellWindow::fileNew);
    auto *reload = new QAction(LocalizedString::translate("lintra6", "R&eload"), this);
    reload->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    connect(actions->addAction(QStringLiteral("file_reload"), reload), &QAction::triggered, this,
            &ShellWindow::fileReload);

    for (const StandardShortcut &standard : standardShortcuts) {
        QAction *action = actions->action(QLatin1String(standard.action));
        if (!action)
            continue;
        QList<QKeySequence> keys = QKeySequence::keyBindings(standard.key);
        // Some themes go back on Backspace, as browsers do; in the shell it
        // belongs to the parts (an editor's text, a viewer's previous image).
        keys.removeIf([](const QKeySequence &key) {
            return key.count() == 1 && key[0].key() == Qt::Key_Backspace;
        });
        // Shift+Delete (Cut on some themes) deletes for good in a folder;
        // a text editor cuts with it by itself.
        if (qstrcmp(standard.action, "edit_cut") == 0)
            keys.removeAll(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        if (!keys.contains(standard.fallback))
            keys.append(standard.fallback);
        action->setShortcuts(keys);
    }
}

void ShellWindow::updateFileActions()
{
    ActionCollection *actions = actionCollection();
    QAction *save = actions->action(QStringLiteral("file_save"));
    const Lintra::ReadWritePart *editor = activeReadWritePart();
    if (save->isEnabled() && editor && !isSaveNeeded(editor))
        save->setEnabled(false);

    DocumentPane *pane = m_activePane;
    const Lintra::ReadOnlyPart *part = pane ? pane->part() : nullptr;
    // A pane that failed to load retries its load.
    const bool reloadable = pane && (pane->hasFailure() ? m_loads.contains(pane) : part && !part->url().isEmpty());
    actions->action(QStringLiteral("file_reload"))->setEnabled(reloadable);
}

void ShellWindow::setCaption(const QString &caption)
{
    m_caption = caption;
    updateCaption();
}

void ShellWindow::updateCaption()
{
    // The caption comes as the active part is merged, before the active
    // pane is known to the window.
    const DocumentPane *pane = paneOf(m_manager->activePart());
    QString text = m_caption;
    if (text.isEmpty() && pane)
        text = pane->title();
    Lintra::MainWindow::setCaption(text, pane && pane->isModified());
}

DocumentPane *ShellWindow::addPartPane(Lintra::ReadOnlyPart *part, DocumentPane *pane)
{
    attachPane(pane);
    connectPart(part, pane);
    pane->setPart(part);
    m_manager->addPart(part, true);
    focusPane(pane);
    return pane;
}

void ShellWindow::fileNew()
{
    // The best editor of plain text; viewers of it do not count.
    QString reason;
    const QList<PluginMetaData> parts = Lintra::PartLoader::partsForMimeType(QStringLiteral("text/plain"));
    for (const PluginMetaData &metaData : parts) {
        // Made inside its pane, outside the window until its GUI is merged,
        // as an opened document's part is.
        auto *pane = new DocumentPane;
        const Lintra::PartLoader::PartResult<Lintra::ReadWritePart> created =
            Lintra::PartLoader::instantiatePart<Lintra::ReadWritePart>(metaData, pane, this);
        if (!created) {
            delete pane;
            if (reason.isEmpty())
                reason = created.errorText;
            continue;
        }
        Lintra::OpenUrlArguments arguments;
        arguments.setMimeType(QStringLiteral("text/plain"));
        created.part->setArguments(arguments);
        addPartPane(created.part, pane);
        activatePane(pane);
        updateActions();
        return;
    }
    if (reason.isEmpty())
        reason = LocalizedString::translate("lintra6", "No installed part edits text documents.");
    showError(LocalizedString("lintra6", "Could not create a new document:\n%1").subs(reason).toString());
}

void ShellWindow::fileReload()
{
    QPointer<DocumentPane> pane = m_activePane;
    if (!pane)
        return;
    if (pane->hasFailure()) {
        retry(pane);
        return;
    }
    QPointer<Lintra::ReadOnlyPart> part = pane->part();
    if (!part || part->url().isEmpty() || pane->saving)
        return;
    const QUrl url = part->url();
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        // Reading it would only lose what is shown.
        showError(LocalizedString("lintra6", "The file %1 does not exist.").subs(displayUrl(url)).toString());
        return;
    }
    auto *editor = qobject_cast<Lintra::ReadWritePart *>(part.data());
    if (editor && editor->isReadWrite() && editor->isModified()) {
        const QString text =
            LocalizedString("lintra6", "The document \"%1\" has been modified.\nReloading it loses your changes.")
                .subs(pane->title())
                .toString();
        const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
            this, text, LocalizedString::translate("lintra6", "Reload Document"),
            GuiItem(LocalizedString::translate("lintra6", "Reload"), QStringLiteral("view-refresh")),
            StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
        // The document may have gone while the question was shown.
        if (answer != MessageBox::PrimaryAction || !pane || !part || pane->part() != part)
            return;
        // Answered already: the part must not ask to save.
        editor->setModified(false);
    }
    Request request;
    request.url = url;
    request.arguments = part->arguments();
    request.partId = part->metaData().pluginId();
    request.pane = pane;
    open(request);
}
