#ifndef LINTRAHOST_GUIITEM_P_H
#define LINTRAHOST_GUIITEM_P_H

#include "guiitem.h"

#include <QtCore/QSharedData>

class GuiItemPrivate : public QSharedData
{
public:
    QString text;
    QString iconName;
    QString toolTip;
    QString helpText;
    bool enabled = true;
};

#endif
