#include "jobwidgets.h"

#include "job_p.h"
#include "jobuidelegate.h"

// The delegates, which the QtCore half of the host and its network library
// use; the window and the tracker are in jobwidgetsui.cpp, with the widgets.

namespace JobWidgets {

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

} // namespace JobWidgets
