/*
 * Offers the recovery copies that orphaned() returns in a single question, then hands each one to
 * recoverDocument() or discard() as the user answered. recoverDocument() puts the kept edits into
 * a fitting pane that shows the document already, else into a new pane with the part named by the
 * copy. Both calls report success as a bool. After a failure, offerRecovery() looks whether the
 * copy's file still exists to tell a copy taken by another program from one that failed.
 */
#include "shellwindow.h"
#include "shellwindow_p.h"

#include <Lintra/partloader.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <Lintra/recoverycopy.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

bool ShellWindow::recoverDocument(const Lintra::RecoveryCopy &copy)
{
    // The document opened from the command line as well: its pane shows the
    // edits, rather than a second pane on the same file.
    if (!copy.url().isEmpty()) {
        if (DocumentPane *showing = paneShowing(copy.url())) {
            auto *existing = qobject_cast<Lintra::ReadWritePart *>(showing->part());
            // The open pane is used only if it has no edits of its own to lose and its part has
            // the plugin id stored in the copy. Otherwise the code below opens a second pane on
            // the same URL.
            if (existing && !existing->isModified() && existing->metaData().pluginId() == copy.partId()) {
                if (!copy.recover(existing))
                    return false;
                showing->updateTitle();
                activatePane(showing);
                return true;
            }
        }
    }
    const PluginMetaData metaData = partById(copy.partId());
    if (!metaData.isValid())
        return false;
    auto *pane = new DocumentPane;
    const Lintra::PartLoader::PartResult<Lintra::ReadWritePart> created =
        Lintra::PartLoader::instantiatePart<Lintra::ReadWritePart>(metaData, pane, this);
    // The pane is not in the window yet, so a plain delete is enough here. Once addPartPane() has
    // run, a failure has to go through closePane() instead.
    if (!created) {
        delete pane;
        return false;
    }
    Lintra::ReadWritePart *part = created.part;
    addPartPane(part, pane);
    if (!copy.recover(part)) {
        closePane(pane);
        return false;
    }
    activatePane(pane);
    return true;
}

void ShellWindow::offerRecovery()
{
    const QList<Lintra::RecoveryCopy> copies = Lintra::RecoveryCopy::orphaned();
    if (copies.isEmpty())
        return;
    QStringList names;
    // Shared by the question and both result messages, so a document has the same name in each.
    const auto nameOf = [](const Lintra::RecoveryCopy &copy) {
        return copy.url().isEmpty() ? LocalizedString::translate("lintra6", "Untitled")
                                    : copy.url().toDisplayString(QUrl::PreferLocalFile);
    };
    for (const Lintra::RecoveryCopy &copy : copies)
        names.append(nameOf(copy));
    const QString text =
        LocalizedString("lintra6", "Unsaved changes to these documents were kept when Lintra Shell last ended "
                                   "unexpectedly:\n\n%1\n\nDo you want to recover them, discard them, or decide later?")
            .subs(names.join(QLatin1Char('\n')))
            .toString();
    const MessageBox::ButtonCode answer = MessageBox::warningTwoActionsCancel(
        this, text, LocalizedString::translate("lintra6", "Recover Documents"),
        GuiItem(LocalizedString::translate("lintra6", "Recover"), QStringLiteral("document-revert")),
        GuiItem(LocalizedString::translate("lintra6", "Discard"), QStringLiteral("edit-delete")),
        GuiItem(LocalizedString::translate("lintra6", "Later")));
    // Later leaves every copy untouched.
    if (answer == MessageBox::Cancel)
        return;
    QStringList failed;
    QStringList taken;
    for (const Lintra::RecoveryCopy &copy : copies) {
        // Cancel has returned above, so an answer other than PrimaryAction means Discard. A
        // failure does not end the loop: the remaining copies still get their turn.
        const bool done = answer == MessageBox::PrimaryAction ? recoverDocument(copy) : copy.discard();
        // Another program starting at the same time recovered it while the question was shown.
        if (!done && !QFileInfo::exists(copy.filePath()))
            taken.append(nameOf(copy));
        else if (!done)
            failed.append(nameOf(copy));
    }
    if (!taken.isEmpty())
        showStatusMessage(LocalizedString("lintra6", "Recovered by another program meanwhile: %1")
                              .subs(taken.join(QStringLiteral(", ")))
                              .toString(),
                          10000);
    // A copy that could not be recovered stays, to be offered again.
    if (!failed.isEmpty())
        showError(LocalizedString("lintra6", "These documents could not be recovered and are offered again at the next start:\n%1")
                      .subs(failed.join(QLatin1Char('\n')))
                      .toString());
}
