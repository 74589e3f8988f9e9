#ifndef LINTRAHOST_PARTIALFILE_P_H
#define LINTRAHOST_PARTIALFILE_P_H

#include <QtCore/QFile>
#include <QtCore/QString>

namespace Fetch::Detail {

// A file that is written beside its target under a hidden temporary name and
// replaces the target only through commit(); otherwise it is removed. So an
// existing target never holds half a transfer. A symbolic link is followed
// (its target is replaced, the link stays); the new file gets the owner and
// group, mode, ACL and extended attributes of the one it replaces. Where it
// cannot, or the target has more than one hard link, commit() copies the
// data into the target in place instead, with its old content secured.
// create() removes the partial files that killed transfers to the same
// target left, and commit() syncs the folder after the rename.
class PartialFile
{
public:
    PartialFile() = default;
    ~PartialFile();

    // permissions -1: the mode an existing target has, else what a new file
    // gets from the umask. Any mode is set before the first byte is written
    // (on the target itself only at commit() when that writes in place).
    // Returns 0 or an errno value.
    int create(const QString &target, int permissions);
    QFile *file() { return &m_file; }
    QString path() const { return m_path; }
    QString target() const { return m_target; }

    // Closes the file and renames it over the target (refusing an existing
    // target unless overwrite). Returns 0 or an errno value.
    int commit(bool overwrite);
    void discard();

private:
    Q_DISABLE_COPY(PartialFile)
    int commitInPlace(int fd);
    QString m_target;
    QByteArray m_resolved; // the file behind any symbolic links
    QString m_path;
    QFile m_file;
    int m_fd = -1; // m_file's, closed here so that a failure to close is seen
    bool m_inPlace = false;
    int m_permissions = -1;
};

// rename(2), with overwrite false refusing an existing target atomically.
// Returns 0 or an errno value.
int renameFile(const QString &from, const QString &to, bool overwrite);

} // namespace Fetch::Detail

#endif
