#include "uploadqueue_p.h"

#include "temporaryfiles_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>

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

quint64 UploadQueue::enqueue(const QString &file, const QUrl &url, QWidget *window)
{
    const QString link = makeLink(file);
    if (link.isEmpty())
        return 0;
    const quint64 ticket = ++m_lastTicket;
    m_waiting.append({ticket, link, url, window});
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

void UploadQueue::orphan()
{
    m_orphaned = true;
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
    m_running = job;
    m_runningTicket = ticket;
    JobWidgets::setWindow(job, next.window);
    // The link goes with the job, also when it is killed; a finished move
    // has removed it already.
    const QString link = next.link;
    connect(job, &QObject::destroyed, [link] { TemporaryFiles::remove(link); });
    connect(job, &QObject::destroyed, this, [this, ticket] {
        if (m_runningTicket != ticket)
            return;
        m_runningTicket = 0;
        Q_EMIT uploadFinished(ticket, nullptr);
        startNext();
        deleteWhenIdle();
    });
    connect(job, &Fetch::Job::result, this, [this, ticket, link](Fetch::Job *finished) {
        // A failed upload leaves its link behind; it goes before anyone hears of the end.
        TemporaryFiles::remove(link);
        m_runningTicket = 0;
        m_running = nullptr;
        Q_EMIT uploadFinished(ticket, finished);
        startNext();
        deleteWhenIdle();
    });
    Q_EMIT uploadStarted(ticket, job);
}

void UploadQueue::deleteWhenIdle()
{
    if (m_orphaned && !m_runningTicket && m_waiting.isEmpty())
        deleteLater();
}

} // namespace Lintra
