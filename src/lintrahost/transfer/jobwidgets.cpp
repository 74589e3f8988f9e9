#include "jobwidgets.h"

#include "job_p.h"
#include "jobtracker.h"
#include "jobuidelegate.h"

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

namespace {
QPointer<Fetch::JobUiDelegate> defaultDelegate;
}

void setUiDelegate(Fetch::Job *job, Fetch::JobUiDelegate *delegate)
{
    if (!job)
        return;
    Fetch::JobPrivate *d = Fetch::JobPrivate::get(job);
    d->uiDelegate = delegate;
    d->uiDelegateSet = true;
}

Fetch::JobUiDelegate *uiDelegate(Fetch::Job *job)
{
    if (!job)
        return nullptr;
    Fetch::JobPrivate *d = Fetch::JobPrivate::get(job);
    if (d->uiDelegateSet)
        return d->uiDelegate.data();
    Fetch::JobUiDelegate *fallback = defaultDelegate.data();
    // A delegate shows dialogs on its own thread only.
    return fallback && fallback->thread() == job->thread() ? fallback : nullptr;
}

void setDefaultUiDelegate(Fetch::JobUiDelegate *delegate)
{
    defaultDelegate = delegate;
}

Fetch::JobUiDelegate *defaultUiDelegate()
{
    return defaultDelegate.data();
}

Fetch::JobTracker *tracker()
{
    static QPointer<Fetch::JobTracker> instance;
    if (!instance)
        instance = new Fetch::JobTracker(QCoreApplication::instance());
    return instance;
}

} // namespace JobWidgets
