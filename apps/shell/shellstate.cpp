// What the shell keeps for the user beyond the documents themselves: the
// recent documents shared with the desktop, and copies of documents.
#include "shellwindow.h"
#include "shellwindow_p.h"
#include "recentdocuments.h"

#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>

using namespace ShellWindowHelpers;

// Runs in the constructor before createGUI, so that the actions exist when the GUI is built and
// when updateStateActions looks them up without a null check.
void ShellWindow::setupStateActions()
{
    ActionCollection *actions = actionCollection();
    m_recent = new RecentDocuments(QCoreApplication::applicationName(), this);

    auto *recent = new QAction(LocalizedString::translate("lintra6", "Open &Recent"), this);
    recent->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    actions->addAction(QStringLiteral("file_open_recent"), recent);
    m_recentMenu = new QMenu(this);
    m_recentMenu->setObjectName(QStringLiteral("openRecentMenu"));
    recent->setMenu(m_recentMenu);
    // The menu is filled each time it opens, so it need not follow changes to the list in between.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &ShellWindow::updateRecentMenu);

    auto *copy = new QAction(LocalizedString::translate("lintra6", "Save a Cop&y…"), this);
    copy->setIcon(QIcon::fromTheme(QStringLiteral("document-save-as")));
    actions->addAction(QStringLiteral("file_save_copy"), copy);
    connect(copy, &QAction::triggered, this, &ShellWindow::fileSaveCopy);
}

void ShellWindow::updateRecentMenu()
{
    m_recentMenu->clear();
    const QList<XbelBookmark> documents = m_recent->documents(10);
    for (const XbelBookmark &document : documents) {
        QString text = displayUrl(document.url);
        // A single ampersand in a menu text marks the shortcut letter: "a&b.txt" would appear as
        // "ab.txt". Doubled, it is shown as typed.
        QAction *action = m_recentMenu->addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setToolTip(document.mimeType);
        // The lambda keeps its own copy of the URL, because the list it comes from is gone when
        // the user picks an entry.
        const QUrl url = document.url;
        connect(action, &QAction::triggered, this, [this, url] { openUrl(url); });
    }
    if (documents.isEmpty())
        m_recentMenu->addAction(LocalizedString::translate("lintra6", "No Recent Documents"))->setEnabled(false);
    m_recentMenu->addSeparator();
    QAction *clear = m_recentMenu->addAction(LocalizedString::translate("lintra6", "&Clear List"));
    clear->setObjectName(QStringLiteral("clearRecent"));
    connect(clear, &QAction::triggered, this, [this] {
        if (!m_recent->clear())
            showError(LocalizedString::translate("lintra6", "The list of recent documents could not be cleared."));
    });
}

void ShellWindow::rememberDocument(const Lintra::ReadOnlyPart *part)
{
    if (!m_options.recordRecent || !part || part->url().isEmpty())
        return;
    // Folders looked into are no documents used.
    const QUrl url = part->url();
    // The type recorded in the part's arguments also reveals a remote folder; the look at the disk
    // catches a local one opened without that type.
    if (part->arguments().mimeType() == QLatin1String("inode/directory")
        || (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()))
        return;
    m_recent->add(part->url(), part->arguments().mimeType());
}

// Keeps the conditions in step with fileSaveCopy, which tests the pane again before it asks for a
// name.
void ShellWindow::updateStateActions()
{
    const DocumentPane *pane = m_activePane;
    const Lintra::ReadOnlyPart *part = pane ? pane->part() : nullptr;
    bool canCopy = part && isSavable(pane) && !pane->saving;
    // A read-write part can write its content itself. Any other part can only have its local file
    // copied, so that file must exist.
    if (canCopy && !qobject_cast<const Lintra::ReadWritePart *>(part))
        canCopy = QFileInfo(part->localFilePath()).isFile();
    actionCollection()->action(QStringLiteral("file_save_copy"))->setEnabled(canCopy);
}

void ShellWindow::fileSaveCopy()
{
    DocumentPane *pane = m_activePane;
    Lintra::ReadOnlyPart *part = pane ? pane->part() : nullptr;
    if (!part || !isSavable(pane) || pane->saving)
        return;
    // A URL without a file name falls back to the name of the part's local file.
    QString name = part->url().fileName();
    if (name.isEmpty())
        name = QFileInfo(part->localFilePath()).fileName();
    // A local /tmp/a.txt makes the dialog start at /tmp/a.txt itself; the user has to change the
    // name or folder, since saveCopy refuses the document's own file. Documents from elsewhere
    // start in the user's documents folder.
    const QString folder = part->url().isLocalFile()
        ? QFileInfo(part->url().toLocalFile()).absolutePath()
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(this, LocalizedString::translate("lintra6", "Save a Copy"),
                                                      QDir(folder).filePath(name));
    // An empty path means the dialog was cancelled. If saveCopy fails it has already shown the
    // reason, so nothing more is said here.
    if (path.isEmpty() || !saveCopy(pane, path))
        return;
    showStatusMessage(LocalizedString("lintra6", "Saved a copy as %1.").subs(path).toString(), 5000);
}

// Writes the copy in one of two ways: the part writes its current content, or the bytes of its
// local file are copied unchanged. The caller must pass a pane that has a part. Each failure is
// shown to the user here before false is returned.
bool ShellWindow::saveCopy(DocumentPane *pane, const QString &path)
{
    Lintra::ReadOnlyPart *part = pane->part();
    const QString source = part->localFilePath();
    auto fail = [&](const QString &reason) {
        showError(LocalizedString("lintra6", "Could not save a copy of %1 as %2: %3")
                      .subs(displayUrl(part->url()))
                      .subs(path)
                      .subs(reason)
                      .toString());
        return false;
    };
    // Canonical paths follow symbolic links, so a link to the document counts as the document.
    // They are empty for files that do not exist; without the test for the target's existence, a
    // missing source and a new target would compare equal.
    const QFileInfo target(path);
    if (!source.isEmpty() && target.exists() && target.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return fail(LocalizedString::translate("lintra6", "that is the document's own file; Save writes it."));

    auto *writable = qobject_cast<Lintra::ReadWritePart *>(part);
    // The part has to write when its content differs from the file or when there is no file to
    // copy, as with a new document. An unmodified document takes the byte copy below.
    if (writable && (writable->isModified() || !QFileInfo(source).isFile())) {
        // The text as it is now, written by the part; the document stays as it was.
        m_copying = pane;
        // Emptied first, so that a message found after saveCopyTo belongs to this copy and not to
        // an earlier one. m_copying names the pane only while that call runs.
        m_copyError.clear();
        const bool written = writable->saveCopyTo(path);
        m_copying = nullptr;
        if (written)
            return true;
        // The part's reason names the copy already.
        if (m_copyError.isEmpty())
            return fail(LocalizedString::translate("lintra6", "the part could not write it."));
        showError(m_copyError);
        return false;
    }

    // The bytes as they were loaded (for a remote document, as downloaded).
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    SafeSaveFile out(path);
    if (!out.open())
        return fail(out.errorString());
    QByteArray chunk;
    // Copies in pieces of up to 1 MiB (1 << 20 bytes), so a large file is not held in memory
    // whole. An empty source skips the loop and is committed as an empty copy.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (!out.write(chunk))
            return fail(out.errorString());
    }
    // read returns an empty array both at the end of the file and on an error; only this test
    // tells a complete copy from a broken one, which must not be committed.
    if (in.error() != QFileDevice::NoError) {
        out.cancel();
        return fail(in.errorString());
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

// Reads back what saveMainWindowSettings writes: one entry for each number of panes. "Pane Sizes
// 3" with 200,300,100 becomes the sizes used for 3 panes.
void ShellWindow::applyMainWindowSettings(const ConfigGroup &config)
{
    Lintra::MainWindow::applyMainWindowSettings(config);
    QMap<int, QList<int>> sizes;
    const QStringList keys = config.keyList();
    const QLatin1String prefix("Pane Sizes ");
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        bool ok = false;
        const int count = key.mid(prefix.size()).toInt(&ok);
        QList<int> values;
        const QStringList list = config.readEntry(key, QStringList());
        // Once a value is not a number, ok stays false and the rest are read as 0. With 200,x,100
        // the list becomes 200,0,0 and the whole entry is dropped below.
        for (const QString &value : list)
            values.append(ok ? value.toInt(&ok) : 0);
        // A single pane has no space to divide, so counts below 2 are ignored.
        if (ok && count > 1)
            sizes.insert(count, values);
    }
    m_area->setPaneSizes(sizes);
}

void ShellWindow::saveMainWindowSettings(ConfigGroup &config)
{
    Lintra::MainWindow::saveMainWindowSettings(config);
    const QMap<int, QList<int>> sizes = m_area->paneSizes();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        QStringList values;
        for (int size : it.value())
            values.append(QString::number(size));
        config.writeEntry(QStringLiteral("Pane Sizes %1").arg(it.key()), values);
    }
}
