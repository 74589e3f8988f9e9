// What the user is asked and told: the file dialogs of Open, Open Location
// and Save As, saving, closing, and error messages.
#include "shellwindow.h"
#include "shellwindow_p.h"
#include "handbook.h"

#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QStatusBar>

using namespace ShellWindowHelpers;

// Reports an error to the user. The signal goes out in either case, before anything is shown; with
// quietErrors the text goes to the log and the status bar, and no message box is opened.
void ShellWindow::showError(const QString &text)
{
    Q_EMIT errorReported(text);
    if (m_options.quietErrors) {
        qCWarning(SHELL_LOG).noquote() << text;
        showStatusMessage(text);
        return;
    }
    MessageBox::error(this, text);
}

void ShellWindow::fileOpen()
{
    // Stays empty unless the active document is a local file, and the dialog then picks the folder
    // itself. Otherwise it starts in that document's folder.
    QString start;
    if (m_activePane && m_activePane->part() && m_activePane->part()->url().isLocalFile())
        start = QFileInfo(m_activePane->part()->url().toLocalFile()).absolutePath();
    const QList<QUrl> urls =
        QFileDialog::getOpenFileUrls(this, LocalizedString::translate("lintra6", "Open"), QUrl::fromLocalFile(start));
    // A cancelled dialog returns an empty list, so nothing is opened.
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
    openAddress(text);
}

// Saves the active document and returns false if that cannot be done or fails. A document without
// a URL has nowhere to go yet and is passed to fileSaveAs().
bool ShellWindow::fileSave()
{
    Lintra::ReadWritePart *part = activeReadWritePart();
    DocumentPane *pane = paneOf(part);
    if (!part || !pane || !part->isReadWrite() || !isSavable(pane))
        return false;
    if (part->url().isEmpty())
        return fileSaveAs();
    // Set before save() so that a failure reported during the call can clear it. If it is still
    // set when save() returns false, no reason was given, and the general message below is used.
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
    // Works as in fileSave(), but a failure names the chosen target, not the document's present
    // URL.
    pane->saving = true;
    const bool ok = part->saveAs(target);
    if (!ok && pane->saving) {
        pane->saving = false;
        pane->saveFailed = true;
        reportError(pane, LocalizedString("lintra6", "Could not save %1.").subs(displayUrl(target)).toString());
    }
    // Saving under another name can change what the title has to show.
    pane->updateTitle();
    checkIdle();
    return ok;
}

void ShellWindow::fileClose()
{
    DocumentPane *pane = m_activePane;
    // The pane stays when closeDocumentOf() returns false.
    if (!pane || !closeDocumentOf(pane))
        return;
    removePane(pane);
}

void ShellWindow::showHandbook()
{
    const QString path = locateHandbook(QCoreApplication::applicationDirPath());
    if (path.isEmpty()) {
        showError(LocalizedString::translate("lintra6", "No handbook is installed for Lintra Shell."));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const QList<DocumentPane *> all = panes();
    for (DocumentPane *pane : all) {
        // Compared without the fragment, so a pane that has moved to a heading within the handbook
        // still counts as showing it. A pane whose loading failed is passed over, and the handbook
        // is opened afresh.
        if (pane->url().adjusted(QUrl::RemoveFragment) == url && !pane->hasFailure()) {
            activatePane(pane);
            return;
        }
    }
    Lintra::OpenUrlArguments arguments;
    arguments.setMimeType(QStringLiteral("text/markdown"));
    openUrl(url, arguments);
    // Takes the last pane in the list to be the one the handbook was opened in.
    if (!panes().isEmpty())
        activatePane(panes().last());
}
