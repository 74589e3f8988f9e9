#ifndef LINTRAHOST_SAFESAVEFILE_H
#define LINTRAHOST_SAFESAVEFILE_H

#include <LintraHost/filestamp.h>
#include <LintraHost/lintrahost_export.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

class SafeSaveFilePrivate;

// Writes a file the user would miss so that it holds either its old content,
// whole, or the new content, whole and on disk, and reports success only then.
//
// The new content normally goes into a hidden file beside the target, which
// gets the old file's owner and group (where the process may set them), mode,
// ACL and extended attributes, is flushed to disk and then renamed over the
// target. A symbolic link is followed: its target is written, the link stays.
// The file is written in place instead (after a copy of its old content has
// been secured, and restored should the write fail) when it has more than one
// hard link, when the folder does not let a file be created beside it, or
// when the new file could not be given what made the old one the user's.
// A path that names a folder is an error and nothing is touched.
//
// The new file is locked while it is written; open() removes the ones that
// killed writers of the same target left (unlocked, this user's), and puts
// back the old content of an in-place write that was killed part-way.
//
// Given the version it may replace (setExpectedVersion()), commit() checks
// the target's identity at the moment of the rename, under a lock that other
// writers of this library take as well, and fails with ESTALE when another
// program has saved the file meanwhile. savedVersion() is taken from the
// file written, so that it is never another program's version.
//
//     SafeSaveFile file(path);
//     if (!file.open() || !file.write(data) || !file.commit())
//         showError(file.errorString());
class LINTRAHOST_EXPORT SafeSaveFile
{
public:
    // How open() chose to write the file.
    enum Method {
        NotOpen,     // open() has not succeeded (yet)
        ReplaceFile, // through a new file renamed over the old one
        InPlace,     // into the existing file, with its old content secured
    };

    // A writer for the file at path; nothing is touched before open().
    explicit SafeSaveFile(const QString &path);
    // Discards whatever was not committed.
    ~SafeSaveFile();

    // The path as given.
    QString fileName() const;

    // Durable (the default): the data, and the folder after a rename, are
    // synced to disk before commit() succeeds. Off for data that is cheap to
    // make again (caches); failed writes are still detected.
    void setDurable(bool durable);
    // Whether commit() syncs to disk; see setDurable().
    bool isDurable() const;

    // True (the default): a file with more than one hard link is written in
    // place, so that every name sees the new content. False: it is replaced
    // like any other, and its other names keep the old content (for files
    // whose other names are snapshots of one's own, such as a copy being
    // uploaded).
    void setWriteThroughHardLinks(bool through);
    // Whether hard-linked files are written in place; see setWriteThroughHardLinks().
    bool writesThroughHardLinks() const;

    // The version of the target that commit() may replace (a missing stamp:
    // the file must not exist); a different one there at the moment of the
    // rename fails the commit with ESTALE and leaves it alone.
    void setExpectedVersion(const FileStamp &version);
    // The version that the last successful commit() put in place, from the
    // descriptor of the file written.
    FileStamp savedVersion() const;

    // Prepares the write; the target is not changed yet.
    bool open();
    // True between a successful open() and commit() or cancel().
    bool isOpen() const;
    // How the file is being written, once open() has succeeded.
    Method method() const;

    // Appends data to what commit() puts in place; false on any failure.
    bool write(const QByteArray &data);
    // Puts the written data in place. False, with the old content untouched,
    // on any failure.
    bool commit();
    // Gives up the write; the target keeps its old content.
    void cancel();

    // errno of the last failure, 0 when there was none.
    int error() const;
    // Why the last step failed, in words for the user (without a path: the
    // caller names the file as the user knows it).
    QString errorString() const;

    // open(), write() and commit() in one; on failure *errorString (when given)
    // says why.
    static bool writeFile(const QString &path, const QByteArray &data, QString *errorString = nullptr,
                          bool durable = true);

private:
    Q_DISABLE_COPY(SafeSaveFile)
    SafeSaveFilePrivate *const d;
};

#endif
