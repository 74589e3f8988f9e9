#ifndef FOLDERUNDO_H
#define FOLDERUNDO_H

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QUndoCommand>

class FolderEditor;

// A change already made on disk when it is pushed: the stack's first redo
// does nothing. A step that can no longer be taken (or taken back) reports
// why and leaves the stack.
class FolderCommand : public QUndoCommand
{
public:
    FolderCommand(FolderEditor *editor, const QString &text);

    void redo() final;
    void undo() final;

protected:
    virtual bool apply() = 0;
    virtual bool revert() = 0;

    FolderEditor *const m_editor;

private:
    bool m_pushed = false;
};

// A rename, taken back if the new name is still there and the old one free.
class RenameCommand : public FolderCommand
{
public:
    RenameCommand(FolderEditor *editor, const QString &from, const QString &to);

protected:
    bool apply() override;
    bool revert() override;

private:
    const QString m_from;
    const QString m_to;
};

// A new folder, taken back only while it is empty.
class NewFolderCommand : public FolderCommand
{
public:
    NewFolderCommand(FolderEditor *editor, const QString &path);

protected:
    bool apply() override;
    bool revert() override;

private:
    const QString m_path;
};

// Entries moved to the trash together, restored to where they were.
class TrashCommand : public FolderCommand
{
public:
    struct Entry
    {
        QString original;
        QString inTrash;
    };
    TrashCommand(FolderEditor *editor, const QList<Entry> &entries);

protected:
    bool apply() override;
    bool revert() override;

private:
    QList<Entry> m_entries;
};

#endif
