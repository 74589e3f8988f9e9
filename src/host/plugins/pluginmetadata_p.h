#ifndef LINTRAHOST_PLUGINMETADATA_P_H
#define LINTRAHOST_PLUGINMETADATA_P_H

#include "pluginmetadata.h"

#include <QtCore/QSharedData>

class PluginMetaDataPrivate : public QSharedData
{
public:
    QString pluginId;
    QString fileName;
    QJsonObject rawData;
};

#endif
