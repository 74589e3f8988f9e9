#ifndef LINTRAHOST_STATJOB_H
#define LINTRAHOST_STATJOB_H

#include <LintraHost/job.h>

#include <QtCore/QUrl>

namespace Fetch {

class StatJobPrivate;

// Finds the local equivalent of a URL: a file URL maps to itself, a handler
// of class ":local" may map its URLs to local files, and any other URL ends
// with ErrorNoLocalUrl.
class LINTRAHOST_EXPORT StatJob : public Job
{
    Q_OBJECT
public:
    ~StatJob() override;

    // The URL the job looks at.
    QUrl url() const;
    // After success a local-file URL; otherwise the URL that was asked for.
    QUrl mostLocalUrl() const;

protected:
    void start() override;
    bool doKill() override;

private:
    StatJob(const QUrl &url, JobFlags flags);
    friend LINTRAHOST_EXPORT StatJob *mostLocalUrl(const QUrl &, JobFlags);
    Q_DECLARE_PRIVATE(StatJob)
};

LINTRAHOST_EXPORT StatJob *mostLocalUrl(const QUrl &url, JobFlags flags = DefaultFlags);

} // namespace Fetch

#endif
