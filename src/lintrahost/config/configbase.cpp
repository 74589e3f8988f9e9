/*
 * Routes the group operations through the virtual groupImpl(), so that one implementation serves
 * settings files and nested groups alike.
 */
#include "configbase.h"

#include "configgroup.h"

ConfigBase::~ConfigBase() = default;

ConfigGroup ConfigBase::group(const QString &name)
{
    return groupImpl(name);
}

const ConfigGroup ConfigBase::group(const QString &name) const
{
    return groupImpl(name);
}

bool ConfigBase::hasGroup(const QString &name) const
{
    return groupImpl(name).exists();
}

void ConfigBase::deleteGroup(const QString &name)
{
    groupImpl(name).deleteGroup();
}
