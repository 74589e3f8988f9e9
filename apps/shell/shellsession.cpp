// The session: the documents, panes and tabs of the last run, which come
// back at the next start when the user has not turned that off.
#include "shellwindow.h"
#include "shellwindow_p.h"

#include <Lintra/partmanager.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>

namespace {

ConfigGroup sessionGroup()
{
    return ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Session"));
}

} // namespace

bool ShellWindow::isSessionRestoreEnabled()
{
    // A missing entry counts as on, so sessions come back until the user turns this off.
    return sessionGroup().readEntry(QStringLiteral("Restore"), true);
}

ShellWindow::Session ShellWindow::lastSession()
{
    const ConfigGroup group = sessionGroup();
    Session session;
    const QStringList documents = group.readEntry(QStringLiteral("Documents"), QStringList());
    for (const QString &document : documents) {
        const QUrl url(document);
        if (url.isValid() && !url.isEmpty())
            session.urls.append(url);
    }
    // Not checked against the number of documents here; restoreSession() brings it into range.
    session.active = group.readEntry(QStringLiteral("Active"), 0);
    session.tabs = group.readEntry(QStringLiteral("Tabs"), false);
    return session;
}

ShellWindow::Session ShellWindow::session() const
{
    Session session;
    session.tabs = m_area->mode() == PaneArea::Tabs;
    const QList<DocumentPane *> all = m_area->panes();
    for (DocumentPane *pane : all) {
        // A new document without a name has nothing to come back as.
        const QUrl url = pane->url();
        if (url.isEmpty())
            continue;
        // Counts the URLs gathered so far, not the panes, so it must come before the append. With
        // panes A, unnamed, B and B active, urls holds only A at this point and active becomes 1.
        // If the unnamed pane is the active one, active stays 0.
        if (pane == m_activePane)
            session.active = int(session.urls.size());
        // No password is written to the settings.
        session.urls.append(url.adjusted(QUrl::RemovePassword));
    }
    return session;
}

// Writes the keys that lastSession() reads. queryClose() calls this after every modified document
// has agreed to close.
void ShellWindow::saveSession() const
{
    const Session current = session();
    QStringList documents;
    for (const QUrl &url : current.urls)
        documents.append(url.toString());
    ConfigGroup group = sessionGroup();
    group.writeEntry(QStringLiteral("Documents"), documents);
    group.writeEntry(QStringLiteral("Active"), current.active);
    group.writeEntry(QStringLiteral("Tabs"), current.tabs);
    group.sync();
}

void ShellWindow::restoreSession(const Session &session)
{
    {
        // The flag gets its former value back at the end of this block, before a pane is activated
        // below.
        const QScopedValueRollback<bool> batch(m_openingBatch, true);
        for (const QUrl &url : session.urls)
            openUrl(url);
    }
    const QList<DocumentPane *> all = m_area->panes();
    // The empty check comes first because qBound() needs an upper limit of at least 0. With three
    // panes, a stored 4 becomes 2 and a negative value becomes 0.
    if (!all.isEmpty())
        activatePane(all.value(qBound(0, session.active, int(all.size()) - 1)));
    updateActions();
}

void ShellWindow::setupSessionActions()
{
    auto *restore = new QAction(LocalizedString::translate("lintra6", "&Reopen Documents at Start"), this);
    restore->setCheckable(true);
    restore->setChecked(isSessionRestoreEnabled());
    actionCollection()->addAction(QStringLiteral("options_restore_session"), restore);
    // triggered comes from the user's choice and not from setChecked(), so showing the stored
    // value never writes it back. The choice is saved at once rather than when the window closes.
    connect(restore, &QAction::triggered, this, [](bool on) {
        ConfigGroup group = sessionGroup();
        group.writeEntry(QStringLiteral("Restore"), on);
        group.sync();
    });
}
