/*
 * Holds the state behind StatusBarExtension: the entries in order of addition, the bar in use and
 * the last activation state.
 */
#ifndef LINTRA_STATUSBAREXTENSION_P_H
#define LINTRA_STATUSBAREXTENSION_P_H

#include "statusbarextension.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QWidget>

namespace Lintra {

class StatusBarEntry
{
public:
    StatusBarEntry(QWidget *w, int s, bool p)
        : widget(w)
        , stretch(s)
        , permanent(p)
    {
    }

    void show(QStatusBar *bar);
    void hide(QStatusBar *bar);

    QPointer<QWidget> widget;
    int stretch;
    bool permanent;
    bool inStatusBar = false;
};

class StatusBarExtensionPrivate
{
public:
    QList<StatusBarEntry> items;
    // Guarded: a window may be destroyed before the part and its extension.
    QPointer<QStatusBar> cachedStatusBar;
    // Starts true, so a widget added before the first activation event is shown at once if a bar
    // is found.
    bool guiActive = true;
};

} // namespace Lintra

#endif
