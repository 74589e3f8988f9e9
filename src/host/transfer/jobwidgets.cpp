/*
 * Stores a job's window in the job's private data and creates the shared tracker on demand.
 */
#include "jobwidgets.h"

#include "job_p.h"
#include "jobtracker.h"

#include <QtCore/QCoreApplication>

namespace JobWidgets {

void setWindow(Fetch::Job *job, QWidget *window)
{
    if (job)
        Fetch::JobPrivate::get(job)->window = window;
}

QWidget *window(Fetch::Job *job)
{
    return job ? Fetch::JobPrivate::get(job)->window.data() : nullptr;
}

Fetch::JobTracker *tracker()
{
    // Becomes null when the application object deletes the tracker, so a later call builds another
    // one.
    static QPointer<Fetch::JobTracker> instance;
    if (!instance)
        instance = new Fetch::JobTracker(QCoreApplication::instance());
    return instance;
}

} // namespace JobWidgets
