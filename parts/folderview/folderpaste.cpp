/*
 * Puts files on the clipboard, reads them back, and carries out a paste as a queue of steps. The
 * constructor turns the sources into steps, and next() takes them from the front until a transfer
 * job is running; jobDone() then calls next() again, so one job runs at a time. A folder being
 * copied gives way to steps for its contents, while a moved folder goes to a single job. Failures
 * gather in m_errors and leave with finished(), after which the object deletes itself.
 */
#include "folderpaste.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/guiitem.h>
#include <LintraHost/job.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace {

const char gnomeFormat[] = "x-special/gnome-copied-files";

// "name (2).txt", "name (3).txt"…: the first that is free in folder.
QString freeName(const QString &folder, const QString &name)
{
    const QFileInfo info(name);
    // A name such as ".profile" has an empty base, so the whole name is numbered and no suffix
    // follows: ".profile (2)".
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
        ? QString()
        : QStringLiteral(".") + info.completeSuffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(QDir(folder).filePath(candidate)))
            return candidate;
    }
}

} // namespace

QMimeData *FolderClipboard::mimeData(const QList<QUrl> &urls, bool cut)
{
    // The object has no parent, so it belongs to the caller until it is handed on.
    auto *data = new QMimeData;
    data->setUrls(urls);
    QStringList paths;
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QUrl &url : urls) {
        paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
        // The line break goes before each URL, so the data starts with the bare word and has no
        // empty line at its end.
        gnome += '\n' + url.toEncoded();
    }
    data->setText(paths.join(QLatin1Char('\n')));
    data->setData(QLatin1String(gnomeFormat), gnome);
    return data;
}

FolderClipboard::Content FolderClipboard::content(const QMimeData *data)
{
    Content content;
    if (!data)
        return content;
    // This format is tried first because it alone tells a cut from a copy. When its first line is
    // neither word, the plain URL list is used and cut stays false.
    if (data->hasFormat(QLatin1String(gnomeFormat))) {
        const QList<QByteArray> lines = data->data(QLatin1String(gnomeFormat)).split('\n');
        if (!lines.isEmpty() && (lines.first().trimmed() == "cut" || lines.first().trimmed() == "copy")) {
            content.cut = lines.first().trimmed() == "cut";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QUrl url = QUrl::fromEncoded(lines.at(i).trimmed());
                if (url.isValid() && !url.isEmpty())
                    content.urls.append(url);
            }
            return content;
        }
    }
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls) {
            if (url.isValid() && !url.isEmpty())
                content.urls.append(url);
        }
    }
    return content;
}

FolderPaste::FolderPaste(const QList<QUrl> &sources, const QString &folder, bool move, QWidget *dialogParent)
    : m_folder(folder)
    , m_move(move)
    , m_dialogParent(dialogParent)
{
    for (const QUrl &source : sources) {
        // Without its trailing slash "/a/docs/" gives "docs". A source with no name left, such as
        // the root folder, is dropped.
        const QString name = source.adjusted(QUrl::StripTrailingSlash).fileName();
        if (name.isEmpty())
            continue;
        m_steps.append({source, QDir(folder).filePath(name), false});
    }
}

void FolderPaste::start()
{
    // Begun from the event loop, so finished() cannot come before start() has returned, even when
    // there is nothing to do.
    QTimer::singleShot(0, this, &FolderPaste::next);
}

bool FolderPaste::confirmReplace(Step &step)
{
    const QFileInfo target(step.target);
    // exists() follows links, so a link whose target is gone counts as taken only through the
    // second test.
    if (step.decided || (!target.exists() && !target.isSymLink()))
        return true;
    const QFileInfo source(step.source.toLocalFile());
    // Canonical paths show that both are the same entry even when the paths are spelled
    // differently. A move onto itself ends here without an error.
    if (step.source.isLocalFile() && source.exists() && source.canonicalFilePath() == target.canonicalFilePath()) {
        // A copy into its own folder: beside it, under a free name.
        if (m_move)
            return false;
        step.target = QDir(m_folder).filePath(freeName(m_folder, target.fileName()));
        return true;
    }
    if (target.isDir() && !target.isSymLink()) {
        m_errors.append(LocalizedString("lintra6", "%1 is there already as a folder; it was not replaced.")
                            .subs(step.target)
                            .toString());
        return false;
    }
    const MessageBox::ButtonCode answer = MessageBox::warningTwoActionsCancel(
        m_dialogParent, LocalizedString("lintra6", "%1 exists already. Replace it?").subs(step.target).toString(),
        LocalizedString::translate("lintra6", "File Exists"),
        GuiItem(LocalizedString::translate("lintra6", "&Replace")), GuiItem(LocalizedString::translate("lintra6", "&Skip")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (answer == MessageBox::Cancel) {
        // The loop in next() stops on this flag: the steps still waiting are dropped, but
        // finished() is emitted with the errors so far.
        m_cancelled = true;
        return false;
    }
    if (answer == MessageBox::SecondaryAction)
        return false;
    // Makes next() pass Overwrite to the job for this one entry.
    step.decided = true;
    return true;
}

void FolderPaste::expandFolder(const Step &step)
{
    // The folder first, then what it holds, each of them a step of its own.
    if (!QDir().mkpath(step.target)) {
        m_errors.append(LocalizedString("lintra6", "Could not create the folder %1.").subs(step.target).toString());
        return;
    }
    const QDir source(step.source.toLocalFile());
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QList<Step> inside;
    for (const QFileInfo &entry : entries)
        inside.append({QUrl::fromLocalFile(entry.absoluteFilePath()), QDir(step.target).filePath(entry.fileName()), false});
    // The contents go ahead of the waiting steps, so a folder is done before its neighbour begins.
    // If it holds x and y while b waits, the queue becomes x, y, b.
    m_steps = inside + m_steps;
}

void FolderPaste::next()
{
    while (!m_steps.isEmpty() && !m_cancelled) {
        // A copy, because confirmReplace() may change the target or mark the step as decided, and
        // the job's handler needs the changed step later.
        Step step = m_steps.takeFirst();
        if (!confirmReplace(step))
            continue;
        const QFileInfo source(step.source.toLocalFile());
        const bool folder = step.source.isLocalFile() && source.isDir() && !source.isSymLink();
        if (folder && !m_move) {
            // Never into itself.
            const QString from = source.canonicalFilePath() + QLatin1Char('/');
            // The slashes make whole names compare: "/a/foo (2)/" does not begin with "/a/foo/",
            // but "/a/foo/foo/" does and would be copied without end.
            if ((QFileInfo(step.target).absoluteFilePath() + QLatin1Char('/')).startsWith(from)) {
                m_errors.append(LocalizedString("lintra6", "%1 cannot be copied into itself.").subs(source.filePath()).toString());
                continue;
            }
            expandFolder(step);
            continue;
        }
        const Fetch::JobFlags flags = step.decided ? Fetch::Overwrite : Fetch::DefaultFlags;
        Fetch::FileCopyJob *job = m_move ? Fetch::file_move(step.source, QUrl::fromLocalFile(step.target), -1, flags)
                                         : Fetch::file_copy(step.source, QUrl::fromLocalFile(step.target), -1, flags);
        connect(job, &Fetch::Job::result, this, [this, step](Fetch::Job *done) { jobDone(done, step); });
        return;
    }
    Q_EMIT finished(m_errors);
    // Not a plain delete, since this can run inside the handler of a job's signal.
    deleteLater();
}

void FolderPaste::jobDone(Fetch::Job *job, const Step &step)
{
    if (job->error() == Fetch::ErrorAlreadyExists) {
        // It appeared meanwhile: asked about like the others.
        m_steps.prepend({step.source, step.target, false});
    } else if (job->error()) {
        m_errors.append(job->errorText());
    }
    next();
}
