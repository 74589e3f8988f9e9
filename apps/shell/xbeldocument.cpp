/*
 * Holds an XBEL bookmark file as text and changes it by splicing that text, so what an edit does
 * not touch keeps its exact form. parse() lets in only data that both GLib's parser and scan()
 * accept; scan() walks m_text and records where the elements start and end. addUse() and
 * removeApplication() cut and insert at those offsets, which edits make stale, so a scan follows.
 * The exception is a new bookmark put before the root's end tag: it waits in m_unscanned until
 * something needs it. toByteArray() gives the text back.
 */
#include "xbeldocument.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

#include <glib.h>

namespace {

// Why GLib's markup parser, which GLib's bookmark reader uses, rejects data;
// empty when it takes it.
QString markupError(QByteArrayView data)
{
    // With no callbacks set, the parser does nothing but check the form of the markup.
    static const GMarkupParser ignoreAll = {};
    GMarkupParseContext *context = g_markup_parse_context_new(&ignoreAll, GMarkupParseFlags(0), nullptr, nullptr);
    GError *error = nullptr;
    // The second call finds what only the end can show, such as an element left open. It is
    // skipped after a failed first call, when error is already set.
    const bool ok = g_markup_parse_context_parse(context, data.data(), gssize(data.size()), &error)
        && g_markup_parse_context_end_parse(context, &error);
    g_markup_parse_context_free(context);
    QString text;
    if (!ok) {
        text = QString::fromUtf8(error ? error->message : "not well-formed");
        g_clear_error(&error);
    }
    return text;
}

// scan() compares the namespaces with the resolved URI and not with a prefix, so a file may bind
// them to prefixes of its own.
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString freedesktopOwner = QStringLiteral("http://freedesktop.org");

// The root has a separate end tag and declares both namespaces, so on a new document prefixFor()
// returns without an edit and addUse() can insert before the end tag.
const char emptyFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<xbel version=\"1.0\"\n"
                         "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                         "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                         ">\n"
                         "</xbel>\n";

// Goes over the source once, so the ampersands it writes are not escaped again. Values have to
// come in plain, as QXmlStreamReader hands them over.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        // Kept as they are: a parser turns raw ones in attributes into blanks.
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c; break;
        }
    }
    return out;
}

// A local file is named as the other programs of the desktop name it, so
// that they find the entry for it: everything but the unreserved characters
// and "!$&'()*+,:=@" escaped.
QString hrefOf(const QUrl &url)
{
    if (url.isLocalFile() && url.host().isEmpty())
        return QLatin1String("file://") + QString::fromLatin1(QUrl::toPercentEncoding(url.toLocalFile(), "/!$&'()*+,:=@"));
    return QString::fromLatin1(url.toEncoded());
}

// One document under two spellings of its URL.
QUrl normalized(const QUrl &url)
{
    return url.isLocalFile() && url.host().isEmpty() ? QUrl::fromLocalFile(url.toLocalFile()) : url;
}

QString stamp(const QDateTime &time)
{
    // Written in UTC whatever zone time is in: 10:00 at two hours ahead of UTC is stored as 08:00
    // with a Z at the end.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseStamp(const QString &text)
{
    // An invalid time stands for a missing or unreadable stamp; callers test isValid() before they
    // compare.
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        // Other writers give microseconds.
        static const QRegularExpression fraction(QStringLiteral("\\.(\\d{1,3})\\d*"));
        QString shorter = text;
        // Cuts and does not round: .123456 becomes .123, while .5 stays as it is. What still
        // cannot be read comes back invalid.
        shorter.replace(fraction, QStringLiteral(".\\1"));
        time = QDateTime::fromString(shorter, Qt::ISODateWithMs);
    }
    return time;
}

void setAttribute(QXmlStreamAttributes &attributes, const QString &name, const QString &value)
{
    // Replaces the value where it stands, so the order of the attributes is kept, and appends only
    // a name that is missing. The qualified name is compared, so an attribute with a prefix is not
    // mistaken for the plain one.
    for (QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == name) {
            attribute = QXmlStreamAttribute(name, value);
            return;
        }
    }
    attributes.append(name, value);
}

QString startTag(const QString &name, const QXmlStreamNamespaceDeclarations &namespaces,
                 const QXmlStreamAttributes &attributes, bool empty)
{
    // The reader reports namespace declarations apart from the attributes, so both lists have to
    // be written; without the first, prefixes declared on this element would lose their meaning.
    // Quotes and spacing inside the tag are made anew and may differ from the source.
    QString tag = QLatin1Char('<') + name;
    for (const QXmlStreamNamespaceDeclaration &declaration : namespaces) {
        tag += declaration.prefix().isEmpty() ? QStringLiteral(" xmlns=\"")
                                              : QLatin1String(" xmlns:") + declaration.prefix().toString() + QLatin1String("=\"");
        tag += escaped(declaration.namespaceUri().toString()) + QLatin1Char('"');
    }
    for (const QXmlStreamAttribute &attribute : attributes)
        tag += QLatin1Char(' ') + attribute.qualifiedName().toString() + QLatin1String("=\"") + escaped(attribute.value().toString())
            + QLatin1Char('"');
    tag += empty ? QLatin1String("/>") : QLatin1String(">");
    return tag;
}

// The blanks before position on its line, when only blanks are there.
QString indentBefore(const QString &text, qsizetype position)
{
    qsizetype start = position;
    while (start > 0 && (text.at(start - 1) == QLatin1Char(' ') || text.at(start - 1) == QLatin1Char('\t')))
        --start;
    // An empty result means either no indentation or other content earlier on the line. Callers
    // that need to tell these apart look at the character before the position.
    if (start > 0 && text.at(start - 1) != QLatin1Char('\n'))
        return QString();
    return text.mid(start, position - start);
}

QString indented(const QStringList &lines, const QString &indent)
{
    // Each line ends in a newline, the last one too, so the result can be put at the start of a
    // line without touching what follows.
    QString out;
    for (const QString &line : lines)
        out += indent + line + QLatin1Char('\n');
    return out;
}

} // namespace

XbelDocument::XbelDocument()
    : m_text(QString::fromLatin1(emptyFile))
{
    // Sets the offsets for the starting text, so that addUse() works on a document that was never
    // parsed.
    scan();
}

bool XbelDocument::parse(const QByteArray &data)
{
    QByteArrayView bytes(data);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes = bytes.sliced(3);
    // Stateless: a sequence cut off at the end is an error, not bytes the
    // decoder keeps for more input (and a file of them no empty one).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Asked only after the conversion to QString above, because the decoder does its work there
    // and not in advance.
    if (decoder.hasError()) {
        m_error = QStringLiteral("not UTF-8");
        return false;
    }
    // Empty data, or nothing but blanks, counts as success and becomes the empty document; the
    // text held before is given up.
    if (text.trimmed().isEmpty()) {
        // Nothing to keep.
        *this = XbelDocument();
        return true;
    }
    // Characters XML never allows, which both parsers let through in places.
    const auto forbidden = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    });
    if (forbidden != text.cend()) {
        // Four hexadecimal digits, padded with zeros: the character 0x1b is reported as U+001b.
        m_error = QStringLiteral("a control character (U+%1) that XML does not allow")
                      .arg(forbidden->unicode(), 4, 16, QLatin1Char('0'));
        return false;
    }
    // What GLib's reader (the desktop's) refuses is not rewritten either:
    // the other programs could no longer read what came of it.
    if (const QString error = markupError(bytes); !error.isEmpty()) {
        m_error = error;
        return false;
    }
    const QString previous = m_text;
    m_text = text;
    m_bom = bom;
    if (!scan()) {
        m_text = previous;
        // Kept aside because the scan() that rebuilds the offsets for the restored text clears
        // m_error, and the caller would lose the reason for the refusal.
        const QString error = m_error;
        scan();
        m_error = error;
        return false;
    }
    return true;
}

QString XbelDocument::errorString() const
{
    // Empty after a successful parse(), since each scan() starts by clearing it.
    return m_error;
}

// Rebuilds everything derived from m_text in one pass. The offset after each token is an index
// into m_text, and a stack of open elements tells what a new one means by its parent. The results
// hold until the text changes. False, with m_error set, when the text is not well-formed or its
// root is not xbel.
bool XbelDocument::scan()
{
    // Other covers whatever is not recognized. No branch below accepts it as a parent, so the
    // whole content of such an element is Other as well; a bookmark counts only directly under the
    // root.
    enum Kind { Root, BookmarkElement, Info, Metadata, MimeType, Applications, ApplicationElement, Other };
    struct Frame
    {
        Kind kind;
        Element element;
    };

    m_bookmarks.clear();
    // The whole text is read now, so bookmarks added since the last scan are no longer pending.
    m_unscanned.clear();
    m_rootTagEnd = m_rootClose = -1;
    m_rootEmpty = false;
    m_rootNamespaces.clear();
    m_error.clear();

    QXmlStreamReader reader(m_text);
    QList<Frame> stack;
    Bookmark bookmark;
    Application application;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype after = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            Element element;
            // A tag ends the text before it; attribute values hold no '<'.
            element.start = m_text.lastIndexOf(QLatin1Char('<'), after - 1);
            element.tagEnd = after;
            element.qualifiedName = reader.qualifiedName().toString();
            element.attributes = reader.attributes();
            element.namespaces = reader.namespaceDeclarations();
            const QStringView ns = reader.namespaceUri();
            const QStringView name = reader.name();
            const Kind parent = stack.isEmpty() ? Other : stack.last().kind;
            Kind kind = Other;
            if (stack.isEmpty()) {
                // The root has to be in no namespace: an xbel element under a default namespace is
                // refused too.
                if (name != QLatin1String("xbel") || !ns.isEmpty()) {
                    m_error = QStringLiteral("not an XBEL file");
                    return false;
                }
                kind = Root;
                m_rootTagEnd = after;
                for (const QXmlStreamNamespaceDeclaration &declaration : element.namespaces)
                    m_rootNamespaces.append({declaration.prefix().toString(), declaration.namespaceUri().toString()});
            } else if (parent == Root && name == QLatin1String("bookmark") && ns.isEmpty()) {
                kind = BookmarkElement;
                // One variable is enough, because bookmarks are recognized only directly under the
                // root and so never nest. The same goes for application below.
                bookmark = Bookmark();
                const QString href = element.attributes.value(QLatin1String("href")).toString();
                bookmark.shown.url = normalized(QUrl(href));
                for (const char *attribute : {"added", "modified", "visited"}) {
                    // lastUsed ends up as the latest valid time among these three attributes and
                    // the stamps of the applications further down.
                    const QDateTime time = parseStamp(element.attributes.value(QLatin1String(attribute)).toString());
                    if (time.isValid() && (!bookmark.shown.lastUsed.isValid() || time > bookmark.shown.lastUsed))
                        bookmark.shown.lastUsed = time;
                }
            } else if (parent == BookmarkElement && name == QLatin1String("info") && ns.isEmpty()
                       && !bookmark.info.isValid()) {
                // bookmark.info is filled at the end tag, so a second info element finds it valid
                // and becomes Other: the first one is used, and the other marks the bookmark as
                // having otherContent. Metadata and applications follow the same rule.
                kind = Info;
            } else if (parent == Info && name == QLatin1String("metadata") && ns.isEmpty()
                       && element.attributes.value(QLatin1String("owner")) == freedesktopOwner
                       && !bookmark.metadata.isValid()) {
                kind = Metadata;
            } else if (parent == Metadata && ns == mimeNamespace && name == QLatin1String("mime-type")) {
                kind = MimeType;
                bookmark.shown.mimeType = element.attributes.value(QLatin1String("type")).toString();
            } else if (parent == Metadata && ns == bookmarkNamespace && name == QLatin1String("applications")
                       && !bookmark.applications.isValid()) {
                kind = Applications;
            } else if (parent == Applications && ns == bookmarkNamespace && name == QLatin1String("application")) {
                kind = ApplicationElement;
                application = Application();
                application.name = element.attributes.value(QLatin1String("name")).toString();
                application.count = element.attributes.value(QLatin1String("count")).toInt();
                QDateTime time = parseStamp(element.attributes.value(QLatin1String("modified")).toString());
                bool ok = false;
                // The timestamp in seconds is a fallback, used only when modified gives no valid
                // time.
                const qint64 seconds = element.attributes.value(QLatin1String("timestamp")).toLongLong(&ok);
                if (!time.isValid() && ok)
                    time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
                if (time.isValid() && (!bookmark.shown.lastUsed.isValid() || time > bookmark.shown.lastUsed))
                    bookmark.shown.lastUsed = time;
            }
            // Remembers content such as a title that belongs to no application;
            // removeApplication() then keeps the bookmark even when its last entry goes.
            if (kind == Other && (parent == BookmarkElement || parent == Info || parent == Metadata))
                bookmark.otherContent = true;
            stack.append({kind, element});
        } else if (token == QXmlStreamReader::EndElement && !stack.isEmpty()) {
            Frame frame = stack.takeLast();
            Element &element = frame.element;
            element.end = after;
            // A self-closing tag yields its end token where its start token ended, and close is -1
            // to mark it. Take a 6-character start tag at 0, a self-closing child of 4 and a
            // 7-character end tag: the child has start 6, tagEnd and end 10, close -1; the parent
            // has close 10 and end 17.
            element.close = after == element.tagEnd ? -1 : m_text.lastIndexOf(QLatin1Char('<'), after - 1);
            switch (frame.kind) {
            case Root:
                m_rootClose = element.close;
                m_rootEmpty = element.close < 0;
                break;
            case BookmarkElement:
                // Added at the end tag, when the nested elements have been filled in and the
                // bookmark's own end is known.
                bookmark.element = element;
                m_bookmarks.append(bookmark);
                break;
            case Info: bookmark.info = element; break;
            case Metadata: bookmark.metadata = element; break;
            case Applications: bookmark.applications = element; break;
            case ApplicationElement:
                application.element = element;
                bookmark.applicationList.append(application);
                bookmark.shown.applications.append(application.name);
                break;
            case MimeType:
            case Other: break;
            }
        }
    }
    // The loop also ends on an error, so only this test tells a finished document from a broken
    // one. The bookmarks read up to the error are discarded.
    if (reader.hasError()) {
        m_error = QStringLiteral("%1 (line %2, column %3)")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
        m_bookmarks.clear();
        return false;
    }
    return true;
}

void XbelDocument::scanIfNeeded()
{
    if (!m_unscanned.isEmpty())
        scan();
}

QList<XbelBookmark> XbelDocument::bookmarks() const
{
    // Scans a copy, since a const method cannot refresh this object. The copy has nothing pending
    // after its scan, so the call goes one level deep. Each call pays for this until an edit scans
    // the document itself.
    if (!m_unscanned.isEmpty()) {
        XbelDocument scanned = *this;
        scanned.scan();
        return scanned.bookmarks();
    }
    QList<XbelBookmark> list;
    list.reserve(m_bookmarks.size());
    for (const Bookmark &bookmark : m_bookmarks)
        list.append(bookmark.shown);
    return list;
}

// Gives the prefix the root binds to namespaceUri, and declares one when there is none. That
// inserts text and scans again, so offsets and references into m_bookmarks taken before the call
// must not be used after it.
QString XbelDocument::prefixFor(const QString &namespaceUri)
{
    for (const auto &declaration : std::as_const(m_rootNamespaces)) {
        if (declaration.second == namespaceUri && !declaration.first.isEmpty())
            return declaration.first;
    }
    // Declared on the root, where every bookmark sees it.
    const QString base = namespaceUri == bookmarkNamespace ? QStringLiteral("bookmark") : QStringLiteral("mime");
    QString prefix = base;
    for (int n = 2;; ++n) {
        // When the root binds bookmark to some other namespace, bookmark2 is tried next, then
        // bookmark3, until one is free.
        const bool taken = std::any_of(m_rootNamespaces.cbegin(), m_rootNamespaces.cend(),
                                       [&prefix](const auto &declaration) { return declaration.first == prefix; });
        if (!taken)
            break;
        prefix = base + QString::number(n);
    }
    // Just before the closing bracket, or before the slash of a self-closing root: with
    // m_rootTagEnd at 20 that is 19 or 18. The offset holds even while bookmarks are pending, as
    // those go in after it.
    const qsizetype at = m_rootTagEnd - (m_rootEmpty ? 2 : 1);
    m_text.insert(at, QLatin1String(" xmlns:") + prefix + QLatin1String("=\"") + escaped(namespaceUri)
                          + QLatin1Char('"'));
    scan();
    return prefix;
}

QString XbelDocument::applicationElement(const QString &prefix, const QString &name, const QString &exec,
                                         const QDateTime &time, int count) const
{
    return QLatin1Char('<') + prefix + QLatin1String(":application name=\"") + escaped(name) + QLatin1String("\" exec=\"")
        + escaped(exec) + QLatin1String("\" modified=\"") + stamp(time) + QLatin1String("\" count=\"")
        + QString::number(count) + QLatin1String("\"/>");
}

void XbelDocument::addUse(const QUrl &url, const QString &mimeType, const QString &application, const QString &exec,
                          const QDateTime &time)
{
    // Both prefixes come first, because fetching one may change the text and move every offset
    // used below.
    const QString b = prefixFor(bookmarkNamespace);
    const QString m = prefixFor(mimeNamespace);
    const QString when = stamp(time);

    // Each block wraps the one before and indents it by two, so the part that is missing can be
    // inserted at whatever level exists. The application line has 2 blanks here, 4 in
    // metadataBlock, 6 in infoBlock, and 10 in a new bookmark written under the root.
    const QStringList applicationsBlock{QLatin1Char('<') + b + QLatin1String(":applications>"),
                                        QStringLiteral("  ") + applicationElement(b, application, exec, time, 1),
                                        QLatin1String("</") + b + QLatin1String(":applications>")};
    QStringList metadataBlock{QLatin1String("<metadata owner=\"") + freedesktopOwner + QLatin1String("\">")};
    // The type is written only along with a new metadata element; a bookmark that already has one
    // keeps what it says.
    if (!mimeType.isEmpty())
        metadataBlock.append(QLatin1String("  <") + m + QLatin1String(":mime-type type=\"") + escaped(mimeType)
                             + QLatin1String("\"/>"));
    for (const QString &line : applicationsBlock)
        metadataBlock.append(QStringLiteral("  ") + line);
    metadataBlock.append(QStringLiteral("</metadata>"));
    QStringList infoBlock{QStringLiteral("<info>")};
    for (const QString &line : std::as_const(metadataBlock))
        infoBlock.append(QStringLiteral("  ") + line);
    infoBlock.append(QStringLiteral("</info>"));

    const QUrl document = normalized(url);
    // A document added since the last scan is in the text but not in m_bookmarks, and without this
    // scan it would be added twice. Other pending ones can wait: they lie behind the known
    // bookmarks and move none of their offsets.
    if (m_unscanned.contains(document))
        scan();
    const auto found = std::find_if(m_bookmarks.cbegin(), m_bookmarks.cend(),
                                    [&document](const Bookmark &bookmark) { return bookmark.shown.url == document; });
    if (found == m_bookmarks.cend()) {
        QStringList lines{QLatin1String("<bookmark href=\"") + escaped(hrefOf(url))
                          + QLatin1String("\" added=\"") + when + QLatin1String("\" modified=\"") + when
                          + QLatin1String("\" visited=\"") + when + QLatin1String("\">")};
        for (const QString &line : std::as_const(infoBlock))
            lines.append(QStringLiteral("  ") + line);
        lines.append(QStringLiteral("</bookmark>"));
        if (m_rootEmpty) {
            // A self-closing root has no end tag to insert before, so its last two characters give
            // way to a bracket, the bookmark and an end tag. The scan in replace() then sets
            // m_rootClose for the next addition.
            replace(m_rootTagEnd - 2, m_rootTagEnd,
                    QLatin1String(">\n") + indented(lines, QStringLiteral("  ")) + QLatin1String("</xbel>"));
        } else {
            QString block = indented(lines, QStringLiteral("  "));
            const QString indent = indentBefore(m_text, m_rootClose);
            // Goes in ahead of the end tag's indentation, so that tag keeps its own line. If
            // something else precedes the tag on its line, a newline is put first.
            qsizetype at = m_rootClose - indent.size();
            if (at > 0 && m_text.at(at - 1) != QLatin1Char('\n'))
                block.prepend(QLatin1Char('\n'));
            m_text.insert(at, block);
            // Many documents used at once are added without reading the
            // whole file again for each.
            m_rootClose += block.size();
            // Makes a later addUse() for this document, and any reader of the list, scan first.
            // Only m_rootClose had to move by hand: an end tag at 100 stands at 400 after a block
            // of 300.
            m_unscanned.append(document);
        }
        return;
    }

    const Bookmark bookmark = *found;
    QXmlStreamAttributes attributes = bookmark.element.attributes;
    // An added time that is already there stays, while the other two are overwritten.
    if (!attributes.hasAttribute(QLatin1String("added")))
        setAttribute(attributes, QStringLiteral("added"), when);
    setAttribute(attributes, QStringLiteral("modified"), when);
    setAttribute(attributes, QStringLiteral("visited"), when);
    Element updated = bookmark.element;
    updated.attributes = attributes;

    // Puts lines in as the last children of element, two blanks deeper than its own indentation. A
    // self-closing element is rewritten with a start and an end tag around them; otherwise they go
    // before the end tag. The offsets in element must still match m_text, so no edit ahead of it
    // may come first.
    auto insertInto = [this](const Element &element, const QStringList &lines) {
        const QString indent = indentBefore(m_text, element.start);
        if (element.close < 0) {
            m_text.replace(element.start, element.end - element.start,
                           startTag(element.qualifiedName, element.namespaces, element.attributes, false)
                               + QLatin1Char('\n') + indented(lines, indent + QLatin1String("  ")) + indent
                               + QLatin1String("</") + element.qualifiedName + QLatin1Char('>'));
            return;
        }
        const QString closeIndent = indentBefore(m_text, element.close);
        const qsizetype at = element.close - closeIndent.size();
        QString block = indented(lines, indent + QLatin1String("  "));
        if (at > 0 && m_text.at(at - 1) != QLatin1Char('\n'))
            block.prepend(QLatin1Char('\n'));
        m_text.insert(at, block);
    };
    const auto mine = std::find_if(bookmark.applicationList.cbegin(), bookmark.applicationList.cend(),
                                   [&application](const Application &a) { return a.name == application; });
    // Edits inside the bookmark first: its start tag, before them, keeps its place.
    if (mine != bookmark.applicationList.cend()) {
        // A missing, unreadable or negative count is taken as 0: 4 becomes 5, and -3 becomes 1.
        m_text.replace(mine->element.start, mine->element.end - mine->element.start,
                       applicationElement(b, application, exec, time, qMax(0, mine->count) + 1));
    } else if (bookmark.applications.isValid()) {
        // The chain looks for the innermost element that exists and adds only what is missing
        // inside it.
        insertInto(bookmark.applications, {applicationElement(b, application, exec, time, 1)});
    } else if (bookmark.metadata.isValid()) {
        insertInto(bookmark.metadata, applicationsBlock);
    } else if (bookmark.info.isValid()) {
        insertInto(bookmark.info, metadataBlock);
    } else {
        insertInto(updated, infoBlock);
        scan();
        return;
    }
    m_text.replace(updated.start, updated.tagEnd - updated.start,
                   startTag(updated.qualifiedName, updated.namespaces, updated.attributes, updated.close < 0));
    // The new start tag may differ in length from the old one, and the edit inside has moved text
    // too, so all offsets are taken afresh.
    scan();
}

void XbelDocument::removeApplication(const QString &application)
{
    // Bookmarks still pending would otherwise be passed over, since the loop below sees only
    // m_bookmarks.
    scanIfNeeded();
    struct Cut
    {
        qsizetype from;
        qsizetype to;
    };
    QList<Cut> cuts;
    for (const Bookmark &bookmark : std::as_const(m_bookmarks)) {
        if (!bookmark.shown.applications.contains(application))
            continue;
        // A bookmark that holds nothing of anyone else goes whole.
        const bool onlyMine = !bookmark.otherContent
            && std::all_of(bookmark.shown.applications.cbegin(), bookmark.shown.applications.cend(),
                           [&application](const QString &name) { return name == application; });
        // The list holds application at least once here, so this is never true of an empty one.
        // Two entries of the same name and nothing else also remove the bookmark whole.
        if (onlyMine) {
            cuts.append({bookmark.element.start, bookmark.element.end});
            continue;
        }
        // Only the entries are cut; the applications element around them stays, even when nothing
        // is left in it.
        for (const Application &entry : bookmark.applicationList) {
            if (entry.name == application)
                cuts.append({entry.element.start, entry.element.end});
        }
    }
    // From the end of the text to its start, so a removal does not shift the cuts still to come.
    // With cuts at 100 to 150 and 300 to 350, taking the first one first would leave the second at
    // least 50 too far. Cuts do not overlap: a bookmark goes either whole or by its entries.
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.from > b.from; });
    for (const Cut &cut : std::as_const(cuts))
        removeLines(cut.from, cut.to);
    scan();
}

void XbelDocument::replace(qsizetype from, qsizetype to, const QString &text)
{
    // The scan is part of the call, so the caller can go on with fresh offsets; edits made on
    // m_text directly have to see to that themselves.
    m_text.replace(from, to - from, text);
    scan();
}

void XbelDocument::removeLines(qsizetype from, qsizetype to)
{
    // An element on lines of its own takes its lines along.
    const QString indent = indentBefore(m_text, from);
    const bool lineStart = from - indent.size() == 0 || m_text.at(from - indent.size() - 1) == QLatin1Char('\n');
    // With 4 blanks from offset 20, an element from 24 to 60 and a newline at 60, the range grows
    // to 20 to 61 and no blank line is left. If anything else follows on the line, or the text
    // ends without a newline, only the element itself goes.
    if (lineStart) {
        qsizetype end = to;
        while (end < m_text.size() && (m_text.at(end) == QLatin1Char(' ') || m_text.at(end) == QLatin1Char('\t')))
            ++end;
        // Takes in the first half of a CRLF line end, which would otherwise hide the newline from
        // the next test.
        if (end < m_text.size() && m_text.at(end) == QLatin1Char('\r'))
            ++end;
        if (end < m_text.size() && m_text.at(end) == QLatin1Char('\n')) {
            from -= indent.size();
            to = end + 1;
        }
    }
    m_text.remove(from, to - from);
}

QByteArray XbelDocument::toByteArray() const
{
    // Pending bookmarks are already in m_text, so no scan is needed here.
    QByteArray data = m_text.toUtf8();
    if (m_bom)
        data.prepend("\xEF\xBB\xBF");
    return data;
}
