/*
 * Holds the function that PluginFactory::create() calls; it is empty until one is set.
 */
#ifndef LINTRAHOST_PLUGINFACTORY_P_H
#define LINTRAHOST_PLUGINFACTORY_P_H

#include "pluginfactory.h"

class PluginFactoryPrivate
{
public:
    PluginFactory::CreateFunction createFunction;
};

#endif
