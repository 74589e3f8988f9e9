#ifndef FOLDEREDITOR_H
#define FOLDEREDITOR_H

#include <LintraHost/fileitemlist.h>

#include <QtCore/QObject>
#include <QtCore/QStringList>

class FolderModel;
class QUndoStack;

// Renames, creates and deletes entries of local folders for a folder view,
// with one undo history. The listing follows each change at once; what
// fails is reported through failed(), once for each request.
class FolderEditor : public QObject
{
    Q_OBJECT

public:
    explicit FolderEditor(FolderModel *model, QObject *parent = nullptr);
    ~FolderEditor() override;

    QUndoStack *undoStack() const;

    // Renames the entry of path to name in the same folder, never over
    // another entry.
    bool rename(const QString &path, const QString &name);
    // Creates "New Folder" (or the first free "New Folder N") in folder;
    // its path, or empty.
    QString createFolder(const QString &folder);
    // Moves the entries to the trash as one undo step; false when none moved.
    bool moveToTrash(const FileItemList &items);
    // Deletes the entries for good (folders with what they hold).
    bool deletePermanently(const FileItemList &items);

    void undo();
    void redo();

    // For the undo steps: each changes the disk and the listing, or says why not.
    bool renamePath(const QString &from, const QString &to);
    bool makeFolder(const QString &path);
    bool removeEmptyFolder(const QString &path);
    bool trashPath(const QString &path, QString *inTrash);
    bool restorePath(const QString &original, const QString &inTrash);

Q_SIGNALS:
    // What could not be done, one line for each entry.
    void failed(const QString &message);

private:
    void report(const QString &message);
    void flush();
    bool shown(const QString &path) const;
    void added(const QString &path);
    void removed(const QStringList &paths);

    FolderModel *const m_model;
    QUndoStack *const m_stack;
    QStringList m_failures;
};

#endif
