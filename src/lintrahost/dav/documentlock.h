#ifndef LINTRAHOST_DOCUMENTLOCK_H
#define LINTRAHOST_DOCUMENTLOCK_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <memory>

class QWidget;

namespace Fetch {

class DocumentLockPrivate;

// An exclusive write lock on a document of a WebDAV server, held while the
// user edits it. acquire() asks the server whether it locks at all (OPTIONS,
// "DAV: 1, 2", once per server), then takes the lock for a few minutes and
// refreshes it before it runs out. A lock that someone else holds is
// reported with its owner; one that the server no longer knows (expired,
// broken by an administrator) is noticed at the next refresh. release()
// and the destructor give the lock back.
class LINTRAHOST_EXPORT DocumentLock : public QObject
{
    Q_OBJECT
public:
    // Where the lock stands.
    enum State {
        // No lock is held or asked for.
        Unlocked,
        // The server is being asked.
        Acquiring,
        // The lock is ours; token() names it.
        Locked,
        // Someone else holds a lock: otherOwner() tells who.
        LockedByOther,
        // The server does not lock (no class 2): editing goes on without.
        NotSupported,
        // The lock was ours and is gone on the server.
        Lost,
        // The server could not be asked; errorText() tells why.
        Failed
    };
    Q_ENUM(State)

    // A lock for the document at url, not yet asked for.
    explicit DocumentLock(const QUrl &url, QObject *parent = nullptr);
    // Gives a held lock back.
    ~DocumentLock() override;

    // Whether read-write parts lock the remote documents their users edit;
    // on unless switched off.
    static bool editingLocksEnabled();
    // Switches the locks of read-write parts on or off for the process.
    static void setEditingLocksEnabled(bool enabled);

    // The document.
    QUrl url() const;
    // Where the lock stands now.
    State state() const;
    // The token of the lock while it is ours; empty otherwise.
    QByteArray token() const;
    // Whether the server, known to lock, is being asked for the lock: an
    // upload sent now would lack the token the server soon wants.
    bool isLocking() const;
    // Who holds the lock that is in the way, as its owner described itself.
    QString otherOwner() const;
    // Why the lock is Failed or Lost, for the user.
    QString errorText() const;

    // How long the server keeps the lock without a refresh; default 300 s.
    void setTimeout(int seconds);
    // The lock's timeout in seconds.
    int timeout() const;
    // What the server records as the lock's owner; default the user's
    // login name and host.
    void setOwner(const QString &owner);
    // The window for any question the requests ask (a password).
    void setWindow(QWidget *window);

    // Takes the lock, unless it is held, being taken, or not supported.
    void acquire();
    // Refreshes it now; a lock that is gone becomes Lost.
    void refresh();
    // Gives the lock back (UNLOCK); the state becomes Unlocked.
    void release();
    // Treats token as a lock of ours on the document (for a recovery after
    // a crash), so that release() gives it back.
    void adopt(const QByteArray &token);

Q_SIGNALS:
    // The lock went to state.
    void stateChanged(Fetch::DocumentLock::State state);

private:
    std::unique_ptr<DocumentLockPrivate> d;
};

} // namespace Fetch

#endif
