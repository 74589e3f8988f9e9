/*
 * Reference-counted record of one file's metadata; a fresh one describes a file that does not
 * exist, its size -1, unlike an empty file's 0.
 */
#ifndef LINTRAHOST_FILEITEM_P_H
#define LINTRAHOST_FILEITEM_P_H

#include "fileitem.h"

#include <QtCore/QSharedData>

class FileItemPrivate : public QSharedData
{
public:
    QUrl url;
    QString name;
    QString displayName;
    QString mimeType;
    QByteArray entityTag;
    qint64 size = -1;
    mode_t mode = 0;
    QDateTime modificationTime;
    bool isLink = false;
    bool exists = false;

    void readLocal(const QString &path);
};

#endif
