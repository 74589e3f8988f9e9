#ifndef LINTRA_PARTS_PARTSREPORT_H
#define LINTRA_PARTS_PARTSREPORT_H

#include <Lintra/partloader.h>

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The parts for one MIME type, best first, with what lintra-parts shows of each.
class PartsReport
{
public:
    struct Row {
        QString pluginId;
        QString name;
        QString fileName;
        QStringList capabilities;
        int mimeDistance = 50;
        int preference = 0;
    };

    // source: the file or URL the type was taken from, as shown to the user; may be empty.
    PartsReport(const QString &mimeType, const QString &source);

    bool isEmpty() const { return m_rows.isEmpty(); }
    QString text() const;
    QJsonObject json() const;
    // The message for an empty list.
    QString noPartMessage() const;

private:
    QString m_mimeType;
    QString m_source;
    Lintra::PartLoader::Private::PartList m_list;
    QList<Row> m_rows;
};

#endif
