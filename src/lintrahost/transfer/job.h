#ifndef LINTRAHOST_JOB_H
#define LINTRAHOST_JOB_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QFlags>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace Fetch {

class JobPrivate;

// Options of a transfer.
enum JobFlag {
    DefaultFlags = 0,
    // No progress display: the job is not reported to the job tracker.
    HideProgressInfo = 1,
    // Reserved for continuing a partial transfer; accepted and ignored.
    Resume = 2,
    // An existing destination is replaced (only when the transfer succeeded).
    Overwrite = 4
};
Q_DECLARE_FLAGS(JobFlags, JobFlag)

// Values of Job::error(). The numbers are stable; 0 means success.
enum Error {
    NoError = 0,
    ErrorCancelled = 1,           // stopped by kill(EmitResult) or by the user in a progress display
    ErrorUnsupportedProtocol = 2, // no handler is registered for a URL's scheme
    ErrorMalformedUrl = 3,        // empty or invalid URL
    ErrorDoesNotExist = 4,        // source missing (also HTTP 404 and 410)
    ErrorAlreadyExists = 5,       // destination exists and Overwrite was not given
    ErrorIsDirectory = 6,         // a folder where a file was expected
    ErrorAccessDenied = 7,        // not readable or not writable (also HTTP 401 and 403)
    ErrorDiskFull = 8,            // no space left on the device
    ErrorCouldNotRead = 9,        // other failure to read a local file
    ErrorCouldNotWrite = 10,      // other failure to write a local file
    ErrorConnectionRefused = 11,
    ErrorHostNotFound = 12,
    ErrorTimeout = 13,            // no data for the stall time-out, a trickle over it, or past the request time-out
    ErrorIncompleteData = 14,     // the body was cut short: before its length or last chunk, or by a reset
    ErrorHttpStatus = 15,         // any other HTTP status that is not a success
    ErrorSsl = 16,                // TLS handshake or certificate verification failed
    ErrorRedirect = 17,           // a redirect that is refused (too many, to http, or of an upload)
    ErrorNoLocalUrl = 18,         // mostLocalUrl: the URL has no local file
    ErrorUnsupportedAction = 19,  // the handler of the scheme cannot do this operation
    ErrorNetwork = 20,            // other network failure
    ErrorInternal = 21,
    ErrorPreconditionFailed = 22  // the server refused a conditional change (HTTP 412): the document changed
};

// An asynchronous transfer.
//
// Life cycle: a job starts by itself from the event loop after it has been
// created; nothing touches the disk or the network before that, so a job that
// is created and killed in the same call chain does nothing at all. When it
// ends it emits result() exactly once, from the event loop, whether it failed
// or not, and deletes itself afterwards (deleteLater). kill(Quietly) stops it
// without result(); kill(EmitResult) stops it and emits result() with
// ErrorCancelled. Either way the job deletes itself: callers never delete jobs
// and must forget the pointer after result() or kill().
//
// Jobs live on the thread that created them, normally the GUI thread. The
// pointer type is registered with the meta-type system as "Fetch::Job*", so
// signals can be connected by signature, queued and carried in QVariants.
class LINTRAHOST_EXPORT Job : public QObject
{
    Q_OBJECT
public:
    // Whether kill() ends a job silently or with result().
    enum KillVerbosity { Quietly = 0, EmitResult = 1 };
    Q_ENUM(KillVerbosity)

    ~Job() override;

    // 0 on success, else a value of Fetch::Error.
    int error() const;
    // A text a user can act on; it names the URL without its password.
    // Empty on success.
    virtual QString errorText() const;

    // Stops the job. Returns false when it has already ended.
    bool kill(KillVerbosity verbosity = Quietly);

    // Asks the progress display not to announce the end of the job.
    void setFinishedNotificationHidden(bool hidden);
    // Whether the progress display leaves out the end of the job.
    bool isFinishedNotificationHidden() const;

    // The flags the job was created with.
    JobFlags flags() const;
    // Whether the job has ended.
    bool isFinished() const;

    // Progress so far; totalBytes() is -1 while unknown.
    qint64 totalBytes() const;
    // Bytes transferred so far.
    qint64 processedBytes() const;
    // How far the transfer is, in percent; 0 while the total is unknown.
    unsigned long percent() const;
    // The current speed, in bytes per second.
    qint64 bytesPerSecond() const;
    // What is being transferred, for example "Downloading http://host/a.pdf".
    QString description() const;

Q_SIGNALS:
    // The job ended; error() tells how. The job deletes itself afterwards.
    void result(Fetch::Job *job);
    // Emitted when the job ends in any way (also by a quiet kill), before
    // result() if there is one. Meant for progress displays.
    void finished(Fetch::Job *job);

    // The total size became known.
    void totalSize(Fetch::Job *job, qint64 bytes);
    // More bytes were transferred.
    void processedSize(Fetch::Job *job, qint64 bytes);
    // The percentage changed.
    void percentChanged(Fetch::Job *job, unsigned long percent);
    // The speed changed.
    void speed(Fetch::Job *job, qint64 bytesPerSecond);
    // The description changed.
    void descriptionChanged(Fetch::Job *job, const QString &description);

protected:
    // A job with flags; start() is called from the event loop.
    explicit Job(JobFlags flags = DefaultFlags);
    // Only for the jobs of this library: the record type is not installed.
    LINTRAHOST_NO_EXPORT Job(JobPrivate &dd, JobFlags flags);

    // Called once from the event loop, unless the job was killed before.
    virtual void start() = 0;
    // Stops the work and cleans up; no result follows. Returns false if the
    // job cannot be stopped.
    virtual bool doKill();

    // Sets the error code for result().
    void setError(int error);
    // Sets the error text for result().
    void setErrorText(const QString &text);
    // Ends the job: result() is emitted from the event loop, then the job
    // deletes itself. Later calls are ignored.
    void emitResult();

    // Sets the total size; emits totalSize().
    void setTotalBytes(qint64 bytes);
    // Sets the bytes transferred; emits processedSize(), percentChanged() and speed().
    void setProcessedBytes(qint64 bytes);
    // Sets the description; emits descriptionChanged().
    void setDescription(const QString &description);

    // The record of the jobs of this library.
    std::unique_ptr<JobPrivate> const d_ptr;

private:
    Q_DISABLE_COPY(Job)
    Q_DECLARE_PRIVATE(Job)
};

} // namespace Fetch

Q_DECLARE_OPERATORS_FOR_FLAGS(Fetch::JobFlags)

#endif
