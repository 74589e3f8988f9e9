#include "uploadqueue_p.h"

#include "temporaryfiles_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/statjob.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <unistd.h>

namespace Lintra {

namespace {

// A hard link to file under a fresh name in the temporary folder, or an
// empty string.
QString makeLink(const QString &file)
{
    QString link;
    {
        QTemporaryFile name;
        if (!name.open())
            return QString();
        link = name.fileName();
    }
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) != 0)
        return QString();
    TemporaryFiles::track(link);
    return link;
}

} // namespace

UploadQueue::UploadQueue()
    : QObject(QCoreApplication::instance())
{
}

UploadQueue::~UploadQueue()
{
    for (const Waiting &waiting : std::as_const(m_waiting))
        TemporaryFiles::remove(waiting.link);
}

quint64 UploadQueue::enqueue(const QString &file, const QUrl &url, QWidget *window, bool matchKnown,
                             const Fetch::RequestConditions &conditions)
{
    const QString link = makeLink(file);
    if (link.isEmpty())
        return 0;
    const quint64 ticket = ++m_lastTicket;
    Fetch::RequestConditions fallback = conditions;
    if (matchKnown && m_conditionSource)
        fallback = m_conditionSource(url);
    m_waiting.append({ticket, link, url, window, matchKnown, fallback});
    startNext();
    return ticket;
}

void UploadQueue::drop(quint64 ticket)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).ticket == ticket) {
            TemporaryFiles::remove(m_waiting.takeAt(i).link);
            return;
        }
    }
}

Fetch::FileCopyJob *UploadQueue::job(quint64 ticket) const
{
    return ticket && ticket == m_runningTicket ? m_running.data() : nullptr;
}

void UploadQueue::setConditionSource(std::function<Fetch::RequestConditions(const QUrl &)> source)
{
    m_conditionSource = std::move(source);
}

void UploadQueue::orphan()
{
    m_orphaned = true;
    // What is left goes out on the conditions known when it was queued.
    m_conditionSource = nullptr;
    deleteWhenIdle();
}

void UploadQueue::startNext()
{
    if (m_runningTicket || m_waiting.isEmpty())
        return;
    const Waiting next = m_waiting.takeFirst();
    const quint64 ticket = next.ticket;
    // The upload moves the link, so the part's own file stays in place.
    Fetch::FileCopyJob *job = Fetch::file_move(QUrl::fromLocalFile(next.link), next.url, -1, Fetch::Overwrite);
    job->setConditions(next.matchKnown && m_conditionSource ? m_conditionSource(next.url) : next.conditions);
    m_running = job;
    m_runningTicket = ticket;
    JobWidgets::setWindow(job, next.window);
    // The link goes with the job, also when it is killed; a finished move
    // has removed it already.
    const QString link = next.link;
    connect(job, &QObject::destroyed, [link] { TemporaryFiles::remove(link); });
    const QUrl url = next.url;
    connect(job, &QObject::destroyed, this, [this, ticket, url] {
        if (m_runningTicket != ticket || m_check)
            return;
        UploadOutcome outcome;
        outcome.url = url;
        outcome.error = -1;
        finish(ticket, outcome);
    });
    connect(job, &Fetch::Job::result, this, [this, ticket, link, url](Fetch::Job *finished) {
        // A failed upload leaves its link behind; it goes before anyone hears of the end.
        TemporaryFiles::remove(link);
        m_running = nullptr;
        auto *copy = static_cast<Fetch::FileCopyJob *>(finished);
        UploadOutcome outcome;
        outcome.url = url;
        outcome.error = finished->error();
        outcome.errorText = finished->errorText();
        outcome.etag = copy->etag();
        outcome.lastModified = copy->lastModified();
        if (outcome.error || !outcome.etag.isEmpty()) {
            finish(ticket, outcome);
            return;
        }
        // Many servers answer an upload without its new tag; the next
        // upload's condition needs it.
        m_check = Fetch::stat(url, Fetch::HideProgressInfo);
        connect(m_check, &Fetch::Job::result, this, [this, ticket, outcome](Fetch::Job *checked) mutable {
            m_check = nullptr;
            if (!checked->error()) {
                auto *stat = static_cast<Fetch::StatJob *>(checked);
                outcome.etag = stat->etag();
                if (stat->lastModified().isValid())
                    outcome.lastModified = stat->lastModified();
            }
            finish(ticket, outcome);
        });
    });
    Q_EMIT uploadStarted(ticket, job);
}

void UploadQueue::finish(quint64 ticket, const UploadOutcome &outcome)
{
    m_runningTicket = 0;
    Q_EMIT uploadFinished(ticket, outcome);
    startNext();
    deleteWhenIdle();
}

void UploadQueue::deleteWhenIdle()
{
    if (m_orphaned && !m_runningTicket && m_waiting.isEmpty())
        deleteLater();
}

} // namespace Lintra
