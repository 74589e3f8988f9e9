/*
 * Reads a WebDAV multistatus answer piece by piece and yields an entry as soon as its response
 * element closes. feed() hands slices of data to an XML stream reader and parse() drains its
 * tokens; a stack gives each open element its meaning from its place. Property values are gathered
 * per propstat, merged into the response only when that propstat has a 2xx status, and turned into
 * an entry at the response's end. Addresses are checked against the requested folder. The first
 * failure is final, and finish() must be called after the last data to tell a complete listing
 * from a cut-off one.
 */
#include "multistatusparser_p.h"

#include "davutil_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"

#include <QtCore/QMimeDatabase>
#include <QtCore/QXmlStreamReader>

#include <sys/stat.h>

namespace Fetch::Detail {

namespace {

// The elements of the DAV: namespace a listing is read from. Everything
// else, and these in places where they mean nothing, is Other.
enum class Tag : quint8 {
    Other,
    Multistatus,
    Response,
    Href,
    Status,
    Propstat,
    Prop,
    ResourceType,
    Collection,
    ContentLength,
    LastModified,
    ContentType,
    ETag,
    DisplayName,
    LockDiscovery,
    ActiveLock,
    LockScope,
    Exclusive,
    Shared,
    LockType,
    Write,
    Depth,
    Owner,
    Timeout,
    LockToken,
    // No element has this name: it is an href directly below a locktoken. placed() assigns it, so
    // that a lock's token is not mistaken for the address of an entry.
    LockHref,
};

// The comparison is case-sensitive, as XML names are. The caller checks the namespace first; a
// name that is not in the table becomes Other.
Tag davTag(QStringView name)
{
    struct Known {
        const char16_t *name;
        Tag tag;
    };
    static const Known known[] = {
        {u"multistatus", Tag::Multistatus},     {u"response", Tag::Response},
        {u"href", Tag::Href},                   {u"status", Tag::Status},
        {u"propstat", Tag::Propstat},           {u"prop", Tag::Prop},
        {u"resourcetype", Tag::ResourceType},   {u"collection", Tag::Collection},
        {u"getcontentlength", Tag::ContentLength}, {u"getlastmodified", Tag::LastModified},
        {u"getcontenttype", Tag::ContentType},  {u"getetag", Tag::ETag},
        {u"displayname", Tag::DisplayName},     {u"lockdiscovery", Tag::LockDiscovery},
        {u"activelock", Tag::ActiveLock},       {u"lockscope", Tag::LockScope},
        {u"exclusive", Tag::Exclusive},         {u"shared", Tag::Shared},
        {u"locktype", Tag::LockType},           {u"write", Tag::Write},
        {u"depth", Tag::Depth},                 {u"owner", Tag::Owner},
        {u"timeout", Tag::Timeout},             {u"locktoken", Tag::LockToken},
    };
    for (const Known &k : known) {
        if (name == QStringView(k.name))
            return k.tag;
    }
    return Tag::Other;
}

// What an element means in the place it stands, given the meaning of its
// parent: a tag counts only below the tags it belongs under.
Tag placed(Tag parent, Tag tag, int depth)
{
    // The root has no parent to judge by, so it is recognised by its depth.
    if (depth == 1)
        return tag == Tag::Multistatus ? tag : Tag::Other;
    switch (parent) {
    case Tag::Multistatus:
        return tag == Tag::Response ? tag : Tag::Other;
    case Tag::Response:
        return tag == Tag::Href || tag == Tag::Status || tag == Tag::Propstat ? tag : Tag::Other;
    case Tag::Propstat:
        return tag == Tag::Prop || tag == Tag::Status ? tag : Tag::Other;
    case Tag::Prop:
        switch (tag) {
        case Tag::ResourceType: case Tag::ContentLength: case Tag::LastModified: case Tag::ContentType:
        case Tag::ETag: case Tag::DisplayName: case Tag::LockDiscovery:
            return tag;
        default:
            return Tag::Other;
        }
    case Tag::ResourceType:
        return tag == Tag::Collection ? tag : Tag::Other;
    case Tag::LockDiscovery:
        return tag == Tag::ActiveLock ? tag : Tag::Other;
    case Tag::ActiveLock:
        switch (tag) {
        case Tag::LockScope: case Tag::LockType: case Tag::Depth: case Tag::Owner: case Tag::Timeout:
        case Tag::LockToken:
            return tag;
        default:
            return Tag::Other;
        }
    case Tag::LockScope:
        return tag == Tag::Exclusive || tag == Tag::Shared ? tag : Tag::Other;
    case Tag::LockType:
        return tag == Tag::Write ? tag : Tag::Other;
    case Tag::LockToken:
        return tag == Tag::Href ? Tag::LockHref : Tag::Other;
    // Nothing below Other, or below an element that only holds text, has a meaning. An unknown
    // element thus hides its whole subtree, and an href inside an owner is not read as an address.
    default:
        return Tag::Other;
    }
}

// Picks the elements whose text is a value. Text elsewhere, such as the indentation between
// elements, is dropped.
bool collectsText(Tag tag)
{
    switch (tag) {
    case Tag::Href: case Tag::Status: case Tag::ContentLength: case Tag::LastModified: case Tag::ContentType:
    case Tag::ETag: case Tag::DisplayName: case Tag::Depth: case Tag::Owner: case Tag::Timeout: case Tag::LockHref:
        return true;
    default:
        return false;
    }
}

// The numeric code of "HTTP/1.1 200 OK"; 0 when there is none.
int statusCode(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    if (space < 0 || !trimmed.startsWith(QLatin1String("HTTP/")))
        return 0;
    QStringView rest = trimmed.mid(space + 1).trimmed();
    if (rest.size() < 3)
        return 0;
    bool ok = false;
    const int code = rest.left(3).toInt(&ok);
    // The code must be exactly three characters followed by a space or the end: "HTTP/1.1 200"
    // gives 200, but "HTTP/1.1 2000" gives 0.
    if (!ok || (rest.size() > 3 && rest[3] != QLatin1Char(' ')))
        return 0;
    return code;
}

// Tabs and line breaks count as control characters too, so a value that contains them is rejected.
bool hasControl(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// "/dav/" and "/dav" alike as "/dav"; the root as "".
QString withoutSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Holds the properties of one propstat, or the sum of the accepted ones. The defaults mean "not
// given": a size of -1, an invalid date, empty strings.
struct Props
{
    bool collection = false;
    qint64 size = -1;
    QDateTime modified;
    QString contentType;
    QByteArray etag;
    QString displayName;
    QList<DavLock> locks;
    // Set by the lockdiscovery element itself, even if it lists no locks.
    bool lockdiscovery = false;
};

} // namespace

// Carries the whole parsing state between calls of feed(), so a slice may end anywhere, even in
// the middle of a tag.
class MultiStatusParserPrivate
{
public:
    MultiStatusParserPrivate(const QUrl &requestUrl, const MultiStatusParser::Limits &limits);

    bool parse(QList<DavEntry> *out);
    void fail(const QString &text);
    void startElement();
    void endElement(QList<DavEntry> *out);
    void finishResponse(QList<DavEntry> *out);
    void applyProperty(Tag tag, Tag parent, const QString &value);
    void applyProps(const Props &props, DavEntry &entry) const;
    bool makeEntry(const QString &href, DavEntry *entry);

    QUrl requestUrl;
    QString folderPath; // decoded, without a trailing slash
    MultiStatusParser::Limits limits;
    QXmlStreamReader reader;
    QMimeDatabase mimeDb;

    // The meanings of the open elements, outermost first; its size is the current depth.
    QList<Tag> stack;
    qint64 fed = 0;
    // The value of fed when the reader last delivered a token. The distance to fed tells how much
    // data has gone in without completing one.
    qint64 fedAtLastToken = 0;
    qint64 entries = 0;
    // Counts addresses left out because they are invalid or not directly in the folder; they do
    // not end the listing.
    qint64 skipped = 0;
    bool failed = false;
    bool sawRoot = false;
    bool rootClosed = false;
    QString error;

    // Text of the element being read (its descendants' too, for an owner).
    int collectDepth = 0;
    QString text;

    // The response being read.
    QStringList hrefs;
    int responseStatus = 0;
    // Merged from the 2xx propstats of the current response.
    Props accepted;
    // The propstat being read.
    Props pending;
    int propstatStatus = 0;
    DavLock lock;
};

MultiStatusParserPrivate::MultiStatusParserPrivate(const QUrl &url, const MultiStatusParser::Limits &l)
    : requestUrl(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))
    , limits(l)
{
    // Kept in decoded form so that different escapings of one path compare equal:
    // "/dav/My%20Docs/" becomes "/dav/My Docs".
    folderPath = withoutSlash(requestUrl.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded));
    // Qt would expand the entities a document type declares; a listing
    // has none, so any declaration ends it (see parse()).
    reader.setNamespaceProcessing(true);
    stack.reserve(16);
}

// Only the first failure is kept; a later one, often just its consequence, does not replace the
// message.
void MultiStatusParserPrivate::fail(const QString &text)
{
    if (failed)
        return;
    failed = true;
    error = text;
    qCDebug(LINTRAHOST_LOG) << "WebDAV listing of" << requestUrl.toDisplayString(QUrl::RemoveUserInfo)
                            << "refused:" << text;
}

// Takes tokens until the reader runs dry, the document ends or something fails. True means that no
// fault was found so far, not that the listing is complete.
bool MultiStatusParserPrivate::parse(QList<DavEntry> *out)
{
    while (!failed) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // The stream reader reports this error whenever its data runs out. It is not fatal:
            // after more addData() reading goes on where it stopped.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                // An unfinished token makes the reader hold on to its data. This bound stops a
                // server from growing that buffer with one endless tag.
                if (fed - fedAtLastToken > limits.maxTokenBytes)
                    fail(LocalizedString("lintra6", "The server's listing holds an element larger than %1 KiB.")
                             .subs(limits.maxTokenBytes >> 10).toString());
                return !failed;
            }
            fail(LocalizedString("lintra6", "The server's answer is not a readable WebDAV listing: %1")
                     .subs(reader.errorString()).toString());
            return false;
        }
        fedAtLastToken = fed;
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(LocalizedString("lintra6",
                                 "The server's listing declares a document type or entities, which a listing never "
                                 "has; it was refused.")
                     .toString());
            return false;
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement(out);
            break;
        case QXmlStreamReader::Characters:
            // One value can arrive in several Characters tokens, so the text is appended. When the
            // limit is passed, fail() ends the loop through its condition.
            if (collectDepth > 0) {
                text += reader.text();
                if (text.size() > 65536)
                    fail(LocalizedString("lintra6", "The server's listing holds a value longer than %1 characters.")
                             .subs(65536).toString());
            }
            break;
        case QXmlStreamReader::EndDocument:
            return true;
        default:
            break;
        }
    }
    return false;
}

void MultiStatusParserPrivate::startElement()
{
    // Counted before the element is pushed, so the root is at depth 1. An element over the limit
    // is never pushed, and parsing stops there.
    const int depth = int(stack.size()) + 1;
    if (depth > limits.maxDepth) {
        fail(LocalizedString("lintra6", "The server's listing is nested deeper than %1 levels.")
                 .subs(limits.maxDepth).toString());
        return;
    }
    const Tag parent = stack.isEmpty() ? Tag::Other : stack.last();
    // The namespace decides before the name does: an href from any namespace other than "DAV:" is
    // Other.
    const Tag tag = reader.namespaceUri() == QLatin1String("DAV:")
        ? placed(parent, davTag(reader.name()), depth) : Tag::Other;
    if (depth == 1) {
        if (tag != Tag::Multistatus) {
            fail(LocalizedString("lintra6", "The server's answer is not a WebDAV listing (it starts with <%1>).")
                     .subs(reader.name().left(64).toString()).toString());
            return;
        }
        sawRoot = true;
    }
    // Other is pushed as well, because endElement() removes one level for every closing tag.
    stack.append(tag);
    switch (tag) {
    case Tag::Response:
        hrefs.clear();
        responseStatus = 0;
        accepted = Props();
        break;
    case Tag::Propstat:
        // The status starts at 0, which is outside 200 to 299, so a propstat that never states one
        // is not accepted.
        pending = Props();
        propstatStatus = 0;
        break;
    case Tag::ResourceType:
        pending.collection = false;
        break;
    case Tag::Collection:
        pending.collection = true;
        break;
    case Tag::LockDiscovery:
        pending.lockdiscovery = true;
        break;
    case Tag::ActiveLock:
        lock = DavLock();
        break;
    case Tag::Exclusive:
        lock.exclusive = true;
        break;
    case Tag::Shared:
        lock.exclusive = false;
        break;
    case Tag::Write:
        lock.write = true;
        break;
    // The type starts as not being a write lock; a write element inside sets it.
    case Tag::LockType:
        lock.write = false;
        break;
    default:
        break;
    }
    // Collecting begins at the outermost element that wants text and lasts until that one closes.
    // For an owner written as a nested href, the inner text therefore ends up in the owner's
    // value.
    if (collectDepth == 0 && collectsText(tag)) {
        collectDepth = depth;
        text.clear();
    }
}

void MultiStatusParserPrivate::endElement(QList<DavEntry> *out)
{
    // Taken before the pop, so it equals the depth startElement() computed for this element and
    // can be compared with collectDepth.
    const int depth = int(stack.size());
    const Tag tag = stack.takeLast();
    const Tag parent = stack.isEmpty() ? Tag::Other : stack.last();
    // The value is applied before the switch below, so that a status or property is in place when
    // its enclosing element closes.
    if (collectDepth == depth) {
        collectDepth = 0;
        applyProperty(tag, parent, text);
        text.clear();
    }
    switch (tag) {
    case Tag::Propstat:
        // Decided only at the end of the propstat, because its status may follow its properties. A
        // 404 propstat, which lists what the resource lacks, is dropped as a whole.
        if (propstatStatus >= 200 && propstatStatus < 300) {
            // Several 2xx propstats add up; later values win.
            if (pending.collection)
                accepted.collection = true;
            if (pending.size >= 0)
                accepted.size = pending.size;
            if (pending.modified.isValid())
                accepted.modified = pending.modified;
            if (!pending.contentType.isEmpty())
                accepted.contentType = pending.contentType;
            if (!pending.etag.isEmpty())
                accepted.etag = pending.etag;
            if (!pending.displayName.isEmpty())
                accepted.displayName = pending.displayName;
            if (pending.lockdiscovery) {
                accepted.lockdiscovery = true;
                // Locks are added up, unlike the single values above, since a resource can have
                // several shared ones.
                accepted.locks += pending.locks;
            }
        }
        break;
    case Tag::ActiveLock:
        // Further locks on one resource are dropped silently, which bounds the memory an entry
        // takes.
        if (pending.locks.size() < 64)
            pending.locks.append(lock);
        break;
    case Tag::Response:
        finishResponse(out);
        break;
    default:
        break;
    }
    // finish() relies on this, as the reader itself never learns that no more data follows.
    if (stack.isEmpty())
        rootClosed = true;
}

void MultiStatusParserPrivate::applyProperty(Tag tag, Tag parent, const QString &value)
{
    switch (tag) {
    case Tag::Href:
        if (parent == Tag::Response && hrefs.size() < 64)
            hrefs.append(value.trimmed());
        break;
    // The same element reports on a whole response or on one propstat; its parent tells which of
    // the two.
    case Tag::Status:
        (parent == Tag::Response ? responseStatus : propstatStatus) = statusCode(value);
        break;
    case Tag::ContentLength: {
        bool ok = false;
        const QStringView trimmed = QStringView(value).trimmed();
        const qint64 size = trimmed.toLongLong(&ok);
        // The number conversion accepts a leading plus sign, which is no valid length, so it is
        // excluded separately. After a bad value the size stays as it was, by default -1 for
        // unknown.
        if (ok && size >= 0 && !trimmed.startsWith(QLatin1Char('+')))
            pending.size = size;
        break;
    }
    case Tag::LastModified:
        // An unreadable date yields an invalid value, which the merge at the end of the propstat
        // passes over.
        pending.modified = MultiStatusParser::parseHttpDate(value.trimmed().toLatin1());
        break;
    case Tag::ContentType: {
        // Parameters are cut off and the case is folded: "Text/HTML; charset=utf-8" becomes
        // "text/html".
        QString type = value.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
        const qsizetype slash = type.indexOf(QLatin1Char('/'));
        static const QString allowed = QStringLiteral("!#$&-^_.+");
        // Wants exactly one slash with something on both sides. A type that fails this or the
        // character check is left out, and applyProps() then goes by the name.
        bool ok = slash > 0 && slash < type.size() - 1 && type.size() <= 255 && type.count(QLatin1Char('/')) == 1;
        for (QChar c : type) {
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('/') && !allowed.contains(c))
                ok = false;
        }
        if (ok)
            pending.contentType = type;
        break;
    }
    case Tag::ETag: {
        const QString trimmed = value.trimmed();
        // The tag is kept as sent, with its quotes and a "W/" prefix if there is one; only
        // surrounding space is removed.
        if (!trimmed.isEmpty() && trimmed.size() <= 1024 && !hasControl(trimmed))
            pending.etag = trimmed.toUtf8();
        break;
    }
    case Tag::DisplayName:
        if (!hasControl(value))
            pending.displayName = value.left(1024);
        break;
    case Tag::Depth:
        lock.depth = value.trimmed().left(16);
        break;
    case Tag::Owner:
        // Line breaks and indentation between nested elements shrink to single spaces, so the
        // owner fits on one line.
        lock.owner = value.simplified().left(1024);
        break;
    case Tag::Timeout: {
        // The first of a comma-separated list: "Second-3600" or "Infinite".
        const QString first = value.section(QLatin1Char(','), 0, 0).trimmed();
        // -1 stands for a lock without end, 0 for a count that is unreadable or not positive.
        // "Second-3600, Infinite" gives 3600: only the first choice counts, and the digits start
        // after the seven characters of "Second-".
        if (first.compare(QLatin1String("Infinite"), Qt::CaseInsensitive) == 0) {
            lock.timeoutSeconds = -1;
        } else if (first.startsWith(QLatin1String("Second-"), Qt::CaseInsensitive)) {
            bool ok = false;
            const qint64 seconds = QStringView(first).mid(7).toLongLong(&ok);
            lock.timeoutSeconds = ok && seconds > 0 ? seconds : 0;
        }
        break;
    }
    case Tag::LockHref: {
        const QString token = value.trimmed();
        // A token with a bracket, a space or a control character could not be written between
        // angle brackets in a header, so it is left out entirely.
        if (!token.isEmpty() && token.size() <= 1024 && !hasControl(token) && !token.contains(QLatin1Char('<'))
            && !token.contains(QLatin1Char('>')) && !token.contains(QLatin1Char(' ')))
            lock.token = token.toUtf8();
        break;
    }
    default:
        break;
    }
}

// Fills in address and name. On false the href was either skipped and counted, or it pointed to
// another server and the whole listing has failed.
bool MultiStatusParserPrivate::makeEntry(const QString &href, DavEntry *entry)
{
    const QUrl reference(href, QUrl::TolerantMode);
    if (!reference.isValid()) {
        ++skipped;
        return false;
    }
    // Relative and absolute hrefs both become full addresses. Dot segments are resolved before the
    // checks below, so "/dav/../x" is judged as "/x".
    const QUrl resolved = requestUrl.resolved(reference).adjusted(QUrl::NormalizePathSegments);
    // webdav:// lists what the server calls http://.
    const QString wireScheme = wireUrl(requestUrl).scheme();
    const int defaultPort = wireScheme == QLatin1String("https") ? 443 : 80;
    if (wireUrl(resolved).scheme() != wireScheme || resolved.host() != requestUrl.host()
        || resolved.port(defaultPort) != requestUrl.port(defaultPort)) {
        fail(LocalizedString("lintra6", "The server's listing names an entry elsewhere (%1); nothing there was read.")
                 .subs(resolved.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                         | QUrl::RemoveFragment)
                           .toDisplayString()
                           .left(200))
                 .toString());
        return false;
    }
    const QString path = withoutSlash(resolved.path(QUrl::FullyDecoded));
    // Only the path comes from the server. Scheme, user and port stay as the caller wrote them, so
    // the entry can be opened with the same login.
    QUrl url = requestUrl;
    url.setPath(resolved.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    // Both sides are without a trailing slash here, so the folder is recognised whichever way the
    // server writes it. For the root of the server the name is empty.
    if (path == folderPath) {
        entry->isSelf = true;
        entry->item = FileItem(url, QString(), 0);
        entry->item.setName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        return true;
    }
    // Only direct children pass. With the folder "/dav", "/dav/a" is taken, while "/dav/a/b" is
    // skipped because its parent part is "/dav/a". An escaped slash within a name is decoded by
    // now and is skipped in the same way.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || path.left(slash) != folderPath || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QChar(0))) {
        ++skipped;
        return false;
    }
    entry->item = FileItem(url, QString(), 0);
    entry->item.setName(name);
    return true;
}

void MultiStatusParserPrivate::applyProps(const Props &props, DavEntry &entry) const
{
    FileItem &item = entry.item;
    const QString name = item.name();
    // A folder's item is built anew with a slash at the end of its address, so that relative names
    // resolve inside it. The name saved above is put back, and a size the server gave for it is
    // not used.
    if (props.collection) {
        QUrl url = item.url();
        if (!url.path().endsWith(QLatin1Char('/')))
            url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
        item = FileItem(url, QStringLiteral("inode/directory"), S_IFDIR);
        item.setName(name);
    } else {
        item.setMode(S_IFREG);
        QString type;
        if (!props.contentType.isEmpty()) {
            // An alias is replaced by the type's main name; a type the database does not know is
            // kept as sent.
            const QMimeType known = mimeDb.mimeTypeForName(props.contentType);
            type = known.isValid() ? known.name() : props.contentType;
        }
        // What a server says when it does not know: the name may tell more.
        if (type.isEmpty() || type == QLatin1String("application/octet-stream")) {
            const QMimeType byName = mimeDb.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
            // "report.pdf" sent as application/octet-stream becomes application/pdf. An unknown
            // extension gives only the default type, which is taken just when the server named
            // none.
            if (type.isEmpty() || !byName.isDefault())
                type = byName.name();
        }
        item.setMimeType(type);
        item.setSize(props.size);
    }
    item.setModificationTime(props.modified);
    item.setEntityTag(props.etag);
    item.setDisplayName(props.displayName);
    entry.locks = props.locks;
}

// Turns the finished response into entries. Those already appended stay in the list even if a
// later one fails.
void MultiStatusParserPrivate::finishResponse(QList<DavEntry> *out)
{
    if (hrefs.isEmpty()) {
        fail(LocalizedString("lintra6", "The server's listing has an entry without an address.").toString());
        return;
    }
    // A response with a status of its own (and no propstat) reports on the
    // hrefs as a whole: a 2xx names entries without properties, anything
    // else entries that are not there.
    if (responseStatus != 0 && !(responseStatus >= 200 && responseStatus < 300))
        return;
    for (const QString &href : std::as_const(hrefs)) {
        // Checked before adding, so a listing with exactly the maximum still passes. The folder's
        // own entry counts towards it.
        if (entries >= limits.maxEntries) {
            fail(LocalizedString("lintra6", "The server's listing has more than %1 entries.")
                     .subs(limits.maxEntries).toString());
            return;
        }
        DavEntry entry;
        // A skipped href does not end the loop, so a later href of the same response can still
        // supply the entry.
        if (!makeEntry(href, &entry))
            continue;
        applyProps(accepted, entry);
        ++entries;
        out->append(std::move(entry));
        if (responseStatus == 0)
            break; // a propstat response names one resource
    }
}

MultiStatusParser::MultiStatusParser(const QUrl &requestUrl)
    : MultiStatusParser(requestUrl, Limits())
{
}

MultiStatusParser::MultiStatusParser(const QUrl &requestUrl, const Limits &limits)
    : d(std::make_unique<MultiStatusParserPrivate>(requestUrl, limits))
{
}

MultiStatusParser::~MultiStatusParser() = default;

// Appends the entries that data completes. After a failure it takes no more data and returns
// false, but entries found earlier in the same call are already in the list.
bool MultiStatusParser::feed(QByteArrayView data, QList<DavEntry> *out)
{
    // In slices, so that the size checks see an oversized token early.
    constexpr qsizetype slice = 64 * 1024;
    while (!d->failed && !data.isEmpty()) {
        const QByteArrayView part = data.first(qMin(slice, data.size()));
        data = data.sliced(part.size());
        // Tested before the slice is handed over, so the reader never receives more than the limit
        // in total.
        if (d->fed + part.size() > d->limits.maxBytes) {
            d->fail(LocalizedString("lintra6", "The server's listing is larger than %1 MiB.")
                        .subs(d->limits.maxBytes >> 20).toString());
            break;
        }
        d->fed += part.size();
        d->reader.addData(part.toByteArray());
        d->parse(out);
    }
    return !d->failed;
}

// To be called once all data has been fed. It may still append entries, so the list needs a look
// even when the result is false.
bool MultiStatusParser::finish(QList<DavEntry> *out)
{
    if (d->failed)
        return false;
    d->parse(out);
    // The reader cannot know that nothing follows the root element: the
    // closed root is the end.
    if (!d->failed && !d->rootClosed) {
        // An answer without a single byte gets its own message; anything else without a closed
        // root counts as cut off.
        if (!d->sawRoot && d->fed == 0)
            d->fail(LocalizedString("lintra6", "The server sent an empty answer instead of a listing.").toString());
        else
            d->fail(LocalizedString("lintra6", "The server's listing ends before it is complete.").toString());
    }
    return !d->failed;
}

bool MultiStatusParser::hasError() const
{
    return d->failed;
}

QString MultiStatusParser::errorString() const
{
    return d->error;
}

qint64 MultiStatusParser::skippedEntries() const
{
    return d->skipped;
}

qint64 MultiStatusParser::entryCount() const
{
    return d->entries;
}

// Reads the three date forms HTTP allows by splitting them into parts: six parts for the two forms
// with a comma, five for the C library's form. Anything else gives an invalid QDateTime.
QDateTime MultiStatusParser::parseHttpDate(QByteArrayView text)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto month = [](QByteArrayView m) {
        // The names stand three letters apart, so "Nov" is found at i = 10 and gives 11. The 0 for
        // an unknown name doubles as false in the conditions below.
        for (int i = 0; i < 12; ++i) {
            if (m == QByteArrayView(months + 3 * i, 3))
                return i + 1;
        }
        return 0;
    };
    auto number = [](QByteArrayView digits, int *value) {
        // At most four digits keeps the value at 9999 or less, so it cannot overflow. The target
        // is written only when all characters are digits.
        if (digits.isEmpty() || digits.size() > 4)
            return false;
        int v = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    };
    // Takes "hh:mm:ss" with two digits each. A leap second is pulled back, since QTime has no
    // second 60: 23:59:60 becomes 23:59:59.
    auto clock = [&](QByteArrayView hms, QTime *time) {
        int h = 0, m = 0, s = 0;
        if (hms.size() != 8 || hms[2] != ':' || hms[5] != ':' || !number(hms.sliced(0, 2), &h)
            || !number(hms.sliced(3, 2), &m) || !number(hms.sliced(6, 2), &s))
            return false;
        *time = QTime(h, m, s == 60 ? 59 : s);
        return time->isValid();
    };
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> list;
        qsizetype start = 0;
        // Runs one step past the end so that the last part is taken too. Repeated separators give
        // no empty parts, so "Nov  6" splits into two; the hyphen makes "06-Nov-94" into three,
        // like the form with spaces.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ' ' || text[i] == '-') {
                if (i > start)
                    list.append(text.sliced(start, i - start));
                start = i + 1;
            }
        }
        return list;
    }();
    int day = 0, mon = 0, year = 0;
    QTime time;
    // "Sun, 06 Nov 1994 08:49:37 GMT" and "Sunday, 06-Nov-94 08:49:37 GMT".
    if (parts.size() == 6 && parts[0].endsWith(',') && parts[5] == "GMT") {
        if (!number(parts[1], &day) || !(mon = month(parts[2])) || !number(parts[3], &year)
            || !clock(parts[4], &time))
            return QDateTime();
        // Two-digit years are placed between 1970 and 2069: 94 becomes 1994, 69 becomes 2069.
        if (parts[3].size() == 2)
            year += year < 70 ? 2000 : 1900;
    } else if (parts.size() == 5) {
        // "Sun Nov  6 08:49:37 1994"
        if (!(mon = month(parts[1])) || !number(parts[2], &day) || !clock(parts[3], &time)
            || !number(parts[4], &year))
            return QDateTime();
    } else {
        return QDateTime();
    }
    // Days that do not exist, such as 31 February, are caught here. The weekday in the text is not
    // compared with the date.
    const QDate date(year, mon, day);
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace Fetch::Detail
