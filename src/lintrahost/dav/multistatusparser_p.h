#ifndef LINTRAHOST_MULTISTATUSPARSER_P_H
#define LINTRAHOST_MULTISTATUSPARSER_P_H

#include <LintraHost/fileitem.h>
#include <LintraHost/lintrahost_export.h>

#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace Fetch::Detail {

// One lock a server reports on a resource (DAV:activelock).
struct DavLock
{
    // Who took it, as the locking client described itself; may be empty.
    QString owner;
    // The lock token (usually "opaquelocktoken:..."); empty when not shown.
    QByteArray token;
    // Seconds left when the server answered; -1 for "Infinite", 0 unknown.
    qint64 timeoutSeconds = 0;
    bool exclusive = true;
    bool write = true;
    // "0", "1" or "infinity", as sent.
    QString depth;
};

// One entry of a listing: its item and the locks on it.
struct DavEntry
{
    FileItem item;
    QList<DavLock> locks;
    // The entry describes the folder that was asked for, not one of its
    // children.
    bool isSelf = false;
};

class MultiStatusParserPrivate;

// Reads a 207 Multi-Status answer as it arrives, chunk by chunk, and hands
// out each entry as soon as its element is complete: a listing of any size
// is held only as far as one entry. Refuses what a listing never needs and
// a hostile server might send: document types (and with them entity
// declarations), deep nesting, oversized elements or answers, entries on
// another host or scheme. A property whose propstat status is not 2xx is
// missing; the entry stays.
//
// Entries that are neither the folder asked for nor its direct children
// are left out.
class LINTRAHOST_EXPORT MultiStatusParser
{
public:
    struct Limits
    {
        qint64 maxBytes = qint64(512) << 20;
        int maxDepth = 32;
        // A single token (text, tag) that does not end within this many bytes.
        qint64 maxTokenBytes = qint64(1) << 20;
        qint64 maxEntries = 1000000;
    };

    explicit MultiStatusParser(const QUrl &requestUrl);
    MultiStatusParser(const QUrl &requestUrl, const Limits &limits);
    ~MultiStatusParser();
    MultiStatusParser(const MultiStatusParser &) = delete;
    MultiStatusParser &operator=(const MultiStatusParser &) = delete;

    // Parses the next bytes of the answer and appends the entries they
    // complete to out. False once the answer is refused; errorString() says why.
    bool feed(QByteArrayView data, QList<DavEntry> *out);
    // The answer ended; false when it is incomplete or was refused.
    bool finish(QList<DavEntry> *out);

    bool hasError() const;
    // Why the answer was refused, for the user.
    QString errorString() const;
    // Entries left out because they were not in the folder asked for.
    qint64 skippedEntries() const;
    // Entries handed out so far, the folder itself included.
    qint64 entryCount() const;

    // An HTTP date (RFC 1123, with the older forms of RFC 9110) in UTC;
    // invalid when it is none.
    static QDateTime parseHttpDate(QByteArrayView text);

private:
    std::unique_ptr<MultiStatusParserPrivate> d;
};

} // namespace Fetch::Detail

#endif
