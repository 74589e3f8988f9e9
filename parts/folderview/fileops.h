#ifndef FILEOPS_H
#define FILEOPS_H

#include <QtCore/QString>

// Changes to local entries that never replace another one.
namespace FileOps {

// Renames from to to, failing with EEXIST when to exists: the check and the
// rename are one step where the file system allows it. 0 or an errno value.
int renameNoReplace(const QString &from, const QString &to);
// The same for file systems without an exclusive rename: a hard link for a
// file, an empty placeholder folder for a folder.
int renameNoReplaceFallback(const QString &from, const QString &to);

// Why name cannot name an entry (old is the entry being renamed), or an
// empty text when it can.
QString renameProblem(const QString &old, const QString &name);

// What a failed call with that errno value tells the user.
QString reason(int error);

// The message for a rename of from to to that failed with error.
QString renameFailure(const QString &from, const QString &to, int error);

// Moves path to the user's freedesktop trash; false with the reason when it
// did not go there, and then it is where it was.
bool moveToTrash(const QString &path, QString *inTrash, QString *error);

// Where the information file of an entry moved to the freedesktop trash is.
QString trashInfoPath(const QString &pathInTrash);

} // namespace FileOps

#endif
