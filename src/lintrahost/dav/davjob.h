#ifndef LINTRAHOST_DAVJOB_H
#define LINTRAHOST_DAVJOB_H

#include <LintraHost/job.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QUrl>

namespace Fetch {

class DavJobPrivate;

// One WebDAV request on a server's resource: a new folder, a rename, a
// delete, or any other method (OPTIONS, LOCK, UNLOCK) for callers that read
// the answer themselves. For http, https, webdav and webdavs URLs; others
// end with ErrorUnsupportedProtocol.
class LINTRAHOST_EXPORT DavJob : public Job
{
    Q_OBJECT
public:
    ~DavJob() override;

    // The resource the request is about.
    QUrl url() const;
    // The server's status; 0 when no answer arrived.
    int status() const;
    // The first answer header of that name; empty when there is none.
    QByteArray responseHeader(QByteArrayView name) const;
    // The answer's body, at most its first MiB.
    QByteArray responseBody() const;

protected:
    void start() override;
    bool doKill() override;

private:
    enum Kind { Mkcol, Move, Delete, Other };
    DavJob(Kind kind, const QByteArray &method, const QUrl &url, JobFlags flags);
    friend LINTRAHOST_EXPORT DavJob *mkdir(const QUrl &, JobFlags);
    friend LINTRAHOST_EXPORT DavJob *rename(const QUrl &, const QUrl &, JobFlags);
    friend LINTRAHOST_EXPORT DavJob *del(const QUrl &, JobFlags);
    friend LINTRAHOST_EXPORT DavJob *davRequest(const QByteArray &, const QUrl &,
                                                const QList<QPair<QByteArray, QByteArray>> &, const QByteArray &,
                                                JobFlags);
    Q_DECLARE_PRIVATE(DavJob)
};

// A new folder (MKCOL); an existing name is ErrorAlreadyExists.
LINTRAHOST_EXPORT DavJob *mkdir(const QUrl &url, JobFlags flags = DefaultFlags);
// Renames or moves src to dest on the same server (MOVE). Without Overwrite
// in flags an existing dest is ErrorAlreadyExists and stays as it was.
LINTRAHOST_EXPORT DavJob *rename(const QUrl &src, const QUrl &dest, JobFlags flags = DefaultFlags);
// Deletes a file or a folder with everything in it (DELETE). There is no
// trash on a server: ask first.
LINTRAHOST_EXPORT DavJob *del(const QUrl &url, JobFlags flags = DefaultFlags);
// Any request; a status that is not 2xx is ErrorHttpStatus with status()
// telling which.
LINTRAHOST_EXPORT DavJob *davRequest(const QByteArray &method, const QUrl &url,
                                     const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                                     JobFlags flags = HideProgressInfo);

} // namespace Fetch

#endif
