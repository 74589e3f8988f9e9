#ifndef LINTRAHOST_JOBWIDGETS_H
#define LINTRAHOST_JOBWIDGETS_H

#include <LintraHost/lintrahost_export.h>

class QWidget;

namespace Fetch {
class Job;
class JobTracker;
class JobUiDelegate;
}

namespace JobWidgets {

// The window that anything the job shows belongs to (may be null). The job
// forgets the window when it is destroyed. The window and the tracker are
// the widget half's (Lintra::LintraHost); the delegates work with the
// QtCore half alone (Lintra::LintraHostCore).
LINTRAHOST_EXPORT void setWindow(Fetch::Job *job, QWidget *window);
LINTRAHOST_EXPORT QWidget *window(Fetch::Job *job);

// The delegate that asks the user on behalf of the job (a password for a
// server, say), or null: then the job asks nothing. The job does not own it.
// A job gets the default delegate unless one is set here, null included.
LINTRAHOST_EXPORT void setUiDelegate(Fetch::Job *job, Fetch::JobUiDelegate *delegate);
// The job's delegate; the default one when none was set; null when neither.
LINTRAHOST_EXPORT Fetch::JobUiDelegate *uiDelegate(Fetch::Job *job);
// The delegate of every job that was given none, for jobs on the delegate's
// thread; null (the default) for none. Interactive applications set one at
// start; the application does not hand over ownership.
LINTRAHOST_EXPORT void setDefaultUiDelegate(Fetch::JobUiDelegate *delegate);
// The delegate set with setDefaultUiDelegate(), or null.
LINTRAHOST_EXPORT Fetch::JobUiDelegate *defaultUiDelegate();

// The process's tracker: every job created without HideProgressInfo reports
// to it. Lives as long as the application object.
LINTRAHOST_EXPORT Fetch::JobTracker *tracker();

} // namespace JobWidgets

#endif
