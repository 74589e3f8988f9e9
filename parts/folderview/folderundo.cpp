/*
 * Undo steps for changes made in a folder. FolderCommand decides when a step runs and whether it
 * survives, while its subclasses supply apply() and revert(), which pass stored paths to the
 * FolderEditor.
 */
#include "folderundo.h"
#include "foldereditor.h"

#include <LintraHost/localizedstring.h>

FolderCommand::FolderCommand(FolderEditor *editor, const QString &text)
    : m_editor(editor)
{
    setText(text);
}

void FolderCommand::redo()
{
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    // The undo stack deletes a command that is obsolete after its redo or undo.
    if (!apply())
        setObsolete(true);
}

void FolderCommand::undo()
{
    if (!revert())
        setObsolete(true);
}

RenameCommand::RenameCommand(FolderEditor *editor, const QString &from, const QString &to)
    : FolderCommand(editor, LocalizedString::translate("lintra6", "Rename"))
    , m_from(from)
    , m_to(to)
{
}

bool RenameCommand::apply()
{
    return m_editor->renamePath(m_from, m_to);
}

bool RenameCommand::revert()
{
    return m_editor->renamePath(m_to, m_from);
}

NewFolderCommand::NewFolderCommand(FolderEditor *editor, const QString &path)
    : FolderCommand(editor, LocalizedString::translate("lintra6", "New Folder"))
    , m_path(path)
{
}

bool NewFolderCommand::apply()
{
    return m_editor->makeFolder(m_path);
}

bool NewFolderCommand::revert()
{
    return m_editor->removeEmptyFolder(m_path);
}

TrashCommand::TrashCommand(FolderEditor *editor, const QList<Entry> &entries)
    : FolderCommand(editor, LocalizedString::translate("lintra6", "Move to Trash"))
    , m_entries(entries)
{
}

// Trashing again may put an entry elsewhere in the trash, so the new places replace the old ones
// for revert(). Entries that fail are dropped: if one of three fails, the next undo handles two.
bool TrashCommand::apply()
{
    QList<Entry> moved;
    for (const Entry &entry : std::as_const(m_entries)) {
        QString inTrash;
        if (m_editor->trashPath(entry.original, &inTrash))
            moved.append({entry.original, inTrash});
    }
    m_entries = moved;
    return !m_entries.isEmpty();
}

bool TrashCommand::revert()
{
    // What cannot come back stays in the trash, and leaves this step.
    QList<Entry> restored;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (m_editor->restorePath(entry.original, entry.inTrash))
            restored.append(entry);
    }
    // A later redo trashes just these entries again and overwrites their inTrash.
    m_entries = restored;
    return !m_entries.isEmpty();
}
