/*
 * Drives a WebDAV write lock as a state machine whose steps are the results of asynchronous
 * requests. Acquiring runs OPTIONS, then LOCK, and after a 423 answer a PROPFIND that looks for
 * the holder; success arms a timer that repeats LOCK with the token until the lock is released or
 * lost. Result handlers first check that the state they were sent in still stands, so a late
 * answer changes nothing. What the servers said about locking is shared by the whole process under
 * a mutex; the rest of a lock's state belongs to its own object. Texts and tokens are stored
 * before the state change that announces them, because listeners may read them at once.
 */
#include "documentlock.h"

#include "davjob.h"
#include "hostlog_p.h"
#include "jobwidgets.h"
#include "localizedstring.h"
#include "multistatusparser_p.h"
#include "transferutil_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <atomic>

#include <pwd.h>
#include <unistd.h>

namespace Fetch {

namespace {

// Whether each server locks, as its OPTIONS answer said; asked once per process.
struct ServerClasses {
    // Guards the map, which lock objects in different threads may reach at the same time.
    QMutex mutex;
    QHash<QString, bool> locks;
};

ServerClasses &serverClasses()
{
    static ServerClasses instance;
    return instance;
}

QString serverKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemovePassword)
        .toString();
}

// Compares whole list members, so "1, 2" matches after trimming but "1, 3" or "12" does not. A
// missing header gives one empty member and so false.
bool announcesLocks(const QByteArray &dav)
{
    const QList<QByteArray> classes = dav.split(',');
    for (const QByteArray &c : classes) {
        if (c.trimmed() == "2")
            return true;
    }
    return false;
}

// Tries the environment first and the password database last. If none of them names the user, the
// owner is just "@" and the host name.
QString defaultOwner()
{
    QByteArray login = qgetenv("USER");
    if (login.isEmpty())
        login = qgetenv("LOGNAME");
    if (login.isEmpty()) {
        if (const struct passwd *user = ::getpwuid(::getuid()))
            login = user->pw_name;
    }
    return QString::fromLocal8Bit(login) + QLatin1Char('@') + QSysInfo::machineHostName();
}

// A token the server sent that can go into a request header.
QByteArray cleanToken(QByteArray token)
{
    token = token.trimmed();
    // The Lock-Token header carries the token in angle brackets. They are taken off here because
    // the code that builds request headers puts its own around the token.
    if (token.startsWith('<') && token.endsWith('>'))
        token = token.mid(1, token.size() - 2);
    if (token.isEmpty() || token.size() > 1024)
        return QByteArray();
    for (char c : std::as_const(token)) {
        // Spaces, control characters and non-ASCII bytes could break the header line, and brackets
        // would end the token early inside "(<token>)". One such byte discards the whole token;
        // nothing is repaired.
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f || c == '<' || c == '>' || c == '(' || c == ')')
            return QByteArray();
    }
    return token;
}

} // namespace

class DocumentLockPrivate
{
public:
    DocumentLock *q = nullptr;
    QUrl url;
    DocumentLock::State state = DocumentLock::Unlocked;
    // Stored without angle brackets. It is kept when the state becomes Lost, so that release() and
    // the destructor can still send an UNLOCK for it.
    QByteArray token;
    QString otherOwner;
    QString errorText;
    QString owner = defaultOwner();
    int timeout = 300;
    QPointer<QWidget> window;
    // The latest request made through start(). The pointer clears itself when the job is deleted,
    // so it can be tested before a kill.
    QPointer<DavJob> running;
    QTimer refreshTimer;
    // True only between sending LOCK and its answer; Acquiring also covers the OPTIONS before it
    // and the PROPFIND after it.
    bool locking = false;

    // Every change of state goes through here. Setting the current state again is silent, and the
    // members are brought in line before the signal, so a slot sees a consistent object.
    void setState(DocumentLock::State next)
    {
        if (next == state)
            return;
        state = next;
        if (next != DocumentLock::Acquiring)
            locking = false;
        // Only a held lock is refreshed; leaving Locked by whatever way ends the timer.
        if (next != DocumentLock::Locked)
            refreshTimer.stop();
        Q_EMIT q->stateChanged(next);
    }
    DavJob *start(const QByteArray &method, const QList<QPair<QByteArray, QByteArray>> &headers,
                  const QByteArray &body = QByteArray())
    {
        DavJob *job = davRequest(method, url, headers, body, HideProgressInfo);
        JobWidgets::setWindow(job, window);
        running = job;
        return job;
    }
    QList<QPair<QByteArray, QByteArray>> timeoutHeader() const
    {
        return {{"Timeout", "Second-" + QByteArray::number(timeout)}};
    }
    void lock();
    void askOwner();
    // Starts the wait for the next refresh at half the timeout: 300 s gives 150000 ms, and the
    // shortest timeout of 1 s gives the 500 ms minimum.
    void armRefresh()
    {
        // Well before the server lets it go.
        refreshTimer.start(qMax(500, timeout * 1000 / 2));
    }
};

// Sends the LOCK request. The state must already be Acquiring, or the handler below would ignore
// the answer.
void DocumentLockPrivate::lock()
{
    // The owner is free text, so it is escaped; a "&" or "<" in it would otherwise make the
    // request body malformed XML.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
                            "<D:locktype><D:write/></D:locktype><D:owner>"
        + owner.toHtmlEscaped().toUtf8() + "</D:owner></D:lockinfo>\n";
    auto headers = timeoutHeader();
    // Depth 0 locks this resource alone and nothing below it.
    headers.append(qMakePair(QByteArray("Depth"), QByteArray("0")));
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml; charset=utf-8")));
    DavJob *job = start("LOCK", headers, body);
    locking = true;
    QObject::connect(job, &Job::result, q, [this](Job *j) {
        auto *job = static_cast<DavJob *>(j);
        // release() or adopt() may have changed the state while the request was under way; the
        // answer then no longer counts.
        if (state != DocumentLock::Acquiring)
            return;
        // Cleared by hand because askOwner() stays in Acquiring, where setState() would not clear
        // it.
        locking = false;
        // 423 means that the resource is already locked. It is tested before the general error
        // branch so that it ends as LockedByOther and not as Failed.
        if (job->status() == 423) {
            askOwner();
            return;
        }
        // A 405 or 501 here marks only this document as NotSupported. The process-wide map is left
        // alone, so other documents on the same server still try to lock.
        if (job->error()) {
            errorText = job->errorText();
            setState(job->status() == 405 || job->status() == 501 ? DocumentLock::NotSupported
                                                                    : DocumentLock::Failed);
            return;
        }
        token = cleanToken(job->responseHeader("Lock-Token"));
        // Without a token the lock could be neither refreshed nor given back, so it is not
        // reported as held.
        if (token.isEmpty()) {
            errorText = LocalizedString("lintra6", "The server locked %1 but gave no usable lock token.")
                            .subs(Detail::displayUrl(url)).toString();
            setState(DocumentLock::Failed);
            return;
        }
        qCDebug(LINTRAHOST_LOG) << "Locked" << Detail::displayUrl(url);
        setState(DocumentLock::Locked);
        armRefresh();
    });
}

// Looks up who holds the lock, as a courtesy to the user. If the request or the parsing fails, the
// state still becomes LockedByOther, just with an empty owner.
void DocumentLockPrivate::askOwner()
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:lockdiscovery/></D:prop></D:propfind>\n";
    DavJob *job = start("PROPFIND", {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}}, body);
    QObject::connect(job, &Job::result, q, [this](Job *j) {
        auto *job = static_cast<DavJob *>(j);
        if (state != DocumentLock::Acquiring)
            return;
        otherOwner.clear();
        Detail::MultiStatusParser parser(url);
        QList<Detail::DavEntry> entries;
        if (!job->error() && parser.feed(job->responseBody(), &entries) && parser.finish(&entries)) {
            for (const Detail::DavEntry &e : std::as_const(entries)) {
                for (const Detail::DavLock &l : e.locks) {
                    // The first lock that names an owner wins; locks without one are passed over.
                    if (otherOwner.isEmpty())
                        otherOwner = l.owner;
                }
            }
        }
        setState(DocumentLock::LockedByOther);
    });
}

DocumentLock::DocumentLock(const QUrl &url, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<DocumentLockPrivate>())
{
    d->q = this;
    d->url = url;
    // Single shot, because the answer to each refresh decides when the next is due: half the
    // timeout after success, a sixth after a passing failure.
    d->refreshTimer.setSingleShot(true);
    connect(&d->refreshTimer, &QTimer::timeout, this, &DocumentLock::refresh);
}

DocumentLock::~DocumentLock()
{
    d->refreshTimer.stop();
    if (d->running)
        d->running->kill(Job::Quietly);
    // A Lost lock is included, since its token is still stored and the server may yet know it. In
    // the other states there is nothing to give back.
    if ((d->state != Locked && d->state != Lost) || d->token.isEmpty())
        return;
    DavJob *job =
        davRequest("UNLOCK", d->url, {{"Lock-Token", "<" + d->token + ">"}}, QByteArray(), HideProgressInfo);
    // With the event loop running the request goes out by itself. After it
    // has ended (the application exits) it is waited for here, briefly: a
    // lock left behind keeps others out until it expires.
    if (!QCoreApplication::instance() || QThread::currentThread()->loopLevel() > 0)
        return;
    QEventLoop loop;
    // Either the job's result or the timer below ends the loop, whichever comes first.
    connect(job, &Job::result, &loop, &QEventLoop::quit);
    // A timer of this frame, not a single shot: that one would outlive the
    // loop and, with no event loop left to delete it, leak.
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(3000);
    // The job may be deleted while the loop runs, so it is looked at afterwards only through this
    // pointer.
    const QPointer<DavJob> guard(job);
    // User input is held back, so that no click or key press is handled while this object is being
    // destroyed.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A finished job deletes itself later; no later comes at exit.
    if (guard && guard->isFinished())
        delete guard.data();
}

namespace {
std::atomic_bool editingLocks{true};
}

bool DocumentLock::editingLocksEnabled()
{
    return editingLocks;
}

void DocumentLock::setEditingLocksEnabled(bool enabled)
{
    editingLocks = enabled;
}

QUrl DocumentLock::url() const
{
    return d->url;
}

DocumentLock::State DocumentLock::state() const
{
    return d->state;
}

// Empty in Lost too, although the private object still keeps the token for the UNLOCK.
QByteArray DocumentLock::token() const
{
    return d->state == Locked ? d->token : QByteArray();
}

bool DocumentLock::isLocking() const
{
    return d->state == Acquiring && d->locking;
}

QString DocumentLock::otherOwner() const
{
    return d->otherOwner;
}

QString DocumentLock::errorText() const
{
    return d->errorText;
}

void DocumentLock::setTimeout(int seconds)
{
    // The minimum of 1 keeps "Second-0" out of the requests. A timer already running keeps its
    // interval; the new value counts from the next request or arming on.
    d->timeout = qMax(1, seconds);
}

int DocumentLock::timeout() const
{
    return d->timeout;
}

void DocumentLock::setOwner(const QString &owner)
{
    d->owner = owner;
}

void DocumentLock::setWindow(QWidget *window)
{
    d->window = window;
}

// May be called again after LockedByOther, Lost or Failed, which starts over with cleared texts.
// NotSupported stays until release() or adopt() changes the state.
void DocumentLock::acquire()
{
    if (d->state == Locked || d->state == Acquiring || d->state == NotSupported)
        return;
    d->otherOwner.clear();
    d->errorText.clear();
    d->setState(Acquiring);
    const QString key = serverKey(d->url);
    {
        ServerClasses &classes = serverClasses();
        QMutexLocker locker(&classes.mutex);
        const auto known = classes.locks.constFind(key);
        if (known != classes.locks.cend()) {
            const bool locks = *known;
            // The answer is copied and the mutex released before going on, because setState()
            // emits. A slot that called acquire() on another lock would otherwise block on the
            // same mutex.
            locker.unlock();
            if (locks)
                d->lock();
            else
                d->setState(NotSupported);
            return;
        }
    }
    DavJob *job = d->start("OPTIONS", {});
    connect(job, &Job::result, this, [this, key](Job *j) {
        auto *job = static_cast<DavJob *>(j);
        if (d->state != Acquiring)
            return;
        // Status 0 means that no HTTP answer came. Nothing is recorded about the server then, so
        // the next acquire() asks again.
        if (job->error() && job->status() == 0) {
            d->errorText = job->errorText();
            d->setState(Failed);
            return;
        }
        const bool locks = !job->error() && announcesLocks(job->responseHeader("DAV"));
        {
            // The block ends the mutex's hold before lock() or setState() runs, for the same
            // reason as above.
            ServerClasses &classes = serverClasses();
            QMutexLocker locker(&classes.mutex);
            classes.locks.insert(key, locks);
        }
        if (locks)
            d->lock();
        else
            d->setState(NotSupported);
    });
}

void DocumentLock::refresh()
{
    if (d->state != Locked)
        return;
    auto headers = d->timeoutHeader();
    // A LOCK without a body but with the token in an If header renews the existing lock instead of
    // asking for a new one.
    headers.append(qMakePair(QByteArray("If"), QByteArray("(<" + d->token + ">)")));
    DavJob *job = d->start("LOCK", headers);
    connect(job, &Job::result, this, [this](Job *j) {
        auto *job = static_cast<DavJob *>(j);
        if (d->state != Locked)
            return;
        // 408 and 429 are 4xx answers that only ask for a later try, so they are handled like a
        // 5xx or no answer. A 412 thus ends in Lost, while a 503 leads to another attempt.
        const int status = job->status();
        if (!job->error()) {
            d->armRefresh();
        } else if (status >= 400 && status < 500 && status != 408 && status != 429) {
            // The server refuses the token (412, or 400 when it has no lock
            // at all): the lock is gone.
            d->errorText = LocalizedString("lintra6", "The lock on %1 is gone on the server (it expired or was "
                                                      "broken); others may change the document now.")
                               .subs(Detail::displayUrl(d->url)).toString();
            qCInfo(LINTRAHOST_LOG) << "Lock lost on" << Detail::displayUrl(d->url) << status;
            d->setState(Lost);
        } else {
            // No answer, or the server is busy: tried again soon, while the lock still holds.
            d->refreshTimer.start(qMax(500, d->timeout * 1000 / 6));
        }
    });
}

void DocumentLock::release()
{
    d->refreshTimer.stop();
    // Stops a request still under way, so that its answer cannot arrive after the lock was given
    // up.
    if (d->running)
        d->running->kill(Job::Quietly);
    if ((d->state == Locked || d->state == Lost) && !d->token.isEmpty()) {
        // Sent without start(), so it is not recorded as running and a later kill by this object
        // does not cut it off. Its result is not watched: the state becomes Unlocked whatever the
        // server answers.
        DavJob *job = davRequest("UNLOCK", d->url, {{"Lock-Token", "<" + d->token + ">"}}, QByteArray(),
                                 HideProgressInfo);
        JobWidgets::setWindow(job, d->window);
    }
    d->token.clear();
    d->setState(Unlocked);
}

// An unusable token is ignored and the state left as it was. The server is not asked here; if it
// no longer knows the token, the first refresh, after half the timeout, turns the state to Lost.
void DocumentLock::adopt(const QByteArray &token)
{
    const QByteArray clean = cleanToken(token);
    if (clean.isEmpty())
        return;
    d->token = clean;
    d->setState(Locked);
    d->armRefresh();
}

} // namespace Fetch
