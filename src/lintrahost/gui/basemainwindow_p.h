#ifndef LINTRAHOST_BASEMAINWINDOW_P_H
#define LINTRAHOST_BASEMAINWINDOW_P_H

#include "basemainwindow.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class QToolBar;

class BaseMainWindowPrivate
{
public:
    static QString caption(const QString &text, bool modified);
    static QString sessionFileName();
    static BaseMainWindowPrivate *get(BaseMainWindow *window) { return window->d.get(); }

    // Tool bars of clients come and go with their clients; whether the user
    // wants each shown is kept by name while it is out of the window.
    void rememberToolBar(const QToolBar *bar);
    void applyRememberedToolBar(QToolBar *bar) const;

    QString autoSaveGroup;
    bool autoSave = false;
    bool autoSaveWindowSize = true;
    QHash<QString, bool> toolBarsWanted;
};

#endif
