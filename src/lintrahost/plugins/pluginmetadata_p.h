#ifndef LINTRAHOST_PLUGINMETADATA_P_H
#define LINTRAHOST_PLUGINMETADATA_P_H

#include "pluginmetadata.h"

#include <QtCore/QSharedData>
#include <QtCore/QStringList>

class PluginMetaDataPrivate : public QSharedData
{
public:
    QString pluginId;
    QString fileName;
    QJsonObject rawData;
    // Read from rawData once: every lookup of a part asks each record.
    QStringList mimeTypes;
    // The canonical names of declared types that are aliases.
    QStringList canonicalAliases;
};

#endif
