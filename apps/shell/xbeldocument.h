#ifndef XBELDOCUMENT_H
#define XBELDOCUMENT_H

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamAttributes>

// One bookmark of a recently-used file, as far as a list of recent documents
// needs it.
struct XbelBookmark
{
    QUrl url;
    QString mimeType;
    // The latest of the bookmark's and its applications' times.
    QDateTime lastUsed;
    // The names of the programs that recorded it.
    QStringList applications;
};

// The freedesktop recently-used file (XBEL with the desktop-bookmark
// metadata), changed in place: whatever a change does not touch (other
// programs' bookmarks, elements and namespaces this class does not know,
// comments, layout) is written back exactly as it was read. GLib's bookmark
// file cannot stand in: it refuses files with folders or with elements in
// other owners' metadata, and drops comments and other owners' metadata
// when it writes.
class XbelDocument
{
public:
    // An empty list, as written for a new file.
    XbelDocument();

    // Reads data; false (errorString() says why) when it is no XBEL file.
    bool parse(const QByteArray &data);
    QString errorString() const;

    QList<XbelBookmark> bookmarks() const;

    // Records that application (started by exec) used url at time: a new
    // bookmark, or the application's count and times in the existing one.
    void addUse(const QUrl &url, const QString &mimeType, const QString &application, const QString &exec,
                const QDateTime &time);
    // Takes out what application recorded: the bookmarks that only it
    // recorded go, from the others only its own entry.
    void removeApplication(const QString &application);

    QByteArray toByteArray() const;

private:
    // Where an element lies in the text, and what its start tag says.
    struct Element
    {
        qsizetype start = -1;  // its '<'
        qsizetype tagEnd = -1; // after its start tag
        qsizetype close = -1;  // the '<' of its end tag; -1 for an empty element
        qsizetype end = -1;    // after the element
        QString qualifiedName;
        QXmlStreamAttributes attributes;
        QXmlStreamNamespaceDeclarations namespaces;
        bool isValid() const { return start >= 0; }
    };
    struct Application
    {
        Element element;
        QString name;
        int count = 0;
    };
    struct Bookmark
    {
        Element element;
        Element info;
        Element metadata; // the freedesktop one
        Element applications;
        QList<Application> applicationList;
        // It holds more than the applications and the type (a title,
        // groups, other programs' metadata).
        bool otherContent = false;
        XbelBookmark shown;
    };

    bool scan();
    void scanIfNeeded();
    QString prefixFor(const QString &namespaceUri);
    QString applicationElement(const QString &prefix, const QString &name, const QString &exec,
                               const QDateTime &time, int count) const;
    void replace(qsizetype from, qsizetype to, const QString &text);
    void removeLines(qsizetype from, qsizetype to);

    QString m_text;
    bool m_bom = false;
    QString m_error;
    QList<Bookmark> m_bookmarks;
    // Where new bookmarks go: before the root's end tag.
    qsizetype m_rootTagEnd = -1;
    qsizetype m_rootClose = -1;
    bool m_rootEmpty = false;
    QList<QPair<QString, QString>> m_rootNamespaces;
    // Bookmarks added before the root's end since the last scan(); every
    // other position still holds.
    QList<QUrl> m_unscanned;
};

#endif
