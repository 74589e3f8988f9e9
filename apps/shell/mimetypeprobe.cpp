#include "mimetypeprobe.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/listjob.h>
#include <LintraHost/localizedstring.h>

#include <QtCore/QMimeDatabase>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>

MimeTypeProbe::MimeTypeProbe(const QUrl &url, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_window(window)
    , m_target(new QTemporaryFile(this))
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("webdav")
        || scheme == QLatin1String("webdavs")) {
        // A WebDAV server tells a folder from a document, and the type its
        // listing gives, without sending the document.
        Fetch::ListJob *job = Fetch::davStat(url);
        JobWidgets::setWindow(job, window);
        m_job = job;
        connect(job, &Fetch::Job::result, this, [this](Fetch::Job *job) {
            const FileItem item = static_cast<Fetch::ListJob *>(job)->folderItem();
            m_job = nullptr;
            if (!job->error() && item.isDir()) {
                done(QStringLiteral("inode/directory"), QString());
                return;
            }
            const QMimeType type = QMimeDatabase().mimeTypeForName(item.mimeType());
            if (!job->error() && type.isValid() && !type.isDefault()) {
                done(type.name(), QString());
                return;
            }
            // No WebDAV there, or no type it knows: the document's own answer.
            download();
        });
        return;
    }
    download();
}

void MimeTypeProbe::download()
{
    if (m_done)
        return;
    if (!m_target->open()) {
        QMetaObject::invokeMethod(
            this,
            [this] { done(QString(), LocalizedString::translate("lintra6", "Could not create a temporary file.")); },
            Qt::QueuedConnection);
        return;
    }
    Fetch::FileCopyJob *job = Fetch::file_copy(m_url, QUrl::fromLocalFile(m_target->fileName()), 0600,
                                               Fetch::Overwrite | Fetch::HideProgressInfo);
    JobWidgets::setWindow(job, m_window);
    m_job = job;
    connect(job, &Fetch::FileCopyJob::mimeTypeFound, this, [this](Fetch::Job *found, const QString &type) {
        // Stopped from the event loop, not from inside the job's own signal.
        QTimer::singleShot(0, found, [found] { found->kill(Fetch::Job::Quietly); });
        done(type, QString());
    });
    connect(job, &Fetch::Job::result, this, [this](Fetch::Job *job) {
        if (job->error() != Fetch::NoError) {
            done(QString(), job->errorText());
            return;
        }
        // The whole document came before its type: ask the database.
        done(QMimeDatabase().mimeTypeForFile(m_target->fileName()).name(), QString());
    });
}

MimeTypeProbe::~MimeTypeProbe()
{
    if (m_job)
        m_job->kill(Fetch::Job::Quietly);
}

QUrl MimeTypeProbe::url() const
{
    return m_url;
}

void MimeTypeProbe::cancel()
{
    if (m_job)
        m_job->kill(Fetch::Job::Quietly);
    m_done = true;
}

void MimeTypeProbe::done(const QString &mimeType, const QString &errorText)
{
    if (m_done)
        return;
    m_done = true;
    // A job still running is stopped by its own timer or, when the probe
    // goes first, by the destructor: it must not leave its partial file.
    Q_EMIT finished(this, mimeType, errorText);
}
