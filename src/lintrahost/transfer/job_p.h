#ifndef LINTRAHOST_JOB_P_H
#define LINTRAHOST_JOB_P_H

#include "job.h"
#include "jobuidelegate.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>

namespace Fetch {

class JobPrivate
{
public:
    enum State { Created, Running, ResultPending, Done };

    virtual ~JobPrivate();
    // The text of ErrorCancelled; subclasses name what they transfer.
    virtual QString cancelledText() const;

    static JobPrivate *get(Job *job) { return job->d_func(); }

    Job *q_ptr = nullptr;
    JobFlags flags;
    State state = Created;
    int error = 0;
    QString errorText;
    // A QWidget (JobWidgets::setWindow), kept as a QObject: jobs need no widgets.
    QPointer<QObject> window;
    QPointer<JobUiDelegate> uiDelegate;
    bool uiDelegateSet = false; // setUiDelegate() was called, perhaps with null
    QString description;
    qint64 totalBytes = -1;
    qint64 processedBytes = 0;
    unsigned long percent = 0;
    qint64 bytesPerSecond = 0;
    QElapsedTimer speedClock;
    qint64 speedBase = 0;
    bool finishedNotificationHidden = false;
    bool resultSuppressed = false;

    Q_DECLARE_PUBLIC(Job)
};

} // namespace Fetch

#endif
