/*
 * Finds, reads, merges and edits XML GUI descriptions as QDom trees. locateFile() chooses between
 * a local copy and the installed file, readFile() parses a file with a limit on its nesting, and
 * merge() lays one description over another in a new document. Descriptions from resources are
 * cached behind a mutex, and callers get copies of them. QDom handles share their nodes, so the
 * code clones or imports where a source tree must stay unchanged.
 */
#include "guixml_p.h"

#include "filereader.h"
#include "localizedstring.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace GuiXml {

bool isContainerTag(const QString &tag)
{
    return tag == tagMenu || tag == tagToolBar || tag == tagMenuBar;
}

// Looks at direct children only and returns the first match, or a null element. A menu bar matches
// by its tag alone, so the menu bars of two files merge into one whatever their names.
QDomElement findContainer(const QDomElement &parent, const QString &tag, const QString &name)
{
    const bool anyName = tag == tagMenuBar;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
        if (anyName || e.attribute(attrName) == name)
            return e;
    }
    return {};
}

// Lists the paths in order of preference. For component "viewer" and file "ui.rc", the generic
// data directories are tried with lintra/viewer/ui.rc, then the application data and again the
// generic ones with viewer/ui.rc, and last the generic ones with plain ui.rc. An absolute path,
// which includes resource paths starting with a colon, is the only candidate.
static QStringList installedCandidates(const QString &component, const QString &file)
{
    QStringList result;
    if (QDir::isAbsolutePath(file)) {
        result.append(file);
        return result;
    }
    const QStringList generic = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!component.isEmpty()) {
        for (const QString &dir : generic)
            result.append(dir + QLatin1String("/lintra/") + component + QLatin1Char('/') + file);
        const QStringList app = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        for (const QString &dir : app)
            result.append(dir + QLatin1Char('/') + component + QLatin1Char('/') + file);
        for (const QString &dir : generic)
            result.append(dir + QLatin1Char('/') + component + QLatin1Char('/') + file);
    }
    for (const QString &dir : generic)
        result.append(dir + QLatin1Char('/') + file);
    return result;
}

// The read error is dropped: a file that cannot be read gives a null document and so counts as
// version 0.
static int fileVersion(const QString &path)
{
    QString error;
    return version(readFile(path, &error));
}

QString locateFile(const QString &component, const QString &file, const QString &localFile)
{
    if (file.isEmpty())
        return {};
    const QString local = localFile.isEmpty() ? QString() : QFileInfo(localFile).absoluteFilePath();
    QString installed;
    const QStringList candidates = installedCandidates(component, file);
    for (const QString &candidate : candidates) {
        // The local copy may lie in one of the searched directories. Without this check it could
        // be taken for the installed file and be compared with itself.
        if (QFileInfo(candidate).absoluteFilePath() == local)
            continue;
        if (QFileInfo(candidate).isFile()) {
            installed = candidate;
            break;
        }
    }
    // Equal versions keep the local copy: local 4 against installed 4 returns the local file,
    // against installed 5 the installed one. With nothing installed, the local file is used
    // whatever its version.
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        // An edited copy of an older description is stale once a newer one
        // is installed.
        if (installed.isEmpty() || fileVersion(local) >= fileVersion(installed))
            return local;
    }
    return installed;
}

int version(const QDomDocument &document)
{
    return document.documentElement().attribute(attrVersion).toInt();
}

namespace {

// Whether a token at that nesting level lies more than maxDepth levels below
// the document element.
bool beyondLimit(QXmlStreamReader::TokenType token, int level, const QXmlStreamReader &reader)
{
    return level > maxDepth && token != QXmlStreamReader::EndElement
        && !(token == QXmlStreamReader::Characters && reader.isWhitespace());
}

// Parsing very deep documents is slow in QDom, and walking them recursive:
// a damaged file is stripped of its deep parts before QDom sees it.
template <typename Input>
bool parseLimited(QDomDocument *doc, const Input &input, ParseError *error, bool *cut)
{
    *cut = false;
    // This pass only looks, and stops at the first token that is too deep, so a file within the
    // limit goes to QDom just as it came.
    QXmlStreamReader scan(input);
    scan.setNamespaceProcessing(false);
    int level = 0;
    while (!scan.atEnd() && !*cut) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        // The level is lowered before the check and raised after it, so the start and end tags of
        // an element are seen at the same level: the document element at 0, its children at 1.
        if (token == QXmlStreamReader::EndElement)
            --level;
        *cut = beyondLimit(token, level, scan);
        if (token == QXmlStreamReader::StartElement)
            ++level;
    }
    QString limited;
    if (*cut) {
        QXmlStreamReader reader(input);
        reader.setNamespaceProcessing(false);
        QXmlStreamWriter writer(&limited);
        level = 0;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement)
                --level;
            if (!beyondLimit(token, level, reader) && token != QXmlStreamReader::StartDocument
                && token != QXmlStreamReader::EndDocument && token != QXmlStreamReader::Invalid)
                writer.writeCurrentToken(reader);
            if (token == QXmlStreamReader::StartElement)
                ++level;
        }
        if (reader.hasError())
            *cut = false; // QDom reports the error with its position
    }
    return *cut ? doc->setContent(limited, &error->message, &error->line, &error->column)
                : doc->setContent(input, &error->message, &error->line, &error->column);
}

} // namespace

bool parse(QDomDocument *doc, const QString &text, ParseError *error, bool *cut)
{
    return parseLimited(doc, text, error, cut);
}

namespace {

struct ParsedResource
{
    QDomDocument document;
    bool cut = false;
};

} // namespace

// On failure the result is a null document, *error holds the reason and *cut is left alone; error
// must not be null, but cut may be. Failures are not cached, so a later call tries the resource
// again.
QDomDocument readFile(const QString &path, QString *error, bool *cut)
{
    // A description compiled into a program cannot change while it runs,
    // and every part of a kind reads the same one: it is parsed once, and
    // each reader gets a copy of its own to change.
    const bool resource = path.startsWith(QLatin1Char(':'));
    static QMutex resourcesLock;
    static QHash<QString, ParsedResource> resources;
    if (resource) {
        const QMutexLocker locker(&resourcesLock);
        const auto found = resources.constFind(path);
        if (found != resources.cend()) {
            if (cut)
                *cut = found->cut;
            // Cloned while the lock is held. Handing out the cached document itself would let one
            // reader's changes reach the next.
            return found->document.cloneNode(true).toDocument();
        }
    }
    QByteArray data;
    if (resource) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = f.errorString();
            return {};
        }
        data = f.readAll();
    } else {
        // A read that stops part-way is an error, not a shorter file.
        FileReader reader(path);
        if (!reader.read()) {
            *error = reader.errorString();
            return {};
        }
        data = reader.takeData();
    }
    QDomDocument doc;
    bool deep = false;
    ParseError parseError;
    if (!parseLimited(&doc, data, &parseError, &deep)) {
        *error = QStringLiteral("%1 at line %2, column %3").arg(parseError.message).arg(parseError.line).arg(parseError.column);
        return {};
    }
    if (cut)
        *cut = deep;
    if (resource) {
        // The lock is not held while parsing, so two threads may both parse a resource that is not
        // cached yet; the later insert just replaces an equal entry. The cache gets a clone
        // because the caller may change doc.
        const QMutexLocker locker(&resourcesLock);
        resources.insert(path, ParsedResource{doc.cloneNode(true).toDocument(), deep});
    }
    return doc;
}

namespace {

// The next node of a pre-order walk below root that does not enter node's
// children; *depth follows it.
QDomNode nextOutside(QDomNode node, const QDomNode &root, int *depth)
{
    // Climbs until a node has a next sibling, and stops at root, whose own siblings lie outside
    // the walk. If a holds b and c, and b holds d, then from d it climbs to b, the depth falls
    // from 2 to 1, and c is returned.
    while (node != root) {
        if (!node.nextSibling().isNull())
            return node.nextSibling();
        node = node.parentNode();
        --*depth;
    }
    return {};
}

bool tooDeep(const QDomDocument &document)
{
    int depth = 0; // of node, the document element at 0
    QDomNode node = document.documentElement();
    while (!node.isNull()) {
        if (node.hasChildNodes()) {
            // Children of any kind count here, text and comments included.
            if (depth == maxDepth)
                return true;
            node = node.firstChild();
            ++depth;
        } else {
            node = nextOutside(node, document.documentElement(), &depth);
        }
    }
    return false;
}

} // namespace

QDomDocument limitDepth(const QDomDocument &document, bool *cut)
{
    *cut = false;
    // Here the result is the same document, not a copy, and shares its nodes with the caller's.
    if (!tooDeep(document))
        return document;
    *cut = true;
    // Copied node by node: a deep copy would recurse as deep as the file.
    QDomDocument copy;
    for (QDomNode top = document.firstChild(); !top.isNull(); top = top.nextSibling()) {
        if (top.isElement())
            break;
        if (!top.isDocumentType())
            copy.appendChild(copy.importNode(top, false));
    }
    const QDomElement root = document.documentElement();
    QDomNode target = copy.appendChild(copy.importNode(root, false));
    int depth = 0;
    QDomNode node = root;
    while (!node.isNull()) {
        // At this point target is the copy of node. A node at maxDepth is copied but not entered,
        // which drops its children.
        if (node.hasChildNodes() && depth < maxDepth) {
            node = node.firstChild();
            target = target.appendChild(copy.importNode(node, false));
            ++depth;
            continue;
        }
        // Leaving a subtree can climb several levels: when depth falls from 3 to 1, target goes up
        // two parents as well, and the next copy is then appended beside it.
        const int before = depth;
        node = nextOutside(node, root, &depth);
        for (int i = depth; i < before; ++i)
            target = target.parentNode();
        if (!node.isNull())
            target = target.parentNode().appendChild(copy.importNode(node, false));
    }
    return copy;
}

namespace {

// Holds the state of one merge() call. doc starts as a clone of the base, and what comes from the
// addition is imported or created anew in it, so neither source tree changes.
struct Merger {
    QDomDocument doc;
    QString additionCatalog; // empty when it is the base's

    QDomElement import(const QDomElement &e)
    {
        QDomElement copy = doc.importNode(e, true).toElement();
        if (!additionCatalog.isEmpty())
            markCatalog(copy);
        return copy;
    }

    // Texts keep the catalog of the file they came from.
    void markCatalog(QDomElement e)
    {
        // Without this mark, text() would look the caption up in the catalog of the merged root,
        // which is the base's. A text that names a catalog itself keeps it.
        if (e.tagName() == tagText && !e.hasAttribute(attrCatalog))
            e.setAttribute(attrCatalog, additionCatalog);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            markCatalog(c);
    }

    // Tries the item's group, then the anchor, then the end; a group that the container does not
    // define is ignored. Inserting before the marker keeps successive items in order: A, marker, B
    // with X and then Y added becomes A, X, Y, marker, B.
    static void insertItem(QDomElement container, const QDomElement &item, const QDomElement &anchor)
    {
        const QString group = item.attribute(attrGroup);
        if (!group.isEmpty()) {
            for (QDomElement g = container.firstChildElement(tagDefineGroup); !g.isNull();
                 g = g.nextSiblingElement(tagDefineGroup)) {
                if (g.attribute(attrName) == group) {
                    container.insertBefore(item, g);
                    return;
                }
            }
        }
        if (anchor.isNull())
            container.appendChild(item);
        else
            container.insertBefore(item, anchor);
    }

    static void removeNamed(QDomElement parent, const QString &tag, const QString &name)
    {
        for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
            if (e.attribute(attrName) == name) {
                parent.removeChild(e);
                return;
            }
        }
    }

    // Works attribute by attribute, while mergeContainer() replaces an action as a whole: an
    // action with a=1 and b=2, overlaid by one with b=3, ends up with a=1 and b=3.
    void mergeProperties(QDomElement root, const QDomElement &props)
    {
        QDomElement target = root.firstChildElement(tagActionProperties);
        if (target.isNull()) {
            root.appendChild(import(props));
            return;
        }
        for (QDomElement a = props.firstChildElement(tagAction); !a.isNull(); a = a.nextSiblingElement(tagAction)) {
            QDomElement existing;
            for (QDomElement t = target.firstChildElement(tagAction); !t.isNull(); t = t.nextSiblingElement(tagAction)) {
                if (t.attribute(attrName) == a.attribute(attrName)) {
                    existing = t;
                    break;
                }
            }
            if (existing.isNull()) {
                existing = doc.createElement(tagAction);
                target.appendChild(existing);
            }
            const QDomNamedNodeMap attrs = a.attributes();
            for (int i = 0; i < attrs.count(); ++i) {
                const QDomAttr attr = attrs.item(i).toAttr();
                existing.setAttribute(attr.name(), attr.value());
            }
            if (!additionCatalog.isEmpty() && !a.hasAttribute(attrCatalog))
                existing.setAttribute(attrCatalog, additionCatalog);
        }
    }

    // Lays the children of b over a and enters the containers that both have. Such a container
    // keeps its place and its attributes in a; only its children are merged.
    void mergeContainer(QDomElement a, const QDomElement &b, bool isRoot)
    {
        // At the root, new items without a matching group go to the end; in a container they go
        // before its first merge point, if there is one.
        QDomElement anchor = isRoot ? QDomElement() : a.firstChildElement(tagMerge);
        bool additionHasMerge = false;
        for (QDomElement c = b.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            if (tag == tagText && !isRoot) {
                // All old captions go, so if b has several texts, the last one is left.
                for (QDomElement t = a.firstChildElement(tagText); !t.isNull(); t = a.firstChildElement(tagText))
                    a.removeChild(t);
                a.insertBefore(import(c), a.firstChild());
            } else if (isContainerTag(tag)) {
                QDomElement existing = findContainer(a, tag, c.attribute(attrName));
                if (existing.isNull())
                    insertItem(a, import(c), anchor);
                else
                    mergeContainer(existing, c, false);
            } else if (isRoot && tag == tagActionProperties) {
                mergeProperties(a, c);
            } else if (isRoot && tag == tagState) {
                removeNamed(a, tagState, c.attribute(attrName));
                a.appendChild(import(c));
            } else {
                // A later file's action wins over the same action of an
                // earlier one, and takes the later place.
                if (tag == tagAction)
                    removeNamed(a, tagAction, c.attribute(attrName));
                // The old anchor stays until the loop ends, because insertItem() still needs it.
                // With A, merge, B in a and X, merge, Y in b, the result is A, X, merge, Y, B,
                // where the merge point is the one from b.
                if (tag == tagMerge)
                    additionHasMerge = true;
                insertItem(a, import(c), anchor);
            }
        }
        // The addition's own merge point is where the next files go.
        if (additionHasMerge && !anchor.isNull())
            a.removeChild(anchor);
    }
};

} // namespace

QDomDocument merge(const QDomDocument &base, const QDomDocument &addition)
{
    // These early returns clone too, so the result shares no nodes with either argument.
    if (base.documentElement().isNull())
        return addition.cloneNode(true).toDocument();
    if (addition.documentElement().isNull())
        return base.cloneNode(true).toDocument();
    Merger m;
    m.doc = base.cloneNode(true).toDocument();
    QDomElement root = m.doc.documentElement();
    const QDomElement addRoot = addition.documentElement();
    const QString baseCatalog = root.attribute(attrCatalog, defaultCatalog);
    const QString addCatalog = addRoot.attribute(attrCatalog, defaultCatalog);
    // With base catalog "lintra6" and addition catalog "viewer", the merged root stays at
    // "lintra6" and imported texts without a catalog are marked "viewer". Equal catalogs need no
    // marks.
    if (addCatalog != baseCatalog)
        m.additionCatalog = addCatalog;
    m.mergeContainer(root, addRoot, true);
    const QDomNamedNodeMap attrs = addRoot.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr attr = attrs.item(i).toAttr();
        // The addition's root attributes win, its version among them. The catalog is left out
        // because unmarked texts of the base are still looked up through the root.
        if (attr.name() != attrCatalog)
            root.setAttribute(attr.name(), attr.value());
    }
    return m.doc;
}

// The captions of the standard description, listed here so that the
// catalog template has them.
[[maybe_unused]] static void standardCaptions()
{
    LocalizedString::translate("lintra6", "&File");
    LocalizedString::translate("lintra6", "&Edit");
    LocalizedString::translate("lintra6", "&View");
    LocalizedString::translate("lintra6", "&Go");
    LocalizedString::translate("lintra6", "&Bookmarks");
    LocalizedString::translate("lintra6", "&Tools");
    LocalizedString::translate("lintra6", "&Settings");
    LocalizedString::translate("lintra6", "&Help");
    LocalizedString::translate("lintra6", "Main Toolbar");
}

// The catalog is taken from the text element, else from the document's root, else it is the
// default one. A container without a text gives an empty string.
QString text(const QDomElement &container)
{
    const QDomElement t = container.firstChildElement(tagText);
    if (t.isNull())
        return {};
    const QString source = t.text().trimmed();
    QString catalog = t.attribute(attrCatalog);
    if (catalog.isEmpty())
        catalog = container.ownerDocument().documentElement().attribute(attrCatalog, defaultCatalog);
    return LocalizedString::translate(catalog.toUtf8().constData(), source.toUtf8().constData());
}

// A separator is returned as an empty string, the form in which setToolBarItems() takes it back. A
// tool bar that is not in the document gives an empty list.
QStringList toolBarItems(const QDomDocument &document, const QString &name)
{
    QStringList items;
    const QDomElement tb = findContainer(document.documentElement(), tagToolBar, name);
    for (QDomElement e = tb.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == tagAction)
            items.append(e.attribute(attrName));
        else if (e.tagName() == tagSeparator)
            items.append(QString());
    }
    return items;
}

// Changes the caller's document in place and creates the root element and the tool bar where they
// are missing.
void setToolBarItems(QDomDocument &document, const QString &name, const QStringList &items)
{
    QDomElement root = document.documentElement();
    if (root.isNull()) {
        root = document.createElement(tagGui);
        document.appendChild(root);
    }
    QDomElement tb = findContainer(root, tagToolBar, name);
    if (tb.isNull()) {
        tb = document.createElement(tagToolBar);
        tb.setAttribute(attrName, name);
        root.appendChild(tb);
    }
    // The new items take the place of the first old one, or go before the
    // merge point; texts, groups and merge points stay.
    QDomNode anchor;
    // Collected first and removed later, because a removed element no longer leads to its next
    // sibling.
    QList<QDomElement> old;
    for (QDomElement e = tb.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == tagAction || e.tagName() == tagSeparator)
            old.append(e);
    }
    if (!old.isEmpty()) {
        // A temporary comment node holds the place of the first old item while the old items are
        // removed. Text, A, separator, B, merge with the new items C and D becomes text, C, D,
        // merge.
        anchor = document.createComment(QString());
        tb.insertBefore(anchor, old.first());
        for (QDomElement &e : old)
            tb.removeChild(e);
    } else {
        anchor = tb.firstChildElement(tagMerge);
    }
    for (const QString &item : items) {
        QDomElement e = document.createElement(item.isEmpty() ? QString(tagSeparator) : QString(tagAction));
        if (!item.isEmpty())
            e.setAttribute(attrName, item);
        if (anchor.isNull())
            tb.appendChild(e);
        else
            tb.insertBefore(e, anchor);
    }
    // Only the placeholder is a comment; a merge point used as the anchor is an element and stays.
    if (anchor.isComment())
        tb.removeChild(anchor);
}

} // namespace GuiXml
