#ifndef LINTRAHOST_JOBWIDGETS_H
#define LINTRAHOST_JOBWIDGETS_H

#include <LintraHost/lintrahost_export.h>

class QWidget;

namespace Fetch {
class Job;
class JobTracker;
}

namespace JobWidgets {

// The window that anything the job shows belongs to (may be null). The job
// forgets the window when it is destroyed.
LINTRAHOST_EXPORT void setWindow(Fetch::Job *job, QWidget *window);
LINTRAHOST_EXPORT QWidget *window(Fetch::Job *job);

// The process's tracker: every job created without HideProgressInfo reports
// to it. Lives as long as the application object.
LINTRAHOST_EXPORT Fetch::JobTracker *tracker();

} // namespace JobWidgets

#endif
