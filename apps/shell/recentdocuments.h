#ifndef RECENTDOCUMENTS_H
#define RECENTDOCUMENTS_H

#include "xbeldocument.h"

#include <QtCore/QObject>

// The documents used lately, shared with the other programs of the desktop
// through the freedesktop recently-used file. Uses are written from the
// event loop, several at once; each write reads the file again just before,
// so that what other programs wrote meanwhile stays, and replaces it whole.
class RecentDocuments : public QObject
{
    Q_OBJECT

public:
    // The list of application (its name in the file) in the user's file,
    // $XDG_DATA_HOME/recently-used.xbel.
    explicit RecentDocuments(const QString &application, QObject *parent = nullptr);
    // The same in the file at path.
    RecentDocuments(const QString &application, const QString &path, QObject *parent = nullptr);
    // Writes what is still queued.
    ~RecentDocuments() override;

    static QString defaultPath();
    QString path() const;

    // Up to max documents of every program, the latest first; local files
    // that are gone are left out, remote URLs come without a password.
    QList<XbelBookmark> documents(int max = 10);
    // Records a use of url; written soon.
    void add(const QUrl &url, const QString &mimeType);
    // Takes out the documents this application recorded, now.
    bool clear();
    // Writes the queued uses now; false when the file could not be read or written.
    bool flush();

private:
    struct Use
    {
        QUrl url;
        QString mimeType;
        QDateTime time;
    };
    bool update(bool clear);

    QString m_application;
    QString m_path;
    QList<Use> m_queued;
    bool m_flushPending = false;
};

#endif
