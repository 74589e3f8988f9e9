/*
 * Answers WebDAV requests without a network. send() records the request and lets answer() work out
 * status, headers and body at once from the nodes and locks maps, which it also changes; an
 * Exchange then plays the result back from the event loop. The server's state is thus ahead of
 * what the client has read. The constructor installs the object as the transport's instance and
 * the destructor clears it, so it has to exist before a job sends, and two at a time would
 * displace each other. Tests may set the public fields directly.
 */
#ifndef FAKEDAVSERVER_H
#define FAKEDAVSERVER_H

#include "webtransport_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

// A WebDAV server in memory behind the transport interface: folders and
// files by path, class 2 locks with owners and tokens, the conditions a
// careful server checks. Answers arrive from the event loop in small chunks,
// as from a network. With listing off it answers as nginx does (405 to
// PROPFIND, no locks).
class FakeDavServer : public Fetch::Detail::WebTransport
{
public:
    struct Node
    {
        bool folder = false;
        QByteArray content;
        QByteArray etag;
        QString type;
    };
    struct Lock
    {
        // Stored without the angle brackets, which are added wherever it is written to or compared
        // with a header.
        QByteArray token;
        QString owner;
        QDateTime expires;
    };

    bool listing = true;
    bool locking = true;
    // Bytes per delivery. Must be above 0: at 0 a body that is not empty would never come to its
    // end.
    int chunkSize = 97;
    QMap<QString, Node> nodes; // decoded paths; folders end in '/'
    QMap<QString, Lock> locks;
    QList<Fetch::Detail::WebRequest> requests;

    FakeDavServer()
    {
        nodes.insert(QStringLiteral("/dav/"), Node{true, {}, {}, {}});
        setInstance(this);
    }
    ~FakeDavServer() override { setInstance(nullptr); }

    void addFile(const QString &path, const QByteArray &content, const QString &type = QString())
    {
        // The tag hashes content and path, so rewriting the same bytes keeps it and other bytes
        // give a new one, short of a collision. A node already at that path is replaced whole, its
        // type included.
        nodes.insert(path, Node{false, content, '"' + QByteArray::number(qHash(content + path), 16) + '"', type});
    }
    void addFolder(const QString &path) { nodes.insert(path, Node{true, {}, {}, {}}); }

    QByteArrayList methods() const
    {
        QByteArrayList list;
        for (const auto &r : requests)
            list << r.method;
        return list;
    }
    static QByteArray header(const Fetch::Detail::WebRequest &r, QByteArrayView name)
    {
        for (const auto &h : r.headers) {
            if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }

    Fetch::Detail::WebExchange *send(const Fetch::Detail::WebRequest &request, QObject *parent) override
    {
        requests.append(request);
        auto *exchange = new Exchange;
        exchange->setParent(parent);
        int status = 500;
        Fetch::Detail::WebHeaders headers;
        QByteArray body;
        answer(request, &status, &headers, &body);
        exchange->play(status, headers, body, chunkSize);
        return exchange;
    }

private:
    class Exchange : public Fetch::Detail::WebExchange
    {
    public:
        void play(int status, const Fetch::Detail::WebHeaders &headers, const QByteArray &body, int chunk)
        {
            // Put off to the event loop so that the caller of send() has the exchange, and can
            // connect to it, before the head arrives.
            QTimer::singleShot(0, this, [=] {
                setHead(status, headers);
                qsizetype at = 0;
                auto *timer = new QTimer(this);
                QObject::connect(timer, &QTimer::timeout, this, [=]() mutable {
                    if (isAborted()) {
                        timer->stop();
                        return;
                    }
                    // Checked before delivering, so the end comes one tick after the last piece. A
                    // body of 200 bytes in pieces of 97 goes out as 97, 97 and 6, and the fourth
                    // tick finishes; an empty body finishes on the first.
                    if (at >= body.size()) {
                        timer->stop();
                        finish();
                        return;
                    }
                    deliver(body.mid(at, chunk));
                    at += chunk;
                });
                timer->start(0);
            });
        }
    };

    // Gives the folder with its slash: "/dav/sub/" and "/dav/a.txt" both lead to "/dav/", and "/"
    // to an empty string.
    static QString parentOf(const QString &path)
    {
        QString p = path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
        return p.left(p.lastIndexOf(QLatin1Char('/')) + 1);
    }

    // The lock on path that is still in force.
    const Lock *lockOn(const QString &path)
    {
        auto it = locks.find(path);
        if (it == locks.end())
            return nullptr;
        // Expired locks are dropped here, on the next look, not by a timer. This is why the method
        // is not const, nor those that call it.
        if (it->expires < QDateTime::currentDateTimeUtc()) {
            locks.erase(it);
            return nullptr;
        }
        return &*it;
    }
    bool lockedAgainst(const Fetch::Detail::WebRequest &r, const QString &path)
    {
        const Lock *l = lockOn(path);
        return l && !header(r, "If").contains("<" + l->token + ">");
    }

    QByteArray propEntry(const QString &path, const Node &node)
    {
        QByteArray props = node.folder ? "<D:resourcetype><D:collection/></D:resourcetype>"
                                       : "<D:resourcetype/><D:getcontentlength>" + QByteArray::number(node.content.size())
                + "</D:getcontentlength><D:getetag>" + node.etag + "</D:getetag>";
        if (!node.type.isEmpty())
            props += "<D:getcontenttype>" + node.type.toUtf8() + "</D:getcontenttype>";
        props += "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>";
        props += "<D:lockdiscovery>" + activeLock(path) + "</D:lockdiscovery>";
        // The slash is exempt from encoding: "/dav/a b#.pdf" becomes "/dav/a%20b%23.pdf". The
        // second propstat reports displayname as missing, so a client has to cope with a mixed
        // answer.
        return "<D:response><D:href>" + QUrl::toPercentEncoding(path, "/") + "</D:href><D:propstat><D:prop>" + props
            + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
              "<D:propstat><D:prop><D:displayname/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status>"
              "</D:propstat></D:response>\n";
    }
    QByteArray activeLock(const QString &path)
    {
        const Lock *l = lockOn(path);
        if (!l)
            return {};
        // The owner was cut from the request as raw text, so it is escaped before it goes back
        // into XML. The timeout is what remains now, not what was granted.
        return "<D:activelock><D:locktype><D:write/></D:locktype><D:lockscope><D:exclusive/></D:lockscope>"
               "<D:depth>0</D:depth><D:owner>" + l->owner.toHtmlEscaped().toUtf8() + "</D:owner><D:timeout>Second-"
            + QByteArray::number(QDateTime::currentDateTimeUtc().secsTo(l->expires))
            + "</D:timeout><D:locktoken><D:href>" + l->token + "</D:href></D:locktoken></D:activelock>";
    }

    void answer(const Fetch::Detail::WebRequest &r, int *status, Fetch::Detail::WebHeaders *headers, QByteArray *body)
    {
        const QString path = r.url.path(QUrl::FullyDecoded);
        const QByteArray method = r.method;
        auto folderKey = [](QString p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); };
        // A folder asked for without its slash is found too: "/dav/sub" gives "/dav/sub/" if that
        // exists. If neither form does, key is the path as sent and the lookups below miss.
        const QString key = nodes.contains(path) ? path : nodes.contains(folderKey(path)) ? folderKey(path) : path;
        if (method == "OPTIONS") {
            *status = 200;
            headers->append(qMakePair(QByteArray("DAV"), QByteArray(locking ? "1, 2" : "1")));
            return;
        }
        if (method == "PROPFIND") {
            if (!listing) {
                *status = 405;
                return;
            }
            if (!nodes.contains(key)) {
                *status = 404;
                return;
            }
            *status = 207;
            QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n";
            out += propEntry(key, nodes[key]);
            // Any depth but 1 describes the resource alone. Only direct children follow: the
            // parent of "/dav/sub/c.txt" is "/dav/sub/", so it is left out of a listing of
            // "/dav/".
            if (header(r, "Depth") == "1" && nodes[key].folder) {
                for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
                    if (it.key() != key && parentOf(it.key()) == key)
                        out += propEntry(it.key(), it.value());
                }
            }
            *body = out + "</D:multistatus>\n";
            return;
        }
        if (method == "MKCOL") {
            // 405 for a name already taken by a file or folder, 409 when the parent is absent;
            // parents are not created.
            if (nodes.contains(key)) {
                *status = 405;
            } else if (!nodes.contains(parentOf(path))) {
                *status = 409;
            } else {
                addFolder(folderKey(path));
                *status = 201;
            }
            return;
        }
        if (method == "DELETE") {
            if (!nodes.contains(key)) {
                *status = 404;
                return;
            }
            if (lockedAgainst(r, key)) {
                *status = 423;
                return;
            }
            // keys() returns a list of its own, so nodes can shrink meanwhile. The prefix counts
            // for folders alone, whose slash keeps "/dav/sub/" from matching "/dav/subject".
            for (const QString &k : nodes.keys()) {
                if (k == key || (key.endsWith(QLatin1Char('/')) && k.startsWith(key)))
                    nodes.remove(k);
            }
            *status = 204;
            return;
        }
        if (method == "MOVE") {
            const QUrl dest(QString::fromUtf8(header(r, "Destination")));
            QString to = dest.path(QUrl::FullyDecoded);
            if (!nodes.contains(key)) {
                *status = 404;
                return;
            }
            // With the slash on both sides the children's paths carry over: moving "/dav/sub/" to
            // "/dav/new" puts "/dav/sub/c.txt" at "/dav/new/c.txt".
            if (nodes[key].folder)
                to = folderKey(to);
            if (nodes.contains(to) || nodes.contains(folderKey(to))) {
                if (header(r, "Overwrite") == "F") {
                    *status = 412;
                    return;
                }
            }
            if (lockedAgainst(r, key)) {
                *status = 423;
                return;
            }
            for (const QString &k : nodes.keys()) {
                if (k == key || (key.endsWith(QLatin1Char('/')) && k.startsWith(key)))
                    nodes.insert(to + k.mid(key.size()), nodes.take(k));
            }
            *status = 201;
            return;
        }
        if (method == "PUT") {
            // The two conditions are looked at before the lock, so a stale copy gets 412 even
            // where the lock would give 423.
            if (header(r, "If-None-Match") == "*" && nodes.contains(key)) {
                *status = 412;
                return;
            }
            const QByteArray ifMatch = header(r, "If-Match");
            if (!ifMatch.isEmpty() && (!nodes.contains(key) || nodes[key].etag != ifMatch)) {
                *status = 412;
                return;
            }
            if (lockedAgainst(r, key)) {
                *status = 423;
                return;
            }
            const QByteArray ifHeader = header(r, "If");
            // lockedAgainst() passes when no lock is in force, so a token whose lock expired or
            // was removed is caught here.
            if (!ifHeader.isEmpty() && !lockOn(key)) {
                *status = 412; // a token that no longer holds
                return;
            }
            *status = nodes.contains(key) ? 204 : 201;
            addFile(key, r.body);
            headers->append(qMakePair(QByteArray("ETag"), QByteArray(nodes[key].etag)));
            return;
        }
        if (method == "LOCK") {
            const QByteArray timeout = header(r, "Timeout");
            qint64 seconds = 180;
            // Second-60 gives 60, Second-7200 is held to 3600, and a header that starts otherwise
            // keeps the default 180.
            if (timeout.startsWith("Second-"))
                seconds = qMin<qint64>(timeout.mid(7).toLongLong(), 3600);
            const Lock *held = lockOn(key);
            const QByteArray ifHeader = header(r, "If");
            if (r.body.isEmpty()) { // a refresh
                // Needs the token of a lock still in force; the refresh then keeps that token and
                // counts the time from now.
                if (!held || !ifHeader.contains("<" + held->token + ">")) {
                    *status = 412;
                    return;
                }
                locks[key].expires = QDateTime::currentDateTimeUtc().addSecs(seconds);
            } else {
                if (held) {
                    *status = 423;
                    *body = "<?xml version=\"1.0\"?><D:error xmlns:D=\"DAV:\"><D:lock-token-submitted/></D:error>";
                    return;
                }
                QString owner = QString::fromUtf8(r.body);
                const qsizetype a = owner.indexOf(QLatin1String("<D:owner>"));
                const qsizetype b = owner.indexOf(QLatin1String("</D:owner>"));
                // 9 is the length of the opening tag. A body without this exact pair of tags
                // leaves the owner empty.
                owner = a >= 0 && b > a ? owner.mid(a + 9, b - a - 9) : QString();
                Lock l{"opaquelocktoken:" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces), owner,
                       QDateTime::currentDateTimeUtc().addSecs(seconds)};
                locks.insert(key, l);
                // Locking a free name creates an empty file, so a later PUT to it with
                // If-None-Match: * gets 412.
                if (!nodes.contains(key))
                    addFile(key, {});
                headers->append(qMakePair(QByteArray("Lock-Token"), QByteArray("<" + l.token + ">")));
            }
            *status = 200;
            *body = "<?xml version=\"1.0\"?><D:prop xmlns:D=\"DAV:\"><D:lockdiscovery>" + activeLock(key)
                + "</D:lockdiscovery></D:prop>";
            return;
        }
        if (method == "UNLOCK") {
            const Lock *held = lockOn(key);
            // The whole header must equal the token in brackets; a lock that has expired gives 409
            // as well.
            if (!held || header(r, "Lock-Token") != "<" + held->token + ">") {
                *status = 409;
                return;
            }
            locks.remove(key);
            *status = 204;
            return;
        }
        *status = 405;
    }
};

#endif
