#ifndef LINTRAHOST_JOBSTATUSWIDGET_H
#define LINTRAHOST_JOBSTATUSWIDGET_H

#include <LintraHost/lintrahost_export.h>

#include <QtWidgets/QWidget>

#include <memory>

namespace Fetch {

class Job;
class JobTracker;
class JobStatusWidgetPrivate;

// A status-bar widget that shows the running transfers of its window: one row
// per job with its description, a progress bar and a cancel button (which
// stops the job with ErrorCancelled). Jobs without a window show in every
// such widget. It hides itself while there is nothing to show.
//
//     statusBar()->addPermanentWidget(new Fetch::JobStatusWidget(this));
class LINTRAHOST_EXPORT JobStatusWidget : public QWidget
{
    Q_OBJECT
public:
    // tracker null means JobWidgets::tracker().
    explicit JobStatusWidget(QWidget *parent = nullptr, JobTracker *tracker = nullptr);
    ~JobStatusWidget() override;

    // The jobs the widget shows now.
    QList<Fetch::Job *> shownJobs() const;
    // The last finished notification, shown for a few seconds.
    QString message() const;

private:
    Q_DISABLE_COPY(JobStatusWidget)
    std::unique_ptr<JobStatusWidgetPrivate> const d;
};

} // namespace Fetch

#endif
