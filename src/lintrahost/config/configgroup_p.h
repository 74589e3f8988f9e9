#ifndef LINTRAHOST_CONFIGGROUP_P_H
#define LINTRAHOST_CONFIGGROUP_P_H

#include "configgroup.h"

#include <QtCore/QSharedData>

class ConfigGroupPrivate : public QSharedData
{
public:
    SharedConfig::Ptr config;
    QStringList path; // empty: the file's root group
};

#endif
