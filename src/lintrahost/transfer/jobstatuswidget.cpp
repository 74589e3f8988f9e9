/*
 * Shows a tracker's jobs as rows in a widget, each with a label, a progress bar and a cancel
 * button, and a short-lived message beneath them. The tracker's signals drive the display: they
 * add, refresh and delete rows, and the text about an ended job goes to the message label. Jobs
 * and messages tied to another top-level window are ignored. Rows and message share one visibility
 * rule, so code that adds or drops a row or changes the message calls updateVisibility()
 * afterwards.
 */
#include "jobstatuswidget.h"

#include "job.h"
#include "jobtracker.h"
#include "jobwidgets.h"
#include "localizedstring.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace Fetch {

namespace {
constexpr int messageMsecs = 5000;
}

class JobStatusWidgetPrivate
{
public:
    struct Row {
        QWidget *widget = nullptr;
        QLabel *label = nullptr;
        QProgressBar *bar = nullptr;
    };

    JobStatusWidget *q = nullptr;
    QPointer<JobTracker> tracker;
    QVBoxLayout *layout = nullptr;
    QLabel *message = nullptr;
    QTimer messageTimer;
    // Holds the same jobs as order: add() and remove() change both together, since the hash alone
    // has no stable sequence for shownJobs().
    QHash<Job *, Row> rows;
    QList<Job *> order;

    // Compares top-level windows, so a job given a child widget of this window still matches; a
    // null window matches everywhere.
    bool belongsHere(QWidget *window) const { return !window || window->window() == q->window(); }
    void add(Job *job);
    void update(Job *job);
    void remove(Job *job);
    void showMessage(QWidget *window, const QString &text);
    // Tests the message's text, not its isVisible(), which is false as long as this parent widget
    // is hidden.
    void updateVisibility() { q->setVisible(!rows.isEmpty() || !message->text().isEmpty()); }
};

void JobStatusWidgetPrivate::add(Job *job)
{
    // A job can arrive twice, from jobAdded and from the constructor's delayed pass; the second
    // arrival changes nothing.
    if (rows.contains(job) || !belongsHere(JobWidgets::window(job)))
        return;
    Row row;
    row.widget = new QWidget(q);
    auto *h = new QHBoxLayout(row.widget);
    h->setContentsMargins(0, 0, 0, 0);
    row.label = new QLabel(row.widget);
    row.label->setTextFormat(Qt::PlainText);
    row.bar = new QProgressBar(row.widget);
    row.bar->setMaximumWidth(160);
    auto *cancel = new QToolButton(row.widget);
    cancel->setIcon(q->style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancel->setText(LocalizedString::translate("lintra6", "Cancel"));
    cancel->setToolTip(LocalizedString::translate("lintra6", "Cancel this transfer"));
    cancel->setAutoRaise(true);
    QPointer<Job> guard(job);
    QObject::connect(cancel, &QToolButton::clicked, q, [guard] {
        if (guard)
            guard->kill(Job::EmitResult);
    });
    h->addWidget(row.label, 1);
    h->addWidget(row.bar);
    h->addWidget(cancel);
    // The message label stays last: with it alone count() is 1 and the row goes to index 0, the
    // next row to index 1.
    layout->insertWidget(layout->count() - 1, row.widget);
    rows.insert(job, row);
    order.append(job);
    update(job);
    updateVisibility();
}

void JobStatusWidgetPrivate::update(Job *job)
{
    const auto it = rows.constFind(job);
    if (it == rows.constEnd())
        return;
    const QString description = job->description();
    it->label->setText(description);
    it->label->setToolTip(description);
    // An unknown total of -1 and a total of 0 both give the busy bar.
    if (job->totalBytes() > 0) {
        it->bar->setRange(0, 100);
        it->bar->setValue(int(job->percent()));
    } else {
        it->bar->setRange(0, 0); // busy: size unknown
    }
}

void JobStatusWidgetPrivate::remove(Job *job)
{
    const auto it = rows.find(job);
    if (it == rows.end())
        return;
    // Takes the label, bar and button along as children. job itself is only a key here, since it
    // may already be in its destructor.
    delete it->widget;
    rows.erase(it);
    order.removeOne(job);
    updateVisibility();
}

void JobStatusWidgetPrivate::showMessage(QWidget *window, const QString &text)
{
    if (!belongsHere(window))
        return;
    message->setText(text);
    message->setVisible(true);
    // Restarts a running timer, so a newer text gets its full 5 seconds.
    messageTimer.start(messageMsecs);
    updateVisibility();
}

JobStatusWidget::JobStatusWidget(QWidget *parent, JobTracker *tracker)
    : QWidget(parent)
    , d(new JobStatusWidgetPrivate)
{
    d->q = this;
    d->tracker = tracker ? tracker : JobWidgets::tracker();
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(2);
    d->message = new QLabel(this);
    d->message->setTextFormat(Qt::PlainText);
    d->message->setVisible(false);
    d->layout->addWidget(d->message);
    d->messageTimer.setSingleShot(true);
    connect(&d->messageTimer, &QTimer::timeout, this, [this] {
        d->message->clear();
        d->message->setVisible(false);
        d->updateVisibility();
    });

    connect(d->tracker, &JobTracker::jobAdded, this, [this](Job *job) { d->add(job); });
    connect(d->tracker, &JobTracker::jobChanged, this, [this](Job *job) { d->update(job); });
    connect(d->tracker, &JobTracker::jobRemoved, this, [this](Job *job) { d->remove(job); });
    connect(d->tracker, &JobTracker::finishedNotification, this,
            [this](QWidget *window, const QString &text) { d->showMessage(window, text); });
    // The window is known only once the widget sits in it.
    QTimer::singleShot(0, this, [this] {
        if (d->tracker) {
            for (Job *job : d->tracker->jobs())
                d->add(job);
        }
    });
    d->updateVisibility();
}

JobStatusWidget::~JobStatusWidget() = default;

QList<Job *> JobStatusWidget::shownJobs() const
{
    return d->order;
}

QString JobStatusWidget::message() const
{
    return d->message->text();
}

} // namespace Fetch
