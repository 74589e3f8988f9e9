#ifndef LINTRAHOST_GUIFACTORY_P_H
#define LINTRAHOST_GUIFACTORY_P_H

#include "guifactory.h"

#include <QtCore/QList>

class GuiFactoryPrivate
{
public:
    QList<GuiClient *> clients;
};

#endif
