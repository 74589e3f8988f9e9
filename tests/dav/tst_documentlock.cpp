/*
 * Checks how DocumentLock moves between its states when a server grants, refuses, forgets or lacks
 * locks. In each case the FakeDavServer is made first and the lock objects after it, so the locks
 * are destroyed while the server still exists. The tests look from both sides: at the lock's state
 * and token, and at the requests and locks the server recorded. Answers come through the event
 * loop, so acquire() is followed by a wait for the state.
 */
#include "fakedavserver.h"

#include <LintraHost/documentlock.h>

#include <QtTest/QtTest>

using Fetch::DocumentLock;

// Locks while editing, against the server in memory. Each case uses a port
// of its own: what a server announces is remembered per server.
class tst_DocumentLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesAndGivesBack();
    void someoneElseHoldsIt();
    void serverWithoutLocks();
    void refreshedBeforeItRunsOut();
    void lostLockIsNoticed();
    void adoptedTokenIsGivenBack();

private:
    // Also true at once if the lock is already in that state, so it proves a change only after a
    // different one.
    static bool waitFor(DocumentLock &lock, DocumentLock::State state)
    {
        return QTest::qWaitFor([&] { return lock.state() == state; }, 5000);
    }
};

void tst_DocumentLock::takesAndGivesBack()
{
    FakeDavServer server;
    server.addFile("/dav/doc.txt", "text");
    DocumentLock lock(QUrl("http://127.0.0.1:1001/dav/doc.txt"));
    lock.setOwner("Alice <alice@example.org>");
    lock.acquire();
    QVERIFY(waitFor(lock, DocumentLock::Locked));
    // OPTIONS asks whether the server can lock; LOCK follows as requests[1].
    QCOMPARE(server.methods(), (QByteArrayList{"OPTIONS", "LOCK"}));
    QVERIFY(server.requests[1].body.contains("<D:exclusive/>"));
    QVERIFY(server.requests[1].body.contains("<D:write/>"));
    QCOMPARE(FakeDavServer::header(server.requests[1], "Timeout"), QByteArray("Second-300"));
    // The owner goes into an XML body, so its angle brackets are sent escaped.
    QCOMPARE(server.locks.value("/dav/doc.txt").owner, QString("Alice &lt;alice@example.org&gt;"));
    QCOMPARE(lock.token(), server.locks.value("/dav/doc.txt").token);

    const QByteArray token = lock.token();
    lock.release();
    // The state changes at once, while the UNLOCK may reach the server later, hence the wait
    // below.
    QCOMPARE(lock.state(), DocumentLock::Unlocked);
    QVERIFY(QTest::qWaitFor([&] { return server.locks.isEmpty(); }, 2000));
    QCOMPARE(server.requests.last().method, QByteArray("UNLOCK"));
    QCOMPARE(FakeDavServer::header(server.requests.last(), "Lock-Token"), "<" + token + ">");
    // The class of a server is asked once.
    lock.acquire();
    QVERIFY(waitFor(lock, DocumentLock::Locked));
    QCOMPARE(server.methods().count("OPTIONS"), 1);
}

void tst_DocumentLock::someoneElseHoldsIt()
{
    FakeDavServer server;
    server.addFile("/dav/doc.txt", "text");
    DocumentLock first(QUrl("http://127.0.0.1:1002/dav/doc.txt"));
    first.setOwner("Bob Builder");
    first.acquire();
    QVERIFY(waitFor(first, DocumentLock::Locked));
    DocumentLock second(QUrl("http://127.0.0.1:1002/dav/doc.txt"));
    second.acquire();
    QVERIFY(waitFor(second, DocumentLock::LockedByOther));
    QCOMPARE(second.otherOwner(), QString("Bob Builder"));
    QVERIFY(second.token().isEmpty());
    // After the first gives it back, the second may take it.
    first.release();
    // Without this wait the second LOCK could arrive before the UNLOCK and be refused again.
    QVERIFY(QTest::qWaitFor([&] { return server.locks.isEmpty(); }, 2000));
    second.acquire();
    QVERIFY(waitFor(second, DocumentLock::Locked));
}

void tst_DocumentLock::serverWithoutLocks()
{
    FakeDavServer server;
    server.locking = false;
    DocumentLock lock(QUrl("http://127.0.0.1:1003/dav/doc.txt"));
    lock.acquire();
    QVERIFY(waitFor(lock, DocumentLock::NotSupported));
    // No LOCK follows once OPTIONS has shown that locks are missing.
    QCOMPARE(server.methods(), QByteArrayList{"OPTIONS"});
}

void tst_DocumentLock::refreshedBeforeItRunsOut()
{
    FakeDavServer server;
    server.addFile("/dav/doc.txt", "text");
    DocumentLock lock(QUrl("http://127.0.0.1:1004/dav/doc.txt"));
    lock.setTimeout(2);
    lock.acquire();
    QVERIFY(waitFor(lock, DocumentLock::Locked));
    // 2.6 seconds outlast the 2 second timeout, so the expiry checked below can lie ahead only if
    // a refresh went out in between.
    QTest::qWait(2600);
    QCOMPARE(lock.state(), DocumentLock::Locked);
    QVERIFY(server.locks.value("/dav/doc.txt").expires > QDateTime::currentDateTimeUtc());
    const Fetch::Detail::WebRequest &refresh = server.requests.last();
    QCOMPARE(refresh.method, QByteArray("LOCK"));
    // A refresh is a LOCK without a body that names its token in the If header; with a body it
    // would ask for a new lock.
    QVERIFY(refresh.body.isEmpty());
    QCOMPARE(FakeDavServer::header(refresh, "If"), "(<" + lock.token() + ">)");
}

void tst_DocumentLock::lostLockIsNoticed()
{
    FakeDavServer server;
    server.addFile("/dav/doc.txt", "text");
    DocumentLock lock(QUrl("http://127.0.0.1:1005/dav/doc.txt"));
    lock.acquire();
    QVERIFY(waitFor(lock, DocumentLock::Locked));
    server.locks.clear(); // broken by an administrator
    QSignalSpy changes(&lock, &DocumentLock::stateChanged);
    lock.refresh();
    QVERIFY(waitFor(lock, DocumentLock::Lost));
    QVERIFY(lock.errorText().contains("gone on the server"));
    QVERIFY(lock.token().isEmpty());
}

void tst_DocumentLock::adoptedTokenIsGivenBack()
{
    FakeDavServer server;
    server.addFile("/dav/doc.txt", "text");
    // Valid for 60 seconds, so that an empty lock list within the 2 second wait comes from the
    // UNLOCK and not from expiry.
    server.locks.insert("/dav/doc.txt", {"opaquelocktoken:left-by-a-crash", "me", QDateTime::currentDateTimeUtc().addSecs(60)});
    DocumentLock lock(QUrl("http://127.0.0.1:1006/dav/doc.txt"));
    lock.adopt("opaquelocktoken:left-by-a-crash");
    lock.release();
    QVERIFY(QTest::qWaitFor([&] { return server.locks.isEmpty(); }, 2000));
    // A token that could break a header is not taken.
    lock.adopt("bad\r\nX-Injected: 1");
    QCOMPARE(lock.state(), DocumentLock::Unlocked);
}

QTEST_GUILESS_MAIN(tst_DocumentLock)
#include "tst_documentlock.moc"
