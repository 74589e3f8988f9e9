#ifndef LINTRAHOST_FILECOPYJOB_H
#define LINTRAHOST_FILECOPYJOB_H

#include <LintraHost/job.h>
#include <LintraHost/requestconditions.h>

#include <QtCore/QDateTime>

#include <QtCore/QUrl>

namespace Fetch {

class FileCopyJobPrivate;

// Copies or moves one file between two URLs of any registered schemes.
//
// A local destination is written into a temporary sibling that replaces the
// destination only when everything arrived, so a failed copy leaves an
// existing destination as it was and no partial file behind. A move deletes
// its source only after the destination is complete (for HTTP: after the
// server answered the upload with a 2xx status). A copy between two remote
// URLs streams through a temporary local file.
class LINTRAHOST_EXPORT FileCopyJob : public Job
{
    Q_OBJECT
public:
    ~FileCopyJob() override;

    // The URL copied from.
    QUrl srcUrl() const;
    // The URL copied to.
    QUrl destUrl() const;
    // The permissions the destination gets, or -1 to keep the default.
    int permissions() const;
    // Whether the source is removed after the copy.
    bool isMove() const;

    // Conditions for the upload to a remote destination, set before the job
    // starts. A server that finds them broken refuses the upload with
    // ErrorPreconditionFailed; local destinations ignore them.
    void setConditions(const RequestConditions &conditions);
    // The conditions of the upload; empty unless set.
    RequestConditions conditions() const;

    // After success: the entity tag the server sent for the document (with
    // a download that of the source, with an upload that of the
    // destination), weak prefix included. Empty when it sent none, as many
    // servers do for an upload.
    QByteArray etag() const;
    // After success: the document's date of change as the server sent it
    // with etag(); invalid when it sent none.
    QDateTime lastModified() const;

Q_SIGNALS:
    // The type of the source when it becomes known, before result(): the
    // Content-Type of an HTTP answer without its parameters, or the MIME
    // database's answer for a local file.
    void mimeTypeFound(Fetch::Job *job, const QString &mimeType);

protected:
    void start() override;
    bool doKill() override;

private:
    FileCopyJob(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags);
    friend LINTRAHOST_EXPORT FileCopyJob *file_copy(const QUrl &, const QUrl &, int, JobFlags);
    friend LINTRAHOST_EXPORT FileCopyJob *file_move(const QUrl &, const QUrl &, int, JobFlags);
    Q_DECLARE_PRIVATE(FileCopyJob)
};

// Copies src to dest. permissions: -1 leaves the destination's mode as a new
// file gets it (an overwritten local file keeps its mode); other values are
// applied to the destination before any data is written to it. Without
// Overwrite an existing destination is an error (ErrorAlreadyExists).
LINTRAHOST_EXPORT FileCopyJob *file_copy(const QUrl &src, const QUrl &dest, int permissions = -1,
                                         JobFlags flags = DefaultFlags);
// Like file_copy, then removes src. Between local paths on one file system
// this is a rename.
LINTRAHOST_EXPORT FileCopyJob *file_move(const QUrl &src, const QUrl &dest, int permissions = -1,
                                         JobFlags flags = DefaultFlags);

} // namespace Fetch

#endif
