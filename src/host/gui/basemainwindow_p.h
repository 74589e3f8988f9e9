#ifndef LINTRAHOST_BASEMAINWINDOW_P_H
#define LINTRAHOST_BASEMAINWINDOW_P_H

#include "basemainwindow.h"

#include <QtCore/QString>

class BaseMainWindowPrivate
{
public:
    static QString caption(const QString &text, bool modified);
    static QString sessionFileName();

    QString autoSaveGroup;
    bool autoSave = false;
    bool autoSaveWindowSize = true;
};

#endif
