#ifndef LINTRAHOST_GUICLIENT_P_H
#define LINTRAHOST_GUICLIENT_P_H

#include "guiclient.h"

#include <QtCore/QPointer>

class GuiClientPrivate
{
public:
    QString componentName;
    QString componentDisplayName;
    QString xmlFile;
    QString localXMLFile;
    QDomDocument document;
    mutable ActionCollection *actionCollection = nullptr;
    GuiFactory *factory = nullptr;
    GuiClient *parent = nullptr;
    QList<GuiClient *> children;
};

#endif
