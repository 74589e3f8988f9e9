#ifndef LINTRAHOST_STATJOB_H
#define LINTRAHOST_STATJOB_H

#include <LintraHost/job.h>

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

namespace Fetch {

class StatJobPrivate;

// Looks at a URL. Made by mostLocalUrl(), it finds the local equivalent: a
// file URL maps to itself, a handler of class ":local" may map its URLs to
// local files, and any other URL ends with ErrorNoLocalUrl. Made by stat(),
// it asks whether the document exists and for its validators (over HTTP a
// HEAD request); a missing document is a success with exists() false.
class LINTRAHOST_EXPORT StatJob : public Job
{
    Q_OBJECT
public:
    ~StatJob() override;

    // The URL the job looks at.
    QUrl url() const;
    // After success a local-file URL; otherwise the URL that was asked for.
    QUrl mostLocalUrl() const;

    // Results of stat(), after success.
    bool exists() const;
    // -1 when unknown.
    qint64 size() const;
    // The entity tag as the server sent it (weak prefix included), or empty.
    QByteArray etag() const;
    // Invalid when unknown.
    QDateTime lastModified() const;

protected:
    void start() override;
    bool doKill() override;

private:
    StatJob(const QUrl &url, bool details, JobFlags flags);
    friend LINTRAHOST_EXPORT StatJob *mostLocalUrl(const QUrl &, JobFlags);
    friend LINTRAHOST_EXPORT StatJob *stat(const QUrl &, JobFlags);
    Q_DECLARE_PRIVATE(StatJob)
};

LINTRAHOST_EXPORT StatJob *mostLocalUrl(const QUrl &url, JobFlags flags = DefaultFlags);
// Whether url exists, its size and its validators.
LINTRAHOST_EXPORT StatJob *stat(const QUrl &url, JobFlags flags = DefaultFlags);

} // namespace Fetch

#endif
