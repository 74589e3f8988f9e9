#ifndef LINTRAHOST_JOBHOOKS_P_H
#define LINTRAHOST_JOBHOOKS_P_H

#include "lintrahost_export_p.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Fetch {
class Job;
}

namespace Fetch::Detail {

// What the widget half of the host adds to the jobs of its QtCore half when
// it is loaded: the progress display follows each job that shows progress,
// and password questions get a dialog. Without it, jobs run untracked and a
// delegate that does not answer itself declines.
using JobStartedHook = void (*)(Job *job);
using CredentialsQuestion = bool (*)(Job *job, const QUrl &url, const QString &realm, const QString &refusal,
                                     QString *user, QString *password);
LINTRAHOST_PRIVATE_EXPORT void setJobStartedHook(JobStartedHook hook);
LINTRAHOST_PRIVATE_EXPORT void setCredentialsQuestion(CredentialsQuestion question);

} // namespace Fetch::Detail

#endif
