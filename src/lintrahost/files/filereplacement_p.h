#ifndef LINTRAHOST_FILEREPLACEMENT_P_H
#define LINTRAHOST_FILEREPLACEMENT_P_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <sys/stat.h>

// The steps every writer takes to replace a file the user would miss: find
// the file behind symbolic links, make a hidden sibling that gets what made
// the old file the user's, or write the old file in place with a secured copy
// of its content. Functions returning int give 0 or an errno value.
namespace FileReplacement {

QByteArray folderOf(const QByteArray &path);
// close(2) that reports a failure (but EINTR, after which the file is closed).
int closeChecked(int *fd);
int writeAll(int fd, const char *data, qint64 size, qint64 offset);
// Copies size bytes from the start of one file to the start of another.
int copyContent(int from, int to, qint64 size);

// Not an errno value: a link in a folder that others may write (sticky, as
// /tmp) belongs to neither that folder's owner nor this user, so it is not
// followed, as the kernel's protected_symlinks would not follow it.
constexpr int UntrustedLink = 1 << 20;

// Follows symbolic links from an absolute path to the file they end at
// (which need not exist; *existed says). *old is its stat when it exists.
// *dangling (when given) tells that a link led to a missing file.
int resolveTarget(const QByteArray &absolutePath, QByteArray *target, bool *existed, struct stat *old,
                  bool *dangling = nullptr);

// Creates ".NAME.XXXXXX<tag>" beside target, open for reading and writing.
int createSibling(const QByteArray &target, const QByteArray &tag, mode_t mode, int *fd, QByteArray *path);

// Removes the siblings ".NAME.xxxxxx<tag>" of target that writers killed
// before they finished left: files of this user that no process holds
// locked (createSibling() locks them). Returns how many went.
int removeAbandonedSiblings(const QByteArray &target, const QByteArray &tag);

// Finishes what an in-place write of target that was killed left: its
// safety copy goes when target holds the new content or the old one whole,
// and otherwise first puts the old content back. True when nothing (or
// nothing more) is left to do.
bool recoverInterruptedWrite(const QByteArray &target);
// recoverInterruptedWrite(), and the safety copies that killed writers were
// still making; for writers of target (a reader only looks for the one name).
void removeAbandonedCopies(const QByteArray &target);

// Gives the file open as fd the owner and group, mode, ACL and extended
// attributes of target (as it was: old). False when something that matters
// could not be carried over; the caller then writes target in place.
// shownPath names the file in log lines.
bool carryOverMetadata(int fd, const QByteArray &target, const struct stat &old, const QString &shownPath);

// Writes newSize bytes into the file open as *fd (from data, or from the
// start of sourceFd when data is null) so that every name of the file sees
// them. The old content is secured first, under a name beside the file that
// the next opener looks for (recoverInterruptedWrite()), together with a
// digest of the new content, and put back on failure; should
// that fail as well, *intact is false and *keptCopy names the file still
// holding it (empty when it only was in memory). *fd is closed on success;
// *written (when given) is its stat just before.
int overwriteInPlace(int *fd, const QByteArray &target, const char *data, int sourceFd, qint64 newSize,
                     bool durable, bool *intact, QByteArray *keptCopy, struct stat *written = nullptr);

// fsync of the folder of path, after a rename into it; logs a failure.
void syncFolderOf(const QByteArray &path, const QString &shownPath);

} // namespace FileReplacement

#endif
