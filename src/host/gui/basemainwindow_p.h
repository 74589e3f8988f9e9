#ifndef LINTRAHOST_BASEMAINWINDOW_P_H
#define LINTRAHOST_BASEMAINWINDOW_P_H

#include "basemainwindow.h"

class BaseMainWindowPrivate
{
public:
    static QString caption(const QString &text, bool modified);
};

#endif
