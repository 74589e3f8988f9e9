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
    enum State {
        Unlocked,
        Acquiring,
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

    explicit DocumentLock(const QUrl &url, QObject *parent = nullptr);
    ~DocumentLock() override;

    // Whether read-write parts lock the remote documents their users edit.
    // Off until uploads send the lock token: a server refuses the lock
    // holder's own save without it (423).
    static bool editingLocksEnabled();
    static void setEditingLocksEnabled(bool enabled);

    QUrl url() const;
    State state() const;
    // The token of the lock while it is ours; empty otherwise.
    QByteArray token() const;
    // Who holds the lock that is in the way, as its owner described itself.
    QString otherOwner() const;
    QString errorText() const;

    // How long the server keeps the lock without a refresh; default 300 s.
    void setTimeout(int seconds);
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
    void stateChanged(Fetch::DocumentLock::State state);

private:
    std::unique_ptr<DocumentLockPrivate> d;
};

} // namespace Fetch

#endif
