/*
 * Changes the disk first and then mirrors each success in the model, so a failed operation leaves
 * the row as it was. The requests collect their failures through report() and hand them on with
 * flush() as one message. rename() and moveToTrash() work through the same step methods that the
 * undo commands use; those steps report but do not flush, which leaves it to the request, undo()
 * or redo() to do so. A command goes on the stack only after the disk has changed.
 */
#include "foldereditor.h"
#include "fileops.h"
#include "foldermodel.h"
#include "folderundo.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QUndoStack>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FolderEditor::FolderEditor(FolderModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_stack(new QUndoStack(this))
{
}

FolderEditor::~FolderEditor() = default;

QUndoStack *FolderEditor::undoStack() const
{
    return m_stack;
}

// Only stores the line. A step may run many times within one request, and emitting here would give
// the user one message for each entry.
void FolderEditor::report(const QString &message)
{
    m_failures.append(message);
}

void FolderEditor::flush()
{
    if (m_failures.isEmpty())
        return;
    // The list is copied and emptied before the signal goes out, so a slot that starts another
    // request begins with no old failures.
    const QString message = m_failures.join(QLatin1Char('\n'));
    m_failures.clear();
    Q_EMIT failed(message);
}

// True only for direct children of the listed folder: with /home/u listed, /home/u/a counts and
// /home/u/a/b does not. The comparison is on the path text, with links left unresolved. An empty
// folder() means nothing is listed.
bool FolderEditor::shown(const QString &path) const
{
    return !m_model->folder().isEmpty() && QFileInfo(path).absolutePath() == m_model->folder();
}

void FolderEditor::added(const QString &path)
{
    if (shown(path))
        m_model->applyAdded(QFileInfo(path).fileName());
}

void FolderEditor::removed(const QStringList &paths)
{
    // Names are gathered first so that the model gets one call, and listeners one deletion event,
    // for the whole set.
    QStringList names;
    for (const QString &path : paths) {
        if (shown(path))
            names.append(QFileInfo(path).fileName());
    }
    if (!names.isEmpty())
        m_model->applyRemoved(names);
}

bool FolderEditor::rename(const QString &path, const QString &name)
{
    const QFileInfo info(path);
    // An unchanged name counts as success but leaves neither a disk call nor an undo step behind.
    if (name == info.fileName())
        return true;
    const QString problem = FileOps::renameProblem(info.fileName(), name);
    if (!problem.isEmpty()) {
        report(problem);
        flush();
        return false;
    }
    const QString target = info.absolutePath() + QLatin1Char('/') + name;
    const bool done = renamePath(info.absoluteFilePath(), target);
    // QUndoStack::push() calls redo() on the new command at once, so the command's first redo()
    // comes when the rename is already done. Nothing is pushed after a failure, as there would be
    // nothing to undo.
    if (done)
        m_stack->push(new RenameCommand(this, info.absoluteFilePath(), target));
    flush();
    return done;
}

bool FolderEditor::renamePath(const QString &from, const QString &to)
{
    const int error = FileOps::renameNoReplace(from, to);
    if (error != 0) {
        report(FileOps::renameFailure(from, to, error));
        return false;
    }
    // With both ends in the listed folder the row is changed in place. Otherwise at most one of
    // the two calls below has an effect, since each checks shown() for itself.
    if (shown(from) && shown(to))
        m_model->applyRenamed(QFileInfo(from).fileName(), QFileInfo(to).fileName());
    else {
        removed({from});
        added(to);
    }
    return true;
}

QString FolderEditor::createFolder(const QString &folder)
{
    const QString base = LocalizedString::translate("lintra6", "New Folder");
    // Trying mkdir is itself the test for a free name, so no other program can take the name
    // between a check and the creation. If "New Folder" and "New Folder 2" exist, the first two
    // rounds fail with EEXIST and the third creates "New Folder 3".
    for (int number = 1; number < 10000; ++number) {
        const QString name =
            number == 1 ? base : LocalizedString("lintra6", "New Folder %1").subs(number).toString();
        const QString path = QDir(folder).absoluteFilePath(name);
        // mkdir fails on any existing entry, so nothing is taken over.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            added(path);
            m_stack->push(new NewFolderCommand(this, path));
            return path;
        }
        // Only a taken name is worth another number; an error such as a missing permission would
        // come back for each one.
        if (errno != EEXIST) {
            report(LocalizedString("lintra6", "The folder “%1” could not be created: %2.")
                       .subs(path)
                       .subs(FileOps::reason(errno))
                       .toString());
            break;
        }
    }
    flush();
    return QString();
}

bool FolderEditor::makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        report(LocalizedString("lintra6", "The folder “%1” could not be created: %2.")
                   .subs(path)
                   .subs(FileOps::reason(errno))
                   .toString());
        return false;
    }
    added(path);
    return true;
}

bool FolderEditor::removeEmptyFolder(const QString &path)
{
    // rmdir removes nothing but an empty folder, so files put into it since its creation survive
    // an undo.
    if (::rmdir(QFile::encodeName(path).constData()) != 0) {
        // Kept in a local because later calls may overwrite errno, and it is compared several
        // times below.
        const int error = errno;
        if (error == ENOENT) {
            // Gone already: what the step wanted.
            removed({path});
            return true;
        }
        // POSIX allows either code for a folder that still has entries.
        if (error == ENOTEMPTY || error == EEXIST)
            report(LocalizedString("lintra6", "“%1” was not removed: it is no longer empty.").subs(path).toString());
        else
            report(LocalizedString("lintra6", "“%1” could not be removed: %2.")
                       .subs(path)
                       .subs(FileOps::reason(error))
                       .toString());
        return false;
    }
    removed({path});
    return true;
}

// On success inTrash receives the place in the trash, which restorePath() needs to bring the entry
// back.
bool FolderEditor::trashPath(const QString &path, QString *inTrash)
{
    // Qt refuses where no trash of the user's can take it without a copy,
    // such as another file system: then nothing is deleted.
    QString error;
    if (!FileOps::moveToTrash(path, inTrash, &error)) {
        report(LocalizedString("lintra6", "“%1” could not be moved to the trash, and was not deleted: %2.")
                   .subs(path)
                   .subs(error)
                   .toString());
        return false;
    }
    removed({path});
    return true;
}

bool FolderEditor::restorePath(const QString &original, const QString &inTrash)
{
    // Does not replace an entry that has meanwhile taken the original name; the restore then fails
    // and the trashed entry stays where it is.
    const int error = FileOps::renameNoReplace(inTrash, original);
    if (error != 0) {
        report(LocalizedString("lintra6", "“%1” could not be restored from the trash: %2.")
                   .subs(original)
                   .subs(FileOps::reason(error))
                   .toString());
        return false;
    }
    // The info file goes only after the entry is back, so a failed restore leaves the trash entry
    // complete.
    QFile::remove(FileOps::trashInfoPath(inTrash));
    added(original);
    return true;
}

bool FolderEditor::moveToTrash(const FileItemList &items)
{
    // Holds only what really moved. If one of three entries fails, the undo step covers two, the
    // message has one line and the result is still true. Entries without a local path are skipped
    // without a message.
    QList<TrashCommand::Entry> moved;
    for (const FileItem &item : items) {
        const QString path = item.localPath();
        if (path.isEmpty())
            continue;
        QString inTrash;
        if (trashPath(path, &inTrash))
            moved.append({path, inTrash});
    }
    if (!moved.isEmpty())
        m_stack->push(new TrashCommand(this, moved));
    flush();
    return !moved.isEmpty();
}

// Pushes no undo command, since nothing is left to restore from. A folder that could be emptied
// only in part counts as failed and keeps its row.
bool FolderEditor::deletePermanently(const FileItemList &items)
{
    QStringList gone;
    for (const FileItem &item : items) {
        const QString path = item.localPath();
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        bool done;
        QString why;
        // A link is removed itself, never what it points to.
        if (info.isDir() && !info.isSymLink()) {
            done = QDir(path).removeRecursively();
            why = LocalizedString::translate("lintra6", "not everything in it could be removed");
        } else {
            QFile file(path);
            done = file.remove();
            why = file.errorString();
        }
        if (done)
            gone.append(path);
        else
            report(LocalizedString("lintra6", "“%1” could not be deleted: %2.").subs(path).subs(why).toString());
    }
    removed(gone);
    flush();
    return !gone.isEmpty();
}

void FolderEditor::undo()
{
    // The commands run by the stack only report their failures. Calling undo() on the stack
    // directly would hold those messages back until the next flush().
    m_stack->undo();
    flush();
}

void FolderEditor::redo()
{
    m_stack->redo();
    flush();
}
